// QVAppDelegate: the blocking overlay, the alert sheet with the reaction to
// its dismissal, the text fields disabled under them, and the routing of the
// main window's Return, Enter and Escape keys.
#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVFlowViews.h"

#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/flow/QVIpcSearchViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "mac/uikit/ZovTools.h"

namespace {

// A controller counts as shown when its view is loaded and sits in a superview; a nil controller
// or a detached view answers NO.
BOOL Shown(const std::shared_ptr<QVViewController> &controller) {
    if (!controller) return NO;
    NSViewRef view = QVLoadedView(controller);
    return view && view->superview() ? YES : NO;
}

} // namespace

BOOL QVAppDelegate::isAlertShown() const { return Shown(_alertViewController); }
BOOL QVAppDelegate::isBlockShown() const { return Shown(_blockViewController); }

// ---- text fields under an overlay --------------------------------------------------------

void QVAppDelegate::_cacheUpTextFields() {
    if (!_currentViewController) return;
    NSViewRef view = QVLoadedView(_currentViewController);
    if (!view) return;
    // The field being typed into, if any (under an overlay already, the one
    // noted then stays).
    NSWindowRef window = view->window();
    // The field is noted only when the window's first responder is itself an NSTextField;
    // otherwise the field noted earlier stays.
    if (auto field = window ? std::dynamic_pointer_cast<NSTextField>(window->firstResponder()) : nullptr) {
        _fieldWithKeys = field;
        NSTextRef editor = field->currentEditor();
        _fieldWithKeysSelection = editor ? editor->selectedRange() : NSRange{};
    }
    // Only the page view's direct subviews are walked, so deeper fields stay enabled. Fields
    // already disabled are skipped, so a second call (an alert over the overlay) notes each field
    // once, and restoring never enables a field that the page disabled itself.
    for (const NSViewRef &sub : view->subviews()) {
        auto field = std::dynamic_pointer_cast<NSTextField>(sub);
        if (field && field->isEnabled() && field->isEditable()) {
            field->setEnabled(NO);
            _arrayForElementsToDisable.push_back(field);
        }
    }
}

void QVAppDelegate::_restoreTextFields() {
    // Re-enables exactly the noted fields and empties the list, so a second call does nothing.
    for (const auto &field : _arrayForElementsToDisable) field->setEnabled(YES);
    _arrayForElementsToDisable.clear();
}

void QVAppDelegate::_giveKeysBack() {
    auto field = _fieldWithKeys.lock();
    NSWindowRef window = field ? field->window() : nullptr;
    if (!window || field->isHiddenOrHasHiddenAncestor()) {
        _fieldWithKeys.reset();  // its page is gone
        return;
    }
    // Another view has the keys (the alert still up, a field clicked).
    if (window->firstResponder() != std::static_pointer_cast<NSResponder>(window)) return;
    // A field that refuses the keys keeps its note, so a later call can try again.
    if (!field->acceptsFirstResponder() || !window->makeFirstResponder(field)) return;
    _fieldWithKeys.reset();
    // The caret is set only when the noted range passes found(), for example when no editor was
    // open while it was noted.
    if (_fieldWithKeysSelection.found()) ZovTools::setTextFieldSelection(field, _fieldWithKeysSelection);
}

// ---- blocking --------------------------------------------------------------------------

void QVAppDelegate::_blockWith(BOOL spin) {
    // Off the main thread the call posts itself to the main queue, holding the delegate strongly
    // until the block runs.
    if (!ZovTools::isInMainThread()) {
        auto me = self();
        dispatch_async(dispatch_get_main_queue(), [me, spin] { me->_blockWith(spin); });
        return;
    }
    // Fields are disabled even when the overlay is already up or cannot be shown; they stay
    // disabled until _unblockUI or the alert's return restores them.
    _cacheUpTextFields();
    if (!_blockViewController || isBlockShown()) return;
    NSViewRef root = _rootView.lock();
    // The overlay covers the root view's superview, the whole window content rather than only the
    // page.
    NSViewRef cover = root ? root->superview() : nullptr;
    if (!cover) return;
    if (spin)
        _blockViewController->blockView(cover);
    else
        _blockViewController->blockViewWithoutSpin(cover);
}

void QVAppDelegate::_blockUI() { _blockWith(YES); }
void QVAppDelegate::_blockUISimply() { _blockWith(NO); }

void QVAppDelegate::_unblockUI() {
    if (!ZovTools::isInMainThread()) {
        auto me = self();
        dispatch_async(dispatch_get_main_queue(), [me] { me->_unblockUI(); });
        return;
    }
    // Fields are enabled before the keys go back, because a disabled field cannot take them.
    _restoreTextFields();
    if (_blockViewController) _blockViewController->unblock();
    _giveKeysBack();
}

// ---- alerts ----------------------------------------------------------------------------

void QVAppDelegate::_showErrorWithTitleTextButton(const NSString &title, const NSString &text, const NSString &button) {
    // A key that could not be formed is shown empty, never as a nil key.
    NSString t = title.isNil() ? NSString("") : title;
    NSString m = text.isNil() ? NSString("") : text;
    NSString b = button.isNil() ? NSString("") : button;
    // The nil strings are replaced before the repost, so the posted block carries only non-nil
    // text.
    if (!ZovTools::isInMainThread()) {
        auto me = self();
        dispatch_async(dispatch_get_main_queue(), [me, t, m, b] { me->_showErrorWithTitleTextButton(t, m, b); });
        return;
    }
    _cacheUpTextFields();
    if (!_alertViewController) return;
    // An alert already up is removed first, so the new one replaces it instead of stacking.
    if (isAlertShown()) _alertViewController->removeViewFromSuperview();
    NSViewRef root = _rootView.lock();
    NSViewRef cover = root ? root->superview() : nullptr;
    if (!cover) return;
    _alertViewController->showAlertAtViewTitleMessageButton(cover, t, m, b);
}

void QVAppDelegate::_handleAlertReturn() {
    // The dismissed alert's title key picks what follows; the fields come back before any page
    // switch.
    NSString title = _alertViewController ? _alertViewController->title() : NSString();
    _restoreTextFields();
    _giveKeysBack();
    auto search = std::dynamic_pointer_cast<QVIpcSearchViewController>(pageAtIndex(QVWizardPageSearch));

    if (title.isEqualToString("No Network Available_Title") || title.isEqualToString("No Camera Found_Title") ||
        title.isEqualToString("Search Failed_Title")) {
        // A missing network, a missing camera or a failed search goes back to the hardware page.
        loadViewAtIndex(QVWizardPageHardware);
    } else if (title.isEqualToString("Registed_Title")) {
        NSString button = _alertViewController->button();
        if (button.isEqualToString("Registed_Button_Close")) {
            if (auto login = std::dynamic_pointer_cast<QVIpcLoginViewController>(_currentViewController))
                login->focusOnInput(self());
        } else if (button.isEqualToString("Registed_Button_Retry")) {
            // Retry from the login page returns to the search page in device-login style, and from
            // anywhere else to the hardware page; either way the login page is replaced by a fresh
            // one.
            if (_currentViewIndex == QVWizardPageLogin) {
                if (search) search->setUIAsDeviceLoginStyle();
                loadViewAtIndex(QVWizardPageSearch);
            } else {
                loadViewAtIndex(QVWizardPageHardware);
            }
            reAllocDeviceListView();
        }
    } else if (title.isEqualToString("Cannot Find Your Camera_Title")) {
        if (search) search->setUIAsDeviceLoginStyle();
        loadViewAtIndex(QVWizardPageSearch);
        reAllocDeviceListView();
    } else if (!title.isEqualToString("Camera Connection Lost_Title") && _currentViewIndex == QVWizardPageSearch) {
        if (search) search->checkShouldReSpin();
    }

    // This runs after the switches above, so it acts on the page now on screen: on the login page
    // the input gets focus back and its state is restored.
    if (_currentViewIndex == QVWizardPageLogin) {
        if (auto login = std::dynamic_pointer_cast<QVIpcLoginViewController>(_currentViewController)) {
            login->focusOnInput(self());
            login->recoverInputStatus();
        }
    }
}

// ---- keys ------------------------------------------------------------------------------

void QVAppDelegate::eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &sender) {
    auto window = _window.lock();
    // Only key-down events from the main window itself count; repeats are dropped, so holding
    // Return acts once.
    if (!event || !window || sender != std::static_pointer_cast<NSObject>(window)) return;
    if (event->type() != NSEventTypeKeyDown || event->isARepeat()) return;
    NSString characters = event->characters();
    if (characters.length() == 0) return;
    performKey(characters.characterAtIndex(0));
}

void QVAppDelegate::performKey(unichar key) {
    // Codes 3, 10 and 13 all count as Enter, and 27 as Escape; every other key is ignored.
    if (key == 3 || key == 10 || key == 13)
        performEnterKey();
    else if (key == 27)
        performEscapeKey();
}

void QVAppDelegate::performEnterKey() {
    // An open alert takes Enter first; under the overlay alone, Enter is swallowed.
    if (isAlertShown()) {
        _alertViewController->performEnter();
        return;
    }
    if (isBlockShown()) return;
    // Pages 0 through 10 get "enterPressed"; the three final pages get nothing.
    if (_currentViewIndex >= QVWizardPageWelcome && _currentViewIndex <= QVWizardPageCloudRegistering &&
        _currentViewController)
        _currentViewController->performSelectorWithObject("enterPressed", nullptr);
}

void QVAppDelegate::performEscapeKey() {
    // The sheet and the overlay keep their keys; nothing under them acts.
    if (isAlertShown() || isBlockShown()) return;
    // Escape reaches only the three final pages, as "performEscape:" with the delegate as its
    // argument.
    if (_currentViewIndex >= QVWizardPageFinalVerify && _currentViewIndex <= QVWizardPageFinalWithoutInternet &&
        _currentViewController)
        _currentViewController->performSelectorWithObject("performEscape:", self());
}

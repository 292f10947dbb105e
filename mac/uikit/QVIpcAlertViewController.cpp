/*
 * Builds and runs the in-window alert sheet. build() finds the nib's centre panel by its
 * identifier, pins four grey bands around it, and makes the three help controllers, with this
 * sheet as their delegate and their centring constraints prepared ahead of time. setTitle picks
 * the layout from the title key, and addHelp and removeHelp swap help views in and out of the
 * panel, each view always paired with its own constraint set. addViewToSuperview saves the
 * window's first responder train and any text selection, and removeViewFromSuperview puts them
 * back. Help messages arrive in informToSuperviewWithMessageFromSender, which sets the button key
 * the delegate will read and then closes the sheet.
 */
#include "mac/uikit/QVIpcAlertViewController.h"

#include <unistd.h>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"

namespace {

// Makes an equality constraint with multiplier 1, a.attrA = b.attrB + constant, so every
// constraint in this file has that form.
NSLayoutConstraintRef Tie(const NSViewRef &a, NSLayoutAttribute attrA, const NSViewRef &b, NSLayoutAttribute attrB,
                          CGFloat constant = 0)
{
    return NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
        a, attrA, NSLayoutRelationEqual, b, attrB, 1.0, constant);
}

// The grey of the bands (and of the blocking overlay).
NSColorRef BandColor()
{
    // The colour is opaque; the bands' translucency comes from the view alpha of 0.6 that
    // applyColors sets.
    return NSColor::colorWithCalibratedRedGreenBlueAlpha(205 / 255.0, 202 / 255.0, 202 / 255.0, 1.0);
}

} // namespace

QVIpcAlertViewControllerRef QVIpcAlertViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    auto sheet = std::make_shared<QVIpcAlertViewController>("Alert", bundle);
    // build() calls shared_from_this, which needs the object already owned by a shared_ptr, so it
    // cannot run in the constructor.
    sheet->build();
    return sheet;
}

void QVIpcAlertViewController::build()
{
    // view() loads the nib. When it yields nothing, no bands and no help controllers are made.
    NSViewRef root = view();
    if (!root) return;
    for (const NSViewRef &subview : root->subviews()) {
        // Only direct subviews are searched. If the "Center" view is not a ZovView, the cast gives
        // null, and the bands get no constraints.
        if (subview->identifier().isEqualToString("Center")) {
            centerView_ = std::dynamic_pointer_cast<ZovView>(subview);
            break;
        }
    }
    blockingUp = std::make_shared<ZovView>();
    blockingDown = std::make_shared<ZovView>();
    blockingLeft = std::make_shared<ZovView>();
    blockingRight = std::make_shared<ZovView>();
    // The bands are placed only by the constraints below, so autoresizing translation is turned
    // off. They are added before the panel.
    for (const ZovViewRef &band : {blockingUp, blockingDown, blockingLeft, blockingRight}) {
        band->setTranslatesAutoresizingMaskIntoConstraints(NO);
        root->addSubview(band);
    }
    if (centerView_) {
        root->addSubview(centerView_);  // on top of the bands
        const ZovViewRef &c = centerView_;
        const CGFloat in = 13;  // the bands reach 13 points under the panel's edge
        // The up band's bottom and the side bands' tops sit at the panel's top minus 13, and the
        // down band's top and the side bands' bottoms at its bottom plus 13, so the bands meet
        // edge to edge. The side bands' inner edges are 13 inside the panel: with the panel's left
        // at 100, the left band ends at 113.
        root->addConstraints({
            Tie(blockingUp, NSLayoutAttributeLeft, root, NSLayoutAttributeLeft),
            Tie(blockingUp, NSLayoutAttributeRight, root, NSLayoutAttributeRight),
            Tie(blockingUp, NSLayoutAttributeTop, root, NSLayoutAttributeTop),
            Tie(blockingUp, NSLayoutAttributeBottom, c, NSLayoutAttributeTop, -in),
            Tie(blockingLeft, NSLayoutAttributeLeft, root, NSLayoutAttributeLeft),
            Tie(blockingLeft, NSLayoutAttributeRight, c, NSLayoutAttributeLeft, in),
            Tie(blockingLeft, NSLayoutAttributeTop, c, NSLayoutAttributeTop, -in),
            Tie(blockingLeft, NSLayoutAttributeBottom, c, NSLayoutAttributeBottom, in),
            Tie(blockingRight, NSLayoutAttributeLeft, c, NSLayoutAttributeRight, -in),
            Tie(blockingRight, NSLayoutAttributeRight, root, NSLayoutAttributeRight),
            Tie(blockingRight, NSLayoutAttributeTop, c, NSLayoutAttributeTop, -in),
            Tie(blockingRight, NSLayoutAttributeBottom, c, NSLayoutAttributeBottom, in),
            Tie(blockingDown, NSLayoutAttributeLeft, root, NSLayoutAttributeLeft),
            Tie(blockingDown, NSLayoutAttributeRight, root, NSLayoutAttributeRight),
            Tie(blockingDown, NSLayoutAttributeTop, c, NSLayoutAttributeBottom, in),
            Tie(blockingDown, NSLayoutAttributeBottom, root, NSLayoutAttributeBottom),
        });
    }

    auto me = shared_from_this();
    // The delegate is set even when a view or the panel is missing. The constraints are only built
    // here, and addHelp installs them later.
    auto fill = [&](const QVIpcViewControllerRef &help, std::vector<NSLayoutConstraintRef> &constraints) {
        help->setDelegate(me);
        NSViewRef v = help->view();
        if (!v || !centerView_) return;
        constraints = {Tie(v, NSLayoutAttributeCenterX, centerView_, NSLayoutAttributeCenterX),
                       Tie(v, NSLayoutAttributeCenterY, centerView_, NSLayoutAttributeCenterY),
                       Tie(v, NSLayoutAttributeWidth, centerView_, NSLayoutAttributeWidth),
                       Tie(v, NSLayoutAttributeHeight, centerView_, NSLayoutAttributeHeight)};
        v->setTranslatesAutoresizingMaskIntoConstraints(NO);
    };
    // The help views come from the main bundle.
    _resetAlertViewController = QVIpcResetAlertViewController::initWithDefaultNibWithBundle(nullptr);
    // Each help controller keeps its own vector, so removeHelp takes away exactly the constraint
    // objects that addHelp added.
    fill(_resetAlertViewController, _resetViewConstaints);
    _resetDescptViewController = QVIpcResetDescriptionViewController::initWithDefaultNibWithBundle(nullptr);
    fill(_resetDescptViewController, _resetDescptConstraints);
    _alertCameraUnlostedController = QVIpcAlertCameraUnlistedViewController::initWithDefaultNibWithBundle(nullptr);
    fill(_alertCameraUnlostedController, _alertCameraUnlistedConstraints);
}

void QVIpcAlertViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
}

void QVIpcAlertViewController::showAlertAtViewTitleMessageButton(const NSViewRef &superview, const NSString &title,
                                                                 const NSString &message, const NSString &button)
{
    // The sheet is attached, and the focus is saved, before any text or layout changes.
    addViewToSuperview(superview);
    setTitle(title);
    setMessage(message);
    setButton(button);
}

void QVIpcAlertViewController::addViewToSuperview(const NSViewRef &superview)
{
    // Off the main thread, the call re-dispatches itself holding a strong reference and returns at
    // once. Callers on other threads therefore find the view not yet attached when the call
    // returns.
    if (!zov::IsMainThread()) {
        auto me = self<QVIpcAlertViewController>();
        zov::DispatchMain([me, superview] { me->addViewToSuperview(superview); });
        return;
    }
    if (!superview) return;
    // The train is taken before the base attaches the sheet. trainSaved_ tells
    // removeViewFromSuperview that there is something to restore, even when the train is empty.
    _lastFirstResponderTrain = ZovTools::firstResponderTrainForWindow(superview->window());
    trainSaved_ = YES;
    // A field being edited keeps its caret and selection for its return.
    savedSelection_.reset();
    // A selection is kept only when the train's first responder is an NSTextField that has a field
    // editor, which it has only while it is being edited.
    if (!_lastFirstResponderTrain.empty())
        if (auto field = std::dynamic_pointer_cast<NSTextField>(_lastFirstResponderTrain.front()))
            if (NSTextRef editor = field->currentEditor()) savedSelection_ = editor->selectedRange();
    QVIpcViewController::addViewToSuperview(superview);
    NSViewRef root = view();
    if (!root) return;
    root->setFrame(superview->bounds());
    // The focus is resigned only after the selection was read, so the caret position is recorded
    // before editing ends.
    if (!_lastFirstResponderTrain.empty()) _lastFirstResponderTrain.front()->resignFirstResponder();
    applyColors();
}

void QVIpcAlertViewController::applyColors()
{
    for (const ZovViewRef &band : bands()) {
        band->setBackgroundColor(BandColor());
        band->setDrawsBackground(YES);
        band->setAlphaValue(0.6);
    }
    if (centerView_) {
        centerView_->setBackgroundColor(NSColor::whiteColor());
        centerView_->setDrawsBackground(NO);
        centerView_->setAlphaValue(1.0);
    }
    // The title gets the same blue (33, 165, 221) that the help views use for their highlighted
    // words.
    if (auto label = labelTitle.lock()) ZovTools::setTextFieldTextColor(label, ZovTools::colorWithRedGreenBlue(33, 165, 221));
}

void QVIpcAlertViewController::removeViewFromSuperview()
{
    // The window is read before removal, because afterwards the view has none. The isViewLoaded
    // guard avoids loading the nib just to remove it.
    NSWindowRef window = isViewLoaded() ? view()->window() : nullptr;
    // Only reset step 1 is taken away here; the other help views stay in the panel until the next
    // setTitle swaps them.
    _removeResetAlertView();
    QVIpcViewController::removeViewFromSuperview();
    if (trainSaved_) {
        ZovTools::windowSetFirstResponderTrain(window, _lastFirstResponderTrain);
        // The focus goes back to the field itself, and typing goes on where
        // it was.
        if (savedSelection_ && window && !_lastFirstResponderTrain.empty())
            if (auto field = std::dynamic_pointer_cast<NSTextField>(_lastFirstResponderTrain.front()))
                if (window->firstResponder() == _lastFirstResponderTrain.front())
                    ZovTools::setTextFieldSelection(field, *savedSelection_);
        // Everything saved is cleared, so a second removal restores nothing again.
        savedSelection_.reset();
        _lastFirstResponderTrain.clear();
        trainSaved_ = NO;
    }
}

void QVIpcAlertViewController::showOwnTexts(BOOL show)
{
    // A missing outlet is skipped.
    if (auto v = labelTitle.lock()) v->setHidden(!show);
    if (auto v = labelMessage.lock()) v->setHidden(!show);
    if (auto v = buttonOK.lock()) v->setHidden(!show);
    if (auto v = lineTitle.lock()) v->setHidden(!show);
}

void QVIpcAlertViewController::setTitle(const NSString &key)
{
    // title_ keeps the key, not the localized text, because the delegate compares keys after
    // "RemoveAlert".
    title_ = key;
    if (auto label = labelTitle.lock()) label->setStringValue(zov::Localized(key));
    // Every layout first takes away the help views of the others.
    if (key.isEqualToString("Registed_Title")) {
        // Each branch hides or shows the sheet's own texts, removes the other help views, then
        // adds its own, so the panel never holds two help views with their constraints. For
        // example, "Registed_Title" followed by "Registed_Description" removes step 1 and adds the
        // description without Retry.
        showOwnTexts(NO);
        _removeCameraNotFoundView();
        _removeResetDescriptionView();
        _addResetAlertView();
    } else if (key.isEqualToString("Registed_Description")) {
        // The label still shows the description key's text, but the delegate reads
        // "Registed_Title" for both reset layouts.
        title_ = "Registed_Title";
        showOwnTexts(NO);
        _removeCameraNotFoundView();
        _removeResetAlertView();
        _addResetDesciptionView_WithoutResetButton();
    } else if (key.isEqualToString("Cannot Find Your Camera_Title")) {
        showOwnTexts(NO);
        _removeResetAlertView();
        _removeResetDescriptionView();
        _addCameraNotFoundView();
    } else {
        // Any other key brings back the sheet's own texts and removes all three help views.
        showOwnTexts(YES);
        _removeCameraNotFoundView();
        _removeResetAlertView();
        _removeResetDescriptionView();
    }
}

void QVIpcAlertViewController::setMessage(const NSString &key)
{
    message_ = key;
    if (auto label = labelMessage.lock()) label->setStringValue(zov::Localized(key));
}

void QVIpcAlertViewController::setButton(const NSString &key)
{
    button_ = key;
    if (auto b = buttonOK.lock()) b->setTitle(zov::Localized(key));
}

BOOL QVIpcAlertViewController::helpShown(const QVIpcViewControllerRef &help)
{
    // The isViewLoaded check keeps this query from loading a help view's nib.
    return help && help->isViewLoaded() && help->view()->superview() != nullptr;
}

void QVIpcAlertViewController::addHelp(const QVIpcViewControllerRef &help,
                                       const std::vector<NSLayoutConstraintRef> &constraints)
{
    // The constraints go in after the view joins the panel, since a constraint's items need a
    // common ancestor. layoutSubtreeIfNeeded then sizes the view at once.
    if (!help || !centerView_ || helpShown(help)) return;
    help->addViewToSuperview(centerView_);
    centerView_->addConstraints(constraints);
    centerView_->layoutSubtreeIfNeeded();
}

void QVIpcAlertViewController::removeHelp(const QVIpcViewControllerRef &help,
                                          const std::vector<NSLayoutConstraintRef> &constraints)
{
    if (!help || !centerView_ || !helpShown(help)) return;
    // The constraints leave before the view does.
    centerView_->removeConstraints(constraints);
    help->removeViewFromSuperview();
}

void QVIpcAlertViewController::_addResetAlertView() { addHelp(_resetAlertViewController, _resetViewConstaints); }
void QVIpcAlertViewController::_removeResetAlertView() { removeHelp(_resetAlertViewController, _resetViewConstaints); }

void QVIpcAlertViewController::_addResetDesciptionView_WithResetButton()
{
    if (!_resetDescptViewController) return;
    // The type is set before addHelp, so the type changes even when the view is already shown and
    // addHelp returns early.
    _resetDescptViewController->setUIType_WithRetryButton();
    addHelp(_resetDescptViewController, _resetDescptConstraints);
}

void QVIpcAlertViewController::_addResetDesciptionView_WithoutResetButton()
{
    if (!_resetDescptViewController) return;
    _resetDescptViewController->setUIType_WithoutRetryButton();
    addHelp(_resetDescptViewController, _resetDescptConstraints);
}

void QVIpcAlertViewController::_removeResetDescriptionView()
{
    removeHelp(_resetDescptViewController, _resetDescptConstraints);
}

void QVIpcAlertViewController::_addCameraNotFoundView()
{
    addHelp(_alertCameraUnlostedController, _alertCameraUnlistedConstraints);
}

void QVIpcAlertViewController::_removeCameraNotFoundView()
{
    removeHelp(_alertCameraUnlostedController, _alertCameraUnlistedConstraints);
}

QVIpcAlertViewController::Layout QVIpcAlertViewController::layout() const
{
    auto shown = [](const QVIpcViewControllerRef &help) {
        return help && help->isViewLoaded() && help->view()->superview() != nullptr;
    };
    // The checks run in this order, so if more than one help view were shown, the first match
    // decides.
    if (shown(_resetAlertViewController)) return Layout::ResetStep1;
    if (shown(_resetDescptViewController))
        return _resetDescptViewController->shouldShowResetButton() ? Layout::ResetDescriptionWithRetry
                                                                   : Layout::ResetDescriptionWithoutRetry;
    if (shown(_alertCameraUnlostedController)) return Layout::CameraUnlisted;
    return Layout::Plain;
}

void QVIpcAlertViewController::actionReturn(const std::shared_ptr<NSObject> &)
{
    // The sheet is removed first, so the delegate sees it gone and reads the title and button
    // already set.
    removeViewFromSuperview();
    sendMessageToDelegate("RemoveAlert");
}

void QVIpcAlertViewController::performEnter()
{
    usleep(1000);
    auto ok = buttonOK.lock();
    // showOwnTexts hides OK whenever a help view is shown, so Return does nothing in the
    // description and camera layouts.
    if (ok && !ok->isHiddenOrHasHiddenAncestor()) {
        ok->performClick(shared_from_this());
    } else if (helpShown(_resetAlertViewController)) {
        _resetAlertViewController->performEnter(shared_from_this());
    }
}

void QVIpcAlertViewController::removeAlert()
{
    // Going through the button gives the same path as a user's click; without an OK outlet nothing
    // happens.
    if (auto ok = buttonOK.lock()) ok->performClick(shared_from_this());
}

void QVIpcAlertViewController::informToSuperviewWithMessageFromSender(const NSString &message,
                                                                      const std::shared_ptr<NSObject> &)
{
    // A nil message, and any message not listed below, is ignored.
    if (message.isNil()) return;
    // Each closing message removes its view and sets the button key that tells the delegate the
    // choice before closing. "QVIpcResetAlertViewMsg_Image" instead swaps step 1 for the
    // description with Retry and keeps the sheet open.
    if (message.isEqualToString("QVIpcResetAlertViewMsg_Close")) {
        _removeResetAlertView();
        setButton("Registed_Button_Close");
        actionReturn(nullptr);
    } else if (message.isEqualToString("QVIpcResetAlertViewMsg_Image")) {
        _removeResetAlertView();
        _addResetDesciptionView_WithResetButton();
    } else if (message.isEqualToString("QVIpcResetDescriptionViewMsg_Close")) {
        _removeResetDescriptionView();
        setButton("Registed_Button_Close");
        actionReturn(nullptr);
    } else if (message.isEqualToString("QVIpcResetDescriptionViewMsg_Retry")) {
        _removeResetDescriptionView();
        setButton("Registed_Button_Retry");
        actionReturn(nullptr);
    } else if (message.isEqualToString("QVIpcAlertCameraUnlistedViewMsg_Retry")) {
        _removeCameraNotFoundView();
        setButton("Cannot Find Your Camera_Button");
        actionReturn(nullptr);
    }
}

BOOL QVIpcAlertViewController::handleKeyDownAtViewEvent(const ZovViewRef &, const NSEventRef &event)
{
    const NSString characters = event->characters();
    // Only the first character is tested, and Return acts only while the sheet is attached. The
    // method returns YES either way.
    if (characters.length() > 0 && ZovTools::keyIsReturnKey(characters.characterAtIndex(0)) && isShown())
        performEnter();
    // No key passes the sheet.
    return YES;
}

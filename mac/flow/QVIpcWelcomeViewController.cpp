/*
 * Two static set-up pages, welcome and hardware connection, are built by factories that load their
 * own nibs. Each page styles its texts once, on the first show that has a loaded view. Every
 * button press becomes a message string for the delegate: "Next" from either page, and "Prev" from
 * the hardware page's Back.
 */
#include "mac/flow/QVIpcHardwareViewController.h"
#include "mac/flow/QVFlowViews.h"
#include "mac/flow/QVIpcWelcomeViewController.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTools.h"

void QVIpcStyleStaticPage(const NSViewRef &view, const std::shared_ptr<NSTextField> &title) {
    if (view) QVIpcTools::setAllTextOfViewInDefaultTextColor(view);
    // The title colour is set after the default colour, so it overrides what the first call gave
    // the title field.
    if (title) ZovTools::setTextFieldTextColor(title, ZovTools::colorWithRedGreenBlue(33, 165, 221));
}

// ---- welcome ------------------------------------------------------------------------------

QVIpcWelcomeViewController::QVIpcWelcomeViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle) {}

std::shared_ptr<QVIpcWelcomeViewController>
QVIpcWelcomeViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcWelcomeViewController>("Welcome", bundle);
}

void QVIpcWelcomeViewController::addViewToSuperview(const NSViewRef &view) {
    QVViewController::addViewToSuperview(view);
    // Styling runs once per controller. When no view is loaded yet, the flag stays NO, so a later
    // show still styles the page.
    if (_isSubviewAddedBefore || !QVLoadedView(*this)) return;
    QVIpcStyleStaticPage(QVLoadedView(*this), labelTitle());
    _isSubviewAddedBefore = YES;
}

void QVIpcWelcomeViewController::actionStartSetupClick(const std::shared_ptr<NSObject> &) {
    sendMessageToDelegate("Next");
}

// ---- hardware -----------------------------------------------------------------------------

QVIpcHardwareViewController::QVIpcHardwareViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle) {}

std::shared_ptr<QVIpcHardwareViewController>
QVIpcHardwareViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcHardwareViewController>("HardwareConnection", bundle);
}

void QVIpcHardwareViewController::addViewToSuperview(const NSViewRef &view) {
    QVViewController::addViewToSuperview(view);
    if (_isSubviewAddedBefore || !QVLoadedView(*this)) return;
    // The hardware page uses the same once-only guard, so styling never runs twice on it either.
    QVIpcStyleStaticPage(QVLoadedView(*this), labelTitle());
    _isSubviewAddedBefore = YES;
}

void QVIpcHardwareViewController::actionNextClicked(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Next"); }
// Back is the only button on these two pages that sends "Prev".
void QVIpcHardwareViewController::actionPrevClicked(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

/*
 * The login-failure page: an animated cross and a Retry button. The first time the view is added,
 * the button is wired to this page and given its images, and the cross gets its frames. Every add
 * plays the cross once. Retry, or Return through a simulated click, sends "Retry" to the delegate.
 */
#include "mac/flow/QVIpcLoginFailViewController.h"

QVIpcLoginFailViewController::QVIpcLoginFailViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle) {}

std::shared_ptr<QVIpcLoginFailViewController>
QVIpcLoginFailViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcLoginFailViewController>("LoginFail", bundle);
}

void QVIpcLoginFailViewController::addViewToSuperview(const NSViewRef &view) {
    QVViewController::addViewToSuperview(view);
    auto retry = buttonRetry();
    auto cross = imageCross();
    // The view can be added more than once, but the wiring and frame setup run only on the first
    // add. The animation at the end runs on every add.
    if (!_isAddSubviewBefore) {
        _isAddSubviewBefore = YES;
        if (retry) {
            retry->setActionWithObject("actionRetryClicked:", std::static_pointer_cast<NSObject>(shared_from_this()));
            retry->setImageNameMouseInMouseOutDisabledClicked("retry_on", "retry_n", "retry_n", "retry_p");
        }
        if (cross) {
            cross->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 11, 1, 60);
            cross->setDelayTimeIndex(30, 0);
            cross->setDelayTimeIndex(30, 10);
        }
    }
    if (cross) cross->runAnimateForTimes(1);
}

void QVIpcLoginFailViewController::actionRetryClicked(const std::shared_ptr<NSObject> &) {
    sendMessageToDelegate("Retry");
}

void QVIpcLoginFailViewController::enterPressed() {
    // The simulated click goes through the button's own action, so Return and a real click end in
    // the same delegate message.
    if (auto retry = buttonRetry()) retry->simulateClick();
}

/*
 * Shows and hides the waiting overlay. addViewToSuperview greys the root view, stretches it over
 * the superview and starts the spinner. blockView and blockViewWithoutSpin differ only in the
 * spinner's visibility, and unblock gives up the focus before removing the overlay.
 */
#include "mac/uikit/QVIpcBlockingViewController.h"

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/uikit/ZovMain.h"

CORVEX_NIB_CLASS(QVIpcWaitingView, NSView) {}

QVIpcBlockingViewControllerRef QVIpcBlockingViewController::initWithDefaultNibWithBundle(
    const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcBlockingViewController>("Blocking", bundle);
}

void QVIpcBlockingViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVIpcViewController::addViewToSuperview(superview);
    ZovViewRef root = zovView();
    if (!root || !superview) return;
    // This is the same grey as the alert sheet's bands, made translucent by the view alpha of 0.6.
    root->setBackgroundColor(NSColor::colorWithCalibratedRedGreenBlueAlpha(205 / 255.0, 202 / 255.0, 202 / 255.0, 1.0));
    root->setDrawsBackground(YES);
    root->setAlphaValue(0.6);
    root->setFrame(superview->bounds());
    if (auto s = spinner.lock()) {
        s->setHidden(NO);
        s->startAnimation(shared_from_this());
    }
}

void QVIpcBlockingViewController::blockView(const std::shared_ptr<NSObject> &superview)
{
    // A sender that is not an NSView becomes null, and addViewToSuperview then stops right after
    // the base call.
    addViewToSuperview(std::dynamic_pointer_cast<NSView>(superview));
}

void QVIpcBlockingViewController::blockViewWithoutSpin(const NSViewRef &superview)
{
    addViewToSuperview(superview);
    // Hidden; its animation keeps running.
    if (auto s = spinner.lock()) s->setHidden(YES);
}

void QVIpcBlockingViewController::unblock()
{
    // The nib is not loaded just to resign the focus.
    if (ZovViewRef root = isViewLoaded() ? zovView() : nullptr) root->resignFirstResponder();
    removeViewFromSuperview();
}

QVIpcWaitingPopupViewControllerRef QVIpcWaitingPopupViewController::initWithDefaultNibWithBundle(
    const std::shared_ptr<NSBundle> &)
{
    return std::make_shared<QVIpcWaitingPopupViewController>("Popup", nullptr);
}

void QVIpcWaitingPopupViewController::addViewToSuperview(const NSViewRef &superview)
{
    // The base called is QVViewController, the popup's own parent class.
    QVViewController::addViewToSuperview(superview);
    if (auto s = spinner.lock()) s->startAnimation(shared_from_this());
}

void QVIpcWaitingView::mouseDown(const NSEventRef &)
{
    // The event is not passed on, so the press ends in this view.
    zov::Log("block mouse");
}

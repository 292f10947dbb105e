// QVIpcBlockingViewController: the grey, translucent layer over the page
// area while the wizard waits, with a spinner or without. Left-button clicks
// and drags and every key that land on it end there.
// QVIpcWaitingPopupViewController and QVIpcWaitingView: the waiting popup
// (nib "Popup") that pages make but nothing shows, and its swallowing view.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSProgressIndicator.h"
#include "mac/uikit/QVViewController.h"

class QVIpcBlockingViewController;
using QVIpcBlockingViewControllerRef = std::shared_ptr<QVIpcBlockingViewController>;
class QVIpcWaitingPopupViewController;
using QVIpcWaitingPopupViewControllerRef = std::shared_ptr<QVIpcWaitingPopupViewController>;

class QVIpcBlockingViewController : public QVIpcViewController {
public:
    QVIpcBlockingViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcBlockingViewController"; }
    static QVIpcBlockingViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    // The base, then the grey look, the superview's bounds, and the spinner
    // shown and turning.
    void addViewToSuperview(const NSViewRef &superview) override;
    // The overlay with a running spinner.
    void blockView(const std::shared_ptr<NSObject> &superview) override;
    // The overlay with the spinner hidden.
    void blockViewWithoutSpin(const NSViewRef &superview);
    void unblock();
    BOOL isShown() { return isViewLoaded() && view()->superview() != nullptr; }

    BOOL handleKeyDownAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleKeyUpAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseUpAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }

    std::weak_ptr<NSProgressIndicator> spinner;

    CORVEX_OBJC(QVIpcBlockingViewController, QVIpcViewController, CORVEX_OUTLET("spinner", spinner),
                CORVEX_RESPONDS("handleKeyUpAtView:event:"), CORVEX_RESPONDS("handleMouseDownAtView:event:"),
                CORVEX_RESPONDS("handleMouseUpAtView:event:"), CORVEX_RESPONDS("handleMouseDraggedAtView:event:"))
};

class QVIpcWaitingPopupViewController : public QVViewController {
public:
    QVIpcWaitingPopupViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcWaitingPopupViewController"; }
    // Always the nib "Popup" of the main bundle.
    static QVIpcWaitingPopupViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    void addViewToSuperview(const NSViewRef &superview) override;

    std::weak_ptr<NSProgressIndicator> spinner;

    CORVEX_OBJC(QVIpcWaitingPopupViewController, QVViewController, CORVEX_OUTLET("spinner", spinner))
};

// Alpha 0.7 when made; swallows mouse presses ("block mouse" to the log).
class QVIpcWaitingView : public NSView {
public:
    QVIpcWaitingView() : QVIpcWaitingView(NSZeroRect) {}
    explicit QVIpcWaitingView(NSRect frame) : NSView(frame) { setAlphaValue(0.7); }
    const char *className() const override { return "QVIpcWaitingView"; }
    void mouseDown(const NSEventRef &event) override;
};

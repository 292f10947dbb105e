// QVIpcErrorMsgWindowController: an error text in an application-modal
// window. Nothing in the wizard shows it; it is part of the kit's waiting
// and error views. The window's content comes from the view nib
// "Error Message Window" (outlet labelErrorMsg, action actionCloseWindow:);
// the controller makes the window around it (the layer's nibs hold views).
#pragma once

#include <memory>

#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/objc_table.h"

class NSBundle;
class QVIpcErrorMsgWindowController;
using QVIpcErrorMsgWindowControllerRef = std::shared_ptr<QVIpcErrorMsgWindowController>;

class QVIpcErrorMsgWindowController : public NSObject, public NSWindowDelegate {
public:
    const char *className() const override { return "QVIpcErrorMsgWindowController"; }
    // nil when the nib gives no view.
    static QVIpcErrorMsgWindowControllerRef initWithWindowNibBundle(const std::shared_ptr<NSBundle> &bundle);

    // The text as shown: a first letter a to z made upper case, and a full
    // stop behind it unless it ends with one.
    static NSString formattedErrorMessage(const NSString &text);
    // Puts the text up, then, after 10 ms on the serial queue "Error Window",
    // runs the window modally from the main queue.
    void showErrorMessage(const NSString &text);
    // Ends the modal run and closes the window.
    void actionCloseWindow(const std::shared_ptr<NSObject> &sender);
    // Centred in the visible screen when it becomes key.
    void windowDidBecomeKey(const NSNotification &notification) override;

    NSWindowRef window() const { return window_; }
    std::weak_ptr<NSTextField> labelErrorMsg;

    CORVEX_OBJC(QVIpcErrorMsgWindowController, NSObject, CORVEX_OUTLET("labelErrorMsg", labelErrorMsg),
                CORVEX_ACTION("actionCloseWindow:", actionCloseWindow), CORVEX_RESPONDS("windowDidBecomeKey:"))

private:
    NSWindowRef window_;
    std::vector<std::shared_ptr<NSObject>> topLevel_;
    dispatch_queue_t queue_;
};

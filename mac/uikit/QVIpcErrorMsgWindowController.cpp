/*
 * Builds an application-modal error window around the view loaded from the "Error Message Window"
 * nib, then formats and shows the error text in it. initWithWindowNibBundle must run first,
 * because it fills topLevel_, window_ and queue_, and the other methods use all three. Showing
 * goes from the label to the serial queue, then to the main queue, then to the modal run. Closing
 * stops that run only when this window is the modal one.
 */
#include "mac/uikit/QVIpcErrorMsgWindowController.h"

#include <chrono>
#include <thread>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/ZovUIKitNibClasses.h"

QVIpcErrorMsgWindowControllerRef QVIpcErrorMsgWindowController::initWithWindowNibBundle(
    const std::shared_ptr<NSBundle> &bundle)
{
    // Registers the kit's classes before the nib is loaded, so the class names inside the nib can
    // be resolved.
    ZovUIKitRegisterNibClasses();
    auto controller = std::make_shared<QVIpcErrorMsgWindowController>();
    auto nib = NSNib::nibWithNibNamedBundle("Error Message Window", bundle ? bundle : NSBundle::mainBundle());
    // topLevel_ holds shared pointers to the nib's top-level objects, which keeps them alive after
    // this call returns.
    if (!nib || !nib->instantiateWithOwnerTopLevelObjects(controller, &controller->topLevel_)) return nullptr;
    NSViewRef content;
    // The first top-level object that is an NSView becomes the window's content, and the remaining
    // objects are skipped.
    for (const auto &object : controller->topLevel_)
        if ((content = std::dynamic_pointer_cast<NSView>(object))) break;
    if (!content) return nullptr;
    const NSSize size = content->frame().size;
    controller->window_ = std::make_shared<NSWindow>(NSMakeRect(0, 0, size.width, size.height),
                                                     NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    controller->window_->setContentView(content);
    controller->window_->setTitle("");
    controller->window_->setReleasedWhenClosed(NO);
    controller->window_->setDelegate(controller);
    controller->queue_ = dispatch_queue_create("Error Window", DISPATCH_QUEUE_SERIAL);
    return controller;
}

NSString QVIpcErrorMsgWindowController::formattedErrorMessage(const NSString &text)
{
    std::u16string units(text.characters());
    // Only ASCII a to z is raised. For example, "disk full" becomes "Disk full.", and an empty
    // text becomes ".".
    if (!units.empty() && units[0] >= u'a' && units[0] <= u'z') units[0] = static_cast<char16_t>(units[0] - u'a' + u'A');
    if (units.empty() || units.back() != u'.') units.push_back(u'.');
    return NSString(std::move(units));
}

void QVIpcErrorMsgWindowController::showErrorMessage(const NSString &text)
{
    if (auto label = labelErrorMsg.lock()) label->setStringValue(formattedErrorMessage(text));
    auto self = std::static_pointer_cast<QVIpcErrorMsgWindowController>(shared_from_this());
    // Capturing self keeps the controller alive until the modal run starts. The label text is
    // already set before the delay begins.
    dispatch_async(queue_, [self] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dispatch_async(dispatch_get_main_queue(), [self] { NSApplication::sharedApplication()->runModalForWindow(self->window_); });
    });
}

void QVIpcErrorMsgWindowController::actionCloseWindow(const std::shared_ptr<NSObject> &)
{
    auto app = NSApplication::sharedApplication();
    // stopModal is called only when this window is the application's modal window, so closing it
    // while another window is modal leaves that run alone.
    if (app->modalWindow() == window_) app->stopModal();
    window_->close();
}

void QVIpcErrorMsgWindowController::windowDidBecomeKey(const NSNotification &)
{
    ZovTools::windowSetCenteredInVisableScreen(window_);
}

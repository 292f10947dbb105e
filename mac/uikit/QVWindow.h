// QVWindow: the wizard's main window (and the terms window). It can always
// become key, the user moves it by dragging a band at the top of its content
// (with optional rectangles in the band that do not start a drag), and it
// reports every key-down and key-up that reaches it to a key-event delegate.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSWindow.h"

class QVWindow;
using QVWindowRef = std::shared_ptr<QVWindow>;

// The key-event delegate's protocol: a delegate derives from NSObject and
// this class, and answers respondsToSelector("eventOccurred:sender:").
class QVEventNotificationDelegate {
public:
    virtual ~QVEventNotificationDelegate() = default;
    virtual void eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &sender) = 0;
};

class QVWindow : public NSWindow {
public:
    // init
    QVWindow();
    // initWithContentRect:styleMask:backing:defer: (the nib's path)
    QVWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer);
    const char *className() const override { return "QVWindow"; }

    void exInit();
    BOOL canBecomeKeyWindow() const override { return YES; }

    void setDragableHeight(std::uint64_t height) { dragableHeight_ = height; }
    std::uint64_t dragableHeight() const { return dragableHeight_; }
    BOOL isMouseDown() const { return isMouseDown_; }
    void setIsMouseDown(BOOL down) { isMouseDown_ = down; }
    CGFloat titleHeight() const { return titleHeight_; }
    void setTitleHeight(CGFloat height) { titleHeight_ = height; }
    NSPoint mouseDownInWindow() const { return mouseDownInWindow_; }
    void setMouseDownInWindow(NSPoint point) { mouseDownInWindow_ = point; }
    // Retained.
    void setKeyEventDelegate(const std::shared_ptr<NSObject> &delegate) { keyEventDelegate_ = delegate; }
    std::shared_ptr<NSObject> keyEventDelegate() const { return keyEventDelegate_; }

    void mouseDown(const NSEventRef &event) override;
    void mouseDragged(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;
    void keyDown(const NSEventRef &event) override;
    void keyUp(const NSEventRef &event) override;

    // The drag exceptions, in window coordinates.
    void addDragException(NSRect rect);
    // An index that is not below the count changes nothing.
    void setDragExceptionAtIndex(NSRect rect, NSUInteger index);
    void removeDragExceptionAtIndex(NSUInteger index);
    void cleanDragException();
    // The zero rectangle for an index that is not below the count.
    NSRect getDragExceptionAtIndex(NSUInteger index) const;
    NSUInteger getDragExpectionCount() const;

private:
    void reportKey(const NSEventRef &event);

    std::uint64_t dragableHeight_ = 0;
    BOOL isMouseDown_ = NO;
    CGFloat titleHeight_ = 0;
    // Read from other threads (an atomic property): guarded.
    mutable std::mutex exceptionsLock_;
    std::vector<NSRect> dragExceptionArray_;
    NSPoint mouseDownInWindow_;
    std::shared_ptr<NSObject> keyEventDelegate_;
};

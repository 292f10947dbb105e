/*
 * Makes a window that moves when dragged by a band at the top of its content, while keeping its
 * top edge inside the screen's visible frame. mouseDown decides whether a drag starts, skipping
 * points inside any drag-exception rectangle. mouseDragged moves the frame by the pointer's offset
 * from the press point. mouseUp ends the drag and, for a window with no title bar, lifts it back
 * above the visible bottom. A mutex guards the exception list, and key events go to an optional
 * delegate after normal handling.
 */
#include "mac/uikit/QVWindow.h"

#include "mac/uikit/ZovMain.h"
#include "mac/platform/appkit/NSScreen.h"

QVWindow::QVWindow() : NSWindow()
{
    exInit();
}

QVWindow::QVWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer)
    : NSWindow(contentRect, style, backing, defer)
{
    exInit();
}

void QVWindow::exInit()
{
    dragableHeight_ = 0;
    isMouseDown_ = NO;
    const NSViewRef content = contentView();
    // titleHeight_ is the frame height minus the content height: 422 − 400 gives 22. With no
    // content view, it becomes 0.
    titleHeight_ = frame().size.height - (content ? content->frame().size.height : frame().size.height);
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    dragExceptionArray_.clear();
}

namespace {

// The main screen's visible frame; zeros without a screen.
NSRect VisibleFrame()
{
    NSScreenRef screen = NSScreen::mainScreen();
    return screen ? screen->visibleFrame() : NSZeroRect;
}

// Edges included on all four sides.
bool ContainsClosed(const NSRect &r, NSPoint p)
{
    return p.x >= NSMinX(r) && p.x <= NSMaxX(r) && p.y >= NSMinY(r) && p.y <= NSMaxY(r);
}

} // namespace

void QVWindow::mouseDown(const NSEventRef &event)
{
    mouseDownInWindow_ = event->locationInWindow();
    const NSViewRef content = contentView();
    const CGFloat contentHeight = content ? content->frame().size.height : 0;
    // A press counts when it lies in the top dragableHeight points. With a content height of 400
    // and dragableHeight 30, a press at y of 370 or more starts a drag.
    if (mouseDownInWindow_.y + static_cast<CGFloat>(dragableHeight_) >= contentHeight) {
        isMouseDown_ = YES;
        std::lock_guard<std::mutex> lock(exceptionsLock_);
        for (std::size_t i = 0; i < dragExceptionArray_.size(); ++i) {
            // Exception edges are included, and the first matching rectangle cancels the drag.
            if (ContainsClosed(dragExceptionArray_[i], mouseDownInWindow_)) {
                isMouseDown_ = NO;
                zov::Log("drag exception %ld", static_cast<long>(i));
                break;
            }
        }
    }
    NSWindow::mouseDown(event);
}

void QVWindow::mouseDragged(const NSEventRef &event)
{
    if (!isMouseDown_) return;
    const NSRect f = frame();
    const NSRect v = VisibleFrame();
    const NSPoint p = event->locationInWindow();
    // The origin shifts by the pointer's offset from the press point: a move of (+15, −8) moves
    // the window by (+15, −8).
    NSPoint origin{f.origin.x + (p.x - mouseDownInWindow_.x), f.origin.y + (p.y - mouseDownInWindow_.y)};
    // The top edge stays at or below the top of the visible frame.
    if (origin.y + f.size.height + titleHeight_ > v.origin.y + titleHeight_ + v.size.height)
        origin.y = v.origin.y + titleHeight_ + v.size.height - f.size.height;
    setFrameOrigin(origin);
}

void QVWindow::mouseUp(const NSEventRef &event)
{
    isMouseDown_ = NO;
    // Only a window with no title bar (titleHeight_ of 0) is lifted back.
    if (titleHeight_ == 0) {
        const NSRect f = frame();
        const NSRect v = VisibleFrame();
        const CGFloat top = f.origin.y + f.size.height;
        zov::Log("%.03f", static_cast<double>(top));
        // The band went below the bottom of the visible frame: lift it so
        // that it rests on that bottom.
        if (v.origin.y > top - static_cast<CGFloat>(dragableHeight_) - titleHeight_) {
            NSRect moved = f;
            // With a visible bottom of 25, a band of 30 and a height of 400, the origin becomes 25
            // + 30 − 400 = −345. The top is then at 55, so the band sits just above the bottom.
            moved.origin.y = v.origin.y + static_cast<CGFloat>(dragableHeight_) + titleHeight_ - f.size.height;
            setFrameDisplay(moved, YES);
        }
    }
    NSWindow::mouseUp(event);
}

void QVWindow::reportKey(const NSEventRef &event)
{
    // The event reaches the delegate only if it answers eventOccurred:sender: and is a
    // QVEventNotificationDelegate. This happens after the base handling.
    const std::shared_ptr<NSObject> delegate = keyEventDelegate_;
    if (!delegate || !delegate->respondsToSelector("eventOccurred:sender:")) return;
    if (auto *d = dynamic_cast<QVEventNotificationDelegate *>(delegate.get()))
        d->eventOccurredSender(event, shared_from_this());
}

void QVWindow::keyDown(const NSEventRef &event)
{
    NSWindow::keyDown(event);
    reportKey(event);
}

void QVWindow::keyUp(const NSEventRef &event)
{
    NSWindow::keyUp(event);
    reportKey(event);
}

void QVWindow::addDragException(NSRect rect)
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    dragExceptionArray_.push_back(rect);
}

void QVWindow::setDragExceptionAtIndex(NSRect rect, NSUInteger index)
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    // Out-of-range indexes are ignored here and in removal, and the getter returns a zero rect for
    // them.
    if (index < dragExceptionArray_.size()) dragExceptionArray_[index] = rect;
}

void QVWindow::removeDragExceptionAtIndex(NSUInteger index)
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    if (index < dragExceptionArray_.size())
        dragExceptionArray_.erase(dragExceptionArray_.begin() + static_cast<std::ptrdiff_t>(index));
}

void QVWindow::cleanDragException()
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    dragExceptionArray_.clear();
}

NSRect QVWindow::getDragExceptionAtIndex(NSUInteger index) const
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    return index < dragExceptionArray_.size() ? dragExceptionArray_[index] : NSZeroRect;
}

NSUInteger QVWindow::getDragExpectionCount() const
{
    std::lock_guard<std::mutex> lock(exceptionsLock_);
    return dragExceptionArray_.size();
}

/*
 * Drives a picture-only button: the mouse handlers and drawRect choose which of the four pictures
 * goes up, always through showPicture. A press and release both inside the bounds call
 * performAction. simulateClick runs only on the main thread: it marks a press pending, shows the
 * pressed picture, and simulateClickPart02 finishes the press 0.05 seconds later. preEnable_
 * carries a disable over to the next draw.
 */
#include "mac/uikit/QVImagedButton.h"

#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/uikit/ZovMain.h"

void QVImagedButton::awakeFromNib()
{
    NSImageView::awakeFromNib();
    // The area covers the bounds as they are now and has the button as owner, so enter and exit
    // events come back here, also while the window is not key.
    trackingArea_ = std::make_shared<NSTrackingArea>(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways,
                                                     std::static_pointer_cast<NSResponder>(shared_from_this()));
    addTrackingArea(trackingArea_);
    _isSimulatingClick = NO;
    isMouseDownHere_ = NO;
    preEnable_ = YES;
    setEnabled(YES);
}

void QVImagedButton::setImageNameMouseInMouseOutDisabledClicked(const NSString &in, const NSString &out,
                                                               const NSString &disabled, const NSString &clicked)
{
    mouseInImage_ = NSImage::imageNamed(in);
    mouseOutImage_ = NSImage::imageNamed(out);
    disabledImage_ = NSImage::imageNamed(disabled);
    clickedImage_ = NSImage::imageNamed(clicked);
}

void QVImagedButton::setActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder)
{
    theAction_ = std::string(action);
    theActionHolder_ = holder;
}

void QVImagedButton::performAction()
{
    if (theAction_.empty()) return;
    // The holder is held weakly: once it is gone, a click does nothing. The button itself is the
    // argument.
    if (auto holder = theActionHolder_.lock()) holder->performSelectorWithObject(theAction_, shared_from_this());
}

void QVImagedButton::showPicture(const NSImageRef &image)
{
    // A nil picture, or the one already on show, leaves the view unchanged, so a missing name
    // never blanks the button.
    if (image && image != this->image()) setImage(image);
}

void QVImagedButton::setEnabled(BOOL enabled)
{
    NSImageView::setEnabled(enabled);
    if (!enabled) preEnable_ = NO;
    setNeedsDisplay(YES);
}

void QVImagedButton::mouseEntered(const NSEventRef &)
{
    if (!isEnabled()) return;
    showPicture(mouseInImage_);
    setNeedsDisplay(YES);
}

void QVImagedButton::mouseExited(const NSEventRef &)
{
    if (!isEnabled()) return;
    showPicture(mouseOutImage_);
    setNeedsDisplay(YES);
}

void QVImagedButton::mouseDown(const NSEventRef &)
{
    if (!isEnabled()) return;
    isMouseDownHere_ = YES;
    if (clickedImage_) {
        setImage(clickedImage_);
        setNeedsDisplay(YES);
    }
}

void QVImagedButton::mouseUp(const NSEventRef &event)
{
    if (!isEnabled()) return;
    const NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    const NSRect b = bounds();
    // The bounds test includes the edges. On a button 80 points wide, x 80 counts as inside; x
    // 80.5 is outside and only restores the out picture.
    const bool inside = p.x >= 0 && p.x <= b.size.width && p.y >= 0 && p.y <= b.size.height;
    if (inside) {
        showPicture(mouseInImage_);
        // A real release during a simulated press does not send a second action.
        if (isMouseDownHere_ && !_isSimulatingClick) performAction();
    } else {
        showPicture(mouseOutImage_);
    }
    isMouseDownHere_ = NO;
    setNeedsDisplay(YES);
    NSImageView::mouseUp(event);
}

void QVImagedButton::simulateClick()
{
    if (!zov::IsMainThread()) {
        // The pending mark belongs to the main thread: decide there.
        auto self = std::static_pointer_cast<QVImagedButton>(shared_from_this());
        zov::DispatchMain([self] { self->simulateClick(); });
        return;
    }
    if (_isSimulatingClick) return;
    if (!isEnabled() || isHidden()) return;
    _isSimulatingClick = YES;
    showPicture(clickedImage_);
    setNeedsDisplay(YES);
    std::weak_ptr<QVImagedButton> weak = std::static_pointer_cast<QVImagedButton>(shared_from_this());
    // The capture is weak, so a button released within the 0.05 seconds does nothing when the
    // timer fires.
    zov::ScheduleOnCurrentRunLoop(0.05, [weak] {
        if (auto self = weak.lock()) self->simulateClickPart02();
    });
}

void QVImagedButton::simulateClickPart02()
{
    _isSimulatingClick = NO;
    showPicture(mouseOutImage_);
    // The press may have been taken away meanwhile: a button that is no
    // longer enabled, visible and in a window does not act.
    if (isEnabled() && !isHiddenOrHasHiddenAncestor() && window()) performAction();
    setNeedsDisplay(YES);
}

void QVImagedButton::drawRect(NSRect dirtyRect)
{
    // Without the preEnable_ branch, the disabled picture would stay after re-enabling, because an
    // enabled button that already shows a picture is otherwise left alone.
    if (!isEnabled()) {
        showPicture(disabledImage_);
    } else if (!preEnable_) {
        // The first draw after being enabled again.
        showPicture(mouseOutImage_);
        preEnable_ = YES;
    } else if (!image()) {
        // Nothing put up yet: the button rests on its out picture.
        showPicture(mouseOutImage_);
    }
    NSImageView::drawRect(dirtyRect);
}

void QVIpcTrackedImagedButton::resetCursorRects()
{
    // Old rects are dropped first, so only one cursor rect remains and it matches the current
    // bounds.
    discardCursorRects();
    addCursorRectCursor(bounds(), NSCursor::pointingHandCursor());
}

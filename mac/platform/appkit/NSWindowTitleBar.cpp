// The title bar a titled window draws itself where no window manager draws
// one: a plain band above the content with the window's title in its middle
// and, for a closable window, a round close button at its left that closes
// the window as the manager's button does (performClose, so through
// windowShouldClose). Drawn in code, in the surface's pixels (top left, y
// down); the band is the frame's part above the content.
#include <algorithm>
#include <cmath>

#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"

namespace {

namespace gfx = corvex::gfx;

// The close button: a circle of 12 pixels at (8, 5) from the window's top
// left; a press counts on the square 16 pixels wide around it.
constexpr gfx::RectF kCloseCircle{8, 5, 12, 12};
constexpr gfx::RectF kCloseTarget{6, 3, 16, 16};
// The title keeps this far from either side (clear of the button).
constexpr double kTitleMargin = 28;

const gfx::ColorF kBar{0.91, 0.91, 0.91};
const gfx::ColorF kBarLine{0.74, 0.74, 0.74};
const gfx::ColorF kTitleText{0.26, 0.26, 0.26};
const gfx::ColorF kClose{1.0, 0.37, 0.34};
const gfx::ColorF kClosePressed{0.75, 0.26, 0.24};
const gfx::ColorF kCloseEdge{0.87, 0.27, 0.24};
const gfx::ColorF kCloseCross{0.30, 0.0, 0.0};

bool Inside(const gfx::RectF &r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

NSRect NSWindow::titleBarRect() const {
    const NSRect content = contentRectForFrameRect(frame_);
    return NSMakeRect(0, content.size.height, frame_.size.width, frame_.size.height - content.size.height);
}

void NSWindow::drawTitleBar(gfx::Painter &painter) {
    const NSRect bar = titleBarRect();
    const double width = bar.size.width;
    const double height = bar.size.height;
    painter.FillRect({0, 0, width, height}, kBar);
    painter.FillRect({0, height - 1, width, 1}, kBarLine);
    if (style_ & NSWindowStyleMaskClosable) {
        gfx::Path circle;
        circle.AddEllipse(kCloseCircle);
        painter.FillPath(circle, closePressed_ && closeInside_ ? kClosePressed : kClose);
        painter.StrokePath(circle, kCloseEdge);
        const double cx = kCloseCircle.x + kCloseCircle.width / 2;
        const double cy = kCloseCircle.y + kCloseCircle.height / 2;
        gfx::Path cross;
        cross.MoveTo(cx - 2.5, cy - 2.5).LineTo(cx + 2.5, cy + 2.5).MoveTo(cx + 2.5, cy - 2.5).LineTo(cx - 2.5, cy + 2.5);
        gfx::StrokeStyle stroke;
        stroke.width = 1.2;
        painter.StrokePath(cross, kCloseCross, stroke);
    }
    const double room = width - 2 * kTitleMargin;
    if (title_.length() == 0 || room <= 0) return;
    gfx::RichText rich;
    rich.text = title_.UTF8String();
    gfx::TextRun run;
    run.end = rich.text.size();
    run.font = NSFont::systemFontOfSize(NSFont::systemFontSize())->gfxFont();
    run.color = kTitleText;
    rich.runs.push_back(run);
    rich.align = gfx::HAlign::Center;
    rich.width = room;
    rich.ellipsis = gfx::TextEllipsis::End;
    const gfx::TextLayout layout(rich);
    painter.Save();
    painter.ClipRect({kTitleMargin, 0, room, height - 1});
    painter.DrawText(layout, {kTitleMargin, std::floor((height - layout.Extents().height) / 2)});
    painter.Restore();
}

BOOL NSWindow::titleBarTakesMouse(const NSEventRef &event) {
    const NSPoint at = event->locationInWindow();
    const NSRect bar = titleBarRect();
    // Where the mouse is in the window's pixels, counted from its top left.
    const bool onClose = (style_ & NSWindowStyleMaskClosable) && Inside(kCloseTarget, at.x, NSMaxY(bar) - at.y);
    switch (event->type()) {
    case NSEventTypeLeftMouseDown:
        if (!NSMouseInRect(at, bar, NO)) return NO;
        clickedToFront();
        if (onClose) {
            closePressed_ = closeInside_ = YES;
            displayWindow_->CaptureMouse(true);
            invalidateRect(bar);
        }
        return YES;
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown:
        return NSMouseInRect(at, bar, NO);
    case NSEventTypeLeftMouseDragged:
        if (!closePressed_) return NO;
        if (onClose != static_cast<bool>(closeInside_)) {
            closeInside_ = onClose;
            invalidateRect(bar);
        }
        return YES;
    case NSEventTypeLeftMouseUp: {
        if (!closePressed_) return NO;
        closePressed_ = NO;
        invalidateRect(bar);
        if (!pressed_[1] && !pressed_[2]) displayWindow_->CaptureMouse(false);
        // Released on the button: closed as by the window manager's button.
        if (onClose) performClose(nullptr);
        return YES;
    }
    default:
        return NO;
    }
}

/*
 * Keeps a tree of views and carries each change in it to the window: adding and removing subviews
 * runs the will/did hooks and hands the new window to the whole subtree, and dirty rectangles,
 * cursor rectangles and layout requests go to that window while the view is in it. Coordinates are
 * converted by going up to the window's base coordinates and back down. NSViewDrawing walks the
 * tree back to front with one painter, turning frame and bounds into a transform for each view.
 * Two file-level globals are shared: gLayingOut lets a view's own layout pass ignore its own
 * layout requests, and gDrawingRect holds the part being drawn for needsToDrawRect.
 */
#include "mac/platform/appkit/NSView.h"

#include <algorithm>
#include <cmath>

#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "mac/platform/appkit/NSWindow.h"

namespace {

// A function-local static, so the engine exists on first use whatever the order of static
// initialisation; it stays empty until setLayoutEngine fills it.
NSView::LayoutEngine &Engine() {
    static NSView::LayoutEngine engine;
    return engine;
}

// The view whose layout() runs (its own frame changes mark nothing).
const NSView *gLayingOut = nullptr;
// The part being drawn, in the coordinates of the view whose drawRect runs.
NSRect gDrawingRect;

// The smallest upright rectangle holding the four points: (0,0), (2,-1), (1,3) and (3,2) give
// origin (0,-1) and size 3 by 4.
NSRect BoundingBox(const NSPoint (&p)[4]) {
    CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto &q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

template <class F>
NSRect MapRect(NSRect r, F map) {
    // All four corners are mapped because a flip or a scale can move the origin to another corner;
    // the bounding box brings the result back to a positive size.
    NSPoint corners[4] = {map(r.origin), map(NSMakePoint(NSMaxX(r), NSMinY(r))),
                          map(NSMakePoint(NSMinX(r), NSMaxY(r))), map(NSMakePoint(NSMaxX(r), NSMaxY(r)))};
    return BoundingBox(corners);
}

} // namespace

// The bounds start at the origin with the frame's size, so the scale is 1 and boundsSizeSet_ stays
// NO.
NSView::NSView(NSRect frame) : frame_(frame), bounds_(NSMakeRect(0, 0, frame.size.width, frame.size.height)) {}

NSView::~NSView() {
    // Subviews kept alive by other owners lose their link to this view and their window, so they
    // point at neither once it is gone.
    for (auto &sub : subviews_) {
        sub->superview_.reset();
        sub->setWindowRecursive(nullptr);
    }
}

// ---- tree ------------------------------------------------------------------

NSWindowRef NSView::window() const {
    if (!window_) return nullptr;
    // window_ is a raw pointer; locking its weak self gives nil when no shared_ptr owns the window
    // any more.
    return std::static_pointer_cast<NSWindow>(window_->weak_from_this().lock());
}

// Order: a next responder set explicitly, then the superview, then the window, and the window only
// for its content view.
NSResponderRef NSView::nextResponder() const {
    if (auto next = NSResponder::nextResponder()) return next;
    if (auto sv = superview()) return sv;
    if (window_ && window_->contentView().get() == this) return window();
    return nullptr;
}

BOOL NSView::isDescendantOf(const NSView *view) const {
    // The walk starts at this view, so a view counts as a descendant of itself.
    for (const NSView *v = this; v; v = v->superview_.lock().get())
        if (v == view) return YES;
    return NO;
}

BOOL NSView::isDescendantOf(const NSViewRef &view) const { return view && isDescendantOf(view.get()); }

void NSView::addSubview(const NSViewRef &view) {
    addSubviewPositionedRelativeTo(view, NSWindowAbove, nullptr);
}

void NSView::addSubviewPositionedRelativeTo(const NSViewRef &view, NSWindowOrderingMode place,
                                            const NSViewRef &other) {
    // Inserting this view or one of its ancestors would make a cycle in the tree.
    if (!view || isDescendantOf(view)) return;  // itself or an ancestor: no cycles
    // A strong reference, so the view survives removeFromSuperview when its old superview held the
    // only one.
    NSViewRef keep = view;
    NSViewRef self = std::static_pointer_cast<NSView>(shared_from_this());
    NSViewRef oldSuper = view->superview();
    // Computed only after any erase, because erasing from subviews_ invalidates earlier iterators.
    // An other that is not a subview falls back to the end (above) or the beginning (below).
    auto positionOf = [&]() {
        auto at = subviews_.end();
        if (place == NSWindowBelow) at = subviews_.begin();
        if (other) {
            auto it = std::find(subviews_.begin(), subviews_.end(), other);
            if (it != subviews_.end()) at = place == NSWindowBelow ? it : it + 1;
        }
        return at;
    };
    if (oldSuper == self) {
        // Only the order changes: the view stays in its window, keeps the
        // focus and hears no move.
        if (view == other) return;
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
        subviews_.insert(positionOf(), view);
        view->setNeedsDisplay(YES);
        if (window_) window_->invalidateCursorRectsForView(view);
        return;
    }
    // Leaving the old superview runs its leave hooks and clears view->window_, so the check below
    // compares against nil.
    if (oldSuper) view->removeFromSuperview();

    view->viewWillMoveToSuperview(self);
    NSWindowRef newWindow = window();
    // The window hooks run only when the window really changes; newWindow is nil when this view is
    // in no window. Subviews are copied because a hook may change the tree.
    if (view->window_ != window_) {
        std::function<void(NSView &)> will = [&](NSView &v) {
            v.viewWillMoveToWindow(newWindow);
            for (auto &s : std::vector<NSViewRef>(v.subviews_)) will(*s);
        };
        will(*view);
    }
    subviews_.insert(positionOf(), view);
    view->superview_ = self;
    auto next = view->NSResponder::nextResponder();
    // An explicit next responder is kept; only an unset one or the old superview is replaced by
    // this view.
    if (!next || next == oldSuper) view->setNextResponder(self);
    // Runs after superview_ is set, so viewDidMoveToWindow already sees the new superview.
    view->setWindowRecursive(window_);
    view->viewDidMoveToSuperview();
    didAddSubview(view);
    view->setNeedsDisplay(YES);
    setNeedsLayout(YES);
    if (window_) window_->invalidateCursorRectsForView(view);
}

void NSView::removeFromSuperview() {
    // Held strongly so the superview survives if this view's hooks drop it; self likewise keeps
    // this view alive once the superview's list lets go of it.
    NSViewRef sv = superview();
    if (!sv) return;
    NSViewRef self = std::static_pointer_cast<NSView>(shared_from_this());
    // Dirtied while the view is still there, so the area it covered is redrawn without it.
    sv->setNeedsDisplayInRect(frame_);
    sv->willRemoveSubview(self);
    viewWillMoveToSuperview(nullptr);
    if (window_) {
        // Called while window_ is still set, before the hooks and setWindowRecursive clear it.
        window_->viewWillLeave(this);
        std::function<void(NSView &)> will = [&](NSView &v) {
            v.viewWillMoveToWindow(nullptr);
            for (auto &s : std::vector<NSViewRef>(v.subviews_)) will(*s);
        };
        will(*this);
    }
    auto &list = sv->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_.reset();
    // Cleared only when it was the superview, so a next responder set explicitly stays.
    if (NSResponder::nextResponder() == sv) setNextResponder(nullptr);
    setWindowRecursive(nullptr);
    viewDidMoveToSuperview();
    sv->setNeedsLayout(YES);
}

void NSView::setSubviews(const std::vector<NSViewRef> &views) {
    // Views kept in the new list are then re-added in order through the reordering path of
    // addSubview, so the final back-to-front order follows views; a view listed twice ends where
    // it appears last.
    for (auto &old : std::vector<NSViewRef>(subviews_))
        if (std::find(views.begin(), views.end(), old) == views.end()) old->removeFromSuperview();
    for (auto &v : views) addSubview(v);
}

// Depth first, the view before its subviews, the first subview before the later ones.
NSViewRef NSView::viewWithTag(NSInteger wanted) {
    if (tag() == wanted) return std::static_pointer_cast<NSView>(shared_from_this());
    for (auto &sub : std::vector<NSViewRef>(subviews_))
        if (auto found = sub->viewWithTag(wanted)) return found;
    return nullptr;
}

// Every view of the subtree is visited, but only those whose window changes are collected and get
// their tracking areas marked unknown, so the window works out again whether the mouse is inside.
void NSView::setWindowRecursive(NSWindow *window) {
    std::vector<NSView *> moved;
    std::function<void(NSView &)> set = [&](NSView &v) {
        if (v.window_ != window) {
            v.window_ = window;
            moved.push_back(&v);
            for (auto &area : v.trackingAreas_) area->setInsideKnown(NO);
        }
        for (auto &s : v.subviews_) set(*s);
    };
    set(*this);
    // The hooks run once the whole subtree has its new window; each moved
    // view is kept alive through its hook.
    for (NSView *v : moved) {
        // A view that is not owned by a shared_ptr gets no tracking update here.
        auto keep = v->weak_from_this().lock();
        v->viewDidMoveToWindow();
        // Skipped when the hook destroyed the view or took it out of the window again.
        if (keep && v->window_) {
            v->updateTrackingAreas();
            // Marks made while the view had no window never reached a window; repeating them sends
            // them to the new one.
            if (v->needsDisplay_) v->setNeedsDisplay(YES);
        }
    }
}

void NSView::viewWillMoveToWindow(const NSWindowRef &) {}
void NSView::viewDidMoveToWindow() {}
void NSView::viewWillMoveToSuperview(const NSViewRef &) {}
void NSView::viewDidMoveToSuperview() {}
void NSView::didAddSubview(const NSViewRef &) {}
void NSView::willRemoveSubview(const NSViewRef &) {}

// ---- geometry --------------------------------------------------------------

void NSView::setFrame(NSRect frame) {
    // Both setters return early on an unchanged value, so setting an equal frame does nothing.
    setFrameOrigin(frame.origin);
    setFrameSize(frame.size);
}

void NSView::setFrameOrigin(NSPoint origin) {
    if (frame_.origin == origin) return;
    auto sv = superview();
    // The old and the new place are both dirtied in the superview, so the view is erased at one
    // and drawn at the other.
    if (sv) sv->setNeedsDisplayInRect(frame_);
    frame_.origin = origin;
    if (sv) sv->setNeedsDisplayInRect(frame_);
    if (window_) window_->invalidateCursorRectsForView(nullptr);
    updateTrackingAreas();
}

void NSView::setFrameSize(NSSize size) {
    if (frame_.size == size) return;
    NSSize old = frame_.size;
    auto sv = superview();
    if (sv) sv->setNeedsDisplayInRect(frame_);
    frame_.size = size;
    // A bounds size set apart keeps its ratio: the frame width going from 100 to 200 with bounds
    // width 50 gives bounds width 100, still a scale of 2. A zero old side leaves that side of the
    // bounds alone.
    if (!boundsSizeSet_) {
        bounds_.size = size;
    } else {
        // Scaled bounds keep their scale.
        if (old.width != 0) bounds_.size.width *= size.width / old.width;
        if (old.height != 0) bounds_.size.height *= size.height / old.height;
    }
    if (sv) sv->setNeedsDisplayInRect(frame_);
    setNeedsDisplay(YES);
    // After the bounds are updated, because subviews read the new size from this view's bounds.
    if (autoresizesSubviews_) resizeSubviewsWithOldSize(old);
    setNeedsLayout(YES);
    if (window_) window_->invalidateCursorRectsForView(nullptr);
    updateTrackingAreas();
}

void NSView::setBounds(NSRect bounds) {
    setBoundsOrigin(bounds.origin);
    setBoundsSize(bounds.size);
}

void NSView::setBoundsOrigin(NSPoint origin) {
    if (bounds_.origin == origin) return;
    bounds_.origin = origin;
    setNeedsDisplay(YES);
}

void NSView::setBoundsSize(NSSize size) {
    // Set before the early return, so setting the bounds size back to the frame size makes the
    // bounds follow the frame again.
    boundsSizeSet_ = !(size == frame_.size);
    if (bounds_.size == size) return;
    bounds_.size = size;
    setNeedsDisplay(YES);
}

// The y axis turns over between the superview's coordinates and the view's
// when one of them is flipped and the other not (the window's base
// coordinates, above the content view, are not flipped).
BOOL NSView::mirrorsSuperview() const {
    auto sv = superview_.lock();
    // A view with no superview is compared against the unflipped base coordinates.
    return isFlipped() != (sv ? sv->isFlipped() : NO);
}

NSPoint NSView::pointFromSuperview(NSPoint p) const {
    // A zero bounds side counts as scale 1. With frame (10,20,100,50) and bounds (0,0,50,50), kx
    // is 2, and the point (30,40) becomes ((30-10)/2, 40-20) = (10,20); mirrored, y is (70-40) =
    // 30.
    CGFloat kx = bounds_.size.width != 0 ? frame_.size.width / bounds_.size.width : 1;
    CGFloat ky = bounds_.size.height != 0 ? frame_.size.height / bounds_.size.height : 1;
    CGFloat x = (p.x - frame_.origin.x) / kx + bounds_.origin.x;
    CGFloat dy = mirrorsSuperview() ? NSMaxY(frame_) - p.y : p.y - frame_.origin.y;
    return NSMakePoint(x, dy / ky + bounds_.origin.y);
}

NSPoint NSView::pointToSuperview(NSPoint p) const {
    CGFloat kx = bounds_.size.width != 0 ? frame_.size.width / bounds_.size.width : 1;
    CGFloat ky = bounds_.size.height != 0 ? frame_.size.height / bounds_.size.height : 1;
    // The exact inverse of pointFromSuperview: (10,20) in the example view goes back to (30,40).
    CGFloat x = frame_.origin.x + (p.x - bounds_.origin.x) * kx;
    CGFloat dy = (p.y - bounds_.origin.y) * ky;
    return NSMakePoint(x, mirrorsSuperview() ? NSMaxY(frame_) - dy : frame_.origin.y + dy);
}

NSPoint NSView::pointToBase(NSPoint p) const {
    // The topmost view's pointToSuperview gives the base coordinates.
    for (const NSView *v = this; v; v = v->superview_.lock().get()) p = v->pointToSuperview(p);
    return p;
}

NSPoint NSView::pointFromBase(NSPoint p) const {
    std::vector<const NSView *> chain;
    for (const NSView *v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
    // Applied from the topmost view down, the reverse of pointToBase.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->pointFromSuperview(p);
    return p;
}

NSPoint NSView::convertPointFromView(NSPoint point, const NSViewRef &view) const {
    // With a nil view the point is already in base coordinates.
    return pointFromBase(view ? view->pointToBase(point) : point);
}

NSPoint NSView::convertPointToView(NSPoint point, const NSViewRef &view) const {
    NSPoint base = pointToBase(point);
    return view ? view->pointFromBase(base) : base;
}

NSRect NSView::convertRectFromView(NSRect rect, const NSViewRef &view) const {
    return MapRect(rect, [&](NSPoint p) { return convertPointFromView(p, view); });
}

NSRect NSView::convertRectToView(NSRect rect, const NSViewRef &view) const {
    return MapRect(rect, [&](NSPoint p) { return convertPointToView(p, view); });
}

NSSize NSView::convertSizeFromView(NSSize size, const NSViewRef &view) const {
    // Converted as a rectangle at the origin, so the size comes out positive even through a flip;
    // a view whose frame is twice its bounds turns 10 by 10 into 20 by 20 on the way to its
    // superview.
    NSRect r = convertRectFromView(NSMakeRect(0, 0, size.width, size.height), view);
    return r.size;
}

NSSize NSView::convertSizeToView(NSSize size, const NSViewRef &view) const {
    NSRect r = convertRectToView(NSMakeRect(0, 0, size.width, size.height), view);
    return r.size;
}

NSRect NSView::visibleRect() const {
    // Intersected in base coordinates with the bounds of every ancestor; an empty result gives
    // NSZeroRect rather than a converted empty rectangle.
    NSRect acc = MapRect(bounds_, [&](NSPoint p) { return pointToBase(p); });
    for (auto v = superview(); v; v = v->superview())
        acc = NSIntersectionRect(acc, MapRect(v->bounds_, [&](NSPoint p) { return v->pointToBase(p); }));
    if (NSIsEmptyRect(acc)) return NSZeroRect;
    return MapRect(acc, [&](NSPoint p) { return pointFromBase(p); });
}

void NSView::resizeSubviewsWithOldSize(NSSize oldSize) {
    // A copy, because a subview's resize may change the tree.
    for (auto &sub : std::vector<NSViewRef>(subviews_)) sub->resizeWithOldSuperviewSize(oldSize);
}

void NSView::resizeWithOldSuperviewSize(NSSize oldSize) {
    auto sv = superview();
    // A view that does not translate its mask, or has no flexible part, keeps its frame.
    if (!sv || !translatesAutoresizingMask_ || autoresizingMask_ == NSViewNotSizable) return;
    NSSize now = sv->bounds().size;
    NSRect f = frame_;
    // Each axis: the change is shared among the flexible parts (margin
    // before, size, margin after) in proportion to their current lengths.
    auto axis = [](CGFloat delta, CGFloat before, CGFloat length, CGFloat after, bool flexBefore, bool flexLength,
                   bool flexAfter, CGFloat &outBefore, CGFloat &outLength) {
        // For example, the superview's width goes from 200 to 300 with x 20, width 100 and
        // MinX|Width flexible: total is 120, x gets 100*20/120 ≈ 16.67 and the width ≈ 83.33. When
        // all flexible parts are zero long, the change is split evenly.
        CGFloat total = (flexBefore ? before : 0) + (flexLength ? length : 0) + (flexAfter ? after : 0);
        int parts = flexBefore + flexLength + flexAfter;
        auto share = [&](bool flex, CGFloat part) {
            if (!flex) return 0.0;
            return total > 0 ? delta * part / total : delta / parts;
        };
        outBefore = before + share(flexBefore, before);
        outLength = length + share(flexLength, length);
    };
    const auto m = autoresizingMask_;
    CGFloat x, w, y, h;
    // The trailing margin is worked out but not stored: it follows from the new origin and size.
    axis(now.width - oldSize.width, f.origin.x, f.size.width, oldSize.width - NSMaxX(f), m & NSViewMinXMargin,
         m & NSViewWidthSizable, m & NSViewMaxXMargin, x, w);
    axis(now.height - oldSize.height, f.origin.y, f.size.height, oldSize.height - NSMaxY(f), m & NSViewMinYMargin,
         m & NSViewHeightSizable, m & NSViewMaxYMargin, y, h);
    // A shrinking superview can make a length negative; it stops at zero.
    setFrame(NSMakeRect(x, y, std::max(0.0, w), std::max(0.0, h)));
}

// ---- look ------------------------------------------------------------------

void NSView::setHidden(BOOL hidden) {
    if (hidden_ == hidden) return;
    // The window is told while the view is still visible.
    if (hidden && window_) window_->viewWillLeave(this);
    hidden_ = hidden;
    if (auto sv = superview()) sv->setNeedsDisplayInRect(frame_);
    if (!hidden) setNeedsDisplay(YES);
    if (window_) window_->invalidateCursorRectsForView(nullptr);
}

BOOL NSView::isHiddenOrHasHiddenAncestor() const {
    for (const NSView *v = this; v; v = v->superview_.lock().get())
        if (v->hidden_) return YES;
    return NO;
}

void NSView::setAlphaValue(CGFloat alpha) {
    // NaN counts as opaque; other values are clamped, so 1.5 becomes 1.
    alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    if (alpha_ == alpha) return;
    alpha_ = alpha;
    setNeedsDisplay(YES);
}

// ---- drawing ---------------------------------------------------------------

void NSView::drawRect(NSRect) {}

void NSView::setNeedsDisplay(BOOL flag) {
    // Only clears the flag; rectangles already sent to the window stay.
    if (!flag) {
        needsDisplay_ = NO;
        return;
    }
    setNeedsDisplayInRect(bounds_);
}

void NSView::setNeedsDisplayInRect(NSRect rect) {
    rect = NSIntersectionRect(rect, bounds_);
    // The flag is set even with no window or an empty part, so setWindowRecursive can send the
    // mark once a window is there.
    needsDisplay_ = YES;
    if (!window_ || NSIsEmptyRect(rect)) return;
    window_->invalidateRect(convertRectToView(rect, nullptr));
}

void NSView::display() {
    setNeedsDisplay(YES);
    displayIfNeeded();
}

void NSView::displayRect(NSRect rect) {
    setNeedsDisplayInRect(rect);
    displayIfNeeded();
}

void NSView::displayIfNeeded() {
    // Without a window nothing is drawn.
    if (window_) window_->displayIfNeeded();
}

// gDrawingRect is the local rectangle set by NSViewDrawing around drawRect and restored after it.
BOOL NSView::needsToDrawRect(NSRect rect) const { return NSIntersectsRect(rect, gDrawingRect); }

// Draws a view tree with a painter whose user space is the superview's
// coordinates; dirty is the device rectangle being drawn.
class NSViewDrawing {
public:
    static void Draw(NSView &v, corvex::gfx::Painter &painter, NSRect dirty) {
        // A hidden or fully transparent view skips its whole subtree.
        if (v.hidden_ || v.alpha_ <= 0) return;
        // A frame that is not a number places the view nowhere: it is not
        // drawn.
        for (CGFloat n : {v.frame_.origin.x, v.frame_.origin.y, v.frame_.size.width, v.frame_.size.height,
                          v.bounds_.origin.x, v.bounds_.origin.y, v.bounds_.size.width, v.bounds_.size.height})
            if (!std::isfinite(n)) return;
        // Keeps the view alive while drawRect and its subviews run.
        auto keep = v.weak_from_this().lock();
        const NSRect &f = v.frame_;
        const NSRect &b = v.bounds_;
        CGFloat kx = b.size.width != 0 ? f.size.width / b.size.width : 1;
        CGFloat ky = b.size.height != 0 ? f.size.height / b.size.height : 1;
        // A frame without width or height shows nothing of its bounds.
        if (kx == 0 || ky == 0) return;
        painter.Save();
        painter.Translate(f.origin.x, f.origin.y);
        // Flipped against the superview: the bounds' y = 0 goes to the top of the frame and y
        // grows downwards.
        if (v.mirrorsSuperview()) {
            painter.Translate(0, f.size.height);
            painter.Scale(kx, -ky);
        } else {
            painter.Scale(kx, ky);
        }
        painter.Translate(-b.origin.x, -b.origin.y);

        // The device box of the bounds, within the part being drawn.
        NSRect device = MapRect(b, [&](NSPoint p) {
            const corvex::gfx::PointF d = painter.UserToDevice({p.x, p.y});
            return NSMakePoint(d.x, d.y);
        });
        // Passed on to the subviews as their dirty part, so none draws outside what this view
        // shows.
        NSRect part = NSIntersectionRect(device, dirty);
        if (NSIsEmptyRect(part)) {
            painter.Restore();
            return;
        }
        painter.ClipRect({b.origin.x, b.origin.y, b.size.width, b.size.height});
        // Below full alpha the view and its subviews are drawn into one group and blended once at
        // EndGroup.
        bool group = v.alpha_ < 1;
        if (group) painter.BeginGroup();

        // The dirty part brought back into the view's coordinates and kept within its bounds: the
        // rectangle drawRect receives.
        NSRect local = NSIntersectionRect(MapRect(part,
                                                  [&](NSPoint p) {
                                                      const corvex::gfx::PointF u = painter.DeviceToUser({p.x, p.y});
                                                      return NSMakePoint(u.x, u.y);
                                                  }),
                                          b);
        auto previous = NSGraphicsContext::currentContext();
        NSGraphicsContext::setCurrentContext(std::make_shared<NSGraphicsContext>(painter, v.isFlipped()));
        NSRect previousRect = gDrawingRect;
        gDrawingRect = local;
        // Whatever state drawRect leaves saved is given back here, so that it
        // cannot move or clip the views drawn after it.
        const int depth = painter.Depth();
        painter.Save();
        v.drawRect(local);
        painter.RestoreTo(depth);
        gDrawingRect = previousRect;
        NSGraphicsContext::setCurrentContext(previous);
        // Cleared only after drawRect has run, so marks made during it are cleared too.
        v.needsDisplay_ = NO;

        for (auto &sub : std::vector<NSViewRef>(v.subviews_)) Draw(*sub, painter, part);
        // The group ends before Restore, while this view's transform and clip still apply.
        if (group) painter.EndGroup(v.alpha_);
        painter.Restore();
    }
};

namespace corvex::appkit {

// The painter's user space must be the coordinates of root's superview: base coordinates for a
// content view.
void DrawViewTree(NSView &root, corvex::gfx::Painter &painter, NSRect deviceDirty) {
    NSViewDrawing::Draw(root, painter, deviceDirty);
}

} // namespace corvex::appkit

// ---- events ----------------------------------------------------------------

NSViewRef NSView::hitTest(NSPoint point) {
    if (hidden_) return nullptr;
    auto sv = superview();
    // The point is in the superview's coordinates, so the superview's flippedness decides the
    // edges.
    if (!NSMouseInRect(point, frame_, sv ? sv->isFlipped() : NO)) return nullptr;
    NSPoint local = pointFromSuperview(point);
    // Checked from the last subview, the topmost one; a copy, because an override may change the
    // tree.
    auto subs = subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto hit = (*it)->hitTest(local)) return hit;
    return std::static_pointer_cast<NSView>(shared_from_this());
}

BOOL NSView::acceptsFirstMouse(const NSEventRef &) { return YES; }

void NSView::addTrackingArea(const NSTrackingAreaRef &area) {
    // Null areas and areas already added are ignored.
    if (!area || std::find(trackingAreas_.begin(), trackingAreas_.end(), area) != trackingAreas_.end()) return;
    trackingAreas_.push_back(area);
}

void NSView::removeTrackingArea(const NSTrackingAreaRef &area) {
    trackingAreas_.erase(std::remove(trackingAreas_.begin(), trackingAreas_.end(), area), trackingAreas_.end());
}

void NSView::updateTrackingAreas() {}

void NSView::addCursorRectCursor(NSRect rect, const NSCursorRef &cursor) {
    // Empty rectangles and null cursors are not stored.
    if (!cursor || NSIsEmptyRect(rect)) return;
    cursorRects_.push_back({rect, cursor});
}

void NSView::removeCursorRectCursor(NSRect rect, const NSCursorRef &cursor) {
    // Removes every entry whose rectangle and cursor both match.
    cursorRects_.erase(std::remove_if(cursorRects_.begin(), cursorRects_.end(),
                                      [&](const CursorRect &c) { return c.rect == rect && c.cursor == cursor; }),
                       cursorRects_.end());
}

void NSView::discardCursorRects() { cursorRects_.clear(); }

void NSView::resetCursorRects() {}

// ---- layout ----------------------------------------------------------------

void NSView::addConstraint(const NSLayoutConstraintRef &constraint) {
    if (!constraint || std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end()) return;
    constraints_.push_back(constraint);
    setNeedsLayout(YES);
}

void NSView::addConstraints(const std::vector<NSLayoutConstraintRef> &constraints) {
    for (auto &c : constraints) addConstraint(c);
}

void NSView::removeConstraint(const NSLayoutConstraintRef &constraint) {
    auto it = std::remove(constraints_.begin(), constraints_.end(), constraint);
    // Nothing matched: no new layout is asked for.
    if (it == constraints_.end()) return;
    constraints_.erase(it, constraints_.end());
    setNeedsLayout(YES);
}

void NSView::removeConstraints(const std::vector<NSLayoutConstraintRef> &constraints) {
    for (auto &c : constraints) removeConstraint(c);
}

void NSView::setNeedsLayout(BOOL flag) {
    // A mark on the view now being laid out is dropped, so frames set by its own layout start no
    // new pass; other views are still marked.
    if (flag && gLayingOut == this) return;
    needsLayout_ = flag;
    if (flag && window_) window_->viewNeedsLayout();
}

void NSView::layoutSubtreeIfNeeded() {
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before layout runs; gLayingOut is saved and restored so a nested
        // layoutSubtreeIfNeeded puts back the outer view.
        needsLayout_ = NO;
        const NSView *outer = gLayingOut;
        gLayingOut = this;
        layout();
        gLayingOut = outer;
    }
    // Subviews come after their superview's layout, so they start from the frames it set.
    for (auto &sub : std::vector<NSViewRef>(subviews_)) sub->layoutSubtreeIfNeeded();
}

void NSView::layout() {
    // Runs only when this view holds constraints and an engine has been installed.
    if (!constraints_.empty() && Engine()) Engine()(*this);
}

void NSView::setLayoutEngine(LayoutEngine engine) { Engine() = std::move(engine); }

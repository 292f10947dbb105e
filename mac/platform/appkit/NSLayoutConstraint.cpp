#include "mac/platform/appkit/NSLayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "mac/platform/appkit/NSView.h"

namespace {

std::once_flag g_installOnce;

// What is known of one view along one axis, in the holder's coordinates.
struct Axis {
    std::optional<double> min, max, center, size;

    // Fills in what two known facts give.
    void derive() {
        for (int round = 0; round < 2; ++round) {
            if (min && max && !size) size = *max - *min;
            if (min && max && !center) center = (*min + *max) / 2;
            if (min && size && !max) max = *min + *size;
            if (max && size && !min) min = *max - *size;
            if (center && size && !min) min = *center - *size / 2;
            if (center && size && !max) max = *center + *size / 2;
            if (center && min && !max) max = 2 * *center - *min;
            if (center && max && !min) min = 2 * *center - *max;
        }
    }
    bool settled() const { return min && max && center && size; }
};

struct Item {
    NSView *view = nullptr;
    bool fixed = false;  // the holder, or a view whose frame stands
    Axis x, y;
};

enum class Which { Min, Max, Center, Size };

struct Ref {
    bool horizontal;
    Which which;
};

bool RefOf(NSLayoutAttribute a, bool flipped, Ref &out) {
    switch (a) {
    case NSLayoutAttributeLeft:
    case NSLayoutAttributeLeading: out = {true, Which::Min}; return true;
    case NSLayoutAttributeRight:
    case NSLayoutAttributeTrailing: out = {true, Which::Max}; return true;
    case NSLayoutAttributeWidth: out = {true, Which::Size}; return true;
    case NSLayoutAttributeCenterX: out = {true, Which::Center}; return true;
    case NSLayoutAttributeTop: out = {false, flipped ? Which::Min : Which::Max}; return true;
    case NSLayoutAttributeBottom: out = {false, flipped ? Which::Max : Which::Min}; return true;
    case NSLayoutAttributeHeight: out = {false, Which::Size}; return true;
    case NSLayoutAttributeCenterY: out = {false, Which::Center}; return true;
    default: return false;
    }
}

std::optional<double> &Slot(Item &item, const Ref &r) {
    Axis &a = r.horizontal ? item.x : item.y;
    switch (r.which) {
    case Which::Min: return a.min;
    case Which::Max: return a.max;
    case Which::Center: return a.center;
    default: return a.size;
    }
}

// Sets a fact unless the axis already holds (or implies) another value;
// false when nothing changed.
bool Learn(Item &item, const Ref &r, double value) {
    Axis &a = r.horizontal ? item.x : item.y;
    a.derive();
    auto &slot = Slot(item, r);
    if (slot) return false;
    // An axis with two facts is settled; a third that is not implied would
    // contradict them.
    int known = (a.min ? 1 : 0) + (a.max ? 1 : 0) + (a.center ? 1 : 0) + (a.size ? 1 : 0);
    if (known >= 2 && a.settled()) return false;
    if (r.which == Which::Size && value < 0) return false;
    slot = value;
    a.derive();
    return true;
}

void FixFrame(Item &item, NSRect r) {
    item.x = {NSMinX(r), NSMaxX(r), NSMidX(r), NSWidth(r)};
    item.y = {NSMinY(r), NSMaxY(r), NSMidY(r), NSHeight(r)};
}

// A rectangle of the holder with each edge moved to the nearest pixel
// boundary of the window (a point is a pixel), as AppKit aligns what auto
// layout places to the backing store. Edges that meet before meet after:
// views that tile the holder still tile it, and none is drawn across half a
// pixel (two translucent neighbours half over one row would show it
// lighter than either).
NSRect AlignedToPixels(const NSView &holder, NSRect r) {
    const NSRect base = holder.convertRectToView(r, nullptr);
    const double x0 = std::floor(NSMinX(base) + 0.5), x1 = std::floor(NSMaxX(base) + 0.5);
    const double y0 = std::floor(NSMinY(base) + 0.5), y1 = std::floor(NSMaxY(base) + 0.5);
    return holder.convertRectFromView(NSMakeRect(x0, y0, x1 - x0, y1 - y0), nullptr);
}

// The holders whose pass runs now: a frame set during a pass starts no new
// pass for the same holder.
std::vector<NSView *> g_inPass;

} // namespace

NSLayoutConstraint::NSLayoutConstraint(const std::shared_ptr<NSObject> &item1, NSLayoutAttribute attribute1,
                                       NSLayoutRelation relation, const std::shared_ptr<NSObject> &item2,
                                       NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant)
    : first_(item1), second_(item2), attribute1_(attribute1), attribute2_(item2 ? attribute2 : NSLayoutAttributeNotAnAttribute),
      relation_(relation), multiplier_(std::isfinite(multiplier) ? multiplier : 1.0),
      constant_(std::isfinite(constant) ? constant : 0.0) {
    installSolver();
}

NSLayoutConstraintRef NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
    const std::shared_ptr<NSObject> &item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
    const std::shared_ptr<NSObject> &item2, NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant) {
    return std::make_shared<NSLayoutConstraint>(item1, attribute1, relation, item2, attribute2, multiplier, constant);
}

void NSLayoutConstraint::installSolver() {
    std::call_once(g_installOnce, [] { NSView::setLayoutEngine([](NSView &view) { solveFor(view); }); });
}

std::shared_ptr<NSView> NSLayoutConstraint::holder() const {
    if (auto h = holder_.lock()) {
        // The view may have dropped it since.
        for (const auto &c : h->constraints())
            if (c.get() == this) return h;
    }
    return nullptr;
}

void NSLayoutConstraint::setHolder(const std::shared_ptr<NSView> &view) { holder_ = view; }

namespace {
// The closest view that is the item or an ancestor of it and of the other.
NSViewRef CommonAncestor(const NSViewRef &a, const NSViewRef &b) {
    if (!a) return b;
    if (!b) return a;
    for (NSViewRef v = a; v; v = v->superview())
        if (v == b || b->isDescendantOf(v)) return v;
    return nullptr;
}
} // namespace

void NSLayoutConstraint::activateConstraints(const std::vector<NSLayoutConstraintRef> &constraints) {
    for (const auto &c : constraints)
        if (c) c->setActive(YES);
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<NSLayoutConstraintRef> &constraints) {
    for (const auto &c : constraints)
        if (c) c->setActive(NO);
}

void NSLayoutConstraint::setActive(BOOL active) {
    auto self = std::static_pointer_cast<NSLayoutConstraint>(shared_from_this());
    if (!active) {
        if (auto h = holder()) h->removeConstraint(self);
        holder_.reset();
        return;
    }
    if (holder()) return;
    auto a = std::dynamic_pointer_cast<NSView>(firstItem());
    auto b = std::dynamic_pointer_cast<NSView>(secondItem());
    NSViewRef common = CommonAncestor(a, b);
    if (!common) return;
    common->addConstraint(self);
    holder_ = common;
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    if (!std::isfinite(constant)) return;
    constant_ = constant;
    if (auto h = holder()) h->setNeedsLayout(YES);
}

void NSLayoutConstraint::solveFor(NSView &holder) {
    const auto &constraints = holder.constraints();
    if (constraints.empty() || std::find(g_inPass.begin(), g_inPass.end(), &holder) != g_inPass.end()) return;
    g_inPass.push_back(&holder);
    NSViewRef holderRef = std::static_pointer_cast<NSView>(holder.shared_from_this());
    BOOL flipped = holder.isFlipped();

    std::map<NSView *, Item> items;
    auto itemOf = [&](const std::shared_ptr<NSObject> &object) -> Item * {
        auto *view = dynamic_cast<NSView *>(object.get());
        if (!view) return nullptr;
        auto it = items.find(view);
        if (it != items.end()) return &it->second;
        Item item;
        item.view = view;
        if (view == &holder) {
            item.fixed = true;
            FixFrame(item, holder.bounds());
        } else {
            // Only the holder's descendants are placed by its constraints.
            if (!view->isDescendantOf(&holder)) return nullptr;
            NSRect inHolder = view->superview() ? holder.convertRectFromView(view->frame(), view->superview())
                                                : view->frame();
            if (view->translatesAutoresizingMaskIntoConstraints()) {
                item.fixed = true;
                FixFrame(item, inHolder);
            } else {
                // Remember the frame for what the constraints leave open.
                item.fixed = false;
            }
        }
        return &items.emplace(view, item).first->second;
    };

    // Propagate until nothing more is learnt.
    bool progress = true;
    for (int guard = 0; progress && guard < 64; ++guard) {
        progress = false;
        for (const auto &c : constraints) {
            if (!c || c->relation() != NSLayoutRelationEqual) continue;
            Ref r1{}, r2{};
            if (!RefOf(c->firstAttribute(), flipped, r1)) continue;
            Item *i1 = itemOf(c->firstItem());
            if (!i1) continue;
            auto secondObject = c->secondItem();
            if (!secondObject) {
                // A size of its own.
                if (r1.which != Which::Size) continue;
                if (!i1->fixed) progress |= Learn(*i1, r1, c->constant());
                continue;
            }
            if (!RefOf(c->secondAttribute(), flipped, r2) || r1.horizontal != r2.horizontal) continue;
            Item *i2 = itemOf(secondObject);
            if (!i2) continue;
            i1->x.derive(), i1->y.derive(), i2->x.derive(), i2->y.derive();
            auto v2 = Slot(*i2, r2);
            auto v1 = Slot(*i1, r1);
            if (v2 && !v1 && !i1->fixed) {
                progress |= Learn(*i1, r1, c->multiplier() * *v2 + c->constant());
            } else if (v1 && !v2 && !i2->fixed && c->multiplier() != 0) {
                progress |= Learn(*i2, r2, (*v1 - c->constant()) / c->multiplier());
            }
        }
    }

    // Frames of the views the constraints placed.
    for (auto &[view, item] : items) {
        if (item.fixed) continue;
        NSRect current = view->superview() ? holder.convertRectFromView(view->frame(), view->superview()) : view->frame();
        auto place = [](Axis &a, double origin, double size, double &outOrigin, double &outSize) {
            a.derive();
            outSize = a.size ? *a.size : size;
            if (a.min)
                outOrigin = *a.min;
            else if (a.center)
                outOrigin = *a.center - outSize / 2;
            else if (a.max)
                outOrigin = *a.max - outSize;
            else
                outOrigin = origin;
        };
        double x, w, y, h;
        place(item.x, NSMinX(current), NSWidth(current), x, w);
        place(item.y, NSMinY(current), NSHeight(current), y, h);
        NSRect inHolder = AlignedToPixels(holder, NSMakeRect(x, y, std::max(0.0, w), std::max(0.0, h)));
        NSRect frame = view->superview() ? view->superview()->convertRectFromView(inHolder, holderRef) : inHolder;
        if (!NSEqualRects(frame, view->frame())) view->setFrame(frame);
    }
    g_inPass.pop_back();
}

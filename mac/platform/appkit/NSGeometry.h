// AppKit's geometry: points, sizes and rectangles of doubles.
//
// Coordinates are AppKit's: the origin at the bottom left, y growing upwards,
// one point one pixel. A view may flip its own coordinates (isFlipped); screen
// and window coordinates are never flipped.
#pragma once

#include <algorithm>
#include <cmath>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

using CGFloat = double;

struct NSPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    bool operator==(const NSPoint &) const = default;
};

struct NSSize {
    CGFloat width = 0;
    CGFloat height = 0;
    bool operator==(const NSSize &) const = default;
};

// Four doubles, x, y, width, height in this order (a rectangle kept as 32
// bytes of data reads back the same).
struct NSRect {
    NSPoint origin;
    NSSize size;
    bool operator==(const NSRect &) const = default;
};

using CGPoint = NSPoint;
using CGSize = NSSize;
using CGRect = NSRect;

inline constexpr NSPoint NSZeroPoint{};
inline constexpr NSSize NSZeroSize{};
inline constexpr NSRect NSZeroRect{};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) { return {x, y}; }
inline NSSize NSMakeSize(CGFloat w, CGFloat h) { return {w, h}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }

inline CGFloat NSMinX(const NSRect &r) { return r.origin.x; }
inline CGFloat NSMinY(const NSRect &r) { return r.origin.y; }
inline CGFloat NSMaxX(const NSRect &r) { return r.origin.x + r.size.width; }
inline CGFloat NSMaxY(const NSRect &r) { return r.origin.y + r.size.height; }
inline CGFloat NSMidX(const NSRect &r) { return r.origin.x + r.size.width / 2; }
inline CGFloat NSMidY(const NSRect &r) { return r.origin.y + r.size.height / 2; }
inline CGFloat NSWidth(const NSRect &r) { return r.size.width; }
inline CGFloat NSHeight(const NSRect &r) { return r.size.height; }

inline BOOL NSEqualPoints(const NSPoint &a, const NSPoint &b) { return a == b; }
inline BOOL NSEqualSizes(const NSSize &a, const NSSize &b) { return a == b; }
inline BOOL NSEqualRects(const NSRect &a, const NSRect &b) { return a == b; }
// Empty when the width or the height is not positive.
inline BOOL NSIsEmptyRect(const NSRect &r) { return !(r.size.width > 0 && r.size.height > 0); }

// The point lies in the rectangle of a view whose coordinates are flipped
// or not: the left edge belongs to it and the right one does not; in flipped
// coordinates the edge of smaller y belongs and the other does not, in
// unflipped ones the other way round (a mouse location lies on the upper
// edge of its pixel, see NSWindow).
inline BOOL NSMouseInRect(const NSPoint &p, const NSRect &r, BOOL flipped) {
    if (NSIsEmptyRect(r) || p.x < NSMinX(r) || p.x >= NSMaxX(r)) return NO;
    return flipped ? (p.y >= NSMinY(r) && p.y < NSMaxY(r)) : (p.y > NSMinY(r) && p.y <= NSMaxY(r));
}
// NSMouseInRect with flipped YES.
inline BOOL NSPointInRect(const NSPoint &p, const NSRect &r) { return NSMouseInRect(p, r, YES); }

inline BOOL NSContainsRect(const NSRect &outer, const NSRect &inner) {
    return !NSIsEmptyRect(inner) && NSMinX(inner) >= NSMinX(outer) && NSMinY(inner) >= NSMinY(outer) &&
           NSMaxX(inner) <= NSMaxX(outer) && NSMaxY(inner) <= NSMaxY(outer);
}
inline BOOL NSIntersectsRect(const NSRect &a, const NSRect &b) {
    return !NSIsEmptyRect(a) && !NSIsEmptyRect(b) && NSMinX(a) < NSMaxX(b) && NSMinX(b) < NSMaxX(a) &&
           NSMinY(a) < NSMaxY(b) && NSMinY(b) < NSMaxY(a);
}
// The common part; the zero rectangle when they do not overlap.
inline NSRect NSIntersectionRect(const NSRect &a, const NSRect &b) {
    if (!NSIntersectsRect(a, b)) return NSZeroRect;
    CGFloat x = std::max(NSMinX(a), NSMinX(b)), y = std::max(NSMinY(a), NSMinY(b));
    return NSMakeRect(x, y, std::min(NSMaxX(a), NSMaxX(b)) - x, std::min(NSMaxY(a), NSMaxY(b)) - y);
}
// The smallest rectangle holding both; an empty one is ignored.
inline NSRect NSUnionRect(const NSRect &a, const NSRect &b) {
    if (NSIsEmptyRect(a)) return NSIsEmptyRect(b) ? NSZeroRect : b;
    if (NSIsEmptyRect(b)) return a;
    CGFloat x = std::min(NSMinX(a), NSMinX(b)), y = std::min(NSMinY(a), NSMinY(b));
    return NSMakeRect(x, y, std::max(NSMaxX(a), NSMaxX(b)) - x, std::max(NSMaxY(a), NSMaxY(b)) - y);
}
// Moved in by dx on the left and right and by dy at the bottom and top.
inline NSRect NSInsetRect(const NSRect &r, CGFloat dx, CGFloat dy) {
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
inline NSRect NSOffsetRect(const NSRect &r, CGFloat dx, CGFloat dy) {
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
// The smallest rectangle of whole numbers holding r; the zero rectangle for
// an empty one.
inline NSRect NSIntegralRect(const NSRect &r) {
    if (NSIsEmptyRect(r)) return NSZeroRect;
    CGFloat x = std::floor(NSMinX(r)), y = std::floor(NSMinY(r));
    return NSMakeRect(x, y, std::ceil(NSMaxX(r)) - x, std::ceil(NSMaxY(r)) - y);
}

// "{x, y}", "{w, h}", "{{x, y}, {w, h}}" with the shortest decimal form.
NSString NSStringFromPoint(const NSPoint &p);
NSString NSStringFromSize(const NSSize &s);
NSString NSStringFromRect(const NSRect &r);

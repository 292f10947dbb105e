/*
 * Formats points, sizes and rectangles as AppKit-style strings, writing each number in the
 * shortest fixed-point form that reads back to the same double.
 */
#include "mac/platform/appkit/NSGeometry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Number(CGFloat v) {
    // The shortest fixed-point form that reads back the same.
    char text[400];
    // For example, 0.5 fails as "0" and matches as "0.5". Values that need more than 17 decimals,
    // and NaN, which never equals itself, fall through to %.17g.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        if (std::strtod(text, nullptr) == v) return text;
    }
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

} // namespace

NSString NSStringFromPoint(const NSPoint &p) {
    return NSString::stringWithUTF8("{" + Number(p.x) + ", " + Number(p.y) + "}");
}

NSString NSStringFromSize(const NSSize &s) {
    return NSString::stringWithUTF8("{" + Number(s.width) + ", " + Number(s.height) + "}");
}

NSString NSStringFromRect(const NSRect &r) {
    return NSString::stringWithUTF8("{" + NSStringFromPoint(r.origin).UTF8String() + ", " +
                                    NSStringFromSize(r.size).UTF8String() + "}");
}

#include "mac/platform/appkit/NSGeometry.h"

#include <cstdio>
#include <string>

namespace {

std::string Number(CGFloat v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    // The shortest form that reads back the same.
    for (int precision = 1; precision <= 17; ++precision) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
        if (std::strtod(shorter, nullptr) == v) return shorter;
    }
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

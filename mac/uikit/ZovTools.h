// ZovTools: the kit's utility class. Class methods only; the class is never
// instantiated.
//
// Families: application, window and thread (ZovToolsApp.cpp); strings,
// IPv4 and text display (ZovToolsString.cpp, ZovToolsText.cpp); data, Base64
// and hex dump (ZovTools.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "mac/platform/NSData.h"
#include "mac/platform/NSString.h"
#include "mac/platform/Security.h"
#include "mac/platform/objc.h"

class ZovTools final {
public:
    ZovTools() = delete;

    // YES for a nil text, an empty one, and one whose first character is LF
    // or CR; NO for any other text.
    static BOOL stringIsEmpty(const NSString &string);
    // Any other object is not a text: YES.
    static BOOL stringIsEmpty(const std::shared_ptr<NSObject> &) { return YES; }
    static BOOL stringIsValid(const NSString &string) { return !stringIsEmpty(string); }
    static BOOL stringIsValid(const std::shared_ptr<NSObject> &object) { return !stringIsEmpty(object); }

    // YES for a dotted IPv4 text in canonical decimal form: four fields, each
    // the "%ld" text of its value, 0 to 255. Any other object: NO.
    static BOOL stringIsValidIPv4(const NSString &string);
    static BOOL stringIsValidIPv4(const std::shared_ptr<NSObject> &) { return NO; }
    // a*2^24 + b*2^16 + c*2^8 + d of the first four fields' low 8 bits; 0 for
    // fewer than four fields.
    static std::uint64_t integerFromIPString(const NSString &string);
    // isIPv4:andIPv4:atTheSameSubnetMask: (A AND M) == (B AND M); the texts
    // are not checked first.
    static BOOL isIPv4AndIPv4AtTheSameSubnetMask(const NSString &ip1, const NSString &ip2, const NSString &mask);

    // Key characters: 3 (Enter), 10 and 13 are Return; 27 is Escape.
    static BOOL keyIsReturnKey(unichar c) { return c == 3 || c == 10 || c == 13; }
    static BOOL keyIsEscapeKey(unichar c) { return c == 27; }

    // timeDifferenceBetween:andTime: the first time minus the second, in
    // seconds (both seconds since 1970).
    static double timeDifferenceBetweenAndTime(double time1, double time2);

    // string:isContainsSubString: YES when both texts are given and the part
    // occurs in the text (exact, case-sensitive).
    static BOOL stringIsContainsSubString(const NSString &string, const NSString &subString);

    // The text's bytes in the default C-string encoding, no NUL; nil for a
    // nil text or one the encoding cannot represent.
    static NSData dataWithString(const NSString &string);

    // base64EncodeWith: the standard Base64 text of the data, read as ASCII;
    // nil when the transform cannot be made or fails.
    static NSString base64EncodeWith(const NSData &data);
    // base64Helper:transformer: runs the transform over the data and releases
    // it, whether it ran or not.
    static NSData base64HelperTransformer(const NSData &data, SecTransformRef transform);

    // descriptionReadableForBytes:length: a hex dump, a header line and one
    // line per 16 bytes (offset, hex, characters).
    static NSString descriptionReadableForBytesLength(const void *bytes, NSInteger length);
};

// ZovTools: the kit's utility class. Class methods only; the class is never
// instantiated.
//
// This file holds the text and data operations that the camera protocol
// classes call; the kit's other families (application, window, thread, IPv4,
// text display) join it as the kit grows.
#pragma once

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

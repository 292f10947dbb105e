/*
 * Implements ZovTools' emptiness and substring checks, default-encoding conversion, Base64
 * encoding through a Security transform, and a hex dump. Base64 encoding hands a newly created
 * encode transform to base64HelperTransformer, which feeds the data in, runs it and releases it.
 * The dump writes a header line, then full 16-byte rows, then one padded partial row.
 */
#include "mac/uikit/ZovTools.h"

#include <cinttypes>
#include <cstdio>
#include <string>

BOOL ZovTools::stringIsEmpty(const NSString &string)
{
    if (string.isNil() || string.length() == 0) return YES;
    unichar first = string.characterAtIndex(0);
    // Only the first character is checked: "\nabc" counts as empty, while " " does not.
    return first == 10 || first == 13;
}

namespace zov {
// Set by the kit's AppKit part: the plain text of an attributed string, nil
// for any other object.
NSString (*gPlainTextOfObject)(const NSObject &) = nullptr;
} // namespace zov

BOOL ZovTools::stringIsEmpty(const std::shared_ptr<NSObject> &object)
{
    // Without the hook installed, every object, an attributed string included, counts as empty.
    if (!object || !zov::gPlainTextOfObject) return YES;
    const NSString text = zov::gPlainTextOfObject(*object);
    return text.isNil() ? YES : stringIsEmpty(text);
}

BOOL ZovTools::stringIsContainsSubString(const NSString &string, const NSString &subString)
{
    if (string.isNil() || subString.isNil()) return NO;
    // An empty part: the platform search finds nothing.
    return string.rangeOfString(subString).found();
}

NSData ZovTools::dataWithString(const NSString &string)
{
    return string.dataUsingEncoding(NSString::defaultCStringEncoding());
}

NSData ZovTools::base64HelperTransformer(const NSData &data, SecTransformRef transform)
{
    if (!transform) return NSData();
    NSData result;
    // Execute runs only when setting the input succeeded; otherwise the result stays nil.
    if (SecTransformSetAttribute(transform, kSecTransformInputAttributeName, data, nullptr))
        result = SecTransformExecute(transform, nullptr);
    // The transform is released on both paths, so callers pass a newly created one and must not
    // use it afterwards.
    CFRelease(transform);
    return result;
}

NSString ZovTools::base64EncodeWith(const NSData &data)
{
    NSData encoded = base64HelperTransformer(data, SecEncodeTransformCreate(kSecBase64Encoding, nullptr));
    return NSString::initWithDataEncoding(encoded, NSASCIIStringEncoding);
}

namespace {

void AppendCharColumn(std::u16string &line, const std::uint8_t *p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = p[i];
        // Bytes 33 to 127 print as themselves, so a space shows as a dot; LF and CR get arrow
        // symbols.
        if (b >= 33 && b <= 127)
            line.push_back(b);
        else if (b == 10)
            line.push_back(u'\u21B2');
        else if (b == 13)
            line.push_back(u'\u2199');
        else
            line.push_back(u'.');
    }
}

void AppendAscii(std::u16string &s, const char *text)
{
    for (; *text; ++text) s.push_back(static_cast<unsigned char>(*text));
}

} // namespace

NSString ZovTools::descriptionReadableForBytesLength(const void *bytes, NSInteger length)
{
    char text[96];
    std::u16string out;
    std::snprintf(text, sizeof text, "Bytes <0x%08" PRIXPTR ">, length: %ld\n", reinterpret_cast<std::uintptr_t>(bytes),
                  length);
    AppendAscii(out, text);
    if (!bytes || length <= 0) return NSString(std::move(out));
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    const auto total = static_cast<std::size_t>(length);
    std::size_t o = 0;
    for (; o + 16 <= total; o += 16) {
        std::snprintf(text, sizeof text, "%08lX: ", static_cast<unsigned long>(o));
        AppendAscii(out, text);
        for (std::size_t i = 0; i < 16; ++i) {
            std::snprintf(text, sizeof text, "%02X ", p[o + i]);
            AppendAscii(out, text);
            // An extra space after the eighth byte splits each row into two groups of eight.
            if (i == 7) out.push_back(u' ');
        }
        out.push_back(u' ');
        AppendCharColumn(out, p + o, 16);
        out.push_back(u'\n');
    }
    const std::size_t r = total - o;
    if (r) {
        std::snprintf(text, sizeof text, "%08lX: ", static_cast<unsigned long>(o));
        AppendAscii(out, text);
        for (std::size_t i = 0; i < r; ++i) {
            std::snprintf(text, sizeof text, "%02X ", p[o + i]);
            AppendAscii(out, text);
            if (i == 7) out.push_back(u' ');
        }
        // Pads the absent hex cells, three columns each plus the group gap when the eighth byte is
        // absent, so the character column lines up: with 5 bytes left, 11 cells give 33 spaces
        // plus 1.
        const std::size_t missing = 16 - r;
        if (missing > 7) out.push_back(u' ');
        out.append(3 * missing, u' ');
        out.push_back(u' ');
        AppendCharColumn(out, p + o, r);
        out.push_back(u'\n');
    }
    return NSString(std::move(out));
}

/*
 * Implements NSString's UTF-16 storage and its conversions: strict UTF-8 decoding into units,
 * UTF-8 encoding back (strict for data, lenient for UTF8String), ASCII, and the setting's code
 * page by way of UTF-8 through the text conversion library. A constructor that decodes leaves the
 * text nil when decoding fails, and most members answer nil, 0 or empty for a nil receiver.
 * Searches, cuts and case mapping work on raw units, and number parsing clamps to the long long
 * range instead of overflowing.
 */
#include "mac/platform/NSString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "mac/platform/NSData.h"
#include "platform/text/codepage.h"

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool DecodeUtf8(std::string_view in, std::u16string &out)
{
    out.clear();
    // One unit per byte is an upper bound: no UTF-8 sequence yields more units than it has bytes,
    // and four bytes give one surrogate pair.
    out.reserve(in.size());
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n;) {
        unsigned c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        int extra;
        unsigned cp, min;
        if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the count of continuation bytes, its payload bits and the least
            // code point that length may carry; for C3 A9, extra is 1 and cp is 0x03, which
            // becomes 0x03<<6 | 0x29 = 0xE9.
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            // Continuation bytes (10xxxxxx) and bytes from F8 up cannot start a sequence.
            return false;
        }
        // The sequence needs extra bytes after position i, so fewer than extra+1 bytes left means
        // it is cut off.
        if (n - i <= static_cast<std::size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        // min rejects overlong forms, such as C0 80 for U+0000; the other tests reject values past
        // U+10FFFF and encoded surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            // Above the BMP the value splits into a surrogate pair: U+1F600 minus 0x10000 is
            // 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// UTF-8 of UTF-16 units; false on a lone surrogate (replaced by U+FFFD when
// `lenient`).
bool EncodeUtf8(std::u16string_view in, std::string &out, bool lenient)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        unsigned cp = in[i];
        // A high surrogate followed by a low one combines into one code point; any other surrogate
        // unit counts as lone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!lenient) return false;
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

std::string SettingCodePage()
{
    return corvex::text::AnsiCodePage();
}

bool IsUtf8Name(const std::string &cp)
{
    return corvex::text::IsUtf8Name(cp);
}

bool Convert(const std::string &to, const std::string &from, std::string_view in, std::string &out)
{
    return corvex::text::ConvertExact(to, from, in, out);
}

bool IsSpace(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

NSString::NSString(const char *utf8)
{
    // nullptr leaves the default nil, and so does invalid UTF-8, since nil_ is cleared only after
    // a successful decode.
    if (!utf8) return;
    std::u16string units;
    if (DecodeUtf8(utf8, units)) {
        units_ = std::move(units);
        nil_ = false;
    }
}

NSString NSString::stringWithUTF8(std::string_view utf8)
{
    std::u16string units;
    if (!DecodeUtf8(utf8, units)) return NSString();
    return NSString(std::move(units));
}

NSString NSString::stringWithCharactersLength(const unichar *chars, NSUInteger length)
{
    // A null pointer with length 0 gives the empty text; with any other length it gives nil.
    if (!chars) return length == 0 ? string() : NSString();
    return NSString(std::u16string(chars, length));
}

NSString NSString::initWithBytesLengthEncoding(const void *bytes, NSUInteger length, NSStringEncoding encoding)
{
    if (!bytes && length) return NSString();
    // A null pointer is read as no bytes, which the check above allows only with length 0.
    std::string_view in(static_cast<const char *>(bytes), bytes ? length : 0);
    switch (encoding) {
    case NSASCIIStringEncoding: {
        std::u16string units;
        units.reserve(in.size());
        for (unsigned char c : in) {
            if (c > 127) return NSString();
            units.push_back(c);
        }
        return NSString(std::move(units));
    }
    case NSUTF8StringEncoding:
        return stringWithUTF8(in);
    case NSSettingCStringEncoding: {
        std::string cp = SettingCodePage();
        // A UTF-8 code page needs no conversion; otherwise the bytes are converted to UTF-8 and
        // then checked strictly once more.
        if (IsUtf8Name(cp)) return stringWithUTF8(in);
        std::string utf8;
        if (!Convert("UTF-8", cp, in, utf8)) return NSString();
        return stringWithUTF8(utf8);
    }
    }
    return NSString();
}

NSString NSString::initWithDataEncoding(const NSData &data, NSStringEncoding encoding)
{
    if (data.isNil()) return NSString();
    return initWithBytesLengthEncoding(data.bytes(), data.length(), encoding);
}

NSString NSString::stringWithInteger(long long value)
{
    return NSString(std::to_string(value).c_str());
}

NSString NSString::stringWithUnsignedInteger(unsigned long long value)
{
    return NSString(std::to_string(value).c_str());
}

unichar NSString::characterAtIndex(NSUInteger index) const
{
    return index < units_.size() ? units_[index] : 0;
}

std::u16string_view NSString::characters() const
{
    return units_;
}

std::string NSString::UTF8String() const
{
    std::string out;
    if (!nil_) EncodeUtf8(units_, out, true);
    return out;
}

NSData NSString::dataUsingEncoding(NSStringEncoding encoding) const
{
    if (nil_) return NSData();
    std::string bytes;
    switch (encoding) {
    case NSASCIIStringEncoding:
        for (char16_t c : units_) {
            if (c > 127) return NSData();
            bytes.push_back(static_cast<char>(c));
        }
        break;
    case NSUTF8StringEncoding:
        // Encoding is strict here: a lone surrogate makes no data, whereas UTF8String substitutes
        // U+FFFD.
        if (!EncodeUtf8(units_, bytes, false)) return NSData();
        break;
    case NSSettingCStringEncoding: {
        std::string utf8;
        if (!EncodeUtf8(units_, utf8, false)) return NSData();
        std::string cp = SettingCodePage();
        if (IsUtf8Name(cp)) {
            bytes = std::move(utf8);
        } else if (!Convert(cp, "UTF-8", utf8, bytes)) {
            return NSData();
        }
        break;
    }
    default:
        return NSData();
    }
    return NSData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

BOOL NSString::isEqualToString(const NSString &other) const
{
    // Two nil texts are not equal here, although operator== calls them equal.
    return !nil_ && !other.nil_ && units_ == other.units_;
}

NSRange NSString::rangeOfString(const NSString &part) const
{
    if (nil_ || part.nil_ || part.units_.empty()) return NSRange{};
    std::size_t at = units_.find(part.units_);
    if (at == std::u16string::npos) return NSRange{};
    return NSMakeRange(at, part.units_.size());
}

BOOL NSString::hasPrefix(const NSString &prefix) const
{
    return !nil_ && !prefix.nil_ && !prefix.units_.empty() && units_.starts_with(prefix.units_);
}

NSArray<NSString> NSString::componentsSeparatedByString(const NSString &separator) const
{
    NSArray<NSString> parts;
    if (nil_) return parts;
    // A nil or empty separator gives the whole text as the only part.
    if (separator.nil_ || separator.units_.empty()) {
        parts.push_back(*this);
        return parts;
    }
    const std::u16string &s = units_, &sep = separator.units_;
    std::size_t start = 0;
    for (;;) {
        // Each pass cuts up to the next separator, so "a,,b" split at "," gives "a", "" and "b",
        // and a trailing separator gives an empty last part.
        std::size_t at = s.find(sep, start);
        const std::size_t end = at == std::u16string::npos ? s.size() : at;
        NSString part(std::u16string(s, start, end - start));
        parts.push_back(std::move(part));
        if (at == std::u16string::npos) return parts;
        start = at + sep.size();
    }
}

NSString NSString::substringToIndex(NSUInteger index) const
{
    if (nil_) return NSString();
    return NSString(units_.substr(0, index));
}

NSString NSString::substringFromIndex(NSUInteger index) const
{
    if (nil_) return NSString();
    // An index past the end is checked first, because substr would throw for it.
    return NSString(index >= units_.size() ? std::u16string() : units_.substr(index));
}

NSString NSString::stringByAppendingString(const NSString &other) const
{
    if (nil_) return NSString();
    return NSString(units_ + std::u16string(other.characters()));
}

NSString NSString::uppercaseString() const
{
    if (nil_) return NSString();
    std::u16string s = units_;
    for (auto &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
    return NSString(std::move(s));
}

NSString NSString::lowercaseString() const
{
    if (nil_) return NSString();
    std::u16string s = units_;
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    return NSString(std::move(s));
}

long long NSString::longLongValue() const
{
    if (nil_) return 0;
    const std::u16string &s = units_;
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    // Only one sign is taken; a second sign stops the digit loop, so "--5" gives 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long value = 0;
    bool clamped = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned digit = s[i] - '0';
        // Digits accumulate as unsigned up to LLONG_MAX+1, the magnitude of LLONG_MIN; the test
        // stops before value*10+digit would pass that, so the loop never overflows.
        if (value > (static_cast<unsigned long long>(LLONG_MAX) + 1 - digit) / 10) {
            clamped = true;
            break;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        // For a negative result, the magnitude LLONG_MAX+1 maps directly to LLONG_MIN, because
        // negating it as a long long would overflow; anything larger clamps there too.
        if (clamped || value > static_cast<unsigned long long>(LLONG_MAX) + 1) return LLONG_MIN;
        return value == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(value);
    }
    // "9223372036854775808" reaches LLONG_MAX+1 without clamping and is cut to LLONG_MAX here.
    if (clamped || value > static_cast<unsigned long long>(LLONG_MAX)) return LLONG_MAX;
    return static_cast<long long>(value);
}

NSInteger NSString::integerValue() const
{
    return static_cast<NSInteger>(longLongValue());
}

std::strong_ordering operator<=>(const NSString &a, const NSString &b)
{
    // nil sorts before every text and equals nil: for a nil a and a text b, false <=> true gives
    // less.
    if (a.nil_ || b.nil_) return b.nil_ <=> a.nil_;
    return a.units_.compare(b.units_) <=> 0;
}

NSString componentsJoinedByString(const NSArray<NSString> &parts, const NSString &separator)
{
    std::u16string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Nil parts and a nil separator contribute nothing, and the result is never nil, even when
        // there are no parts.
        if (i) s += separator.characters();
        s += parts[i].characters();
    }
    return NSString(std::move(s));
}

NSString NSObject::description() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<%s: %p>", className(), static_cast<const void *>(this));
    return NSString(text);
}

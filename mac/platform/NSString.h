// NSString: an immutable, nullable text of UTF-16 code units.
//
// A default-constructed NSString is nil; NSString("") is the empty text. The
// two stay apart everywhere: isNil() tells them apart, and what a message to
// nil gives in Objective-C is what these members give for a nil text (0, NO,
// nil, an empty array). Lengths, indexes and cuts count UTF-16 units.
//
// Conversions that cannot represent a text give nil, as Foundation does:
// bytes that are not valid UTF-8 (or ASCII, or the default C-string
// encoding) make no text, and a text that an encoding cannot hold makes no
// data.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "mac/platform/objc.h"

#include "mac/platform/NSData.h"

template <class T>
using NSArray = std::vector<T>;

enum NSStringEncoding : NSUInteger {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4,
    // The 8-bit encoding named by the text.codepage setting (an iconv name;
    // UTF-8 unless set otherwise). NSString::defaultCStringEncoding().
    NSSettingCStringEncoding = 0x8000'0100,
};

class NSString {
public:
    // nil.
    NSString() = default;
    // A text from UTF-8 (string literals in the code); nil for nullptr or for
    // bytes that are not valid UTF-8.
    NSString(const char *utf8);
    NSString(std::nullptr_t) {}
    explicit NSString(std::u16string units) : units_(std::move(units)), nil_(false) {}

    static NSString string() { return NSString(std::u16string()); }
    static NSString stringWithUTF8String(const char *utf8) { return NSString(utf8); }
    static NSString stringWithUTF8(std::string_view utf8);
    static NSString stringWithCharactersLength(const unichar *chars, NSUInteger length);
    // The bytes read in an encoding; nil when they are not valid in it.
    static NSString initWithBytesLengthEncoding(const void *bytes, NSUInteger length, NSStringEncoding encoding);
    static NSString initWithDataEncoding(const NSData &data, NSStringEncoding encoding);
    // The decimal form of a number ("%ld", "%lu").
    static NSString stringWithInteger(long long value);
    static NSString stringWithUnsignedInteger(unsigned long long value);

    static NSStringEncoding defaultCStringEncoding() { return NSSettingCStringEncoding; }

    bool isNil() const { return nil_; }
    explicit operator bool() const { return !nil_; }

    NSUInteger length() const { return units_.size(); }
    // The unit at an index; 0 for nil or an index past the end.
    unichar characterAtIndex(NSUInteger index) const;
    // The UTF-16 units; empty for nil.
    std::u16string_view characters() const;

    // UTF-8 of the text ("" for nil); a lone surrogate becomes U+FFFD.
    std::string UTF8String() const;
    // The text's bytes in an encoding, without a NUL; nil data when the text
    // is nil or holds a character the encoding cannot represent.
    NSData dataUsingEncoding(NSStringEncoding encoding) const;

    BOOL isEqualToString(const NSString &other) const;
    // The first occurrence of the part (plain comparison of units); not found
    // for a nil or empty part and for a nil text.
    NSRange rangeOfString(const NSString &part) const;
    BOOL hasPrefix(const NSString &prefix) const;
    // Split at every occurrence of the separator; [the text] when it does not
    // occur; empty for a nil text.
    NSArray<NSString> componentsSeparatedByString(const NSString &separator) const;
    NSString substringToIndex(NSUInteger index) const;
    NSString substringFromIndex(NSUInteger index) const;
    NSString stringByAppendingString(const NSString &other) const;
    // Case mapping of the ASCII letters; other characters stay.
    NSString uppercaseString() const;
    NSString lowercaseString() const;
    // The leading decimal number: leading white space skipped, one optional
    // sign, then digits; 0 without digits; clamped to the type's range.
    NSInteger integerValue() const;
    long long longLongValue() const;

    // Ordering and equality of the units (nil before every text), so that a
    // text can key a dictionary.
    friend bool operator==(const NSString &a, const NSString &b) { return a.nil_ == b.nil_ && a.units_ == b.units_; }
    friend std::strong_ordering operator<=>(const NSString &a, const NSString &b);

private:
    // A nil text keeps no units.
    std::u16string units_;
    bool nil_ = true;
};

NSString componentsJoinedByString(const NSArray<NSString> &parts, const NSString &separator);

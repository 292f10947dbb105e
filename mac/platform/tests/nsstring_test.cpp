/*
 * Checks the string, data, dictionary and base64 wrappers against their expected values. Each test
 * builds values directly and compares results. Together the tests cover the gap between a nil
 * string and an empty one, strict UTF-8 decoding with lengths counted in UTF-16 units, splitting,
 * searching, case mapping and number parsing. They also show that the default C-string encoding
 * follows the configured code page, and that the base64 transform and text-keyed dictionaries
 * behave as expected. The code-page test changes global configuration and restores it before
 * returning.
 */
#include <gtest/gtest.h>

#include "mac/platform/NSData.h"
#include "mac/platform/NSDictionary.h"
#include "mac/platform/NSString.h"
#include "mac/platform/Security.h"
#include "platform/text/codepage.h"

namespace {

TEST(NSString, NilAndEmptyStayApart)
{
    // The default constructor and a null pointer both give nil; "" gives an empty string that is
    // not nil.
    NSString nil, empty(""), null(nullptr);
    EXPECT_TRUE(nil.isNil());
    EXPECT_TRUE(null.isNil());
    EXPECT_FALSE(empty.isNil());
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_FALSE(nil == empty);
    EXPECT_FALSE(nil.isEqualToString(nil)); // a message to nil answers NO
    EXPECT_TRUE(empty.isEqualToString(""));
    // nil splits into no parts, while an empty string splits into one empty part.
    EXPECT_TRUE(nil.componentsSeparatedByString(".").empty());
    EXPECT_EQ(empty.componentsSeparatedByString(".").size(), 1u);
    EXPECT_TRUE(nil.uppercaseString().isNil());
    EXPECT_TRUE(NSData().isNil());
    // NSData() is nil, while data() is an empty but real object.
    EXPECT_FALSE(NSData::data().isNil());
}

TEST(NSString, Utf8IsStrictAndCountsUtf16Units)
{
    const char *invalid[] = {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abc\xE2\x82", "\x80"};
    // Each input must make the constructor return nil instead of a partial string; the bytes are
    // printed when a case fails.
    for (const char *text : invalid) EXPECT_TRUE(NSString(text).isNil()) << text;
    NSString mixed("a\xC3\xA9\xF0\x9F\x98\x80"); // a, e-acute, an emoji (two units)
    ASSERT_FALSE(mixed.isNil());
    // Length counts UTF-16 units: 1 + 1 + 2 = 4.
    EXPECT_EQ(mixed.length(), 4u);
    EXPECT_EQ(mixed.UTF8String(), "a\xC3\xA9\xF0\x9F\x98\x80");
    // ASCII decoding rejects any byte above 0x7F, so the whole result is nil.
    EXPECT_TRUE(NSString::initWithBytesLengthEncoding("caf\xC3\xA9", 5, NSASCIIStringEncoding).isNil());
    EXPECT_TRUE(mixed.dataUsingEncoding(NSASCIIStringEncoding).isNil());
    // The UTF-8 form is 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(mixed.dataUsingEncoding(NSUTF8StringEncoding).length(), 7u);
    // A lone surrogate has no UTF-8 form.
    EXPECT_TRUE(NSString(std::u16string(1, u'\xD800')).dataUsingEncoding(NSUTF8StringEncoding).isNil());
}

TEST(NSString, SplitSearchCaseAndNumbers)
{
    // "a..b." splits into "a", "", "b", "": the doubled and trailing separators each yield an
    // empty part.
    auto parts = NSString("a..b.").componentsSeparatedByString(".");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_TRUE(parts[1].isEqualToString(""));
    EXPECT_TRUE(parts[3].isEqualToString(""));
    EXPECT_TRUE(componentsJoinedByString(parts, "-").isEqualToString("a--b-"));
    EXPECT_EQ(NSString("xx200 OK").rangeOfString("200 OK").location, 2u);
    EXPECT_FALSE(NSString("abc").rangeOfString("").found());
    // Only ASCII letters change case; the accented letter is left as it is.
    EXPECT_TRUE(NSString("aB-\xC3\xA9").uppercaseString().isEqualToString("AB-\xC3\xA9"));
    EXPECT_TRUE(NSString("Content-Length").lowercaseString().isEqualToString("content-length"));

    struct {
        const char *text;
        long long value;
    } const numbers[] = {{"42", 42},        {"  \t-7x", -7},   {"+8", 8}, {"abc", 0}, {"", 0}, {"- 5", 0},
                         {"0010", 10},      {"99999999999999999999", LLONG_MAX},
                         {"-99999999999999999999", LLONG_MIN}, {"-9223372036854775808", LLONG_MIN}};
    for (const auto &n : numbers) EXPECT_EQ(NSString(n.text).longLongValue(), n.value) << n.text;
}

TEST(NSString, DefaultCStringEncodingFollowsTheConfiguredCodePage)
{
    // Saved so the global code page can be restored before the test returns.
    const corvex::text::Config original = corvex::text::Configuration();
    NSString latin("caf\xC3\xA9"), han("\xE4\xB8\xAD");
    // Under UTF-8 the accented letter takes two bytes: 3 + 2 = 5.
    EXPECT_EQ(latin.dataUsingEncoding(NSString::defaultCStringEncoding()).length(), 5u); // UTF-8 by default

    corvex::text::Configure({"ISO-8859-1"});
    NSData bytes = latin.dataUsingEncoding(NSString::defaultCStringEncoding());
    // ISO-8859-1 stores the accented letter in one byte, giving four.
    EXPECT_EQ(bytes.view(), std::string_view("caf\xE9"));
    // A character outside the code page makes the whole conversion nil.
    EXPECT_TRUE(han.dataUsingEncoding(NSString::defaultCStringEncoding()).isNil());
    EXPECT_TRUE(NSString::initWithDataEncoding(bytes, NSString::defaultCStringEncoding()).isEqualToString(latin));
    corvex::text::Configure(original);
}

TEST(Security, Base64TransformFollowsRfc4648)
{
    struct {
        const char *in, *out;
    } const vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                         {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto &v : vectors) {
        // A fresh transform is made for each vector and released with CFRelease.
        SecTransformRef t = SecEncodeTransformCreate(kSecBase64Encoding, nullptr);
        ASSERT_TRUE(t);
        ASSERT_TRUE(SecTransformSetAttribute(t, kSecTransformInputAttributeName,
                                             NSData::dataWithBytesLength(v.in, strlen(v.in)), nullptr));
        EXPECT_EQ(SecTransformExecute(t, nullptr).view(), v.out);
        CFRelease(t);
    }
    SecTransformRef t = SecEncodeTransformCreate(kSecBase64Encoding, nullptr);
    CFErrorRef error;
    // A nil NSData is refused as input, and executing without input yields nil.
    EXPECT_FALSE(SecTransformSetAttribute(t, kSecTransformInputAttributeName, NSData(), &error));
    EXPECT_TRUE(SecTransformExecute(t, &error).isNil());
    CFRelease(t);
}

TEST(NSDictionary, TextKeys)
{
    NSMutableDictionary<NSString, NSString> d;
    d["content-length"] = "12";
    // The second assignment replaces the first value under the same key.
    d["content-length"] = "3000";
    EXPECT_TRUE(objectForKey(d, "content-length").isEqualToString("3000"));
    // A missing key gives a nil string.
    EXPECT_TRUE(objectForKey(d, "date").isNil());
}

} // namespace

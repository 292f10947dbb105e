/*
 * Checks ZovTools' IPv4 parsing, number conversion and subnet test, its return and escape keys and
 * its time difference, then zov::CutShort and ComposedCharacterBoundaries under a width rule of
 * the test's own, so every expected cut can be traced by counting units.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mac/uikit/ZovTextCut.h"
#include "mac/uikit/ZovTools.h"

namespace {

TEST(ZovToolsIPv4, ValidTexts)
{
    struct Case {
        const char *text;
        bool valid;
    } cases[] = {
        {"0.0.0.0", true},        {"192.168.1.254", true}, {"255.255.255.255", true},
        {"192.168.001.1", false}, {"1.2.3", false},        {"1.2.3.4.5", false},
        {"256.1.1.1", false},     {"1.2.3.-1", false},     {"1..2.3", false},
        {" 1.2.3.4", false},      {"1.2.3.4 ", false},     {"+1.2.3.4", false},
        {"1.2.3.4a", false},      {"", false},             {"a.b.c.d", false},
        {"1.2.3.00", false},
    };
    // Only four decimal fields of 0 to 255 pass: a leading zero, a sign, an outer space, a letter,
    // an empty field or a fifth field each fail, as do a nil string and an object that is not a
    // text.
    for (const auto &c : cases) EXPECT_EQ(ZovTools::stringIsValidIPv4(c.text), c.valid) << c.text;
    EXPECT_FALSE(ZovTools::stringIsValidIPv4(NSString()));
    EXPECT_FALSE(ZovTools::stringIsValidIPv4(std::make_shared<NSObject>()));
}

TEST(ZovToolsIPv4, Numbers)
{
    // Fields fill bytes from the highest down, so 192, 168, 1, 2 give 0xC0A80102; three fields
    // give 0, and a field over 255 keeps its low 8 bits, 300 & 0xFF being 44.
    EXPECT_EQ(ZovTools::integerFromIPString("192.168.1.2"), 0xC0A80102u);
    EXPECT_EQ(ZovTools::integerFromIPString("10.0.0"), 0u);
    EXPECT_EQ(ZovTools::integerFromIPString(NSString()), 0u);
    EXPECT_EQ(ZovTools::integerFromIPString("300.0.0.1"), (44u << 24) + 1); // low 8 bits of 300
    EXPECT_EQ(ZovTools::integerFromIPString("1.2.3.4.5"), 0x01020304u);      // extra fields ignored
    EXPECT_EQ(ZovTools::integerFromIPString("255.255.255.255"), 0xFFFFFFFFu);
}

TEST(ZovToolsIPv4, SameSubnet)
{
    struct Case {
        const char *a, *b, *mask;
        bool same;
    } cases[] = {
        {"192.168.1.10", "192.168.1.200", "255.255.255.0", true},
        {"192.168.1.10", "192.168.2.10", "255.255.255.0", false},
        {"192.168.1.10", "192.168.2.10", "255.255.0.0", true},
        {"10.0.0.1", "172.16.0.1", "0.0.0.0", true},
        {"10.0.0.1", "172.16.0.1", "255.255", true}, // mask of three fields or fewer: mask 0
        {"10.0.0.1", "10.0.0.1", "255.255.255.255", true},
        {"10.0.0.1", "10.0.0.2", "255.255.255.255", false},
        {"10.0.0.1", "10.0.0.129", "255.255.255.128", false},
    };
    // Both addresses are masked and then compared: under a last mask field of 128, the fourth
    // fields 1 and 129 mask to 0 and 128, so they differ; a mask that parses to 0 lets any pair
    // match.
    for (const auto &c : cases)
        EXPECT_EQ(ZovTools::isIPv4AndIPv4AtTheSameSubnetMask(c.a, c.b, c.mask), c.same)
            << c.a << " " << c.b << " " << c.mask;
}

TEST(ZovToolsKeys, ReturnAndEscape)
{
    // Walks all 65536 UTF-16 units, so no unit but 3, 10 and 13 counts as return and none but 27
    // as escape.
    for (unsigned c = 0; c < 0x10000; ++c) {
        EXPECT_EQ(ZovTools::keyIsReturnKey(static_cast<unichar>(c)), c == 3 || c == 10 || c == 13) << c;
        EXPECT_EQ(ZovTools::keyIsEscapeKey(static_cast<unichar>(c)), c == 27) << c;
    }
}

TEST(ZovToolsTime, Difference)
{
    // The result is the first time minus the second, negative when the first is the earlier one.
    EXPECT_DOUBLE_EQ(ZovTools::timeDifferenceBetweenAndTime(100.25, 100.0), 0.25);
    EXPECT_DOUBLE_EQ(ZovTools::timeDifferenceBetweenAndTime(1.5e9, 1.5e9 + 2.5), -2.5);
}

// A width rule of the test's own: every UTF-16 unit is 10 wide, except a
// combining mark (U+0300..U+036F) and a low surrogate, which add nothing.
double UnitWidth(const NSString &s)
{
    double w = 0;
    for (char16_t u : s.characters())
        if (!((u >= 0x300 && u <= 0x36F) || (u >= 0xDC00 && u <= 0xDFFF))) w += 10;
    return w;
}

std::u16string U(const char *utf8)
{
    return std::u16string(NSString(utf8).characters());
}

// Under UnitWidth "..." is 30 wide; "abcdefgh" at 65 keeps "abc" because "abcd..." would be 70.
TEST(ZovToolsCutShort, TableWithUnitWidths)
{
    struct Case {
        const char *text;
        double width;
        const char *expect;
    } cases[] = {
        {"", 30, ""},                   // "..." fits: the empty text itself
        {"", 29, "..."},                // "..." does not fit
        {"abc", 40, "abc"},             // narrower than the limit
        {"abcd", 40, "a..."},           // exactly as wide: shortened
        {"abcdefgh", 60, "abc..."},     // prefix plus "..." exactly 60 fits
        {"abcdefgh", 65, "abc..."},
        {"abcdefgh", 10, "..."},        // "..." wider than the limit
        {"abcdefgh", 30, "..."},        // only "..." fits
        {"abcdefghijklmnopqrstuvwxyz", 100, "abcdefg..."},
    };
    for (const auto &c : cases) {
        NSString got = zov::CutShort(c.text, c.width, UnitWidth);
        EXPECT_EQ(std::u16string(got.characters()), U(c.expect)) << c.text << " @" << c.width;
    }
}

TEST(ZovToolsCutShort, NeverSplitsACharacter)
{
    // "e" + combining acute, then an emoji outside the BMP, a flag (two
    // regional indicators), a Devanagari syllable with its vowel sign.
    const NSString text("ae\xCC\x81" "b\xF0\x9F\x98\x80" "c\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" "d\xE0\xA4\x95\xE0\xA4\xBF");
    // The boundaries mark each character's start plus the end, 14: the letter with its mark spans
    // 1 to 3, the emoji 4 to 6, the flag 7 to 11, the syllable 12 to 14; the whole text is 100
    // wide under UnitWidth.
    const std::vector<NSUInteger> bounds = zov::ComposedCharacterBoundaries(text);
    EXPECT_EQ(bounds, (std::vector<NSUInteger>{0, 1, 3, 4, 6, 7, 11, 12, 14}));
    for (double w = 30; w <= 140; w += 5) {
        NSString got = zov::CutShort(text, w, UnitWidth);
        ASSERT_TRUE(got.length() >= 3);
        const NSUInteger cut = got.length() - 3;
        if (got.isEqualToString(text)) continue;
        EXPECT_NE(std::find(bounds.begin(), bounds.end(), cut), bounds.end()) << "cut at " << cut << " w " << w;
        EXPECT_LE(UnitWidth(got), w);
        // The next longer character-prefix would not fit.
        auto next = std::upper_bound(bounds.begin(), bounds.end(), cut);
        // The boundary at the end is skipped: there the alternative is the whole text, not a
        // longer prefix with "...".
        if (next != bounds.end() && *next < text.length()) {
            EXPECT_GT(UnitWidth(text.substringToIndex(*next).stringByAppendingString("...")), w);
        }
    }
    EXPECT_EQ(zov::ComposedCharacterBoundaries(""), std::vector<NSUInteger>{0});
}

} // namespace

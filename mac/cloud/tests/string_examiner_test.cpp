// The camera-name examiner: the rule as a table, then what it keeps.
#include <gtest/gtest.h>

#include <cctype>

#include "mac/cloud/QVIpcStringExaminer.h"

namespace {

// Checks the camera-name examiner of type 1 against a table of names, then its state rules. Each
// table case goes to a fresh examiner primed with "Before", so a refusal shows as the stored text
// staying put, and an acceptance as the text replacing it. The separate tests cover the empty
// starting state, how setLastLegalString filters names, that the stored copy is independent of the
// caller's buffer, and that any type other than 1 reads back as 0, which refuses every text but
// stores anything set directly.
struct NameCase {
    const char *what;
    NSString text;
    bool legal;
};

class NameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRule, JudgesTheWholeText)
{
    const NameCase &c = GetParam();
    QVIpcStringExaminer examiner(1);
    // A legal starting text, so isStringComplete is true before the call and only an accepted
    // empty text can make it false.
    examiner.setLastLegalString("Before");
    EXPECT_EQ(examiner.isNewStringLegal(c.text), c.legal);
    if (c.legal) {
        EXPECT_TRUE(examiner.lastLegalString().isEqualToString(c.text));
        // Completeness follows the stored text: an accepted non-empty name is complete, the
        // accepted empty one is not.
        EXPECT_EQ(examiner.isStringComplete(), c.text.length() > 0);
    } else {
        // An illegal text changes nothing.
        EXPECT_TRUE(examiner.lastLegalString().isEqualToString("Before"));
        // Still complete, because "Before" is still the stored text.
        EXPECT_TRUE(examiner.isStringComplete());
    }
}

// The table fixes the limit at thirty UTF-16 units, blanks included (29 letters plus a blank
// passes), and allows one trailing blank but no leading blank or two in a row.
const NameCase kNames[] = {
    {"empty", "", true},
    {"thirty letters", NSString(std::u16string(30, u'a')), true},
    {"thirty-one letters", NSString(std::u16string(31, u'a')), false},
    {"thirty units ending in a blank", NSString(std::u16string(29, u'b') + u" "), true},
    {"leading blank", " Hall", false},
    {"a lone blank", " ", false},
    {"trailing blank", "Hall ", true},
    {"two words, one blank", "Front door", true},
    {"two words, two blanks", "Front  door", false},
    {"two blanks at the end", "Hall  ", false},
    {"every legal mark", "Kim's_cam-2.0@home", true},
    {"digits only", "0123456789", true},
    {"accented letter", "Caf\xC3\xA9", false},
    {"Chinese character", "\xE6\x91\x84", false},
    {"number sign", "Cam#1", false},
    {"tab", "Cam\t1", false},
    {"carriage return", "Cam\r", false},
    {"line feed", "Cam\nX", false},
    {"NUL unit", NSString(std::u16string(u"Cam\0X", 5)), false},
    {"slash", "a/b", false},
    {"percent", "100%", false},
    {"lone surrogate", NSString(std::u16string(1, char16_t(0xD800))), false},
};

// gtest needs case names of letters, digits and underscores, so every other character becomes '_',
// e.g. "two words, one blank" gives "two_words__one_blank".
INSTANTIATE_TEST_SUITE_P(Type1, NameRule, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase> &i) {
                             std::string n;
                             for (const char *p = i.param.what; *p; ++p)
                                 n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return n;
                         });

TEST(StringExaminer, StartsEmptyAndIncompleteAndTheEmptyTextStaysIncomplete)
{
    QVIpcStringExaminer examiner(1);
    EXPECT_EQ(examiner.type(), 1);
    EXPECT_FALSE(examiner.lastLegalString().isNil());
    EXPECT_EQ(examiner.lastLegalString().length(), 0u);
    EXPECT_FALSE(examiner.isStringComplete());
    ASSERT_TRUE(examiner.isNewStringLegal("Hall"));
    EXPECT_TRUE(examiner.isStringComplete());
    ASSERT_TRUE(examiner.isNewStringLegal(""));
    EXPECT_FALSE(examiner.isStringComplete());
    // A nil text passes as the empty one and leaves a text behind, not nil.
    ASSERT_TRUE(examiner.isNewStringLegal(NSString()));
    EXPECT_FALSE(examiner.lastLegalString().isNil());
}

TEST(StringExaminer, SetLastLegalStringKeepsOnlyLegalNames)
{
    QVIpcStringExaminer examiner(1);
    examiner.setLastLegalString("Garden");
    EXPECT_TRUE(examiner.lastLegalString().isEqualToString("Garden"));
    EXPECT_TRUE(examiner.isStringComplete());
    examiner.setLastLegalString("  bad");
    EXPECT_TRUE(examiner.lastLegalString().isEqualToString("Garden"));
    EXPECT_TRUE(examiner.isStringComplete());
}

TEST(StringExaminer, TheStoredStringOutlivesTheEditorsText)
{
    QVIpcStringExaminer examiner(1);
    {
        std::u16string units = u"Porch";
        ASSERT_TRUE(examiner.isNewStringLegal(NSString(units)));
        // Changing the caller's text after acceptance must leave the stored "Porch" alone.
        units.assign(u"changed");
    }
    EXPECT_TRUE(examiner.lastLegalString().isEqualToString("Porch"));
}

TEST(StringExaminer, TypeZeroRejectsEverythingAndStoresWhatItIsGiven)
{
    // Types 2, -1 and 100 all collapse to 0, the same as 0 itself.
    for (NSInteger type : {0L, 2L, -1L, 100L}) {
        SCOPED_TRACE(type);
        auto examiner = QVIpcStringExaminer::initWithType(type);
        EXPECT_EQ(examiner->type(), 0);
        EXPECT_FALSE(examiner->isNewStringLegal("Hall"));
        EXPECT_FALSE(examiner->isNewStringLegal(""));
        EXPECT_FALSE(examiner->isStringComplete());
        // Type 0 stores this unchecked text, yet still reports the string as incomplete.
        examiner->setLastLegalString("  #not a name\t");
        EXPECT_TRUE(examiner->lastLegalString().isEqualToString("  #not a name\t"));
        EXPECT_FALSE(examiner->isStringComplete());
    }
    // A default-built examiner is type 0 too.
    QVIpcStringExaminer plain;
    EXPECT_EQ(plain.type(), 0);
    EXPECT_FALSE(plain.isNewStringLegal("Hall"));
}

} // namespace

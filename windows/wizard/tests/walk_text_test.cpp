/*
 * Checks that TextCharacters splits UTF-8 text into whole characters for typing, one string each,
 * and that a cut, broken or stray byte still comes out as a character of its own.
 */
#include <gtest/gtest.h>

#include "windows/wizard/wizard_walk.h"

using corvex::walk::TextCharacters;
using V = std::vector<std::string>;

TEST(WalkText, TypesWholeCharacters) {
    const struct {
        const char *name;
        std::string text;
        V characters;
    } cases[] = {
        {"ascii", "ab1", {"a", "b", "1"}},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x93\xB7x", {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x93\xB7", "x"}},
        {"password with umlauts", "p\xC3\xA4ss", {"p", "\xC3\xA4", "s", "s"}},
        {"cut at the end", "a\xE2\x82", {"a", "\xE2", "\x82"}},
        {"stray continuation", "\x82" "a", {"\x82", "a"}},
        {"broken sequence", "\xC3" "a", {"\xC3", "a"}},
        {"empty", "", {}},
    };
    // The case name goes into the failure message, since the expected strings alone do not tell
    // the cases apart.
    for (const auto &c : cases) EXPECT_EQ(TextCharacters(c.text), c.characters) << c.name;
}

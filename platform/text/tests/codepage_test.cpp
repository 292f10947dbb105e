/*
 * Checks the codepage layer through its public calls. Decoding is tested for replacement in
 * lenient mode and for failure in strict mode. Encoding is tested for the default character, exact
 * conversion for refusing what does not convert, UTF-8 name matching, and whole-value reads of the
 * configuration while it is being replaced from another thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text/codepage.h"

namespace text = corvex::text;

// out is compared only where ok is expected. On failure the call's result alone is the contract.
TEST(CodePage, DecodesAndReplacesOrRefusesBadBytes) {
    const struct {
        const char *name;
        std::string encoding;
        std::string in;
        bool strict;
        bool ok;
        std::wstring out;
    } cases[] = {
        {"latin-1", "ISO-8859-1", "caf\xE9", false, true, L"caf\u00E9"},
        {"gbk", "GBK", "\xC4\xE3\xBA\xC3", false, true, L"\u4F60\u597D"},
        {"utf-8 four bytes", "UTF-8", "\xF0\x9F\x93\xB7", false, true, L"\U0001F4F7"},
        {"bad byte replaced", "UTF-8", "a\xFF" "b", false, true, L"a\uFFFD" L"b"},
        {"cut sequence replaced", "UTF-8", "a\xE6\x97", false, true, L"a\uFFFD\uFFFD"},
        {"bad byte refused", "UTF-8", "a\xFF" "b", true, false, L""},
        {"unknown encoding", "X-NO-SUCH", "a", false, false, L""},
        {"empty", "UTF-8", "", true, true, L""},
    };
    // "cut sequence replaced" expects two U+FFFD, one for each byte of the cut sequence.
    for (const auto &c : cases) {
        std::wstring out;
        bool ok = text::DecodeToWide(c.encoding, c.in, c.strict, out);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
}

TEST(CodePage, EncodesWithTheDefaultCharacterForWhatDoesNotFit) {
    // Starts true to show that the call resets it for text that fits.
    bool used = true;
    EXPECT_EQ(text::EncodeFromWide("ISO-8859-1", L"caf\u00E9", '?', used), "caf\xE9");
    EXPECT_FALSE(used);
    EXPECT_EQ(text::EncodeFromWide("ISO-8859-1", L"a\u4F60b", '#', used), "a#b");
    EXPECT_TRUE(used);
    EXPECT_EQ(text::EncodeFromWide("UTF-8", L"\u4F60", '?', used), "\xE4\xBD\xA0");
    // An unknown encoding gives an empty string.
    EXPECT_EQ(text::EncodeFromWide("X-NO-SUCH", L"a", '?', used), "");
}

TEST(CodePage, ExactConversionRefusesWhatDoesNotConvert) {
    // out is reused. Each call clears it first, so the last check shows that empty input leaves it
    // empty.
    std::string out;
    EXPECT_TRUE(text::ConvertExact("UTF-8", "ISO-8859-1", "caf\xE9", out));
    EXPECT_EQ(out, "caf\xC3\xA9");
    EXPECT_TRUE(text::ConvertExact("GBK", "UTF-8", "\xE4\xBD\xA0", out));
    EXPECT_EQ(out, "\xC4\xE3");
    // The character has no ISO-8859-1 form, so the conversion fails rather than approximating it.
    EXPECT_FALSE(text::ConvertExact("ISO-8859-1", "UTF-8", "\xE4\xBD\xA0", out));
    // Invalid input fails even when both encodings are the same.
    EXPECT_FALSE(text::ConvertExact("UTF-8", "UTF-8", "\xFF", out));
    EXPECT_FALSE(text::ConvertExact("UTF-8", "X-NO-SUCH", "a", out));
    EXPECT_TRUE(text::ConvertExact("UTF-8", "ISO-8859-1", "", out));
    EXPECT_EQ(out, "");
}

TEST(CodePage, Utf8NamesAndConfiguration) {
    for (const char *n : {"UTF-8", "utf8", "Utf_8", "UTF8"}) EXPECT_TRUE(text::IsUtf8Name(n)) << n;
    for (const char *n : {"UTF-16", "CP1252", "", "UTF-88"}) EXPECT_FALSE(text::IsUtf8Name(n)) << n;

    // The configuration is process-wide, so it is saved here and put back at the end for the other
    // tests in the process.
    text::Config before = text::Configuration();
    // Readers on other threads see one whole value or the other.
    std::vector<std::thread> readers;
    // Four readers each read 200 times while the main thread writes 200 times. "UTF-8", the
    // built-in default, covers reads made before the first write.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([] {
            for (int k = 0; k < 200; ++k) {
                std::string cp = text::AnsiCodePage();
                EXPECT_TRUE(cp == "CP1252" || cp == "GBK" || cp == "UTF-8") << cp;
            }
        });
    // Odd k writes "GBK" and even k writes "CP1252".
    for (int k = 0; k < 200; ++k) text::Configure({k % 2 ? "GBK" : "CP1252"});
    for (auto &t : readers) t.join();
    // Once the readers have joined, a last value is set and read back directly.
    text::Configure({"ISO-8859-1"});
    EXPECT_EQ(text::AnsiCodePage(), "ISO-8859-1");
    text::Configure(before);
}

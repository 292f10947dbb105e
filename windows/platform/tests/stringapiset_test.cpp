/*
 * Checks the code-page conversions. UTF-8 must round-trip through WideToAnsi and AnsiToWide, and
 * WideCharToMultiByte must report the size it needs or fail on a buffer that is too small. Invalid
 * UTF-8 becomes U+FFFD by default but fails under MB_ERR_INVALID_CHARS. CP_ACP, and the helpers
 * called without a code page, follow the code page set through corvex::text::Configure.
 */
#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "windows/platform/errhandlingapi.h"
#include "windows/platform/stringapiset.h"

namespace {

TEST(StringApiSet, Utf8RoundTripAndSizes)
{
    const std::wstring wide = L"Caf\u00e9 \u6444\u50cf\u673a";
    std::string bytes = WideToAnsi(wide, CP_UTF8);
    EXPECT_EQ(bytes, "Caf\xc3\xa9 \xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba");
    EXPECT_EQ(AnsiToWide(bytes, CP_UTF8), wide);

    // Size queries and the NUL-included form of -1.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr),
              static_cast<int>(bytes.size()) + 1);
    char small[4];
    // With a length of -1 the terminating NUL is counted too, so the call needs bytes.size() + 1
    // bytes; 4 is not enough, and the call returns 0 and sets the error.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, small, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(StringApiSet, InvalidBytesNeverOverrun)
{
    const char bad[] = {'o', 'k', '\xff', '\xc3', 'x', '\xe6', '\x91'};
    std::wstring wide = AnsiToWide(std::string_view(bad, sizeof bad), CP_UTF8);
    EXPECT_EQ(wide, L"ok\uFFFD\uFFFDx\uFFFD\uFFFD");
    wchar_t out[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, sizeof bad, out, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(StringApiSet, AnsiCodePageFollowsTheConfiguredCodePage)
{
    // The configuration is process-wide, so it is saved here and put back at the end for the tests
    // that run later.
    const corvex::text::Config original = corvex::text::Configuration();
    corvex::text::Configure({"GBK"});
    // A double-byte code page: two characters, four bytes.
    EXPECT_EQ(WideToAnsi(L"\u6444\u50cf"), "\xc9\xe3\xcf\xf1");
    EXPECT_EQ(AnsiToWide("\xc9\xe3\xcf\xf1"), L"\u6444\u50cf");
    BOOL used = FALSE;
    // Starts zeroed because an explicit source length writes no NUL, and EXPECT_STREQ needs one.
    char out[8] = {};
    // Two wide characters in, two bytes out: the character that GBK cannot hold becomes the
    // default '?', and used reports that a substitution was made.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\U0001F600a", 2, out, 8, nullptr, &used), 2);
    EXPECT_TRUE(used);
    EXPECT_STREQ(out, "?a");
    corvex::text::Configure(original);
}

} // namespace

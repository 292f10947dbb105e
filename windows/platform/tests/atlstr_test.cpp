/*
 * Checks CString and CStringA: the wide Format dialect, where %s takes a wide string, %S a narrow
 * one and %I64d a 64-bit integer, along with searching, slicing, trimming, tokenizing, replacing
 * and conversion through the ANSI code page.
 */
#include <gtest/gtest.h>

#include "windows/platform/atlstr.h"

namespace {

TEST(CString, FormatUsesTheWideDialect)
{
    CString s;
    s.Format(L"%s\r%s", L"kelpo", L"pass");
    EXPECT_EQ(s, L"kelpo\rpass");
    s.Format(L"%d,%d,%d,%d", 476, 347, 92, 33);
    EXPECT_EQ(s, L"476,347,92,33");
    s.Format(L"[%S|%c|%5.2f|%%|%ls|%I64d]", "narrow", L'W', 3.14159, L"wide", static_cast<long long>(1) << 40);
    EXPECT_EQ(s, L"[narrow|W| 3.14|%|wide|1099511627776]");
    CStringA a;
    a.Format("dev_name %s", "Cam");
    EXPECT_EQ(a, "dev_name Cam");
    CString big;
    // Output of 5000 characters must come back whole, not cut at some fixed buffer size.
    big.Format(L"%s", std::wstring(5000, L'x').c_str());
    EXPECT_EQ(big.GetLength(), 5000);
}

TEST(CString, EditingAndSearching)
{
    CString s(L"192.168.0.5:80");
    EXPECT_EQ(s.Find(L':'), 11);
    EXPECT_EQ(s.Left(s.Find(L':')), L"192.168.0.5");
    EXPECT_EQ(s.Mid(12), L"80");
    // Mid past the end yields an empty string.
    EXPECT_EQ(s.Mid(40), L"");
    EXPECT_EQ(s.Right(2), L"80");
    EXPECT_EQ(s.Find(L"168", 20), -1);
    CString t(L"  a b  ");
    t.Trim();
    EXPECT_EQ(t, L"a b");
    int pos = 0;
    CString line(L"a\r\rb\rc");
    std::vector<std::wstring> tokens;
    // Adjacent separators give no empty token, so "a\r\rb\rc" yields three; pos turns -1 once
    // nothing remains, ending the loop before that last result is pushed.
    for (CString tok = line.Tokenize(L"\r", pos); pos != -1; tok = line.Tokenize(L"\r", pos)) tokens.push_back(tok.str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    CString r(L"aXbXc");
    EXPECT_EQ(r.Replace(L"X", L"--"), 2);
    EXPECT_EQ(r, L"a--b--c");
    EXPECT_EQ(CString(L"AbC").CompareNoCase(L"aBc"), 0);
    CString nullText(static_cast<const wchar_t *>(nullptr));
    EXPECT_TRUE(nullText.IsEmpty());
}

TEST(CString, NarrowAndWideConvertThroughTheAnsiCodePage)
{
    // These bytes are UTF-8, so the expected text holds only while the ANSI code page is UTF-8.
    CString w("Caf\xc3\xa9");
    EXPECT_EQ(w, L"Caf\u00e9");
    CStringA a(w);
    EXPECT_EQ(a, "Caf\xc3\xa9");
    wchar_t *buf = w.GetBuffer(16);
    // ReleaseBuffer without a length measures up to the first NUL, leaving "Ca".
    buf[2] = L'\0';
    w.ReleaseBuffer();
    EXPECT_EQ(w, L"Ca");
}

} // namespace

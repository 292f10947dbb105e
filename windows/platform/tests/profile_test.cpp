/*
 * Tests the profile-file reader GetPrivateProfileStringW, GetFileAttributesW and
 * GetModuleFileNameW against files written just for each test. The fixture gives each test its own
 * folder, Write puts raw bytes there and returns the file's wide path, and Get wraps one profile
 * read so a test can vary the buffer size and see the returned count. The cases cover section and
 * key matching, quotes and blanks, cutting to the buffer, defaults for missing files, byte-order
 * marks and relative backslash paths.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/profile.h"
#include "windows/platform/stringapiset.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep concurrent runs and different tests
        // from sharing a folder.
        dir_ = fs::temp_directory_path() /
               ("corvex-profile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::wstring Write(const std::string &name, const std::string &bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return AnsiToWide((dir_ / name).string(), CP_UTF8);
    }
    static std::wstring Get(const std::wstring &file, const wchar_t *section, const wchar_t *key,
                            const wchar_t *def = L"dflt", DWORD size = 64, DWORD *count = nullptr) {
        // The '#' fill shows any place the call left unwritten, and buf.c_str() stops at the first
        // NUL the call writes. A size of 0 still allocates one character so data() is valid, but a
        // null buffer is passed.
        std::wstring buf(size ? size : 1, L'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, size ? buf.data() : nullptr, size, file.c_str());
        if (count) *count = n;
        return size ? std::wstring(buf.c_str()) : std::wstring();
    }
    fs::path dir_;
};

TEST_F(ProfileFiles, LinesSectionsAndKeysAsTheIniRulesSay) {
    std::wstring file = Write("a.ini",
                              "; comment\r\n"
                              "ServerName=outside\r\n"
                              "[OTHER]\r\n"
                              "ServerName=other\r\n"
                              "[GLOBAL\r\n"                 // no closing bracket: not a header
                              "Broken=yes\r\n"
                              "[ global ]\r\n"
                              "just some words\r\n"
                              "=no key\r\n"
                              ";ServerName=commented\r\n"
                              "  servername  =  \"quoted value\"  \r\n"
                              "ServerName=second\r\n"
                              "Empty=\r\n"
                              "Single='x'\r\n"
                              "Half=\"open\r\n"
                              "Inner=a=b\n"
                              "[global]\n"
                              "Later=found\n");
    // "[GLOBAL" lacks its bracket, so its Broken line stays in [OTHER]. The ServerName line before
    // any header belongs to no section, and the quoted, padded, lower-case servername line comes
    // before ServerName=second.
    struct {
        const wchar_t *section, *key, *want;
    } cases[] = {
        {L"GLOBAL", L"ServerName", L"quoted value"},  // case, blanks and quotes; the first match wins
        {L"OTHER", L"SERVERNAME", L"other"},
        {L"GLOBAL", L"Broken", L"dflt"},  // the line sits in [OTHER]
        {L"OTHER", L"Broken", L"yes"},
        {L"GLOBAL", L"Empty", L""},
        {L"GLOBAL", L"Single", L"x"},
        {L"GLOBAL", L"Half", L"\"open"},
        {L"GLOBAL", L"Inner", L"a=b"},
        {L"GLOBAL", L"Later", L"found"},  // a section named twice: both are searched
        {L"GLOBAL", L"just some words", L"dflt"},
        {L"MISSING", L"ServerName", L"dflt"},
    };
    for (auto &c : cases) EXPECT_EQ(Get(file, c.section, c.key), c.want) << WideToAnsi(c.key, CP_UTF8);
}

TEST_F(ProfileFiles, CutsToTheBufferAndFallsBackToTheDefault) {
    std::wstring file = Write("b.ini", "[S]\nK=" + std::string(600, 'v') + "\n");
    DWORD n = 0;
    // A 513-character buffer holds 512 characters plus the terminator, so the 600-character value
    // comes back cut to 512, and the count is 512. With size 1 there is room only for the
    // terminator, so the count is 0.
    EXPECT_EQ(Get(file, L"S", L"K", L"", 513, &n), std::wstring(512, L'v'));
    EXPECT_EQ(n, 512u);
    EXPECT_EQ(Get(file, L"S", L"K", L"", 1, &n), L"");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(Get(file, L"S", L"K", L"", 0, &n), L"");  // no buffer: nothing written
    EXPECT_EQ(n, 0u);

    std::wstring missing = (dir_ / "none.ini").wstring();
    // Clearing the error first means the check below sees only what this read set.
    SetLastError(0);
    EXPECT_EQ(Get(missing, L"S", L"K", L"def  ", 64, &n), L"def");  // trailing blanks of the default go
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get(missing, L"S", L"K", nullptr), L"");
    EXPECT_EQ(Get(file, nullptr, L"K"), L"");  // enumerating forms: not supported
}

TEST_F(ProfileFiles, ByteOrderMarksAndRelativeWindowsPaths) {
    Write("utf8.ini", "\xEF\xBB\xBF[S]\nK=caf\xC3\xA9\n");
    std::string utf16 = "\xFF\xFE";
    // Builds UTF-16LE by hand: after the FF FE mark, each ASCII byte is followed by a zero byte.
    for (char c : std::string("[S]\r\nK=wide\r\n")) utf16 += std::string{c, '\0'};
    Write("utf16.ini", utf16);
    fs::create_directories(dir_ / "sub");
    Write("sub/rel.ini", "[S]\nK=relative\n");

    fs::path old = fs::current_path();
    // Relative paths below resolve against the test's folder; the old directory is restored at the
    // end.
    fs::current_path(dir_);
    EXPECT_EQ(Get(L".\\utf8.ini", L"S", L"K"), L"caf\u00e9");
    EXPECT_EQ(Get(L"utf16.ini", L"S", L"K"), L"wide");
    EXPECT_EQ(Get(L".\\sub\\rel.ini", L"S", L"K"), L"relative");
    EXPECT_EQ(GetFileAttributesW(L".\\sub\\rel.ini"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(L"sub"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(L".\\nothing.ini"), INVALID_FILE_ATTRIBUTES);
    fs::current_path(old);
}

TEST(ModuleFileName, IsThisProgramAndIsCutToTheBuffer) {
    wchar_t path[4096];
    DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    // On Linux /proc/self/exe links to the running program, and canonical resolves it to the path
    // the call should report.
    EXPECT_EQ(WideToAnsi(path, CP_UTF8), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(n, std::wcslen(path));
    wchar_t small[5];
    // Five characters leave room for four plus the terminator: the call returns 4 and the path's
    // first four characters.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 4u);
    EXPECT_EQ(std::wstring(small), std::wstring(path, 4));
}

} // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "windows/platform/commdlg.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/winuser_listbox.h"

namespace {

namespace fs = std::filesystem;

// The open dialog box of the given kind (the Save dialog has edt1, a message
// box has not), waiting up to 30 seconds (only a hang takes that long).
HWND WaitDialog(bool saveDialog, HWND not_ = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        for (HWND w : corvex::win::TopLevelWindows()) {
            WCHAR cls[32] = {};
            GetClassNameW(w, cls, 32);
            if (w != not_ && std::wstring(cls) == L"#32770" && IsWindowVisible(w) &&
                (GetDlgItem(w, edt1) != nullptr) == saveDialog)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

void Press(HWND dlg, int id) { PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }

// Presses a message box's button and waits until the box is gone, so that
// the next wait finds the next box.
void Answer(HWND box, int id)
{
    ASSERT_NE(box, nullptr);
    Press(box, id);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsWindow(box) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class SaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::win::EnsureUiThread();
        dir_ = fs::temp_directory_path() /
               ("corvex_commdlg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFilter = L"JPG(*.jpg)\0*.jpg;*.jpeg\0BMP(*.bmp)\0*.bmp\0All(*.*)\0*.*\0";
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = 260;
        ofn_.lpstrDefExt = L"jpg";
        ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
        initialDir_ = dir_.wstring();
        ofn_.lpstrInitialDir = initialDir_.c_str();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::wstring initialDir_;
    WCHAR file_[260] = {};
    OPENFILENAMEW ofn_{};
};

TEST_F(SaveDialogTest, NameFolderAndExtension)
{
    struct Case {
        const wchar_t *typed;
        int filter; // list row chosen before OK, -1: as given
        const wchar_t *expected;
    } cases[] = {
        {L"shot", -1, L"shot.jpg"},           // first filter's extension
        {L"shot", 1, L"shot.bmp"},            // the chosen filter's
        {L"shot", 2, L"shot.jpg"},            // "*.*" has none: the default extension
        {L"shot.BMP", 0, L"shot.BMP"},        // an extension of its own stays
        {L"sub/../shot.jpeg", 0, L"sub/../shot.jpeg"},
        {L"caf\u00e9", 1, L"caf\u00e9.bmp"},  // a name beyond ASCII
    };
    fs::create_directories(dir_ / "sub");
    for (const Case &c : cases) {
        SCOPED_TRACE(WideToAnsi(c.typed, CP_UTF8));
        wcscpy(file_, L"KX310_20240101120000");
        std::thread driver([&] {
            HWND dlg = WaitDialog(true);
            ASSERT_NE(dlg, nullptr);
            WCHAR shown[260] = {};
            GetDlgItemTextW(dlg, edt1, shown, 260);
            EXPECT_EQ(std::wstring(shown), L"KX310_20240101120000"); // the initial name
            EXPECT_EQ(SendDlgItemMessageW(dlg, lst1, LB_GETCOUNT, 0, 0), 3);
            SendMessageW(GetDlgItem(dlg, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
            if (c.filter >= 0)
                SendDlgItemMessageW(dlg, lst1, LB_SETCURSEL, static_cast<WPARAM>(c.filter), 0);
            Press(dlg, IDOK);
        });
        const BOOL ok = GetSaveFileNameW(&ofn_);
        driver.join();
        ASSERT_TRUE(ok);
        const std::wstring want = dir_.wstring() + L"/" + c.expected;
        EXPECT_EQ(std::wstring(file_), want);
        EXPECT_EQ(std::wstring(file_ + ofn_.nFileOffset), want.substr(want.rfind(L'/') + 1));
        EXPECT_EQ(file_[ofn_.nFileExtension - 1], L'.');
    }
}

TEST_F(SaveDialogTest, CancelMissingFolderAndOverwrite)
{
    // Cancel: FALSE without an error.
    std::thread cancel([] { Press(WaitDialog(true), IDCANCEL); });
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    cancel.join();
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A folder that does not exist keeps the dialog open behind a warning;
    // an existing file is chosen only after Yes to the question.
    std::ofstream(dir_ / "old.jpg") << "x";
    std::thread driver([] {
        HWND dlg = WaitDialog(true);
        SendMessageW(GetDlgItem(dlg, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"missing/new.jpg"));
        Press(dlg, IDOK);
        Answer(WaitDialog(false), IDOK); // the warning
        SendMessageW(GetDlgItem(dlg, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"old.jpg"));
        Press(dlg, IDOK);
        Answer(WaitDialog(false), IDNO); // keep the old file: the dialog stays
        Press(dlg, IDOK);
        Answer(WaitDialog(false), IDYES);
    });
    EXPECT_TRUE(GetSaveFileNameW(&ofn_));
    driver.join();
    EXPECT_EQ(std::wstring(file_), (dir_ / "old.jpg").wstring());
}

TEST_F(SaveDialogTest, BadRecordAndShortBuffer)
{
    OPENFILENAMEW bad = ofn_;
    bad.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameW(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);

    ofn_.nMaxFile = 8;
    file_[0] = 0;
    std::thread driver([] {
        HWND dlg = WaitDialog(true);
        SendMessageW(GetDlgItem(dlg, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"a-long-name.jpg"));
        Press(dlg, IDOK);
    });
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    driver.join();
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

} // namespace

// The label and hyperlink control on a page of the running wizard.
#include "windows/wizard/qv_static.h"

#include "platform/shell/shell.h"
#include "windows/platform/shellapi.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;

TEST(QvStatic, TextFormatFromStyleAndText) {
    const struct {
        DWORD style;
        const wchar_t *text;
        UINT format;
    } table[] = {
        {SS_LEFT, L"a", DT_LEFT | DT_WORDBREAK},
        {SS_CENTER, L"a", DT_CENTER | DT_WORDBREAK},
        {SS_RIGHT, L"a", DT_RIGHT | DT_WORDBREAK},
        {SS_LEFTNOWORDWRAP, L"a", DT_LEFT},
        {SS_OWNERDRAW, L"a", DT_WORDBREAK},
        {SS_LEFT, L"a\tb", DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS},
        {SS_LEFTNOWORDWRAP, L"\t", DT_LEFT | DT_EXPANDTABS},
        {SS_LEFT | SS_CENTERIMAGE, L"one line", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {SS_RIGHT | SS_CENTERIMAGE, L"two\r\nlines", DT_CENTER},
        {SS_CENTER | SS_NOTIFY, L"a", DT_CENTER | DT_WORDBREAK},
    };
    for (const auto &c : table) EXPECT_EQ(CQvStatic::TextFormat(c.style, c.text), c.format) << c.style;
}

namespace {

// A container on the welcome page that records what its labels tell it.
class Recorder : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) notifies.push_back(reinterpret_cast<NMHDR *>(lParam)->code);
        if (message == WM_COMMAND) commands.push_back(HIWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> notifies;
    std::vector<WORD> commands;
};

struct Labels {
    explicit Labels(WizardRun &w) : w_(w) {
        w.Sync([&] {
            HWND page = g_pMainFrame->PageById(262)->m_hWnd;
            box.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 300, 150, 400, 200, page, nullptr);
            HWND h = ::CreateWindowExW(0, L"STATIC", L"camera-01", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 200, 40,
                                       box.m_hWnd, reinterpret_cast<HMENU>(1200), nullptr, nullptr);
            label.SubclassWindow(h);
        });
    }
    ~Labels() {
        w_.Sync([&] {
            label.DestroyWindow();
            box.DestroyWindow();
        });
    }
    WizardRun &w_;
    Recorder box;
    CQvStatic label;
};

} // namespace

TEST(QvStatic, FontSizeIsPointsAtTheControlsDpiAndResetsTheStyles) {
    WizardRun w;
    Labels l(w);
    w.Sync([&] {
        l.label.SetFontName(L"微软雅黑", GB2312_CHARSET).SetBold(TRUE).SetUnderline(TRUE);
        l.label.SetFontSize(9);
        LOGFONTW lf = l.label.GetLogFont();
        EXPECT_EQ(lf.lfHeight, -12);  // 9 points: 12 pixels
        EXPECT_EQ(std::wstring(lf.lfFaceName), L"微软雅黑");
        EXPECT_EQ(lf.lfWeight, FW_NORMAL);
        EXPECT_EQ(lf.lfUnderline, 0);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        // A face name of 32 characters does not fit the description.
        l.label.SetFontName(CString(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
        EXPECT_EQ(std::wstring(l.label.GetLogFont().lfFaceName), L"微软雅黑");
        l.label.SetLinkUrl(L"http://cam.test");
        EXPECT_EQ(l.label.GetLinkUrl(), L"http://http://cam.test");  // the prefix is always added
    });
}

TEST(QvStatic, DrawsItsTextInItsColourOverThePage) {
    WizardRun w;
    Labels l(w);
    w.Sync([&] { l.label.SetFontSize(20).SetTextColor(RGB(255, 0, 0)).SetText(L"██"); });
    w.Settle();
    gfx::Surface shot = w.Snapshot(w.Frame());
    ASSERT_TRUE(shot.Valid());
    // The label lies at (310, 160) of the page, which lies at (0, 71).
    int red = 0;
    for (int y = 71 + 160; y < 71 + 160 + 40; ++y)
        for (int x = 310; x < 510; ++x)
            if (gfx::Color c = shot.ColorAt(x, y); c.r > 200 && c.g < 60 && c.b < 60) ++red;
    EXPECT_GT(red, 100);
    WizardRun::SaveShot(shot, "label.png");
}

TEST(QvStatic, LinkOpensThroughTheOpenerOrOnlyNotifies) {
    // The shell hands the address to the configured opener: a recorder here.
    corvex::shell::Recorder opened;
    const corvex::win::ShellConfig before = corvex::win::ShellConfiguration();
    corvex::win::ShellConfig shell = before;
    shell.opener = opened.Config();
    corvex::win::ConfigureShell(shell);

    WizardRun w;
    Labels l(w);
    w.Sync([&] {
        l.label.SetLink(TRUE, FALSE);
        l.label.SetLinkUrl(L"cam.test/setup");
        l.label.SetLinkCursorResource(134);
    });
    w.Click(l.label.m_hWnd, 5, 5);
    ASSERT_TRUE(w.WaitUntil([&] { return !opened.Opened().empty(); }));
    EXPECT_EQ(opened.Opened(), std::vector<std::string>{"http://cam.test/setup"});
    w.Sync([&] {
        EXPECT_EQ(l.box.commands, std::vector<WORD>{STN_CLICKED});  // the notify style's click
        EXPECT_TRUE(l.box.notifies.empty());
        // Hovering made the link bold and underlined, for good.
        EXPECT_EQ(l.label.GetLogFont().lfUnderline, 1);
        EXPECT_EQ(l.label.GetLogFont().lfWeight, FW_BOLD);
    });

    // Notify mode: the parent hears of the click, nothing is opened (the
    // click is handled whole before the parent hears of it).
    w.Sync([&] { l.label.SetLink(TRUE, TRUE); });
    w.Click(l.label.m_hWnd, 5, 5);
    ASSERT_TRUE(w.WaitUntil([&] { return l.box.notifies.size() == 1; }));
    w.Sync([&] { EXPECT_EQ(l.box.notifies[0], NM_LABELLINKCLICK); });
    EXPECT_EQ(opened.Opened(), std::vector<std::string>{"http://cam.test/setup"});
    corvex::win::ConfigureShell(before);
}

TEST(QvStatic, NoHandOverADimmedPageButOnTheMessageBox) {
    WizardRun w;
    Labels l(w);
    w.Sync([&] {
        l.label.SetLink(TRUE, TRUE);
        l.label.SetLinkCursorResource(134);
    });
    auto cursor = [&] {
        for (const auto &info : w.display_->Windows())
            if (info.visible && info.rect.width == 728) return info.cursor;
        return display::Cursor::Wait;
    };
    // Moves onto the label; the cursor once the move is handled and
    // presented (the display's fence: a hand the move would show is there by
    // then), waiting for a hand that is expected.
    auto cursorAfterMoveTo = [&](int x, display::Cursor expect) {
        w.Mouse(l.label.m_hWnd, display::EventType::MouseMove, x, 5, 0);
        w.Settle();
        if (expect == display::Cursor::Hand) {
            auto end = std::chrono::steady_clock::now() + 30s;
            while (cursor() != expect && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        }
        return cursor();
    };
    auto offTheLabel = [&] {
        w.Mouse(w.Frame(), display::EventType::MouseMove, 5, 5, 0);
        auto end = std::chrono::steady_clock::now() + 30s;
        while (cursor() != display::Cursor::Arrow && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
    };
    EXPECT_EQ(cursorAfterMoveTo(5, display::Cursor::Hand), display::Cursor::Hand);
    offTheLabel();
    w.Sync([] { g_bFrameDimmed = 1; });
    EXPECT_EQ(cursorAfterMoveTo(6, display::Cursor::Arrow), display::Cursor::Arrow);
    offTheLabel();
    // A label whose parent is the active message box keeps its hand.
    w.Sync([&] { g_pActiveMsgBox = reinterpret_cast<CMsgDlg *>(&l.box); });
    EXPECT_EQ(cursorAfterMoveTo(7, display::Cursor::Hand), display::Cursor::Hand);
    w.Sync([] {
        g_pActiveMsgBox = nullptr;
        g_bFrameDimmed = 0;
    });
}

// The message box in the running wizard: its layouts, and its result for
// clicks, Enter and Escape; the animated picture control on a page.
#include "windows/wizard/msg_dlg.h"

#include <cstring>

#include "platform/gfx/gif_encode.h"
#include "platform/gfx/paint.h"
#include "windows/platform/winbase.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;

namespace {

struct Box {
    std::atomic<int> result{-100};
    std::atomic<HWND> hwnd{nullptr};
    CMsgDlg *dlg = nullptr;
};

// Shows the box on the UI thread; returns once it is up.
void Show(WizardRun &w, Box &box, UINT picture, int type) {
    w.Post([&box, picture, type] {
        CMsgDlg dlg(picture, g_pMainFrame, type);
        box.dlg = &dlg;
        box.result = static_cast<int>(dlg.DoModal());
        box.dlg = nullptr;
    });
    ASSERT_TRUE(w.WaitUntil([&] {
        if (!box.dlg || !box.dlg->m_hWnd || !::IsWindowVisible(box.dlg->m_hWnd)) return false;
        box.hwnd = box.dlg->m_hWnd;
        return true;
    }));
    w.Settle();
}

RECT RectIn(WizardRun &w, CWnd &control) {
    RECT r{};
    w.Sync([&] {
        control.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, ::GetParent(control.m_hWnd), reinterpret_cast<POINT *>(&r), 2);
    });
    return r;
}

} // namespace

TEST(MsgDlg, LayoutsByType) {
    WizardRun w;
    struct Expect {
        int type;
        bool first, second;
        RECT rcFirst, rcSecond;
    };
    const Expect table[] = {
        {MSGBOX_CLOSE, true, false, {192, 184, 283, 215}, {}},
        {MSGBOX_CLOSE_LINK, true, true, {192, 184, 283, 215}, {222, 102, 380, 114}},
        {MSGBOX_RESCAN, true, false, {192, 184, 283, 215}, {}},
        {MSGBOX_RETRY, true, false, {192, 184, 283, 215}, {}},
        {MSGBOX_RESCAN_CLOSE, true, true, {232, 179, 323, 210}, {345, 179, 436, 210}},
        {MSGBOX_CANCEL_ONLY, false, true, {}, {345, 179, 436, 210}},
    };
    for (const Expect &e : table) {
        SCOPED_TRACE(e.type);
        Box box;
        Show(w, box, 349, e.type);
        RECT frame{}, dlg{};
        w.Sync([&] {
            ::GetWindowRect(w.Frame(), &frame);
            ::GetWindowRect(box.hwnd, &dlg);
            EXPECT_EQ(g_pActiveMsgBox, box.dlg);
            EXPECT_EQ(::IsWindowVisible(box.dlg->m_btnFirst.m_hWnd) != 0, e.first);
            EXPECT_EQ(::IsWindowVisible(box.dlg->m_btnSecond.m_hWnd) != 0, e.second);
        });
        EXPECT_EQ(dlg.left - frame.left, 140);
        EXPECT_EQ(dlg.top - frame.top, 155);
        EXPECT_EQ(dlg.right - dlg.left, 456);
        EXPECT_EQ(dlg.bottom - dlg.top, 234);
        if (e.first) {
            RECT r = RectIn(w, box.dlg->m_btnFirst);
            EXPECT_TRUE(::EqualRect(&e.rcFirst, &r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        if (e.second) {
            RECT r = RectIn(w, box.dlg->m_btnSecond);
            EXPECT_TRUE(::EqualRect(&e.rcSecond, &r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        if (e.type == MSGBOX_RESCAN_CLOSE) WizardRun::SaveShot(w.Snapshot(box.hwnd), "msgbox-rescan-close.png");
        w.Key(display::key::kEscape);
        ASSERT_TRUE(w.WaitUntil([&] { return box.result != -100; }));
        // The box that ended is no longer the active one.
        w.Sync([&] { EXPECT_EQ(g_pActiveMsgBox, nullptr); });
    }
}

TEST(MsgDlg, ResultForClicksEnterAndEscape) {
    WizardRun w;
    enum Input { ClickFirst, ClickSecond, Enter, Escape };
    const struct {
        int type;
        Input input;
        int result;
    } table[] = {
        {MSGBOX_CLOSE, ClickFirst, IDOK},        {MSGBOX_CLOSE, Enter, IDOK},
        {MSGBOX_CLOSE, Escape, IDCANCEL},        {MSGBOX_CLOSE_LINK, ClickSecond, IDCANCEL},
        {MSGBOX_CLOSE_LINK, Escape, IDCANCEL},   {MSGBOX_CLOSE_LINK, ClickFirst, IDOK},
        {MSGBOX_RESCAN, ClickFirst, IDOK},       {MSGBOX_RETRY, Enter, IDOK},
        {MSGBOX_RESCAN_CLOSE, ClickFirst, IDOK}, {MSGBOX_RESCAN_CLOSE, ClickSecond, IDCANCEL},
        {MSGBOX_RESCAN_CLOSE, Escape, IDCANCEL}, {MSGBOX_CANCEL_ONLY, ClickSecond, IDCANCEL},
        {MSGBOX_CANCEL_ONLY, Enter, IDOK},       {MSGBOX_CANCEL_ONLY, Escape, IDCANCEL},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " input " << c.input);
        // The wizard dims the frame around a box; the box's own buttons stay live.
        w.Sync([] { g_bFrameDimmed = 1; });
        Box box;
        Show(w, box, c.type == MSGBOX_CLOSE_LINK ? 353 : 366, c.type);
        switch (c.input) {
        case ClickFirst: w.Click(box.dlg->m_btnFirst.m_hWnd, 20, 10); break;
        case ClickSecond: w.Click(box.dlg->m_btnSecond.m_hWnd, 20, 6); break;
        case Enter: w.Key(display::key::kReturn); break;
        case Escape: w.Key(display::key::kEscape); break;
        }
        ASSERT_TRUE(w.WaitUntil([&] { return box.result != -100; }));
        EXPECT_EQ(box.result, c.result);
        w.Sync([] { g_bFrameDimmed = 0; });
    }
}

TEST(MsgDlg, ShowsItsPictureAndButtons) {
    WizardRun w;
    Box box;
    Show(w, box, 349, MSGBOX_CLOSE);
    gfx::Surface shot = w.Snapshot(box.hwnd);
    ASSERT_TRUE(shot.Valid());
    EXPECT_EQ(shot.Dimensions(), (gfx::Size{456, 234}));
    WizardRun::SaveShot(shot, "msgbox-no-camera.png");
    // The card is white; the Close button is drawn over it.
    EXPECT_EQ(shot.ColorAt(400, 20), (gfx::Color{255, 255, 255, 255}));
    int inked = 0;
    for (int y = 184; y < 215; ++y)
        for (int x = 192; x < 283; ++x) inked += shot.ColorAt(x, y) != gfx::Color{255, 255, 255, 255};
    EXPECT_GT(inked, 100);
    w.Key(display::key::kReturn);
    ASSERT_TRUE(w.WaitUntil([&] { return box.result == IDOK; }));
}

// The box is a plain window as large as its picture, and the pictures are
// opaque to their corners: on screen each corner shows the card's outline,
// and nothing in the corner's square is darker than the card (a corner left
// transparent would show the window's black).
TEST(MsgDlg, CornersShowTheCardNeverBlack) {
    WizardRun w;
    const gfx::Color kBorder{176, 186, 200, 255};  // the card's outline in the message pictures
    Box box;
    Show(w, box, 349, MSGBOX_CLOSE);
    RECT dlg{};
    w.Sync([&] { ::GetWindowRect(box.hwnd, &dlg); });
    const gfx::Surface screen = w.display_->Screenshot();
    ASSERT_TRUE(screen.Valid());
    WizardRun::SaveShot(screen, "msgbox-screen.png");
    const int width = dlg.right - dlg.left, height = dlg.bottom - dlg.top;
    EXPECT_EQ(width, 456);
    EXPECT_EQ(height, 234);
    const int corners[4][2] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
    for (const auto &corner : corners) {
        SCOPED_TRACE(::testing::Message() << "corner " << corner[0] << "," << corner[1]);
        auto onScreen = [&](int x, int y) { return screen.ColorAt(dlg.left + x, dlg.top + y); };
        EXPECT_EQ(onScreen(corner[0], corner[1]), kBorder);
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) {
                const int x = corner[0] ? corner[0] - dx : dx, y = corner[1] ? corner[1] - dy : dy;
                const gfx::Color c = onScreen(x, y);
                EXPECT_TRUE(c.r >= kBorder.r - 2 && c.g >= kBorder.g - 2 && c.b >= kBorder.b - 2)
                    << "(" << x << "," << y << ") is " << int(c.r) << "," << int(c.g) << "," << int(c.b);
            }
    }
    w.Key(display::key::kEscape);
    ASSERT_TRUE(w.WaitUntil([&] { return box.result != -100; }));
}

// --- the animated picture control on a page ---


namespace {

struct Spinner {
    Spinner(WizardRun &w, const std::vector<std::uint8_t> &gif, int x) : w_(w) {
        w.Sync([&] {
            HWND page = g_pMainFrame->PageById(262)->m_hWnd;
            HWND h = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, x, 150, 30, 30, page, nullptr, nullptr,
                                       nullptr);
            pic.SubclassWindow(h);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gif.size());
            std::memcpy(GlobalLock(block), gif.data(), gif.size());
            GlobalUnlock(block);
            loaded = pic.LoadFromMemory(block, static_cast<DWORD>(gif.size()));
            GlobalFree(block);
            HDC dc = ::GetDC(page);
            // The page under the two squares' places.
            left = ::GetPixel(dc, x + 5, 155);
            right = ::GetPixel(dc, x + 25, 155);
            pic.CopyParentBackground(CDC::FromHandle(dc));
            ::ReleaseDC(page, dc);
        });
    }
    ~Spinner() {
        w_.Sync([&] { pic.DestroyWindow(); });
    }
    WizardRun &w_;
    CPictureEx pic;
    BOOL loaded = FALSE;
    COLORREF left = 0, right = 0;
};

gfx::Surface Solid(gfx::Color c) {
    gfx::Surface s(10, 10);
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), c);
    return s;
}

} // namespace

TEST(PictureEx, DisposalRestoresWhatLayUnderTheFrameAndEachRoundStartsCleared) {
    WizardRun w;
    gfx::Surface red = Solid({255, 0, 0, 255}), blue = Solid({0, 0, 255, 255});
    for (int disposal : {2, 3}) {
        SCOPED_TRACE(disposal);
        // Red at the left (its disposal under test), then blue at the right.
        Spinner s(w, gfx::EncodeGif({30, 10}, {{&red, {0, 0}, 20, disposal, true}, {&blue, {20, 0}, 20, 0, true}}),
                  disposal == 2 ? 300 : 400);
        ASSERT_TRUE(s.loaded);
        w.Sync([&] { EXPECT_TRUE(s.pic.Play()); });
        const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
        // Waits until the left and right squares show the colours asked for
        // (read together, as one state of the animation); false at once on
        // a state with red and blue together, which never comes.
        auto waitFor = [&](COLORREF left, COLORREF right) {
            auto end = std::chrono::steady_clock::now() + 30s;
            while (std::chrono::steady_clock::now() < end) {
                COLORREF l = 0, r = 0;
                s.pic.WithMemoryDC([&](HDC dc) {
                    l = ::GetPixel(dc, 5, 5);
                    r = ::GetPixel(dc, 25, 5);
                });
                if (l == kRed && r == kBlue) return false;
                if (l == left && r == right) return true;
                std::this_thread::sleep_for(2ms);
            }
            return false;
        };
        // Red at first, with the right still the page's.
        ASSERT_TRUE(waitFor(kRed, s.right));
        // Then blue, with red's place given back to the page.
        ASSERT_TRUE(waitFor(s.left, kBlue));
        // The next round starts from the page: red again, blue gone; and its
        // red goes before its blue comes, as in the first round.
        ASSERT_TRUE(waitFor(kRed, s.right));
        ASSERT_TRUE(waitFor(s.left, kBlue));
        w.Sync([&] {
            s.pic.StopAnimation();
            EXPECT_FALSE(s.pic.IsPlaying());
            EXPECT_EQ(s.pic.GetThreadHandle(), nullptr);
            s.pic.StopAnimation();  // not playing: nothing happens
        });
    }
}

// The push button's caption kinds (text only, picture with caption), their
// placement and size, and its borders, on a plain surface on the welcome page
// of the running wizard. Pictures are solid blocks, so that every pixel of
// the button says which part of it lies there.
#include "windows/wizard/qv_button.h"

#include <algorithm>
#include <memory>

#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::testing::WizardRun;

namespace {

constexpr COLORREF kGround = RGB(200, 200, 200);
constexpr COLORREF kInverted = RGB(55, 55, 55);  // the ground with every bit flipped
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kNormalPic = RGB(220, 40, 40), kHoverPic = RGB(40, 220, 40), kPressedPic = RGB(200, 120, 0),
                   kDisabledPic = RGB(90, 90, 90);
constexpr COLORREF kText = RGB(0, 0, 255), kHotText = RGB(255, 0, 255);
constexpr int kPicW = 20, kPicH = 10;

// One colour, and the button's copy of it taken at each paint.
class Host : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) return 1;
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, kGround);
            if (button && button->m_hWnd) button->SaveBackground(&dc);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    CQvButton *button = nullptr;
};

std::unique_ptr<Gdiplus::Bitmap> SolidPicture(int w, int h, COLORREF c) {
    auto b = std::make_unique<Gdiplus::Bitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
    return b;
}

class QvButtonFixture : public ::testing::Test {
protected:
    // A button of the kind, with the window text, w by h, pictures of
    // pw by ph; on a host at (300, 150) of the welcome page.
    void Make(int kind, const wchar_t *text, int w, int h, int pw = kPicW, int ph = kPicH) {
        pics_.clear();
        for (COLORREF c : {kNormalPic, kHoverPic, kPressedPic, kDisabledPic}) pics_.push_back(SolidPicture(pw, ph, c));
        w_.Sync([&] {
            button_ = std::make_unique<CQvButton>();
            HWND page = g_pMainFrame->PageById(262)->m_hWnd;
            host_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 300, 150, 300, 200, page, nullptr);
            HWND b = ::CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, w, h, host_.m_hWnd,
                                       reinterpret_cast<HMENU>(1300), nullptr, nullptr);
            button_->SubclassWindow(b);
            host_.button = button_.get();
            button_->SetKind(kind);
            button_->SetTextColors(kText, kHotText);
            button_->SetImages(pics_[0].get(), pics_[1].get(), pics_[2].get(), pics_[3].get());
        });
        Repaint();
    }
    void TearDown() override {
        w_.Sync([&] {
            host_.button = nullptr;
            if (button_ && button_->m_hWnd) button_->DestroyWindow();
            button_.reset();
            if (host_.m_hWnd) host_.DestroyWindow();
        });
    }
    // Changes the button on the UI thread, then paints the host and the button again.
    void Change(const std::function<void()> &fn) {
        w_.Sync(fn);
        Repaint();
    }
    void Repaint() {
        w_.Sync([&] {
            host_.Invalidate(FALSE);
            host_.UpdateWindow();
            button_->Invalidate(FALSE);
            button_->UpdateWindow();
        });
        w_.Settle();
    }
    void Resize(int w, int h) {
        Change([&] { button_->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER); });
    }
    CSize Size() {
        CRect r;
        w_.Sync([&] { button_->GetWindowRect(&r); });
        return r.Size();
    }
    // The caption font's extent of a text (Arial, 10 points: the button's own).
    CSize Extent(const wchar_t *text) {
        CSize s;
        w_.Sync([&] {
            CClientDC dc(button_.get());
            CFont font;
            font.CreatePointFont(100, L"Arial", &dc);
            CFont *old = dc.SelectObject(&font);
            s = dc.GetTextExtent(text);
            dc.SelectObject(old);
        });
        return s;
    }
    // Mouse input at a point of the button, at its place on the screen (where
    // the hover timer looks for the cursor).
    void Mouse(display::EventType type, int x, int y, unsigned mods = 0) {
        CRect r;
        w_.Sync([&] { button_->GetWindowRect(&r); });
        w_.MouseAt(type, POINT{r.left + x, r.top + y}, mods);
        w_.Settle();
    }

    // The button's pixels as presented.
    struct Shot {
        gfx::Surface s;
        CPoint origin;
        COLORREF At(int x, int y) const {
            gfx::Color c = s.ColorAt(origin.x + x, origin.y + y);
            return RGB(c.r, c.g, c.b);
        }
    };
    Shot Take() {
        Shot shot;
        w_.Sync([&] {
            CRect b, f;
            button_->GetWindowRect(&b);
            ::GetWindowRect(w_.Frame(), &f);
            shot.origin = CPoint(b.left - f.left, b.top - f.top);
        });
        shot.s = w_.Snapshot(w_.Frame());
        return shot;
    }
    // The box of the pixels in the caption's colours (and shades of them over
    // the ground), outside the picture block.
    static CRect Ink(const Shot &shot, CSize size) {
        CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                COLORREF c = shot.At(x, y);
                if (c == kGround || c == kNormalPic || c == kHoverPic || c == kPressedPic || c == kDisabledPic) continue;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        return box;
    }
    static int Count(const Shot &shot, CSize size, COLORREF c) {
        int n = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) n += shot.At(x, y) == c;
        return n;
    }
    // The block of pixels of one colour: its box.
    static CRect Block(const Shot &shot, CSize size, COLORREF c) {
        CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                if (shot.At(x, y) == c) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

    WizardRun w_;
    Host host_;
    std::unique_ptr<CQvButton> button_;  // a fresh one for each Make
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> pics_;
};

} // namespace

// Fitting to the content: kinds 0 and 2 by the text's extent in the caption
// font, kind 1 by the picture; kinds 2 without text and 3 keep their size.
TEST_F(QvButtonFixture, FitToContentByKindTextAndPicture) {
    const struct {
        int kind, position;
        const wchar_t *text;
        int pw, ph;
    } cases[] = {
        {0, 0, L"Caption", 20, 10}, {0, 0, L"i", 40, 30},       // text only: the picture plays no part
        {2, 1, L"i", 20, 10},       {2, 1, L"Caption", 20, 10}, // below: the wider of the two
        {2, 0, L"i", 20, 10},       {2, 0, L"i", 40, 30},       // right: the taller of the two
        {2, 0, L"", 20, 10},        {3, 0, L"Caption", 20, 10}, {1, 0, L"Caption", 91, 31},
    };
    for (const auto &c : cases) {
        Make(c.kind, c.text, 7, 5, c.pw, c.ph);
        const CSize t = Extent(c.text);
        ASSERT_TRUE(t.cx > 0 || !*c.text);
        w_.Sync([&] {
            button_->SetTextPosition(c.position);
            button_->FitToContent();
        });
        const int tw = t.cx, th = t.cy, w = c.pw, h = c.ph;
        CSize want;
        if (c.kind == 0) want = CSize(tw + 2, th + 2);
        else if (c.kind == 1) want = CSize(93, 33);
        else if (c.kind == 3 || !*c.text) want = CSize(7, 5);
        else if (c.position == 1) want = CSize(std::max(w, tw) + 2, h + th + 3);
        else want = CSize(w + tw + 3, std::max(h, th) + 2);
        EXPECT_EQ(Size(), want) << "kind " << c.kind << " position " << c.position << " text '" << CStringA(c.text).GetString()
                                << "' picture " << w << "x" << h;
        TearDown();
    }
}

// Kind 0: the caption by its alignment (left at x 1, centred, right with one
// pixel to spare), centred vertically; the hover colour while the cursor is
// over the button and while it is pressed, and 1 pixel right and down while
// pressed.
TEST_F(QvButtonFixture, TextOnlyCaptionAlignmentColourAndPress) {
    const wchar_t *text = L"██";
    Make(0, text, 100, 30);
    const CSize t = Extent(text);
    const int tw = t.cx, th = t.cy;
    Change([&] { button_->SetTextAlign(0); });
    Shot shot = Take();
    const CRect left = Ink(shot, {100, 30});
    ASSERT_LT(left.left, left.right) << "no caption drawn";
    EXPECT_GT(Count(shot, {100, 30}, kText), 20);
    EXPECT_EQ(Count(shot, {100, 30}, kHotText), 0);
    EXPECT_EQ(Count(shot, {100, 30}, kNormalPic), 0) << "kind 0 draws no picture";
    // Whatever the glyphs' own margins, the caption moves as its origin does.
    const CPoint origin(1, (30 - th) / 2);
    const struct {
        int align, w, h;
        CPoint at;  // where the caption's origin goes
    } cases[] = {
        {1, 100, 30, {(100 - tw) / 2, (30 - th) / 2}},
        {2, 100, 30, {100 - tw - 1, (30 - th) / 2}},
        {0, 100, 45, {1, (45 - th) / 2}},
        {2, 81, 45, {81 - tw - 1, (45 - th) / 2}},
    };
    for (const auto &c : cases) {
        Resize(c.w, c.h);
        Change([&] { button_->SetTextAlign(c.align); });
        const CRect ink = Ink(Take(), {c.w, c.h});
        EXPECT_EQ(ink.TopLeft() - left.TopLeft(), c.at - origin) << "align " << c.align << " in " << c.w << "x" << c.h;
        EXPECT_EQ(ink.Size(), left.Size());
    }

    Resize(100, 30);
    Change([&] { button_->SetTextAlign(0); });
    Mouse(display::EventType::MouseMove, 50, 15);  // hover
    shot = Take();
    EXPECT_EQ(Ink(shot, {100, 30}), left);
    EXPECT_GT(Count(shot, {100, 30}, kHotText), 20);
    EXPECT_EQ(Count(shot, {100, 30}, kText), 0);
    Mouse(display::EventType::MouseDown, 50, 15, display::kLeftButton);  // pressed
    shot = Take();
    CRect moved = left;
    moved.OffsetRect(1, 1);
    EXPECT_EQ(Ink(shot, {100, 30}), moved);
    EXPECT_GT(Count(shot, {100, 30}, kHotText), 20);
    Mouse(display::EventType::MouseUp, 50, 15);  // released: back in place, normal colour
    shot = Take();
    EXPECT_EQ(Ink(shot, {100, 30}), left);
    EXPECT_GT(Count(shot, {100, 30}, kText), 20);
    EXPECT_EQ(Count(shot, {100, 30}, kHotText), 0);
    // Disabled: the disabled picture's state takes the normal colour, and still no picture.
    Change([&] { button_->EnableWindow(FALSE); });
    shot = Take();
    EXPECT_GT(Count(shot, {100, 30}, kText), 20);
    EXPECT_EQ(Count(shot, {100, 30}, kDisabledPic), 0);
}

// Kind 2: the picture at x 1 centred vertically with the caption centred in
// the room to its right, or centred at y 1 with the caption centred below;
// pressed, both move 1 pixel right and down; without a window text neither
// is drawn.
TEST_F(QvButtonFixture, PictureWithCaptionPlacesBoth) {
    const wchar_t *text = L"██";
    const CSize t = Extent(text);
    const int tw = t.cx, th = t.cy, w = kPicW, h = kPicH;
    const struct {
        int position, cw, ch;
        CRect picture;
        CPoint caption;
    } cases[] = {
        {0, 100, 40, {1, (40 - h) / 2, 1 + w, (40 - h) / 2 + h}, {(100 + w - tw) / 2, (40 - th) / 2}},
        {0, 71, 33, {1, (33 - h) / 2, 1 + w, (33 - h) / 2 + h}, {(71 + w - tw) / 2, (33 - th) / 2}},
        {1, 60, 50, {(60 - w) / 2, 1, (60 - w) / 2 + w, 1 + h}, {(60 - tw) / 2, (50 + h - th) / 2}},
        {1, 45, 41, {(45 - w) / 2, 1, (45 - w) / 2 + w, 1 + h}, {(45 - tw) / 2, (41 + h - th) / 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << " in " << c.cw << "x" << c.ch);
        // The same caption alone, left at x 1 and centred vertically: the yardstick for the glyphs' margins.
        Make(0, text, c.cw, c.ch);
        const CRect alone = Ink(Take(), {c.cw, c.ch});
        const CPoint aloneAt(1, (c.ch - th) / 2);
        TearDown();

        Make(2, text, c.cw, c.ch);
        Change([&] { button_->SetTextPosition(c.position); });
        Shot shot = Take();
        EXPECT_EQ(Block(shot, {c.cw, c.ch}, kNormalPic), c.picture);
        EXPECT_EQ(Count(shot, {c.cw, c.ch}, kNormalPic), w * h);
        CRect ink = Ink(shot, {c.cw, c.ch});
        EXPECT_EQ(ink.TopLeft() - alone.TopLeft(), c.caption - aloneAt);
        EXPECT_GT(Count(shot, {c.cw, c.ch}, kText), 20);

        Mouse(display::EventType::MouseMove, 2, 2);
        Mouse(display::EventType::MouseDown, 2, 2, display::kLeftButton);
        shot = Take();
        CRect picture = c.picture;
        picture.OffsetRect(1, 1);
        EXPECT_EQ(Block(shot, {c.cw, c.ch}, kPressedPic), picture);
        EXPECT_EQ(Ink(shot, {c.cw, c.ch}).TopLeft() - alone.TopLeft(), (c.caption + CSize(1, 1)) - aloneAt);
        EXPECT_GT(Count(shot, {c.cw, c.ch}, kHotText), 20);
        Mouse(display::EventType::MouseUp, 2, 2);

        Change([&] { button_->SetWindowText(L""); });
        shot = Take();
        EXPECT_EQ(Count(shot, {c.cw, c.ch}, kGround), c.cw * c.ch) << "no text: no picture and no caption";
        TearDown();
    }
}

// The border. Flat: a thin raised edge while hovered and after the release,
// a thin sunken one while pressed, none at rest or disabled. Not flat: a
// raised double edge in states 0 to 2 and a sunken one while pressed; with
// the focus, a black frame, a black line inside along the right and the
// bottom, and a dotted focus rectangle 4 pixels in.
TEST_F(QvButtonFixture, BordersByFlatnessStateAndFocus) {
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW), g = kGround, k = kBlack;
    constexpr int W = 60, H = 30;
    Make(1, L"", W, H);
    Resize(W, H);  // larger than the picture, which stays in the middle
    struct Expect {
        COLORREF outerTopLeft, outerTopRight, outerBottomRight, innerTopLeft, innerBottomRight, inside;
    };
    auto check = [&](const Expect &e, const char *what) {
        // A press gives the button the focus; the focus frame has a case of its own.
        Change([&] {
            if (::GetFocus() == button_->m_hWnd) host_.SetFocus();
        });
        Shot s = Take();
        EXPECT_EQ(s.At(0, 0), e.outerTopLeft) << what;
        EXPECT_EQ(s.At(0, H - 2), e.outerTopLeft) << what;    // left side
        EXPECT_EQ(s.At(W - 2, 0), e.outerTopLeft) << what;    // top side
        EXPECT_EQ(s.At(W - 1, 0), e.outerTopRight) << what;   // the right side's top
        EXPECT_EQ(s.At(W - 1, H - 1), e.outerBottomRight) << what;
        EXPECT_EQ(s.At(0, H - 1), e.outerBottomRight) << what;  // the bottom side's left end
        EXPECT_EQ(s.At(1, 1), e.innerTopLeft) << what;
        EXPECT_EQ(s.At(W - 2, H - 2), e.innerBottomRight) << what;
        EXPECT_EQ(s.At(W - 2, 1), e.innerBottomRight) << what;
        EXPECT_EQ(s.At(2, 2), e.inside) << what;
    };
    auto border = [&](bool flat) {
        Change([&] { button_->SetBorder(TRUE, flat ? TRUE : FALSE); });
    };
    const Expect none{g, g, g, g, g, g};
    const Expect thinRaised{hi, sh, sh, g, g, g}, thinSunken{sh, hi, hi, g, g, g};
    const Expect raised{hi, k, k, hi, sh, g}, sunken{k, hi, hi, sh, hi, g};

    border(true);
    check(none, "flat, at rest");
    border(false);
    check(raised, "raised, at rest");
    Mouse(display::EventType::MouseMove, 30, 15);
    check(raised, "raised, hover");
    border(true);
    check(thinRaised, "flat, hover");
    Mouse(display::EventType::MouseDown, 30, 15, display::kLeftButton);
    check(thinSunken, "flat, pressed");
    border(false);
    check(sunken, "sunken, pressed");
    Mouse(display::EventType::MouseUp, 30, 15);
    check(raised, "raised, released");
    border(true);
    check(thinRaised, "flat, released");
    Change([&] { button_->EnableWindow(FALSE); });
    check(none, "flat, disabled");
    border(false);
    check(raised, "raised, disabled");
    Change([&] { button_->SetBorder(FALSE, FALSE); });
    check(none, "no border");

    // The focus frame over the raised edge.
    Change([&] {
        button_->EnableWindow(TRUE);
        button_->SetBorder(TRUE, FALSE);
        button_->SetFocus();
    });
    Shot s = Take();
    EXPECT_EQ(s.At(0, 0), k);
    EXPECT_EQ(s.At(W - 1, H - 1), k);
    EXPECT_EQ(s.At(1, 1), hi);            // the raised edge's inner ring inside the frame
    EXPECT_EQ(s.At(W - 2, 5), k);         // the line along the right inside the frame
    EXPECT_EQ(s.At(5, H - 2), k);         // and along the bottom
    EXPECT_EQ(s.At(W - 3, 5), g);
    // Dotted, 4 pixels in: every other pixel of its outline flipped.
    EXPECT_EQ(s.At(4, 4), kInverted);
    EXPECT_EQ(s.At(5, 4), g);
    EXPECT_EQ(s.At(6, 4), kInverted);
    EXPECT_EQ(s.At(4, 5), g);
    EXPECT_EQ(s.At(4, 6), kInverted);
    EXPECT_EQ(s.At(W - 5, H - 5), kInverted);  // (55 + 25) is even
    EXPECT_EQ(s.At(W - 6, H - 5), g);
    EXPECT_EQ(s.At(3, 3), g);
    EXPECT_EQ(s.At(5, 5), g);
}

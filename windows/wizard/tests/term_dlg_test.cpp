// The terms and privacy popup and the unplug page in the running wizard.
#include <atomic>

#include "windows/platform/html_view.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/term_dlg.h"
#include "windows/wizard/tests/cloud_harness.h"

using namespace corvex;
using corvex::cloudtest::CloudWizard;
using namespace std::chrono_literals;

namespace {

// The atomics let the UI thread write the dialog's outcome while the test thread reads it; result
// starts at -100, which no assertion expects, so a popup that never returned fails the IDOK check.
struct OpenPopup {
    std::atomic<INT_PTR> result{-100};
    std::atomic<bool> closed{false};
};

// Opens the popup modally over the frame, as the cloud account page does.
void Open(CloudWizard &w, int kind, OpenPopup &state) {
    // Cleared on the UI thread before the post, so that WaitForPopup can only match the popup
    // opened next.
    w.Sync([] { g_pTermsDialog = nullptr; });  // the last popup's address stays behind it
    // Posted, not run through Sync, because DoModal runs its own loop until the popup closes and
    // Sync would wait that long; state must outlive the popup, so each caller waits for closed
    // before leaving.
    w.Post([kind, &state] {
        CTermDlg dlg(g_pMainFrame, kind);
        state.result = dlg.DoModal();
        state.closed = true;
    });
}

// Returns null if the default 20 s of WaitUntil pass without a visible popup; the predicate runs
// on the UI thread, where g_pTermsDialog is written.
CTermDlg *WaitForPopup(CloudWizard &w) {
    CTermDlg *popup = nullptr;
    w.WaitUntil([&] {
        popup = g_pTermsDialog && g_pTermsDialog->m_hWnd && ::IsWindowVisible(g_pTermsDialog->m_hWnd) ? g_pTermsDialog : nullptr;
        return popup != nullptr;
    });
    return popup;
}

} // namespace

TEST(TermsDialog, ShowsEachDocumentOverTheFrameWithTheViewFocused) {
    CloudWizard w;
    const struct {
        int kind;
        UINT picture;
        const char *title;
    } cases[] = {{TERMS_KIND_PRIVACY, 380, "Privacy Policy"}, {TERMS_KIND_TERMS, 384, "Terms of Use"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        OpenPopup state;
        Open(w, c.kind, state);
        CTermDlg *popup = WaitForPopup(w);
        ASSERT_NE(popup, nullptr);
        w.Settle();
        w.Sync([&] {
            EXPECT_EQ(popup->m_pPicture, GetImage(c.picture, L"PNG"));
            HWND view = popup->m_htmlView.GetViewWindow();
            const win::HtmlDocument *doc = win::HtmlViewDocument(view);
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->title, c.title);
            EXPECT_GT(doc->blocks.size(), 5u);
            EXPECT_EQ(::GetFocus(), view);
            CRect frame, rc, viewRc;
            g_pMainFrame->GetWindowRect(&frame);
            popup->GetWindowRect(&rc);
            EXPECT_EQ(rc.left, frame.left + 111);
            EXPECT_EQ(rc.top, frame.top + 46);
            EXPECT_EQ(rc.Width(), 501);
            EXPECT_EQ(rc.Height(), 411);
            ::GetWindowRect(view, &viewRc);
            EXPECT_EQ(viewRc.top - rc.top, 39);
            EXPECT_EQ(viewRc.Width(), 500);
            EXPECT_EQ(viewRc.Height(), 370);
            // The document is longer than its area: the scroll bar is there.
            EXPECT_GT(win::HtmlViewGetScroll(view).maxOffset, 0);
        });
        // A nonzero kind names the terms shot; zero names the privacy shot.
        CloudWizard::SaveShot(w.Snapshot(popup->m_hWnd), c.kind ? "terms_popup_terms.png" : "terms_popup_privacy.png");

        // Escape, F1 and Space do nothing; only the close button closes.
        for (int k : {display::key::kEscape, display::key::kF1, display::key::kSpace}) w.Key(k);
        w.Settle();
        EXPECT_FALSE(state.closed);
        // A click near the top right of the 501 px wide popup, where its close button is; the
        // popup then returns IDOK.
        w.Click(popup->m_hWnd, 494, 4);
        ASSERT_TRUE(w.WaitUntil([&] { return state.closed.load(); }));
        EXPECT_EQ(state.result, IDOK);
    }
}

TEST(TermsDialog, WheelKeysAndScrollButtonsScrollTheDocument) {
    CloudWizard w;
    OpenPopup state;
    Open(w, TERMS_KIND_TERMS, state);
    CTermDlg *popup = WaitForPopup(w);
    ASSERT_NE(popup, nullptr);
    w.Settle();
    HWND view = nullptr;
    win::HtmlViewScroll s;
    w.Sync([&] {
        view = popup->m_htmlView.GetViewWindow();
        s = win::HtmlViewGetScroll(view);
    });
    // A freshly opened document starts at the top.
    ASSERT_EQ(s.offset, 0);
    auto offset = [&] {
        int o = -1;
        w.Sync([&] { o = win::HtmlViewGetScroll(view).offset; });
        return o;
    };
    // The wheel, toward the user: three lines.
    w.Mouse(view, display::EventType::MouseWheel, 200, 200, 0, -1);
    // One wheel step toward the user scrolls three lines of 19 px: 3 × 19 = 57.
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset == 57; }));
    w.Key(display::key::kEnd);
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset == s.maxOffset; }));
    w.Key(display::key::kUp);
    // Up scrolls back one line of 19 px from the end.
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset == s.maxOffset - 19; }));
    w.Key(display::key::kHome);
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset == 0; }));
    // The down button at the bottom of the bar (x 471..485, y 338..352).
    w.Click(view, 478, 345);
    // At least one line; the exact amount is read back into afterButton for the drag below.
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset >= 19; }));
    int afterButton = offset();
    // Dragging the dragger (40 px on a track from 29 to 338) to the bottom of
    // the track reaches the end.
    int grab = 29 + (338 - 29 - 40) * afterButton / s.maxOffset + 20;
    w.Mouse(view, display::EventType::MouseMove, 478, grab);
    w.Mouse(view, display::EventType::MouseDown, 478, grab, display::kLeftButton);
    // 330 lies past 318 (338 − 20), the lowest middle the dragger can reach, so the drag ends at
    // maxOffset.
    w.Mouse(view, display::EventType::MouseMove, 478, 330, display::kLeftButton);
    w.Mouse(view, display::EventType::MouseUp, 478, 330);
    EXPECT_TRUE(w.WaitUntil([&] { return win::HtmlViewGetScroll(view).offset == s.maxOffset; })) << afterButton;
    w.Settle();
    CloudWizard::SaveShot(w.Snapshot(popup->m_hWnd), "terms_popup_scrolled.png");
    w.Click(popup->m_hWnd, 494, 4);
    EXPECT_TRUE(w.WaitUntil([&] { return state.closed.load(); }));
}

TEST(TermsDialog, APressThenAMoveWithTheLeftButtonAloneStartsTheDrag) {
    CloudWizard w;
    OpenPopup state;
    Open(w, TERMS_KIND_PRIVACY, state);
    CTermDlg *popup = WaitForPopup(w);
    ASSERT_NE(popup, nullptr);
    w.Sync([&] {
        LPARAM at = MAKELPARAM(200, 20), next = MAKELPARAM(230, 50);
        // Client coordinates (200, 20); the press arms the drag.
        popup->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        EXPECT_EQ(popup->m_bDragArmed, 1);
        // Another key or button held as well: no drag.
        popup->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, next);
        popup->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, next);
        EXPECT_EQ(popup->m_bDragArmed, 1);
        // The left button alone: the drag starts (and disarms).
        popup->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, next);
        // The move with only MK_LBUTTON clears the armed flag as the drag begins.
        EXPECT_EQ(popup->m_bDragArmed, 0);
    });
    w.Click(popup->m_hWnd, 494, 4);
    EXPECT_TRUE(w.WaitUntil([&] { return state.closed.load(); }));
}

TEST(UnplugPage, PassesItsCodeOnAndOffersNoWayBack) {
    CloudWizard w;
    // Code 3 leaves the page by Enter and code 1 by a click, so both ways off the page are
    // checked.
    for (int code : {3, 1}) {
        SCOPED_TRACE(code);
        w.SwitchTo(385, code);
        ASSERT_TRUE(w.WaitUntil([] { return g_pMainFrame->CurrentPage() == 385; }));
        w.Settle();
        w.Sync([&] {
            // The LPARAM given to SwitchTo arrives in the page's m_nCode.
            EXPECT_EQ(g_pMainFrame->m_pageUnplug.m_nCode, code);
            EXPECT_FALSE(::IsWindowVisible(g_pMainFrame->m_pageUnplug.m_btnBack.m_hWnd));
        });
        if (code == 3) {
            CloudWizard::SaveShot(w.Snapshot(w.Frame()), "unplug_page.png");
            w.Key(display::key::kReturn);  // Enter acts as Next
        } else {
            // A click at (629, 363) on the page, in place of the Enter used for code 3.
            w.Click(g_pMainFrame->m_pageUnplug.m_hWnd, 584 + 45, 347 + 16);
        }
        // Either way the wizard goes on to page 281.
        EXPECT_TRUE(w.WaitUntil([] { return g_pMainFrame->CurrentPage() == 281; }));
    }
}

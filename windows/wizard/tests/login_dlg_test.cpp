// The cloud account page in the running wizard: its choices, its input rules
// and its status table (the cloud commands themselves: login_dlg_rig.cpp).
#include "windows/wizard/login_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "windows/wizard/resource_utils.h"
#include "windows/wizard/term_dlg.h"
#include "windows/wizard/tests/cloud_harness.h"

using namespace corvex;
using corvex::cloudtest::CloudWizard;
using namespace std::chrono_literals;

namespace {

class CloudPage : public ::testing::Test {
protected:
    void SetUp() override {
        w_.Sync([] {
            g_bShowUnplugPage = 0;
            g_bCameraOnWifi = 0;
        });
        w_.SwitchTo(263);
        ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 263; }));
        w_.Settle();
        w_.Sync([&] { page_ = &g_pMainFrame->m_pageCloud; });
    }
    void Choose(int y) { w_.Click(page_->m_hWnd, 60, y + 10); }  // 153 sign in, 180 sign up, 204 no cloud
    void ClickNext() { w_.Click(page_->m_hWnd, 584 + 45, 347 + 16); }
    void Fill(const wchar_t *account, const wchar_t *user, const wchar_t *password, const wchar_t *confirm) {
        w_.Sync([&] {
            page_->m_editAccount.SetWindowText(account);
            page_->m_editUserName.SetWindowText(user);
            page_->m_editPassword.SetWindowText(password);
            page_->m_editConfirm.SetWindowText(confirm);
        });
    }
    CString Text(CWnd &w) {
        CString s;
        w_.Sync([&] { w.GetWindowText(s); });
        return s;
    }

    CloudWizard w_;
    CLogInDlg *page_ = nullptr;
};

} // namespace

TEST(CloudRules, StatusTableLeadsOnOnlyForZeroAnd1006) {
    const struct {
        int code, picture;
    } table[] = {{0, 0},      {1006, 0},    {1, 391},     {KESL_NO_REPLY, 388}, {1001, 391}, {1004, 391}, {1005, 391},
                 {2001, 391}, {2002, 391}, {1002, 395}, {1003, 392},          {1007, 394}, {1008, 394}, {1009, 393},
                 {2, -1},     {1010, -1},  {-1, -1}};
    for (const auto &row : table) EXPECT_EQ(CLogInDlg::CloudResultPicture(row.code), row.picture) << row.code;
}

TEST_F(CloudPage, SignUpRulesInOrderWithTheirHintAndFocus) {
    Choose(180);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeSignUp; }));
    const struct {
        const wchar_t *email, *user, *password, *confirm;
        bool tick;
        const wchar_t *hint;
        int focus;  // the field that takes the focus; 0: none moved
    } cases[] = {
        {L"a+b@example.com", L"ann", L"secret1", L"secret1", true, L"E-mail format is incorrect.", 1126},
        {L"a..b@example.com", L"ann", L"secret1", L"secret1", true, L"E-mail format is incorrect.", 1126},
        {L"ann@example.c", L"ann", L"secret1", L"secret1", true, L"E-mail format is incorrect.", 1126},
        {L"bad", L"ann", L"~~", L"~~", true, L"E-mail format is incorrect.", 1126},  // first rule first
        {L"ann@example.com", L"", L"secret1", L"secret1", true, L"Username should contain 1 to 32 characters.", 1128},
        {L"ann@example.com", L"an n", L"secret1", L"secret1", true, L"Permitted username characters: digits, letters and ._-", 1128},
        {L"ann@example.com", L"ann", L"abcde", L"abcde", true, L"Password should contain 6 to 20 characters.", 1127},
        {L"ann@example.com", L"ann", L"secret~1", L"secret~1", true, L"Permitted password characters: digits, letters and _-.!@#$%^&*",
         1127},
        {L"ann.lee-x@mail.example.org", L"ann.lee_1", L"secret1", L"secret1", false, L"Please check the box above", 0},
        {L"ann@example.com", L"ann", L"Secret1", L"secret1", true, L"Password don't match", 0},
    };
    bool ticked = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hint << " / " << c.email);
        if (c.tick != ticked) {
            w_.Click(page_->m_hWnd, 60, 342);
            ASSERT_TRUE(w_.WaitUntil([&] { return (page_->m_btnAccept.m_bChecked != 0) == c.tick; }));
            ticked = c.tick;
        }
        Fill(c.email, c.user, c.password, c.confirm);
        w_.Sync([&] { page_->m_btnNext.SetFocus(); });
        ClickNext();
        ASSERT_TRUE(w_.WaitUntil([&] { return ::IsWindowVisible(page_->m_hint.m_hWnd) && Text(page_->m_hint) == c.hint; }, 30s))
            ;
        w_.Sync([&] {
            if (c.focus) {
                EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.focus);
            }
            EXPECT_FALSE(g_bFrameDimmed);
            EXPECT_EQ(g_hKeslWorker.load(), nullptr);
        });
        w_.Sync([&] { page_->m_hint.ShowWindow(SW_HIDE); });
    }
}

TEST_F(CloudPage, ChoicesKeepOrEmptyTheTextsAndNoCloudGoesOnWithCodeZero) {
    Choose(180);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeSignUp; }));
    w_.Settle();
    CloudWizard::SaveShot(w_.Snapshot(w_.Frame()), "cloud_page_signup.png");
    Fill(L"ann@example.com", L"ann", L"secret1", L"secret1");
    // Choosing the selected choice again keeps it.
    Choose(180);
    w_.Settle();
    EXPECT_EQ(page_->GetMode(), CLogInDlg::ModeSignUp);
    // No cloud: fields, box and links hidden, texts kept.
    Choose(204);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeNoCloud; }));
    w_.Sync([&] {
        for (CWnd *c : std::initializer_list<CWnd *>{&page_->m_editAccount, &page_->m_editPassword, &page_->m_editUserName,
                                                     &page_->m_editConfirm, &page_->m_btnAccept, &page_->m_btnTermsLink,
                                                     &page_->m_btnPrivacyLink})
            EXPECT_FALSE(::IsWindowVisible(c->m_hWnd));
    });
    EXPECT_EQ(Text(page_->m_editAccount), L"ann@example.com");
    // Sign-in empties every field.
    Choose(153);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeSignIn; }));
    EXPECT_EQ(Text(page_->m_editAccount), L"");
    EXPECT_EQ(Text(page_->m_editUserName), L"");
    // Sign-in with an empty password does nothing.
    Fill(L"ann", L"", L"", L"");
    ClickNext();
    w_.Settle();
    w_.Sync([&] {
        EXPECT_EQ(g_pMainFrame->CurrentPage(), 263u);
        EXPECT_FALSE(g_bFrameDimmed);
    });
    w_.Settle();
    CloudWizard::SaveShot(w_.Snapshot(w_.Frame()), "cloud_page_signin.png");
    Choose(204);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeNoCloud; }));
    w_.Key(display::key::kReturn);
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 281; }));
}

// The acceptance sentence of the sign-up picture (323), read from its
// pixels: twelve words, "I have read and accept the privacy policy and terms
// of use", each blank as wide as the blanks between the plain words at the
// start (a blank that went missing joins two words), and each link's
// underline inside the hot spot the page lays over it.
TEST_F(CloudPage, TheAcceptanceSentenceHasItsBlanksAndItsLinksUnderTheirHotSpots) {
    const gfx::Surface picture = corvex::testing::ResourcePicture(323);
    ASSERT_TRUE(picture.Valid());
    RECT privacy{}, terms{};
    w_.Sync([&] {
        for (auto [link, out] : {std::pair{&page_->m_btnPrivacyLink, &privacy}, std::pair{&page_->m_btnTermsLink, &terms}}) {
            link->GetWindowRect(out);
            page_->ScreenToClient(out);
        }
    });
    ASSERT_EQ(privacy.top, 333);
    // The sentence's band, rows 326..355; ink is what stands out from the page.
    const gfx::Color page = picture.ColorAt(20, 340);
    auto ink = [&](int x, int y) {
        gfx::Color c = picture.ColorAt(x, y);
        return std::abs(c.r - page.r) + std::abs(c.g - page.g) + std::abs(c.b - page.b) > 60;
    };
    constexpr int kTop = 326, kBottom = 356, kLeft = 40, kRight = 500;
    // The underline: the row with a long run of ink. Its runs are the links.
    int underline = -1;
    std::vector<std::pair<int, int>> links;
    for (int y = kTop; y < kBottom && underline < 0; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = kLeft; x < kRight; ++x)
            if (ink(x, y)) {
                int start = x;
                while (x < kRight && ink(x, y)) ++x;
                runs.emplace_back(start, x);
            }
        for (auto r : runs)
            if (r.second - r.first >= 30) {
                underline = y;
                links.push_back(r);
            }
    }
    ASSERT_GT(underline, 0);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_GE(links[0].first, privacy.left);
    EXPECT_LE(links[0].second, privacy.right);
    EXPECT_GE(links[1].first, terms.left);
    EXPECT_LE(links[1].second, terms.right);
    // Columns with ink above the underline, split into words at blanks of
    // three columns or more (letters of a word stand closer).
    std::vector<bool> column(kRight, false);
    for (int x = kLeft; x < kRight; ++x)
        for (int y = kTop; y < underline; ++y) column[x] = column[x] || ink(x, y);
    std::vector<std::pair<int, int>> words;  // [first, last + 1)
    for (int x = kLeft; x < kRight;) {
        if (!column[x]) {
            ++x;
            continue;
        }
        int start = x, end = x;
        while (x < kRight) {
            if (column[x]) {
                end = ++x;
                continue;
            }
            int blank = x;
            while (x < kRight && !column[x]) ++x;
            if (x - blank >= 3 || x == kRight) break;
        }
        words.emplace_back(start, end);
    }
    ASSERT_EQ(words.size(), 12u) << "I have read and accept the privacy policy and terms of use";
    auto blank = [&](std::size_t i) { return words[i + 1].first - words[i].second; };
    int plain = blank(0);
    for (std::size_t i = 0; i < 5; ++i) plain = std::min(plain, blank(i));  // I have read and accept the
    for (std::size_t i = 5; i < 11; ++i) EXPECT_GE(blank(i), plain - 1) << "after word " << i + 1;
    // "privacy policy" and "terms of use" lie over their underlines.
    EXPECT_GE(words[6].first, links[0].first - 1);
    EXPECT_LE(words[7].second, links[0].second + 1);
    EXPECT_GE(words[9].first, links[1].first - 1);
    EXPECT_LE(words[11].second, links[1].second + 1);
}

TEST_F(CloudPage, LinksOpenTheirDocumentAndBackFollowsTheWayIn) {
    Choose(180);
    ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeSignUp; }));
    w_.Settle();
    const struct {
        int x;
        UINT picture;
    } links[] = {{250, 380}, {360, 384}};
    for (const auto &l : links) {
        g_pTermsDialog = nullptr;
        w_.Click(page_->m_hWnd, l.x, 338);
        ASSERT_TRUE(w_.WaitUntil([] { return g_pTermsDialog && ::IsWindowVisible(g_pTermsDialog->m_hWnd); }));
        w_.Sync([&] {
            EXPECT_TRUE(g_bFrameDimmed);
            EXPECT_EQ(g_pTermsDialog->m_pPicture, GetImage(l.picture, L"PNG"));
        });
        w_.Settle();
        if (l.picture == 384) CloudWizard::SaveShot(w_.Snapshot(g_pTermsDialog->m_hWnd), "terms_from_cloud_page.png");
        w_.Click(g_pTermsDialog->m_hWnd, 494, 4);
        ASSERT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed; }));
    }
    w_.Click(page_->m_hWnd, 476 + 45, 347 + 16);  // Back: to the connection page
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271; }));
    w_.Sync([] { g_bCameraOnWifi = 1; });
    w_.SwitchTo(263);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 263; }));
    w_.Settle();
    w_.Click(page_->m_hWnd, 476 + 45, 347 + 16);  // a camera on Wi-Fi from the start: the camera list
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 162; }));
}

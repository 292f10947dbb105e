// The completion page in the running wizard (headless; the camera address is
// on loopback, so the viewer's stream goes nowhere): the variants' layout,
// the name rule, the shortcut file, Finish by variant and check box, and the
// link back to the camera list.
#include "windows/wizard/finish_dlg.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings.h"
#include "tests/camera/stream_jpeg.h"
#include "windows/platform/stringapiset.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/finish_sandbox.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using corvex::testing::ReadAll;
using Sandbox = corvex::testing::FinishSandbox;

class FinishPage : public ::testing::Test {
protected:
    void Show(int code) {
        w_.Sync([&] {
            g_strCameraIp = L"127.0.0.1";
            g_strCameraWebPort = L"81";
            g_strCameraName = name_;
            g_strCloudAccount = L"ann@example.com";
            g_strCameraPassword = L"kelpo";
            page_ = &g_pMainFrame->m_pageFinish;
            g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 281, code);
        });
        w_.Settle();
    }
    CRect Place(const CWnd &wnd) {
        CRect r;
        w_.Sync([&] {
            wnd.GetWindowRect(&r);
            page_->ScreenToClient(&r);
        });
        return r;
    }
    bool Visible(const CWnd &wnd) {
        bool v = false;
        w_.Sync([&] { v = (wnd.GetStyle() & WS_VISIBLE) != 0; });
        return v;
    }
    CString Text(const CWnd &wnd) {
        CString t;
        w_.Sync([&] { wnd.GetWindowText(t); });
        return t;
    }
    void ClickCenter(const CWnd &wnd) {
        CRect r = Place(wnd);
        w_.Click(page_->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
        w_.Settle();
    }
    void TypeText(const std::string &text) {
        for (char c : text) {
            display::Event e;
            e.type = display::EventType::Text;
            e.text = std::string(1, c);
            w_.display_->Inject(e);
        }
        w_.Settle();
    }
    // The message box shown now, or null.
    CMsgDlg *Box() {
        CMsgDlg *box = nullptr;
        w_.WaitUntil([&] {
            box = g_pActiveMsgBox && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd) ? g_pActiveMsgBox : nullptr;
            return box != nullptr;
        });
        return box;
    }

    CString name_ = L"Hall";
    WizardRun w_;
    CFinish *page_ = nullptr;
};

struct R {
    int x, y, cx, cy;
};
void ExpectAt(const CRect &r, R want, const char *what, int code) {
    EXPECT_EQ(r, CRect(want.x, want.y, want.x + want.cx, want.y + want.cy)) << what << " in variant " << code;
}

} // namespace

TEST(FinishRules, NameRule) {
    const struct {
        const wchar_t *name;
        bool accepted;
    } cases[] = {
        {L"", true},
        {L"Hall", true},
        {L"Hall Cam", true},
        {L"a.b-c_d'e@f 9", true},
        {L"Hall ", true},  // a space may follow the last character while typing
        {L"Hall  Cam", false},
        {L" Hall", false},
        {L"Hall#", false},
        {L"Hällo", false},
        {L"Hall\tCam", false},
        {L"a b c d e f g h i j k l m n o", true},
    };
    for (const auto &c : cases) EXPECT_EQ(CFinish::IsAcceptedName(c.name), c.accepted) << WideToAnsi(c.name, CP_UTF8);

    EXPECT_EQ(CFinish::ShortName(L"0123456789abcdef"), L"0123456789abcdef");
    EXPECT_EQ(CFinish::ShortName(L"0123456789abcdefg"), L"0123456789abc...");
    EXPECT_EQ(CFinish::RenamePayload(L"Hall Cam"), L"dev_name Hall Cam");
}

TEST(FinishRules, ShortcutFileBytes) {
    Sandbox box;
    const std::string want =
        "[DEFAULT]\r\nBASEURL=https://cloud.velmora.example/\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
        "Prop3=19,2\r\n[InternetShortcut]\r\nURL=https://cloud.velmora.example/\r\nIDList=\r\n"
        "IconFile=https://cloud.velmora.example/favicon.ico\r\nIconIndex=1";
    EXPECT_EQ(CFinish::ShortcutText(), want);
    // An existing, longer file is replaced, not appended to.
    std::ofstream(box.Shortcut()) << std::string(500, 'x');
    ASSERT_TRUE(CFinish::WriteShortcut());
    EXPECT_EQ(ReadAll(box.Shortcut()), want);
    // No desktop folder: the layer makes it, as Windows always has one.
    fs::remove_all(box.desktop);
    ASSERT_TRUE(CFinish::WriteShortcut());
    EXPECT_EQ(ReadAll(box.Shortcut()), want);
}

TEST_F(FinishPage, LayoutOfEachVariant) {
    const struct {
        int code;
        UINT picture;
        R address;
        const wchar_t *addressText, *addressTarget;
        bool support;
        R name, field, edit, confirm, cancel;
        int account;  // 0 hidden, 1 label, 2 link that tells the page
        R accountAt;
        bool checkBox;
        R checkAt;
    } table[] = {
        {0, 328, {125, 103, 180, 15}, L"http://127.0.0.1", L"http://127.0.0.1:81", false, {168, 140, 130, 15}, {168, 140, 120, 15},
         {313, 140, 18, 18}, {300, 138, 20, 19}, {324, 138, 19, 19}, 0, {}, false, {}},
        {1, 367, {562, 78, 107, 15}, L"", L"http://cloud.velmora.example", false, {158, 156, 130, 15}, {158, 156, 120, 15},
         {310, 154, 18, 18}, {306, 154, 20, 19}, {330, 154, 19, 19}, 1, {115, 115, 250, 15}, true, {56, 191, 20, 15}},
        {2, 369, {562, 79, 107, 15}, L"", L"http://cloud.velmora.example", false, {158, 115, 130, 15}, {159, 115, 120, 15},
         {310, 115, 18, 18}, {306, 115, 20, 19}, {330, 115, 19, 19}, 2, {227, 241, 250, 15}, true, {56, 154, 20, 15}},
        {3, 386, {118, 166, 150, 15}, L"http://127.0.0.1", L"http://127.0.0.1:81", true, {159, 206, 130, 15}, {159, 206, 120, 15},
         {299, 204, 18, 18}, {292, 204, 20, 19}, {316, 204, 19, 19}, 0, {}, true, {57, 247, 20, 15}},
    };
    // Code 2 before 1 and 3: the reset link must not stay a link, nor the picture stay.
    for (int order : {2, 1, 0, 3, 2, 0}) {
        const auto &v = table[order];
        Show(v.code);
        w_.Sync([&] {
            EXPECT_EQ(page_->m_nPicture, v.picture);
            EXPECT_EQ(page_->m_lnkAddress.GetLinkUrl(), v.addressTarget);
        });
        EXPECT_EQ(Text(page_->m_lnkAddress), v.addressText);
        ExpectAt(Place(page_->m_lnkAddress), v.address, "address link", v.code);
        EXPECT_EQ(Visible(page_->m_lnkSupport), v.support) << v.code;
        if (v.support) ExpectAt(Place(page_->m_lnkSupport), {316, 307, 120, 19}, "support link", v.code);
        ExpectAt(Place(page_->m_lblName), v.name, "name label", v.code);
        ExpectAt(Place(page_->m_editName), v.field, "name field", v.code);
        ExpectAt(Place(page_->m_btnEditName), v.edit, "edit button", v.code);
        ExpectAt(Place(page_->m_btnConfirm), v.confirm, "confirm", v.code);
        ExpectAt(Place(page_->m_btnCancel), v.cancel, "cancel", v.code);
        EXPECT_TRUE(Visible(page_->m_lblName));
        EXPECT_TRUE(Visible(page_->m_btnEditName));
        EXPECT_FALSE(Visible(page_->m_btnConfirm));
        EXPECT_FALSE(Visible(page_->m_editName));
        EXPECT_EQ(Visible(page_->m_lblAccount), v.account != 0) << v.code;
        if (v.account) {
            ExpectAt(Place(page_->m_lblAccount), v.accountAt, "account label", v.code);
            EXPECT_EQ(Text(page_->m_lblAccount), L"ann@example.com");
            w_.Sync([&] {
                EXPECT_EQ(page_->m_lblAccount.GetLinkMode(), v.account == 2 ? CQvStatic::HyperLink : CQvStatic::LinkNone);
                EXPECT_EQ((page_->m_lblAccount.GetStyle() & SS_NOTIFY) != 0, v.account == 2);
            });
        }
        EXPECT_EQ(Visible(page_->m_chkShortcut), v.checkBox) << v.code;
        if (v.checkBox) ExpectAt(Place(page_->m_chkShortcut), v.checkAt, "check box", v.code);
        else w_.Sync([&] { EXPECT_EQ(page_->m_chkShortcut.m_bChecked, 0); });
        ExpectAt(Place(page_->m_preview), {430, 106, 240, 180}, "preview", v.code);
        ExpectAt(Place(page_->m_btnFinish), {584, 347, 92, 34}, "Finish", v.code);
        // Each showing holds exactly one viewer, on the preview window.
        w_.Sync([&] { EXPECT_NE(g_pCameraPlugin, nullptr); });
        WizardRun::SaveShot(w_.Snapshot(w_.Frame()), "finish_variant_" + std::to_string(v.code) + ".png");
    }
}

// The caption beside the camera's address link, read from the variant's
// picture in the band of the link's row: it keeps the page's left margin
// (58 px, where the title and every text of the pages start) and its ink ends
// before the link the page lays beside it.
TEST_F(FinishPage, AddressCaptionKeepsTheMarginAndClearsItsLink) {
    constexpr int kMargin = 58;
    for (int code : {0, 3}) {
        Show(code);
        UINT id = 0;
        w_.Sync([&] { id = page_->m_nPicture; });
        const gfx::Surface picture = corvex::testing::ResourcePicture(id);
        ASSERT_TRUE(picture.Valid()) << code;
        const CRect link = Place(page_->m_lnkAddress);
        const gfx::Color page = picture.ColorAt(2, link.top);
        int first = -1, last = -1;
        for (int y = link.top - 3; y < link.bottom + 3; ++y)
            for (int x = 0; x < link.right; ++x) {  // the picture has no ink under the link
                const gfx::Color c = picture.ColorAt(x, y);
                if (std::abs(c.r - page.r) + std::abs(c.g - page.g) + std::abs(c.b - page.b) <= 60) continue;
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        ASSERT_GE(first, 0) << "no caption beside the address link in variant " << code;
        WizardRun::SaveShot(w_.Snapshot(w_.Frame()), "finish_caption_" + std::to_string(code) + ".png");
        EXPECT_GE(first, kMargin) << "caption ink from x " << first << " in variant " << code;
        EXPECT_LT(last, link.left) << "caption ink up to x " << last << " in variant " << code;
    }
}

TEST_F(FinishPage, NameLabelShortensLongNames) {
    name_ = L"Garden Camera North";
    Show(1);
    EXPECT_EQ(Text(page_->m_lblName), L"Garden Camera...");
}

// The rule in the field itself: a refused keystroke leaves the last accepted
// text, with the caret where it stood.
TEST_F(FinishPage, NameFieldRefusesWhatBreaksTheRule) {
    Show(1);
    ClickCenter(page_->m_btnEditName);
    ASSERT_TRUE(Visible(page_->m_editName));
    EXPECT_EQ(Text(page_->m_editName), L"Hall");
    w_.Sync([&] { page_->m_editName.SetSel(4, 4); });
    TypeText(" C");
    EXPECT_EQ(Text(page_->m_editName), L"Hall C");
    for (const char *refused : {" ", "#", "\xc3\xa4"}) {
        w_.Sync([&] { page_->m_editName.SetSel(5, 5); });  // after the space
        TypeText(refused);
        EXPECT_EQ(Text(page_->m_editName), L"Hall C") << refused;
        w_.Sync([&] {
            int s = -1, e = -1;
            page_->m_editName.GetSel(s, e);
            EXPECT_EQ(e, 5) << refused;
        });
    }
    w_.Sync([&] { page_->m_editName.SetSel(0, 0); });
    TypeText(" ");
    EXPECT_EQ(Text(page_->m_editName), L"Hall C");
}

// A camera name that breaks the rule never gets into the field, and a refused
// keystroke afterwards brings back the last accepted text, not that name.
TEST_F(FinishPage, UncheckedCameraNameNeverComesBack) {
    name_ = L"Bad  Name";
    Show(1);
    ClickCenter(page_->m_btnEditName);
    EXPECT_EQ(Text(page_->m_editName), L"");
    TypeText("#");
    EXPECT_EQ(Text(page_->m_editName), L"");
    TypeText("Ok");
    TypeText("#");
    EXPECT_EQ(Text(page_->m_editName), L"Ok");
}

// Showing the page again does not close a rename that is open: the field,
// confirm and cancel stay, moved to the new variant's places, and the field
// takes the camera's name of the moment.
TEST_F(FinishPage, ShowingAgainKeepsAnOpenRenameOpen) {
    Show(2);
    ClickCenter(page_->m_btnEditName);
    ASSERT_TRUE(Visible(page_->m_editName));
    name_ = L"Porch";
    Show(1);
    EXPECT_TRUE(Visible(page_->m_editName));
    EXPECT_TRUE(Visible(page_->m_btnConfirm));
    EXPECT_TRUE(Visible(page_->m_btnCancel));
    EXPECT_FALSE(Visible(page_->m_btnEditName));
    EXPECT_FALSE(Visible(page_->m_lblName));
    ExpectAt(Place(page_->m_editName), {158, 156, 120, 15}, "name field", 1);
    ExpectAt(Place(page_->m_btnConfirm), {306, 154, 20, 19}, "confirm", 1);
    ExpectAt(Place(page_->m_btnCancel), {330, 154, 19, 19}, "cancel", 1);
    ExpectAt(Place(page_->m_lblName), {158, 156, 130, 15}, "name label", 1);
    EXPECT_EQ(Text(page_->m_editName), L"Porch");
    w_.Sync([&] { EXPECT_EQ(page_->m_nPicture, 367u); });
    // The rename goes on from there: cancel shows the name again.
    ClickCenter(page_->m_btnCancel);
    EXPECT_FALSE(Visible(page_->m_editName));
    EXPECT_FALSE(Visible(page_->m_btnConfirm));
    EXPECT_TRUE(Visible(page_->m_btnEditName));
    EXPECT_TRUE(Visible(page_->m_lblName));
    EXPECT_EQ(Text(page_->m_lblName), L"Porch");
}

TEST_F(FinishPage, EmptyNameConfirmsAsCancel) {
    Show(1);
    ClickCenter(page_->m_btnEditName);
    w_.Sync([&] { page_->m_editName.SetWindowText(L""); });
    ClickCenter(page_->m_btnConfirm);
    EXPECT_FALSE(Visible(page_->m_editName));
    EXPECT_TRUE(Visible(page_->m_lblName));
    EXPECT_EQ(Text(page_->m_lblName), L"Hall");
    w_.Sync([&] { EXPECT_FALSE(g_bFrameDimmed); });
}

// Finish by variant and check box: the shortcut file, the portal, the end.
// One wizard a process: each case is a test of its own.
struct FinishCase {
    int code;
    bool untick;
    bool file, portal;
};
std::ostream &operator<<(std::ostream &o, const FinishCase &c) {
    return o << "code " << c.code << (c.untick ? " unticked" : " ticked");
}

class FinishMatrix : public ::testing::TestWithParam<FinishCase> {};

TEST_P(FinishMatrix, WritesOpensAndEnds) {
    const FinishCase m = GetParam();
    Sandbox box;
    WizardRun w;
    CFinish *page = nullptr;
    w.Sync([&] {
        g_strCameraIp = L"127.0.0.1";
        g_strCameraName = L"Hall";
        page = &g_pMainFrame->m_pageFinish;
        g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 281, m.code);
    });
    w.Settle();
    auto center = [&](const CWnd &wnd) {
        CRect r;
        w.Sync([&] {
            wnd.GetWindowRect(&r);
            page->ScreenToClient(&r);
        });
        return r.CenterPoint();
    };
    if (m.untick) {
        CPoint p = center(page->m_chkShortcut);
        w.Click(page->m_hWnd, p.x, p.y);
        ASSERT_TRUE(w.WaitUntil([&] { return page->m_chkShortcut.m_bChecked == 0; }));
    }
    CPoint p = center(page->m_btnFinish);
    w.Click(page->m_hWnd, p.x, p.y);
    ASSERT_TRUE(w.WaitForEnd(60s));  // Finish starts the opener before the frame closes
    EXPECT_EQ(g_pCameraPlugin, nullptr);
    EXPECT_EQ(fs::exists(box.Shortcut()), m.file);
    if (m.file) {
        EXPECT_EQ(ReadAll(box.Shortcut()), CFinish::ShortcutText());
    }
    EXPECT_EQ(box.Opened(), m.portal ? "http://cloud.velmora.example\n" : "");
}

INSTANTIATE_TEST_SUITE_P(CodeByCheckBox, FinishMatrix,
                         ::testing::Values(FinishCase{0, false, false, false}, FinishCase{1, false, true, true},
                                           FinishCase{1, true, false, true}, FinishCase{2, false, true, true},
                                           FinishCase{2, true, false, true}, FinishCase{3, false, true, true},
                                           FinishCase{3, true, false, true}));

// A JPEG handed to the page is taken (answer 1); no bytes, a null pointer or
// bytes that are no picture are taken without harm.
TEST_F(FinishPage, PreviewFrameTakesAJpegAndBadInputWithoutHarm) {
    Show(0);
    std::vector<std::uint8_t> jpeg = simcam::MakeTestJpeg(simcam::TestPicture{}, 7);
    std::vector<std::uint8_t> garbage(300, 0x5a);
    LRESULT answers[4] = {};
    w_.Sync([&] {
        answers[0] = page_->SendMessage(WM_PREVIEW_FRAME, 0, 100);
        answers[1] = page_->SendMessage(WM_PREVIEW_FRAME, reinterpret_cast<WPARAM>(jpeg.data()), 0);
        answers[2] = page_->SendMessage(WM_PREVIEW_FRAME, reinterpret_cast<WPARAM>(garbage.data()),
                                        static_cast<LPARAM>(garbage.size()));
        answers[3] = page_->SendMessage(WM_PREVIEW_FRAME, reinterpret_cast<WPARAM>(jpeg.data()),
                                        static_cast<LPARAM>(jpeg.size()));
    });
    for (LRESULT a : answers) EXPECT_EQ(a, 1);
    // The page goes on as before.
    EXPECT_TRUE(Visible(page_->m_lblName));
}

// Passwords and names pasted from the desktop's clipboard (Ctrl+V through the
// display) reach the simulated camera byte for byte, with the spaces the
// field's typing filter keeps out; a password field hands nothing to the
// clipboard. In the rig: the pages search and send.
#include <cctype>
#include <string>

#include "tests/camera/simcam_fixture.h"
#include "windows/wizard/connect_dlg.h"
#include "windows/wizard/login_dlg.h"
#include "windows/wizard/tests/camera_list_driver.h"

using namespace corvex;
using camera_list_test::WizardDriver;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using namespace std::chrono_literals;

namespace {

namespace key = display::key;

auto In(const char *kind) {
    return [kind](const LogEntry &e) { return e.dir == "in" && e.kind == kind; };
}

class ClipboardRig : public ::testing::Test {
protected:
    std::string Clipboard() { return w_.display_->ClipboardText(); }
    void SetClipboard(const std::string &utf8) { w_.display_->SetClipboardText(utf8); }
    void Paste() { w_.Key('V', display::kCtrl); }
    // Every key that copies or cuts, after selecting all.
    void TryToCopyAndCut() {
        w_.Key('A', display::kCtrl);
        w_.Key('C', display::kCtrl);
        w_.Key(key::kInsert, display::kCtrl);
        w_.Key('X', display::kCtrl);
        w_.Key(key::kDelete, display::kShift);
    }
    // Letters and spaces as a keyboard gives them: the key, its typed text,
    // the key's release; then settled.
    void TypeKeys(const std::string &text) {
        display::Event e;
        w_.Sync([&] { e.window = corvex::win::DisplayWindowOf(w_.Frame()); });
        for (char c : text) {
            e.key = c == ' ' ? key::kSpace : std::toupper(static_cast<unsigned char>(c));
            e.type = display::EventType::KeyDown;
            e.text.clear();
            w_.display_->Inject(e);
            e.type = display::EventType::Text;
            e.text = std::string(1, c);
            w_.display_->Inject(e);
            e.type = display::EventType::KeyUp;
            e.text.clear();
            w_.display_->Inject(e);
        }
        w_.Settle();
    }
    CString TextOf(const CWnd &field) {
        CString text;
        w_.Sync([&] { field.GetWindowText(text); });
        return text;
    }
    // The camera list page after its search, the camera ticked and its
    // password asked for (the camera refused the default one).
    void CameraAsksForItsPassword() {
        ASSERT_TRUE(w_.Ready());
        w_.UseConnectPage();
        w_.ShowList(1);
        ASSERT_TRUE(w_.WaitUntil([&] {
            return w_.Page().GetRowCount() == 1 && !g_bFrameDimmed && !g_hKeslWorker.load() &&
                   !::IsWindowVisible(w_.Page().m_picSpinner.m_hWnd);
        }));
        HWND box = nullptr;
        w_.Sync([&] { box = w_.Page().Row(0).m_chkSelect.m_hWnd; });
        w_.Click(box, {12, 12});
        ASSERT_TRUE(w_.WaitUntil([&] {
            CNetwork &p = w_.Page();
            return p.IsPasswordArea() && !g_bFrameDimmed && ::IsWindowVisible(p.m_editPassword.m_hWnd) &&
                   ::GetFocus() == p.m_editPassword.m_hWnd;
        }, 40s));
    }
    WizardDriver w_;
};

std::string CameraScenario(const std::string &password) {
    return "camera a\naddress 198.18.0.10\nname Hall\npassword " + password + "\n";
}

} // namespace

TEST_F(ClipboardRig, CameraPasswordPastedWithItsSpaceLogsIn) {
    SimCamera cam(CameraScenario("s3 cr3t!"));
    CameraAsksForItsPassword();
    // A password manager's copy may end in a line break: the field stops there.
    SetClipboard("s3 cr3t!\r\n");
    Paste();
    w_.Key(key::kReturn);
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271u; }, 40s));
    auto logins = cam.WaitForLogCount(In("login"), 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].Text(), "kelpo\rs3 cr3t!");
    EXPECT_EQ(Clipboard(), "s3 cr3t!\r\n");
}

TEST_F(ClipboardRig, CameraPasswordFieldCopiesAndCutsNothing) {
    SimCamera cam(CameraScenario("typed-s3cret"));
    CameraAsksForItsPassword();
    SetClipboard("kept");
    w_.Type("typed-s3cret");
    TryToCopyAndCut();
    EXPECT_EQ(Clipboard(), "kept");
    // Nothing was cut: the camera gets the whole typed password.
    w_.Key(key::kReturn);
    auto logins = cam.WaitForLogCount(In("login"), 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].Text(), "kelpo\rtyped-s3cret");
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271u; }, 40s));
    EXPECT_EQ(Clipboard(), "kept");
}

TEST_F(ClipboardRig, WifiPasswordPastedWithItsSpacesReachesTheCamera) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\nwifi_list Home\\nWPA2-PSK\\rCafe\\nNone\n"
                  "wifi_password Home \"my wi fi\"\n");
    CConnectDlg *page = nullptr;
    w_.Sync([&] {
        g_strCameraIp = L"198.18.0.10";
        g_bCameraBound = 0;
        g_bShowUnplugPage = 0;
        page = &g_pMainFrame->m_pageConnect;
    });
    w_.SwitchTo(271);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271; }));
    w_.Settle();
    w_.Click(page->m_hWnd, 55 + 8, 132 + 10);  // wireless: the camera scans
    ASSERT_TRUE(w_.WaitUntil(
        [&] { return page->m_listWifi.GetCount() == 2 && !g_bFrameDimmed && !g_hKeslWorker.load(); }, 40s));
    w_.Click(page->m_listWifi.m_hWnd, 30, 1 + 10);  // Home, secured
    ASSERT_TRUE(w_.WaitUntil([&] { return ::IsWindowVisible(page->m_editPassword.m_hWnd) != 0; }));
    w_.Click(page->m_editPassword.m_hWnd);
    ASSERT_TRUE(w_.WaitUntil([&] { return ::GetFocus() == page->m_editPassword.m_hWnd; }));

    SetClipboard("my wi fi");
    Paste();
    SetClipboard("kept");
    TryToCopyAndCut();
    EXPECT_EQ(Clipboard(), "kept");
    w_.Click(page->m_hWnd, 584 + 45, 347 + 16);  // Next
    auto set = cam.WaitForLog(In("wifi_set"));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->Text(), "Home\rmy wi fi");
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 263u && !g_hKeslWorker.load(); }, 60s));
}

TEST_F(ClipboardRig, CloudNameTakesAPastedSpaceNotATypedOne) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n");
    CLogInDlg *page = nullptr;
    w_.Sync([&] {
        g_strCameraIp = L"198.18.0.10";
        g_strCameraName = L"Hall";
        g_bShowUnplugPage = 0;
        page = &g_pMainFrame->m_pageCloud;
    });
    w_.SwitchTo(263);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 263; }));
    w_.Settle();
    w_.Click(page->m_editAccount.m_hWnd);
    TypeKeys("Ann Lee");
    EXPECT_EQ(TextOf(page->m_editAccount), CString(L"AnnLee"));  // the page drops a typed Space
    SetClipboard("Ann Lee");
    w_.Key('A', display::kCtrl);
    Paste();
    EXPECT_EQ(TextOf(page->m_editAccount), CString(L"Ann Lee"));
    w_.Click(page->m_editPassword.m_hWnd);
    SetClipboard("pass word!");
    Paste();
    w_.Click(page->m_hWnd, 584 + 45, 347 + 16);  // Next: sign in
    auto bind = cam.WaitForLog(In("cloud"));
    ASSERT_TRUE(bind.has_value());
    EXPECT_EQ(bind->Text(), "BIND\nUSERNAME:Ann Lee\nPASSWORD:pass word!\nDEVICENAME:Hall\n");
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 281u; }, 40s));
}

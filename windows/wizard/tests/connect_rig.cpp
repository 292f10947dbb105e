// The connection page in the running wizard, against the simulated camera in
// the rig's private network: the wired and wireless walks, the scan, the pick
// and password rules, the Wi-Fi set-up's failures, and the internet answer of
// a check the camera list page started.
#include "windows/wizard/connect_dlg.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "tests/camera/simcam_fixture.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;

namespace {

// The address the wizard is given in SetUp; it matches the address line of Scenario, so the
// wizard's requests reach the simulated camera.
const char kCameraAddress[] = "198.18.0.10";

// One named camera whose scan answer holds two networks, a secured one first and an open one
// second. The test's extra lines, such as reply rules, follow. ScanWireless waits for exactly
// these two entries.
std::string Scenario(const std::string &extra) {
    return "camera a\naddress 198.18.0.10\nname Hall\nwifi_list Home\\nWPA2-PSK\\rCafe\\nNone\n" + extra;
}

// Every page switch the frame passes on: page template, activation code.
std::mutex g_switchLock;
// RecordActivation appends here on the UI thread and Switches reads from the test thread, so both
// go through g_switchLock. Each pair is the page id kept in GWLP_USERDATA and the WM_ACTIVATE
// wParam.
std::vector<std::pair<UINT, WPARAM>> g_switches;
// The procedure each hooked page had before SetUp replaced it, keyed by the page's handle, so
// RecordActivation can hand messages on.
std::map<HWND, WNDPROC> g_previous;

// Notes WM_ACTIVATE only, and still forwards every message, that one included, to the page's own
// procedure, so the page behaves as it would without the hook.
LRESULT RecordActivation(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = g_previous[hwnd];
    if (message == WM_ACTIVATE) {
        std::lock_guard lock(g_switchLock);
        g_switches.emplace_back(static_cast<UINT>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)), wParam);
    }
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

// Only entries the camera received count as requests; entries in any other direction do not.
bool Is(const LogEntry &e, const char *kind) { return e.dir == "in" && e.kind == kind; }

// The requests of a kind (null: of any kind) in entries of the camera's log.
std::size_t Requests(const std::vector<LogEntry> &log, const char *kind = nullptr) {
    // Example: in the wired walk Requests(cam.Fence()) must be 0 while the page only takes stray
    // keys, and wifi_scan plus wifi_set must stay at 0 after Next.
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [kind](const LogEntry &e) { return kind ? Is(e, kind) : e.dir == "in"; }));
}

// Each test gets a fresh wizard (w_ is built before SetUp runs). The wizard is pointed at the
// simulated camera, its switches to pages 162, 263, 281 and 385 are recorded, and it sits on page
// 271 before the test builds its camera and acts.
class ConnectPage : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(g_switchLock);
            g_switches.clear();
        }
        // The globals and the page windows belong to the UI thread, so they are set inside Sync.
        w_.Sync([&] {
            g_strCameraIp = kCameraAddress;
            // Unbound, with the unplug flag cleared; binding decides between page 263 and pages
            // 385/281 in the route table.
            g_bCameraBound = 0;
            g_bShowUnplugPage = 0;
            page_ = &g_pMainFrame->m_pageConnect;
            // The pages the connection page can lead to: Back goes to 162, and the internet answer
            // picks 263, 281 or 385.
            for (UINT id : {162u, 263u, 281u, 385u}) {
                HWND h = g_pMainFrame->PageById(id)->m_hWnd;
                ::SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(id));
                g_previous[h] = reinterpret_cast<WNDPROC>(
                    ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordActivation)));
            }
        });
        w_.SwitchTo(271);
        ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271; }));
        w_.Settle();
    }

    std::vector<std::pair<UINT, WPARAM>> Switches() {
        // The list is copied under the lock, so callers can scan it while the UI thread keeps
        // appending.
        std::lock_guard lock(g_switchLock);
        return g_switches;
    }
    // A switch can wait for a Wi-Fi set-up, its checks and an internet check.
    bool WaitForSwitch(UINT page, WPARAM code, std::chrono::milliseconds limit = 60s) {
        auto end = std::chrono::steady_clock::now() + limit;
        // Polls every 20 ms for the exact page and code pair. It returns false on time-out, which
        // the tests turn into a failure.
        while (std::chrono::steady_clock::now() < end) {
            for (auto s : Switches())
                if (s == std::pair<UINT, WPARAM>{page, code}) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool Idle(std::chrono::milliseconds limit = 40s) {
        // At rest means the frame is not dimmed, no request worker runs and no message box is up.
        // The tests wait for this before counting the camera's requests or reading the page.
        return w_.WaitUntil([&] { return !g_bFrameDimmed && !g_hKeslWorker.load() && !g_pActiveMsgBox; }, limit);
    }
    // Waits for the message box, notes its picture, and closes it.
    UINT CloseMessage(std::chrono::milliseconds limit = 60s) {
        CMsgDlg *box = nullptr;
        w_.WaitUntil(
            [&] {
                // Only a box with a created, visible window counts, so the click lands on a box
                // that is on screen.
                box = g_pActiveMsgBox && g_pActiveMsgBox->m_hWnd && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd)
                          ? g_pActiveMsgBox
                          : nullptr;
                return box != nullptr;
            },
            limit);
        if (!box) return 0;
        UINT shown = 0;
        // The page's record of the message it showed is read before the box is closed. The click
        // at (30, 12) falls inside the box's first button.
        w_.Sync([&] { shown = page_->m_nLastMessage; });
        w_.Click(box->m_btnFirst.m_hWnd, 30, 12);
        return shown;
    }
    bool Visible(const CWnd &wnd) {
        bool shown = false;
        w_.Sync([&] { shown = ::IsWindowVisible(wnd.m_hWnd) != 0; });
        return shown;
    }
    CString Text(const CWnd &wnd) {
        CString text;
        w_.Sync([&] { wnd.GetWindowText(text); });
        return text;
    }
    // Clicks use page coordinates: a control's corner plus a point inside it. For example, Next
    // sits at (584, 347) and is clicked at (629, 363).
    void ClickWireless() { w_.Click(page_->m_hWnd, 55 + 8, 132 + 10); }
    void ClickWired() { w_.Click(page_->m_hWnd, 55 + 8, 105 + 10); }
    void ClickNext() { w_.Click(page_->m_hWnd, 584 + 45, 347 + 16); }
    void ClickBack() { w_.Click(page_->m_hWnd, 476 + 45, 347 + 16); }
    void ClickRescan() { w_.Click(page_->m_hWnd, 330 + 45, 195 + 15); }
    void ClickDropDown() { w_.Click(page_->m_hWnd, 293 + 12, 205 + 12); }
    // Rows are 20 pixels tall, starting at y = 1 in the list, so item 1 is clicked at y = 31, its
    // middle.
    void ClickItem(int index) { w_.Click(page_->m_listWifi.m_hWnd, 30, 1 + 20 * index + 10); }
    // Wireless chosen and the scan's list open.
    void ScanWireless() {
        ClickWireless();
        // Two entries means the scan's answer has arrived; Idle then lets the scan's worker end
        // before the next click.
        ASSERT_TRUE(w_.WaitUntil([&] { return page_->m_listWifi.GetCount() == 2; }, 30s));
        ASSERT_TRUE(Idle());
    }

    WizardRun w_;
    CConnectDlg *page_ = nullptr;
};

} // namespace

TEST_F(ConnectPage, WiredWalkChecksTheInternetAndLeadsToTheCloudPage) {
    SimCamera cam(Scenario(""));
    // Keys other than Enter leave the page where it is and send the camera nothing.
    for (int key : {display::key::kEscape, display::key::kF1, display::key::kSpace}) w_.Key(key);
    w_.Settle();
    w_.Sync([&] { EXPECT_EQ(g_pMainFrame->CurrentPage(), 271u); });
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Requests(cam.Fence()), 0u);
    w_.Key(display::key::kReturn);  // Enter acts as Next
    // Page 263 with code 1 is the route table's outcome for an answer of 2 with the camera
    // unbound.
    ASSERT_TRUE(WaitForSwitch(263, 1));
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(cam.WaitForLog([](const LogEntry &e) { return Is(e, "internet"); }).has_value());
    const auto sent = cam.Fence();
    EXPECT_EQ(Requests(sent, "wifi_scan") + Requests(sent, "wifi_set"), 0u);
    w_.Sync([&] { EXPECT_EQ(g_bShowUnplugPage, 0); });
}

TEST_F(ConnectPage, WirelessScanShowsTheListThenPicksRuleThePassword) {
    SimCamera cam(Scenario(""));
    ScanWireless();
    EXPECT_TRUE(Visible(page_->m_listWifi));
    EXPECT_FALSE(Visible(page_->m_editPassword));  // the preselection is no pick
    EXPECT_EQ(Text(page_->m_editNetwork), CString(L"Home"));
    w_.Sync([&] {
        EXPECT_EQ(page_->m_listWifi.GetCurSel(), 0);
        EXPECT_EQ(page_->m_listWifi.GetSecurityFlag(0), 1);
        EXPECT_EQ(page_->m_listWifi.GetSecurityFlag(1), 0);
        EXPECT_TRUE(page_->m_btnDropDown.m_bChecked);
        // The tool tip names the item under the mouse, and nothing below the last.
        CString tip;
        // The hover message carries the row index. Row 2 is past the last of the two networks, so
        // the tip goes empty.
        page_->SendMessage(WM_WIFILIST_HOVER, 1, 0);
        page_->m_pToolTip->GetText(tip, &page_->m_listWifi);
        EXPECT_EQ(tip, CString(L"Cafe"));
        page_->SendMessage(WM_WIFILIST_HOVER, 2, 0);
        page_->m_pToolTip->GetText(tip, &page_->m_listWifi);
        EXPECT_EQ(tip, CString(L""));
    });
    w_.Settle();
    WizardRun::SaveShot(w_.Snapshot(w_.Frame()), "connect-wifi-list.png");

    // Picking the shown network keeps what was typed; another one empties it.
    w_.Sync([&] { page_->m_editPassword.SetWindowText(L"typed before"); });
    // Row 0 is the network already shown, so the typed password stays.
    ClickItem(0);
    ASSERT_TRUE(w_.WaitUntil([&] { return !::IsWindowVisible(page_->m_listWifi.m_hWnd); }));
    EXPECT_TRUE(Visible(page_->m_editPassword));
    EXPECT_EQ(Text(page_->m_editPassword), CString(L"typed before"));
    ClickDropDown();
    ASSERT_TRUE(w_.WaitUntil([&] { return ::IsWindowVisible(page_->m_listWifi.m_hWnd) != 0; }));
    EXPECT_FALSE(Visible(page_->m_editPassword));
    ClickItem(1);  // the open network
    ASSERT_TRUE(w_.WaitUntil([&] { return !::IsWindowVisible(page_->m_listWifi.m_hWnd); }));
    EXPECT_FALSE(Visible(page_->m_editPassword));
    EXPECT_EQ(Text(page_->m_editNetwork), CString(L"Cafe"));
    EXPECT_EQ(Text(page_->m_editPassword), CString(L""));
    w_.Settle();
    // The password caption is covered for an open network by the page as it
    // is without it (the wired picture 313 there; connect_page_test.cpp
    // checks the whole area).
    gfx::Surface shot = w_.Snapshot(w_.Frame());
    ASSERT_TRUE(shot.Valid());
    WizardRun::SaveShot(shot, "connect-open-network.png");
    POINT origin{0, 0};
    w_.Sync([&] { ::MapWindowPoints(page_->m_hWnd, w_.Frame(), &origin, 1); });
    const gfx::Surface plain = corvex::testing::ResourcePicture(313);
    ASSERT_TRUE(plain.Valid());
    const CRect caption = CConnectDlg::PasswordCaptionRect();
    for (int y = caption.top; y < caption.bottom; ++y)
        for (int x = caption.left; x < caption.right; ++x)
            ASSERT_EQ(shot.Pixel(origin.x + x, origin.y + y) & 0xffffffu, plain.Pixel(x, y) & 0xffffffu) << x << "," << y;

    // A second click on the wireless choice starts no scan; Rescan does.
    ClickWireless();
    w_.Settle();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests(cam.Fence(), "wifi_scan"), 1u);
    ClickRescan();
    // Rescan starts a second scan, so the log must reach two wifi_scan requests.
    EXPECT_EQ(cam.WaitForLogCount([](const LogEntry &e) { return Is(e, "wifi_scan"); }, 2).size(), 2u);
    ASSERT_TRUE(Idle());
}

TEST_F(ConnectPage, SecuredNetworkSendsNameAndPasswordAndLeadsOnWithTheUnplugPage) {
    // The three wifi_check replies are used in order; the third, info=0, is the confirmation the
    // set-up waits for.
    SimCamera cam(Scenario("reply wifi_check info=1\nreply wifi_check info=1\nreply wifi_check info=0\n"));
    ScanWireless();
    ClickItem(0);
    ASSERT_TRUE(w_.WaitUntil([&] { return ::IsWindowVisible(page_->m_editPassword.m_hWnd) != 0; }));
    w_.Sync([&] { page_->m_editPassword.SetWindowText(L"se cret"); });
    ClickNext();
    ASSERT_TRUE(WaitForSwitch(263, 1));  // confirmed on the third check, internet reached
    auto set = cam.WaitForLog([](const LogEntry &e) { return Is(e, "wifi_set"); });
    ASSERT_TRUE(set.has_value());
    // The name and password are joined by a carriage return; the space in the password goes
    // through unchanged.
    EXPECT_EQ(set->Text(), "Home\rse cret");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Requests(cam.Fence(), "wifi_check"), 3u);
    w_.Sync([&] { EXPECT_EQ(g_bShowUnplugPage, 1); });
}

TEST_F(ConnectPage, OpenNetworkSendsTheNameAndAnEmptyPassword) {
    // An answer of 0, wireless and unbound, gives page 385 with code 3 and the unplug page in the
    // route table.
    SimCamera cam(Scenario("reply internet info=0\n"));
    ScanWireless();
    ClickItem(1);
    ASSERT_TRUE(w_.WaitUntil([&] { return !::IsWindowVisible(page_->m_listWifi.m_hWnd); }));
    ClickNext();
    // No internet, wireless: the unplug page with code 3.
    ASSERT_TRUE(WaitForSwitch(385, 3));
    auto set = cam.WaitForLog([](const LogEntry &e) { return Is(e, "wifi_set"); });
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->Text(), "Cafe\r");
}

TEST_F(ConnectPage, WifiRefusedShowsTheFailureAndKeepsTheChoice) {
    // A wifi_set answer of 3 makes the page show message 389 and send no check.
    SimCamera cam(Scenario("reply wifi_set info=3\n"));
    ScanWireless();
    ClickItem(0);
    w_.Sync([&] { page_->m_editPassword.SetWindowText(L"wrong"); });
    ClickNext();
    EXPECT_EQ(CloseMessage(), 389u);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests(cam.Fence(), "wifi_check"), 0u);
    EXPECT_EQ(Text(page_->m_editNetwork), CString(L"Home"));
    EXPECT_EQ(Text(page_->m_editPassword), CString(L"wrong"));
    w_.Sync([&] { EXPECT_TRUE(page_->IsWireless()); });
    EXPECT_TRUE(Switches().empty());
}

TEST_F(ConnectPage, WifiNeverConfirmedShowsTheFailureAfterTheTenthCheck) {
    // The single reply rule answers every check with 1, so the page checks ten times and then
    // gives up with message 389.
    SimCamera cam(Scenario("reply wifi_check info=1\n"));
    ScanWireless();
    ClickItem(1);
    ClickNext();
    EXPECT_EQ(CloseMessage(90s), 389u);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests(cam.Fence(), "wifi_check"), 10u);
    EXPECT_TRUE(Switches().empty());
}

TEST_F(ConnectPage, ScanRefusedShowsWirelessDisabled) {
    // A scan answer of 1 gives message 390 and an empty, hidden list, while wireless mode is kept.
    SimCamera cam(Scenario("reply wifi_scan info=1\n"));
    ClickWireless();
    EXPECT_EQ(CloseMessage(), 390u);
    ASSERT_TRUE(Idle());
    w_.Sync([&] {
        EXPECT_EQ(page_->m_listWifi.GetCount(), 0);
        EXPECT_FALSE(::IsWindowVisible(page_->m_listWifi.m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(page_->m_picSpinner.m_hWnd));
        EXPECT_TRUE(page_->IsWireless());
    });
    w_.Settle();  // painted with no selected network
}

TEST_F(ConnectPage, ScanSilentShowsCameraNotReachable) {
    SimCamera cam(Scenario("reply wifi_scan silence\n"));
    ClickWireless();
    EXPECT_EQ(CloseMessage(120s), 388u);  // ten silent tries of the scan's 5 s wait come first
    ASSERT_TRUE(Idle());
    w_.Sync([&] { EXPECT_EQ(page_->m_listWifi.GetCount(), 0); });
}

TEST_F(ConnectPage, BackReturnsToWiredModeAndStartsANewSearch) {
    SimCamera cam(Scenario(""));
    ScanWireless();
    ClickBack();
    ASSERT_TRUE(WaitForSwitch(162, 1));
    w_.Sync([&] {
        EXPECT_FALSE(page_->IsWireless());
        EXPECT_TRUE(page_->m_btnWired.m_bChecked);
        EXPECT_FALSE(::IsWindowVisible(page_->m_editNetwork.m_hWnd));
    });
}

TEST_F(ConnectPage, AnInternetCheckStartedElsewhereWithoutReplyKeepsTheCameraList) {
    SimCamera cam(Scenario("reply internet silence\n"));
    w_.SwitchTo(162);
    // Page 162 is current while the frame is dimmed and the internet check worker is started on
    // the UI thread, with the connection page as its target.
    w_.Sync([&] {
        g_bFrameDimmed = 1;
        KeslStartWorker(&NasKESL::InternetCheckThread, g_pConnectPage);
    });
    EXPECT_EQ(CloseMessage(90s), 388u);
    ASSERT_TRUE(Idle());
    w_.Sync([&] { EXPECT_EQ(g_pMainFrame->CurrentPage(), 162u); });
    auto switches = Switches();
    // With no reply the route table gives page 0, so the only switch recorded is the one
    // SwitchTo(162) made.
    EXPECT_EQ(switches, (std::vector<std::pair<UINT, WPARAM>>{{162, 0}}));
}

// The camera list page and its rows in the running wizard, without network:
// the cameras are handed to the page as the search worker hands them.
#include <cstdlib>

#include "windows/wizard/tests/camera_list_driver.h"

using namespace camera_list_test;

namespace {

// Builds a camera's text as the search hands it to the page: six fields joined by carriage
// returns, with the port "80" unless one is given.
std::string Text(const std::string &name, const std::string &mac, const std::string &ip, const std::string &wifi,
                 const std::string &bound, const std::string &port = "80") {
    return name + "\r" + mac + "\r" + ip + "\r" + wifi + "\r" + bound + "\r" + port;
}

// Each test gets a fresh WizardDriver, so every test starts from the camera list page shown with
// code 0 and the rows its own Found calls give.
class CameraList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.Ready());
        w.ShowList(0);
        // The page counts as shown when either the driver's current page or the frame's current
        // page is the list page.
        ASSERT_TRUE(w.WaitUntil([&] { return w.CurrentPage() == CNetwork::IDD || g_pMainFrame->CurrentPage() == CNetwork::IDD; }));
    }
    // Sends the scroll code as the page's own bar would, with the bar's handle as lParam, on the
    // UI thread.
    void Scroll(WORD code) {
        w.OnUi([&] {
            w.Page().SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(w.Page().m_scrollBar.m_hWnd));
        });
    }
    void Wheel(int delta) {
        // The delta goes into the high word through SHORT, so a negative one such as -120 keeps
        // its sign as 0xFF88 when the page reads it back.
        w.OnUi([&] { w.Page().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))), 0); });
    }
    bool BarShown() {
        bool shown = false;
        w.OnUi([&] { shown = ::IsWindowVisible(w.Page().m_scrollBar.m_hWnd); });
        return shown;
    }
    WizardDriver w;
};

TEST_F(CameraList, DeviceFieldsAsShownInARow) {
    struct Case {
        std::string text;
        const wchar_t *shownName, *fullName, *mac, *address;
        int onWifi, bound;
        UINT icon;
    };
    // In these cases a wifi field of "0" reads as on Wi-Fi (1) and "1", "00" or an empty field as
    // 0; a bound field of "0" reads as unbound, while "1", "x" or an empty field reads as bound,
    // with icon 362.
    const Case cases[] = {
        {Text("Camera-1234", "a1:b2:c3:d4:e5:f6", "192.168.0.5:80", "0", "0"), L"Camera...", L"Camera-1234",
         L"A1B2C3D4E5F6", L"192.168.0.5", 1, 0, 363},
        {Text("Hall-Cam1", "02:c0:00:00:00:01", "198.18.0.10", "1", "1"), L"Hall-Cam1", L"Hall-Cam1", L"02C000000001",
         L"198.18.0.10", 0, 1, 362},
        {Text("x", "m", ":80", "00", ""), L"x", L"x", L"M", L":80", 0, 1, 362},
        {Text("y", "", "10.0.0.1", "", "x"), L"y", L"y", L"", L"10.0.0.1", 0, 1, 362},
        {"OnlyName", L"OnlyName", L"OnlyName", L"", L"", 0, 1, 362},  // missing fields are empty
        // Control characters are dropped from every field.
        {Text("Ca\x01m\ter\x1b" "a", "aa:\nbb", "198.18.0.\x7f" "7", "0\n", "0"), L"Camera", L"Camera", L"AABB",
         L"198.18.0.7", 1, 0, 363},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is handed over as a search of one camera, so its row is always row 0.
        w.Found({c.text});
        w.OnUi([&] {
            CRemDev &row = w.Page().Row(0);
            EXPECT_EQ(row.GetShownName(), c.shownName);
            EXPECT_EQ(row.GetName(), c.fullName);
            EXPECT_EQ(row.GetToolTipText(), c.fullName);
            EXPECT_EQ(row.GetShownMac(), c.mac);
            EXPECT_EQ(row.GetShownAddress(), c.address);
            CString label;
            row.m_lblAddress.GetWindowText(label);
            EXPECT_EQ(label, c.address);
            EXPECT_EQ(row.IsOnWifi(), c.onWifi);
            EXPECT_EQ(row.IsBound(), c.bound);
            EXPECT_EQ(row.GetStatusIconId(), c.icon);
            EXPECT_FALSE(row.IsTicked());
        });
    }
    // The shown address keeps everything before the first colon that is not the first character.
    EXPECT_EQ(ShownCameraAddress(L"192.168.0.5:80:1"), L"192.168.0.5");
    // Nine characters stay whole; ten become the first six plus "...", as "Camera-1234" becomes
    // "Camera...".
    EXPECT_EQ(ShortCameraName(L"123456789"), L"123456789");
    EXPECT_EQ(ShortCameraName(L"1234567890"), L"123456...");
}

TEST_F(CameraList, ScrollingThreeCamerasByBarAndWheel) {
    // Three cameras with room for two rows: the bar shows and rows 0 and 1 are on view.
    w.Found({Text("A", "1", "198.18.0.10", "1", "0"), Text("B", "2", "198.18.0.11", "1", "0"),
             Text("C", "3", "198.18.0.12", "1", "0")});
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(w.VisibleRows(), (std::vector<int>{0, 1}));
    // Each expected view follows from the position the step before left, so the steps must stay in
    // this order.
    const struct {
        WORD code;
        std::vector<int> rows;
    } steps[] = {
        {SB_LINEDOWN, {1, 2}}, {SB_LINEDOWN, {2}},  // the bar stays at its end
        {SB_LINEUP, {0, 1}},   {SB_LINEUP, {0, 1}}, {SB_PAGEDOWN, {2}}, {SB_PAGEUP, {0, 1}},
        {SB_THUMBTRACK, {0, 1}}, {SB_THUMBPOSITION, {0, 1}}, {SB_ENDSCROLL, {0, 1}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.code);
        Scroll(s.code);
        EXPECT_EQ(w.VisibleRows(), s.rows);
    }
    // Scrolling moves the view without moving the focus off row 0.
    int focus = -1;
    w.OnUi([&] { focus = w.Page().GetFocusRow(); });
    EXPECT_EQ(focus, 0);

    // The wheel: exactly one notch either way, nothing else.
    const struct {
        int delta;
        std::vector<int> rows;
    } wheel[] = {{-120, {1, 2}}, {240, {1, 2}}, {-60, {1, 2}}, {120, {0, 1}}, {-240, {0, 1}}};
    for (const auto &s : wheel) {
        SCOPED_TRACE(s.delta);
        Wheel(s.delta);
        EXPECT_EQ(w.VisibleRows(), s.rows);
    }
    // A real notch goes to the focused row, which passes it on to the page.
    corvex::display::Event e;
    e.type = corvex::display::EventType::MouseWheel;
    e.window = corvex::win::DisplayWindowOf(w.Frame());
    e.x = 300;
    e.y = 220;
    e.wheel = -1;
    w.display_->Inject(e);
    EXPECT_TRUE(w.WaitUntil([&] { return w.Page().GetFirstRow() == 1; }, 30s));
}

TEST_F(CameraList, TwoCamerasNoBarOneCameraOneRow) {
    // Two cameras fit without the bar.
    w.Found({Text("A", "1", "198.18.0.10", "1", "0"), Text("B", "2", "198.18.0.11", "1", "0")});
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(w.VisibleRows(), (std::vector<int>{0, 1}));
    w.Settle();
    // The two rows sit at 56,118 and 56,150 of the page.
    w.OnUi([&] {
        for (int i = 0; i < 2; ++i) {
            CRect r;
            w.Page().Row(i).GetWindowRect(&r);
            w.Page().ScreenToClient(&r);
            // Each row is 595 wide and 32 high, so row 1 spans 56,150 to 651,182.
            EXPECT_EQ(r, CRect(56, 118 + 32 * i, 56 + 595, 150 + 32 * i));
        }
    });
    // The snapshot is saved only when CORVEX_SCREENSHOT_DIR is set.
    if (const char *dir = std::getenv("CORVEX_SCREENSHOT_DIR"))
        corvex::gfx::SavePng(w.Snapshot(), std::string(dir) + "/camera_list.png");
    // A new search with one camera leaves just that camera's row on view.
    w.Found({Text("A", "1", "198.18.0.10", "1", "0")});
    EXPECT_EQ(w.VisibleRows(), (std::vector<int>{0}));
}

TEST_F(CameraList, KeysDroppedAndEnterOutsideThePasswordStateDoesNothing) {
    w.Found({Text("A", "1", "198.18.0.10", "1", "0")});
    // Keys go through the display, so the page's key filter sees them as a user's keys would.
    for (int k : {corvex::display::key::kSpace, corvex::display::key::kEscape, corvex::display::key::kF1,
                  corvex::display::key::kReturn})
        w.Key(k);
    w.Settle();
    EXPECT_EQ(w.CurrentPage(), static_cast<UINT>(CNetwork::IDD));
    w.OnUi([&] {
        EXPECT_FALSE(w.Page().Row(0).IsTicked());  // Space never toggles the box
        EXPECT_EQ(g_hKeslWorker.load(), nullptr);  // no login started
        EXPECT_FALSE(w.Page().IsPasswordArea());
    });
}

} // namespace

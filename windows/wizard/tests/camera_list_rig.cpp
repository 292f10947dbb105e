// The camera list page against the simulated camera, in a private network of
// its own: the page searches, the user ticks a row and logs in, by real mouse
// and key input on the headless display.
#include <algorithm>
#include <ostream>
#include <string>

#include "tests/camera/simcam_fixture.h"
#include "windows/wizard/tests/camera_list_driver.h"

using namespace camera_list_test;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;

namespace {

std::string Camera(const std::string &id, int host, const std::string &more = {}) {
    return "camera " + id + "\naddress 198.18.0." + std::to_string(host) + "\n" + more;
}

// The message boxes of the camera list page and its rows: picture and button layout.
struct Message {
    UINT picture;
    int type;
};
constexpr Message kUnreachable{388, 0};    // the camera did not answer
constexpr Message kOtherSubnet{413, 0};    // camera and computer in different subnets
constexpr Message kMissingCamera{352, 2};  // the help link's advice, with Rescan
constexpr Message kBoundCamera{353, 1};    // bound to a cloud account: Close and the reset link
constexpr Message kResetCamera{366, 4};    // how to reset it: Rescan and Close

auto Login() {
    return [](const LogEntry &e) { return e.dir == "in" && e.kind == "login"; };
}
auto Internet() {
    return [](const LogEntry &e) { return e.dir == "in" && e.kind == "internet"; };
}
std::size_t Logins(const std::vector<LogEntry> &log) {
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), Login()));
}

class CameraListRig : public ::testing::Test {
protected:
    // Starts the camera, then shows the list page as the Back buttons of the
    // later pages do: the page searches by itself. Waits for the search's end.
    void Start(const std::string &scenario, int cameras) {
        cam_ = std::make_unique<SimCamera>(scenario);
        ASSERT_TRUE(w_.Ready());
        w_.UseConnectPage();
        w_.ShowList(1);
        ASSERT_TRUE(w_.WaitUntil([&] {
            return w_.Page().GetRowCount() == cameras && !g_bFrameDimmed && !g_hKeslWorker.load() &&
                   !::IsWindowVisible(w_.Page().m_picSpinner.m_hWnd);
        })) << "the search did not list " << cameras << " cameras";
        w_.Settle();
    }
    // Ticks (or unticks) a row's box with the mouse.
    void Tick(int row) {
        HWND box = nullptr;
        w_.OnUi([&] { box = w_.Page().Row(row).m_chkSelect.m_hWnd; });
        w_.Click(box, {12, 12});
    }
    bool LoggedIn() {
        return w_.WaitUntil([&] {
            return w_.Page().IsLoggedIn() && !g_bFrameDimmed && w_.Page().m_btnNext.IsWindowEnabled();
        });
    }
    bool PasswordAsked() {
        return w_.WaitUntil([&] {
            CNetwork &p = w_.Page();
            return p.IsPasswordArea() && p.GetPagePictureId() == 309u && !g_bFrameDimmed &&
                   ::IsWindowVisible(p.m_editPassword.m_hWnd) && ::GetFocus() == p.m_editPassword.m_hWnd &&
                   p.m_editPassword.GetWindowTextLength() == 0 && w_.BoxTypeHere() == -1;
        });
    }
    ::testing::AssertionResult BoxShows(Message want) {
        UINT picture = 0;
        int type = -1;
        if (w_.WaitUntil(
                [&] {
                    picture = w_.BoxPictureHere();
                    type = w_.BoxTypeHere();
                    return picture == want.picture && type == want.type;
                },
                60s))  // "not reachable" comes after ten silent tries of 2 s each
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "wanted message picture " << want.picture << " of type " << want.type
                                             << ", shown: picture " << picture << " of type " << type;
    }
    // Clicks a button of the message box shown now (IDOK or IDCANCEL).
    void ClickBox(int id) {
        HWND button = nullptr;
        w_.OnUi([&] {
            CMsgDlg *box = g_pActiveMsgBox;
            button = id == IDOK ? box->m_btnFirst.m_hWnd : box->m_btnSecond.m_hWnd;
        });
        w_.Click(button);
    }
    void Enter() { w_.Key(corvex::display::key::kReturn); }
    void Next() {
        HWND next = nullptr;
        w_.OnUi([&] { next = w_.Page().m_btnNext.m_hWnd; });
        w_.Click(next);
    }
    // The camera's log up to a fence, once no worker that could still send runs.
    std::vector<LogEntry> SentBehindTheWorker() {
        EXPECT_TRUE(w_.WaitUntil([] { return !g_hKeslWorker.load(); }));
        return cam_->Fence();
    }
    bool WrongPasswordShown() {
        return w_.WaitUntil([&] {
            return ::IsWindowVisible(w_.Page().m_lblWrongPassword.m_hWnd) && !g_bFrameDimmed;
        });
    }
    std::string Payload(const LogEntry &e) { return e.payload.substr(0, e.payload.find('\0')); }

    WizardDriver w_;
    std::unique_ptr<SimCamera> cam_;
};

// ---- the login table --------------------------------------------------------

enum class Kind {
    ProbeOkCable,      // the default credential works; Next: connection page
    ProbeOkWifi,       // the default credential works; Next: internet check
    TypedOkCable,      // refused, then the typed password: connection page
    TypedOkWifi,       // refused, then the typed password: internet check at once
    TypedRefused,      // refused twice: the red label
    ProbeOtherStatus,  // the probe answered 3: password area, no message
    ProbeSilent,       // no answer to the probe: picture 388, then the password area
    TypedSilent,       // no answer to the typed password: picture 388 only
};

struct LoginCase {
    const char *name;
    Kind kind;
    std::string camera;
};

void PrintTo(const LoginCase &c, std::ostream *os) { *os << c.name; }

class LoginResults : public CameraListRig, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginResults, AsTheTableSays) {
    const LoginCase &c = GetParam();
    Start(Camera("a", 10, c.camera), 1);
    const std::string address = cam_->Address("a");
    Tick(0);
    switch (c.kind) {
    case Kind::ProbeOkCable:
    case Kind::ProbeOkWifi: {
        ASSERT_TRUE(LoggedIn());
        w_.OnUi([&] {
            EXPECT_FALSE(w_.Page().IsPasswordArea());
            EXPECT_EQ(std::string(CStringA(g_strCameraIp).GetString()), address);
            EXPECT_EQ(g_strCameraPassword, L"kelpo");
        });
        auto logins = cam_->WaitForLogCount(Login(), 1);
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(Payload(logins[0]), "kelpo\rkelpo");
        Next();
        if (c.kind == Kind::ProbeOkCable) {
            EXPECT_TRUE(w_.WaitUntil([&] { return g_pMainFrame->CurrentPage() == 271u; }));
        } else {
            EXPECT_TRUE(cam_->WaitForLog(Internet()));
        }
        break;
    }
    case Kind::TypedOkCable:
    case Kind::TypedOkWifi:
    case Kind::TypedRefused: {
        ASSERT_TRUE(PasswordAsked());
        w_.Type(c.kind == Kind::TypedRefused ? "nope" : "s3cret");
        Enter();
        if (c.kind == Kind::TypedOkCable) {
            EXPECT_TRUE(w_.WaitUntil([&] { return g_pMainFrame->CurrentPage() == 271u; }));
            w_.OnUi([&] { EXPECT_EQ(g_strCameraPassword, L"s3cret"); });
        } else if (c.kind == Kind::TypedOkWifi) {
            EXPECT_TRUE(cam_->WaitForLog(Internet())) << "the internet check starts without another Next";
            // The connection page routes the answer: internet reached, no account yet.
            EXPECT_TRUE(w_.WaitUntil([&] { return g_pMainFrame->CurrentPage() == 263u; }, 60s));
        } else {
            EXPECT_TRUE(WrongPasswordShown());
            w_.OnUi([&] { EXPECT_TRUE(w_.Page().IsPasswordArea()); });
        }
        // (The internet check logs in first, with the password now in use.)
        auto logins = cam_->WaitForLogCount(Login(), 2);
        ASSERT_GE(logins.size(), 2u);
        EXPECT_EQ(Payload(logins[1]), c.kind == Kind::TypedRefused ? "kelpo\rnope" : "kelpo\rs3cret");
        break;
    }
    case Kind::ProbeOtherStatus:
        EXPECT_TRUE(PasswordAsked());
        break;
    case Kind::ProbeSilent:
        ASSERT_TRUE(BoxShows(kUnreachable));
        w_.OnUi([&] { EXPECT_FALSE(w_.Page().IsPasswordArea()); });
        Enter();
        EXPECT_TRUE(PasswordAsked());
        break;
    case Kind::TypedSilent:
        ASSERT_TRUE(PasswordAsked());
        w_.Type("s3cret");
        Enter();
        ASSERT_TRUE(BoxShows(kUnreachable));
        ClickBox(IDOK);
        EXPECT_TRUE(w_.WaitUntil([&] { return w_.BoxTypeHere() == -1 && !g_bFrameDimmed; }));
        w_.OnUi([&] {
            EXPECT_TRUE(w_.Page().IsPasswordArea());
            EXPECT_FALSE(::IsWindowVisible(w_.Page().m_lblWrongPassword.m_hWnd));
            EXPECT_TRUE(w_.Page().m_btnNext.IsWindowEnabled());
        });
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CameraList, LoginResults,
    ::testing::Values(LoginCase{"ProbeOkCable", Kind::ProbeOkCable, ""},
                      LoginCase{"ProbeOkWifi", Kind::ProbeOkWifi, "wifi yes\n"},
                      LoginCase{"TypedOkCable", Kind::TypedOkCable, "password s3cret\n"},
                      LoginCase{"TypedOkWifi", Kind::TypedOkWifi, "wifi yes\npassword s3cret\n"},
                      LoginCase{"TypedRefused", Kind::TypedRefused, "password s3cret\n"},
                      LoginCase{"ProbeOtherStatus", Kind::ProbeOtherStatus, "reply login info=3\n"},
                      LoginCase{"ProbeSilent", Kind::ProbeSilent, "reply login silence\n"},
                      LoginCase{"TypedSilent", Kind::TypedSilent, "reply login info=1\nreply login silence\n"}),
    [](const ::testing::TestParamInfo<LoginCase> &p) { return std::string(p.param.name); });

// ---- rows ---------------------------------------------------------------------

TEST_F(CameraListRig, TickingASecondRowUnticksTheFirst) {
    Start(Camera("a", 10) + Camera("b", 11), 2);
    Tick(0);
    ASSERT_TRUE(LoggedIn());
    Tick(1);
    // The first row is cleared as soon as the second is ticked, before its probe answers.
    w_.OnUi([&] {
        EXPECT_FALSE(w_.Page().Row(0).IsTicked());
        EXPECT_TRUE(w_.Page().Row(1).IsTicked());
    });
    ASSERT_TRUE(LoggedIn());
    w_.OnUi([&] { EXPECT_EQ(std::string(CStringA(g_strCameraIp).GetString()), cam_->Address("b")); });
    // Unticking clears the selection.
    Tick(1);
    EXPECT_TRUE(w_.WaitUntil([&] { return !w_.Page().Row(1).IsTicked() && g_strCameraIp.IsEmpty(); }));
    w_.OnUi([&] { EXPECT_FALSE(w_.Page().m_btnNext.IsWindowEnabled()); });
}

TEST_F(CameraListRig, AnAddressWithAPortCanBeChosenAnotherSubnetCannot) {
    // "b" says it is at 10.20.30.40, in no subnet of the computer's; a camera
    // that answers no search owns that address, so that a request sent
    // there would reach the log rather than fail for want of a route.
    Start(Camera("a", 10, "device_text Porty\\r02:11:22:33:44:55\\r198.18.0.10:80\\r1\\r0\\r80\n") +
              Camera("b", 11, "device_text Faraway\\r02:11:22:33:44:66\\r10.20.30.40\\r1\\r0\\r80\n") +
              "camera faraway\naddress 10.20.30.40\nreply search silence\n",
          2);
    Tick(0);
    ASSERT_TRUE(LoggedIn());
    w_.OnUi([&] { EXPECT_EQ(g_strCameraIp, L"198.18.0.10"); });
    auto logins = cam_->WaitForLogCount(Login(), 1);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].dst, "198.18.0.10");

    Tick(1);
    ASSERT_TRUE(BoxShows(kOtherSubnet));
    w_.OnUi([&] { EXPECT_FALSE(w_.Page().Row(1).IsTicked()); });
    ClickBox(IDOK);
    EXPECT_TRUE(w_.WaitUntil([&] { return w_.BoxTypeHere() == -1 && !g_bFrameDimmed; }));
    // The camera ticked before stays the selected one.
    w_.OnUi([&] { EXPECT_TRUE(w_.Page().Row(0).IsTicked()); });
    EXPECT_EQ(Logins(SentBehindTheWorker()), 1u) << "no request for a camera of another subnet";
}

// ---- the bound camera --------------------------------------------------------

TEST_F(CameraListRig, BoundCameraCloseGoesOnWithIt) {
    Start(Camera("a", 10, "cloud yes\n"), 1);
    Tick(0);
    ASSERT_TRUE(BoxShows(kBoundCamera));
    EXPECT_EQ(Logins(SentBehindTheWorker()), 0u) << "no request before the user decides";
    ClickBox(IDOK);
    ASSERT_TRUE(LoggedIn());
    w_.OnUi([&] { EXPECT_EQ(g_bCameraBound, 1); });
}

TEST_F(CameraListRig, BoundCameraEscapeThenRescanSearchesAgain) {
    Start(Camera("a", 10, "cloud yes\n"), 1);
    Tick(0);
    ASSERT_TRUE(BoxShows(kBoundCamera));
    w_.Key(corvex::display::key::kEscape);  // the reset link's answer
    ASSERT_TRUE(BoxShows(kResetCamera));
    const auto searchesBefore = cam_->Log().size();
    ClickBox(IDOK);  // Rescan
    EXPECT_TRUE(w_.WaitUntil([&] { return w_.BoxTypeHere() == -1 && g_hKeslWorker.load() != nullptr; }));
    w_.OnUi([&] {
        EXPECT_EQ(g_bCameraBound, 0);
        EXPECT_EQ(g_bCameraOnWifi, 0);
        EXPECT_FALSE(w_.Page().Row(0).IsTicked());
    });
    EXPECT_TRUE(w_.WaitUntil([&] { return w_.Page().GetRowCount() == 1 && !g_bFrameDimmed && !g_hKeslWorker.load(); }));
    EXPECT_GT(cam_->Log().size(), searchesBefore);
    EXPECT_EQ(Logins(SentBehindTheWorker()), 0u);
}

TEST_F(CameraListRig, BoundCameraResetLinkThenCloseGoesOnWithIt) {
    Start(Camera("a", 10, "cloud yes\n"), 1);
    Tick(0);
    ASSERT_TRUE(BoxShows(kBoundCamera));
    ClickBox(IDCANCEL);  // the hot spot over the reset link
    ASSERT_TRUE(BoxShows(kResetCamera));
    ClickBox(IDCANCEL);  // Close
    ASSERT_TRUE(LoggedIn());
    w_.OnUi([&] { EXPECT_EQ(g_bCameraBound, 1); });
}

// ---- the help link -----------------------------------------------------------

TEST_F(CameraListRig, HelpLinkShowsAdviceThenSearchesAgain) {
    Start(Camera("a", 10), 1);
    HWND link = nullptr;
    w_.OnUi([&] { link = w_.Page().m_lnkHelp.m_hWnd; });
    w_.Click(link);
    ASSERT_TRUE(BoxShows(kMissingCamera));
    w_.OnUi([&] { EXPECT_TRUE(g_bFrameDimmed); });
    Enter();
    EXPECT_TRUE(w_.WaitUntil([&] { return w_.BoxTypeHere() == -1 && g_hKeslWorker.load() != nullptr; }));
    EXPECT_TRUE(w_.WaitUntil([&] { return w_.Page().GetRowCount() == 1 && !g_bFrameDimmed && !g_hKeslWorker.load(); }));
}

} // namespace

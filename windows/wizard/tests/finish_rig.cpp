// The whole wizard against the simulated camera in the rig's private network,
// walked by the scripted walk: a camera on its cable to Wi-Fi and a new cloud
// account, a typed password the camera refuses, a camera on Wi-Fi and bound
// already, and no cloud. And the completion page's own traffic: the rename
// (accepted, refused, unanswered) and the link back to the camera list.
#include "windows/wizard/finish_dlg.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings.h"
#include "tests/camera/simcam_fixture.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/finish_sandbox.h"
#include "windows/wizard/tests/wizard_run.h"
#include "windows/wizard/wizard_walk.h"

using namespace corvex;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool Is(const LogEntry &e, const char *kind) { return e.dir == "in" && e.kind == kind; }

// Whether a Wi-Fi set-up or a cloud command reached the camera before the
// fence, once the walk's last worker has ended.
bool SentWifiOrCloud(const SimCamera &cam) {
    corvex::harness::WaitForKeslWorker();
    EXPECT_EQ(g_hKeslWorker.load(), nullptr) << "a worker still runs";
    for (const LogEntry &e : cam.Fence())
        if (Is(e, "wifi_set") || Is(e, "cloud")) return true;
    return false;
}

using Sandbox = corvex::testing::FinishSandbox;

// The share of the preview's pixels that are red (top half) and blue (bottom
// half) as the simulated camera paints its frames.
struct Picture {
    double redTop = 0, blueBottom = 0;
};
Picture LookAtPreview(const gfx::Surface &frame, const RECT &preview) {
    Picture p;
    int top = 0, bottom = 0, redTop = 0, blueBottom = 0;
    for (int y = preview.top + 4; y < preview.bottom - 4; y += 3)
        for (int x = preview.left + 4; x < preview.right - 4; x += 3) {
            gfx::Color c = frame.ColorAt(x, y);
            bool upper = y < (preview.top + preview.bottom) / 2 - 10, lower = y > (preview.top + preview.bottom) / 2 + 10;
            if (upper) {
                ++top;
                redTop += c.r > 180 && c.g < 90 && c.b < 90;
            } else if (lower) {
                ++bottom;
                blueBottom += c.b > 180 && c.r < 90 && c.g < 90;
            }
        }
    p.redTop = top ? double(redTop) / top : 0;
    p.blueBottom = bottom ? double(blueBottom) / bottom : 0;
    return p;
}

class Walk : public ::testing::Test {
protected:
    // stops: the walk is to stop on the way (its error is kept).
    bool Run(const walk::Plan &plan, bool stops = false) {
        walk::Walker walker([this](const display::Event &e) { w_.display_->Inject(e); }, w_.DoneFlag(), w_.Frame());
        walker.report = [this](const std::string &line) { lines_.push_back(line); };
        walker.onPage = [&](UINT page, int code) {
            pages_.emplace_back(page, code);
            if (page == 281 && livePicture_) {
                // The viewer shows the camera's frames in the preview window.
                RECT preview{};
                walker.Sync([&] {
                    CFinish &finish = g_pMainFrame->m_pageFinish;
                    ::GetWindowRect(finish.m_preview.m_hWnd, &preview);
                    RECT frame{};
                    ::GetWindowRect(g_pMainFrame->m_hWnd, &frame);
                    ::OffsetRect(&preview, -frame.left, -frame.top);
                });
                bool live = false;
                Picture seen;
                for (auto end = std::chrono::steady_clock::now() + 30s; !live;) {
                    seen = LookAtPreview(w_.Snapshot(w_.Frame()), preview);
                    live = seen.redTop > 0.8 && seen.blueBottom > 0.8;
                    if (live || std::chrono::steady_clock::now() >= end) break;
                    std::this_thread::sleep_for(100ms);
                }
                EXPECT_TRUE(live) << "red above: " << seen.redTop << ", blue below: " << seen.blueBottom;
                WizardRun::SaveShot(w_.Snapshot(w_.Frame()), "walk-completion-live.png");
                livePicture_ = false;  // once
            }
        };
        bool ok = walker.Walk(plan);
        error_ = walker.Error();
        if (!ok && !stops) ADD_FAILURE() << walker.Error() << "\n" << AllLines();
        return ok;
    }
    bool Said(const std::string &line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
    std::string AllLines() const {
        std::string all;
        for (auto &l : lines_) all += l + "\n";
        return all;
    }
    std::vector<UINT> Pages() const {
        std::vector<UINT> out;
        for (auto &p : pages_)
            if (out.empty() || out.back() != p.first) out.push_back(p.first);
        return out;
    }
    int CodeOf(UINT page) const {
        for (auto &p : pages_)
            if (p.first == page) return p.second;
        return -100;
    }

    Sandbox box_;
    WizardRun w_;
    std::vector<std::string> lines_;
    std::string error_;
    std::vector<std::pair<UINT, int>> pages_;
    bool livePicture_ = false;
};

// A camera on its cable whose password is not the default.
constexpr char kCabledHall[] = "camera a\naddress 198.18.0.10\nname Hall\npassword s3cret\n";

// The camera's password typed, then on to Wi-Fi.
walk::Plan TypedToWifi(const std::string &cameraPassword) {
    walk::Plan plan;
    plan.cameraPassword = cameraPassword;
    plan.wifiNetwork = "Corvex-Home";
    plan.wifiPassword = "home-wifi-1";
    return plan;
}

} // namespace

// (a) A camera on its cable whose password is not the default: the typed
// password, the move to Wi-Fi, a new account, the unplug page, the live
// picture, a rename, Finish.
TEST_F(Walk, CabledCameraToWifiAndANewAccount) {
    SimCamera cam(kCabledHall);
    walk::Plan plan = TypedToWifi("s3cret");
    plan.cloud = walk::Plan::Cloud::SignUp;
    plan.newName = "Hall Camera";
    livePicture_ = true;
    ASSERT_TRUE(Run(plan));
    EXPECT_EQ(Pages(), (std::vector<UINT>{262, 261, 162, 271, 263, 385, 281}));
    EXPECT_TRUE(Said("  the camera took the typed password")) << AllLines();
    EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [](const std::string &l) { return l.rfind("  live picture: top ", 0) == 0; }))
        << AllLines();
    EXPECT_EQ(CodeOf(385), 1);
    EXPECT_EQ(CodeOf(281), 1);

    auto logins = cam.WaitForLogCount([](const LogEntry &e) { return Is(e, "login"); }, 2);
    ASSERT_GE(logins.size(), 2u);
    EXPECT_EQ(logins[0].Text(), "kelpo\rkelpo");
    EXPECT_EQ(logins[1].Text(), "kelpo\rs3cret");
    auto wifi = cam.WaitForLog([](const LogEntry &e) { return Is(e, "wifi_set"); });
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->Text(), "Corvex-Home\rhome-wifi-1");
    auto cloud = cam.WaitForLogCount([](const LogEntry &e) { return Is(e, "cloud"); }, 2);
    ASSERT_EQ(cloud.size(), 2u);
    EXPECT_EQ(cloud[0].Text().rfind("REGISTER", 0), 0u);
    EXPECT_EQ(cloud[1].Text().rfind("BIND", 0), 0u);
    auto rename = cam.WaitForLog([](const LogEntry &e) { return Is(e, "rename"); });
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->Text(), "dev_name Hall Camera");
    EXPECT_EQ(rename->type, 1);
    EXPECT_EQ(rename->subType, 0x00);
    EXPECT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "out" && e.kind == "rename" && e.replyInfo == 0; }));

    EXPECT_TRUE(fs::exists(box_.Shortcut()));
    EXPECT_EQ(box_.Opened(), "http://cloud.velmora.example\n");
    EXPECT_EQ(g_pCameraPlugin, nullptr);
}

// A typed password the camera refuses stops the walk on the camera list,
// with the refusal as its report; nothing goes on to the camera.
TEST_F(Walk, TypedPasswordRefusedStopsOnTheCameraList) {
    SimCamera cam(kCabledHall);
    EXPECT_FALSE(Run(TypedToWifi("s3cret-not"), true));
    EXPECT_EQ(error_, "the camera refused the typed password") << AllLines();
    EXPECT_FALSE(Said("  the camera took the typed password")) << AllLines();
    auto logins = cam.WaitForLogCount([](const LogEntry &e) { return Is(e, "login"); }, 2);
    ASSERT_GE(logins.size(), 2u);
    EXPECT_EQ(logins[1].Text(), "kelpo\rs3cret-not");
    EXPECT_FALSE(SentWifiOrCloud(cam));
}

// (b) A camera on Wi-Fi and bound already goes straight to the completion page.
TEST_F(Walk, CameraOnWifiAndBoundGoesToTheEnd) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Garden\nwifi yes\ncloud yes\nweb_port 8080\n");
    walk::Plan plan;
    plan.keepShortcut = false;
    ASSERT_TRUE(Run(plan));
    EXPECT_EQ(Pages(), (std::vector<UINT>{262, 261, 162, 281}));
    EXPECT_EQ(CodeOf(281), 2);
    EXPECT_FALSE(SentWifiOrCloud(cam));
    EXPECT_FALSE(fs::exists(box_.Shortcut()));  // unticked: no file, the portal still opens
    EXPECT_EQ(box_.Opened(), "http://cloud.velmora.example\n");
}

// (c) No cloud: the cable stays, the account is declined, no shortcut, no portal.
TEST_F(Walk, NoCloudKeepsTheCableAndOpensNothing) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n");
    walk::Plan plan;
    plan.cloud = walk::Plan::Cloud::None;
    ASSERT_TRUE(Run(plan));
    EXPECT_EQ(Pages(), (std::vector<UINT>{262, 261, 162, 271, 263, 281}));
    EXPECT_EQ(CodeOf(281), 0);
    EXPECT_FALSE(SentWifiOrCloud(cam));
    EXPECT_FALSE(fs::exists(box_.Shortcut()));
    EXPECT_EQ(box_.Opened(), "");
}

// ---- the completion page's own traffic ---------------------------------------

namespace {

class FinishRig : public ::testing::Test {
protected:
    void Show(int code) {
        w_.Sync([&] {
            g_strCameraIp = L"198.18.0.10";
            g_strCameraName = L"Hall";
            g_strCameraPassword = L"kelpo";
            g_strCloudAccount = L"ann@example.com";
            page_ = &g_pMainFrame->m_pageFinish;
            g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 281, code);
        });
        w_.Settle();
    }
    void ClickCenter(const CWnd &wnd) {
        CRect r;
        w_.Sync([&] {
            wnd.GetWindowRect(&r);
            page_->ScreenToClient(&r);
        });
        w_.Click(page_->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
        w_.Settle();
    }
    CString LabelText() {
        CString t;
        w_.Sync([&] { page_->m_lblName.GetWindowText(t); });
        return t;
    }
    void Rename(const std::string &name) {
        ClickCenter(page_->m_btnEditName);
        for (char c : name) {
            display::Event e;
            e.type = display::EventType::Text;
            e.text = std::string(1, c);
            w_.display_->Inject(e);
        }
        w_.Settle();
        w_.Key(display::key::kReturn);  // Enter confirms while the confirm button shows
    }
    CMsgDlg *Box(std::chrono::milliseconds limit = 30s) {
        CMsgDlg *box = nullptr;
        w_.WaitUntil(
            [&] {
                box = g_pActiveMsgBox && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd) ? g_pActiveMsgBox : nullptr;
                return box != nullptr;
            },
            limit);
        return box;
    }

    WizardRun w_;
    CFinish *page_ = nullptr;
};

} // namespace

TEST_F(FinishRig, RenameTheCameraAccepts) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n");
    Show(1);
    Rename("Porch ");
    auto e = cam.WaitForLog([](const LogEntry &l) { return Is(l, "rename"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Text(), "dev_name Porch");  // the trailing space goes
    ASSERT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed && !g_hKeslWorker.load(); }));
    EXPECT_EQ(LabelText(), L"Porch");
    w_.Sync([&] { EXPECT_EQ(page_->m_strName, L"Porch"); });
}

// A rename confirmed by Enter hides the name field and takes the keyboard
// off it, as the confirm button does: its focus frame goes, and typed keys
// no longer reach the hidden field. The frame's place looks as after a
// rename confirmed by the button.
TEST_F(FinishRig, RenameByEnterTakesTheKeyboardOffTheHiddenField) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n");
    Show(1);
    auto renamed = [&](std::size_t n) {
        EXPECT_EQ(cam.WaitForLogCount([](const LogEntry &l) { return Is(l, "rename"); }, n).size(), n);
        EXPECT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed && !g_hKeslWorker.load(); }));
        w_.Settle();
    };
    // The name's place, with room around it for the field's focus frame.
    CRect area;
    w_.Sync([&] {
        page_->m_lblName.GetWindowRect(&area);
        page_->ScreenToClient(&area);
    });
    area = CRect(area.left - 10, area.top - 10, area.right + 10, area.bottom + 25);
    auto frameArea = [&] {
        gfx::Surface shot = w_.Snapshot(w_.Frame());
        std::vector<std::uint32_t> pixels;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) pixels.push_back(shot.Pixel(x, 71 + y));
        return pixels;
    };
    // By the confirm button first.
    ClickCenter(page_->m_btnEditName);
    ClickCenter(page_->m_btnConfirm);
    renamed(1);
    const auto byButton = frameArea();

    Rename("");  // the same name again, confirmed by Enter
    renamed(2);
    HWND focus = nullptr;
    w_.Sync([&] {
        focus = ::GetFocus();
        EXPECT_FALSE(::IsWindowVisible(page_->m_editName.m_hWnd));
        EXPECT_NE(focus, page_->m_editName.m_hWnd) << "the hidden field keeps the keyboard";
        EXPECT_TRUE(::IsChild(page_->m_hWnd, focus) && ::IsWindowVisible(focus)) << "no control of the page has it";
    });
    EXPECT_TRUE(frameArea() == byButton) << "the field's focus frame stays drawn";
    for (char c : std::string("zz")) {
        display::Event e;
        e.type = display::EventType::Text;
        e.text = std::string(1, c);
        w_.display_->Inject(e);
    }
    w_.Settle();
    CString text;
    w_.Sync([&] { page_->m_editName.GetWindowText(text); });
    EXPECT_EQ(text, CString(L"Hall"));
}

// A refusal and silence both leave the camera's old name on the page; only
// silence says that the camera could not be reached.
TEST_F(FinishRig, RefusedRenamePutsTheOldNameBack) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\nreply rename info=1\n");
    Show(1);
    Rename("Porch");
    ASSERT_TRUE(cam.WaitForLog([](const LogEntry &l) { return Is(l, "rename"); }));
    ASSERT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed && !g_hKeslWorker.load(); }));
    EXPECT_EQ(LabelText(), L"Hall");
    w_.Sync([&] {
        EXPECT_EQ(page_->m_strName, L"Hall");
        EXPECT_EQ(g_pActiveMsgBox, nullptr);
        EXPECT_EQ(page_->m_nLastMessage, 0u);
    });
}

TEST_F(FinishRig, SilentCameraShowsTheUnreachableMessage) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\nreply rename silence\n");
    Show(2);
    Rename("Porch");
    CMsgDlg *box = Box(90s);  // ten silent tries of 2 s each come first
    ASSERT_NE(box, nullptr);
    w_.Sync([&] {
        EXPECT_EQ(page_->m_nLastMessage, 388u);
        EXPECT_EQ(page_->m_strName, L"Hall");
        EXPECT_TRUE(g_bFrameDimmed);
    });
    EXPECT_EQ(LabelText(), L"Hall");
    w_.Key(display::key::kReturn);
    EXPECT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed && !g_pActiveMsgBox; }));
}

// The reset link: Close leaves the page and its viewer; Enter releases the
// viewer and shows the camera list, which searches again.
TEST_F(FinishRig, ResetLinkClosedStaysAndEnterGoesBackToTheList) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\nwifi yes\ncloud yes\n");
    Show(2);
    CCameraPlugin *viewer = nullptr;
    w_.Sync([&] { viewer = g_pCameraPlugin; });
    ASSERT_NE(viewer, nullptr);
    ClickCenter(page_->m_lblAccount);
    CMsgDlg *box = Box();
    ASSERT_NE(box, nullptr);
    w_.Sync([&] { EXPECT_EQ(page_->m_nLastMessage, 396u); });
    w_.Click(box->m_btnSecond.m_hWnd, 20, 10);  // Close
    ASSERT_TRUE(w_.WaitUntil([] { return g_pActiveMsgBox == nullptr; }));
    w_.Sync([&] {
        EXPECT_EQ(g_pMainFrame->CurrentPage(), 281u);
        EXPECT_EQ(g_pCameraPlugin, viewer);
    });

    ClickCenter(page_->m_lblAccount);
    ASSERT_NE(Box(), nullptr);
    w_.Key(display::key::kReturn);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 162; }));
    w_.Sync([&] { EXPECT_EQ(g_pCameraPlugin, nullptr); });
    EXPECT_TRUE(cam.WaitForLog([](const LogEntry &l) { return Is(l, "search"); }));
    // Shown again, the page makes one viewer afresh.
    ASSERT_TRUE(w_.WaitUntil([] { return !g_hKeslWorker.load() && !g_bFrameDimmed; }, 30s));
    Show(2);
    w_.Sync([&] { EXPECT_NE(g_pCameraPlugin, nullptr); });
}

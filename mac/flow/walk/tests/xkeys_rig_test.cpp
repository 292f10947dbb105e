// Corvexmac in a real window, typed into as a person types: the wizard runs
// in this process on an X server of the test's own without a window manager
// (xvfb-run), in the private network against the simulated camera. The
// scripted walk only brings it to a page; every character checked here goes
// through the X server's keyboard (XTEST) in the layout the server has, and
// what a field holds is read on the wizard's own thread.
//   - the login page's camera password and the connection page's Wi-Fi
//     password and network name: every printable ASCII character (US
//     layout), the keypad with Num Lock, a German layout's punctuation,
//     umlauts, sharp s and AltGr+Q; a password with punctuation as the
//     camera gets it;
//   - the focus: keys still reach the focused field after the Wi-Fi list's
//     pop-up closed, after an alert was closed by a key or its button, and
//     after the modal terms window closed by its title bar's close button
//     or by the manager's Alt+F4;
//   - the terms window under a window manager (openbox) stays above the
//     wizard when the wizard's title bar is clicked; without one it draws
//     its own close button.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mac/cloud/QVIpcCloudLoginViewController.h"
#include "mac/cloud/QVIpcMerivaneTermWindowController.h"
#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVAppMainNib.h"
#include "mac/flow/QVIpcConnectionConfigViewController.h"
#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/flow/walk/QVFlowWalk.h"
#include "mac/flow/walk/QVLoginConnectionWalk.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "platform/display/display.h"
#include "platform/display/session.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"
#include "platform/loop/loop.h"
#include "tests/camera/simcam_fixture.h"
#include "platform/display/tests/window_manager.h"

// Xlib last: its macros would rename the layers' own names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef FocusIn
#undef FocusOut

namespace {

using namespace std::chrono_literals;
using corvex::macwalk::SetupOutcome;
using corvex::macwalk::SetupPlan;
using corvex::macwalk::Walker;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;

// The camera's own password: punctuation of every kind a US keyboard has
// (30 characters, one under the login page's limit).
constexpr char kCameraPassword[] = "P@ss-w0rd!#$%&*()_+{}[]|;:',.?";

// Every printable ASCII character, space to tilde.
std::string PrintableAscii()
{
    std::string all;
    for (char c = ' '; c <= '~'; ++c) all += c;
    return all;
}

// A German layout's own characters and punctuation: the umlauts and sharp
// s, shifted digits, the keys right of the letters, the 102nd key, and the
// AltGr level (@ on Q, the brackets on 7 to 0, the backslash on sharp s,
// the euro sign on E). The first eight as a person checked them by hand.
constexpr char kGerman[] = "Gä-ü.1@xöÖÄÜß?!\"§$%&/()=,;:_<>|#'+*~{[]}\\€µ";

// The text cut into pieces of at most n characters (code points).
std::vector<std::string> Pieces(const std::string &utf8, std::size_t n)
{
    std::vector<std::string> out;
    std::size_t count = n;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (starts && count == n) {
            out.emplace_back();
            count = 0;
        }
        if (starts) ++count;
        out.back() += utf8[i];
    }
    return out;
}

std::size_t CodePoints(const std::string &utf8)
{
    std::size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The wizard started in a real window of the X server DISPLAY names, its
// welcome page on screen; one display for the process.
std::shared_ptr<QVAppDelegate> StartWizard()
{
    static const bool once = [] {
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        auto display = corvex::display::OpenProgramWindow("macflow_xkeys_rig_tests");
        if (!display) return false;
        corvex::display::Display::Install(std::move(display));
        // The window closed at each test's end must not end the process.
        NSApplication::setTerminationHandler([](int) {});
        return true;
    }();
    if (!once) return nullptr;
    auto delegate = std::dynamic_pointer_cast<QVAppDelegate>(QVAppLoadMainNib());
    if (!delegate) return nullptr;
    auto app = NSApplication::sharedApplication();
    app->setDelegate(delegate);
    static bool launched = false;
    if (!launched) {
        launched = true;
        app->finishLaunching();
    } else {
        delegate->applicationDidFinishLaunching(NSNotification("NSApplicationDidFinishLaunchingNotification", app));
    }
    return delegate;
}

using Field = std::function<std::shared_ptr<NSTextField>()>;

class XKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kb.Ok()) << "no X server with XTEST at DISPLAY";
        ASSERT_TRUE(kb.SetLayout("us"));
        delegate = StartWizard();
        ASSERT_TRUE(delegate) << "the wizard did not start in a real window";
    }
    void TearDown() override
    {
        if (delegate && delegate->window()) delegate->window()->close();
    }

    // Turns the wizard's loop (this is its main thread) until pred holds; the
    // limit only ends a hang. Much of what is awaited is the X server's or
    // the manager's (a frame, a place, the active window, the input focus),
    // and no event of the wizard's need come when it changes: the loop turns
    // every 10 ms besides, so that pred is asked again.
    template <class P>
    bool Until(P pred, std::chrono::milliseconds limit = 30s)
    {
        auto &loop = corvex::loop::Loop::Current();
        const corvex::loop::TimerId tick = loop.AddTimer(10ms, [] {}, 10ms);
        const bool held = loop.RunUntil(pred, corvex::loop::Clock::now() + limit);
        loop.CancelTimer(tick);
        return held;
    }

    // Runs the walk's steps on a thread of their own while this thread turns
    // the loop (the walker reads the wizard through the main queue); its
    // lines go to the output.
    bool Walk(const std::function<bool(Walker &)> &steps)
    {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread thread([&] {
            Walker walker{Walker::Inject()};
            walker.report = [](const std::string &line) { std::printf("walk: %s\n", line.c_str()); };
            ok = steps(walker);
            done = true;
            dispatch_async(dispatch_get_main_queue(), [] {});  // wakes the loop
        });
        corvex::loop::Loop::Current().RunUntil([&] { return done.load(); });
        thread.join();
        return ok;
    }
    // From the welcome page through the search to the login page's list,
    // then on through the login and connection pages to the plan's stop.
    bool WalkTo(const SetupPlan &plan)
    {
        return Walk([&](Walker &walker) {
            SetupOutcome outcome;
            return walker.Walk({}) && corvex::macwalk::WalkLoginAndConnection(walker, plan, outcome);
        });
    }

    int Page() const { return delegate->currentViewController() ? static_cast<int>(delegate->currentViewIndex()) : -1; }
    template <class P>
    std::shared_ptr<P> Current() const
    {
        return std::dynamic_pointer_cast<P>(delegate->currentViewController());
    }

    // Whose window has the X input focus: its id and title, and whether it
    // is the wizard's main window.
    std::string FocusName() const
    {
        const unsigned long w = kb.FocusWindow();
        if (w == 0) return "none";
        if (w == 1) return "PointerRoot";
        char id[32];
        std::snprintf(id, sizeof id, "window 0x%lx", w);
        const std::string title = kb.WindowTitle(w);
        std::string name = std::string(id) + (title.empty() ? " (untitled)" : " \"" + title + "\"");
        if (!title.empty() && delegate && delegate->window() && title == delegate->window()->title().UTF8String())
            name += ", the wizard's main window";
        return name;
    }
    // The manager made the client active and the X input focus is on it, as
    // a person sees before typing. The manager's word alone can be stale: it
    // sets _NET_ACTIVE_WINDOW when it reads the FocusIn of the window it
    // focused, and a busy manager may not have read the last one yet, so
    // that the word still names the window that had the focus before.
    ::testing::AssertionResult Activated(const corvex::xtest::WindowManager &wm, unsigned long window,
                                         const std::string &what)
    {
        if (Until([&] { return wm.Active() == window && kb.FocusWindow() == window; }))
            return ::testing::AssertionSuccess();
        char active[32];
        std::snprintf(active, sizeof active, "0x%lx", wm.Active());
        return ::testing::AssertionFailure() << what << " is not active (the manager's active window: " << active
                                             << ", X input focus: " << FocusName() << ")";
    }
    static std::string Holds(const Field &field)
    {
        auto f = field();
        return f ? f->stringValue().UTF8String() : std::string("(no field)");
    }

    // A person's keys (type) into the focused field, then the field awaited
    // to hold want; then one more letter as a fence: once it stands right
    // behind want, nothing typed before it can still arrive. The fence is
    // taken back with BackSpace.
    ::testing::AssertionResult Typed(const Field &field, const std::function<bool()> &type, const std::string &want,
                                     const std::string &what)
    {
        if (!type()) return ::testing::AssertionFailure() << what << ": the keys could not be typed";
        kb.Sync();
        auto fails = [&](const char *when) {
            return ::testing::AssertionFailure()
                   << what << ": the field holds \"" << Holds(field) << "\", not \"" << want << "\" " << when
                   << " (X input focus: " << FocusName() << ")";
        };
        if (!Until([&] { return Holds(field) == want; })) return fails("after the keys");
        if (!kb.Type("Z") || !Until([&] { return Holds(field) == want + "Z"; })) return fails("then a fence letter");
        kb.Key(XK_BackSpace);
        kb.Sync();
        if (!Until([&] { return Holds(field) == want; })) return fails("after the fence's BackSpace");
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult TypedText(const Field &field, const std::string &text, const std::string &what)
    {
        std::string error;
        const bool typed = kb.Type(text, &error);
        if (!typed) return ::testing::AssertionFailure() << what << ": no key types " << error;
        return Typed(field, [] { return true; }, text, what);
    }
    // Empties the focused field by keys: BackSpace and Delete as often as it
    // has characters, wherever the caret stands.
    ::testing::AssertionResult Cleared(const Field &field)
    {
        const std::size_t n = CodePoints(Holds(field));
        for (std::size_t i = 0; i < n; ++i) kb.Key(XK_BackSpace);
        for (std::size_t i = 0; i < n; ++i) kb.Key(XK_Delete);
        kb.Sync();
        if (Until([&] { return Holds(field).empty(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "BackSpace and Delete left \"" << Holds(field)
                                             << "\" (X input focus: " << FocusName() << ")";
    }

    // Every printable ASCII character (US layout), the keypad with Num Lock
    // on, a German layout's characters, in pieces of at most `longest`
    // characters (the field's limit, less the fence letter), each piece into
    // the emptied field.
    void TypeEverything(const Field &field, std::size_t longest)
    {
        for (const std::string &piece : Pieces(PrintableAscii(), longest)) {
            ASSERT_TRUE(Cleared(field));
            EXPECT_TRUE(TypedText(field, piece, "US layout"));
        }
        ASSERT_TRUE(Cleared(field));
        ASSERT_TRUE(kb.SetNumLock(true));
        const std::vector<std::pair<unsigned long, char>> keypad{
            {XK_KP_0, '0'}, {XK_KP_1, '1'}, {XK_KP_2, '2'}, {XK_KP_3, '3'}, {XK_KP_4, '4'},
            {XK_KP_5, '5'}, {XK_KP_6, '6'}, {XK_KP_7, '7'}, {XK_KP_8, '8'}, {XK_KP_9, '9'},
            {XK_KP_Divide, '/'}, {XK_KP_Multiply, '*'}, {XK_KP_Subtract, '-'}, {XK_KP_Add, '+'}, {XK_KP_Decimal, '.'}};
        std::string keypadText;
        for (const auto &[key, c] : keypad) keypadText += c;
        EXPECT_TRUE(Typed(field, [&] {
            bool ok = true;
            for (const auto &[key, c] : keypad) ok = kb.Key(key) && ok;
            return ok;
        }, keypadText, "keypad, Num Lock on"));
        ASSERT_TRUE(kb.SetLayout("de"));
        for (const std::string &piece : Pieces(kGerman, longest)) {
            ASSERT_TRUE(Cleared(field));
            EXPECT_TRUE(TypedText(field, piece, "German layout"));
        }
        ASSERT_TRUE(kb.SetLayout("us"));
        ASSERT_TRUE(Cleared(field));
    }

    // Where the window's content starts on the X screen.
    virtual corvex::gfx::Point ContentOrigin(const NSWindowRef &window) const
    {
        return window->displayWindow()->Position();
    }
    // Where a point of a view (its own coordinates) is on the X screen: its
    // window's place plus the pixel in the window (main thread).
    std::pair<int, int> OnScreen(const NSViewRef &view, NSPoint local) const
    {
        const NSPoint inWindow = view->convertPointToView(local, nullptr);
        int px = 0, py = 0;
        view->window()->pixelForPoint(inWindow, px, py);
        const corvex::gfx::Point at = ContentOrigin(view->window());
        return {at.x + px, at.y + py};
    }
    // A person's click through the X server on a point of the view (x and y
    // as parts of its width and height).
    void ClickOn(const NSViewRef &view, double x = 0.5, double y = 0.5)
    {
        ASSERT_TRUE(view && view->window());
        const NSRect b = view->bounds();
        const auto [sx, sy] = OnScreen(view, NSMakePoint(b.origin.x + b.size.width * x, b.origin.y + b.size.height * y));
        kb.Click(sx, sy);
        kb.Sync();
    }

    corvex::xtest::Keyboard kb;
    std::shared_ptr<QVAppDelegate> delegate;
};

// ---- the login page --------------------------------------------------------------

// Camera a refuses the factory credential (its own password is
// kCameraPassword); camera far lies outside the computer's subnet, so that
// picking it raises an alert.
std::string LoginCameras()
{
    return std::string("camera a\naddress 198.18.0.10\nmac 02:C0:00:00:00:0A\npassword ") + kCameraPassword +
           "\ncamera far\naddress 10.9.8.7\nmac 02:C0:0A:09:08:07\n";
}

// The login page with camera a's credential fields shown (it refused the
// factory credential), its password field focused.
class XKeysLogin : public XKeys {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(XKeys::SetUp());
        cam = std::make_unique<SimCamera>(LoginCameras());
        SetupPlan plan;
        plan.camera = "a";
        plan.stopAt = SetupPlan::Stop::LoginProbed;
        ASSERT_TRUE(WalkTo(plan));
        auto page = Current<QVIpcLoginViewController>();
        ASSERT_TRUE(page);
        ASSERT_FALSE(page->inputPassword()->isHidden()) << "the camera took the factory credential";
    }
    const Field password = [this] {
        auto p = Current<QVIpcLoginViewController>();
        return p ? std::static_pointer_cast<NSTextField>(p->inputPassword()) : nullptr;
    };
    std::unique_ptr<SimCamera> cam;
};

TEST_F(XKeysLogin, PasswordTakesEveryKeyAndTheCameraGetsIt)
{
    // The field takes 31 characters of any kind.
    ASSERT_NO_FATAL_FAILURE(TypeEverything(password, 30));

    // Typed and sent with Return (the field's action is Next): the camera
    // takes it, so the connection page comes, and its log has it byte for
    // byte.
    ASSERT_TRUE(TypedText(password, kCameraPassword, "the camera's password"));
    kb.Key(XK_Return);
    kb.Sync();
    EXPECT_TRUE(Until([&] { return Page() == QVWizardPageConnectionConfig; }, 60s))
        << "page " << Page() << ", alert \""
        << (delegate->isAlertShown() ? delegate->alertViewController()->title().UTF8String() : "") << "\"";
    std::vector<std::string> logins;
    for (const LogEntry &e : cam->Log())
        if (e.dir == "in" && e.kind == "login") logins.push_back(e.Text());
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.front(), "kelpo\rkelpo");  // the probe's factory pair
    EXPECT_EQ(logins.back(), std::string("kelpo\r") + kCameraPassword);
}

TEST_F(XKeysLogin, KeysReachThePasswordAgainAfterAnAlertClosedByReturn)
{
    ASSERT_TRUE(TypedText(password, "before", "before the alert"));

    // A click on the far camera's row: "Not in subnet" over the page.
    auto page = Current<QVIpcLoginViewController>();
    std::shared_ptr<QVIpcDeviceCellViewController> far;
    for (const auto &cell : page->deviceCells())
        if (cell->deviceName().isEqualToString("far")) far = cell;
    ASSERT_TRUE(far);
    ClickOn(far->checkBox());
    ASSERT_TRUE(Until([&] { return delegate->isAlertShown(); })) << "no alert after the far camera's click";
    const std::string title = delegate->alertViewController()->title().UTF8String();

    // Return through the X server closes it; the password field has the
    // keys again.
    kb.Key(XK_Return);
    kb.Sync();
    ASSERT_TRUE(Until([&] { return !delegate->isAlertShown(); })) << "the alert " << title << " stayed";
    ASSERT_TRUE(Cleared(password)) << "after the alert " << title;
    EXPECT_TRUE(TypedText(password, "after", "after the alert " + title));
}

// ---- the connection page -------------------------------------------------------

// A camera that takes the factory credential, on its cable, with a secured
// network and an open one in its scan.
constexpr char kWifiCamera[] = "camera a\naddress 198.18.0.10\nmac 02:C0:00:00:00:0A\n"
                               "wifi_list Home\\nWPA2-PSK\\rLobby\\nNone\n";

class XKeysWifi : public XKeys {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(XKeys::SetUp());
        cam = std::make_unique<SimCamera>(kWifiCamera);
        SetupPlan plan;
        plan.wireless = true;
        plan.stopAt = SetupPlan::Stop::WifiScanned;
        ASSERT_TRUE(WalkTo(plan));
        ASSERT_TRUE(Current<QVIpcConnectionConfigViewController>());
    }
    std::shared_ptr<NSComboBox> Networks() const
    {
        auto page = Current<QVIpcConnectionConfigViewController>();
        return page ? page->inputWifiName() : nullptr;
    }
    bool ListOpen() const
    {
        auto box = Networks();
        return box && box->isPopUpOpen();
    }
    // A person's click on an entry of the open list.
    void ClickEntry(NSInteger index)
    {
        auto box = Networks();
        ASSERT_TRUE(box && box->popUpWindow());
        const NSViewRef rows = box->popUpWindow()->contentView();
        const double y = 1 + (static_cast<double>(index - box->firstVisibleItem()) + 0.5) * box->itemHeight();
        ClickOn(rows, 0.5, y / rows->bounds().size.height);
    }

    // A person's click on the box's arrow.
    void ClickArrow()
    {
        auto box = Networks();
        ASSERT_TRUE(box);
        ClickOn(box, (box->bounds().size.width - 9) / box->bounds().size.width);
    }
    // The page's password field is shown.
    bool PasswordShown() const
    {
        auto page = Current<QVIpcConnectionConfigViewController>();
        return page && page->inputPassword() && !page->inputPassword()->isHidden();
    }
    // Down and Return through the X server in the list the scan opened (the
    // password field has the keyboard) choose the open network; Up and
    // Return in the list opened by its arrow (the box has the keyboard)
    // choose the secured one again, and the page gives its password field
    // the keys.
    void ChooseByKeys()
    {
        ASSERT_TRUE(Until([&] { return ListOpen(); })) << "the scan left the list closed";
        auto box = Networks();
        ASSERT_EQ(Holds(name), "Home");
        ASSERT_EQ(box->highlightedItem(), 0);
        kb.Key(XK_Down);
        kb.Sync();
        ASSERT_TRUE(Until([&] { return box->highlightedItem() == 1; }))
            << "Down left the highlight on " << box->highlightedItem() << " (X input focus: " << FocusName() << ")";
        kb.Key(XK_Return);
        kb.Sync();
        ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "Return left the list open";
        EXPECT_EQ(Holds(name), "Lobby");
        EXPECT_EQ(box->indexOfSelectedItem(), 1);
        EXPECT_FALSE(PasswordShown()) << "the open network's choice hides the password";

        ASSERT_NO_FATAL_FAILURE(ClickArrow());
        ASSERT_TRUE(Until([&] { return ListOpen(); })) << "a click on the arrow left the list closed";
        kb.Key(XK_Up);
        kb.Sync();
        ASSERT_TRUE(Until([&] { return box->highlightedItem() == 0; })) << "Up left the highlight on " << box->highlightedItem();
        kb.Key(XK_Return);
        kb.Sync();
        ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "Return left the list open";
        EXPECT_EQ(Holds(name), "Home");
        ASSERT_TRUE(PasswordShown());
        EXPECT_TRUE(TypedText(password, "chosen", "after the secured network was chosen by keys"));
    }

    const Field password = [this] {
        auto p = Current<QVIpcConnectionConfigViewController>();
        return p ? std::static_pointer_cast<NSTextField>(p->inputPassword()) : nullptr;
    };
    const Field name = [this] { return std::static_pointer_cast<NSTextField>(Networks()); };
    std::unique_ptr<SimCamera> cam;
};

TEST_F(XKeysWifi, KeysReachThePasswordAfterTheNetworkListClosed)
{
    // The scan opened the list by itself and gave the password field the
    // focus. Escape closes it, choosing nothing, and the field keeps the keys
    // (a click on an entry: PasswordAndNetworkNameTakeEveryKey).
    ASSERT_TRUE(Until([&] { return ListOpen(); })) << "the scan left the list closed";
    kb.Key(XK_Escape);
    ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "Escape left the list open";
    EXPECT_EQ(Holds(name), "Home");
    EXPECT_TRUE(TypedText(password, "first", "after the scan's list closed"));

    // Opened by a click on the box's arrow, closed by a click on the entry.
    ASSERT_TRUE(Cleared(password));
    auto box = Networks();
    ASSERT_NO_FATAL_FAILURE(ClickArrow());
    ASSERT_TRUE(Until([&] { return ListOpen(); })) << "a click on the arrow left the list closed";
    ClickEntry(0);
    ASSERT_TRUE(Until([&] { return !ListOpen(); }));
    EXPECT_TRUE(TypedText(password, "second", "after the list opened by its arrow closed"));

    // A click on the arrow gives the box the keyboard; the list closed by
    // Escape, or by a press outside it (on the box's own text, which the
    // list swallows), leaves the box its choice and the keyboard.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "a press outside");
        ASSERT_NO_FATAL_FAILURE(ClickArrow());
        ASSERT_TRUE(Until([&] { return ListOpen(); })) << "a click on the arrow left the list closed";
        const std::string chosen = Holds(name);
        if (escape)
            kb.Key(XK_Escape);
        else
            ClickOn(box, 0.25);
        ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "the list stayed open";
        EXPECT_EQ(Holds(name), chosen);
        ASSERT_TRUE(Cleared(name));
        EXPECT_TRUE(TypedText(name, escape ? "Attic" : "Porch", "after the list closed"));
    }
}

TEST_F(XKeysWifi, KeysReachThePasswordAgainAfterTheConnectionLostAlertClosed)
{
    ASSERT_TRUE(Until([&] { return ListOpen(); }));
    ClickEntry(0);
    ASSERT_TRUE(Until([&] { return !ListOpen(); }));
    ASSERT_TRUE(TypedText(password, "before", "before the alert"));
    // The camera gone, Next waits for it in vain: "Camera Connection Lost"
    // over the page, which stays. Closed by Return, then by its button.
    cam->Stop();
    for (bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "closed by Return" : "closed by its button");
        ClickOn(Current<QVIpcConnectionConfigViewController>()->buttonNext());
        ASSERT_TRUE(Until([&] { return delegate->isAlertShown(); }, 60s)) << "no alert after Next";
        const std::string title = delegate->alertViewController()->title().UTF8String();
        EXPECT_EQ(title, "Camera Connection Lost_Title");
        if (byReturn)
            kb.Key(XK_Return);
        else
            ClickOn(delegate->alertViewController()->buttonOK.lock());
        kb.Sync();
        ASSERT_TRUE(Until([&] { return !delegate->isAlertShown(); })) << "the alert " << title << " stayed";
        ASSERT_TRUE(Cleared(password)) << "after the alert " << title;
        EXPECT_TRUE(TypedText(password, "after", "after the alert " + title));
    }
}

TEST_F(XKeysWifi, PasswordAndNetworkNameTakeEveryKey)
{
    ASSERT_TRUE(Until([&] { return ListOpen(); }));
    ClickEntry(0);
    ASSERT_TRUE(Until([&] { return !ListOpen(); }));
    // The Wi-Fi password takes 63 characters of any kind.
    ASSERT_NO_FATAL_FAILURE(TypeEverything(password, 62));
    // The network name, clicked into, takes any text.
    auto box = Networks();
    ClickOn(box, 0.25);
    ASSERT_NO_FATAL_FAILURE(TypeEverything(name, 200));
}

TEST_F(XKeysWifi, DownUpAndReturnChooseInTheList)
{
    ChooseByKeys();
}

// ---- the connection page under a window manager -----------------------------------

// Another program's window: a plain X client of its own, placed where it
// asks to be (the manager frames it and focuses it on a click).
class OtherProgram {
public:
    OtherProgram(const std::string &title, int x, int y, int width, int height)
    {
        x_ = XOpenDisplay(nullptr);
        if (!x_) return;
        window = XCreateSimpleWindow(x_, DefaultRootWindow(x_), x, y, width, height, 0, 0,
                                     WhitePixel(x_, DefaultScreen(x_)));
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x, hints.y = y, hints.width = width, hints.height = height;
        XSetWMNormalHints(x_, window, &hints);
        XStoreName(x_, window, title.c_str());
        XMapWindow(x_, window);
        XFlush(x_);
    }
    ~OtherProgram()
    {
        if (!x_) return;
        XDestroyWindow(x_, window);
        XCloseDisplay(x_);
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;
    // The X screen's size.
    int ScreenWidth() const { return x_ ? DisplayWidth(x_, DefaultScreen(x_)) : 0; }
    int ScreenHeight() const { return x_ ? DisplayHeight(x_, DefaultScreen(x_)) : 0; }
    unsigned long window = 0;

private:
    ::Display *x_ = nullptr;
};

// The connection page as XKeysWifi has it, under openbox: the manager frames
// the wizard's window (its content lies lower than the program asked) and
// moves it as a drag of its title bar does. Another program's window is made
// before the wizard's (a new window takes the focus), and once the manager
// has placed the wizard it is moved to a corner of the screen that the
// wizard's frame leaves free: where the manager put either depends on when
// it got to them.
class XKeysWifiManaged : public XKeysWifi {
protected:
    static constexpr char kOther[] = "Another program";
    void SetUp() override
    {
        ASSERT_TRUE(kb.Ok()) << "no X server with XTEST at DISPLAY";
        wm = std::make_unique<corvex::xtest::WindowManager>();
        ASSERT_TRUE(wm->Ok()) << "openbox did not start: " << wm->Log();
        other = std::make_unique<OtherProgram>(kOther, 1020, 600, 220, 150);
        ASSERT_TRUE(other->window);
        ASSERT_TRUE(Until([&] { return wm->ClientNamed(kOther) != 0; })) << "the manager does not frame the other program";
        ASSERT_NO_FATAL_FAILURE(XKeysWifi::SetUp());
        const std::string title = delegate->window()->title().UTF8String();
        ASSERT_TRUE(Until([&] { return (client = wm->ClientNamed(title)) != 0; })) << "the manager does not frame " << title;
        ASSERT_TRUE(OtherBesideTheWizard());
        // The manager gives a new window the focus when it gets to it; the
        // keys go to the other program until then.
        ASSERT_TRUE(Activated(*wm, client, "the wizard, shown,"));
    }
    // Moves the other program's window, frame and all, into a corner of the
    // screen outside the wizard's frame; awaited on the X server.
    ::testing::AssertionResult OtherBesideTheWizard()
    {
        const unsigned long o = wm->ClientNamed(kOther);
        int fx = 0, fy = 0, fw = 0, fh = 0, ofx = 0, ofy = 0, ofw = 0, ofh = 0, ox = 0, oy = 0;
        if (!wm->Frame(client, fx, fy, fw, fh)) return ::testing::AssertionFailure() << "the wizard has no frame";
        if (!o || !wm->Frame(o, ofx, ofy, ofw, ofh) || !wm->ContentOrigin(o, ox, oy))
            return ::testing::AssertionFailure() << "the other program has no frame";
        const int sw = other->ScreenWidth(), sh = other->ScreenHeight();
        const std::pair<int, int> corners[] = {{sw - ofw, sh - ofh}, {0, sh - ofh}, {sw - ofw, 0}, {0, 0}};
        for (const auto &[x, y] : corners) {
            if (x < fx + fw && fx < x + ofw && y < fy + fh && fy < y + ofh) continue;
            // The content keeps its place inside the frame.
            const int cx = x + (ox - ofx), cy = y + (oy - ofy);
            int at = 0, aty = 0;
            wm->Move(o, cx, cy);
            if (Until([&] { return wm->ContentOrigin(o, at, aty) && at == cx && aty == cy; }))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the other program's content is at " << at << "," << aty
                                                 << ", not " << cx << "," << cy;
        }
        return ::testing::AssertionFailure() << "the wizard's frame " << fx << "," << fy << " " << fw << "x" << fh
                                             << " leaves no corner of the screen free";
    }
    // The main window's content as the X server has it.
    corvex::gfx::Point ContentOrigin(const NSWindowRef &window) const override
    {
        corvex::gfx::Point at = XKeys::ContentOrigin(window);
        if (delegate && window == delegate->window()) wm->ContentOrigin(client, at.x, at.y);
        return at;
    }
    // The list is a window of its own right under the box, as wide as the
    // box, on the X server: awaited, since the manager's word comes when it
    // comes.
    ::testing::AssertionResult ListUnderTheBox()
    {
        std::string where;
        auto under = [&] {
            auto box = Networks();
            auto list = box ? box->popUpWindow() : nullptr;
            if (!list) {
                where = "the list is closed";
                return false;
            }
            const auto [x, y] = OnScreen(box, NSMakePoint(0, NSMaxY(box->bounds())));
            const int width = static_cast<int>(box->bounds().size.width), height = list->surface().Height();
            const corvex::gfx::Point at = list->displayWindow()->Position();
            where = "no window at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " under the box; the list is at " + std::to_string(at.x) + "," +
                    std::to_string(at.y);
            return kb.TopLevelAt(x, y, width, height) != 0;
        };
        if (Until(under)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where;
    }
    // The manager moves the window (its content to x, y), as a drag of its
    // title bar does; awaited on the X server.
    ::testing::AssertionResult MovedTo(int x, int y)
    {
        int cx = 0, cy = 0;
        wm->Move(client, x, y);
        if (Until([&] { return wm->ContentOrigin(client, cx, cy) && cx == x && cy == y; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the content is at " << cx << "," << cy << ", not " << x << "," << y;
    }

    std::unique_ptr<corvex::xtest::WindowManager> wm;
    std::unique_ptr<OtherProgram> other;
    unsigned long client = 0;
};

TEST_F(XKeysWifiManaged, TheListOpensUnderTheNetworkBoxWhereverTheWindowIs)
{
    // The list the scan opened, in the window as the manager framed it.
    ASSERT_TRUE(Until([&] { return ListOpen(); })) << "the scan left the list closed";
    EXPECT_TRUE(ListUnderTheBox()) << "the list the scan opened";
    kb.Key(XK_Escape);
    ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "Escape left the list open";

    // The person moved the window: the list opened by the arrow is under the box.
    const std::pair<int, int> places[] = {{300, 140}, {20, 260}};
    for (const auto &[x, y] : places) {
        SCOPED_TRACE("moved to " + std::to_string(x) + "," + std::to_string(y));
        ASSERT_TRUE(MovedTo(x, y));
        ASSERT_NO_FATAL_FAILURE(ClickArrow());
        ASSERT_TRUE(Until([&] { return ListOpen(); })) << "a click on the arrow left the list closed";
        EXPECT_TRUE(ListUnderTheBox()) << "opened after the move";
        // Moved while open, the list goes along.
        ASSERT_TRUE(MovedTo(x + 60, y + 30));
        EXPECT_TRUE(ListUnderTheBox()) << "moved while open";
        kb.Key(XK_Escape);
        ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "Escape left the list open";
    }
}

// A click on another program's window closes the list, choosing nothing;
// back in the wizard by a click on the password field, the keys reach it.
TEST_F(XKeysWifiManaged, AClickOnAnotherProgramClosesTheList)
{
    ASSERT_TRUE(Until([&] { return ListOpen(); })) << "the scan left the list closed";
    int ox = 0, oy = 0, fx = 0, fy = 0, fw = 0, fh = 0;
    ASSERT_TRUE(wm->ContentOrigin(wm->ClientNamed(kOther), ox, oy));
    ASSERT_TRUE(wm->Frame(client, fx, fy, fw, fh));
    const int cx = ox + 110, cy = oy + 75;
    ASSERT_FALSE(cx >= fx && cx < fx + fw && cy >= fy && cy < fy + fh) << "the other program lies under the wizard";
    kb.Click(cx, cy);
    kb.Sync();
    ASSERT_TRUE(Until([&] { return !ListOpen(); })) << "a click on another program left the list open (active: "
                                                    << wm->Active() << ", the wizard " << client << ")";
    EXPECT_EQ(Holds(name), "Home");
    EXPECT_EQ(Networks()->indexOfSelectedItem(), 0);
    EXPECT_FALSE(NSApp->isActive());
    // The person sees the other program active before going back.
    ASSERT_TRUE(Activated(*wm, wm->ClientNamed(kOther), "the other program, clicked,"));

    ClickOn(Current<QVIpcConnectionConfigViewController>()->inputPassword());
    ASSERT_TRUE(Activated(*wm, client, "the wizard, clicked again,"));
    EXPECT_TRUE(TypedText(password, "back", "after the other program"));
    EXPECT_EQ(Holds(name), "Home") << "the keys went to the network name";
}

TEST_F(XKeysWifiManaged, DownUpAndReturnChooseInTheList)
{
    ChooseByKeys();
}

// ---- the terms window ------------------------------------------------------------

// A camera that takes the factory credential, on its cable: the wired setup
// leads to the cloud account page.
constexpr char kCloudCamera[] = "camera a\naddress 198.18.0.10\nmac 02:C0:00:00:00:0A\n";

// The cloud account page, a new account chosen and "ann" typed into its
// e-mail field; the terms of use opened by their link (modal). Under a
// window manager when the test asks for one: started before the wizard's
// windows.
class XKeysTerms : public XKeys {
protected:
    void StartOnTheCloudPage(bool managed)
    {
        if (managed) {
            wm = std::make_unique<corvex::xtest::WindowManager>();
            ASSERT_TRUE(wm->Ok()) << "openbox did not start: " << wm->Log();
        }
        ASSERT_NO_FATAL_FAILURE(XKeys::SetUp());
        ASSERT_EQ(corvex::display::Display::Get().ManagesWindows(), managed);
        cam = std::make_unique<SimCamera>(kCloudCamera);
        ASSERT_TRUE(WalkTo(SetupPlan{}));
        ASSERT_EQ(Page(), QVWizardPageCloudLogin);
        if (managed) {
            ASSERT_TRUE(Activated(*wm, MainClient(), "the wizard, shown,"));
        }
        ClickOn(Cloud()->radioNoAccount());
        ASSERT_TRUE(Until([&] { return !Cloud()->inputNewEmail()->isHiddenOrHasHiddenAncestor(); }));
        ClickOn(Cloud()->inputNewEmail());
        ASSERT_TRUE(TypedText(email, "ann", "the e-mail address"));
    }
    void SetUp() override {}

    // Opens the terms of use by their link and runs the body while their
    // modal run lasts: this thread is the wizard's, and the modal run turns
    // its loop until the window closes, so the body runs in a timer of that
    // run. A body that leaves the window open fails, and the window is
    // closed.
    void InTermsWindow(const std::function<void()> &body)
    {
        auto &loop = corvex::loop::Loop::Current();
        bool ran = false;
        corvex::loop::TimerId timer = 0;
        timer = loop.AddTimer(20ms, [&] {
            if (ran || !TermsOpen()) return;
            ran = true;
            loop.CancelTimer(timer);
            body();
            if (TermsOpen()) {
                ADD_FAILURE() << "the terms window is still open";
                Terms()->performClose(nullptr);
            }
        }, 20ms);
        ClickOn(Cloud()->linkAgreeTerms());
        EXPECT_TRUE(Until([&] { return ran; })) << "the terms link opened no window";
        loop.CancelTimer(timer);
    }

    std::shared_ptr<QVIpcCloudLoginViewController> Cloud() const { return Current<QVIpcCloudLoginViewController>(); }
    // The wizard's main window as the manager lists it.
    unsigned long MainClient() const { return wm->ClientNamed(delegate->window()->title().UTF8String()); }
    NSWindowRef Terms() const
    {
        auto page = Cloud();
        auto controller = page ? page->termsWindowController() : nullptr;
        return controller ? controller->window() : nullptr;
    }
    bool TermsOpen() const
    {
        auto terms = Terms();
        return terms && terms->isVisible() && NSApplication::sharedApplication()->modalWindow() == terms;
    }
    // After the terms window closed: the overlay is gone and the keys reach
    // the e-mail field again, behind what it held.
    ::testing::AssertionResult KeysBack(const std::string &how)
    {
        if (!Until([&] { return !NSApplication::sharedApplication()->modalWindow() && !delegate->isBlockShown(); }))
            return ::testing::AssertionFailure() << how << " left the terms window or the overlay up";
        // Under a manager, the keys are the wizard's once the manager has
        // given it the focus back.
        if (wm) {
            auto active = Activated(*wm, MainClient(), "the wizard, after the terms window closed by " + how);
            if (!active) return active;
        }
        return Typed(email, [&] { return kb.Type("@x"); }, "ann@x", "after the terms window closed by " + how);
    }

    const Field email = [this] {
        auto page = Cloud();
        return page ? page->inputNewEmail() : nullptr;
    };
    // Under the manager: a click on the wizard's title bar, then the terms
    // window closed by the manager's close button.
    void TitleBarClickAndClose();

    std::unique_ptr<corvex::xtest::WindowManager> wm;
    std::unique_ptr<SimCamera> cam;
};

TEST_F(XKeysTerms, WithoutAWindowManagerTheTermsWindowClosesByTheCloseButtonItDraws)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheCloudPage(false));
    InTermsWindow([&] {
        auto terms = Terms();
        ASSERT_TRUE(terms->drawsTitleBar());
        // The close button at the left of the title bar the window draws.
        const corvex::gfx::Point at = terms->displayWindow()->Position();
        kb.Click(at.x + 14, at.y + 11);
        kb.Sync();
        EXPECT_TRUE(Until([&] { return !TermsOpen(); })) << "the drawn close button left the terms window open";
    });
    EXPECT_TRUE(KeysBack("its drawn close button"));
}

TEST_F(XKeysTerms, UnderAWindowManagerTheTermsWindowStaysAboveTheWizardAndClosesByItsCloseButton)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheCloudPage(true));
    InTermsWindow([&] { TitleBarClickAndClose(); });
    EXPECT_TRUE(KeysBack("the window manager's close button"));
}

// The window manager's Alt+F4 closes the terms window, and Alt is let go once
// the window has gone and before the manager gave the wizard the focus: its
// release reaches no window of the wizard's. The keys still reach the e-mail
// field, as typed (no Option held).
TEST_F(XKeysTerms, UnderAWindowManagerAltF4ClosesTheTermsWindowAndTheKeysComeBack)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheCloudPage(true));
    InTermsWindow([&] {
        const unsigned long termsClient = wm->ClientNamed(Terms()->title().UTF8String());
        ASSERT_NE(termsClient, 0u);
        ASSERT_TRUE(Until([&] { return wm->Active() == termsClient; })) << "the terms window is not active";
        ASSERT_TRUE(kb.Hold(XK_Alt_L, true));
        ASSERT_TRUE(kb.Key(XK_F4));
        ASSERT_TRUE(wm->Fence()) << "the manager does not answer";
        wm->Pause(true);
        const bool closed = Until([&] { return !TermsOpen(); });
        kb.Hold(XK_Alt_L, false);
        wm->Pause(false);
        EXPECT_TRUE(closed) << "Alt+F4 left the terms window open";
    });
    EXPECT_TRUE(KeysBack("the window manager's Alt+F4"));
}

void XKeysTerms::TitleBarClickAndClose()
{
    auto terms = Terms();
    ASSERT_FALSE(terms->drawsTitleBar());
    const std::string title = terms->title().UTF8String();
    const unsigned long termsClient = wm->ClientNamed(title);
    const unsigned long mainClient = wm->ClientNamed(delegate->window()->title().UTF8String());
    ASSERT_NE(termsClient, 0u) << title;
    ASSERT_NE(mainClient, 0u);
    EXPECT_EQ(wm->TransientFor(termsClient), mainClient);
    EXPECT_TRUE(wm->Modal(termsClient));
    auto above = [&] {
        const auto stacking = wm->Stacking();
        const auto t = std::find(stacking.begin(), stacking.end(), termsClient);
        const auto m = std::find(stacking.begin(), stacking.end(), mainClient);
        return t != stacking.end() && m != stacking.end() && t > m;
    };
    ASSERT_TRUE(Until(above)) << "the terms window opened under the wizard";
    // A click on the middle of the wizard's title bar: the manager raises the
    // wizard, the terms window comes back above it and keeps the keys.
    int fx = 0, fy = 0, fw = 0, fh = 0, cx = 0, cy = 0;
    ASSERT_TRUE(wm->Frame(mainClient, fx, fy, fw, fh));
    ASSERT_TRUE(wm->ContentOrigin(mainClient, cx, cy));
    ASSERT_GT(cy - fy, 4) << "the wizard has no title bar";
    kb.Click(fx + fw / 2, fy + (cy - fy) / 2);
    kb.Sync();
    EXPECT_TRUE(Until([&] { return above() && wm->Active() == termsClient; }))
        << "the wizard's title bar click left the terms window under it (active 0x" << std::hex << wm->Active() << ")";
    EXPECT_TRUE(TermsOpen());
    // The manager's close button, at the right end of the terms window's
    // title bar.
    ASSERT_TRUE(wm->Frame(termsClient, fx, fy, fw, fh));
    ASSERT_TRUE(wm->ContentOrigin(termsClient, cx, cy));
    const int bar = cy - fy;
    kb.Click(fx + fw - bar / 2 - 2, fy + bar / 2);
    kb.Sync();
    EXPECT_TRUE(Until([&] { return !TermsOpen(); })) << "the manager's close button left the terms window open";
}

} // namespace

// The application's activity over a real window (SDL on a virtual X server,
// without a window manager and under openbox), where the X server's focus
// events come late: a FocusIn held back past the loop's next turns (as on a
// busy machine) does not make the application resign while the X focus is
// on one of its windows, and a focus that went to another program still
// does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/display/display.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"
#include "platform/loop/loop.h"

#include <X11/Xlib.h>
#undef FocusIn
#undef FocusOut

namespace {

namespace display = corvex::display;
using corvex::loop::Clock;
using corvex::loop::Loop;

// The SDL display, with its FocusIn events held back while Hold(true): they
// come once held no more, after everything that came before them.
class LateFocusIn final : public display::Display {
public:
    explicit LateFocusIn(std::unique_ptr<display::Display> inner) : inner_(std::move(inner)) {}

    void Hold(bool hold) { hold_ = hold; }
    // The FocusIn events held back so far for the window.
    int HeldFor(display::WindowId w) const {
        int n = 0;
        for (const auto &e : held_) n += e.window == w;
        return n;
    }
    // The window of the last FocusIn handed out; 0: none yet.
    display::WindowId LastFocusIn() const { return lastIn_; }

    std::string Name() const override { return inner_->Name(); }
    std::unique_ptr<display::Window> CreateWindow(const display::WindowOptions &o) override {
        return inner_->CreateWindow(o);
    }
    bool WaitEvent(display::Event &event, int timeoutMs) override {
        if (!hold_ && !held_.empty()) {
            event = held_.front();
            held_.pop_front();
        } else if (!inner_->WaitEvent(event, timeoutMs)) {
            return false;
        } else if (event.type == display::EventType::FocusIn && hold_) {
            held_.push_back(event);
            return false;  // as a wake: the loop asks again
        }
        if (event.type == display::EventType::FocusIn) lastIn_ = event.window;
        return true;
    }
    void Wake() override { inner_->Wake(); }
    bool InjectFence(std::uint64_t token) override { return inner_->InjectFence(token); }
    bool PostSessionEnd() override { return inner_->PostSessionEnd(); }
    corvex::gfx::Size ScreenSize() const override { return inner_->ScreenSize(); }
    corvex::gfx::Rect ScreenBounds() const override { return inner_->ScreenBounds(); }
    corvex::gfx::Rect UsableBounds() const override { return inner_->UsableBounds(); }
    corvex::gfx::Point CursorPosition() const override { return inner_->CursorPosition(); }
    bool ManagesWindows() const override { return inner_->ManagesWindows(); }
    std::optional<bool> KeyboardFocusHere() const override { return inner_->KeyboardFocusHere(); }

private:
    std::unique_ptr<display::Display> inner_;
    bool hold_ = false;
    std::deque<display::Event> held_;
    display::WindowId lastIn_ = 0;
};

// The test's own X client: another program, as far as the wizard can tell.
class Other {
public:
    Other() : x_(XOpenDisplay(nullptr)) {}
    ~Other() {
        if (x_) XCloseDisplay(x_);
    }
    bool Ok() const { return x_ != nullptr; }
    ::Window Focus() const {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x_, &focus, &revert);
        return focus;
    }
    // The window titled `title` anywhere in the tree (under a manager the
    // client sits in its frame); 0: none.
    ::Window Named(const std::string &title) const { return corvex::xtest::WindowTitled(x_, title); }
    // A window of its own, shown; its X focus taken straight away where no
    // manager gives it.
    ::Window ShowOwnWindow() {
        own_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 900, 500, 200, 150, 0, 0, 0xFFFFFF);
        XStoreName(x_, own_, "another program");
        XMapRaised(x_, own_);
        XSync(x_, False);
        return own_;
    }
    bool Viewable(::Window w) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
    }
    void TakeFocus() {
        XSetInputFocus(x_, own_, RevertToParent, CurrentTime);
        XSync(x_, False);
    }

private:
    ::Display *x_;
    ::Window own_ = 0;
};

// One case a process (ctest runs each on an X server of its own): the
// application and its display are the process's.
class AppKitFocusOverSdl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        if (GetParam()) {
            wm_ = std::make_unique<corvex::xtest::WindowManager>();
            ASSERT_TRUE(wm_->Ok()) << wm_->Log();
        }
        auto late = std::make_unique<LateFocusIn>(display::Display::Make("sdl"));
        ASSERT_EQ(late->Name(), "sdl") << "no X server";
        late_ = late.get();
        display::Display::Install(std::move(late));
        NSApplication::sharedApplication()->finishLaunching();
        observer_ = NSNotificationCenter::defaultCenter()->addObserverForNameObjectQueueUsingBlock(
            NSApplicationDidResignActiveNotification, nullptr, nullptr,
            [this](const NSNotificationRef &) { ++resigned_; });
    }
    void TearDown() override {
        if (observer_) NSNotificationCenter::defaultCenter()->removeObserver(observer_);
        for (auto &w : windows_) w->close();
        windows_.clear();
        wm_.reset();
    }

    // Turns the loop until `done` holds; the limit only ends a hang.
    template <class Pred>
    bool Until(Pred done, Clock::duration limit = std::chrono::seconds(30)) {
        auto &loop = Loop::Current();
        // A ticking timer keeps the turns coming while the X server is asked.
        auto tick = loop.AddTimer(std::chrono::milliseconds(20), [] {}, std::chrono::milliseconds(20));
        const bool held = loop.RunUntil([&] { return done(); }, Clock::now() + limit);
        loop.CancelTimer(tick);
        return held;
    }
    // Every task posted before it (the focus check a FocusOut posts among
    // them) has run.
    bool PostedWorkDone() {
        bool ran = false;
        Loop::Current().Post([&ran] { ran = true; });
        return Until([&] { return ran; });
    }

    NSWindowRef Window(const char *title, CGFloat x) {
        auto w = std::make_shared<NSWindow>(NSMakeRect(x, 300, 300, 200), NSWindowStyleMaskTitled,
                                            NSBackingStoreBuffered, NO);
        w->setTitle(NSString(title));
        windows_.push_back(w);
        return w;
    }
    display::WindowId Id(const NSWindowRef &w) const { return static_cast<display::WindowId>(w->windowNumber()); }
    // The window is key, the application active, and the X focus on the
    // window's X window with its FocusIn handed out last: nothing about the
    // focus is on its way.
    bool Settled(const Other &other, const NSWindowRef &w, const char *title) {
        return Until([&] {
            const ::Window xw = other.Named(title);
            return xw && other.Focus() == xw && late_->LastFocusIn() == Id(w) && w->isKeyWindow() &&
                   NSApp->isActive();
        });
    }

    std::unique_ptr<corvex::xtest::WindowManager> wm_;
    LateFocusIn *late_ = nullptr;
    std::vector<NSWindowRef> windows_;
    std::shared_ptr<NSObject> observer_;
    int resigned_ = 0;
};

// Without a manager SDL gives the X focus to the list it shows and the
// display hands it back at once; the FocusIn of that comes late. With a
// manager the focus passes to another window of the program, and its
// FocusIn comes late. Neither is the program left: the list stays open (no
// manager), the application stays active. Then the focus goes to another
// program, and the application resigns and the list closes.
TEST_P(AppKitFocusOverSdl, AFocusInThatComesLateLeavesTheApplicationActive) {
    Other other;
    ASSERT_TRUE(other.Ok());
    NSWindowRef w = Window("focus-main", 100);
    auto box = std::make_shared<NSComboBox>(NSMakeRect(20, 120, 200, 26));
    for (const char *name : {"Corvex-Home", "Neighbour", "Cafe"}) box->addItemWithObjectValue(NSString(name));
    w->contentView()->addSubview(box);
    NSWindowRef second = Window("focus-second", 500);
    if (wm_) second->orderFront(nullptr);
    w->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(Settled(other, w, "focus-main")) << "the window never held the focus";
    if (wm_) {
        ASSERT_TRUE(Until([&] { return wm_->ClientNamed("focus-second") != 0; }));
    }

    late_->Hold(true);
    if (!wm_) {
        box->popUp();
        ASSERT_TRUE(box->isPopUpOpen());
    } else {
        wm_->Activate(wm_->ClientNamed("focus-second"));
    }
    const display::WindowId comesBack = wm_ ? Id(second) : Id(w);
    ASSERT_TRUE(Until([&] { return late_->HeldFor(comesBack) > 0; })) << "no FocusIn came";
    ASSERT_TRUE(PostedWorkDone());
    EXPECT_TRUE(NSApp->isActive()) << "the application resigned while its window had the X focus";
    EXPECT_EQ(resigned_, 0);
    if (!wm_) {
        EXPECT_TRUE(box->isPopUpOpen()) << "the list closed while the focus came back late";
        EXPECT_TRUE(w->isKeyWindow());
    }
    late_->Hold(false);
    ASSERT_TRUE(Until([&] { return late_->HeldFor(comesBack) == 0 && late_->LastFocusIn() == comesBack; }));
    ASSERT_TRUE(PostedWorkDone());
    EXPECT_TRUE(NSApp->isActive());
    EXPECT_EQ(resigned_, 0);
    if (!wm_) {
        EXPECT_TRUE(box->isPopUpOpen());
    }

    // Another program takes the focus: the program is left.
    if (wm_) {
        w->makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(Settled(other, w, "focus-main"));
        box->popUp();
        ASSERT_TRUE(box->isPopUpOpen());
    }
    const ::Window own = other.ShowOwnWindow();
    if (wm_) {
        ASSERT_TRUE(Until([&] { return wm_->ClientNamed("another program") == own; }));
        wm_->Activate(own);
    } else {
        ASSERT_TRUE(Until([&] { return other.Viewable(own); }));
        other.TakeFocus();
    }
    EXPECT_TRUE(Until([&] { return !NSApp->isActive() && !box->isPopUpOpen(); }))
        << "the focus went to another program and the application stayed active";
    EXPECT_EQ(resigned_, 1);
}

INSTANTIATE_TEST_SUITE_P(, AppKitFocusOverSdl, ::testing::Values(false, true),
                         [](const auto &p) { return p.param ? "Openbox" : "NoManager"; });

} // namespace

// A modal window over the program's other windows (its owner and modality as
// the display records them, kept forward and key during the run, the
// keyboard back to its owner afterwards), and the title bar a window draws
// itself where no window manager draws one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mac/platform/appkit/tests/appkit_test_support.h"

namespace {

using namespace appkit_test;
using display::EventType;

display::WindowId Id(const NSWindowRef &w) { return static_cast<display::WindowId>(w->windowNumber()); }

display::HeadlessWindowInfo Info(const NSWindowRef &w) {
    for (const auto &info : Headless().Windows())
        if (info.id == Id(w)) return info;
    return {};
}

// The topmost visible window of the display.
display::WindowId Top() {
    display::WindowId top = 0;
    for (const auto &info : Headless().Windows())
        if (info.visible) top = info.id;
    return top;
}

void Inject(const NSWindowRef &w, EventType type, int x = 0, int y = 0) {
    display::Event e;
    e.type = type;
    e.window = Id(w);
    e.x = x;
    e.y = y;
    e.button = display::MouseButton::Left;
    Headless().Inject(e);
}

// The display's fence; its limit only ends a hang.
void Settle() { ASSERT_TRUE(corvex::loop::Loop::Settle(std::chrono::seconds(30))); }

class Closer : public NSObject, public NSWindowDelegate {
public:
    BOOL allow = YES;
    BOOL stopsModal = NO;
    int asked = 0;
    BOOL respondsToSelector(SEL s) const override { return s == "windowShouldClose:"; }
    BOOL windowShouldClose(const NSWindowRef &) override {
        ++asked;
        if (allow && stopsModal) NSApp->stopModal();
        return allow;
    }
};

TEST(NSApplicationModal, TheModalWindowStaysForwardAndGivesTheKeyboardBackToItsOwner) {
    std::vector<std::string> log;
    auto main = MakeWindow(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
    auto field = std::make_shared<LogView>(NSMakeRect(10, 10, 100, 30), "field", log);
    field->accepts = YES;
    main->contentView()->addSubview(field);
    main->makeKeyWindow();
    ASSERT_TRUE(main->makeFirstResponder(field));
    // Another titled window in front of the main window: the keyboard goes
    // back to the modal window's owner, not to the frontmost window.
    auto other = MakeWindow(NSMakeRect(600, 0, 100, 100), NSWindowStyleMaskTitled);
    ASSERT_TRUE(main->isKeyWindow());

    auto modal = std::make_shared<NSWindow>(NSMakeRect(100, 100, 200, 100),
                                            NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                                            NSBackingStoreBuffered, NO);
    auto closer = std::make_shared<Closer>();
    closer->stopsModal = YES;
    modal->setDelegate(closer);
    std::vector<std::string> modalLog;
    auto modalView = std::make_shared<LogView>(NSMakeRect(0, 0, 200, 100), "modal", modalLog);
    modalView->accepts = YES;
    modal->contentView()->addSubview(modalView);
    modal->setInitialFirstResponder(modalView);

    corvex::loop::Loop::Current().Post([&] {
        // The display keeps it above the window that had the keyboard, as a
        // modal window.
        EXPECT_EQ(Info(modal).owner, Id(main));
        EXPECT_TRUE(Info(modal).modal);
        EXPECT_EQ(NSApp->keyWindow(), modal);
        // A click on the main window, or the desktop raising and activating
        // it (a click on its title bar), brings the modal window forward as
        // key; the main window hears nothing.
        struct Case {
            const char *what;
            std::function<void()> act;
        };
        const std::vector<Case> cases{
            {"a click on the main window",
             [&] {
                 main->displayWindow()->Raise();
                 Inject(main, EventType::MouseDown, 20, 170);
                 Inject(main, EventType::MouseUp, 20, 170);
             }},
            {"the main window raised and activated",
             [&] {
                 main->displayWindow()->Raise();
                 Inject(main, EventType::FocusIn);
             }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            c.act();
            Settle();
            EXPECT_EQ(Top(), Id(modal));
            EXPECT_EQ(NSApp->keyWindow(), modal);
            // Keys go to the modal window.
            Key(modal, EventType::KeyDown, display::key::kTab);
            Settle();
            EXPECT_EQ(modalLog.back(), "modal:keyDown");
        }
        EXPECT_TRUE(log.empty());
        // Closed by the title bar's button (the window manager's close).
        Inject(modal, EventType::CloseRequest);
    });
    NSApp->runModalForWindow(modal);
    EXPECT_EQ(closer->asked, 1);
    EXPECT_FALSE(modal->isVisible());
    // The display holds it as a window of its own again.
    EXPECT_EQ(Info(modal).owner, 0u);
    EXPECT_FALSE(Info(modal).modal);
    // The main window has the keyboard again, its first responder as it was.
    EXPECT_EQ(NSApp->keyWindow(), main);
    EXPECT_EQ(main->firstResponder(), field);
    Key(main, EventType::KeyDown, display::key::kTab);
    Settle();
    EXPECT_EQ(log, std::vector<std::string>{"field:keyDown"});
    other->close();
    main->close();
}

// ---- the title bar a window draws itself ---------------------------------------

int DarkPixels(const gfx::Surface &s, gfx::Rect r) {
    int n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) {
            const gfx::Color c = s.ColorAt(x, y);
            n += c.r < 128 && c.g < 128 && c.b < 128;
        }
    return n;
}

TEST(NSWindowTitleBar, DrawnWithItsTitleAndCloseButtonOnlyWhereNoWindowManagerDrawsOne) {
    const NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;
    for (bool managed : {true, false}) {
        SCOPED_TRACE(managed ? "under a window manager" : "without one");
        Headless().SetManagesWindows(managed);
        std::vector<std::string> log;
        auto w = MakeWindow(NSMakeRect(100, 100, 200, 100), style);
        w->setTitle("Terms of Use");
        auto view = std::make_shared<LogView>(NSMakeRect(0, 0, 200, 100), "content", log);
        w->contentView()->addSubview(view);
        auto closer = std::make_shared<Closer>();
        closer->allow = NO;
        w->setDelegate(closer);
        EXPECT_EQ(w->drawsTitleBar(), !managed);
        // The display window shows the content, and without a manager the
        // title bar above it; the frame stays as it was.
        const int bar = managed ? 0 : 22;
        EXPECT_EQ(Info(w).rect, (gfx::Rect{100, 800 - 200 - bar, 200, 100 + bar}));
        EXPECT_TRUE(NSEqualRects(w->frame(), NSMakeRect(100, 100, 200, 122)));
        EXPECT_EQ(w->pointForPixel(0, bar).y, 100);  // the content's top
        // A press on the content's top row reaches the view as before.
        Inject(w, EventType::MouseDown, 5, bar);
        Inject(w, EventType::MouseUp, 5, bar);
        Settle();
        EXPECT_EQ(log, (std::vector<std::string>{"content:mouseDown", "content:mouseUp"}));
        if (managed) {
            w->close();
            continue;
        }
        // Its title is drawn, centred, and goes with it.
        NSApp->presentWindows();
        gfx::Surface shown = Headless().Snapshot(Id(w));
        const gfx::Rect titleBand{40, 2, 120, 18};
        EXPECT_GT(DarkPixels(shown, titleBand), 20);
        w->setTitle("");
        NSApp->presentWindows();
        EXPECT_EQ(DarkPixels(Headless().Snapshot(Id(w)), titleBand), 0);

        // A press elsewhere on the bar reaches no view; a press on the close
        // button released away from it closes nothing.
        log.clear();
        Inject(w, EventType::MouseDown, 100, 10);
        Inject(w, EventType::MouseUp, 100, 10);
        Inject(w, EventType::MouseDown, 14, 11);
        Inject(w, EventType::MouseMove, 60, 11);
        Inject(w, EventType::MouseUp, 60, 11);
        Settle();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(closer->asked, 0);
        // Released on it: windowShouldClose decides, as for the manager's.
        for (BOOL allow : {NO, YES}) {
            closer->allow = allow;
            Inject(w, EventType::MouseDown, 14, 11);
            Inject(w, EventType::MouseUp, 14, 11);
            Settle();
            EXPECT_EQ(w->isVisible(), !allow);
        }
        EXPECT_EQ(closer->asked, 2);
        EXPECT_TRUE(log.empty());
    }
    Headless().SetManagesWindows(true);
}

} // namespace

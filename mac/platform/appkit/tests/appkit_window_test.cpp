// Windows and views over the headless display: drawing, hit testing,
// coordinates, event dispatch, tracking areas, modal runs and screens.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

#include "mac/platform/NSNotification.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"

namespace {

using namespace appkit_test;
using display::EventType;

bool Near(gfx::Color c, int r, int g, int b, int tolerance = 2) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

::testing::AssertionResult IsColor(gfx::Color c, int r, int g, int b) {
    if (Near(c, r, g, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ","
                                         << int(c.a) << "), expected (" << r << "," << g << "," << b << ")";
}

TEST(NSViewDrawing, BackToFrontBottomLeftOriginAndAlphaAsAWhole) {
    auto w = MakeWindow(NSMakeRect(100, 100, 200, 100));
    auto content = w->contentView();
    // Red at the bottom left, 100 by 50.
    auto red = std::make_shared<ColorView>(NSMakeRect(0, 0, 100, 50), NSColor::redColor());
    content->addSubview(red);
    // A blue view at half alpha over the right half of the red one, with a
    // green child over its left part: inside the half-transparent view the
    // child covers the blue, and the two blend over the red as one picture.
    auto blue = std::make_shared<ColorView>(NSMakeRect(50, 0, 100, 50), NSColor::blueColor());
    blue->setAlphaValue(0.5);
    auto green = std::make_shared<ColorView>(NSMakeRect(0, 0, 20, 50), NSColor::greenColor());
    blue->addSubview(green);
    content->addSubview(blue);
    // A hidden view draws nothing, nor do its subviews.
    auto hidden = std::make_shared<ColorView>(NSMakeRect(0, 50, 200, 50), NSColor::blackColor());
    hidden->addSubview(std::make_shared<ColorView>(NSMakeRect(0, 0, 10, 10), NSColor::blackColor()));
    hidden->setHidden(YES);
    content->addSubview(hidden);
    Drain();

    // Surface rows count from the top: y = 0..49 in the view is row 50..99.
    EXPECT_TRUE(IsColor(Pixel(w, 10, 99), 255, 0, 0));  // red, bottom left
    EXPECT_TRUE(IsColor(Pixel(w, 10, 50), 255, 0, 0));
    EXPECT_TRUE(IsColor(Pixel(w, 10, 49), 255, 255, 255));  // above it: the window's white
    // Green child over red, blended as a whole at 0.5: half red, half green.
    EXPECT_TRUE(IsColor(Pixel(w, 60, 75), 128, 128, 0));
    // Blue alone over red.
    EXPECT_TRUE(IsColor(Pixel(w, 90, 75), 128, 0, 128));
    // Blue over the white background.
    EXPECT_TRUE(IsColor(Pixel(w, 120, 75), 128, 128, 255));
    // The hidden view's area and its child's stay white.
    EXPECT_TRUE(IsColor(Pixel(w, 5, 45), 255, 255, 255));

    // Showing it draws it again; hiding the blue view uncovers the red.
    hidden->setHidden(NO);
    blue->setHidden(YES);
    Drain();
    EXPECT_TRUE(IsColor(Pixel(w, 5, 45), 0, 0, 0));
    EXPECT_TRUE(IsColor(Pixel(w, 90, 75), 255, 0, 0));
    EXPECT_TRUE(IsColor(Pixel(w, 120, 75), 255, 255, 255));
    w->close();
}

// Fills a quarter of its bounds, then draws with a colour saved and
// restored around another.
class QuarterView : public NSView {
public:
    using NSView::NSView;
    void drawRect(NSRect) override {
        NSColor::greenColor()->setFill();
        NSGraphicsContext::saveGraphicsState();
        NSColor::blackColor()->setFill();
        NSRectClip(NSMakeRect(0, 0, 1, 1));
        NSGraphicsContext::restoreGraphicsState();
        NSRectFill(NSMakeRect(0, 0, NSWidth(bounds()) / 2, NSHeight(bounds()) / 2));
    }
};

TEST(NSViewDrawing, BoundsOfAnotherSizeScaleTheContent) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100));
    auto v = std::make_shared<QuarterView>(NSMakeRect(0, 0, 100, 100));
    v->setBoundsSize(NSMakeSize(50, 50));
    w->contentView()->addSubview(v);
    Drain();
    // Bounds 50 by 50 over a 100 by 100 frame: the quarter 0..25 in the view
    // is 50 pixels square at the bottom left, in the colour restored.
    EXPECT_TRUE(IsColor(Pixel(w, 0, 99), 0, 255, 0));
    EXPECT_TRUE(IsColor(Pixel(w, 49, 50), 0, 255, 0));
    EXPECT_TRUE(IsColor(Pixel(w, 50, 50), 255, 255, 255));
    EXPECT_TRUE(IsColor(Pixel(w, 49, 49), 255, 255, 255));
    EXPECT_TRUE(NSEqualPoints(v->convertPointToView(NSMakePoint(25, 25), nullptr), NSMakePoint(50, 50)));
    // A frame change keeps the scale.
    v->setFrameSize(NSMakeSize(50, 40));
    EXPECT_TRUE(NSEqualSizes(v->bounds().size, NSMakeSize(25, 20)));
    w->close();
}

// A view that remembers the dirty rectangles it was asked to draw.
class DirtyView : public NSView {
public:
    using NSView::NSView;
    std::vector<NSRect> drawn;
    void drawRect(NSRect dirty) override {
        drawn.push_back(dirty);
        NSColor::blackColor()->setFill();
        NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(NSInsetRect(bounds(), 1, 1), 0, 0)->fill();
    }
};

TEST(NSViewDrawing, DirtyRectanglesReachDrawRectInViewCoordinates) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100));
    auto v = std::make_shared<DirtyView>(NSMakeRect(10, 20, 50, 50));
    w->contentView()->addSubview(v);
    Drain();
    ASSERT_FALSE(v->drawn.empty());
    EXPECT_TRUE(NSEqualRects(v->drawn.back(), NSMakeRect(0, 0, 50, 50)));
    v->drawn.clear();
    v->setNeedsDisplayInRect(NSMakeRect(5, 5, 10, 10));
    Drain();
    ASSERT_EQ(v->drawn.size(), 1u);
    EXPECT_TRUE(NSEqualRects(v->drawn[0], NSMakeRect(5, 5, 10, 10)));
    // Only the dirty part of the window was drawn again.
    v->drawn.clear();
    Drain();
    EXPECT_TRUE(v->drawn.empty());
    w->close();
}

TEST(NSViewDrawing, FramesThatAreNotNumbersHarmNothing) {
    const CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
    const CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    auto w = MakeWindow(NSMakeRect(0, 0, 50, 50));
    auto bad = std::make_shared<ColorView>(NSMakeRect(nan, 0, inf, 10), NSColor::blackColor());
    auto good = std::make_shared<ColorView>(NSMakeRect(0, 0, 10, 10), NSColor::redColor());
    w->contentView()->addSubview(bad);
    w->contentView()->addSubview(good);
    Drain();
    EXPECT_TRUE(IsColor(Pixel(w, 5, 45), 255, 0, 0));
    w->setFrameDisplay(NSMakeRect(nan, inf, -5, nan), YES);
    EXPECT_TRUE(NSEqualRects(w->frame(), NSZeroRect));
    EXPECT_EQ(w->surface().Width(), 1);
    w->setFrameDisplay(NSMakeRect(0, 0, 1e12, 40), YES);
    EXPECT_EQ(w->surface().Width(), 16384);
    EXPECT_EQ(NSImage::initWithSize(NSMakeSize(nan, 1)), nullptr);
    EXPECT_EQ(NSImage::initWithSize(NSMakeSize(1e9, 1)), nullptr);
    w->close();
}

// Narrows the clip to one pixel inside states it saves and never restores.
class UnbalancedView : public NSView {
public:
    using NSView::NSView;
    void drawRect(NSRect) override {
        NSGraphicsContext::saveGraphicsState();
        NSRectClip(NSMakeRect(0, 0, 1, 1));
        NSGraphicsContext::saveGraphicsState();
    }
};

// A view drawn before a sibling cannot keep the sibling from drawing: not
// by leaving its graphics state saved, nor by a frame without width under
// bounds that have one.
TEST(NSViewDrawing, NoViewStopsTheViewsDrawnAfterIt) {
    struct Case {
        const char *name;
        std::function<NSViewRef()> make;
    };
    const std::vector<Case> cases = {
        {"state left saved", [] { return std::make_shared<UnbalancedView>(NSMakeRect(0, 0, 5, 5)); }},
        {"frame without width",
         [] {
             auto v = std::make_shared<ColorView>(NSMakeRect(0, 0, 0, 50), NSColor::blackColor());
             v->setBoundsSize(NSMakeSize(50, 50));
             return v;
         }},
    };
    for (const Case &c : cases) {
        auto w = MakeWindow(NSMakeRect(0, 0, 50, 50));
        w->contentView()->addSubview(c.make());
        w->contentView()->addSubview(std::make_shared<ColorView>(NSMakeRect(10, 10, 30, 30), NSColor::redColor()));
        Drain();
        EXPECT_TRUE(IsColor(Pixel(w, 20, 20), 255, 0, 0)) << c.name;
        EXPECT_TRUE(IsColor(Pixel(w, 5, 5), 255, 255, 255)) << c.name;
        w->close();
    }
}

TEST(NSViewHitTest, SkipsHiddenViewsAndTheirSubviews) {
    std::vector<std::string> log;
    auto w = MakeWindow(NSMakeRect(0, 0, 200, 200));
    auto content = w->contentView();
    auto below = std::make_shared<LogView>(NSMakeRect(0, 0, 100, 100), "below", log);
    auto above = std::make_shared<LogView>(NSMakeRect(0, 0, 100, 100), "above", log);
    auto child = std::make_shared<LogView>(NSMakeRect(10, 10, 20, 20), "child", log);
    above->addSubview(child);
    content->addSubview(below);
    content->addSubview(above);
    EXPECT_EQ(content->hitTest(NSMakePoint(50, 50)), above);
    EXPECT_EQ(content->hitTest(NSMakePoint(15, 15)), child);
    above->setHidden(YES);
    EXPECT_EQ(content->hitTest(NSMakePoint(50, 50)), below);
    EXPECT_EQ(content->hitTest(NSMakePoint(15, 15)), below);  // the hidden view's child too
    EXPECT_EQ(content->hitTest(NSMakePoint(150, 150)), content);
    EXPECT_EQ(content->hitTest(NSMakePoint(250, 150)), nullptr);
    // Edges: the left and the top edge belong to an unflipped view's frame.
    EXPECT_EQ(content->hitTest(NSMakePoint(0, 100)), below);
    EXPECT_EQ(content->hitTest(NSMakePoint(100, 50)), content);
    EXPECT_EQ(content->hitTest(NSMakePoint(50, 1)), below);
    EXPECT_EQ(content->hitTest(NSMakePoint(50, 0)), nullptr);  // the content view's bottom edge too
    w->close();
}

class FlippedView : public NSView {
public:
    using NSView::NSView;
    BOOL isFlipped() const override { return YES; }
};

TEST(NSViewGeometry, ConvertsBetweenViewsAndTheWindow) {
    auto w = MakeWindow(NSMakeRect(0, 0, 400, 300));
    auto outer = std::make_shared<NSView>(NSMakeRect(50, 40, 200, 100));
    auto inner = std::make_shared<NSView>(NSMakeRect(10, 20, 50, 50));
    auto flipped = std::make_shared<FlippedView>(NSMakeRect(100, 0, 80, 60));
    outer->addSubview(inner);
    outer->addSubview(flipped);
    w->contentView()->addSubview(outer);

    struct Case {
        NSViewRef view;
        NSPoint local;
        NSPoint base;
    };
    const Case cases[] = {
        {outer, {0, 0}, {50, 40}},
        {inner, {5, 5}, {65, 65}},
        {flipped, {0, 0}, {150, 100}},  // a flipped view's origin is its top left
        {flipped, {10, 60}, {160, 40}},
    };
    for (const auto &c : cases) {
        NSPoint base = c.view->convertPointToView(c.local, nullptr);
        EXPECT_TRUE(NSEqualPoints(base, c.base)) << NSStringFromPoint(base).UTF8String();
        NSPoint back = c.view->convertPointFromView(c.base, nullptr);
        EXPECT_TRUE(NSEqualPoints(back, c.local)) << NSStringFromPoint(back).UTF8String();
    }
    // Between siblings, and with a bounds origin.
    NSPoint p = flipped->convertPointFromView(NSMakePoint(5, 5), inner);
    EXPECT_TRUE(NSEqualPoints(p, NSMakePoint(-85, 35))) << NSStringFromPoint(p).UTF8String();
    inner->setBoundsOrigin(NSMakePoint(100, 100));
    EXPECT_TRUE(NSEqualPoints(inner->convertPointToView(NSMakePoint(100, 100), nullptr), NSMakePoint(60, 60)));
    // A flipped view in a flipped view: no turn between the two.
    auto nested = std::make_shared<FlippedView>(NSMakeRect(10, 10, 20, 20));
    flipped->addSubview(nested);
    EXPECT_TRUE(NSEqualPoints(nested->convertPointToView(NSMakePoint(1, 2), flipped), NSMakePoint(11, 12)));
    EXPECT_TRUE(NSEqualPoints(nested->convertPointToView(NSMakePoint(0, 0), nullptr), NSMakePoint(160, 90)));
    NSRect r = flipped->convertRectToView(NSMakeRect(0, 0, 10, 10), nullptr);
    EXPECT_TRUE(NSEqualRects(r, NSMakeRect(150, 90, 10, 10))) << NSStringFromRect(r).UTF8String();
    // Pixels: a location is the left, upper edge of its pixel.
    EXPECT_TRUE(NSEqualPoints(w->pointForPixel(0, 0), NSMakePoint(0, 300)));
    int px, py;
    w->pixelForPoint(NSMakePoint(10, 1), px, py);
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 299);
    w->close();
}

TEST(NSWindowEvents, PressDragAndReleaseGoToTheViewThatTookThePress) {
    std::vector<std::string> log;
    auto w = MakeWindow(NSMakeRect(0, 0, 200, 100));
    auto a = std::make_shared<LogView>(NSMakeRect(0, 0, 100, 100), "a", log);
    auto b = std::make_shared<LogView>(NSMakeRect(100, 0, 100, 100), "b", log);
    w->contentView()->addSubview(a);
    w->contentView()->addSubview(b);
    auto captured = [&] {
        for (const auto &info : Headless().Windows())
            if (info.id == static_cast<display::WindowId>(w->windowNumber())) return info.captured;
        return false;
    };
    Mouse(w, EventType::MouseDown, NSMakePoint(50, 50));
    Mouse(w, EventType::MouseMove, NSMakePoint(150, 50));
    Drain();
    EXPECT_TRUE(captured());  // the drag follows the mouse out of the window too
    Mouse(w, EventType::MouseUp, NSMakePoint(150, 50));
    Drain();
    EXPECT_FALSE(captured());
    Mouse(w, EventType::MouseDown, NSMakePoint(150, 50), display::MouseButton::Right);
    Mouse(w, EventType::MouseUp, NSMakePoint(20, 50), display::MouseButton::Right);
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"a:mouseDown", "a:mouseDragged", "a:mouseUp", "b:rightMouseDown",
                                             "b:rightMouseUp"}));
    ASSERT_EQ(a->events.size(), 3u);
    EXPECT_EQ(a->events[0]->type(), NSEventTypeLeftMouseDown);
    EXPECT_EQ(a->events[1]->type(), NSEventTypeLeftMouseDragged);
    EXPECT_EQ(a->events[2]->type(), NSEventTypeLeftMouseUp);
    EXPECT_TRUE(NSEqualPoints(a->events[2]->locationInWindow(), NSMakePoint(150, 50)));
    EXPECT_EQ(a->events[0]->window(), w);
    w->close();
}

// A window that records what reaches the end of the responder chain.
class LogWindow : public NSWindow {
public:
    using NSWindow::NSWindow;
    std::vector<NSEventRef> keys;
    void keyDown(const NSEventRef &e) override { keys.push_back(e); }
    BOOL canBecomeKeyWindow() const override { return YES; }
};

TEST(NSWindowEvents, KeysGoToTheFirstResponderAndUpTheChain) {
    Headless();
    std::vector<std::string> log;
    auto w = std::make_shared<LogWindow>(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskBorderless,
                                         NSBackingStoreBuffered, NO);
    w->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(w->isKeyWindow());
    auto outer = std::make_shared<LogView>(NSMakeRect(0, 0, 200, 100), "outer", log);
    auto field = std::make_shared<LogView>(NSMakeRect(10, 10, 50, 20), "field", log);
    outer->addSubview(field);
    w->contentView()->addSubview(outer);
    field->accepts = YES;
    field->handles = NO;  // passes every key on
    outer->handles = NO;

    // A click on a view that accepts makes it first responder.
    Mouse(w, EventType::MouseDown, NSMakePoint(20, 20));
    Mouse(w, EventType::MouseUp, NSMakePoint(20, 20));
    Drain();
    EXPECT_EQ(w->firstResponder(), field);
    log.clear();

    Key(w, EventType::KeyDown, display::key::kReturn);
    Key(w, EventType::KeyDown, display::key::kKeypadEnter);
    Key(w, EventType::KeyDown, display::key::kEscape);
    Key(w, EventType::KeyDown, 'A');
    Text(w, "a");
    Key(w, EventType::KeyDown, 'A', true);
    Text(w, "a");
    Key(w, EventType::KeyUp, 'A');
    Drain();

    // Each key went field -> outer -> window.
    EXPECT_EQ(std::count(log.begin(), log.end(), "field:keyDown"), 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "outer:keyDown"), 5);
    ASSERT_EQ(w->keys.size(), 5u);
    struct Expect {
        std::u16string characters;
        unsigned short keyCode;
        bool repeat;
    };
    const Expect expected[] = {{u"\r", kVK_Return, false},
                               {u"\x03", kVK_ANSI_KeypadEnter, false},
                               {u"\x1b", kVK_Escape, false},
                               {u"a", kVK_ANSI_A, false},
                               {u"a", kVK_ANSI_A, true}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(w->keys[i]->type(), NSEventTypeKeyDown);
        EXPECT_EQ(std::u16string(w->keys[i]->characters().characters()), expected[i].characters) << i;
        EXPECT_EQ(w->keys[i]->keyCode(), expected[i].keyCode) << i;
        EXPECT_EQ(w->keys[i]->isARepeat(), expected[i].repeat) << i;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "field:keyUp"), 1);

    // A handled key stops where it was handled.
    field->handles = YES;
    Key(w, EventType::KeyDown, display::key::kTab);
    Drain();
    EXPECT_EQ(w->keys.size(), 5u);
    EXPECT_EQ(log.back(), "field:keyDown");

    // A key pressed with nothing to type follows at the next turn.
    log.clear();
    Key(w, EventType::KeyDown, 'B', false, display::kCtrl);
    Drain();
    ASSERT_EQ(field->events.empty(), false);
    EXPECT_EQ(std::u16string(field->events.back()->characters().characters()), u"\x02");
    EXPECT_EQ(std::u16string(field->events.back()->charactersIgnoringModifiers().characters()), u"b");
    EXPECT_TRUE(field->events.back()->modifierFlags() & NSEventModifierFlagControl);

    // A click in another window that takes the keyboard makes it key; keys
    // go there from then on.
    auto second = std::make_shared<LogWindow>(NSMakeRect(300, 0, 100, 100), NSWindowStyleMaskBorderless,
                                              NSBackingStoreBuffered, NO);
    second->orderFront(nullptr);
    EXPECT_TRUE(w->isKeyWindow());
    Mouse(second, EventType::MouseDown, NSMakePoint(10, 10));
    Mouse(second, EventType::MouseUp, NSMakePoint(10, 10));
    Key(w, EventType::KeyDown, display::key::kEscape);
    Drain();
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(w->isKeyWindow());
    EXPECT_EQ(second->keys.size(), 1u);
    EXPECT_EQ(w->keys.size(), 5u);
    second->close();

    // The first responder leaving the window gives the focus to the window.
    outer->removeFromSuperview();
    EXPECT_EQ(w->firstResponder(), w);
    w->close();
}

TEST(NSWindowEvents, TrackingAreasReportEnteredExitedAndMoved) {
    std::vector<std::string> log;
    auto w = MakeWindow(NSMakeRect(0, 0, 200, 100));
    auto v = std::make_shared<LogView>(NSMakeRect(50, 0, 100, 100), "v", log);
    w->contentView()->addSubview(v);
    auto area = std::make_shared<NSTrackingArea>(NSMakeRect(0, 0, 50, 100),
                                                 NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved |
                                                     NSTrackingActiveAlways,
                                                 v);
    v->addTrackingArea(area);
    auto steps = [&](std::initializer_list<CGFloat> xs, EventType type = EventType::MouseMove) {
        for (CGFloat x : xs) Mouse(w, type, NSMakePoint(x, 50));
        Drain();
    };
    steps({10, 60, 70, 120, 130, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"v:mouseEntered", "v:mouseMoved", "v:mouseMoved", "v:mouseExited",
                                             "v:mouseEntered", "v:mouseMoved"}));
    ASSERT_FALSE(v->events.empty());
    EXPECT_EQ(v->events.front()->trackingArea(), area);
    EXPECT_EQ(v->events.front()->type(), NSEventTypeMouseEntered);

    // During a drag an area without NSTrackingEnabledDuringMouseDrag hears
    // nothing; it catches up when the button is released.
    log.clear();
    Mouse(w, EventType::MouseDown, NSMakePoint(10, 50));  // outside v: area exits first
    Drain();
    EXPECT_EQ(log, std::vector<std::string>{"v:mouseExited"});
    log.clear();
    steps({60, 70});  // dragged over the area
    EXPECT_TRUE(log.empty());
    Mouse(w, EventType::MouseUp, NSMakePoint(70, 50));
    Drain();
    EXPECT_EQ(log, std::vector<std::string>{"v:mouseEntered"});

    // Removed: nothing more.
    log.clear();
    v->removeTrackingArea(area);
    steps({10, 60});
    EXPECT_TRUE(log.empty());
    w->close();
}

TEST(NSApplicationModal, ModalRunPumpsTheMainQueueTimersAndOtherThreads) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled);
    auto other = MakeWindow(NSMakeRect(300, 0, 100, 100));
    std::vector<std::string> log;
    auto v = std::make_shared<LogView>(NSMakeRect(0, 0, 100, 100), "other", log);
    other->contentView()->addSubview(v);

    auto &loop = corvex::loop::Loop::Current();
    int steps = 0;
    // Work queued on the main queue from another thread, then a loop timer,
    // then main-queue work after a delay, which ends the run.
    std::thread worker([&] {
        dispatch_async(dispatch_get_main_queue(), [&] {
            ++steps;
            // Input to another window is dropped while the modal run lasts.
            Mouse(other, EventType::MouseDown, NSMakePoint(10, 10));
            corvex::loop::Loop::Current().AddTimer(std::chrono::milliseconds(1), [&] {
                ++steps;
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_MSEC), dispatch_get_main_queue(), [&] {
                    ++steps;
                    NSApp->stopModalWithCode(42);
                });
            });
        });
    });
    NSModalResponse code = NSApp->runModalForWindow(w);
    worker.join();
    EXPECT_EQ(code, 42);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(NSApp->modalWindow(), nullptr);

    // After the run the other window hears its input again.
    Mouse(other, EventType::MouseDown, NSMakePoint(10, 10));
    Mouse(other, EventType::MouseUp, NSMakePoint(10, 10));
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"other:mouseDown", "other:mouseUp"}));

    // abortModal from posted work.
    loop.Post([] { NSApp->abortModal(); });
    EXPECT_EQ(NSApp->runModalForWindow(w), NSModalResponseAbort);
    w->close();
    other->close();
}

TEST(NSWindowGeometry, CentresOnItsOwnScreensVisibleFrame) {
    auto &headless = Headless();
    // A screen whose usable part starts 25 pixels down and ends 75 above its
    // bottom edge: its visible frame has its own origin.
    headless.SetScreenBounds({0, 0, 1280, 800}, {40, 25, 1200, 700});
    auto screen = NSScreen::mainScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(NSEqualRects(screen->frame(), NSMakeRect(0, 0, 1280, 800)));
    EXPECT_TRUE(NSEqualRects(screen->visibleFrame(), NSMakeRect(40, 75, 1200, 700)));

    auto w = MakeWindow(NSMakeRect(0, 0, 400, 300));
    w->center();
    EXPECT_TRUE(NSEqualRects(w->frame(), NSMakeRect(440, 275, 400, 300)))
        << NSStringFromRect(w->frame()).UTF8String();
    // The display window sits there, counted from the top left.
    for (const auto &info : headless.Windows())
        if (info.id == static_cast<display::WindowId>(w->windowNumber())) {
            EXPECT_EQ(info.rect, (gfx::Rect{440, 225, 400, 300}));
        }
    // A titled window: the frame holds the title bar above the content.
    auto t = MakeWindow(NSMakeRect(0, 0, 400, 300), NSWindowStyleMaskTitled);
    t->center();
    EXPECT_TRUE(NSEqualRects(t->frame(), NSMakeRect(440, 264, 400, 322)));
    EXPECT_TRUE(NSEqualRects(t->contentRectForFrameRect(t->frame()), NSMakeRect(440, 264, 400, 300)));
    w->close();
    t->close();
    headless.SetScreenSize({1280, 800});
}

TEST(NSWindowGeometry, APopUpLevelWindowIsAPopUpOfTheKeyWindow) {
    auto key = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled);
    key->makeKeyWindow();
    auto list = std::make_shared<NSWindow>(NSMakeRect(10, 10, 50, 80), NSWindowStyleMaskBorderless,
                                           NSBackingStoreBuffered, NO);
    list->setLevel(NSPopUpMenuWindowLevel);
    list->orderFront(nullptr);
    bool found = false;
    for (const auto &info : Headless().Windows())
        if (info.id == static_cast<display::WindowId>(list->windowNumber())) {
            found = true;
            EXPECT_EQ(info.kind, display::WindowKind::Popup);
            EXPECT_EQ(info.owner, static_cast<display::WindowId>(key->windowNumber()));
            EXPECT_EQ(info.rect, (gfx::Rect{10, 800 - 90, 50, 80}));
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(key->isKeyWindow());
    list->close();
    key->close();
}

class MoveDelegate : public NSObject, public NSWindowDelegate {
public:
    std::vector<NSRect> frames;  // the window's frame at each windowDidMove:
    BOOL respondsToSelector(SEL s) const override { return s == "windowDidMove:"; }
    void windowDidMove(const NSNotification &note) override {
        frames.push_back(std::static_pointer_cast<NSWindow>(note.object())->frame());
    }
};

// The display says where the window manager put the window, or where the
// person dragged it: the frame follows the content there (AppKit's
// coordinates from the bottom left), the display window stays where it is,
// and the move is told as AppKit tells it. A later move by the program
// starts from there.
TEST(NSWindowGeometry, AMoveTheDisplayReportsMovesTheFrameAndNotTheWindow) {
    auto w = MakeWindow(NSMakeRect(100, 300, 400, 300), NSWindowStyleMaskTitled);
    Drain();
    ASSERT_EQ(OnScreen(w), (gfx::Rect{100, 200, 400, 300}));
    auto d = std::make_shared<MoveDelegate>();
    w->setDelegate(d);
    int posted = 0;
    auto center = NSNotificationCenter::defaultCenter();
    auto observer = center->addObserverForNameObjectQueueUsingBlock(NSWindowDidMoveNotification, w, nullptr,
                                                                    [&](const NSNotificationRef &) { ++posted; });
    struct Case {
        const char *what;
        int x, y;
        int moves;  // windowDidMove: told
    };
    const Case cases[] = {
        {"decorated: the content under a title bar and a border", 101, 222, 1},
        {"the same place again", 101, 222, 0},
        {"dragged up and left, partly off the screen", -40, -10, 1},
        {"dragged to the bottom right", 1100, 700, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d->frames.clear();
        posted = 0;
        Moved(w, c.x, c.y);
        Drain();
        // The display window was not moved again: it is where the display says.
        EXPECT_EQ(OnScreen(w), (gfx::Rect{c.x, c.y, 400, 300}));
        const NSRect content = NSMakeRect(c.x, 800 - c.y - 300, 400, 300);
        EXPECT_TRUE(NSEqualRects(w->contentRectForFrameRect(w->frame()), content))
            << NSStringFromRect(w->frame()).UTF8String();
        EXPECT_EQ(w->frame().size.height, 322);
        EXPECT_TRUE(NSEqualPoints(w->convertPointToScreen(NSMakePoint(10, 20)), NSMakePoint(c.x + 10, 800 - c.y - 300 + 20)));
        EXPECT_EQ(posted, c.moves);
        ASSERT_EQ(d->frames.size(), static_cast<std::size_t>(c.moves));
        if (c.moves) {
            EXPECT_TRUE(NSEqualRects(d->frames[0], w->frame()));
        }
    }
    // The program moves it on from where it is.
    posted = 0;
    NSRect f = w->frame();
    w->setFrameOrigin(NSMakePoint(f.origin.x - 100, f.origin.y - 50));
    EXPECT_EQ(OnScreen(w), (gfx::Rect{1000, 750, 400, 300}));
    EXPECT_EQ(posted, 1);
    center->removeObserver(observer);
    w->close();
}

class ClosingDelegate : public NSObject, public NSWindowDelegate {
public:
    BOOL allow = NO;
    int asked = 0, closed = 0;
    BOOL respondsToSelector(SEL s) const override { return s == "windowShouldClose:" || s == "windowWillClose:"; }
    BOOL windowShouldClose(const NSWindowRef &) override {
        ++asked;
        return allow;
    }
    void windowWillClose(const NSNotification &) override { ++closed; }
};

TEST(NSWindowClose, PerformCloseAsksTheDelegate) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    auto d = std::make_shared<ClosingDelegate>();
    w->setDelegate(d);
    w->performClose(nullptr);
    EXPECT_EQ(d->asked, 1);
    EXPECT_TRUE(w->isVisible());
    // The window manager's close button goes the same way.
    display::Event e;
    e.type = EventType::CloseRequest;
    e.window = static_cast<display::WindowId>(w->windowNumber());
    Headless().Inject(e);
    Drain();
    EXPECT_EQ(d->asked, 2);
    d->allow = YES;
    w->performClose(nullptr);
    EXPECT_EQ(d->closed, 1);
    EXPECT_FALSE(w->isVisible());
    auto all = NSApp->windows();
    EXPECT_EQ(std::count(all.begin(), all.end(), w), 1);  // closed, not gone
}

} // namespace

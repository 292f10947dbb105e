/*
 * Tests ZovView against a delegate that claims only a chosen set of handler selectors. The tests
 * cover the availability mask and tracking area that setDelegate derives from those selectors, and
 * that replacing or clearing the delegate leaves the first-responder flag alone. They also check
 * that events the delegate does not take, or answers NO to, reach the superview, that frame
 * changes rebuild the tracking area and are reported, and the background fill as read back from
 * the window's pixels. Each case builds its own view, so no state carries from one to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "mac/uikit/ZovView.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;
using namespace zov_view_bits;

// A delegate with the handlers named at its making; each answers `consume`.
class Delegate : public NSObject, public ZovViewDelegate {
public:
    // `handlers` holds selector strings such as "handleKeyDownAtView:event:"; `consume` is what
    // every event handler returns and defaults to YES.
    explicit Delegate(std::set<std::string> handlers, BOOL consume = YES)
        : handlers_(std::move(handlers)), consume_(consume) {}
    // The view sees only the listed selectors, whatever is overridden below. A Delegate built with
    // just the key-down selector still has a mouse-down override, but it is never reported as
    // answering it.
    BOOL respondsToSelector(SEL sel) const override { return handlers_.count(std::string(sel)) > 0; }

    // Names of the event handlers the view actually invoked, in call order.
    std::vector<std::string> calls;
    // Each rect passed to the set-frame handler, in call order.
    std::vector<NSRect> frames;
    BOOL handleMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return note("down"); }
    BOOL handleMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return note("dragged"); }
    BOOL handleMouseEnteredAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return note("entered"); }
    BOOL handleKeyDownAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return note("keyDown"); }
    BOOL handleScrollWheelAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return note("wheel"); }
    // Returns nothing, so `consume_` plays no part in frame reports.
    void handleSetFrameAtViewWithRect(const ZovViewRef &, NSRect rect) override { frames.push_back(rect); }

private:
    // Records the call and returns `consume_`. The tests below show that NO lets the event go on
    // to the superview, while YES stops it.
    BOOL note(const char *what)
    {
        calls.push_back(what);
        return consume_;
    }
    std::set<std::string> handlers_;
    BOOL consume_;
};

TEST(ZovView, HandlerSubsetGivesMaskAndTrackingArea)
{
    UseHeadlessDisplay();
    struct Case {
        std::set<std::string> handlers;
        std::uint64_t mask;
        bool tracking;
    } cases[] = {
        {{"handleKeyDownAtView:event:"}, 0x2000, false},
        {{"handleMouseDownAtView:event:", "handleMouseUpAtView:event:"}, 0x5, false},
        {{"handleMouseMovedAtView:event:"}, 0x8, true},
        {{"handleMouseEnteredAtView:event:", "handleKeyUpAtView:event:"}, 0x4010, true},
        {{"handleMouseExitedAtView:event:"}, 0x20, true},
        {{"handleSetFrameAtView:withRect:", "handleTabletProximityAtView:event:"}, 0x60000, false},
        {{}, 0, false},
    };
    // A fresh view and delegate per case, so one case's tracking area or mask cannot leak into the
    // next.
    for (const auto &c : cases) {
        auto view = std::make_shared<ZovView>(NSMakeRect(0, 0, 100, 80));
        auto delegate = std::make_shared<Delegate>(c.handlers);
        view->setDelegate(delegate);
        EXPECT_EQ(view->delegateAvailability(), c.mask);
        // ASSERT rather than EXPECT: with a wrong answer, the dereference of trackingArea() below
        // would use a null area.
        ASSERT_EQ(view->trackingArea() != nullptr, c.tracking);
        if (c.tracking) {
            EXPECT_EQ(view->trackingArea()->options(), 0x83u);
            // The area covers bounds, not frame; with a frame at origin 0,0 both agree here, and
            // the frame test below separates them.
            EXPECT_EQ(view->trackingArea()->rect(), view->bounds());
            EXPECT_EQ(view->trackingAreas().size(), 1u);
        } else {
            EXPECT_TRUE(view->trackingAreas().empty());
        }
    }
}

TEST(ZovView, SettingDelegatesKeepsFirstResponderFlag)
{
    UseHeadlessDisplay();
    auto view = std::make_shared<ZovView>(NSMakeRect(0, 0, 100, 80));
    view->setAcceptsFirstResonder(YES);
    auto delegate = std::make_shared<Delegate>(std::set<std::string>{"handleMouseEnteredAtView:event:"});
    view->setDelegate(delegate);
    auto area = view->trackingArea();
    ASSERT_TRUE(area);
    // Setting the identical delegate again keeps the existing area object, compared by pointer on
    // the next line.
    view->setDelegate(delegate);  // the same one: nothing changes
    EXPECT_EQ(view->trackingArea(), area);
    EXPECT_TRUE(view->acceptsFirstResponder());
    // Clearing the delegate zeroes the mask and removes the area, but the first-responder flag set
    // earlier survives.
    view->setDelegate(nullptr);
    EXPECT_EQ(view->delegateAvailability(), 0u);
    EXPECT_FALSE(view->trackingArea());
    EXPECT_TRUE(view->trackingAreas().empty());
    EXPECT_TRUE(view->acceptsFirstResponder());
}

TEST(ZovView, UntakenEventsTravelToTheSuperview)
{
    auto window = MakeWindow(NSMakeRect(0, 0, 200, 200));
    auto parent = std::make_shared<RecordingView>(NSMakeRect(0, 0, 200, 200));
    window->contentView()->addSubview(parent);
    auto view = std::make_shared<ZovView>(NSMakeRect(10, 10, 100, 100));
    parent->addSubview(view);

    // Left drags only: a right drag goes past the delegate.
    auto dragOnly = std::make_shared<Delegate>(std::set<std::string>{"handleMouseDraggedAtView:event:"});
    view->setDelegate(dragOnly);
    // The delegate lists only the left-drag selector, so the right drag reaches the parent. The
    // left drag is taken, because the delegate answers YES, and the parent never sees it.
    view->rightMouseDragged(Mouse(NSEventTypeRightMouseDragged, window, NSMakePoint(20, 20)));
    view->mouseDragged(Mouse(NSEventTypeLeftMouseDragged, window, NSMakePoint(20, 20)));
    EXPECT_EQ(dragOnly->calls, std::vector<std::string>{"dragged"});
    EXPECT_EQ(parent->seen, std::vector<NSEventType>{NSEventTypeRightMouseDragged});

    // A key handler that answers NO: the key goes on as without a delegate.
    parent->seen.clear();
    auto declines = std::make_shared<Delegate>(std::set<std::string>{"handleKeyDownAtView:event:"}, NO);
    view->setDelegate(declines);
    view->keyDown(Key(NSEventTypeKeyDown, window, "a"));
    EXPECT_EQ(declines->calls, std::vector<std::string>{"keyDown"});
    EXPECT_EQ(parent->seen, std::vector<NSEventType>{NSEventTypeKeyDown});

    // One that answers YES: the superview never sees it.
    parent->seen.clear();
    auto consumes = std::make_shared<Delegate>(std::set<std::string>{"handleKeyDownAtView:event:"}, YES);
    view->setDelegate(consumes);
    view->keyDown(Key(NSEventTypeKeyDown, window, "a"));
    // Mouse down is not among the listed selectors, so it alone reaches the parent; the consumed
    // key does not.
    view->mouseDown(Mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(20, 20)));
    EXPECT_EQ(parent->seen, std::vector<NSEventType>{NSEventTypeLeftMouseDown});

    // A delegate that is gone takes nothing.
    parent->seen.clear();
    // This drops the test's only shared_ptr to the delegate. The test expects the view not to keep
    // it alive, so the next key goes to the parent.
    consumes.reset();
    view->keyDown(Key(NSEventTypeKeyDown, window, "a"));
    EXPECT_EQ(parent->seen, std::vector<NSEventType>{NSEventTypeKeyDown});
}

TEST(ZovView, FrameChangesMoveTheTrackingArea)
{
    UseHeadlessDisplay();
    auto view = std::make_shared<ZovView>(NSMakeRect(0, 0, 100, 80));
    auto delegate = std::make_shared<Delegate>(
        std::set<std::string>{"handleMouseEnteredAtView:event:", "handleSetFrameAtView:withRect:"});
    view->setDelegate(delegate);
    auto first = view->trackingArea();
    // The frame is unchanged, so the area is not replaced. The delegate is still told, as the
    // first entry of `frames` shows.
    view->setFrame(NSMakeRect(0, 0, 100, 80));  // unchanged: same area, still reported
    EXPECT_EQ(view->trackingArea(), first);
    // A frame of (5,5,300,200) gives an area of (0,0,300,200): the area follows the new size in
    // bounds coordinates, dropping the origin.
    view->setFrame(NSMakeRect(5, 5, 300, 200));
    ASSERT_NE(view->trackingArea(), first);
    EXPECT_EQ(view->trackingArea()->rect(), NSMakeRect(0, 0, 300, 200));
    // The old area is removed, not kept beside the new one.
    EXPECT_EQ(view->trackingAreas().size(), 1u);
    EXPECT_EQ(delegate->frames, (std::vector<NSRect>{NSMakeRect(0, 0, 100, 80), NSMakeRect(5, 5, 300, 200)}));
}

TEST(ZovView, BackgroundFillPixels)
{
    auto window = MakeWindow(NSMakeRect(0, 0, 60, 60));
    window->setBackgroundColor(NSColor::whiteColor());
    auto view = std::make_shared<ZovView>(NSMakeRect(10, 10, 40, 40));
    window->contentView()->addSubview(view);
    // The view spans 10..50, so (30,30) lies inside it; with no fill set, the white window shows
    // through.
    window->display();
    EXPECT_EQ(window->surface().ColorAt(30, 30), (corvex::gfx::Color{255, 255, 255, 255}));

    view->setDrawsBackground(YES);  // on, but no colour: nothing filled
    window->display();
    EXPECT_EQ(window->surface().ColorAt(30, 30), (corvex::gfx::Color{255, 255, 255, 255}));

    view->setBackgroundColor(NSColor::colorWithCalibratedRedGreenBlueAlpha(1, 0, 0, 1));
    // Marks the view dirty so that the next display() repaints it with the new colour.
    view->setNeedsDisplay(YES);
    window->display();
    EXPECT_EQ(window->surface().ColorAt(30, 30), (corvex::gfx::Color{255, 0, 0, 255}));
    // (5,5) lies outside the view's frame, so it keeps the window's white.
    EXPECT_EQ(window->surface().ColorAt(5, 5), (corvex::gfx::Color{255, 255, 255, 255}));
    // The general reset's alpha: drawn whole.
    EXPECT_EQ(view->alphaValue(), 1.0);
}

} // namespace

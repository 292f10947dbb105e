#include <gtest/gtest.h>

#include "mac/uikit/QVWindow.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;

class KeyLog : public NSObject, public QVEventNotificationDelegate {
public:
    BOOL respondsToSelector(SEL sel) const override { return sel == SEL("eventOccurred:sender:"); }
    void eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &sender) override
    {
        events.push_back(event);
        senders.push_back(sender);  // the window retains this delegate: no strong way back
    }
    std::vector<NSEventRef> events;
    std::vector<std::weak_ptr<NSObject>> senders;
};

class QVWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A screen of 1000 x 800 whose visible part leaves 50 at the bottom
        // (a Dock) and 25 at the top (a menu bar).
        SetScreen(NSMakeRect(0, 0, 1000, 800), NSMakeRect(0, 50, 1000, 725));
        window = MakeWindow<QVWindow>(NSMakeRect(100, 100, 400, 500));
        window->setDragableHeight(60);
    }
    void TearDown() override { NSScreen::setScreens({}); }

    void Press(NSPoint p) { window->sendEvent(Mouse(NSEventTypeLeftMouseDown, window, p)); }
    void Drag(NSPoint p) { window->sendEvent(Mouse(NSEventTypeLeftMouseDragged, window, p)); }
    void Release(NSPoint p) { window->sendEvent(Mouse(NSEventTypeLeftMouseUp, window, p)); }

    std::shared_ptr<QVWindow> window;
};

TEST_F(QVWindowTest, DragBandStartsAtItsLowerEdge)
{
    EXPECT_EQ(window->titleHeight(), 0);
    EXPECT_TRUE(window->canBecomeKeyWindow());
    struct Case {
        std::uint64_t band;
        double y;
        bool drags;
    } cases[] = {
        {60, 440, true}, {60, 439.9, false}, {60, 499, true}, {60, 20, false}, {0, 500, true}, {0, 499.9, false},
    };
    for (const auto &c : cases) {
        window->setDragableHeight(c.band);
        Press(NSMakePoint(200, c.y));
        EXPECT_EQ(window->isMouseDown(), c.drags) << "band " << c.band << " y " << c.y;
        EXPECT_EQ(window->mouseDownInWindow(), NSMakePoint(200, c.y));
        Release(NSMakePoint(200, c.y));
        EXPECT_FALSE(window->isMouseDown());
    }
}

TEST_F(QVWindowTest, ExceptionsStopADrag)
{
    window->addDragException(NSMakeRect(10, 450, 50, 40));
    window->addDragException(NSMakeRect(300, 440, 90, 60));
    Press(NSMakePoint(60, 490));  // the corner of the first, edges included
    EXPECT_FALSE(window->isMouseDown());
    Release(NSMakePoint(60, 490));
    Press(NSMakePoint(200, 470));
    EXPECT_TRUE(window->isMouseDown());
    Release(NSMakePoint(200, 470));

    EXPECT_EQ(window->getDragExpectionCount(), 2u);
    EXPECT_EQ(window->getDragExceptionAtIndex(2), NSZeroRect);
    window->setDragExceptionAtIndex(NSMakeRect(1, 2, 3, 4), 5);  // out of range: ignored
    EXPECT_EQ(window->getDragExpectionCount(), 2u);
    window->setDragExceptionAtIndex(NSMakeRect(1, 2, 3, 4), 1);
    EXPECT_EQ(window->getDragExceptionAtIndex(1), NSMakeRect(1, 2, 3, 4));
    window->removeDragExceptionAtIndex(7);
    window->removeDragExceptionAtIndex(0);
    EXPECT_EQ(window->getDragExceptionAtIndex(0), NSMakeRect(1, 2, 3, 4));
    window->cleanDragException();
    EXPECT_EQ(window->getDragExpectionCount(), 0u);
}

TEST_F(QVWindowTest, DragMovesAndClampsAtTheTop)
{
    const NSRect start = window->frame();
    Press(NSMakePoint(200, 470));
    // Sideways and down: not limited during the drag.
    Drag(NSMakePoint(-300, 470 - 200));
    EXPECT_EQ(window->frame().origin, NSMakePoint(start.origin.x - 500, start.origin.y - 200));
    // Far up: the top edge stops at the top of the visible frame (775).
    Drag(NSMakePoint(-300, 470 + 900));
    EXPECT_EQ(NSMaxY(window->frame()), 775);
    EXPECT_EQ(window->frame().size, start.size);
    Release(NSMakePoint(-300, 470));
    // A press outside the band moves nothing.
    const NSRect before = window->frame();
    Press(NSMakePoint(200, 100));
    Drag(NSMakePoint(250, 150));
    EXPECT_EQ(window->frame(), before);
    Release(NSMakePoint(250, 150));
}

TEST_F(QVWindowTest, ReleaseLiftsABandBehindTheDock)
{
    Press(NSMakePoint(200, 470));
    // Down until the window's top (and so the band) is below the visible
    // bottom (50): top = 600 - 580 = 20.
    Drag(NSMakePoint(200, 470 - 580));
    EXPECT_EQ(NSMaxY(window->frame()), 20);
    Release(NSMakePoint(200, 470 - 580));
    // The band's lower edge rests on the visible frame's bottom.
    EXPECT_EQ(NSMaxY(window->frame()) - 60, 50);
    EXPECT_EQ(window->frame().origin.x, 100);

    // A window with a title bar is never moved on release.
    auto titled = MakeWindow<QVWindow>(NSMakeRect(100, 100, 400, 500), NSWindowStyleMaskTitled);
    EXPECT_GT(titled->titleHeight(), 0);
    titled->setFrameOrigin(NSMakePoint(100, -540));
    const NSRect low = titled->frame();
    titled->sendEvent(Mouse(NSEventTypeLeftMouseUp, titled, NSMakePoint(10, 10)));
    EXPECT_EQ(titled->frame(), low);
}

TEST_F(QVWindowTest, KeysThatReachTheWindowAreReported)
{
    auto log = std::make_shared<KeyLog>();
    window->setKeyEventDelegate(log);
    window->sendEvent(Key(NSEventTypeKeyDown, window, "a"));
    window->sendEvent(Key(NSEventTypeKeyDown, window, "a", YES));
    window->sendEvent(Key(NSEventTypeKeyUp, window, "a"));
    ASSERT_EQ(log->events.size(), 3u);
    EXPECT_TRUE(log->events[1]->isARepeat());
    EXPECT_EQ(log->events[2]->type(), NSEventTypeKeyUp);
    EXPECT_EQ(log->senders[0].lock(), std::static_pointer_cast<NSObject>(window));

    // A view that takes the key keeps it from the window.
    class Taker : public NSView {
    public:
        using NSView::NSView;
        BOOL acceptsFirstResponder() override { return YES; }
        void keyDown(const NSEventRef &) override {}
    };
    auto taker = std::make_shared<Taker>(NSMakeRect(0, 0, 10, 10));
    window->contentView()->addSubview(taker);
    ASSERT_TRUE(window->makeFirstResponder(taker));
    window->sendEvent(Key(NSEventTypeKeyDown, window, "b"));
    EXPECT_EQ(log->events.size(), 3u);
    // The key-up is not taken: it reaches the window.
    window->sendEvent(Key(NSEventTypeKeyUp, window, "b"));
    EXPECT_EQ(log->events.size(), 4u);
}

} // namespace

// The view tree: ordering, moves between superviews and windows with their
// hooks, the responder links, autoresizing and the layout hook.
#include <gtest/gtest.h>

#include "mac/platform/appkit/tests/appkit_test_support.h"

namespace {

using namespace appkit_test;

// Writes the window hooks it gets to a log.
class HookView : public NSView {
public:
    HookView(NSRect frame, std::string name, std::vector<std::string> &log) : NSView(frame), name_(std::move(name)), log_(log) {}
    void viewWillMoveToWindow(const NSWindowRef &w) override { log_.push_back(name_ + (w ? ":willMoveIn" : ":willMoveOut")); }
    void viewDidMoveToWindow() override { log_.push_back(name_ + (window() ? ":didMoveIn" : ":didMoveOut")); }
    int layouts = 0;
    void layout() override {
        ++layouts;
        NSView::layout();
    }

private:
    std::string name_;
    std::vector<std::string> &log_;
};

TEST(NSViewTree, OrderMovesAndWindowHooks) {
    std::vector<std::string> log;
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100));
    auto a = std::make_shared<HookView>(NSZeroRect, "a", log);
    auto b = std::make_shared<HookView>(NSZeroRect, "b", log);
    auto c = std::make_shared<HookView>(NSZeroRect, "c", log);
    auto child = std::make_shared<HookView>(NSZeroRect, "child", log);
    a->addSubview(child);
    auto content = w->contentView();
    content->addSubview(a);
    EXPECT_EQ(log, (std::vector<std::string>{"a:willMoveIn", "child:willMoveIn", "a:didMoveIn", "child:didMoveIn"}));
    EXPECT_EQ(child->window(), w);
    content->addSubview(b);
    content->addSubviewPositionedRelativeTo(c, NSWindowBelow, b);
    EXPECT_EQ(content->subviews(), (std::vector<NSViewRef>{a, c, b}));
    // Adding a subview again puts it on top, without moving it anywhere.
    log.clear();
    content->addSubview(a);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(content->subviews(), (std::vector<NSViewRef>{c, b, a}));
    content->addSubviewPositionedRelativeTo(a, NSWindowBelow, nullptr);
    EXPECT_EQ(content->subviews(), (std::vector<NSViewRef>{a, c, b}));
    // No cycles: a view cannot go into itself or its own subtree.
    child->addSubview(a);
    a->addSubview(a);
    EXPECT_EQ(a->superview(), content);
    EXPECT_TRUE(child->isDescendantOf(content));

    // Moving a view between superviews of one window keeps its window.
    log.clear();
    b->addSubview(child);
    EXPECT_EQ(child->superview(), b);
    EXPECT_EQ(child->nextResponder(), b);
    EXPECT_TRUE(a->subviews().empty());
    log.clear();
    a->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"a:willMoveOut", "a:didMoveOut"}));
    EXPECT_EQ(a->window(), nullptr);
    EXPECT_EQ(a->nextResponder(), nullptr);
    // The content view's next responder is its window.
    EXPECT_EQ(content->nextResponder(), w);

    // Tags.
    c->setTag(7);
    EXPECT_EQ(content->viewWithTag(7), c);
    EXPECT_EQ(content->viewWithTag(8), nullptr);
    EXPECT_EQ(b->tag(), -1);

    // A new content view takes the window's content area.
    auto fresh = std::make_shared<HookView>(NSMakeRect(5, 5, 1, 1), "fresh", log);
    w->setContentView(fresh);
    EXPECT_TRUE(NSEqualRects(fresh->frame(), NSMakeRect(0, 0, 100, 100)));
    EXPECT_EQ(fresh->window(), w);
    EXPECT_EQ(b->window(), nullptr);
    w->close();
}

TEST(NSViewTree, AutoresizingFollowsTheSuperview) {
    auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 100));
    auto stretch = std::make_shared<NSView>(NSMakeRect(10, 10, 80, 80));
    stretch->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    auto pinned = std::make_shared<NSView>(NSMakeRect(70, 70, 20, 20));
    pinned->setAutoresizingMask(NSViewMinXMargin | NSViewMinYMargin);
    auto fixed = std::make_shared<NSView>(NSMakeRect(0, 0, 10, 10));
    parent->addSubview(stretch);
    parent->addSubview(pinned);
    parent->addSubview(fixed);
    parent->setFrameSize(NSMakeSize(200, 150));
    EXPECT_TRUE(NSEqualRects(stretch->frame(), NSMakeRect(10, 10, 180, 130))) << NSStringFromRect(stretch->frame()).UTF8String();
    EXPECT_TRUE(NSEqualRects(pinned->frame(), NSMakeRect(170, 120, 20, 20))) << NSStringFromRect(pinned->frame()).UTF8String();
    EXPECT_TRUE(NSEqualRects(fixed->frame(), NSMakeRect(0, 0, 10, 10)));
    // A view laid out by constraints is left to them.
    stretch->setTranslatesAutoresizingMaskIntoConstraints(NO);
    parent->setFrameSize(NSMakeSize(100, 100));
    EXPECT_TRUE(NSEqualRects(stretch->frame(), NSMakeRect(10, 10, 180, 130)));
}

TEST(NSViewTree, LayoutRunsBeforeDrawingAndOnlyWhenNeeded) {
    std::vector<std::string> log;
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100));
    auto v = std::make_shared<HookView>(NSMakeRect(0, 0, 50, 50), "v", log);
    w->contentView()->addSubview(v);
    Drain();
    int before = v->layouts;
    Drain();
    EXPECT_EQ(v->layouts, before);
    v->setNeedsLayout(YES);
    Drain();
    EXPECT_EQ(v->layouts, before + 1);
    EXPECT_FALSE(v->needsLayout());
    // A size change asks for a layout of the view.
    v->setFrameSize(NSMakeSize(60, 60));
    Drain();
    EXPECT_EQ(v->layouts, before + 2);
    w->close();
}

} // namespace

/*
 * Tests the base page controller with three recorders: a subclass that records its hooks, a
 * delegate that records messages, and a parent view that records events. On its first add to the
 * parent, a page runs localize and then oneTimeInit; later adds run neither. Each add makes the
 * root view's delegate the page and gives it the focus. Each key-down goes to exactly one hook,
 * chosen by its character and repeat flag, and the key passes on to the parent unless that hook
 * answers YES. The page sends messages only for selectors the delegate answers, and does not keep
 * the delegate alive. Block and alert messages arrive on the main thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/uikit/QVViewController.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;

// A page on the bundle's nib "Blocking" (a ZovView root) that counts its
// hooks and records which key hook ran.
class CountingPage : public QVIpcViewController {
public:
    explicit CountingPage(const NSString &nib) : QVIpcViewController(nib, nullptr) {}
    void oneTimeInit() override { calls.push_back("oneTimeInit"); }
    void localize(const std::shared_ptr<NSObject> &) override { calls.push_back("localize"); }
    // Each key hook records its name and returns consume; with NO the key goes on to the parent.
    BOOL handleReturnKeyDown(const NSEventRef &) override { return note("return"); }
    BOOL handleEscapeKeyDown(const NSEventRef &) override { return note("escape"); }
    BOOL handleOtherKeyDown(const NSEventRef &) override { return note("other"); }
    BOOL handleRepeateKeyDown(const NSEventRef &) override { return note("repeat"); }
    std::vector<std::string> calls;
    BOOL consume = NO;
    std::weak_ptr<NSView> spinner;  // the nib's outlet

    // Maps the nib outlet named "spinner" onto the weak field of that name.
    CORVEX_OBJC(CountingPage, QVIpcViewController, CORVEX_OUTLET("spinner", spinner))

private:
    BOOL note(const char *hook)
    {
        calls.push_back(hook);
        return consume;
    }
};

// Answers the plain message selector always, and the with-object selector only when built with
// withObject. The page drops a message whose selector is not answered, as the Prev send below
// shows.
class Listener : public NSObject, public QVViewControllerDelegate {
public:
    explicit Listener(bool withObject) : withObject_(withObject) {}
    BOOL respondsToSelector(SEL sel) const override
    {
        return sel == SEL("informToSuperviewWithMessage:fromSender:") ||
               (withObject_ && sel == SEL("informToSuperviewWithMessage:withObject:fromSender:"));
    }
    void informToSuperviewWithMessageFromSender(const NSString &m, const std::shared_ptr<NSObject> &sender) override
    {
        messages.push_back(m.UTF8String());
        senders.push_back(sender);
    }
    void informToSuperviewWithMessageWithObjectFromSender(const NSString &m, const std::shared_ptr<NSObject> &,
                                                          const std::shared_ptr<NSObject> &) override
    {
        // A leading "+" marks with-object messages, and the calling thread is kept for the
        // main-thread check.
        messages.push_back(std::string("+") + m.UTF8String());
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> messages;
    // Weak, so the record does not keep the sending page alive.
    std::vector<std::weak_ptr<NSObject>> senders;
    std::vector<std::thread::id> threads;

private:
    bool withObject_;
};

class PageBaseTest : public ::testing::Test {
protected:
    // The parent records every event that reaches it, so a key the page does not consume shows up
    // in seen.
    void SetUp() override
    {
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        window = MakeWindow(NSMakeRect(0, 0, 400, 300));
        parent = std::make_shared<RecordingView>(NSMakeRect(0, 0, 400, 300));
        window->contentView()->addSubview(parent);
    }
    NSWindowRef window;
    std::shared_ptr<RecordingView> parent;
};

TEST_F(PageBaseTest, FirstShowHooksRunOnce)
{
    EXPECT_EQ(QVViewController::initWithDefaultNibWithBundle(nullptr), nullptr);
    auto page = std::make_shared<CountingPage>("Blocking");
    page->addViewToSuperview(parent);
    page->removeViewFromSuperview();
    page->removeViewFromSuperview();  // not shown: nothing
    page->addViewToSuperview(parent);
    // Only the first add runs hooks, and localize runs before oneTimeInit.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"localize", "oneTimeInit"}));
    EXPECT_TRUE(page->isAddedSubViewBefore());
    // On every show: the root view's delegate, accepting and holding the focus.
    ASSERT_TRUE(page->zovView());
    EXPECT_EQ(page->zovView()->superview(), std::static_pointer_cast<NSView>(parent));
    EXPECT_EQ(page->zovView()->delegate(), std::static_pointer_cast<NSObject>(page));
    // Each show makes the root view the first responder.
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(page->zovView()));

    // A nib that gives no view: nothing happens, no hooks.
    auto broken = std::make_shared<CountingPage>("No Such Nib");
    // A nib that cannot be found leaves the page without a view. The add then runs no hook and
    // does not mark the page as added.
    broken->addViewToSuperview(parent);
    EXPECT_TRUE(broken->calls.empty());
    EXPECT_FALSE(broken->isAddedSubViewBefore());
}

TEST_F(PageBaseTest, KeysAreSortedAndPassOn)
{
    auto page = std::make_shared<CountingPage>("Blocking");
    page->addViewToSuperview(parent);
    // Return (13), keypad Enter (3) and line feed (10) go to the return hook, and Escape (27) to
    // the escape hook. Anything else goes to the other hook, including tab, the empty string and a
    // nil string. A repeat goes to the repeat hook before any of these: 13 with repeat set lands
    // there, not in return.
    struct Case {
        NSString characters;
        BOOL repeat;
        const char *hook;
    } cases[] = {
        {Char(13), YES, "repeat"}, {Char(13), NO, "return"}, {Char(3), NO, "return"}, {Char(10), NO, "return"},
        {Char(27), NO, "escape"},  {Char(9), NO, "other"},   {"", NO, "other"},       {NSString(), NO, "other"},
        {"a", YES, "repeat"},
    };
    for (const auto &c : cases) {
        page->calls.clear();
        parent->seen.clear();
        // The root view holds the focus, so the key meets the page's hooks before the parent.
        window->sendEvent(Key(NSEventTypeKeyDown, window, c.characters, c.repeat));
        EXPECT_EQ(page->calls, std::vector<std::string>{c.hook});
        // Every hook answers NO: the key still travels on.
        EXPECT_EQ(parent->seen, std::vector<NSEventType>{NSEventTypeKeyDown});
    }
    // With consume set to YES the hook answers YES, and the key stops at the page before it
    // reaches the parent.
    page->consume = YES;
    parent->seen.clear();
    window->sendEvent(Key(NSEventTypeKeyDown, window, "a"));
    EXPECT_TRUE(parent->seen.empty());
}

TEST_F(PageBaseTest, MessagesToTheDelegate)
{
    auto page = std::make_shared<CountingPage>("Blocking");
    page->sendMessageToDelegate("Next");  // no delegate: dropped
    auto plain = std::make_shared<NSObject>();
    page->setDelegate(plain);  // answers nothing: dropped
    page->sendMessageToDelegate("Next");

    auto listener = std::make_shared<Listener>(false);
    page->setDelegate(listener);
    // Only the plain selector is answered, so Next arrives and Prev does not. The sender recorded
    // is the page itself.
    page->sendMessageToDelegate("Next");
    page->sendMessageToDelegateWithObject("Prev", nullptr);  // not answered: dropped
    EXPECT_EQ(listener->messages, std::vector<std::string>{"Next"});
    EXPECT_EQ(listener->senders[0].lock(), std::static_pointer_cast<NSObject>(page));
    // Not retained.
    std::weak_ptr<Listener> weak = listener;
    listener.reset();
    EXPECT_TRUE(weak.expired());
    // This send happens after the delegate is freed, so there is no delegate to reach.
    page->sendMessageToDelegate("Next");
}

TEST_F(PageBaseTest, BlockAndAlertMessagesMoveToTheMainThread)
{
    auto page = std::make_shared<CountingPage>("Blocking");
    auto listener = std::make_shared<Listener>(true);
    page->setDelegate(listener);
    page->showAlertWithTitleMessageButton("T", NSString(), "B");  // a nil text: nothing
    page->showAlertWithTitleMessageButton("T", "M", "B");
    // Block and unblock run on another thread that is joined at once. Their messages come later,
    // so Spin runs the main loop until all three are in.
    std::thread([page] {
        page->blockView(nullptr);
        page->unblockView();
    }).join();
    ASSERT_TRUE(Spin([&] { return listener->messages.size() == 3; }));
    EXPECT_EQ(listener->messages, (std::vector<std::string>{"+QVIpcViewMessage_Alert", "+QVIpcViewMessage_Block",
                                                            "+QVIpcViewMessage_UnBlock"}));
    // Every delivery ran on this test's thread, the one whose loop Spin drives.
    for (auto id : listener->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace

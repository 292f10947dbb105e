/*
 * Tests the error window controller in two parts: the static text formatter, and a modal run of
 * the window. The first test feeds strings through formattedErrorMessage. It expects a first
 * letter from a to z to be capitalised, and a full stop added unless the text already ends in one.
 * The second test shows a message and closes the modal session from a main-queue poll. It then
 * checks that the window was hidden and centred in the visible screen.
 */
#include <gtest/gtest.h>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/uikit/QVIpcErrorMsgWindowController.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;

TEST(ErrorWindow, TextRules)
{
    // The empty text still gets the full stop, so "" reads ".". A leading digit or a multibyte
    // letter is left as it is.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"camera not found", "Camera not found."}, {"Done.", "Done."}, {"", "."},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9."},  // only a to z
        {"1 camera", "1 camera."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVIpcErrorMsgWindowController::formattedErrorMessage(c.in).UTF8String(), c.out) << c.in;
}

TEST(ErrorWindow, RunsModallyAndCloses)
{
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    UseHeadlessDisplay();
    // The visible frame runs from y 40 to 800 over a width of 1000, so its middle is (500, 420).
    // The window's centre is checked against that point at the end.
    SetScreen(NSMakeRect(0, 0, 1000, 800), NSMakeRect(0, 40, 1000, 760));
    auto controller = QVIpcErrorMsgWindowController::initWithWindowNibBundle(nullptr);
    ASSERT_TRUE(controller);
    auto app = NSApplication::sharedApplication();
    bool sawModal = false;
    // While the modal run lasts, this closes it from the main queue.
    std::function<void()> check = [&] {
        // check runs on the main queue and reschedules itself every 20 ms. It closes the window
        // only once it is the modal window, so the close cannot come before the modal run has
        // started.
        if (app->modalWindow() == controller->window()) {
            sawModal = true;
            controller->actionCloseWindow(nullptr);
        } else {
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 20 * NSEC_PER_MSEC), dispatch_get_main_queue(), check);
        }
    };
    controller->showErrorMessage("no answer");
    EXPECT_EQ(controller->labelErrorMsg.lock()->stringValue().UTF8String(), "No answer.");
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 20 * NSEC_PER_MSEC), dispatch_get_main_queue(), check);
    // Spin drives the loop until the close has been seen and no modal window is left.
    ASSERT_TRUE(Spin([&] { return sawModal && !app->modalWindow(); }));
    EXPECT_FALSE(controller->window()->isVisible());
    // It was centred in the visible screen when it became key.
    const NSRect f = controller->window()->frame();
    EXPECT_DOUBLE_EQ(NSMidX(f), 500);
    EXPECT_DOUBLE_EQ(NSMidY(f), 420);
    NSScreen::setScreens({});
}

} // namespace

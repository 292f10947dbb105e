// What the dismissal of each alert leads to, and where the main window's
// Return, Enter and Escape keys go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/flow/tests/flow_harness.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/uikit/ZovTools.h"

using namespace flow_test;

namespace {

struct ReturnRow {
    int page;
    const char *title;   // the title key the alert is shown with
    const char *button;  // the button key it ends with (nullptr: as shown)
    int after;
    std::vector<std::string> calls;
    bool renewsLogin;
};

const std::vector<std::string> kFocus = {"3.focusOnInput", "3.recoverInputStatus"};

std::vector<ReturnRow> ReturnTable() {
    return {
        {1, "No Network Available_Title", nullptr, 1, {}, false},
        {2, "No Camera Found_Title", nullptr, 1, {}, false},
        {1, "Search Failed_Title", nullptr, 1, {}, false},
        {3, "Registed_Title", "Registed_Button_Close", 3, {"3.focusOnInput", "3.focusOnInput", "3.recoverInputStatus"},
         false},
        {3, "Registed_Title", "Registed_Button_Retry", 2, {"2.setUIAsDeviceLoginStyle", "2.setKesl"}, true},
        {11, "Registed_Title", "Registed_Button_Retry", 1, {}, true},
        {3, "Registed_Title", "Registed_Button", 3, kFocus, false},
        {2, "Cannot Find Your Camera_Title", nullptr, 2, {"2.setUIAsDeviceLoginStyle"}, true},
        {3, "Cannot Find Your Camera_Title", nullptr, 2, {"2.setUIAsDeviceLoginStyle", "2.setKesl"}, true},
        // On the search page an alert without a rule of its own restarts the
        // spinner when the search still runs; the lost camera's does not.
        {2, "Internal Error", nullptr, 2, {"2.checkShouldReSpin"}, false},
        {2, "Camera Connection Lost_Title", nullptr, 2, {}, false},
        {3, "Not in subnet_Title", nullptr, 3, kFocus, false},
        {3, "Camera Connection Lost_Title", nullptr, 3, kFocus, false},
        {5, "Camera Wifi Closed_Title", nullptr, 5, {}, false},
        {8, "Merivane server error_Title", nullptr, 8, {}, false},
        {11, "Registed_Description", nullptr, 11, {}, false},
    };
}

NSEventRef KeyEvent(const NSWindowRef &window, unichar c, BOOL repeat = NO, NSEventType type = NSEventTypeKeyDown) {
    NSEvent::Desc d;
    d.type = type;
    d.window = window;
    d.characters = NSString(std::u16string(1, c));
    d.charactersIgnoringModifiers = d.characters;
    d.isARepeat = repeat;
    return NSEvent::make(d);
}

} // namespace

TEST(AlertReturn, EachTitleAndButton) {
    for (const ReturnRow &row : ReturnTable()) {
        SCOPED_TRACE(std::to_string(row.page) + " " + row.title + " " + (row.button ? row.button : "-"));
        Wizard w;
        w.delegate->loadViewAtIndex(static_cast<NSUInteger>(row.page));
        w.delegate->_showErrorWithTitleTextButton(row.title, "", "");
        ASSERT_TRUE(w.delegate->isAlertShown());
        if (row.button) w.delegate->alertViewController()->setButton(row.button);
        auto login = w.delegate->pageAtIndex(3);
        w.log->clear();

        w.DismissAlert();

        EXPECT_EQ(w.delegate->currentViewIndex(), row.after);
        EXPECT_EQ(Handed(w), row.calls);
        EXPECT_EQ(w.delegate->pageAtIndex(3) != login, row.renewsLogin);
        EXPECT_TRUE(w.delegate->disabledTextFields().empty());
    }
}

TEST(AlertReturn, AnAlertReplacedByAnotherIsHandledOnce) {
    Wizard w;
    w.delegate->loadViewAtIndex(2);
    auto page = w.Page<Search>(2);
    w.delegate->_showErrorWithTitleTextButton("Cannot Find Your Camera_Title", "", "");
    w.delegate->_showErrorWithTitleTextButton("No Camera Found_Title", "No Camera Found_Text", "No Camera Found_Button");
    EXPECT_EQ(w.Alert(), "No Camera Found_Title");
    EXPECT_FALSE(page->field->isEnabled());
    w.DismissAlert();
    // The last alert's rule only: page 1, not the camera list layout.
    EXPECT_EQ(w.delegate->currentViewIndex(), 1);
    EXPECT_TRUE(page->field->isEnabled());
    EXPECT_TRUE(w.Calls("2.setUI").empty());
}

// The overlay holds the keyboard and hands it to no view; an alert cannot
// give it back to a field the hub still keeps disabled. The field that had
// the keys, disabled or not, gets them back, its caret where it was, once
// the overlay or the alert is gone.
TEST(AlertReturn, TheFieldThatHadTheKeysHasThemAgainAfterTheOverlayAndTheAlert) {
    struct Row {
        const char *what;
        int page;
        std::vector<const char *> messages;  // from the page; an alert comes after the last
        bool inner;                          // the field inside a box has the keys
    };
    const std::vector<Row> rows{
        {"Next, the camera lost", 5, {"QVIpcConnectionConfigViewMessage_Block", "QVIpcConnectionConfigViewMessage_Timeout"},
         false},
        {"the terms window opened and closed", 8, {"QVIpcCloudLoginViewMsg_BlockNoSpin", "QVIpcCloudLoginViewMsg_UnBlock"},
         false},
        {"a camera's Wi-Fi closed", 5, {"QVIpcConnectionConfigViewMessage_WifiClosed"}, false},
        {"an alert over a field in a box", 5, {"QVIpcConnectionConfigViewMessage_WifiClosed"}, true},
        {"the overlay over a field in a box", 8, {"QVIpcCloudLoginViewMsg_BlockNoSpin", "QVIpcCloudLoginViewMsg_UnBlock"},
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Wizard w;
        w.delegate->loadViewAtIndex(static_cast<NSUInteger>(row.page));
        NSWindowRef window = w.delegate->window();
        NSViewRef view = w.delegate->currentViewController()->view();
        auto field = std::dynamic_pointer_cast<NSTextField>(view->subviews().at(0));
        if (row.inner) field = std::dynamic_pointer_cast<NSTextField>(view->subviews().at(1)->subviews().at(0));
        ASSERT_TRUE(field && window->makeFirstResponder(field));
        ZovTools::setTextFieldSelection(field, NSMakeRange(2, 0));
        for (const char *message : row.messages) w.Send(message);
        if (w.delegate->isAlertShown()) w.DismissAlert();
        EXPECT_FALSE(w.delegate->isAlertShown() || w.delegate->isBlockShown());
        EXPECT_EQ(window->firstResponder(), field);
        NSTextRef editor = field->currentEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->selectedRange().location, 2u);
        EXPECT_EQ(editor->selectedRange().length, 0u);
    }
}

TEST(AlertReturn, AKeyThatCannotBeFormedShowsEmpty) {
    Wizard w;
    w.delegate->loadViewAtIndex(5);
    w.delegate->_showErrorWithTitleTextButton("Internal Error", NSString(), "OK");
    ASSERT_TRUE(w.delegate->isAlertShown());
    EXPECT_FALSE(w.delegate->alertViewController()->message().isNil());
    EXPECT_EQ(w.delegate->alertViewController()->message().UTF8String(), "");
}

TEST(KeyRouting, ReturnEnterAndEscapeOnEveryPage) {
    const unichar keys[] = {3, 10, 13, 27, 9, 32, u'a'};
    for (int page = 0; page < 14; ++page) {
        Wizard w;
        w.delegate->loadViewAtIndex(static_cast<NSUInteger>(page));
        auto window = w.delegate->window();
        for (unichar key : keys) {
            for (BOOL repeat : {NO, YES}) {
                SCOPED_TRACE("page " + std::to_string(page) + " key " + std::to_string(key) + (repeat ? " repeat" : ""));
                w.log->clear();
                w.delegate->eventOccurredSender(KeyEvent(window, key, repeat), window);
                std::vector<std::string> want;
                bool isReturn = key == 3 || key == 10 || key == 13;
                if (!repeat && isReturn && page <= 10) want = {std::to_string(page) + ".enterPressed"};
                if (!repeat && key == 27 && page >= 11) want = {std::to_string(page) + ".performEscape"};
                EXPECT_EQ(Handed(w), want);
            }
        }
        // Key-ups, events of another window and events without characters
        // reach no page.
        w.log->clear();
        w.delegate->eventOccurredSender(KeyEvent(window, 13, NO, NSEventTypeKeyUp), window);
        auto other = std::make_shared<NSWindow>(NSMakeRect(0, 0, 50, 50), NSWindowStyleMaskBorderless,
                                                NSBackingStoreBuffered, NO);
        w.delegate->eventOccurredSender(KeyEvent(other, 13), other);
        NSEvent::Desc empty;
        empty.type = NSEventTypeKeyDown;
        empty.window = window;
        empty.characters = "";
        w.delegate->eventOccurredSender(NSEvent::make(empty), window);
        EXPECT_EQ(Handed(w), std::vector<std::string>{}) << page;
    }
}

TEST(KeyRouting, NothingReachesThePageUnderTheOverlayOrTheSheet) {
    for (int page : {0, 3, 12}) {
        SCOPED_TRACE(page);
        Wizard w;
        w.delegate->loadViewAtIndex(static_cast<NSUInteger>(page));
        auto window = w.delegate->window();
        w.delegate->_blockUI();
        w.log->clear();
        for (unichar key : {3, 13, 27}) w.delegate->eventOccurredSender(KeyEvent(window, key), window);
        EXPECT_EQ(Handed(w), std::vector<std::string>{});
        EXPECT_TRUE(w.delegate->isBlockShown());

        // Return with the sheet up (over the overlay too) presses the sheet's
        // button: the sheet goes and its return is handled; Escape does nothing.
        w.delegate->_showErrorWithTitleTextButton("Camera Connection Lost_Title", "Camera Connection Lost_Text",
                                                  "Camera Connection Lost_Button");
        w.log->clear();
        w.delegate->eventOccurredSender(KeyEvent(window, 27), window);
        EXPECT_TRUE(w.delegate->isAlertShown());
        w.delegate->eventOccurredSender(KeyEvent(window, 13), window);
        EXPECT_FALSE(w.delegate->isAlertShown());
        for (const auto &l : Handed(w)) {
            EXPECT_EQ(l.find("enterPressed"), std::string::npos) << l;
            EXPECT_EQ(l.find("performEscape"), std::string::npos) << l;
        }
    }
}

TEST(KeyRouting, KeysReachTheDelegateThroughTheMainWindow) {
    Wizard w;
    w.delegate->loadViewAtIndex(1);
    auto window = w.delegate->window();
    w.log->clear();
    // No view of the page takes keys: the window gets them and tells its
    // key-event delegate.
    window->sendEvent(KeyEvent(window, 13));
    window->sendEvent(KeyEvent(window, 13, NO, NSEventTypeKeyUp));
    EXPECT_EQ(Handed(w), std::vector<std::string>{"1.enterPressed"});
    // Under the overlay the keys end at the overlay.
    w.delegate->_blockUI();
    w.log->clear();
    window->sendEvent(KeyEvent(window, 13));
    EXPECT_EQ(Handed(w), std::vector<std::string>{});
}

// The message hub as one table: (page on screen, message) -> the page after,
// the alert raised, the overlay, and what the pages were handed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mac/flow/tests/flow_harness.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSScreen.h"
#include "settings/settings.h"

using namespace flow_test;

namespace {

// Overlay says what a row expects of the blocking overlay after its message. Any skips the check,
// Up expects isBlockShown() to be true and Down expects it to be false.
enum class Overlay { Any, Up, Down };

// Each row is run on a fresh Wizard by EveryPageMessagePair, so no state carries from one row to
// the next. An after of -1 marks the end of the wizard: the page list, current page, kesl and
// window visibility are checked instead of the page, alert, calls and check.
struct Row {
    // Index passed to loadViewAtIndex before the message. It must still be on screen after
    // `before` runs, or the row's ASSERT ends the whole test.
    int page;
    const char *message;
    int after;                       // page on screen afterwards
    const char *alert;               // title key of the alert shown, "" for none
    std::vector<std::string> calls;  // log lines, in order (show and hide lines left out)
    Overlay overlay = Overlay::Any;
    // Runs after the page is loaded and before the log is cleared, so any calls it causes are not
    // compared against `calls`.
    std::function<void(Wizard &)> before;        // state before the message
    // Runs last, and only for rows whose `after` is not negative.
    std::function<void(Wizard &)> check;         // more checks afterwards
};

// Raises the overlay first, so a Down row shows that the message lowered it and not just that it
// was never up.
void Blocked(Wizard &w) { w.delegate->_blockUI(); }
void AccountSet(Wizard &w) { w.delegate->setCurrentMerivaneAccount("ann@example.com"); }

// Rows expecting this title also check that the alert's message is the message text itself and
// that its button reads "OK". The cloud page's "Finish" and the "Other" rows of pages 9 and 10
// fall here.
const char *kIE = "Internal Error";

// The rows are grouped by page, 0 to 13, in table order. For example, {1, "Next", 2, ...} expects
// that going from the hardware page to the search page hands page 2 its style and then its kesl,
// in that order.
std::vector<Row> Table() {
    return {
        // Welcome and hardware.
        {0, "Next", 1, "", {}},
        {0, "Prev", 1, "", {}},
        {0, "Finish", 1, "", {}},
        {1, "Next", 2, "", {"2.setUIAsHarwareConnectionStyle", "2.setKesl"}},
        {1, "Prev", 0, "", {}},
        {1, "Finish", 0, "", {}},
        // Search.
        {2, "QVIpcSearchView_NoNetwork", 1, "No Network Available_Title", {}},
        {2, "QVIpcSearchView_NoClient", 1, "Search Failed_Title", {}},
        {2, "QVIpcSearchView_Block", 2, "", {}, Overlay::Up},
        {2, "QVIpcSearchView_Unblock", 2, "", {}, Overlay::Down, Blocked},
        {2, "QVIpcSearchView_NoCamera", 2, "No Camera Found_Title", {}},
        {2, "QVIpcSearchView_PopNotFoundHelp", 2, "Cannot Find Your Camera_Title", {}},
        {2, "RequestKESL", 2, "", {"2.setKesl"}},
        {2, "Prev", 1, "", {}},
        {2, "Next", 3, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_EQ(w.delegate->deviceList(), w.Page<Search>(2)->list); }},
        {2, "Retry", 3, "", {}, Overlay::Down, Blocked,
         [](Wizard &w) { EXPECT_EQ(w.delegate->deviceList(), w.Page<Search>(2)->list); }},
        // Login.
        {3, "KESL", 3, "", {"3.setKesl"}},
        {3, "List", 3, "", {"3.setDeviceList"}},
        {3, "Prev", 1, "", {}},
        {3, "Next", 5, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) {
             EXPECT_FALSE(w.delegate->shouldSkipConnectionConfig());
             EXPECT_EQ(w.delegate->userName().UTF8String(), "admin");
             EXPECT_EQ(w.delegate->password().UTF8String(), "secret");
             EXPECT_EQ(w.delegate->targetIp().UTF8String(), "198.18.0.10");
             ASSERT_TRUE(w.delegate->currentCameraInfo());
             EXPECT_EQ(w.delegate->currentCameraInfo()->deviceName().UTF8String(), "Hall");
         }},
        {3, "ToFinal", 11, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_TRUE(w.delegate->shouldSkipConnectionConfig()); }},
        {3, "ToMerivane", 8, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_TRUE(w.delegate->shouldSkipConnectionConfig()); }},
        {3, "FinalNoMerivane", 13, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_TRUE(w.delegate->shouldSkipConnectionConfig()); }},
        {3, "AlreadyBinded", 3, "Registed_Title", {}},
        {3, "PopNotFoundHelp", 3, "Cannot Find Your Camera_Title", {}},
        {3, "Block", 3, "", {}, Overlay::Up},
        {3, "UnBlock", 3, "", {}, Overlay::Down, Blocked},
        {3, "NotInSubnet", 3, "Not in subnet_Title", {}},
        {3, "QVIpcViewGeneralMsg_DevLost", 3, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {3, "Failed", 3, "", {}, Overlay::Down, Blocked},
        {3, "BackupWebAccount", 3, "", {}, Overlay::Down, Blocked},
        {3, "Timeout", 2, "", {"2.setUIAsDeviceLoginStyle", "2.setKesl"}, Overlay::Down, Blocked},
        {3, "Retry", 3, "", {}, Overlay::Down, Blocked},
        // Login-failed page (never shown).
        {4, "Retry", 3, "", {"3.setUserName ", "3.setPassword ", "3.setTargetIP "}},
        // With a login taken before: the saved values go back to the login page.
        {4, "Next", 3, "", {"3.setUserName admin", "3.setPassword secret", "3.setTargetIP 198.18.0.10"},
         Overlay::Any,
         [](Wizard &w) {
             w.delegate->loadViewAtIndex(3);
             w.Send("Next");
             w.delegate->loadViewAtIndex(4);
         }},
        // Connection page.
        {5, "QVIpcConnectionConfigViewMessage_Block", 5, "", {}, Overlay::Up},
        {5, "QVIpcConnectionConfigViewMessage_UnBlock", 5, "", {}, Overlay::Down, Blocked},
        {5, "QVIpcConnectionConfigViewRequest_DevInfo", 5, "", {"5.setDeviceInfo"}},
        {5, "QVIpcConnectionConfigViewMessage_Username", 5, "", {"5.setUsername ", "5.setPassword "}},
        {5, "IP", 5, "", {"5.setTargetIP "}},
        {5, "KESL", 5, "", {"5.setKesl"}},
        {5, "Prev", 2, "", {"2.setUIAsDeviceLoginStyle", "2.setKesl"}},
        {5, "QVIpcConnectionConfigViewMessage_ToMerivane", 8, "", {}},
        {5, "QVIpcConnectionConfigViewMessage_ToMerivane", 12, "", {}, Overlay::Any, AccountSet},
        {5, "QVIpcConnectionConfigViewMessage_Final", 11, "", {}},
        {5, "QVIpcConnectionConfigViewMessage_Final", 12, "", {}, Overlay::Any, AccountSet},
        {5, "QVIpcConnectionConfigViewMessage_NoMerivane", 13, "", {}},
        {5, "QVIpcConnectionConfigViewMessage_Timeout", 5, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {5, "QVIpcViewGeneralMsg_DevLost", 5, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {5, "QVIpcConnectionConfigViewMessage_WifiClosed", 5, "Camera Wifi Closed_Title", {}, Overlay::Down, Blocked},
        {5, "QVIpcConnectionConfigViewMessage_WifiConnFailed", 5, "Wifi connection failed_Title", {}, Overlay::Down,
         Blocked},
        {5, "Next to Wifi Connecting View", 6, "", {"5.setIsViewSwitchedOff YES"}},
        {5, "Unknown error: 7", 5, kIE, {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_EQ(w.delegate->alertViewController()->message().UTF8String(), "Unknown error: 7"); }},
        // The two status pages (never shown).
        {6, "Next", 0, "", {}},
        {6, "Prev", 0, "", {}},
        {6, "Retry", 0, "", {}},
        {7, "Next to Cloud Connecting View", 8, "", {}},
        {7, "Prev", 5, "", {}},
        {7, "Next", 5, "", {}},
        // Cloud page.
        {8, "QVIpcCloudLoginViewMsg_Block", 8, "", {}, Overlay::Up},
        {8, "QVIpcCloudLoginViewMsg_UnBlock", 8, "", {}, Overlay::Down, Blocked},
        {8, "QVIpcCloudLoginViewMsg_BlockNoSpin", 8, "", {}, Overlay::Up},
        {8, "QVIpcCloudLoginViewReq_DevInfo", 8, "", {"8.setDeviceInfo"}},
        {8, "QVIpcCloudLoginViewMsg_AccountError", 8, "Merivane registration failed_Title", {}},
        {8, "QVIpcCloudLoginViewMsg_AccountNotExist", 8, "Merivane account not existed_Title", {}},
        {8, "QVIpcCloudLoginViewMsg_UsernameExisted", 8, "Merivane username existed_Title", {}},
        {8, "QVIpcCloudLoginViewMsg_EmailExisted", 8, "Merivane Email existed_Title", {}},
        {8, "QVIpcCloudLoginViewMsge_MerivaneServerError", 8, "Merivane server error_Title", {}},
        {8, "QVIpcViewGeneralMsg_DevLost", 8, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {8, "NextMerivane", 12, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_EQ(w.delegate->currentMerivaneAccount().UTF8String(), "ann@example.com"); }},
        // An empty e-mail field: the login name is the account text.
        {8, "NextMerivane", 12, "", {}, Overlay::Any, [](Wizard &w) { w.Page<Cloud>(8)->emailText = ""; },
         [](Wizard &w) { EXPECT_EQ(w.delegate->currentMerivaneAccount().UTF8String(), "ann"); }},
        {8, "NextVerify", 11, "", {}, Overlay::Any, nullptr,
         [](Wizard &w) { EXPECT_EQ(w.delegate->currentMerivaneAccount().UTF8String(), "ann@example.com"); }},
        {8, "Prev", 5, "", {}},
        {8, "Prev", 2, "", {"2.setUIAsDeviceLoginStyle", "2.setKesl"}, Overlay::Any,
         [](Wizard &w) {
             // Through the login page on a camera already on Wi-Fi.
             w.delegate->loadViewAtIndex(3);
             // ToMerivane from the login page skips connection setup. So the later "Prev" from the
             // cloud page goes back to search (2) instead of the connection page (5), unlike the
             // plain "Prev" row before it.
             w.Send("ToMerivane");
             w.log->clear();
         }},
        {8, "Next", 13, "", {"13.setUIAsDoNotWantMerivane"}, Overlay::Any, AccountSet,
         [](Wizard &w) { EXPECT_TRUE(w.delegate->currentMerivaneAccount().isNil()); }},
        {8, "IP", 8, "", {"8.setTargetIP "}},
        {8, "KESL", 8, "", {"8.setKesl", "8.setWebAccount ", "8.setWebPassword "}},
        {8, "Finish", 8, kIE, {}},
        // Camera-name and cloud-registering pages (never shown).
        {9, "Next", 10, "", {"9.merivaneConf"}},
        {9, "Prev", 8, "", {"9.merivaneConf", "8.setMerivaneConfig"}},
        {9, "IP", 9, "", {"9.setTargetIP "}},
        {9, "Merivane", 9, "", {"9.setMerivaneConf"}},
        {9, "Other", 9, kIE, {}},
        {10, "NextMerivane", 12, "", {}},
        {10, "NextVerify", 12, "", {}},
        {10, "Merivane", 10, "", {"10.setConfig"}},
        {10, "IP", 10, "", {"10.setTargetIP "}},
        {10, "KESL", 10, "", {"10.setKesl", "10.setConfig"}},
        {10, "Prev", 8, "", {"8.setMerivaneConfig"}},
        {10, "Other", 8, kIE, {"8.setMerivaneConfig", "8.setShouldBlockEnterUp"}},
        // Final pages.
        {11, "Merivane", 11, "",
         {"11.setMerivaneConfig", "11.setKesl", "11.setDevInfo", "11.setWebAccount ", "11.setWebPassword "}},
        {11, "QVIpcFinalVerifyViewMsg_Reset", 11, "Registed_Title", {}},
        {11, "QVIpcFinalVerifyViewMsg_Block", 11, "", {}, Overlay::Up},
        {11, "QVIpcFinalVerifyViewMsg_UnBlock", 11, "", {}, Overlay::Down, Blocked},
        {11, "QVIpcViewGeneralMsg_DevLost", 11, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {11, "QVIpcFinalVerifyViewMsg_PrevToConn", 5, "", {}},
        {11, "Finish", -1, "", {}},
        {11, "Next", -1, "", {}},
        {12, "Merivane", 12, "", {"12.setEmail ann@example.com", "12.setKesl", "12.setDeviceInfo", "12.setWebAccount ",
                                  "12.setWebPassword "}, Overlay::Any, AccountSet},
        {12, "QVIpcFinalMerivaneViewMsg_Block", 12, "", {}, Overlay::Up},
        {12, "QVIpcFinalMerivaneViewMsg_UnBlock", 12, "", {}, Overlay::Down, Blocked},
        {12, "QVIpcViewGeneralMsg_DevLost", 12, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {12, "QVIpcFinalMerivaneViewMsg_PreToConn", 5, "", {}},
        {12, "Finish", -1, "", {}},
        {12, "QVIpcFinalVerifyViewMsg_Block", -1, "", {}},
        {12, "QVIpcFinalMerivaneViewMsg_Reset", -1, "", {}},
        {13, "QVIpcFinalWithoutInternetViewMsg_DevInfo", 13, "",
         {"13.setDeviceInfo", "13.setKesl", "13.setWebAccount ", "13.setWebPassword "}},
        {13, "QVIpcFinalWithoutInternetViewMsg_Block", 13, "", {}, Overlay::Up},
        {13, "QVIpcFinalWithoutInternetViewMsg_UnBlock", 13, "", {}, Overlay::Down, Blocked},
        {13, "QVIpcViewGeneralMsg_DevLost", 13, "Camera Connection Lost_Title", {}, Overlay::Down, Blocked},
        {13, "QVIpcFinalWithoutInternetViewMsg_PrevToConn", 5, "", {}},
        {13, "Finish", -1, "", {}},
        {13, "Merivane", -1, "", {}},
    };
}

// A call line matches when it starts with the expected text.
void ExpectCalls(const std::vector<std::string> &got, const std::vector<std::string> &want) {
    // Checking the size first with ASSERT leaves the function before the loop could index past the
    // end of `got`. On a mismatch it prints the whole list.
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
    // rfind(want, 0) == 0 is a prefix test. "3.setUserName " with its trailing space matches any
    // line starting with that text, so the value after the space goes unchecked.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].rfind(want[i], 0), 0u) << got[i];
}

} // namespace

TEST(Hub, EveryPageMessagePair) {
    for (const Row &row : Table()) {
        // Labels every failure with the row, for example 3 "Next", since many rows share a
        // message.
        SCOPED_TRACE(std::to_string(row.page) + " \"" + row.message + "\"");
        Wizard w;
        w.delegate->loadViewAtIndex(static_cast<NSUInteger>(row.page));
        // `before` may move between pages or send messages of its own; its log is discarded at the
        // next step.
        if (row.before) row.before(w);
        w.log->clear();
        // A failure here returns from the whole test body, so the rows after it are not run.
        ASSERT_EQ(w.delegate->currentViewIndex(), row.page);
        // Kept to tell whether the login page object was replaced by this message.
        auto loginBefore = w.delegate->pageAtIndex(3);

        w.Send(row.message);

        // A negative `after` is how the final pages' Finish and closing messages are expressed.
        if (row.after < 0) {
            // The end of the wizard: page list emptied, window closed.
            EXPECT_EQ(w.delegate->pageCount(), 0u);
            EXPECT_FALSE(w.delegate->currentViewController());
            EXPECT_FALSE(w.delegate->kesl());
            EXPECT_FALSE(w.delegate->window()->isVisible());
            // Skips the page, alert, overlay and call checks, which have nothing to look at once
            // the pages are gone.
            continue;
        }
        EXPECT_EQ(w.delegate->currentViewIndex(), row.after);
        // Alert() is compared with "" for rows that expect no alert.
        EXPECT_EQ(w.Alert(), row.alert);
        // Compared as std::string, so a row can match on the text rather than on the kIE pointer.
        if (std::string(row.alert) == kIE) {
            EXPECT_EQ(w.delegate->alertViewController()->message().UTF8String(), row.message);
            EXPECT_EQ(w.delegate->alertViewController()->button().UTF8String(), "OK");
        }
        if (row.overlay == Overlay::Up) {
            EXPECT_TRUE(w.delegate->isBlockShown());
        } else if (row.overlay == Overlay::Down) {
            EXPECT_FALSE(w.delegate->isBlockShown());
        }
        // Handed(w) gives the lines the pages were handed, compared in order with row.calls.
        ExpectCalls(Handed(w), row.calls);
        // Leaving the login page forward or back renews it; nothing else does.
        bool leftLogin = row.page == 3 && row.after != 3;
        // The page 3 object must change exactly when the row leaves page 3. For example, 3
        // "Timeout" goes to 2 and renews it, while 3 "Retry" stays and keeps it.
        EXPECT_EQ(w.delegate->pageAtIndex(3) != loginBefore, leftLogin);
        if (row.check) row.check(w);
    }
}

// A message is expected to take effect only when its sender is the page now on screen.
TEST(Hub, MessagesFromAPageNotOnScreenAreDropped) {
    Wizard w;
    w.delegate->loadViewAtIndex(1);
    auto search = w.delegate->pageAtIndex(2);
    // A late result of the search page, now that the hardware page is shown.
    w.delegate->informToSuperviewWithMessageFromSender("Next", search);
    w.delegate->informToSuperviewWithMessageFromSender("QVIpcSearchView_NoCamera", search);
    EXPECT_EQ(w.delegate->currentViewIndex(), 1);
    EXPECT_EQ(w.Alert(), "");
    // A replaced login page is no sender either, also when the page that
    // replaced it is on screen.
    w.delegate->loadViewAtIndex(3);
    // Leaving the login page with Prev renews it, so `old` no longer belongs to the hub after page
    // 3 is shown again.
    auto old = w.delegate->pageAtIndex(3);
    w.Send("Prev");
    w.delegate->loadViewAtIndex(3);
    // Confirms a new object is on screen, so the next call really tests a stale sender.
    ASSERT_NE(w.delegate->currentViewController(), old);
    w.delegate->informToSuperviewWithMessageFromSender("Next", old);
    EXPECT_EQ(w.delegate->currentViewIndex(), 3);
    // A null sender is dropped as well.
    w.delegate->informToSuperviewWithMessageFromSender("Next", nullptr);
    EXPECT_EQ(w.delegate->currentViewIndex(), 3);
}

// With the alert sheet as sender, "Next" counts only as its dismissal.
TEST(Hub, TheAlertSheetIsNeverMatchedAgainstTheTables) {
    Wizard w;
    w.delegate->loadViewAtIndex(0);
    // "Next" would lead from the welcome page to page 1; from the sheet it is
    // its dismissal only.
    w.delegate->informToSuperviewWithMessageFromSender("Next", w.delegate->alertViewController());
    EXPECT_EQ(w.delegate->currentViewIndex(), 0);
}

// Two Block messages in a row must not disable the fields twice. disabledTextFields() holds one
// entry after both.
TEST(Hub, PageSwitchesLiftTheOverlayAndGiveBackTheFields) {
    Wizard w;
    w.delegate->loadViewAtIndex(2);
    auto page = w.Page<Search>(2);
    w.Send("QVIpcSearchView_Block");
    w.Send("QVIpcSearchView_Block");
    EXPECT_TRUE(w.delegate->isBlockShown());
    // The top-level field is disabled once; the field inside a box stays.
    EXPECT_FALSE(page->field->isEnabled());
    // The field inside a box is not disabled by the overlay.
    EXPECT_TRUE(page->inner->isEnabled());
    EXPECT_EQ(w.delegate->disabledTextFields().size(), 1u);
    // NoNetwork switches to page 1. The switch lowers the overlay and re-enables the disabled
    // field, and the alert still appears.
    w.Send("QVIpcSearchView_NoNetwork");
    EXPECT_EQ(w.delegate->currentViewIndex(), 1);
    EXPECT_FALSE(w.delegate->isBlockShown());
    EXPECT_TRUE(page->field->isEnabled());
    EXPECT_EQ(w.Alert(), "No Network Available_Title");
}

// Loading the login page clears the account. Loading 14 (one past the last of the 14 pages) leaves
// page 3 on screen and is expected to leave no overlay shown.
TEST(Hub, ShowingTheLoginPageForgetsTheAccountAndAnIndexOutOfRangeChangesNothing) {
    Wizard w;
    w.delegate->setCurrentMerivaneAccount("ann@example.com");
    w.delegate->loadViewAtIndex(3);
    EXPECT_TRUE(w.delegate->currentMerivaneAccount().isNil());
    w.delegate->_blockUI();
    w.delegate->loadViewAtIndex(14);
    EXPECT_EQ(w.delegate->currentViewIndex(), 3);
    EXPECT_FALSE(w.delegate->isBlockShown());
}

// The start-up state, before any message is sent.
TEST(Hub, StartUpBuildsFourteenPagesAndShowsTheWelcomePage) {
    Wizard w;
    EXPECT_EQ(w.delegate->pageCount(), 14u);
    EXPECT_EQ(w.delegate->currentViewIndex(), 0);
    EXPECT_FALSE(w.delegate->isAlertShown());
    EXPECT_FALSE(w.delegate->isBlockShown());
    for (NSUInteger i = 0; i < 14; ++i) {
        ASSERT_TRUE(w.delegate->pageAtIndex(i)) << i;
        // Every page reports the hub as its delegate, which is how its messages reach
        // informToSuperviewWithMessageFromSender.
        EXPECT_EQ(w.delegate->pageAtIndex(i)->delegate(), w.delegate) << i;
    }
    EXPECT_EQ(w.delegate->window()->dragableHeight(), 60u);
    // Centred in the visible area of the main screen.
    NSRect v = NSScreen::mainScreen()->visibleFrame(), f = w.delegate->window()->frame();
    // x = (visible width − window width) / 2. For example, 1440 and 600 give 420. y adds the
    // visible frame's own origin, which x does not.
    EXPECT_DOUBLE_EQ(f.origin.x, (v.size.width - f.size.width) / 2);
    EXPECT_DOUBLE_EQ(f.origin.y, (v.size.height - f.size.height) / 2 + v.origin.y);
    // Switching to the page on screen shows it again.
    w.delegate->loadViewAtIndex(0);
    // Reloading the page already on screen logs a hide followed by a show.
    EXPECT_EQ(w.Calls(), (Log{"0.hide", "0.show"}));
}

TEST(Hub, AClientWithoutItsSocketIsAFailedStart) {
    // Without a usable payload key the client makes no socket.
    corvex::Settings saved = corvex::Settings::Get();
    corvex::Settings broken = saved;
    broken.Set(corvex::keys::kPayloadKey, "not a key");
    corvex::Settings::Install(broken);
    // Catches the NSLog lines written while the broken wizard starts.
    NSLogCapture log;
    {
        Wizard w([](NSUInteger index, const std::shared_ptr<Log> &calls) -> std::shared_ptr<QVViewController> {
            if (index == 0) return QVIpcWelcomeViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
            return MakeStandIn(index, calls);
        });
        ASSERT_TRUE(w.delegate->kesl());
        // The client still exists but reports QVKeslStatusInitFailed rather than being null.
        EXPECT_EQ(w.delegate->kesl()->status(), QVKeslStatusInitFailed);
        auto welcome = w.Page<QVIpcWelcomeViewController>(0);
        ASSERT_TRUE(welcome && welcome->buttonStartSetup());
        // With a failed client, the welcome page's start button is disabled.
        EXPECT_FALSE(welcome->buttonStartSetup()->isEnabled());
        EXPECT_TRUE(log.contains("could not open its socket"));
    }
    corvex::Settings::Install(saved);
    // Once the settings are restored, a new wizard starts with QVKeslStatusSuccess.
    Wizard ok;
    EXPECT_EQ(ok.delegate->kesl()->status(), QVKeslStatusSuccess);
}

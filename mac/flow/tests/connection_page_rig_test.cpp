// The connection page alone, headless, against the simulated camera: wired
// and wireless set-up, the Wi-Fi scan and its list, the Wi-Fi and internet
// checks and the outcomes the hub gets. Each case in a private network of
// its own.
#include <gtest/gtest.h>

#include "mac/flow/tests/page_ui.h"
#include "mac/platform/NSLog.h"

namespace {

using namespace pageui;
using namespace std::chrono_literals;

const std::vector<std::string> kOutcomes{
    "QVIpcConnectionConfigViewMessage_ToMerivane", "QVIpcConnectionConfigViewMessage_Final",
    "QVIpcConnectionConfigViewMessage_NoMerivane", "QVIpcConnectionConfigViewMessage_WifiConnFailed",
    "QVIpcConnectionConfigViewMessage_WifiClosed", "QVIpcConnectionConfigViewMessage_Timeout",
    "QVIpcViewGeneralMsg_DevLost"};

struct ConnectionStage : Stage {
    std::shared_ptr<QVIpcConnectionConfigViewController> page =
        QVIpcConnectionConfigViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());

    void Open()
    {
        Search(1);
        hub->record = hub->list->front();
        hub->ip = hub->record->deviceIp();
        Show(page);
        ASSERT_TRUE(page->view());
        // The record comes through the main queue.
        ASSERT_TRUE(Spin([&] { return page->deviceInfo() != nullptr; }));
    }
    void ChooseWireless()
    {
        auto radio = page->radioWireless();
        radio->setChecked(!radio->isChecked());
        page->actionSelectWireless(radio);
    }
    // The scan: up to five passes of one exchange.
    bool WaitScan(std::chrono::milliseconds limit = 60s)
    {
        return Spin([&] { return !page->isWorking(); }, limit);
    }
    void Type(const std::shared_ptr<NSTextField> &field, const NSString &text)
    {
        field->setStringValue(text);
        page->controlTextDidChange(NSNotification::notificationWithNameObject("NSControlTextDidChangeNotification", field));
    }
    // The set-up: the settings, the Wi-Fi and internet checks.
    std::string Next(std::chrono::milliseconds limit = 60s)
    {
        page->actionNextClicked(nullptr);
        Spin([&] { return !hub->FirstOf(kOutcomes).empty(); }, limit);
        return hub->FirstOf(kOutcomes);
    }
    bool NextEnabled() const { return page->buttonNext() && page->buttonNext()->isEnabled(); }
    // Unanswered settings end so: Wi-Fi failed, overlay off, then the
    // time-out, in this order.
    void ExpectFailedUnblockedTimedOut() const
    {
        const auto &m = hub->messages;
        auto failed = std::find(m.begin(), m.end(), "QVIpcConnectionConfigViewMessage_WifiConnFailed");
        auto timeout = std::find(m.begin(), m.end(), "QVIpcConnectionConfigViewMessage_Timeout");
        ASSERT_NE(failed, m.end());
        ASSERT_NE(timeout, m.end());
        EXPECT_LT(failed, timeout);
        EXPECT_NE(std::find(failed, timeout, "QVIpcConnectionConfigViewMessage_UnBlock"), timeout);
    }
    bool Marked() const { return hub->record->getExtInfoWithName(kQVExtInfoShouldRemoveCable) != nullptr; }
};

TEST(ConnectionPageRig, WiredAsksNothingBeforeTheInternetCheck)
{
    SimCamera cam(Camera("reply internet info=1\nreply internet info=2\n"));
    ConnectionStage s;
    s.Open();
    s.hub->record->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoShouldRemoveCable, nullptr, 0, "YES", 3));
    EXPECT_TRUE(s.page->radioWired()->isChecked());
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_EQ(s.Next(), "QVIpcConnectionConfigViewMessage_ToMerivane");
    EXPECT_FALSE(s.Marked());
    for (const LogEntry &e : cam.Log()) {
        if (e.dir == "in") {
            EXPECT_TRUE(e.kind == "search" || e.kind == "internet") << e.kind;
        }
    }
}

TEST(ConnectionPageRig, BoundCameraGoesToFinalWithoutInternetCheck)
{
    SimCamera cam(Camera("cloud yes\n"));
    ConnectionStage s;
    s.Open();
    EXPECT_TRUE(s.page->isMerivaneBinded());
    EXPECT_EQ(s.Next(), "QVIpcConnectionConfigViewMessage_Final");
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "internet"), 0u);
}

TEST(ConnectionPageRig, WirelessSetUpWithScannedNetwork)
{
    SimCamera cam(Camera("wifi_list Home\\nWPA2-PSK\\rCafe\\nNone\nwifi_password Home s3cretpw\nwifi_check_pending 1\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    EXPECT_EQ(s.page->wifiNames(), (NSArray<NSString>{"Home", "Cafe"}));
    // The first network is chosen: it needs a password.
    EXPECT_TRUE(s.page->inputWifiName()->stringValue().isEqualToString("Home"));
    EXPECT_FALSE(s.page->labelPassword()->isHidden());
    EXPECT_FALSE(s.NextEnabled());
    s.Type(s.page->inputPassword(), "s3cr");
    EXPECT_FALSE(s.NextEnabled());
    s.Type(s.page->inputPassword(), "s3cretpw");
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_EQ(s.Next(), "QVIpcConnectionConfigViewMessage_ToMerivane");
    EXPECT_TRUE(s.Marked());
    auto set = cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "wifi_set"; });
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Text(), "Home\rs3cretpw");
    EXPECT_EQ(Count(cam, "in", "wifi_check"), 2u);
}

TEST(ConnectionPageRig, TypedNameOfAnOpenNetworkHidesThePassword)
{
    SimCamera cam(Camera("wifi_list Home\\nWPA2-PSK\\rCafe\\nNone\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "abc");
    s.Type(s.page->inputWifiName(), "Cafe");
    EXPECT_TRUE(s.page->labelPassword()->isHidden());
    EXPECT_TRUE(s.page->inputPassword()->stringValue().isEqualToString(""));
    EXPECT_TRUE(s.NextEnabled());
    // Open network: no Wi-Fi check at all.
    EXPECT_EQ(s.Next(), "QVIpcConnectionConfigViewMessage_ToMerivane");
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_check"), 0u);
    EXPECT_TRUE(s.Marked());
}

TEST(ConnectionPageRig, ScanRefused)
{
    SimCamera cam(Camera("reply wifi_scan info=1\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    ASSERT_TRUE(Spin([&] { return s.hub->Got("QVIpcConnectionConfigViewMessage_WifiClosed"); }));
    EXPECT_TRUE(s.page->wifiNames().empty());
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_scan"), 1u);
}

TEST(ConnectionPageRig, WifiNeverConfirmed)
{
    SimCamera cam(Camera("wifi_check_pending never\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "s3cretpw");
    ASSERT_TRUE(s.NextEnabled());
    // The settings, then the Wi-Fi check runs out its 20 s.
    EXPECT_EQ(s.Next(90s), "QVIpcConnectionConfigViewMessage_WifiConnFailed");
    EXPECT_FALSE(s.Marked());
    EXPECT_TRUE(s.NextEnabled()); // a new try is open
    EXPECT_GE(Count(cam, "in", "wifi_check"), 5u);
}

TEST(ConnectionPageRig, CameraMovesDuringTheWifiCheck)
{
    SimCamera cam(Camera(std::string("wifi_check_pending 2\nmove_to ") + kMoved + "\nmove_on wifi_check 1\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "s3cretpw");
    EXPECT_EQ(s.Next(), "QVIpcConnectionConfigViewMessage_ToMerivane");
    EXPECT_TRUE(s.Marked());
    EXPECT_TRUE(s.page->targetIP().isEqualToString(kMoved));
    EXPECT_TRUE(s.hub->record->deviceIp().isEqualToString(kMoved));
}

TEST(ConnectionPageRig, SettingsUnanswered)
{
    SimCamera cam(Camera("reply wifi_set silence\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "s3cretpw");
    s.page->actionNextClicked(nullptr);
    ASSERT_TRUE(Spin([&] { return s.hub->Got("QVIpcConnectionConfigViewMessage_Timeout"); }, 60s));
    s.ExpectFailedUnblockedTimedOut();
}

// Settings that cannot be sent (no route to the camera any more) are no
// "Unknown error": the wait stays silent and the set-up ends as unanswered
// settings do: Wi-Fi failed, overlay off, then the time-out.
TEST(ConnectionPageRig, SettingsThatCannotBeSentEndAsUnanswered)
{
    SimCamera cam(Camera());
    ConnectionStage s;
    // Without a user name the finder only searches, and the search broadcast
    // still reaches the camera once the route is gone.
    s.hub->user = "";
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "s3cretpw");
    ASSERT_TRUE(s.NextEnabled());
    ASSERT_NO_FATAL_FAILURE(CutRouteToCameras());
    s.page->actionNextClicked(nullptr);
    ASSERT_TRUE(Spin([&] { return s.hub->Got("QVIpcConnectionConfigViewMessage_Timeout"); }, 60s));
    s.ExpectFailedUnblockedTimedOut();
    for (const std::string &message : s.hub->messages) {
        EXPECT_EQ(message.rfind("Unknown error", 0), std::string::npos) << message;
        EXPECT_NE(message, "QVIpcViewGeneralMsg_DevLost");
    }
    // The wireless layout is back with the password field, and Next is open.
    EXPECT_TRUE(s.page->radioWireless()->isChecked());
    EXPECT_FALSE(s.page->inputPassword()->isHidden());
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_FALSE(s.Marked());
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_set"), 0u);
}

TEST(ConnectionPageRig, WirelessClickedAgainStaysWithoutAScan)
{
    SimCamera cam(Camera());
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.ChooseWireless(); // the click unchecks the box; the page keeps the choice
    EXPECT_TRUE(s.page->radioWireless()->isChecked());
    EXPECT_FALSE(s.page->isWorking());
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_scan"), 1u);
}

TEST(ConnectionPageRig, SecondNextDuringTheSetUpOnlyLogs)
{
    SimCamera cam(Camera("reply wifi_set delay=1500\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    s.Type(s.page->inputPassword(), "s3cretpw");
    NSLogCapture log;
    s.page->actionNextClicked(nullptr);
    s.page->buttonNext()->setEnabled(YES); // as a failed try would leave it
    s.page->actionNextClicked(nullptr);
    EXPECT_TRUE(log.contains("Error, connection config thread is running!"));
    Spin([&] { return !s.hub->FirstOf(kOutcomes).empty(); }, 60s);
    EXPECT_EQ(s.hub->FirstOf(kOutcomes), "QVIpcConnectionConfigViewMessage_ToMerivane");
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_set"), 1u);
}

TEST(ConnectionPageRig, ChoosingTheOpenNetworkHidesThePassword)
{
    SimCamera cam(Camera("wifi_list Home\\nWPA2-PSK\\rCafe\\nNone\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan());
    auto box = s.page->inputWifiName();
    box->selectItemAtIndex(1);
    s.page->comboBoxSelectionDidChange(NSNotification::notificationWithNameObject(NSComboBoxSelectionDidChangeNotification, box));
    EXPECT_TRUE(s.page->labelPassword()->isHidden());
    EXPECT_TRUE(s.page->inputPassword()->isHidden());
    EXPECT_TRUE(s.NextEnabled());
    box->selectItemAtIndex(0);
    s.page->comboBoxSelectionDidChange(NSNotification::notificationWithNameObject(NSComboBoxSelectionDidChangeNotification, box));
    EXPECT_FALSE(s.page->labelPassword()->isHidden());
    EXPECT_FALSE(s.NextEnabled());
}

TEST(ConnectionPageRig, SilentScanFiveTimesLeavesAnEmptyList)
{
    SimCamera cam(Camera("reply wifi_scan silence\n"));
    ConnectionStage s;
    s.Open();
    s.ChooseWireless();
    ASSERT_TRUE(s.WaitScan(90s)); // five scans run out their 5 s
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_scan"), 5u);
    EXPECT_TRUE(s.page->wifiNames().empty());
    EXPECT_FALSE(s.hub->Got("QVIpcConnectionConfigViewMessage_WifiClosed"));
    EXPECT_FALSE(s.NextEnabled());
    // A name typed by hand opens the way.
    s.Type(s.page->inputWifiName(), "Typed");
    s.Type(s.page->inputPassword(), "s3cretpw");
    EXPECT_TRUE(s.NextEnabled());
}

} // namespace

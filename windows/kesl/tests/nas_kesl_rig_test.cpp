// NasKESL's requests and workers against the simulated camera, one rig link:
// the computer at 198.18.0.1, the camera at 198.18.0.10. Cases with long
// protocol waits are cases of their own, so that they run side by side.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>

#include "tests/netns/send_counters.h"
#include "windows/kesl/tests/kesl_rig.h"
#include "windows/platform/stringapiset.h"

namespace kesl_test {
namespace {

using corvex::rig::SendCounters;
using corvex::win::testing::AskedWaits;

// What the client waits, as the protocol has it: 2 s for the answer to a
// request (5 s for a Wi-Fi scan, 10 s for a sign-up or bind), 1 s between
// two internet checks, 2 s before each Wi-Fi check.
constexpr std::uint64_t kReplyWaitMs = 2000;
constexpr std::uint64_t kInternetPauseMs = 1000;
constexpr std::uint64_t kWifiCheckPauseMs = 2000;

constexpr char kCamera[] = "camera a\naddress 198.18.0.10\n";

std::string Scenario(const std::string &replies) { return kCamera + replies; }

// The entries of a kind among what reached the camera before its fence.
std::vector<LogEntry> Sent(const SimCamera &cam, const std::string &kind)
{
    std::vector<LogEntry> out;
    for (LogEntry &e : cam.Fence())
        if (In(kind)(e)) out.push_back(std::move(e));
    return out;
}

// ---------------------------------------------------------------------------
// One request: bytes, order, implicit login

struct RequestCase {
    const char *what;
    BYTE type, subType;
    const wchar_t *payload;
    const wchar_t *password; // g_strCameraPassword
    std::vector<std::string> kinds;
    std::string text; // the request's text as the camera read it
};

TEST_F(KeslRig, EachRequestKindWithItsImplicitLogin)
{
    const RequestCase cases[] = {
        {"login alone", 3, 0x11, L"kelpo\rkelpo", L"typed", {"login"}, "kelpo\rkelpo"},
        {"no password: no login", 3, 0x1b, L"", L"", {"internet"}, ""},
        {"internet", 3, 0x1b, L"", L"typed", {"login", "internet"}, ""},
        {"Wi-Fi scan", 3, 0x13, L"", L"typed", {"login", "wifi_scan"}, ""},
        {"Wi-Fi set", 3, 0x14, L"Home\rpass word", L"typed", {"login", "wifi_set"}, "Home\rpass word"},
        {"Wi-Fi check", 3, 0x1c, L"Home\rpass word", L"typed", {"login", "wifi_check"}, "Home\rpass word"},
        {"eight bytes, no padding", 3, 0x14, L"Ho\rme123", L"", {"wifi_set"}, "Ho\rme123"},
        {"sign-up", 3, 0x15, L"REGISTER\nUSERNAME:ana\nACCOUNT:a@b.c\nPASSWORD:pw\n", L"typed",
         {"login", "cloud"}, "REGISTER\nUSERNAME:ana\nACCOUNT:a@b.c\nPASSWORD:pw\n"},
        {"bind", 3, 0x15, L"BIND\nUSERNAME:ana\nPASSWORD:pw\nDEVICENAME:Hall\n", L"typed", {"login", "cloud"},
         "BIND\nUSERNAME:ana\nPASSWORD:pw\nDEVICENAME:Hall\n"},
        {"rename (type 1) too", 1, 0x00, L"dev_name Garden", L"typed", {"login", "rename"}, "dev_name Garden"},
        {"a name longer in bytes than in characters", 3, 0x14, L"Caf\u00e9 \u6444\rpw", L"", {"wifi_set"},
         "Caf\xc3\xa9 \xe6\x91\x84\rpw"},
    };
    SimCamera cam(kCamera);
    std::size_t seen = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_strCameraPassword = c.password;
        const int result = NasKESL::SendRequest(c.type, g_strCameraIp, c.payload, c.subType, nullptr);
        EXPECT_NE(result, KESL_NO_REPLY);
        auto entries = cam.WaitForLogCount(AnyIn(), seen + c.kinds.size());
        ASSERT_EQ(entries.size(), seen + c.kinds.size());
        std::vector<LogEntry> mine(entries.begin() + static_cast<long>(seen), entries.end());
        seen = entries.size();
        EXPECT_EQ(Kinds(mine), c.kinds);
        for (const LogEntry &e : mine) EXPECT_EQ(e.verdict, "ok");
        const LogEntry &request = mine.back();
        EXPECT_EQ(request.type, c.type);
        EXPECT_EQ(request.subType, c.subType);
        EXPECT_EQ(request.pktId, 0);
        EXPECT_EQ(request.Text(), c.text);
        EXPECT_EQ(request.pktLength, static_cast<long long>((c.text.size() + 7) / 8 * 8));
        if (mine.size() == 2) {
            EXPECT_EQ(mine[0].Text(), "kelpo\r" + WideToAnsi(c.password));
            EXPECT_NE(mine[0].srcPort, request.srcPort) << "each request has a socket of its own";
        }
    }
}

TEST_F(KeslRig, AReplyFromAnotherAddressIsNotTheReply)
{
    SimCamera cam(Scenario("reply internet info=2 from=198.18.0.77\n"
                           "reply cloud text=OK from=198.18.0.77\n"));
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x1b, nullptr), KESL_NO_REPLY);

    // A stray "OK" never stays in the reply buffer.
    BYTE buffer[KESL_REPLY_BUFFER_SIZE];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"STATUS", 0x15, buffer), KESL_NO_REPLY);
    for (BYTE b : buffer) ASSERT_EQ(b, 0);

    // So a sign-up whose only answers are strays reports no reply and binds nothing.
    CString user = L"ana", account = L"a@b.c", password = L"pw";
    g_keslCloudRequest = {1, &askingPage, &account, &password, &user};
    ASSERT_TRUE(RunWorker(&NasKESL::CloudAccountThread, &g_keslCloudRequest, askingPage, WM_KESL_CLOUD_RESULT, 60s,
                          false));
    const auto results = askingPage.Of(WM_KESL_CLOUD_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, 263);
    EXPECT_EQ(results[0].lParam, KESL_NO_REPLY);
    const auto clouds = Sent(cam, "cloud");
    ASSERT_EQ(clouds.size(), 11u); // the STATUS request, then ten sign-ups and no bind
    for (std::size_t i = 1; i < clouds.size(); ++i) EXPECT_EQ(clouds[i].Text().rfind("REGISTER", 0), 0u);
}

TEST_F(KeslRig, NothingIsSentToAnAddressThatIsNoCameraNorAnUnsafeText)
{
    SimCamera cam(kCamera);
    g_strCameraPassword = L"typed";
    // Most of these could never reach the camera (no route, no neighbour,
    // this computer itself), and a request sent but unanswered ends the same
    // way: the namespace's counters show that nothing was sent at all.
    const SendCounters start = SendCounters::Now();
    ASSERT_TRUE(start.Valid()) << start;
    for (const wchar_t *address : {L"", L"198.18.0.255", L"198.18.0.0", L"255.255.255.255", L"224.0.0.1",
                                   L"0.0.0.0", L"198.18.0.10 ", L"198.18.0.1O"}) {
        const SendCounters before = SendCounters::Now();
        EXPECT_EQ(NasKESL::SendRequest(3, address, L"", 0x1b, nullptr), KESL_NO_REPLY)
            << CString(address).GetString();
        EXPECT_EQ(SendCounters::Now(), before) << "sent for \"" << CString(address).GetString() << "\"";
    }
    const std::pair<BYTE, const wchar_t *> unsafe[] = {
        {0x11, L"kelpo\rpa\rss"},
        {0x14, L"Ho\nme\rpw"},
        {0x15, L"BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Cam\nUSERNAME:x\n"},
    };
    for (const auto &[sub, text] : unsafe) EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, text, sub, nullptr), KESL_NO_REPLY);
    EXPECT_EQ(NasKESL::SendRequest(1, g_strCameraIp, L"dev_name Gar\rden", 0, nullptr), KESL_NO_REPLY);

    // A camera name from a search reply never adds lines to the bind.
    g_strCameraName = L"Hall\nUSERNAME:evil";
    CString account = L"a@b.c", password = L"pw";
    g_keslCloudRequest = {2, &askingPage, &account, &password, nullptr};
    ASSERT_TRUE(RunWorker(&NasKESL::CloudAccountThread, &g_keslCloudRequest, askingPage, WM_KESL_CLOUD_RESULT, 60s,
                          false));
    EXPECT_EQ(askingPage.Of(WM_KESL_CLOUD_RESULT).at(0).lParam, KESL_NO_REPLY);
    EXPECT_EQ(SendCounters::Now(), start);

    // Only this one (with its login) reaches the camera.
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x1b, nullptr), 2);
    const auto sent = cam.Fence();
    std::vector<LogEntry> entries;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(entries), AnyIn());
    EXPECT_EQ(Kinds(entries), (std::vector<std::string>{"login", "internet"}));
}

TEST_F(KeslRig, CutAndShortRepliesAreNoReply)
{
    SimCamera cam(Scenario("reply internet fault=short\n"
                           "reply internet fault=long\n"
                           "reply internet info=2\n"));
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x1b, nullptr), KESL_NO_REPLY);
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x1b, nullptr), KESL_NO_REPLY);
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x1b, nullptr), 2);
}

TEST_F(KeslRig, TheReplyBufferHoldsOnlyWhatCame)
{
    SimCamera cam(Scenario("reply wifi_scan fault=overlength\n"
                           "reply wifi_scan fault=nonul\n"));
    BYTE buffer[KESL_REPLY_BUFFER_SIZE];
    ASSERT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x13, buffer), 0);
    EXPECT_EQ(KeslReplyText(buffer, sizeof buffer), corvex::simcam::kDefaultWifiList);
    ASSERT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x13, buffer), 0);
    const std::string text = KeslReplyText(buffer, sizeof buffer);
    EXPECT_EQ(text.size(), KESL_MAX_PAYLOAD);
    EXPECT_EQ(text.rfind(corvex::simcam::kDefaultWifiList, 0), 0u);
}

TEST_F(KeslRig, APktLengthInsideTheLastBlockKeepsTheLastBytes)
{
    // "Home\nWPA2\rCafe\nNone" is 19 bytes (2 * 8 + 3): the camera sends three
    // blocks and announces 19.
    SimCamera cam(Scenario("reply wifi_scan text=\"Home\\nWPA2\\rCafe\\nNone\" pktlength=19\n"
                           "reply cloud text=\"       1006\" pktlength=11\n"));
    BYTE buffer[KESL_REPLY_BUFFER_SIZE];
    ASSERT_EQ(NasKESL::SendRequest(3, g_strCameraIp, L"", 0x13, buffer), 0);
    EXPECT_EQ(KeslReplyText(buffer, sizeof buffer), "Home\nWPA2\rCafe\nNone");
    for (std::size_t i = 28 + 19; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;

    // So the worker reads a cloud text of 11 bytes whole (the first 8 alone
    // would read as 1).
    CString account = L"a@b.c", password = L"pw";
    g_strCameraName = L"Hall";
    g_keslCloudRequest = {2, &askingPage, &account, &password, nullptr};
    ASSERT_TRUE(RunWorker(&NasKESL::CloudAccountThread, &g_keslCloudRequest, askingPage, WM_KESL_CLOUD_RESULT, 60s,
                          false));
    EXPECT_EQ(askingPage.Of(WM_KESL_CLOUD_RESULT).at(0).lParam, 1006);
}

// ---------------------------------------------------------------------------
// Reply waits, one case each

struct WaitCase {
    const char *name;
    BYTE subType;
    const wchar_t *payload;
    const wchar_t *password;
    int seconds;          // the whole wait, implicit login included
    std::uint32_t waits;  // the reply waits it is made of
};

void PrintTo(const WaitCase &c, std::ostream *os) { *os << c.name; }

class ReplyWait : public KeslRig, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ReplyWait, SilentCameraTakesTheWaitOfTheKind)
{
    const WaitCase &c = GetParam();
    SimCamera cam(Scenario("reply internet silence\nreply wifi_scan silence\nreply cloud silence\nreply login silence\n"));
    g_strCameraPassword = c.password;
    const AskedWaits before = corvex::win::testing::AskedByThisThread();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NasKESL::SendRequest(3, g_strCameraIp, c.payload, c.subType, nullptr), KESL_NO_REPLY);
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    const AskedWaits after = corvex::win::testing::AskedByThisThread();
    // The waits were taken (a lower bound: load only adds to it) ...
    EXPECT_GE(took, c.seconds);
    // ... and were the kind's own: what the request asked of select, which
    // load does not change, bounds it from above to the millisecond.
    EXPECT_EQ(after.timedSelects - before.timedSelects, c.waits);
    EXPECT_EQ(after.selectMs - before.selectMs, static_cast<std::uint64_t>(c.seconds) * 1000);
    EXPECT_EQ(after.sleeps - before.sleeps, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplyWait,
    ::testing::Values(WaitCase{"Internet2s", 0x1b, L"", L"", 2, 1}, WaitCase{"WifiScan5s", 0x13, L"", L"", 5, 1},
                      WaitCase{"SignUp10s", 0x15, L"REGISTER\nUSERNAME:u\nACCOUNT:a\nPASSWORD:p\n", L"", 10, 1},
                      WaitCase{"Bind10s", 0x15, L"BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:d\n", L"", 10, 1},
                      WaitCase{"OtherCloudText2s", 0x15, L"STATUS", L"", 2, 1},
                      WaitCase{"InternetAfterSilentLogin4s", 0x1b, L"", L"typed", 4, 2}),
    [](const ::testing::TestParamInfo<WaitCase> &p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The single-request worker

void Login(const wchar_t *password, TestPage &page)
{
    g_keslRequest = {};
    g_keslRequest.pPage = &page;
    g_keslRequest.nType = 3;
    g_keslRequest.nSubType = 0x11;
    g_keslRequest.strPayload = CString(L"kelpo\r") + password;
}

TEST_F(KeslRig, LoginIsReportedNoSoonerThan300msAfterTheTick)
{
    SimCamera cam(Scenario("reply login info=0 delay=50\n"));
    Login(L"kelpo", askingPage);
    g_dwLoginTick = GetTickCount();
    const DWORD ticked = g_dwLoginTick;
    ASSERT_TRUE(RunWorker(&NasKESL::RequestThread, nullptr, askingPage, WM_KESL_REQUEST_DONE));
    const Received done = askingPage.Of(WM_KESL_REQUEST_DONE).at(0);
    EXPECT_EQ(done.wParam, 0);
    EXPECT_GE(static_cast<DWORD>(done.tick - ticked), 300u);
    EXPECT_EQ(g_dwLoginTick.load(), 0u);

    // A second request without a new tick is reported when it is answered
    // (the floor itself without a tick: kesl_client_tests).
    askingPage.received.clear();
    ASSERT_TRUE(RunWorker(&NasKESL::RequestThread, nullptr, askingPage, WM_KESL_REQUEST_DONE));
    EXPECT_EQ(askingPage.Of(WM_KESL_REQUEST_DONE).at(0).wParam, 0);
    EXPECT_EQ(Sent(cam, "login").size(), 2u);
}

TEST_F(KeslRig, RequestRetriesWhileTheCameraIsSilent)
{
    SimCamera cam(Scenario("reply login silence\nreply login silence\nreply login info=0\n"));
    Login(L"kelpo", askingPage);
    ASSERT_TRUE(RunWorker(&NasKESL::RequestThread, nullptr, askingPage, WM_KESL_REQUEST_DONE));
    const Received done = askingPage.Of(WM_KESL_REQUEST_DONE).at(0);
    EXPECT_EQ(done.wParam, 0);
    EXPECT_GE(SinceStart(done), 4.0);
    EXPECT_EQ(Sent(cam, "login").size(), 3u);
}

TEST_F(KeslRig, RequestGivesUpAfterTenSilentTries)
{
    SimCamera cam(Scenario("reply login silence\n"));
    Login(L"wrong", askingPage);
    ASSERT_TRUE(RunWorker(&NasKESL::RequestThread, nullptr, askingPage, WM_KESL_REQUEST_DONE));
    const Received done = askingPage.Of(WM_KESL_REQUEST_DONE).at(0);
    EXPECT_EQ(done.wParam, KESL_NO_REPLY);
    EXPECT_GE(SinceStart(done), 20.0);
    EXPECT_EQ(Sent(cam, "login").size(), 10u);
    // Ten tries of the login's 2 s wait, not of the scan's 5 s one, whatever
    // the load: the worker asked for ten reply waits of 2 s and no pause
    // (without a login tick there is no floor).
    const AskedWaits asked = AskedOfTheWorker();
    EXPECT_EQ(asked.timedSelects, 10u);
    EXPECT_EQ(asked.selectMs, 10 * kReplyWaitMs);
    EXPECT_EQ(asked.sleeps, 0u);
}

TEST_F(KeslRig, WifiScanLeavesTheListInTheBuffer)
{
    SimCamera cam(kCamera);
    std::memset(g_wifiScanReply, 0xAA, sizeof g_wifiScanReply);
    g_keslRequest = {};
    g_keslRequest.pPage = &connectPage;
    g_keslRequest.nType = 3;
    g_keslRequest.nSubType = 0x13;
    g_keslRequest.pReplyBuffer = g_wifiScanReply;
    ASSERT_TRUE(RunWorker(&NasKESL::RequestThread, nullptr, connectPage, WM_KESL_REQUEST_DONE));
    EXPECT_EQ(connectPage.Of(WM_KESL_REQUEST_DONE).at(0).wParam, 0);
    EXPECT_EQ(KeslReplyText(g_wifiScanReply, sizeof g_wifiScanReply), corvex::simcam::kDefaultWifiList);
}

// ---------------------------------------------------------------------------
// The internet check

struct InternetCase {
    const char *name;
    const char *replies; // scenario lines
    int result;
    std::size_t requests;
    std::uint32_t pauses; // of 1 s: after each answer that asks again, but the first 0
    double atLeast;       // seconds
};

void PrintTo(const InternetCase &c, std::ostream *os) { *os << c.name; }

class InternetCheck : public KeslRig, public ::testing::WithParamInterface<InternetCase> {};

TEST_P(InternetCheck, Sequence)
{
    const InternetCase &c = GetParam();
    SimCamera cam(Scenario(c.replies));
    // The page passed to the worker gets the result, not the connection page.
    ASSERT_TRUE(RunWorker(&NasKESL::InternetCheckThread, static_cast<CWnd *>(&askingPage), askingPage,
                          WM_KESL_STATUS_RESULT));
    const auto results = askingPage.Of(WM_KESL_STATUS_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, c.result);
    EXPECT_EQ(results[0].lParam, 0);
    // The pauses and reply waits were taken (a lower bound: load only adds
    // to it) ...
    EXPECT_GE(SinceStart(results[0]), c.atLeast);
    EXPECT_TRUE(connectPage.received.empty());
    EXPECT_EQ(Sent(cam, "internet").size(), c.requests);
    // ... and were no longer than the behaviour's: what the worker asked of
    // Sleep and select, which load does not change. No password: no login.
    const AskedWaits asked = AskedOfTheWorker();
    EXPECT_EQ(asked.sleeps, c.pauses);
    EXPECT_EQ(asked.sleptMs, c.pauses * kInternetPauseMs);
    EXPECT_EQ(asked.timedSelects, c.requests);
    EXPECT_EQ(asked.selectMs, c.requests * kReplyWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InternetCheck,
    ::testing::Values(InternetCase{"Reachable", "reply internet info=2\n", 2, 1, 0, 0.0},
                      InternetCase{"ZeroThenZero", "reply internet info=0\nreply internet info=0\n", 0, 2, 0, 0.0},
                      InternetCase{"ZeroThenReachable", "reply internet info=0\nreply internet info=2\n", 2, 2, 0, 0.0},
                      InternetCase{"OtherThenZero", "reply internet info=1\nreply internet info=0\n", 0, 2, 1, 1.0},
                      // A silent request has waited out its answer: no pause after it.
                      InternetCase{"SilentThenReachable", "reply internet silence\nreply internet info=2\n", 2, 2, 0,
                                   2.0},
                      // A pause between each two of the eleven requests, none after the last.
                      InternetCase{"OneElevenTimes", "reply internet info=1\n", 1, 11, 10, 10.0},
                      InternetCase{"Silent", "reply internet silence\n", KESL_NO_REPLY, 11, 0, 22.0}),
    [](const ::testing::TestParamInfo<InternetCase> &p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Wi-Fi set-up

struct WifiCase {
    const char *name;
    const char *replies;
    int result;
    int connected;
    std::size_t checks;
    double atLeast;
};

void PrintTo(const WifiCase &c, std::ostream *os) { *os << c.name; }

class WifiSetUp : public KeslRig, public ::testing::WithParamInterface<WifiCase> {};

TEST_P(WifiSetUp, SetAndCheck)
{
    const WifiCase &c = GetParam();
    SimCamera cam(Scenario(c.replies));
    const CString payload = *KeslWifiText(L"Home", L"pass word");
    ASSERT_TRUE(RunWorker(&NasKESL::WifiConfigThread, const_cast<CString *>(&payload), connectPage,
                          WM_KESL_WIFI_RESULT));
    const auto results = connectPage.Of(WM_KESL_WIFI_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, c.result);
    EXPECT_EQ(results[0].lParam, c.connected);
    // The pauses were taken (a lower bound: load only adds to it) ...
    EXPECT_GE(SinceStart(results[0]), c.atLeast);
    const auto sent = cam.Fence();
    std::vector<LogEntry> sets, checks;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(sets), In("wifi_set"));
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(checks), In("wifi_check"));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Text(), "Home\rpass word");
    EXPECT_EQ(checks.size(), c.checks);
    for (const LogEntry &e : checks) EXPECT_EQ(e.Text(), "Home\rpass word");
    // ... and were no longer than the behaviour's: a pause before each check,
    // a reply wait for the set-up and each check; what the worker asked of
    // Sleep and select, which load does not change.
    const AskedWaits asked = AskedOfTheWorker();
    EXPECT_EQ(asked.sleeps, c.checks);
    EXPECT_EQ(asked.sleptMs, c.checks * kWifiCheckPauseMs);
    EXPECT_EQ(asked.timedSelects, 1 + c.checks);
    EXPECT_EQ(asked.selectMs, (1 + c.checks) * kReplyWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WifiSetUp,
    ::testing::Values(WifiCase{"Refused", "reply wifi_set info=3\n", 3, 0, 0, 0.0},
                      WifiCase{"ConfirmedOnTheThirdCheck",
                               "reply wifi_check info=1\nreply wifi_check info=1\nreply wifi_check info=0\n", 0, 1, 3,
                               6.0},
                      WifiCase{"NeverConfirmed", "reply wifi_check info=1\n", 1, 0, 10, 20.0}),
    [](const ::testing::TestParamInfo<WifiCase> &p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Cloud account

struct CloudCase {
    const char *what;
    int mode;
    const char *replies;
    int result;
    std::vector<std::string> texts; // the cloud requests in order
};

TEST_F(KeslRig, CloudAccountCommandsInOrder)
{
    const std::string signUp = "REGISTER\nUSERNAME:ana\nACCOUNT:a@b.c\nPASSWORD:pw\n";
    const std::string bindUser = "BIND\nUSERNAME:ana\nPASSWORD:pw\nDEVICENAME:Hall\n";
    const std::string bindAccount = "BIND\nUSERNAME:a@b.c\nPASSWORD:pw\nDEVICENAME:Hall\n";
    const CloudCase cases[] = {
        {"sign-up OK, bind 1006", 1, "reply cloud_register text=OK\nreply cloud_bind text=1006\n", 1006,
         {signUp, bindUser}},
        {"sign-up 1008: no bind", 1, "reply cloud_register text=1008\n", 1008, {signUp}},
        {"sign-up OK despite its status", 1, "reply cloud_register info=5 text=OK\nreply cloud_bind text=OK\n", 0,
         {signUp, bindUser}},
        {"sign-up status without OK", 1, "reply cloud_register info=7 text=1009\n", 7, {signUp}},
        {"sign-up text without a number", 1, "reply cloud_register text=refused\n", 1004, {signUp}},
        {"bind with the account", 2, "reply cloud_bind text=OK\n", 0, {bindAccount}},
        {"bind status first", 2, "reply cloud_bind info=3 text=OK\n", 3, {bindAccount}},
        {"bind 1003", 2, "reply cloud_bind text=\" 1003\"\n", 1003, {bindAccount}},
        {"bind with an empty text", 2, "reply cloud_bind text=\"\"\n", 1004, {bindAccount}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam(Scenario(c.replies));
        CString user = L"ana", account = L"a@b.c", password = L"pw";
        askingPage.received.clear();
        g_keslCloudRequest = {c.mode, &askingPage, &account, &password, &user};
        ASSERT_TRUE(RunWorker(&NasKESL::CloudAccountThread, &g_keslCloudRequest, askingPage, WM_KESL_CLOUD_RESULT,
                              30s, false));
        const auto results = askingPage.Of(WM_KESL_CLOUD_RESULT);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].wParam, 263);
        EXPECT_EQ(results[0].lParam, c.result);
        std::vector<std::string> texts;
        for (const LogEntry &e : Sent(cam, "cloud")) texts.push_back(e.Text());
        EXPECT_EQ(texts, c.texts);
    }
}

} // namespace
} // namespace kesl_test

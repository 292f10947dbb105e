// The simulated camera's state: Wi-Fi set-up and check, moves to a new
// address, cloud binding and renames, each logged as a state line; and the
// reply options that bend the answers (header fields, cut, repeat, groups).
#include <gtest/gtest.h>

#include "tests/camera/simcam_fixture.h"
#include "tests/camera/tests/simcam_ask.h"
#include "common/kesl_wire.h"

using namespace corvex::simcam;
using corvex::simcam::test::Answer;
using corvex::simcam::test::Key;
using namespace std::chrono_literals;

namespace {

// The PktID of AskAll's fence, which no reply here is scripted to carry.
constexpr std::uint16_t kFencePktId = 0x7e57;

bool IsFenceAnswer(const UdpProbe::Datagram &d)
{
    return d.bytes.size() >= KESL_HEADER_SIZE && d.bytes[2] == KESL_CODE_REPLY && d.bytes[10] == KESL_SUB_WIFI_SCAN &&
           KeslPktId(d.bytes.data(), d.bytes.size()) == kFencePktId;
}

// One request from a probe of its own, then a fence from the same probe: a
// Wi-Fi scan to `fenceAt` (the request's address by default), which the
// camera answers. The camera reads its one socket in order and sends what it
// answers at once before it reads on, whichever of its cameras a request is
// for; a delayed answer goes from a timer, and timers go in the order they
// fall due. So every datagram the request brings comes before the fence's
// answer, as long as the scenario scripts the scan with the longest delay of
// its replies. Returns those datagrams, payloads decrypted.
std::vector<Answer> AskAll(const std::string &address, std::uint8_t type, std::uint8_t sub, const std::string &payload,
                           const std::string &fenceAt = "")
{
    UdpProbe probe;
    probe.Send(KeslBuildRequest(type, sub, payload, Key()), address);
    KeslFields fence;
    fence.subType = KESL_SUB_WIFI_SCAN;
    fence.pktId = kFencePktId;
    probe.Send(KeslBuildDatagram(fence, "", Key()), fenceAt.empty() ? address : fenceAt);
    std::vector<Answer> out;
    while (auto d = probe.Receive(test::kAnswerWait)) {
        if (IsFenceAnswer(*d)) return out;
        KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
        out.push_back(Answer{std::move(*d)});
    }
    ADD_FAILURE() << "the fence after the request was not answered";
    return out;
}

std::optional<Answer> Ask(const std::string &address, std::uint8_t sub, const std::string &payload = {})
{
    return test::Ask(address, KESL_TYPE_CONFIG, sub, payload);
}

int ReplyInfo(const std::string &address, std::uint8_t sub, const std::string &payload = {})
{
    auto a = Ask(address, sub, payload);
    return a ? a->replyInfo() : -1;
}

// The state lines of one change, their payloads in order.
std::vector<std::string> States(const SimCamera &cam, const std::string &change)
{
    std::vector<std::string> out;
    for (const auto &e : cam.Log())
        if (e.dir == "state" && e.fields.count("change") && e.fields.at("change") == change) out.push_back(e.payload);
    return out;
}

// The device text of a broadcast search answer, and where it came from.
std::pair<std::string, std::string> Search()
{
    UdpProbe probe;
    probe.Send(KeslBuildSearchRequest(Key()), "255.255.255.255");
    auto d = probe.Receive(test::kAnswerWait);
    if (!d) return {};
    KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
    return {KeslReplyText(d->bytes.data(), d->bytes.size()), d->from};
}

constexpr char kIp[] = "198.18.0.10";

} // namespace

TEST(SimCameraState, WifiSetUpIsCheckedAgainstTheListAndThePasswords)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
wifi_list Home\nWPA2-PSK\rCafe\nNone\rNeighbour 5G\nWPA2-PSK
wifi_password Home s3cret
wifi_password "Neighbour 5G" "pass word"
)");
    struct {
        const char *text;
        int replyInfo;
    } const cases[] = {
        {"Home\rwrong", 1},         {"Home\rs3cret", 0},
        {"Cafe\r", 0},              {"Cafe\ranything", 0},
        {"Elsewhere\rs3cret", 1},   {"Neighbour 5G\rpass word", 0},
        {"Neighbour 5G\rpass", 1},  {"Home", 1}, // no CR: no password part at all
    };
    for (const auto &c : cases) EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_SET, c.text), c.replyInfo) << c.text;
    EXPECT_EQ(States(cam, "wifi"),
              (std::vector<std::string>{"refused Home", "joining Home", "joining Cafe", "joining Cafe",
                                        "refused Elsewhere", "joining Neighbour 5G", "refused Neighbour 5G",
                                        "refused Home"}));
    // After a refused set-up the camera has no Wi-Fi connection to report.
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 1);
}

TEST(SimCameraState, WifiCheckSaysNotYetThenJoins)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nwifi_check_pending 2\n");
    // Before any set-up the check answers for the camera's own connection.
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 0);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_SET, "Corvex-Home\rpw"), 0);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 1);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 1);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 0);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 0);
    EXPECT_EQ(States(cam, "wifi"), (std::vector<std::string>{"joining Corvex-Home", "joined Corvex-Home"}));
    // The search answer still says "on the cable".
    EXPECT_EQ(KeslSplitDeviceInfo<char>(Search().first).wifiFlag, "1");
}

TEST(SimCameraState, WifiNeverConfirmed)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nwifi_check_pending never\n");
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_SET, "Corvex-Guest\r"), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 1);
    EXPECT_EQ(States(cam, "wifi"), (std::vector<std::string>{"joining Corvex-Guest"}));
}

TEST(SimCameraState, MovesToItsWifiAddressWhenItJoins)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nmove_to 198.18.0.20\n");
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_SET, "Corvex-Home\rpw"), 0);
    EXPECT_EQ(Search(), std::make_pair(std::string("a\r02:C0:C6:12:00:0A\r198.18.0.10\r1\r0\r80"),
                                       std::string(kIp)));
    // The check that confirms the network comes from the old address, then
    // the camera answers only at the new one.
    auto joined = Ask(kIp, KESL_SUB_WIFI_CHECK, std::string(8, '\0'));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->d.from, kIp);
    EXPECT_EQ(States(cam, "address"), (std::vector<std::string>{"198.18.0.20"}));
    EXPECT_TRUE(AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo", "198.18.0.20").empty());
    auto login = Ask("198.18.0.20", KESL_SUB_LOGIN, "kelpo\rkelpo");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->d.from, "198.18.0.20");
    EXPECT_EQ(Search(), std::make_pair(std::string("a\r02:C0:C6:12:00:0A\r198.18.0.20\r1\r0\r80"),
                                       std::string("198.18.0.20")));
    auto unanswered = cam.WaitForLog([](const LogEntry &e) {
        return e.dir == "in" && e.kind == "login" && e.dst == "198.18.0.10";
    });
    ASSERT_TRUE(unanswered);
    EXPECT_TRUE(unanswered->cameras.empty());
}

TEST(SimCameraState, ScriptedMoves)
{
    {
        // After its second search answer; the old address keeps answering.
        SimCamera cam("camera a\naddress 198.18.0.10\nmove_to 198.18.0.30\nmove_on search 2\nmove_keep_old yes\n");
        EXPECT_EQ(Search().second, kIp);
        EXPECT_EQ(Search().second, kIp);
        EXPECT_EQ(Search().second, "198.18.0.30");
        auto old = Ask(kIp, KESL_SUB_LOGIN, "kelpo\rkelpo");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->d.from, kIp);
        EXPECT_EQ(ReplyInfo("198.18.0.30", KESL_SUB_LOGIN, "kelpo\rkelpo"), 0);
    }
    {
        // At a time, into another subnet.
        SimCamera cam("camera a\naddress 198.18.0.10\nmove_to 10.9.0.5\nmove_on after 200\n");
        ASSERT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "state"; }));
        EXPECT_EQ(Search().second, "10.9.0.5");
    }
    {
        // When the set-up is accepted, during the checks that follow.
        SimCamera cam("camera a\naddress 198.18.0.10\nmove_to 198.18.0.20\nmove_on wifi_set\n");
        EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_WIFI_SET, "Corvex-Home\rpw"), 0);
        EXPECT_TRUE(AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_WIFI_CHECK, std::string(8, '\0'), "198.18.0.20").empty());
        EXPECT_EQ(ReplyInfo("198.18.0.20", KESL_SUB_WIFI_CHECK, std::string(8, '\0')), 0);
    }
}

TEST(SimCameraState, RenameAndBindAreLoggedAsChanges)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
name Hall
reply rename info=1
reply rename silence apply=yes
reply rename info=0 apply=no
reply cloud_bind text="1006"
reply cloud_bind text=OK
)");
    auto rename = [](const std::string &name) {
        auto a = AskAll(kIp, KESL_TYPE_RENAME, KESL_SUB_RENAME, "dev_name " + name);
        return a.empty() ? -1 : a[0].replyInfo();
    };
    EXPECT_EQ(rename("One"), 1);
    EXPECT_EQ(rename("Two"), -1);
    EXPECT_EQ(rename("Three"), 0);
    EXPECT_EQ(States(cam, "name"), (std::vector<std::string>{"Two"}));
    EXPECT_EQ(KeslSplitDeviceInfo<char>(Search().first).name, "Two");
    const std::string bind = "BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Two\n";
    EXPECT_EQ(Ask(kIp, KESL_SUB_CLOUD, bind)->text(), "1006");
    EXPECT_TRUE(States(cam, "cloud").empty());
    EXPECT_EQ(Ask(kIp, KESL_SUB_CLOUD, bind)->text(), "OK");
    EXPECT_EQ(States(cam, "cloud"), (std::vector<std::string>{"bound"}));
}

TEST(SimCameraState, RepliesBentOnPurpose)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
reply login sub=0x12 code=1 type=1
reply login info=1 cut=30
reply login repeat=3
reply login from=198.18.0.99 text=stray
reply login also delay=100 info=1
reply internet info=1 count=2
reply internet info=2
reply search fault=undecryptable
reply wifi_scan delay=100
)");
    // AskAll's fence waits as long as the group's delayed answer.
    auto bent = AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo");
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_EQ(bent[0].d.bytes[1], 1);
    EXPECT_EQ(bent[0].d.bytes[2], 1);
    EXPECT_EQ(bent[0].d.bytes[10], 0x12);

    auto cut = AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].d.size, 30u);

    EXPECT_EQ(AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo").size(), 3u);

    auto group = AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo");
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].d.from, "198.18.0.99");
    EXPECT_EQ(group[0].text(), "stray");
    EXPECT_EQ(group[1].d.from, kIp);
    EXPECT_EQ(group[1].replyInfo(), 1);
    // The group is one request's answer: the next request gets it again.
    EXPECT_EQ(AskAll(kIp, KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo").size(), 2u);

    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_INTERNET_STATUS), 1);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_INTERNET_STATUS), 1);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_INTERNET_STATUS), 2);
    EXPECT_EQ(ReplyInfo(kIp, KESL_SUB_INTERNET_STATUS), 2);

    UdpProbe probe;
    probe.Send(KeslBuildSearchRequest(Key()), "255.255.255.255");
    auto d = probe.Receive(test::kAnswerWait);
    ASSERT_TRUE(d);
    EXPECT_GT(d->size, KESL_HEADER_SIZE); // a payload is there ...
    EXPECT_EQ(KeslPktLength(d->bytes.data(), d->bytes.size()), 0u); // ... but the header says none
    auto out = cam.WaitForLog([](const LogEntry &e) { return e.dir == "out" && e.kind == "search"; });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->fault, "undecryptable");
}

// The simulated camera in the rig: it answers what the scenario says, checks
// and logs every request, and produces the faults it promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tests/camera/simcam_fixture.h"
#include "common/kesl_wire.h"
#include "tests/camera/tests/simcam_ask.h"

using namespace corvex::simcam;
using namespace corvex::simcam::test;
using namespace std::chrono_literals;

namespace {

std::optional<Answer> AskConfig(const std::string &address, std::uint8_t sub, const std::string &payload = {})
{
    return Ask(address, KESL_TYPE_CONFIG, sub, payload);
}

auto In(const std::string &kind)
{
    return [kind](const LogEntry &e) { return e.dir == "in" && e.kind == kind; };
}

// What the probe gets before the answer to a request of its own sent now to
// address: the camera reads what the probe sent over one link in order and
// answers each at once, so every answer to the probe's earlier requests.
std::vector<UdpProbe::Datagram> AnswersBeforeFence(UdpProbe &probe, const std::string &address)
{
    probe.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_INTERNET_STATUS, "", Key()), address);
    std::vector<UdpProbe::Datagram> got;
    while (auto d = probe.Receive(kAnswerWait)) {
        if (d->from == address && d->size >= KESL_HEADER_SIZE && d->bytes[10] == KESL_SUB_INTERNET_STATUS) return got;
        got.push_back(std::move(*d));
    }
    ADD_FAILURE() << "no answer to the fence from " << address;
    return got;
}

} // namespace

TEST(SimCamera, AnswersOurRequestWithTheScriptedReplyAndLogsIt)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
reply cloud_bind info=0 text="1006 already bound"
)");
    const std::string bind = "BIND\nUSERNAME:ana\nPASSWORD:pw\nDEVICENAME:Hall\n";
    UdpProbe probe;
    probe.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_CLOUD, bind, Key()), "198.18.0.10");
    auto d = probe.Receive(kAnswerWait);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->from, "198.18.0.10");
    EXPECT_EQ(d->fromPort, KESL_CAMERA_PORT);
    ASSERT_GE(d->bytes.size(), KESL_HEADER_SIZE);
    EXPECT_EQ(d->bytes[0], KESL_VERSION);
    EXPECT_EQ(d->bytes[1], KESL_TYPE_CONFIG);
    EXPECT_EQ(d->bytes[2], KESL_CODE_REPLY);
    EXPECT_EQ(d->bytes[10], KESL_SUB_CLOUD);
    EXPECT_EQ(KeslPktLength(d->bytes.data(), d->bytes.size()), d->bytes.size() - KESL_HEADER_SIZE);
    KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
    EXPECT_EQ(KeslReplyText(d->bytes.data(), d->bytes.size()), "1006 already bound");
    // The reply's digest is that of a well-formed datagram.
    auto digest = KeslDigest(d->bytes.data(), d->bytes.size());
    EXPECT_EQ(0, std::memcmp(digest.data(), d->bytes.data() + 12, 16));

    auto in = cam.WaitForLog(In("cloud"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->verdict, "ok");
    EXPECT_EQ(in->src, ComputerAddress(0));
    EXPECT_EQ(in->srcPort, probe.Port());
    EXPECT_EQ(in->dst, "198.18.0.10");
    EXPECT_EQ(in->iface, "cam0");
    EXPECT_EQ(in->cameras, std::vector<std::string>{"a"});
    EXPECT_EQ(in->type, KESL_TYPE_CONFIG);
    EXPECT_EQ(in->subType, KESL_SUB_CLOUD);
    EXPECT_EQ(in->pktId, 0);
    EXPECT_EQ(in->Text(), bind);
    EXPECT_EQ(in->payload.size(), in->length - KESL_HEADER_SIZE); // padded plain payload
    auto out = cam.WaitForLog([](const LogEntry &e) { return e.dir == "out"; });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Text(), "1006 already bound");
    EXPECT_EQ(out->dstPort, probe.Port());
}

TEST(SimCamera, ScriptedRepliesAreConsumedInOrderAndTheLastRepeats)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
reply login info=5
reply login silence
reply login info=0 delay=300
)");
    auto first = AskConfig("198.18.0.10", KESL_SUB_LOGIN, "x\ry");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->replyInfo(), 5);
    UdpProbe asker;
    asker.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "x\ry", Key()), "198.18.0.10");
    EXPECT_TRUE(AnswersBeforeFence(asker, "198.18.0.10").empty());
    EXPECT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "silent" && e.kind == "login"; }));
    for (int i = 0; i < 2; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto late = AskConfig("198.18.0.10", KESL_SUB_LOGIN, "x\ry");
        ASSERT_TRUE(late);
        EXPECT_EQ(late->replyInfo(), 0);
        // The scripted delay is a floor: a busy machine only makes the answer
        // later, never earlier (no upper bound: load would break it).
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    }
}

// A reply with every= goes again and again, each no sooner than every= after
// the one before, until the test stops it; after that none comes, and the
// camera answers as before.
TEST(SimCamera, RepeatedAnswersGoOnUntilTheTestStopsThem)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
reply login info=1 every=100
reply login info=0
reply wifi_scan delay=300
)");
    EXPECT_EQ(cam.StopRepeating(), 0u); // none runs yet
    UdpProbe probe;
    probe.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "x\ry", Key()), "198.18.0.10");
    for (int i = 0; i < 4; ++i) {
        auto d = probe.Receive(kAnswerWait);
        ASSERT_TRUE(d) << i;
        EXPECT_EQ(KeslReplyInfo(d->bytes.data(), d->bytes.size()), 1) << i;
    }
    // The next login takes the list's next entry; the first one goes on.
    auto next = AskConfig("198.18.0.10", KESL_SUB_LOGIN, "x\ry");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->replyInfo(), 0);
    EXPECT_EQ(cam.StopRepeating(), 1u);
    // The fence: the scan is answered from a timer that falls due later than
    // a further repeat would, and the camera's timers go in the order they
    // fall due.
    ASSERT_TRUE(AskConfig("198.18.0.10", KESL_SUB_WIFI_SCAN));
    // The camera logs a reply once it has sent it.
    ASSERT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "out" && e.kind == "wifi_scan"; }));

    const std::vector<LogEntry> log = cam.Log();
    auto stop = std::find_if(log.begin(), log.end(), [](const LogEntry &e) {
        return e.dir == "control" && e.fields.count("event") && e.fields.at("event") == "stop-repeats" &&
               e.fields.at("stopped") == "1";
    });
    ASSERT_NE(stop, log.end());
    auto scan = std::find_if(stop, log.end(), [](const LogEntry &e) { return e.dir == "out" && e.kind == "wifi_scan"; });
    ASSERT_NE(scan, log.end());
    auto repeated = [&](const LogEntry &e) { return e.dir == "out" && e.kind == "login" && e.dstPort == probe.Port(); };
    EXPECT_EQ(std::count_if(stop, scan, repeated), 0);
    std::vector<double> sent;
    for (auto it = log.begin(); it != stop; ++it)
        if (repeated(*it)) sent.push_back(it->mono);
    ASSERT_GE(sent.size(), 4u);
    // A floor, which load only raises (the log's times are in whole
    // microseconds).
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 0.1 - 2e-6) << i;
}

// arrived= is the kernel's receive stamp on the wall clock of t=: it lies
// within the call that sent the datagram, though the camera reads it only
// later (here: stopped until after the send).
TEST(SimCamera, ArrivalIsTheKernelsStampNotTheCamerasRead)
{
    SimCamera cam("camera a\naddress 198.18.0.10\n");
    auto seconds = [](std::chrono::system_clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    UdpProbe probe;
    const auto request = KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_INTERNET_STATUS, "", Key());
    cam.Pause();
    const auto before = std::chrono::system_clock::now();
    const bool sent = probe.Send(request, "198.18.0.10");
    const auto after = std::chrono::system_clock::now();
    // The camera reads it only now, after the send: a stamp of the read
    // would lie past `after`.
    cam.Resume();
    ASSERT_TRUE(sent);
    auto in = cam.WaitForLog(In("internet"));
    ASSERT_TRUE(in);
    // Seconds apart; the log has whole microseconds, which a double of this
    // size holds.
    EXPECT_GE(in->arrived - seconds(before), -2e-6);
    EXPECT_LE(in->arrived - seconds(after), 2e-6);
    EXPECT_GT(in->time - seconds(after), 0.0); // the line itself was written after the read
}

TEST(SimCamera, BehavesLikeACameraWithoutAScript)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
name Hall
password s3cret
)");
    const std::string ip = "198.18.0.10";
    const std::string user = cam.Config().cameras[0].user;
    EXPECT_EQ(AskConfig(ip, KESL_SUB_LOGIN, user + "\rs3cret")->replyInfo(), 0);
    EXPECT_NE(AskConfig(ip, KESL_SUB_LOGIN, user + "\rwrong")->replyInfo(), 0);
    EXPECT_NE(AskConfig(ip, KESL_SUB_LOGIN, "s3cret")->replyInfo(), 0);
    auto scan = AskConfig(ip, KESL_SUB_WIFI_SCAN);
    EXPECT_EQ(scan->replyInfo(), 0);
    EXPECT_EQ(KeslParseWifiList<char>(scan->text()).size(), 3u);
    EXPECT_EQ(AskConfig(ip, KESL_SUB_WIFI_SET, "Corvex-Home\rpw")->replyInfo(), 0);
    EXPECT_EQ(AskConfig(ip, KESL_SUB_WIFI_CHECK, "Corvex-Home\rpw")->replyInfo(), 0);
    EXPECT_EQ(AskConfig(ip, KESL_SUB_INTERNET_STATUS)->replyInfo(), 2);
    EXPECT_EQ(AskConfig(ip, KESL_SUB_CLOUD, "REGISTER\nUSERNAME:u\nACCOUNT:a@b\nPASSWORD:p\n")->text(), "OK");
    EXPECT_EQ(AskConfig(ip, KESL_SUB_CLOUD, "BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Hall\n")->text(), "OK");
    EXPECT_EQ(Ask(ip, KESL_TYPE_RENAME, KESL_SUB_RENAME, "dev_name Front door")->replyInfo(), 0);

    // The search answer shows the new name and the binding.
    UdpProbe probe;
    probe.Send(KeslBuildSearchRequest(Key()), "255.255.255.255");
    auto d = probe.Receive(kAnswerWait);
    ASSERT_TRUE(d);
    EXPECT_EQ(KeslPktId(d->bytes.data(), d->bytes.size()), KESL_SEARCH_PKTID);
    KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
    auto f = KeslSplitDeviceInfo<char>(KeslReplyText(d->bytes.data(), d->bytes.size()));
    EXPECT_EQ(f.name, "Front door");
    EXPECT_EQ(f.ip, ip);
    EXPECT_EQ(f.wifiFlag, "1");
    EXPECT_EQ(f.cloudFlag, "1");
    EXPECT_EQ(f.webPort, "80");
    for (auto &e : cam.Log()) {
        if (e.dir == "in") {
            EXPECT_EQ(e.verdict, "ok") << e.kind;
        }
    }
}

TEST(SimCamera, ReportsMalformedRequestsAndDoesNotAnswerThem)
{
    SimCamera cam("camera a\naddress 198.18.0.10\n");
    const auto good = KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_LOGIN, "kelpo\rkelpo", Key());
    struct Case {
        const char *verdict;
        std::vector<std::uint8_t> datagram;
    };
    std::vector<Case> cases;
    auto corrupt = [&](const char *verdict, auto change) {
        auto d = good;
        change(d);
        cases.push_back({verdict, d});
    };
    corrupt("bad-digest", [](auto &d) { d[12] ^= 1; });
    corrupt("bad-digest", [](auto &d) { d[KESL_HEADER_SIZE] ^= 0x80; }); // payload changed in transit
    corrupt("bad-pktlength", [](auto &d) { d[7] = static_cast<std::uint8_t>(d[7] + 8); });
    corrupt("bad-pktlength-align", [](auto &d) { d[7] = static_cast<std::uint8_t>(d[7] + 1); });
    corrupt("bad-pktlength", [](auto &d) { d.resize(d.size() - 8); });
    corrupt("bad-ver", [](auto &d) { d[0] = 1; });
    corrupt("bad-code", [](auto &d) { d[2] = 2; });
    corrupt("bad-type", [](auto &d) { d[1] = 7; });
    corrupt("bad-short", [](auto &d) { d.resize(20); });

    UdpProbe probe;
    for (const auto &c : cases) ASSERT_TRUE(probe.Send(c.datagram, "198.18.0.10"));
    auto logged = cam.WaitForLogCount([](const LogEntry &e) { return e.dir == "in"; }, cases.size());
    ASSERT_EQ(logged.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(logged[i].verdict, cases[i].verdict) << "case " << i;
        EXPECT_EQ(logged[i].length, cases[i].datagram.size()) << "case " << i;
    }
    // The good request still works, and is the only one answered.
    EXPECT_TRUE(probe.Send(good, "198.18.0.10"));
    auto reply = probe.Receive(kAnswerWait);
    ASSERT_TRUE(reply);
    EXPECT_EQ(KeslReplyInfo(reply->bytes.data(), reply->bytes.size()), 0);
    EXPECT_TRUE(AnswersBeforeFence(probe, "198.18.0.10").empty());
}

TEST(SimCamera, EveryCameraOfTheLinkAnswersABroadcastFromItsOwnAddress)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
camera b
address 198.18.0.11
wifi yes
cloud yes
web_port 8080
camera c
address 198.19.7.7
link 0
camera d
address 198.18.1.20
)");
    // A search on link 0 reaches a, b and c (c in another subnet), not d.
    UdpProbe probe;
    probe.Send(KeslBuildSearchRequest(Key()), "255.255.255.255");
    std::map<std::string, std::string> texts;
    for (auto &d : AnswersBeforeFence(probe, "198.18.0.10")) {
        KeslDecryptPayload(d.bytes.data(), d.bytes.size(), Key());
        EXPECT_EQ(d.fromPort, KESL_CAMERA_PORT);
        EXPECT_TRUE(texts.emplace(d.from, KeslReplyText(d.bytes.data(), d.bytes.size())).second) << d.from;
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts["198.18.0.10"], "a\r02:C0:C6:12:00:0A\r198.18.0.10\r1\r0\r80");
    EXPECT_EQ(texts["198.18.0.11"], "b\r02:C0:C6:12:00:0B\r198.18.0.11\r0\r1\r8080");
    EXPECT_EQ(KeslSplitDeviceInfo<char>(texts["198.19.7.7"]).ip, "198.19.7.7");
    auto in = cam.WaitForLog(In("search"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->dst, "255.255.255.255");
    EXPECT_EQ(in->cameras, (std::vector<std::string>{"a", "b", "c"}));

    // A sender that picks link 1 reaches d alone.
    UdpProbe onLink1(ComputerAddress(1));
    onLink1.Send(KeslBuildSearchRequest(Key()), "255.255.255.255");
    auto replies = AnswersBeforeFence(onLink1, "198.18.1.20");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].from, "198.18.1.20");
}

TEST(SimCamera, FaultsAreWhatTheyPromise)
{
    SimCamera cam(R"(
camera a
address 198.18.0.10
reply wifi_scan fault=long
reply wifi_scan fault=short
reply wifi_scan fault=overlength text=abc
reply wifi_scan fault=nonul text=xyz
reply wifi_scan from=198.18.0.99
reply wifi_scan pktid=3 info=9 pktlength=4096 text=hello
)");
    UdpProbe probe;
    auto next = [&] {
        probe.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_WIFI_SCAN, "", Key()), "198.18.0.10");
        auto d = probe.Receive(kAnswerWait);
        if (!d) throw std::runtime_error("no reply");
        return *d;
    };
    auto len = next();
    EXPECT_GT(len.size, KESL_REPLY_BUFFER_SIZE);
    EXPECT_EQ(KeslPktLength(len.bytes.data(), len.size), len.size - KESL_HEADER_SIZE);

    EXPECT_EQ(next().size, 20u);

    auto over = next();
    EXPECT_EQ(over.size, KESL_HEADER_SIZE + 8);
    EXPECT_EQ(KeslPktLength(over.bytes.data(), over.size), 8u + 256u);

    auto nonul = next();
    ASSERT_EQ(nonul.size, KESL_REPLY_BUFFER_SIZE);
    KeslDecryptPayload(nonul.bytes.data(), nonul.bytes.size(), Key());
    EXPECT_EQ(std::memchr(nonul.bytes.data() + KESL_HEADER_SIZE, 0, KESL_MAX_PAYLOAD), nullptr);
    EXPECT_EQ(KeslReplyText(nonul.bytes.data(), nonul.bytes.size()).substr(0, 4), "xyz#");

    EXPECT_EQ(next().from, "198.18.0.99");

    auto odd = next();
    EXPECT_EQ(KeslPktId(odd.bytes.data(), odd.size), 3);
    EXPECT_EQ(KeslReplyInfo(odd.bytes.data(), odd.size), 9);
    EXPECT_EQ(KeslPktLength(odd.bytes.data(), odd.size), 4096u);

    auto faults = cam.WaitForLogCount([](const LogEntry &e) { return e.dir == "out"; }, 6);
    ASSERT_EQ(faults.size(), 6u);
    EXPECT_EQ(faults[0].fault, "long");
    EXPECT_EQ(faults[1].fault, "short");
    EXPECT_EQ(faults[4].src, "198.18.0.99");
}

TEST(SimCamera, ASecondCameraProgramInTheSameRigFailsClearly)
{
    SimCamera first("camera a\naddress 198.18.0.10\n");
    try {
        SimCamera second("camera b\naddress 198.18.0.11\n");
        ADD_FAILURE() << "a second camera program started";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("1068"), std::string::npos) << e.what();
    }
}

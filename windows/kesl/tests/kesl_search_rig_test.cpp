// The camera search and the local-subnet test in a rig of two links: the
// computer has 198.18.0.1/24 on pc0 and 198.18.1.1/24 on pc1.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/netns/send_counters.h"
#include "windows/kesl/tests/kesl_rig.h"

namespace kesl_test {
namespace {

using corvex::rig::SendCounters;

std::string Camera(const std::string &id, int link, int host, const std::string &more = {})
{
    return "camera " + id + "\naddress 198.18." + std::to_string(link) + "." + std::to_string(host) + "\nlink " +
           std::to_string(link) + "\n" + more;
}

class Search : public KeslRig {
protected:
    // Runs a search asked for by askingPage; the end message.
    Received Run()
    {
        EXPECT_TRUE(RunWorker(&NasKESL::SearchThread, static_cast<CWnd *>(&askingPage), askingPage,
                              WM_KESL_DEVICE_FOUND));
        const auto ends = askingPage.Of(WM_KESL_DEVICE_FOUND);
        EXPECT_EQ(ends.size(), 1u);
        return ends.empty() ? Received{} : ends[0];
    }
    std::vector<std::string> Found() const
    {
        std::vector<std::string> texts;
        int count = 0;
        for (const Received &r : listPage.Of(WM_KESL_DEVICE_FOUND)) {
            EXPECT_EQ(r.wParam, ++count) << "counts run from 1";
            texts.push_back(r.text);
        }
        return texts;
    }
};

TEST_F(Search, FromEveryLocalAddressEachCameraOnce)
{
    // "twin" answers on the second link with the text of "a": one camera seen from both addresses.
    const std::string text = "device_text Hall\\r02:C0:C6:12:00:0A\\r198.18.0.10\\r1\\r0\\r80\n";
    SimCamera cam(Camera("a", 0, 10, text) + Camera("b", 1, 20, "name Garden\nwifi yes\ncloud yes\n") +
                  Camera("twin", 1, 21, text));
    // While the end message is handled the count still stands and the busy mark is set.
    int countAtEnd = -1;
    HANDLE markAtEnd = nullptr;
    askingPage.onMessage = [&](const Received &) {
        countAtEnd = g_nKeslDevices;
        markAtEnd = g_hKeslWorker.load();
    };
    const Received end = Run();
    EXPECT_EQ(end.wParam, 0);
    EXPECT_EQ(end.lParam, KESL_SEARCH_FOUND);
    EXPECT_EQ(countAtEnd, 2);
    EXPECT_NE(markAtEnd, nullptr);
    EXPECT_EQ(g_hKeslWorker.load(), nullptr);
    EXPECT_EQ(g_nKeslDevices, 0);
    // The first address ends after 2 s of silence; the second has its 20
    // passes used up by the 20 answers of its two cameras.
    EXPECT_GE(SinceStart(end), 2.0);

    const auto &config = cam.Config().cameras;
    EXPECT_EQ(Found(), (std::vector<std::string>{config[0].DeviceText(), config[1].DeviceText()}));
    EXPECT_TRUE(askingPage.Of(WM_KESL_DEVICE_FOUND).size() == 1 && listPage.received.size() == 2);

    // Ten broadcasts from port 61000 of each address, each on its own link:
    // all that came before a fence over each link.
    cam.Fence(0);
    std::vector<LogEntry> searches;
    for (LogEntry &e : cam.Fence(1))
        if (In("search")(e)) searches.push_back(std::move(e));
    ASSERT_EQ(searches.size(), 20u);
    for (std::size_t i = 0; i < searches.size(); ++i) {
        const std::string link = i < 10 ? "0" : "1";
        EXPECT_EQ(searches[i].src, "198.18." + link + ".1");
        EXPECT_EQ(searches[i].srcPort, 61000);
        EXPECT_EQ(searches[i].dst, "255.255.255.255");
        EXPECT_EQ(searches[i].iface, "cam" + link);
        EXPECT_EQ(searches[i].pktId, 7);
        EXPECT_EQ(searches[i].length, 60u);
        EXPECT_EQ(searches[i].verdict, "ok");
        EXPECT_EQ(searches[i].Text(), "Velmora KX310 Search Packet");
    }
}

TEST_F(Search, TextsThatDifferOnlyAfterByte100AreOneCamera)
{
    const std::string head(100, 'N');
    SimCamera cam(Camera("a", 0, 10, "device_text " + head + "\\r02:C0:00:00:00:0A\\r198.18.0.10\\r1\\r0\\r80\n") +
                  Camera("b", 0, 11, "device_text " + head + "\\r02:C0:00:00:00:0B\\r198.18.0.11\\r1\\r0\\r80\n"));
    const Received end = Run();
    EXPECT_EQ(end.lParam, KESL_SEARCH_FOUND);
    const auto found = Found();
    ASSERT_EQ(found.size(), 1u);
    // The page gets the whole text, beyond the 100 bytes of the record.
    EXPECT_EQ(found[0], cam.Config().cameras[0].DeviceText());
    EXPECT_GT(found[0].size(), 130u);
    EXPECT_EQ(found[0].substr(0, 100), head);
}

TEST_F(Search, ATextWhosePktLengthEndsInsideABlockComesWhole)
{
    // 42 bytes (5 * 8 + 2), sent with its NUL as six blocks, announced as 42.
    SimCamera cam(Camera("a", 0, 10, "device_text Cam\\r02:C0:00:00:00:0A\\r198.18.0.10\\r1\\r0\\r8080\n"
                                     "reply search pktlength=42\n"));
    EXPECT_EQ(Run().lParam, KESL_SEARCH_FOUND);
    EXPECT_EQ(Found(), (std::vector<std::string>{"Cam\r02:C0:00:00:00:0A\r198.18.0.10\r1\r0\r8080"}));
}

TEST_F(Search, AThirtyThirdCameraIsNotReported)
{
    // Every camera answers each broadcast: the first 20 replies on link 0 are
    // 20 cameras, the first 13 on link 1 another 13.
    std::string scenario;
    for (int i = 0; i < 20; ++i) scenario += Camera("a" + std::to_string(i), 0, 10 + i);
    for (int i = 0; i < 13; ++i) scenario += Camera("b" + std::to_string(i), 1, 10 + i);
    SimCamera cam(scenario);
    const Received end = Run();
    EXPECT_EQ(end.lParam, KESL_SEARCH_FOUND);
    const auto found = Found();
    EXPECT_EQ(found.size(), 32u);
    std::set<std::string> distinct(found.begin(), found.end());
    EXPECT_EQ(distinct.size(), found.size());
}

TEST_F(Search, RepliesThatAreNoCameraAreDropped)
{
    SimCamera cam(Camera("badid", 0, 10, "reply search pktid=8\n") + Camera("status", 0, 11, "reply search info=1\n") +
                  Camera("empty", 0, 12, "reply search text=\"\"\n") +
                  Camera("header", 0, 13, "reply search text=\"\" pktlength=32\n") +
                  Camera("nul", 0, 14, "reply search text=\"\\0rest\"\n") + Camera("good", 0, 15) +
                  Camera("cut", 1, 10, "reply search fault=long\n"));
    const Received end = Run();
    EXPECT_EQ(end.lParam, KESL_SEARCH_FOUND);
    const auto &config = cam.Config().cameras;
    // The long reply is read from its first 1052 bytes.
    EXPECT_EQ(Found(), (std::vector<std::string>{config[5].DeviceText(), config[6].DeviceText()}));
}

TEST_F(Search, NoCameraAnswers)
{
    SimCamera cam(Camera("mute", 0, 10, "reply search silence\n"));
    const Received end = Run();
    EXPECT_EQ(end.lParam, KESL_SEARCH_NO_CAMERA);
    // Two silent addresses at the 2 s reply wait each: taken (a lower bound,
    // load only adds to it) ...
    EXPECT_GE(SinceStart(end), 4.0);
    // ... and no longer: the worker asked select for one 2 s wait an address
    // and for no pause, which load does not change.
    const corvex::win::testing::AskedWaits asked = AskedOfTheWorker();
    EXPECT_EQ(asked.timedSelects, 2u);
    EXPECT_EQ(asked.selectMs, 2u * 2000u);
    EXPECT_EQ(asked.sleeps, 0u);
    EXPECT_TRUE(listPage.received.empty());
}

TEST_F(Search, NoUsableAddress)
{
    SimCamera cam(Camera("a", 0, 10));
    ASSERT_EQ(std::system("ip addr flush dev pc0 && ip addr flush dev pc1"), 0);
    const SendCounters before = SendCounters::Now();
    ASSERT_TRUE(before.Valid()) << before;
    const Received end = Run();
    EXPECT_EQ(end.lParam, KESL_SEARCH_NO_ADDRESS);
    // At once, not after the 2 s reply wait of an address that was tried:
    // the worker asked for no wait at all (that nothing was sent the counters
    // below show).
    const corvex::win::testing::AskedWaits asked = AskedOfTheWorker();
    EXPECT_EQ(asked.timedSelects, 0u);
    EXPECT_EQ(asked.sleeps, 0u);
    // Nothing was sent, on any link (the broadcast route over pc0 stays).
    JoinWorkers();
    EXPECT_EQ(SendCounters::Now(), before);
    ASSERT_EQ(std::system(("ip addr add " + corvex::simcam::ComputerAddress(0) + "/24 dev pc0").c_str()), 0);
    const std::vector<LogEntry> sent = cam.Fence(0);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), AnyIn()), 0);
}

TEST_F(Search, ALaterWorkersMarkIsLeftAlone)
{
    SimCamera cam(Camera("a", 0, 10, "reply search silence\n"));
    HANDLE later = reinterpret_cast<HANDLE>(0x4242);
    askingPage.onMessage = [&](const Received &) { g_hKeslWorker = later; };
    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartWorker(&NasKESL::SearchThread, static_cast<CWnd *>(&askingPage)));
    ASSERT_TRUE(askingPage.WaitFor(WM_KESL_DEVICE_FOUND, 30s));
    JoinWorkers();
    EXPECT_EQ(g_hKeslWorker.load(), later);
}

TEST_F(KeslRig, LocalSubnetsAndCameraAddresses)
{
    EXPECT_EQ(NasKESL::IsInLocalSubnet("198.18.0.77"), 1);
    EXPECT_EQ(NasKESL::IsInLocalSubnet("198.18.1.9"), 1);
    EXPECT_EQ(NasKESL::IsInLocalSubnet("10.77.200.1"), 0);
    EXPECT_EQ(NasKESL::IsInLocalSubnet(""), 0);
    EXPECT_FALSE(KeslCameraAddress(L"198.18.1.255"));
    EXPECT_FALSE(KeslCameraAddress(L"198.18.1.0"));
    EXPECT_TRUE(KeslCameraAddress(L"198.18.1.7"));
    EXPECT_TRUE(KeslCameraAddress(L"10.77.0.0")); // no local subnet: not known as a network address

    // A second address on one adapter.
    ASSERT_EQ(std::system("ip addr add 10.77.0.5/16 dev pc1"), 0);
    EXPECT_EQ(NasKESL::IsInLocalSubnet("10.77.200.1"), 1);
    EXPECT_FALSE(KeslCameraAddress(L"10.77.255.255"));

    // Adapters whose only address is 0.0.0.0.
    ASSERT_EQ(std::system("ip addr flush dev pc0 && ip addr flush dev pc1"), 0);
    EXPECT_EQ(NasKESL::IsInLocalSubnet("198.18.0.77"), 0);
    EXPECT_EQ(NasKESL::IsInLocalSubnet("0.0.0.0"), 0);
}

} // namespace
} // namespace kesl_test

// Winsock and IP Helper in the private-network rig with two links:
// computer side pc0 198.18.0.1/24 and pc1 198.18.1.1/24, camera side cam0
// and cam1 in the camera namespace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windows/platform/iphlpapi.h"
#include "windows/platform/winsock2.h"

namespace {

// Runs fn on a thread inside the camera namespace: sockets made there stay in
// it.
void InCameraNamespace(const std::function<void()> &fn)
{
    // The rig supplies the camera namespace's name. Without it, the ASSERT returns only from this
    // helper, and the caller's checks on receiver and the interface indexes then stop the test.
    const char *ns = std::getenv("CORVEX_RIG_CAM_NS");
    ASSERT_TRUE(ns) << "run inside tests/netns/rig";
    // A thread of its own is used because setns moves only the calling thread into the namespace;
    // the test's thread stays on the computer side.
    std::thread t([&] {
        const int fd = open((std::string("/run/netns/") + ns).c_str(), O_RDONLY | O_CLOEXEC);
        // Not being able to enter the namespace ends the process, since fn would otherwise make
        // its sockets and lookups in the wrong namespace.
        if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) std::abort();
        // The descriptor is needed only for setns; the thread stays in the namespace after it is
        // closed.
        close(fd);
        fn();
    });
    t.join();
}

TEST(WinsockRig, BroadcastLeavesOnTheInterfaceOfTheBoundAddress)
{
    const char *links = std::getenv("CORVEX_RIG_LINKS");
    ASSERT_TRUE(links && std::atoi(links) >= 2) << "needs rig run --links 2";
    const unsigned short port = 1068;
    int receiver = -1;
    unsigned camIndex[2] = {};
    InCameraNamespace([&] {
        receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        // The receiver is bound to the any address, so one socket hears the broadcast on both
        // camera links.
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
        int on = 1;
        ::setsockopt(receiver, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        // Looked up inside the namespace, where the cam interfaces are; a name that is not found
        // gives 0, which the check after the helper catches.
        camIndex[0] = if_nametoindex("cam0");
        camIndex[1] = if_nametoindex("cam1");
    });
    ASSERT_GE(receiver, 0);
    ASSERT_TRUE(camIndex[0] && camIndex[1]);

    // Link 1 first: the routing table alone would send it out of pc0.
    for (int k : {1, 0}) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        const BOOL on = TRUE;
        // Without SO_BROADCAST the send to INADDR_BROADCAST is refused, as the next test shows.
        ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on), 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(61000);
        local.sin_addr.s_addr = inet_addr(k ? "198.18.1.1" : "198.18.0.1");
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
        sockaddr_in all{};
        all.sin_family = AF_INET;
        all.sin_port = htons(port);
        all.sin_addr.s_addr = INADDR_BROADCAST;
        ASSERT_EQ(sendto(s, "search", 6, 0, reinterpret_cast<sockaddr *>(&all), sizeof all), 6);
        closesocket(s);

        char buf[64];
        // Aligned so that CMSG_FIRSTHDR and CMSG_DATA can read the headers in place; 256 bytes
        // leaves room for the IP_PKTINFO message.
        alignas(cmsghdr) char control[256];
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        pollfd p{receiver, POLLIN, 0};
        // A broadcast that left on the other link never reaches this receiver. The 30-second poll
        // turns that into a failure here instead of leaving recvmsg blocked.
        ASSERT_EQ(::poll(&p, 1, 30000), 1) << "no broadcast from link " << k;
        ASSERT_EQ(::recvmsg(receiver, &msg, 0), 6);
        // The datagram carries the address the sender was bound to as its source.
        EXPECT_EQ(from.sin_addr.s_addr, local.sin_addr.s_addr);
        unsigned arrived = 0;
        // Every control message is walked, but only IP_PKTINFO names the arriving interface. If it
        // is missing, arrived stays 0 and the check below fails.
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                arrived = static_cast<unsigned>(info.ipi_ifindex);
                // ipi_addr is the packet's destination address, so this confirms a real broadcast
                // and not a unicast to the camera.
                EXPECT_EQ(info.ipi_addr.s_addr, INADDR_BROADCAST);
            }
        }
        EXPECT_EQ(arrived, camIndex[k]) << "broadcast from link " << k << " left on the wrong interface";
    }
    ::close(receiver);
}

// A socket that never set SO_BROADCAST cannot send to INADDR_BROADCAST; the layer reports the
// refusal as WSAEACCES.
TEST(WinsockRig, BroadcastNeedsTheBroadcastOption)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in all{};
    all.sin_family = AF_INET;
    all.sin_port = htons(1068);
    all.sin_addr.s_addr = INADDR_BROADCAST;
    EXPECT_EQ(sendto(s, "x", 1, 0, reinterpret_cast<sockaddr *>(&all), sizeof all), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
    closesocket(s);
}

// Flattens the adapter chain into each adapter's name and a list of "address/mask" strings,
// following Next both along the adapters and along each adapter's address list, so that whole
// lists can be compared.
std::vector<std::pair<std::string, std::vector<std::string>>> Listed(const IP_ADAPTER_INFO *info)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (; info; info = info->Next) {
        std::vector<std::string> addresses;
        for (const IP_ADDR_STRING *a = &info->IpAddressList; a; a = a->Next)
            addresses.push_back(std::string(a->IpAddress.String) + "/" + a->IpMask.String);
        out.emplace_back(info->AdapterName, addresses);
    }
    return out;
}

// Changes the rig's links through ip, then checks GetAdaptersInfo's two-call sizing. The filled
// buffer must hold exactly four adapters, and pc1's second address must be chained from memory
// inside that same buffer.
TEST(WinsockRig, AdaptersInfoSizingAndAddressLists)
{
    // A second address on pc1, and two adapters that are down, one of them
    // with an address.
    ASSERT_EQ(std::system("ip addr add 10.77.0.5/16 dev pc1 && ip link add down0 type veth peer name down1 && "
                          "ip addr add 10.88.0.1/24 dev down0"),
              0);

    ULONG size = 0;
    // A null size pointer is rejected even when no buffer is given.
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // A null buffer with a size of 0 only asks for the size, which comes back through size.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    const ULONG needed = size;
    // One IP_ADAPTER_INFO for each of pc0, pc1, down0 and down1, plus one IP_ADDR_STRING for pc1's
    // second address; each adapter's first address is stored inside its own IpAddressList.
    EXPECT_EQ(needed, 4 * sizeof(IP_ADAPTER_INFO) + sizeof(IP_ADDR_STRING));
    std::vector<char> small(needed - 1);
    // One byte short still overflows, and size comes back as the full amount needed, not the
    // amount passed in.
    size = needed - 1;
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO *>(small.data()), &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, needed);

    // Exactly the size asked for holds everything, the extra address included.
    std::vector<char> buffer(needed + 64, '\x5a');
    auto *info = reinterpret_cast<IP_ADAPTER_INFO *>(buffer.data());
    size = needed;
    ASSERT_EQ(GetAdaptersInfo(info, &size), ERROR_SUCCESS);
    // The 0x5a fill past needed must come through untouched, which shows that nothing is written
    // beyond the size passed in.
    for (std::size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x5a') << "wrote past the size";
    const auto listed = Listed(info);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].first, "pc0");
    EXPECT_EQ(listed[0].second, std::vector<std::string>{"198.18.0.1/255.255.255.0"});
    EXPECT_EQ(listed[1].first, "pc1");
    EXPECT_EQ(listed[1].second, (std::vector<std::string>{"198.18.1.1/255.255.255.0", "10.77.0.5/255.255.0.0"}));
    EXPECT_EQ(listed[2].first.substr(0, 4), "down");
    EXPECT_EQ(listed[3].first.substr(0, 4), "down");
    // A down adapter lists the zero address and mask, even down0, which was given 10.88.0.1.
    EXPECT_EQ(listed[2].second, std::vector<std::string>{"0.0.0.0/0.0.0.0"});
    EXPECT_EQ(listed[3].second, std::vector<std::string>{"0.0.0.0/0.0.0.0"});
    // info[1] treats the buffer as an array, so the adapters sit one after another and pc1 comes
    // second. Its extra address must point into the same buffer, below needed.
    const IP_ADDR_STRING *extra = info[1].IpAddressList.Next;
    EXPECT_GE(reinterpret_cast<const char *>(extra), buffer.data());
    EXPECT_LT(reinterpret_cast<const char *>(extra), buffer.data() + needed);
    EXPECT_EQ(info[0].Type, MIB_IF_TYPE_ETHERNET);
    EXPECT_EQ(info[0].AddressLength, 6u);
    // Index is the kernel's interface index, the same value that if_nametoindex gives for the
    // name.
    EXPECT_EQ(info[0].Index, if_nametoindex("pc0"));
}

} // namespace

// Winsock over BSD sockets, on loopback only.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "windows/platform/winsock2.h"

namespace {

// One row of the version table: the version asked for, the value WSAStartup should return and the
// wVersion it should grant.
struct StartupCase {
    WORD requested;
    int result;
    WORD granted;
};

// Each successful WSAStartup adds to a count that WSACleanup takes away; a failed start adds
// nothing. With five requests and one refusal, that makes four clean-ups.
TEST(Winsock, StartupNegotiatesTheVersion)
{
    // A request above 2.2 is granted 2.2. A request with major version 0 is refused with
    // WSAVERNOTSUPPORTED but still has wVersion filled in with 2.2. MAKEWORD puts the major
    // version in the low byte.
    const StartupCase cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)}, {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)}, {MAKEWORD(3, 1), 0, MAKEWORD(2, 2)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, MAKEWORD(2, 2)},
    };
    for (const auto &c : cases) {
        WSADATA data;
        // The requested version is printed in hex on failure, so both bytes can be read.
        EXPECT_EQ(WSAStartup(c.requested, &data), c.result) << std::hex << c.requested;
        EXPECT_EQ(data.wVersion, c.granted) << std::hex << c.requested;
        EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    }
    // Four successful starts need four clean-ups; a fifth fails.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    // An older stack grants its own version.
    corvex::winsock::SetHighestVersion(MAKEWORD(1, 1));
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(WSACleanup(), 0);
    // Restored so that later tests in the process see 2.2 again; a failing EXPECT above still lets
    // this line run.
    corvex::winsock::SetHighestVersion(MAKEWORD(2, 2));
}

// Whether the thread `tid` of this process sits in the recvfrom system call
// (the kernel's record of it), asked until the deadline.
bool BlockedInRecvFrom(const std::atomic<pid_t> &tid, std::chrono::steady_clock::time_point deadline)
{
    // Polls every millisecond, because the reader stores its thread id only once it has started; 0
    // means it has not started yet.
    while (std::chrono::steady_clock::now() < deadline) {
        if (const pid_t id = tid.load()) {
            // The task's syscall file begins with the number of the system call the thread is in;
            // anything else, or a failed read, means ask again.
            std::ifstream in("/proc/self/task/" + std::to_string(id) + "/syscall");
            long number = -1;
            if (in >> number && number == SYS_recvfrom)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class Loopback : public ::testing::Test {
protected:
    SOCKET Bound(sockaddr_in &addr)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        // Clearing addr leaves port 0, so bind picks a port; getsockname then writes the chosen
        // port back into addr, and the caller can send to it.
        addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        int len = sizeof addr;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len), 0);
        sockets_.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (SOCKET s : sockets_) closesocket(s);
    }
    std::vector<SOCKET> sockets_;
};

// A 2000-byte datagram read into a 1052-byte buffer: recvfrom fills all 1052 bytes, reports
// WSAEMSGSIZE and still gives the sender's address, and the rest of that datagram is dropped.
TEST_F(Loopback, LongDatagramFillsTheBufferAndFailsWithMsgSize)
{
    sockaddr_in ra, sa;
    SOCKET r = Bound(ra);
    SOCKET s = Bound(sa);
    std::vector<char> big(2000);
    // A varying pattern rather than a fill, so memcmp also checks that the bytes arrive in order.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(sendto(s, big.data(), 2000, 0, reinterpret_cast<sockaddr *>(&ra), sizeof ra), 2000);
    // Sent after the long datagram, so the second recvfrom shows that the failed call used up the
    // long one.
    ASSERT_EQ(sendto(s, "tail", 4, 0, reinterpret_cast<sockaddr *>(&ra), sizeof ra), 4);

    char buf[1052];
    sockaddr_in from{};
    int fromLen = sizeof from;
    EXPECT_EQ(recvfrom(r, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(0, std::memcmp(buf, big.data(), sizeof buf));
    EXPECT_EQ(from.sin_port, sa.sin_port);
    EXPECT_EQ(fromLen, static_cast<int>(sizeof from));
    // The long datagram is gone; the next one reads whole.
    EXPECT_EQ(recvfrom(r, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen), 4);
    EXPECT_EQ(0, std::memcmp(buf, "tail", 4));
}

// Winsock ignores nfds. A POSIX select given 0 would watch no descriptors, so seeing a ready
// socket reported with 0 shows the layer works from the sets themselves.
TEST_F(Loopback, SelectIgnoresItsFirstArgument)
{
    sockaddr_in ra, sa;
    SOCKET r = Bound(ra);
    SOCKET s = Bound(sa);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(r, &set);
    // 200000 microseconds is 200 ms of waiting, with nothing sent yet.
    timeval tv{0, 200000};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &tv), 0);
    // A lower bound only: the time-out is waited out in full, however busy
    // the machine (a late wake-up only adds to it).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // After a time-out the read set comes back cleared.
    EXPECT_FALSE(FD_ISSET(r, &set));

    ASSERT_EQ(sendto(s, "x", 1, 0, reinterpret_cast<sockaddr *>(&ra), sizeof ra), 1);
    FD_ZERO(&set);
    FD_SET(r, &set);
    tv = {30, 0}; // the datagram is there already: the limit only ends a hang
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &tv), 1);
    EXPECT_TRUE(FD_ISSET(r, &set));

    // With every set empty, Winsock treats the call as an error, WSAEINVAL, instead of simply
    // waiting.
    FD_ZERO(&set);
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &tv), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// A recv blocked on a UDP socket in another thread returns 0 after shutdown(SD_BOTH) on that
// socket.
TEST_F(Loopback, ShutdownWakesAWaitingReader)
{
    sockaddr_in ra;
    SOCKET r = Bound(ra);
    // Starts non-zero, so only recv's own return value can make the final check pass.
    int result = 1;
    std::atomic<pid_t> readerTid{0};
    std::thread reader([&] {
        // The kernel's thread id, which BlockedInRecvFrom needs to find this thread's syscall file
        // under /proc.
        readerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        char buf[16];
        // The layer's recv is expected to wait inside the recvfrom system call, which is what the
        // wait before shutdown looks for.
        result = recv(r, buf, sizeof buf, 0);
    });
    // The shutdown comes once the reader waits inside its receive call.
    EXPECT_TRUE(BlockedInRecvFrom(readerTid, std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(shutdown(r, SD_BOTH), 0);
    reader.join();
    EXPECT_EQ(result, 0);
}

// Failures come back as Winsock codes: binding a second socket to r's exact address and port gives
// WSAEADDRINUSE, and closing INVALID_SOCKET gives WSAENOTSOCK.
TEST_F(Loopback, ErrorsComeAsWinsockCodes)
{
    sockaddr_in ra, other;
    SOCKET r = Bound(ra);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockets_.push_back(s);
    // A copy of ra that includes the port getsockname filled in, so this bind collides with r.
    other = ra;
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&other), sizeof other), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // A BOOL option of Winsock: any non-zero value switches it on.
    const char on = 1;
    // Only one byte is passed, and the layer still takes it as the option's value.
    EXPECT_EQ(setsockopt(r, SOL_SOCKET, SO_BROADCAST, &on, 1), 0);
    int value = 0, len = sizeof value;
    // Read back as an int, and only checked for non-zero, since the stored value need not equal
    // what was passed in.
    EXPECT_EQ(getsockopt(r, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char *>(&value), &len), 0);
    EXPECT_NE(value, 0);
}

} // namespace

namespace {

TEST(Winsock, ReceiveTimeOutTakesMilliseconds)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    // SO_RCVTIMEO takes a DWORD of milliseconds here, not a timeval, so 150 means 150 ms.
    const DWORD ms = 150;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms), 0);
    char buf[8];
    const auto start = std::chrono::steady_clock::now();
    // Nothing is ever sent to this socket, so recv can end only through the time-out.
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    // A lower bound only: the time-out is waited out in full, whatever the load.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    // A length of 2 is shorter than the DWORD the option needs, so the layer refuses it.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), 2), SOCKET_ERROR);
    closesocket(s);
    WSACleanup();
}

} // namespace

/*
 * Tests the C helper layer for sockets, digests, DES, processes and System V IPC through return
 * values, errno, and what appears on stdout and stderr. Each test creates real kernel objects
 * (UDP, TCP and local sockets, a FIFO, semaphores, shared memory and message queues) on loopback
 * or under /tmp with the process id in the name, and removes them before it ends. Digest and
 * cipher outputs are compared with OpenSSL's MD5 and DES_pcbc_encrypt, with the HMAC-MD5 vectors
 * in the table, and with fixed known answers, which pins the helpers' byte order and padding
 * exactly.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/des.h>
#include <openssl/md5.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/des_min_do.h"
#include "mac/protocols/ZovCommonLib.h"
#include "mac/protocols/md5_interface.h"

namespace {

// Returns the port the kernel gave sock, in host order; getsockname is not checked, so a failure
// shows as port 0 from the zeroed address.
std::uint16_t LocalPort(int sock)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(sock, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// Returns whether SO_BROADCAST is set; if getsockopt fails, it reads as 0 because on starts at 0.
int Broadcast(int sock)
{
    int on = 0;
    socklen_t len = sizeof on;
    getsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, &len);
    return on;
}

TEST(SocketLayer, UdpOnLoopback)
{
    int a = simpleSocketCreate_udp(), b = simpleSocketCreate_udp();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(simpleSocketBind_udp(a, 0), 0);
    ASSERT_EQ(simpleSocketBind_udp(b, 0), 0);
    // Binding to port 0 lets the kernel pick the port, which is read back here.
    const std::uint16_t portB = LocalPort(b);

    std::vector<char> big(5000, 'x');
    // All 5000 bytes are reported sent as one datagram.
    ASSERT_EQ(simpleSocketSendto_udp(a, "127.0.0.1", portB, big.data(), big.size()), 5000);
    // The buffer is smaller than the datagram, so the receive returns 4124 and the remaining bytes
    // of that datagram are lost.
    std::vector<char> buffer(4124);
    sockaddr_in from{};
    timeval tv{30, 0}; // only a hang reaches it
    // The address argument differs from the sender, yet the datagram is taken and from holds the
    // real sender, so the argument does not filter.
    EXPECT_EQ(simpleSocketReceiveFrom_udp(b, "10.9.9.9", &from, buffer.data(), buffer.size(), &tv), 4124);
    EXPECT_EQ(ntohs(from.sin_port), LocalPort(a));
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(tv.tv_sec, 30); // the caller's value is unchanged

    timeval zero{0, 0};
    // A zero wait on an empty socket returns 0, not -1.
    EXPECT_EQ(simpleSocketReceiveFrom_udp(b, nullptr, &from, buffer.data(), buffer.size(), &zero), 0);
    errno = 0;
    // A null from is refused with EINVAL; a null buffer below is refused as well.
    EXPECT_EQ(simpleSocketReceiveFrom_udp(b, nullptr, nullptr, buffer.data(), buffer.size(), &zero), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(simpleSocketReceiveFrom_udp(b, nullptr, &from, nullptr, 1, &zero), -1);

    // Malformed and IPv6 addresses each return -1.
    for (const char *bad : {"10.0.0.256", "", "1.2.3", "::1"})
        EXPECT_EQ(simpleSocketSendto_udp(a, bad, portB, "x", 1), -1) << bad;
    // None of the bad sends delivered anything.
    EXPECT_EQ(simpleSocketReceiveFrom_udp(b, nullptr, &from, buffer.data(), buffer.size(), &zero), 0);

    EXPECT_EQ(Broadcast(a), 0);
    simpleSocketSendto_udp(a, "255.255.255.255", 9, "x", 1); // may be unroutable here
    EXPECT_EQ(Broadcast(a), 1);
    simpleSocketSendto_udp(a, "127.0.0.1", portB, "x", 1);
    EXPECT_EQ(Broadcast(a), 1);
    EXPECT_EQ(simpleSocketClose(a), 0);
    EXPECT_EQ(simpleSocketClose(b), 0);
    // Closing -1 returns 0.
    EXPECT_EQ(simpleSocketClose(-1), 0);
}

TEST(SocketLayer, TcpConnectReadAndClose)
{
    int listener = simpleSocketCreate_tcp();
    // Binds the listener to loopback with port 0.
    ASSERT_EQ(simpleSocketName_tcp(listener, "127.0.0.1", 0), 0);
    ASSERT_EQ(simpleSocketListen(listener, 4), 0);
    const std::uint16_t port = LocalPort(listener);

    int c = simpleSocketCreate_tcp();
    timeval tv{30, 0}; // only a hang reaches it
    ASSERT_EQ(simpleSocketConnect_internet(c, "127.0.0.1", port, &tv), 0);
    // After a connect with a time-out, the socket is back in blocking mode.
    EXPECT_EQ(fcntl(c, F_GETFL) & O_NONBLOCK, 0);
    int s = simpleSocketAccept_internet(listener, "127.0.0.1", port, 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(simpleSocketWrite_tcp(s, "hello", 5), 5);
    char buf[16];
    EXPECT_EQ(simpleSocketRead_tcp(c, buf, sizeof buf, &tv), 5);
    // A null buffer returns -1.
    EXPECT_EQ(simpleSocketRead_tcp(c, nullptr, 1, &tv), -1);

    // Nothing to read: the time-out reads as 0.
    timeval shortWait{0, 20000};
    // The time-out also prints a line to stdout, which is captured and compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(simpleSocketRead_tcp(c, buf, sizeof buf, &shortWait), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n***Timeout***\n");
    // The peer closed: 0 at once, no time-out line.
    close(s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(simpleSocketRead_tcp(c, buf, sizeof buf, &tv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    simpleSocketClose(c);

    // A closed port refuses; the socket is blocking again.
    simpleSocketClose(listener);
    c = simpleSocketCreate_tcp();
    EXPECT_EQ(simpleSocketConnect_internet(c, "127.0.0.1", port, &tv), -1);
    EXPECT_EQ(fcntl(c, F_GETFL) & O_NONBLOCK, 0);
    simpleSocketClose(c);
    c = simpleSocketCreate_tcp();
    errno = 0;
    // An address that does not parse returns -1 with EINVAL.
    EXPECT_EQ(simpleSocketConnect_internet(c, "not an address", port, &tv), -1);
    EXPECT_EQ(errno, EINVAL);
    simpleSocketClose(c);
    // Only checked to be positive after these failures.
    EXPECT_GT(simpleSocketErrLine(), 0);
}

TEST(SocketLayer, LocalSockets)
{
    // The pid in the path keeps parallel runs apart, and the unlink clears anything left from
    // before.
    std::string path = "/tmp/corvex-zov-" + std::to_string(getpid());
    unlink(path.c_str());
    int l = simpleSocketCreate_local();
    ASSERT_EQ(simpleSocketName_local(l, path.c_str()), 0);
    ASSERT_EQ(simpleSocketListen(l, 1), 0);
    int c = simpleSocketCreate_local();
    ASSERT_EQ(simpleSocketConnect_local(c, path.c_str()), 0);
    int s = simpleSocketAccept_local(l, path.c_str(), 0);
    EXPECT_GE(s, 0);
    // A 105-character path is refused with -1.
    EXPECT_EQ(simpleSocketName_local(simpleSocketCreate_local(), std::string(105, 'p').c_str()), -1);
    close(s);
    close(c);
    close(l);
    unlink(path.c_str());
    errno = 0;
    // Both timer calls return -1, and the create sets ENOSYS.
    EXPECT_EQ(simpleTimerCreate(), -1);
    EXPECT_EQ(errno, ENOSYS);
    EXPECT_EQ(simpleTimerStop(), -1);
}

TEST(SocketLayer, RandIntStaysInItsBounds)
{
    // Equal bounds give that value.
    EXPECT_EQ(randInt(5, 5), 5);
    bool seen0 = false, seen35 = false;
    // 20000 draws make both ends of 0..35 near certain to appear, which shows the upper bound is
    // included.
    for (int i = 0; i < 20000; ++i) {
        int r = randInt(0, 35);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 35);
        seen0 |= r == 0;
        seen35 |= r == 35;
        // With reversed bounds, the result still lies between 3 and 9.
        int s = randInt(9, 3);
        ASSERT_GE(s, 3);
        ASSERT_LE(s, 9);
    }
    EXPECT_TRUE(seen0 && seen35);
    int lo = randInt(INT32_MIN, INT32_MAX);
    (void)lo; // the full range does not overflow
}

// Lowercase hex, two digits per byte; b holds the two digits and the NUL.
std::string Hex(const unsigned char *p, std::size_t n)
{
    std::string s;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

TEST(Md5Interface, DigestMatchesMd5)
{
    const char *inputs[] = {"", "abc", "Velmora KX310 Search Packet"};
    for (const char *in : inputs) {
        unsigned char mine[16], theirs[16];
        md5_make_digest(mine, in, static_cast<std::uint32_t>(std::strlen(in)));
        MD5(reinterpret_cast<const unsigned char *>(in), std::strlen(in), theirs);
        EXPECT_EQ(Hex(mine, 16), Hex(theirs, 16));
        // Verify returns 1 on a match and 0 once a single bit of the digest is flipped.
        EXPECT_EQ(md5_verify_digest(mine, in, static_cast<std::uint32_t>(std::strlen(in))), 1);
        mine[0] ^= 1;
        EXPECT_EQ(md5_verify_digest(mine, in, static_cast<std::uint32_t>(std::strlen(in))), 0);
    }
}

// md5_make_digest over two plain KESL requests with a zero digest field (the
// search and the internet status, PktID 7), against digests worked out apart
// from this code by python3 hashlib and openssl. What the client really sends
// is checked in the rig (QVKeslRig.DigestsOfSentRequests).
TEST(Md5Interface, PacketDigestsOfKnownDatagrams)
{
    struct Known {
        const char *what;
        std::vector<std::uint8_t> header; // the first 12 bytes
        std::string payload;              // padded
        const char *digest;
    };
    const Known cases[] = {
        {"search", {2, 3, 1, 0, 0, 0, 0, 0x20, 7, 0, 0x12, 0}, std::string("Velmora KX310 Search Packet\0\0\0\0\0", 32),
         "36c714d9bb205de90d5f221ecf834b4c"},
        {"internet status, 4 zero bytes", {2, 3, 1, 0, 0, 0, 0, 8, 7, 0, 0x1b, 0}, std::string(8, '\0'),
         "6ad50b14645764fd10f9e6a89110f8ec"},
    };
    for (const auto &c : cases) {
        std::vector<std::uint8_t> datagram = c.header;
        // Resizing to 28 zero-fills the 16 bytes from offset 12 to 27 before the padded payload is
        // appended.
        datagram.resize(28, 0);
        datagram.insert(datagram.end(), c.payload.begin(), c.payload.end());
        unsigned char digest[16];
        md5_make_digest(digest, datagram.data(), static_cast<std::uint32_t>(datagram.size()));
        EXPECT_EQ(Hex(digest, 16), c.digest) << c.what;
    }
}

TEST(Md5Interface, HmacMd5Rfc2202)
{
    struct {
        std::string key, data, digest;
    } const vectors[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
                     "\x18\x19",
                     25),
         std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    // hmac_md5 takes the data first and the key second, each with an int length; the 80-byte keys
    // are longer than MD5's 64-byte block.
    for (const auto &v : vectors) {
        unsigned char out[16];
        hmac_md5(reinterpret_cast<const unsigned char *>(v.data.data()), static_cast<int>(v.data.size()),
                 reinterpret_cast<const unsigned char *>(v.key.data()), static_cast<int>(v.key.size()), out);
        EXPECT_EQ(Hex(out, 16), v.digest) << v.data;
    }
}

TEST(Md5Interface, DesModes)
{
    const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    unsigned char block[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char copy[16];
    std::memcpy(copy, block, 16);
    // A length of 15, not a multiple of 8, returns 0 and leaves block unchanged.
    EXPECT_EQ(des_min_do_ex(block, 15, key, 1), 0);
    EXPECT_EQ(std::memcmp(block, copy, 16), 0);
    // Sixteen bytes are two blocks, handled in place: mode 1 encrypts and mode 0 decrypts, each
    // returning 16.
    EXPECT_EQ(des_min_do_ex(block, 16, key, 1), 16);
    EXPECT_EQ(Hex(block, 8), "85e813540f0ab405"); // the classic DES known answer
    EXPECT_EQ(des_min_do_ex(block, 16, key, 0), 16);
    EXPECT_EQ(std::memcmp(block, copy, 16), 0);

    const unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char mine[16], theirs[16], back[16];
    // PCBC writes to a separate buffer and returns 1; OpenSSL's DES_pcbc_encrypt with the same key
    // and IV must give the same bytes.
    EXPECT_EQ(des_min_do_pcbc(copy, mine, 16, key, iv, 1), 1);
    DES_cblock k, v;
    std::memcpy(k, key, 8);
    std::memcpy(v, iv, 8);
    DES_key_schedule ks;
    DES_set_key_unchecked(&k, &ks);
    DES_pcbc_encrypt(copy, theirs, 16, &ks, &v, DES_ENCRYPT);
    EXPECT_EQ(Hex(mine, 16), Hex(theirs, 16));
    // Decrypting with the same IV gives back the input.
    des_min_do_pcbc(mine, back, 16, key, iv, 0);
    EXPECT_EQ(std::memcmp(back, copy, 16), 0);
}

TEST(Md5Interface, Md5DesEnvelope)
{
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char text[16] = "sixteen bytes!!";
    unsigned char sealed[40], opened[32];
    EXPECT_EQ(md5_des(text, 16, sealed, 39, key, 1), -1); // capacity - 24 below 16
    // The 32 bytes returned are a 16-byte digest part plus 16 bytes of ciphertext.
    ASSERT_EQ(md5_des(text, 16, sealed, 40, key, 1), 32);
    EXPECT_EQ(md5_des(sealed, 32, opened, sizeof opened, key, 0), 16);
    EXPECT_EQ(std::memcmp(opened, text, 16), 0);
    // Flipping one bit of the sealed bytes makes opening fail with -1.
    sealed[20] ^= 0x40;
    EXPECT_EQ(md5_des(sealed, 32, opened, sizeof opened, key, 0), -1);
    // Refusals: shorter than the digest, partial blocks, small output.
    EXPECT_EQ(md5_des(sealed, 15, opened, sizeof opened, key, 0), -1);
    EXPECT_EQ(md5_des(sealed, 29, opened, sizeof opened, key, 0), -1);
    EXPECT_EQ(md5_des(sealed, 32, opened, 23, key, 0), -1);
    unsigned char digestOnly[16];
    md5_make_digest(digestOnly, "", 0);
    // Sixteen bytes equal to the MD5 of nothing open to an empty text and return 0.
    EXPECT_EQ(md5_des(digestOnly, 16, opened, sizeof opened, key, 0), 0);
    // Returns 0 for these names; no file is checked.
    EXPECT_EQ(file_md5_des("a", "b", 1), 0);
}

TEST(Utilities, ProcessesAndText)
{
    EXPECT_EQ(systemEx(nullptr), 0);
    // The result is a wait status, decoded with WIFEXITED and WEXITSTATUS.
    int st = systemEx("exit 3");
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    // The child sees no descriptor of ours above 2.
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GT(fd, 2);
    // test exits 1 because descriptor fd is not open in the child.
    st = systemEx(("test -e /proc/self/fd/" + std::to_string(fd)).c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    close(fd);

    st = execFormatCmd("exit %d", 4);
    EXPECT_EQ(WEXITSTATUS(st), 4);
    std::string path = "/tmp/corvex-e2big-" + std::to_string(getpid());
    errno = 0;
    // The 300-character argument pushes the formatted command past the limit: -1 with E2BIG, and
    // the touch never runs.
    EXPECT_EQ(execFormatCmd("touch %s #%s", path.c_str(), std::string(300, 'x').c_str()), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_NE(access(path.c_str(), F_OK), 0); // nothing ran

    char text[] = "MiXed-123 text";
    // Only the first 5 characters change.
    strnUpper(text, 5);
    EXPECT_STREQ(text, "MIXED-123 text");
    strnLower(text, sizeof text);
    EXPECT_STREQ(text, "mixed-123 text");

    long sec = -1, msec = -1;
    EXPECT_GT(uptime(&sec, &msec), 0);
    EXPECT_GE(msec, 0);
    EXPECT_LT(msec, 1000);
    errno = 0;
    // A null handler is refused with -1 and EIO.
    EXPECT_EQ(simpleSigaction(SIGUSR2, nullptr), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(simpleSigaction(SIGUSR2, SIG_IGN), 0);
    std::string fifo = "/tmp/corvex-fifo-" + std::to_string(getpid());
    // simpleMknod makes a FIFO, which stat confirms.
    ASSERT_EQ(simpleMknod(fifo.c_str(), 0600), 0);
    struct stat sb{};
    stat(fifo.c_str(), &sb);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    unlink(fifo.c_str());
    testing::internal::CaptureStderr();
    // errPrintf returns the number of characters written, 7 for "value 7".
    EXPECT_EQ(errPrintf("%s %d", "value", 7), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 7");
}

TEST(Utilities, SystemVObjectsAreCleanedUp)
{
    int sem = simpleSemCreate(IPC_PRIVATE);
    ASSERT_GE(sem, 0);
    // Set, P and V each return 0; once the semaphore is deleted, P returns -1.
    EXPECT_EQ(simpleSemSet(sem), 0);
    EXPECT_EQ(simpleSem_P(sem), 0);
    EXPECT_EQ(simpleSem_V(sem), 0);
    EXPECT_EQ(simpleSemDelete(sem), 0);
    EXPECT_EQ(simpleSem_P(sem), -1); // gone

    int shm = simpleShmCreate(IPC_PRIVATE, 4096);
    ASSERT_GE(shm, 0);
    void *p = simpleShmLink(shm);
    ASSERT_NE(p, nullptr);
    // The 7 bytes include the NUL.
    std::memcpy(p, "shared", 7);
    EXPECT_EQ(simpleShmUnlink(p), 0);
    EXPECT_EQ(simpleShmDelete(shm), 0);
    // Linking a deleted segment returns nullptr.
    EXPECT_EQ(simpleShmLink(shm), nullptr);

    long max = getSystemMsgmax();
    EXPECT_GT(max, 0);
    EXPECT_GT(getSystemMsgmnb(), 0);
    int q = simpleMsqCreate(IPC_PRIVATE);
    ASSERT_GE(q, 0);
    EXPECT_EQ(simpleMsqSend(q, 5, "hello", 5), 0);
    errno = 0;
    EXPECT_EQ(simpleMsqSend(q, 5, nullptr, 5), -1);
    EXPECT_EQ(errno, EINVAL);
    // One byte over msgmax is refused with EMSGSIZE.
    std::vector<char> huge(static_cast<std::size_t>(max) + 1);
    errno = 0;
    EXPECT_EQ(simpleMsqSend(q, 5, huge.data(), huge.size()), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    long type = 0;
    char buf[16] = {};
    // With the last argument 1, the call does not wait, so the empty-queue receive below returns 0
    // at once.
    EXPECT_EQ(simpleMsqRecv(q, &type, buf, sizeof buf, 1), 5);
    EXPECT_EQ(type, 5);
    EXPECT_STREQ(buf, "hello");
    type = 0;
    EXPECT_EQ(simpleMsqRecv(q, &type, buf, sizeof buf, 1), 0); // empty queue, no wait
    // A null type pointer returns -1.
    EXPECT_EQ(simpleMsqRecv(q, nullptr, buf, sizeof buf, 1), -1);
    EXPECT_EQ(simpleMsqDelete(q), 0);
    msqid_ds ds{};
    // IPC_STAT fails because the queue has been removed.
    EXPECT_EQ(msgctl(q, IPC_STAT, &ds), -1);
}

} // namespace

// KESL on UDP 1068, as a camera speaks it: one socket serves every camera of
// the scenario. A unicast goes to the camera with that address; a broadcast
// that arrives on cam<k> is answered by every camera on link k, each from its
// own address.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

#include "tests/camera/camera_service.h"
#include "tests/camera/simcam_text.h"

namespace corvex::simcam {

namespace {

// Payload size that Send pads a Fault::Long reply up to with NULs; a reply text already longer
// than this is kept whole, plus its closing NUL.
constexpr std::size_t kLongPayload = 1080; // a 1108-byte datagram
// Amount Fault::OverLength adds to the true payload length written into PktLength; e.g. 16 payload
// bytes are then claimed as 272.
constexpr std::uint32_t kOverLength = 256;

// What the camera remembers between requests.
struct CameraState {
    // Keyed by the name ListName returns; RepliesFor raises the count once per request, and once
    // it passes the last group that last group is used again.
    std::map<std::string, std::size_t> consumed; // scripted reply groups used, per list
    // Untouched until the first WifiSet. Apply moves it to Joining on an accepted set-up and to
    // Refused otherwise, and a WifiCheck accepted while Joining moves it to Joined. DefaultReply
    // reads it to answer WifiCheck.
    enum class Wifi { Untouched, Refused, Joining, Joined } wifi = Wifi::Untouched;
    std::string network;                 // the network of the last accepted set-up
    // Reloaded from cam.wifiCheckPending on each accepted set-up. Each refused check while Joining
    // lowers it until it reaches 0; -1 is never lowered, so DefaultReply keeps answering 1.
    int pendingLeft = 0;                 // "not yet" answers still to give (-1: never joins)
    // Counted only when the request got at least one non-silent reply; Apply compares them with
    // moveOnCount to trigger a scripted move.
    int wifiChecks = 0, searches = 0;    // answered so far
    // Set by the first Move, so a camera changes its address at most once.
    bool moved = false;
    // Set only when the camera's moveKeepOld is set; Handle still treats a unicast to this address
    // as meant for the camera.
    std::optional<std::uint32_t> oldAddress; // still answered after a move (the cable is in)
};

// The fields of one received datagram that replies are built from. Timer callbacks copy it, so it
// outlives Handle.
struct Request {
    std::uint32_t srcAddr = 0; // host order
    // A unicast reply comes from this address by default, so the sender hears back from the
    // address it asked.
    std::uint32_t dst = 0;     // the datagram's destination address
    std::uint16_t srcPort = 0;
    std::uint8_t type = 0, subType = 0;
    std::uint16_t pktId = 0;
    Kind kind = Kind::Unknown;
    std::string text; // plain payload up to its first NUL
};

// Formats only the low byte as two hex digits; e.g. 0x1a5 gives "0xa5".
std::string Hex2(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "0x%02x", v & 255);
    return b;
}

// One nonblocking UDP socket receives for every camera. Handle picks the target cameras and
// RepliesFor picks scripted or default replies. Apply then changes camera state, and Send and
// SendFrom write each answer with a chosen source address.
class KeslService : public Service {
public:
    // One CameraState per scenario camera, indexed like ctx_.scenario.cameras, so the scenario
    // must keep the same number of cameras for the service's lifetime.
    explicit KeslService(Context &ctx) : ctx_(ctx), state_(ctx.scenario.cameras.size()) {}
    ~KeslService() override
    {
        // fd_ stays -1 unless Start got as far as creating the socket.
        if (fd_ >= 0) {
            ctx_.loop.Unwatch(fd_);
            close(fd_);
        }
    }

    // Checks the addresses, then opens, configures and binds the shared socket, registers it with
    // the loop and schedules time-based moves. It returns false with *error set at the first
    // failure, so error must not be null.
    bool Start(std::string *error) override
    {
        // Every address a reply may come from must be on this namespace's links.
        for (auto [addr, link] : ScenarioAddresses(ctx_.scenario)) {
            // A probe bound to the address (port 0) succeeds only if the address is local;
            // SendFrom later sends from these addresses.
            int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(addr);
            bool ok = probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
            if (probe >= 0) close(probe);
            if (!ok) {
                *error = "the address " + Ipv4Text(addr) + " is not on this namespace's interfaces (inside rig run: " +
                         "tests/netns/rig cam-addr " + Ipv4Text(addr) + " " + std::to_string(link) + ")";
                return false;
            }
        }
        // Nonblocking so that OnReadable can read until recvmsg reports nothing left.
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return Fail(error, "socket");
        // No SO_REUSEADDR: a second camera program in the same namespace must
        // fail here rather than share the port and split the datagrams.
        int on = 1;
        // IP_PKTINFO reports each datagram's destination address and interface, which Handle needs
        // to choose cameras. SO_TIMESTAMPNS adds the kernel receive time logged as arrived=.
        if (setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
            return Fail(error, "setsockopt");
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(ctx_.keslPort);
        // Bound to every address, so unicasts to any camera and broadcasts all reach this one
        // socket.
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            return Fail(error, "bind to UDP port " + std::to_string(ctx_.keslPort));
        ctx_.loop.Watch(fd_, [this] { OnReadable(); });
        // Scripted moves at a time.
        for (std::size_t i = 0; i < ctx_.scenario.cameras.size(); ++i) {
            const CameraConfig &cam = ctx_.scenario.cameras[i];
            // For MoveOn::After, moveOnCount is taken as milliseconds after Start; for the other
            // triggers Apply takes it as a count of answered requests.
            if (cam.moveTo && cam.moveOn == CameraConfig::MoveOn::After)
                ctx_.loop.After(std::chrono::milliseconds(cam.moveOnCount), [this, i] { Move(i); });
        }
        return true;
    }

    // Cancels every pending repeat timer and returns how many repeating answers were running.
    // One-shot delayed sends scheduled by Respond are not cancelled.
    std::size_t StopRepeating() override
    {
        // Repeat replaces each entry with the latest timer, so the one cancelled here is the
        // pending one.
        for (const auto &[key, timer] : repeating_) ctx_.loop.Cancel(timer);
        const std::size_t n = repeating_.size();
        repeating_.clear();
        return n;
    }

private:
    // errno must still hold the failed call's error, so Fail has to run right after that call.
    bool Fail(std::string *error, const std::string &what)
    {
        *error = "KESL: " + what + ": " + std::strerror(errno);
        return false;
    }

    // Drains the queue on each readiness report; the first failing recvmsg, EAGAIN or any other
    // error, ends the round.
    void OnReadable()
    {
        for (;;) {
            // 65536 bytes holds any UDP datagram, so none is cut short on receipt.
            std::vector<std::uint8_t> buf(65536);
            sockaddr_in src{};
            alignas(cmsghdr) char control[256];
            iovec iov{buf.data(), buf.size()};
            msghdr msg{};
            msg.msg_name = &src;
            msg.msg_namelen = sizeof src;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            ssize_t n = recvmsg(fd_, &msg, 0);
            if (n < 0) return; // EAGAIN: all read
            // These stay 0 when no control message came. dst 0 then matches no broadcast test and
            // ifindex 0 is logged as "-".
            std::uint32_t dst = 0;
            int ifindex = 0;
            timespec arrived{};
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    dst = ntohl(info.ipi_addr.s_addr);
                    ifindex = info.ipi_ifindex;
                } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
                }
            }
            // Trimmed to the bytes actually received before Handle sees it.
            buf.resize(static_cast<std::size_t>(n));
            Handle(buf, ntohl(src.sin_addr.s_addr), ntohs(src.sin_port), dst, ifindex, ArrivedText(arrived));
        }
    }

    // The first check a request fails, or "ok"; plain receives the payload
    // decrypted as far as PktLength and the received bytes allow.
    std::string Verdict(const std::vector<std::uint8_t> &d, std::vector<std::uint8_t> &plain)
    {
        // plain starts as a full copy, so d keeps the received bytes that the digest is compared
        // with at offset 12. The checks run in a fixed order, and the first one that fails names
        // the verdict.
        plain = d;
        // Too short for a header: plain stays an undecrypted copy, and Handle logs no header
        // fields.
        if (d.size() < KESL_HEADER_SIZE) return "bad-short";
        // Decrypted before the checks, so even a rejected request's payload is logged in plain.
        KeslDecryptPayload(plain.data(), plain.size(), ctx_.key);
        const std::uint32_t pktLength = KeslPktLength(d.data(), d.size());
        if (d[0] != KESL_VERSION) return "bad-ver";
        if (d[2] != KESL_CODE_REQUEST) return "bad-code";
        if (d[1] != KESL_TYPE_CONFIG && d[1] != KESL_TYPE_RENAME) return "bad-type";
        if (KeslReplyInfo(d.data(), d.size()) != 0) return "bad-replyinfo";
        if (d[11] != 0) return "bad-reserve";
        if (d.size() > KESL_REPLY_BUFFER_SIZE) return "bad-long";
        // PktLength must be a multiple of 8 and exactly the byte count behind the header; e.g. 40
        // payload bytes need PktLength 40, and 36 fail the alignment check first.
        if (pktLength % 8 != 0) return "bad-pktlength-align";
        if (pktLength != d.size() - KESL_HEADER_SIZE) return "bad-pktlength";
        // Digest of the decrypted datagram, checked against the digest bytes of the received one.
        auto digest = KeslDigest(plain.data(), plain.size());
        if (std::memcmp(digest.data(), d.data() + 12, digest.size()) != 0) return "bad-digest";
        return "ok";
    }

    // The kernel's receive stamp of a datagram (SO_TIMESTAMPNS, the wall
    // clock of t=), as "seconds.micro", or "-" when it gave none. Taken when
    // the datagram reached the socket: however late this process reads it,
    // the time stands, and the gap between two stamps is the gap between the
    // datagrams. It is kept as the kernel gave it, on its one clock: a
    // conversion to another clock would need clock reads of this process,
    // which a stall between them would shift.
    static std::string ArrivedText(const timespec &stamp)
    {
        // A zero stamp means no SCM_TIMESTAMPNS message came with the datagram.
        if (stamp.tv_sec == 0 && stamp.tv_nsec == 0) return "-";
        char text[40];
        // Nanoseconds are truncated to microseconds: 12.345678999 s prints "12.345678".
        std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(stamp.tv_sec), stamp.tv_nsec / 1000);
        return text;
    }

    // Logs every datagram with its verdict, and only for "ok" ones sends each target camera's
    // answers.
    void Handle(const std::vector<std::uint8_t> &d, std::uint32_t srcAddr, std::uint16_t srcPort, std::uint32_t dst,
                int ifindex, const std::string &arrived)
    {
        std::vector<std::uint8_t> plain;
        const std::string verdict = Verdict(d, plain);

        // "-" when no interface index came or it has no name.
        char ifname[IF_NAMESIZE + 1] = "-";
        if (ifindex > 0 && !if_indextoname(static_cast<unsigned>(ifindex), ifname)) std::strcpy(ifname, "-");
        int link = -1;
        // Only interfaces named cam<k> give a link; "cam2" gives 2. Any other name leaves -1, and
        // then a limited broadcast reaches only cameras whose link is -1.
        if (std::strncmp(ifname, "cam", 3) == 0) link = std::atoi(ifname + 3);

        // Which cameras the datagram is for.
        const bool broadcast =
            dst == 0xffffffffu || (link >= 0 && dst == (0xc6120000u | static_cast<std::uint32_t>(link) << 8 | 255u));
        // A broadcast targets every camera on link k, whether limited (all ones) or the link's own
        // broadcast (k as third byte, 255 last). A unicast targets cameras whose current or kept
        // old address equals dst.
        std::vector<std::size_t> targets;
        auto &cams = ctx_.scenario.cameras;
        for (std::size_t i = 0; i < cams.size(); ++i)
            if (broadcast ? cams[i].link == link
                          : cams[i].address == dst || (state_[i].oldAddress && *state_[i].oldAddress == dst))
                targets.push_back(i);
        std::string camList;
        for (auto i : targets) camList += (camList.empty() ? "" : ",") + cams[i].id;
        if (camList.empty()) camList = "-";

        // Header fields are filled only when a whole header arrived; otherwise req keeps zeros and
        // Kind::Unknown.
        Request req;
        req.srcAddr = srcAddr;
        req.srcPort = srcPort;
        req.dst = dst;
        const bool hasHeader = d.size() >= KESL_HEADER_SIZE;
        if (hasHeader) {
            req.type = d[1];
            req.subType = d[10];
            req.pktId = KeslPktId(d.data(), d.size());
            req.kind = KindOf(req.type, req.subType);
            req.text = KeslReplyText(plain.data(), plain.size());
        }
        std::string_view payload;
        if (hasHeader)
            payload = std::string_view(reinterpret_cast<const char *>(plain.data()) + KESL_HEADER_SIZE,
                                       plain.size() - KESL_HEADER_SIZE);
        // Logged before the verdict check, so rejected datagrams are recorded too.
        ctx_.log.Write("in",
                       {{"arrived", arrived},
                        {"src", Ipv4Text(srcAddr) + ":" + std::to_string(srcPort)},
                        {"dst", Ipv4Text(dst) + ":" + std::to_string(ctx_.keslPort)},
                        {"if", ifname},
                        {"cam", camList},
                        {"kind", hasHeader ? KindName(req.kind) : "-"},
                        {"type", hasHeader ? std::to_string(req.type) : "-"},
                        {"sub", hasHeader ? Hex2(req.subType) : "-"},
                        {"pktid", hasHeader ? std::to_string(req.pktId) : "-"},
                        {"replyinfo", hasHeader ? std::to_string(d[3]) : "-"},
                        {"pktlength", d.size() >= 8 ? std::to_string(KeslPktLength(d.data(), d.size())) : "-"},
                        {"len", std::to_string(d.size())},
                        {"verdict", verdict}},
                       payload);
        if (verdict != "ok") return; // a camera drops what it cannot read
        // Targets answer in scenario order, so a broadcast yields one reply set per camera on the
        // link.
        for (auto i : targets) Respond(i, req, broadcast);
    }

    // Cloud requests starting with REGISTER or BIND use their own scripted list when the camera
    // has one. Every other request uses the list named after its kind.
    std::string ListName(const CameraConfig &cam, const Request &req)
    {
        if (req.kind == Kind::Cloud) {
            const char *specific = nullptr;
            if (req.text.rfind("REGISTER", 0) == 0) specific = "cloud_register";
            else if (req.text.rfind("BIND", 0) == 0) specific = "cloud_bind";
            if (specific && cam.replies.count(specific)) return specific;
        }
        return KindName(req.kind);
    }

    // What a camera answers without a script.
    Reply DefaultReply(const CameraConfig &cam, const CameraState &st, const Request &req)
    {
        Reply r;
        switch (req.kind) {
        case Kind::Login: {
            auto cr = req.text.find('\r');
            // The login text is the user, a CR, then the password; a missing CR or either part
            // differing gives replyInfo 1.
            bool ok = cr != std::string::npos && req.text.substr(0, cr) == cam.user &&
                      req.text.substr(cr + 1) == cam.password;
            r.replyInfo = ok ? 0 : 1;
            break;
        }
        case Kind::WifiSet: r.replyInfo = cam.TakesWifiSetup(req.text) ? 0 : 1; break;
        case Kind::WifiCheck:
            // Before any set-up the camera's own connection counts; after a
            // refused one it has none; while it joins it says "not yet".
            r.replyInfo = st.wifi == CameraState::Wifi::Refused ||
                                  (st.wifi == CameraState::Wifi::Joining && st.pendingLeft != 0)
                              ? 1
                              : 0;
            break;
        // Without a script the camera reports replyInfo 2 for an Internet check.
        case Kind::Internet: r.replyInfo = 2; break;
        case Kind::Cloud: r.text = "OK"; break;
        case Kind::Rename: r.replyInfo = req.text.rfind("dev_name ", 0) == 0 ? 0 : 1; break;
        // Silence makes Respond send nothing for an unknown request.
        case Kind::Unknown: r.silence = true; break;
        default: break;
        }
        return r;
    }

    // The replies for this request: the next group of the scripted list (an
    // entry and the "also" entries behind it), or the camera's own reply.
    std::vector<Reply> RepliesFor(std::size_t camIndex, const Request &req)
    {
        CameraConfig &cam = ctx_.scenario.cameras[camIndex];
        const std::string list = ListName(cam, req);
        auto it = cam.replies.find(list);
        // With no list or an empty one, the camera gives exactly one default reply.
        if (it == cam.replies.end() || it->second.empty()) return {DefaultReply(cam, state_[camIndex], req)};
        const auto &entries = it->second;
        // Each entry not marked also starts a group, and entry 0 starts one in any case. E.g.
        // entries [A, B(also), C] give starts {0, 2}: the first request gets A and B, the second
        // C, and every later one C again.
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (i == 0 || !entries[i].also) starts.push_back(i);
        std::size_t &n = state_[camIndex].consumed[list];
        // g is capped at the last group, while n keeps counting.
        const std::size_t g = std::min(n, starts.size() - 1);
        ++n;
        const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : entries.size();
        return std::vector<Reply>(entries.begin() + static_cast<std::ptrdiff_t>(starts[g]),
                                  entries.begin() + static_cast<std::ptrdiff_t>(end));
    }

    void LogState(const CameraConfig &cam, const std::string &change, const std::string &value,
                  std::vector<std::pair<std::string, std::string>> more = {})
    {
        // cam and change lead; extra fields follow in the given order.
        std::vector<std::pair<std::string, std::string>> fields = {{"cam", cam.id}, {"change", change}};
        fields.insert(fields.end(), more.begin(), more.end());
        ctx_.log.Write("state", fields, value);
    }

    // The camera takes its new address (once).
    void Move(std::size_t camIndex)
    {
        CameraConfig &cam = ctx_.scenario.cameras[camIndex];
        CameraState &st = state_[camIndex];
        // No target address or already moved: later triggers change nothing.
        if (!cam.moveTo || st.moved) return;
        st.moved = true;
        const std::uint32_t old = cam.address;
        cam.address = *cam.moveTo;
        // Only with moveKeepOld does Handle keep delivering unicasts sent to the old address.
        if (cam.moveKeepOld) st.oldAddress = old;
        LogState(cam, "address", Ipv4Text(cam.address),
                 {{"old", Ipv4Text(old)}, {"keep_old", cam.moveKeepOld ? "yes" : "no"}});
    }

    // What the request changes on the camera, by whether it took it.
    void Apply(std::size_t camIndex, const Request &req, bool accepted, const std::string &replyText, bool answered)
    {
        CameraConfig &cam = ctx_.scenario.cameras[camIndex];
        CameraState &st = state_[camIndex];
        using M = CameraConfig::MoveOn;
        switch (req.kind) {
        case Kind::Rename:
            // "dev_name " is 9 characters, so "dev_name Porch" renames the camera "Porch".
            if (accepted && req.text.rfind("dev_name ", 0) == 0) {
                cam.name = req.text.substr(9);
                LogState(cam, "name", cam.name);
            }
            break;
        case Kind::Cloud:
            // Only an accepted BIND whose reply text passes the cloud check binds the camera, and
            // only the first time.
            if (req.text.rfind("BIND", 0) == 0 && accepted && KeslCloudTextIsOk<char>(replyText) && !cam.cloud) {
                cam.cloud = true;
                LogState(cam, "cloud", "bound");
            }
            break;
        case Kind::WifiSet: {
            // The network name is the text before the first CR, or the whole text when it has
            // none.
            const std::string network = req.text.substr(0, req.text.find('\r'));
            if (accepted) {
                st.wifi = CameraState::Wifi::Joining;
                st.network = network;
                st.pendingLeft = cam.wifiCheckPending;
                LogState(cam, "wifi", "joining " + network);
                if (cam.moveOn == M::WifiSet) Move(camIndex);
            } else {
                st.wifi = CameraState::Wifi::Refused;
                LogState(cam, "wifi", "refused " + network);
            }
            break;
        }
        case Kind::WifiCheck:
            // Counted before the move check below, so the check that reaches moveOnCount is the
            // one that triggers the move.
            if (answered) ++st.wifiChecks;
            if (st.wifi == CameraState::Wifi::Joining) {
                if (accepted) {
                    // The search answer's Wi-Fi flag stays: the cable is
                    // still in.
                    st.wifi = CameraState::Wifi::Joined;
                    LogState(cam, "wifi", "joined " + st.network);
                    if (cam.moveOn == M::WifiJoined) Move(camIndex);
                } else if (st.pendingLeft > 0) {
                    --st.pendingLeft;
                }
            }
            if (cam.moveOn == M::WifiCheck && answered && st.wifiChecks == cam.moveOnCount) Move(camIndex);
            break;
        case Kind::Search:
            if (answered) ++st.searches;
            if (cam.moveOn == M::Search && answered && st.searches == cam.moveOnCount) Move(camIndex);
            break;
        default: break;
        }
    }

    // Builds the reply set, fixes texts and sources, decides acceptance, applies state changes,
    // then sends, delays or starts repeats.
    void Respond(std::size_t camIndex, const Request &req, bool broadcast)
    {
        CameraConfig &cam = ctx_.scenario.cameras[camIndex];
        std::vector<Reply> replies = RepliesFor(camIndex, req);
        // Texts and senders are fixed now, before the request changes the
        // camera (a search answer still names the address it was sent from).
        bool answered = false;
        for (Reply &r : replies) {
            if (r.silence) {
                ctx_.log.Write("silent",
                               {{"dst", Ipv4Text(req.srcAddr) + ":" + std::to_string(req.srcPort)},
                                {"cam", cam.id},
                                {"kind", KindName(req.kind)}},
                               {});
                continue;
            }
            answered = true;
            if (!r.text) {
                switch (req.kind) {
                case Kind::Search: r.text = cam.DeviceText(); break;
                case Kind::WifiScan: r.text = cam.wifiList; break;
                case Kind::Login: r.text = r.replyInfo == 0 ? "0" : "1"; break;
                default: r.text = std::string(); break;
                }
            }
            // Broadcast answers come from the camera's current address. Unicast answers come from
            // the address asked, which may be a kept old one.
            if (!r.from) r.from = broadcast ? cam.address : req.dst;
        }
        // The last reply decides, unless a reply says otherwise with apply=.
        const Reply &last = replies.back();
        // replies is never empty, since RepliesFor returns a default or a non-empty group. A
        // silent last reply counts as refused, and an apply= on any reply overrides that, the last
        // one present winning.
        bool accepted = !last.silence && last.replyInfo == 0;
        for (const Reply &r : replies)
            if (r.apply) accepted = *r.apply;
        // Apply gets the last reply's text, empty when that reply is silent.
        Apply(camIndex, req, accepted, last.text.value_or(std::string()), answered);

        for (const Reply &r : replies) {
            if (r.silence) continue;
            // With every= and delay=, the first send waits for delay and the rest follow every;
            // with every= alone, one goes now and the next after every.
            if (r.everyMs > 0) {
                const std::uint64_t key = nextRepeat_++;
                if (r.delayMs > 0) {
                    Repeat(key, camIndex, req, r, r.delayMs);
                } else {
                    Send(camIndex, req, r);
                    Repeat(key, camIndex, req, r, r.everyMs);
                }
            } else if (r.delayMs > 0) {
                // The callback keeps copies of req and r, because both are gone once Respond
                // returns.
                ctx_.loop.After(std::chrono::milliseconds(r.delayMs), [this, camIndex, req, r] { Send(camIndex, req, r); });
            } else {
                Send(camIndex, req, r);
            }
        }
    }

    // Sends r after ms and again every r.everyMs after each send, until
    // StopRepeating. The next one is set after the send, so the gap between
    // two is never shorter than every=.
    void Repeat(std::uint64_t key, std::size_t camIndex, const Request &req, const Reply &r, int ms)
    {
        // Each firing stores the next timer under the same key, so StopRepeating finds the one
        // that is pending.
        repeating_[key] = ctx_.loop.After(std::chrono::milliseconds(ms), [this, key, camIndex, req, r] {
            Send(camIndex, req, r);
            Repeat(key, camIndex, req, r, r.everyMs);
        });
    }

    void Send(std::size_t camIndex, const Request &req, const Reply &r)
    {
        const CameraConfig &cam = ctx_.scenario.cameras[camIndex];
        KeslFields f;
        // Fields the reply script sets override the header; unset ones echo the request.
        f.type = static_cast<std::uint8_t>(r.type.value_or(req.type));
        f.code = static_cast<std::uint8_t>(r.code.value_or(KESL_CODE_REPLY));
        f.replyInfo = static_cast<std::uint8_t>(r.replyInfo);
        // Search answers carry KESL_SEARCH_PKTID unless the script names a packet id.
        f.pktId = r.pktId ? *r.pktId : req.kind == Kind::Search ? KESL_SEARCH_PKTID : req.pktId;
        f.subType = static_cast<std::uint8_t>(r.subType.value_or(req.subType));

        // Respond gave every non-silent reply a text, and only those reach Send.
        std::string payload = *r.text;
        switch (r.fault) {
        // The payload becomes exactly KESL_MAX_PAYLOAD bytes with no NUL: inner NULs turn to '#',
        // and the rest is padded with '#'.
        case Fault::NoNul:
            payload.resize(std::min(payload.size(), KESL_MAX_PAYLOAD));
            std::replace(payload.begin(), payload.end(), '\0', '#');
            payload.resize(KESL_MAX_PAYLOAD, '#');
            break;
        case Fault::Long:
            payload += '\0';
            if (payload.size() < kLongPayload) payload.resize(kLongPayload, '\0');
            break;
        case Fault::Undecryptable:
            payload += '\0'; // always a payload behind the header
            break;
        default:
            // An empty text sends no payload at all, only the header.
            if (!payload.empty()) payload += '\0';
            break;
        }
        auto d = KeslBuildDatagram(f, payload, ctx_.key);
        // Writes PktLength big-endian into bytes 4 to 7 of the built datagram.
        auto setPktLength = [&d](std::uint32_t v) {
            d[4] = static_cast<std::uint8_t>(v >> 24);
            d[5] = static_cast<std::uint8_t>(v >> 16);
            d[6] = static_cast<std::uint8_t>(v >> 8);
            d[7] = static_cast<std::uint8_t>(v);
        };
        if (r.fault == Fault::OverLength) setPktLength(static_cast<std::uint32_t>(d.size() - KESL_HEADER_SIZE) + kOverLength);
        if (r.fault == Fault::Undecryptable) setPktLength(0);
        // An explicit pktLength= wins over both length faults above.
        if (r.pktLength) setPktLength(*r.pktLength);
        // Short truncates after the length is set. cut= shortens further, and the fault logged
        // becomes "cut" only when it actually removes bytes.
        if (r.fault == Fault::Short) d.resize(20);
        const char *fault = FaultName(r.fault);
        if (r.cut && *r.cut < d.size()) {
            d.resize(*r.cut);
            fault = "cut";
        }

        const std::uint32_t from = r.from ? *r.from : cam.address;
        // r.repeat identical copies go out; a count of 0 or less sends none.
        for (int copy = 0; copy < r.repeat; ++copy) SendFrom(cam, req, f, d, from, fault, payload);
    }

    void SendFrom(const CameraConfig &cam, const Request &req, const KeslFields &f, std::vector<std::uint8_t> &d,
                  std::uint32_t from, const char *fault, const std::string &payload)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(req.srcPort);
        to.sin_addr.s_addr = htonl(req.srcAddr);
        // ipi_spec_dst picks the source address, and the zero ipi_ifindex leaves the outgoing
        // interface to routing.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec iov{d.data(), d.size()};
        msghdr msg{};
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = htonl(from);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);

        // A failed send is noted as a log comment and not retried, and no "out" line is written
        // for it.
        ssize_t sent = sendmsg(fd_, &msg, 0);
        if (sent < 0) {
            ctx_.log.Comment(cam.id + ": send from " + Ipv4Text(from) + " failed: " + std::strerror(errno));
            return;
        }
        ctx_.log.Write("out",
                       {{"src", Ipv4Text(from) + ":" + std::to_string(ctx_.keslPort)},
                        {"dst", Ipv4Text(req.srcAddr) + ":" + std::to_string(req.srcPort)},
                        {"cam", cam.id},
                        {"kind", KindName(req.kind)},
                        {"type", std::to_string(f.type)},
                        {"code", std::to_string(f.code)},
                        {"sub", Hex2(f.subType)},
                        {"pktid", std::to_string(f.pktId)},
                        {"replyinfo", std::to_string(f.replyInfo)},
                        {"pktlength", d.size() >= 8 ? std::to_string(KeslPktLength(d.data(), d.size())) : "-"},
                        {"len", std::to_string(d.size())},
                        {"fault", fault}},
                       payload);
    }

    Context &ctx_;
    int fd_ = -1;
    std::vector<CameraState> state_;
    std::map<std::uint64_t, std::uint64_t> repeating_; // each repeating answer: its next timer
    // Starts at 1 and only grows, so each repeating answer gets its own key.
    std::uint64_t nextRepeat_ = 1;
};

std::unique_ptr<Service> MakeKeslService(Context &ctx)
{
    return std::make_unique<KeslService>(ctx);
}

} // namespace

CORVEX_SIMCAM_SERVICE(kesl, {}, MakeKeslService);

} // namespace corvex::simcam

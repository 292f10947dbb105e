/*
 * Dynamic-store and reachability queries are answered from a fresh read of the machine's IPv4
 * state on each call, with no caching. ReadNetworkState gathers interface addresses from
 * getifaddrs and routes parsed from /proc/net/route. StoreValue maps two key forms onto that
 * state, with PrimaryInterface choosing the primary interface. Reachability asks the kernel over
 * netlink for the route to one address (RouteTo) and combines it with the local addresses in
 * ReachabilityFlags. Targets made from a name are resolved only when flags are requested.
 */
#include "mac/platform/SystemConfiguration.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

struct __SCDynamicStore {
    NSString name;
};

struct __SCNetworkReachability {
    std::uint32_t address = 0;  // host order
    std::string name;           // a name to look up instead, when not empty
};

namespace corvex::macplat {

namespace {

bool ParseHex32(const std::string &text, std::uint32_t &out) {
    // Accepts one to eight hex digits of either case, so "0001A8C0" gives 0x0001A8C0 and no value
    // can overflow 32 bits.
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// /proc/net/route prints each address as the hex of its bytes in memory (network order).
std::uint32_t FromKernel(std::uint32_t printed) { return ntohl(printed); }

} // namespace

std::string Ipv4Text(std::uint32_t hostOrder) {
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 255) + "." +
           std::to_string((hostOrder >> 8) & 255) + "." + std::to_string(hostOrder & 255);
}

std::vector<Route> ParseRoutes(std::string_view text) {
    std::vector<Route> out;
    std::istringstream in{std::string(text)};
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
            header = false;
            continue;
        }
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        Route r;
        std::uint32_t d = 0, g = 0, f = 0, m = 0;
        // Destination, gateway, flags and mask are hex while the metric is decimal; a line with
        // any of them malformed, or with fewer than eight fields, is left out rather than ending
        // the parse.
        if (!ParseHex32(dest, d) || !ParseHex32(gateway, g) || !ParseHex32(flags, f) || !ParseHex32(mask, m)) continue;
        r.interface = iface;
        r.destination = FromKernel(d);
        r.gateway = FromKernel(g);
        r.mask = FromKernel(m);
        r.flags = f;
        try {
            r.metric = std::stoi(metric);
        } catch (...) {
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

NetworkState ReadNetworkState() {
    NetworkState s;
    struct ifaddrs *list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (auto *i = list; i; i = i->ifa_next) {
            // Only IPv4 entries are kept; an interface with several addresses yields one entry
            // each, and one without a netmask keeps the struct's default mask.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
            Ipv4Address a;
            a.interface = i->ifa_name;
            a.up = (i->ifa_flags & IFF_UP) != 0;
            a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
            a.address = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
            if (i->ifa_netmask) a.mask = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_netmask)->sin_addr.s_addr);
            s.addresses.push_back(std::move(a));
        }
        ::freeifaddrs(list);
    }
    // When the file cannot be read the text is empty and there are no routes; a getifaddrs failure
    // likewise leaves only the addresses empty.
    std::ifstream routes("/proc/net/route");
    std::stringstream text;
    text << routes.rdbuf();
    s.routes = ParseRoutes(text.str());
    return s;
}

std::string PrimaryInterface(const NetworkState &state) {
    const Route *best = nullptr;
    for (const Route &r : state.routes)
        if ((r.flags & RTF_UP) && r.destination == 0 && r.mask == 0 && (!best || r.metric < best->metric)) best = &r;
    if (best) return best->interface;
    constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
    for (const Route &r : state.routes) {
        if (!(r.flags & RTF_UP) || (kBroadcast & r.mask) != (r.destination & r.mask)) continue;
        if (!best || std::popcount(r.mask) > std::popcount(best->mask) ||
            (r.mask == best->mask && r.metric < best->metric))
            best = &r;
    }
    if (best) return best->interface;
    // Last choice: the first up, non-loopback interface in getifaddrs order; an empty name means
    // none was found.
    for (const Ipv4Address &a : state.addresses)
        if (a.up && !a.loopback) return a.interface;
    return {};
}

CFPropertyListRef StoreValue(const NetworkState &state, std::string_view key) {
    // The global key gives the primary interface and the gateway of the first up default route
    // through it, in table order, when one exists.
    if (key == "State:/Network/Global/IPv4") {
        std::string primary = PrimaryInterface(state);
        if (primary.empty()) return nullptr;
        auto d = std::make_shared<CFDictionary>();
        (*d)[NSString("PrimaryInterface")] = NSString::stringWithUTF8(primary);
        for (const Route &r : state.routes)
            if ((r.flags & RTF_UP) && (r.flags & RTF_GATEWAY) && r.destination == 0 && r.mask == 0 &&
                r.interface == primary) {
                (*d)[NSString("Router")] = NSString::stringWithUTF8(Ipv4Text(r.gateway));
                break;
            }
        return d;
    }
    constexpr std::string_view kPrefix = "State:/Network/Interface/", kSuffix = "/IPv4";
    // The key must be longer than prefix and suffix together (25 + 5), so the name between them is
    // never empty; "State:/Network/Interface/eth0/IPv4" selects eth0.
    if (key.size() > kPrefix.size() + kSuffix.size() && key.substr(0, kPrefix.size()) == kPrefix &&
        key.substr(key.size() - kSuffix.size()) == kSuffix) {
        std::string_view name = key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size());
        NSArray<NSString> addresses, masks;
        for (const Ipv4Address &a : state.addresses) {
            if (a.interface != name) continue;
            // Addresses and SubnetMasks are parallel arrays in getifaddrs order.
            addresses.push_back(NSString::stringWithUTF8(Ipv4Text(a.address)));
            masks.push_back(NSString::stringWithUTF8(Ipv4Text(a.mask)));
        }
        // An unknown interface, or one without an IPv4 address, gives nil rather than an empty
        // dictionary.
        if (addresses.empty()) return nullptr;
        auto d = std::make_shared<CFDictionary>();
        (*d)[NSString("Addresses")] = addresses;
        (*d)[NSString("SubnetMasks")] = masks;
        return d;
    }
    return nullptr;
}

std::optional<Route> RouteTo(std::uint32_t address) {
    // Each call opens its own netlink socket; Closer closes it on every return below.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The kernel answers at once; the time-out only keeps a broken socket
    // from holding the caller.
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    struct {
        nlmsghdr header;
        rtmsg route;
        alignas(NLMSG_ALIGNTO) unsigned char attributes[RTA_SPACE(sizeof(std::uint32_t))];
    } request{};
    // Header and rtmsg take NLMSG_LENGTH(12) = 28 bytes and the destination attribute RTA_SPACE(4)
    // = 8 more, 36 in all; attributes is aligned so the attribute starts right after rtmsg.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_SPACE(sizeof(std::uint32_t));
    request.header.nlmsg_type = RTM_GETROUTE;
    // Without NLM_F_DUMP the kernel answers with the single route it would use for the /32
    // destination.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    request.route.rtm_dst_len = 32;
    auto *dst = reinterpret_cast<rtattr *>(request.attributes);
    dst->rta_type = RTA_DST;
    dst->rta_len = RTA_LENGTH(sizeof(std::uint32_t));
    const std::uint32_t wire = htonl(address);
    std::memcpy(RTA_DATA(dst), &wire, sizeof wire);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // The zero-initialized sockaddr_nl has pid 0, which addresses the kernel.
    if (::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(request.header.nlmsg_len))
        return std::nullopt;

    alignas(nlmsghdr) unsigned char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        int left = static_cast<int>(got);
        for (auto *m = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
            // Messages with another sequence number are skipped; if a datagram holds none for this
            // request, the outer loop reads the next until recv fails or times out.
            if (m->nlmsg_seq != request.header.nlmsg_seq) continue;
            // An error answer: no route, or one that refuses (unreachable,
            // blackhole, prohibit).
            if (m->nlmsg_type == NLMSG_ERROR || m->nlmsg_type == NLMSG_DONE) return std::nullopt;
            // A message too short to hold an rtmsg is not read.
            if (m->nlmsg_type != RTM_NEWROUTE || m->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) continue;
            const auto *answer = static_cast<const rtmsg *>(NLMSG_DATA(m));
            if (answer->rtm_type != RTN_UNICAST && answer->rtm_type != RTN_LOCAL &&
                answer->rtm_type != RTN_BROADCAST && answer->rtm_type != RTN_MULTICAST)
                return std::nullopt;
            Route r;
            // The answer describes just this address, so it is kept as a /32 host route; the
            // metric is not set here.
            r.destination = address;
            r.mask = 0xFFFFFFFF;
            r.flags = RTF_UP | (answer->rtm_type == RTN_LOCAL ? RTF_LOCAL : 0u);
            int attributesLeft = static_cast<int>(RTM_PAYLOAD(m));
            for (auto *a = RTM_RTA(answer); RTA_OK(a, attributesLeft); a = RTA_NEXT(a, attributesLeft)) {
                // Only a four-byte gateway and an int-sized output interface index are taken;
                // if_indextoname turns the index into a name, and an interface that has vanished
                // leaves the name empty.
                if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) == sizeof(std::uint32_t)) {
                    std::uint32_t gateway = 0;
                    std::memcpy(&gateway, RTA_DATA(a), sizeof gateway);
                    r.gateway = ntohl(gateway);
                    r.flags |= RTF_GATEWAY;
                } else if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) == sizeof(int)) {
                    int index = 0;
                    std::memcpy(&index, RTA_DATA(a), sizeof index);
                    char name[IF_NAMESIZE] = {};
                    if (::if_indextoname(static_cast<unsigned>(index), name)) r.interface = name;
                }
            }
            return r;
        }
    }
}

SCNetworkReachabilityFlags ReachabilityFlags(const NetworkState &state, std::uint32_t address,
                                             const std::optional<Route> &route) {
    // Address 0 is answered from the interfaces alone: reachable and local once any up,
    // non-loopback interface exists.
    if (address == 0) {
        for (const Ipv4Address &a : state.addresses)
            if (a.up && !a.loopback)
                return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress;
        return 0;
    }
    // An address held by an up interface, loopback included, is local and direct.
    for (const Ipv4Address &a : state.addresses)
        if (a.up && a.address == address)
            return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress |
                   kSCNetworkReachabilityFlagsIsDirect;
    if (!route || !(route->flags & RTF_UP)) return 0;
    // A route through a gateway is reachable but not direct; an on-link, local, broadcast or
    // multicast answer is also direct.
    if (route->flags & RTF_GATEWAY) return kSCNetworkReachabilityFlagsReachable;
    return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
}

} // namespace corvex::macplat

SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef, const NSString &name, SCDynamicStoreCallBack,
                                       SCDynamicStoreContext *) {
    auto store = std::make_shared<__SCDynamicStore>();
    // The store keeps only its name; each lookup reads the network state anew.
    store->name = name;
    return store;
}

CFPropertyListRef SCDynamicStoreCopyValue(const SCDynamicStoreRef &store, const NSString &key) {
    if (!store || key.isNil()) return nullptr;
    return corvex::macplat::StoreValue(corvex::macplat::ReadNetworkState(), key.UTF8String());
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(CFAllocatorRef, const struct sockaddr *address) {
    if (!address || address->sa_family != AF_INET) return nullptr;
    auto r = std::make_shared<__SCNetworkReachability>();
    // Stored in host order; any other family, IPv6 included, gives nil.
    r->address = ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
    return r;
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(CFAllocatorRef, const char *nodename) {
    if (!nodename || !*nodename) return nullptr;
    auto r = std::make_shared<__SCNetworkReachability>();
    // The name is resolved only in SCNetworkReachabilityGetFlags, so each call may see different
    // addresses.
    r->name = nodename;
    return r;
}

namespace {

// The IPv4 addresses of a name, in the resolver's order; none when it does
// not resolve.
std::vector<std::uint32_t> ResolveIpv4(const std::string &name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // The SOCK_STREAM hint keeps getaddrinfo from listing each address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    std::vector<std::uint32_t> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo *a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addr)
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr));
    ::freeaddrinfo(found);
    return addresses;
}

} // namespace

Boolean SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef &target, SCNetworkReachabilityFlags *flags) {
    // Flags start at 0, so every path that does not set them, a null target or an unresolved name
    // included, reports not reachable.
    if (flags) *flags = 0;
    if (!target) return false;
    using corvex::macplat::ReachabilityFlags, corvex::macplat::RouteTo;
    if (target->name.empty()) {
        // The netlink query is skipped for address 0, which ReachabilityFlags answers from the
        // interfaces.
        if (flags)
            *flags = ReachabilityFlags(corvex::macplat::ReadNetworkState(), target->address,
                                       target->address ? RouteTo(target->address) : std::nullopt);
        return true;
    }
    const std::vector<std::uint32_t> addresses = ResolveIpv4(target->name);
    // A name that does not resolve still returns true; the zero flags carry the answer.
    if (addresses.empty()) return true;
    const corvex::macplat::NetworkState state = corvex::macplat::ReadNetworkState();
    // Addresses are tried in resolver order and the first reachable one decides; if none is
    // reachable, flags stay 0.
    for (std::uint32_t address : addresses) {
        const SCNetworkReachabilityFlags f = ReachabilityFlags(state, address, RouteTo(address));
        if (f & kSCNetworkReachabilityFlagsReachable) {
            if (flags) *flags = f;
            break;
        }
    }
    return true;
}

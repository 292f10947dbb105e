#include "mac/platform/SystemConfiguration.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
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
    for (const Ipv4Address &a : state.addresses)
        if (a.up && !a.loopback) return a.interface;
    return {};
}

CFPropertyListRef StoreValue(const NetworkState &state, std::string_view key) {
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
    if (key.size() > kPrefix.size() + kSuffix.size() && key.substr(0, kPrefix.size()) == kPrefix &&
        key.substr(key.size() - kSuffix.size()) == kSuffix) {
        std::string_view name = key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size());
        NSArray<NSString> addresses, masks;
        for (const Ipv4Address &a : state.addresses) {
            if (a.interface != name) continue;
            addresses.push_back(NSString::stringWithUTF8(Ipv4Text(a.address)));
            masks.push_back(NSString::stringWithUTF8(Ipv4Text(a.mask)));
        }
        if (addresses.empty()) return nullptr;
        auto d = std::make_shared<CFDictionary>();
        (*d)[NSString("Addresses")] = addresses;
        (*d)[NSString("SubnetMasks")] = masks;
        return d;
    }
    return nullptr;
}

SCNetworkReachabilityFlags ReachabilityFlags(const NetworkState &state, std::uint32_t address) {
    if (address == 0) {
        for (const Ipv4Address &a : state.addresses)
            if (a.up && !a.loopback)
                return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress;
        return 0;
    }
    for (const Ipv4Address &a : state.addresses)
        if (a.up && a.address == address)
            return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress |
                   kSCNetworkReachabilityFlagsIsDirect;
    for (const Ipv4Address &a : state.addresses)
        if (a.up && a.mask != 0 && (a.address & a.mask) == (address & a.mask))
            return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    for (const Route &r : state.routes)
        if ((r.flags & RTF_UP) && r.destination == 0 && r.mask == 0) return kSCNetworkReachabilityFlagsReachable;
    return 0;
}

} // namespace corvex::macplat

SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef, const NSString &name, SCDynamicStoreCallBack,
                                       SCDynamicStoreContext *) {
    auto store = std::make_shared<__SCDynamicStore>();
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
    r->address = ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
    return r;
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(CFAllocatorRef, const char *nodename) {
    if (!nodename || !*nodename) return nullptr;
    auto r = std::make_shared<__SCNetworkReachability>();
    r->name = nodename;
    return r;
}

namespace {

// The IPv4 addresses of a name, in the resolver's order; none when it does
// not resolve.
std::vector<std::uint32_t> ResolveIpv4(const std::string &name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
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
    if (flags) *flags = 0;
    if (!target) return false;
    if (target->name.empty()) {
        if (flags) *flags = corvex::macplat::ReachabilityFlags(corvex::macplat::ReadNetworkState(), target->address);
        return true;
    }
    const std::vector<std::uint32_t> addresses = ResolveIpv4(target->name);
    if (addresses.empty()) return true;
    const corvex::macplat::NetworkState state = corvex::macplat::ReadNetworkState();
    for (std::uint32_t address : addresses) {
        const SCNetworkReachabilityFlags f = corvex::macplat::ReachabilityFlags(state, address);
        if (f & kSCNetworkReachabilityFlagsReachable) {
            if (flags) *flags = f;
            break;
        }
    }
    return true;
}

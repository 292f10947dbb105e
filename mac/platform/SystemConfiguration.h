// SystemConfiguration, as far as the system reads it: the dynamic store's
// IPv4 keys and the reachability flags of an address. Every answer is read
// afresh from the system (getifaddrs, /proc/net/route, the kernel's route
// lookup) when it is asked.
//
// Dynamic store keys:
//   "State:/Network/Global/IPv4"           { "PrimaryInterface": name,
//                                            "Router": gateway, when one }
//   "State:/Network/Interface/<if>/IPv4"   { "Addresses": [..], "SubnetMasks": [..] }
// The primary interface is that of the default route (the lowest metric),
// else that of the route to 255.255.255.255 (the longest match), else the
// first up interface other than loopback with an IPv4 address. A key with
// nothing to say (no primary interface, no IPv4 address) has no value.
//
// Reachability flags of an IPv4 address: 0.0.0.0 is reachable and a local
// address when an up interface other than loopback has an IPv4 address;
// one of our own addresses is reachable, local and direct. Any other address
// is asked of the routing table as a connection to it would be (the kernel's
// route lookup: the most specific route that matches, whatever made it): it
// is reachable when that route delivers, and direct when the route has no
// gateway; no route, or an unreachable, blackhole or prohibit route, gives 0.
// A host name is looked up (IPv4, through the system's resolver: the hosts
// file, then name servers) each time its flags are asked; its flags are
// those of the first of its addresses that is reachable, and 0 when none is
// or the name does not resolve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mac/platform/CoreFoundation.h"
#include "mac/platform/NSDictionary.h"
#include "mac/platform/NSString.h"

struct sockaddr;

// A value in a store dictionary: a text or an array of texts.
using CFTypeValue = std::variant<NSString, NSArray<NSString>>;
using CFDictionary = NSDictionary<NSString, CFTypeValue>;
using CFDictionaryRef = std::shared_ptr<const CFDictionary>;
using CFPropertyListRef = CFDictionaryRef;

struct __SCDynamicStore;
using SCDynamicStoreRef = std::shared_ptr<__SCDynamicStore>;
struct SCDynamicStoreContext;
using SCDynamicStoreCallBack = void (*)(SCDynamicStoreRef store, const void *changedKeys, void *info);

// A store connection under a name; no callback or context is kept (the
// store never calls back).
SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef allocator, const NSString &name, SCDynamicStoreCallBack callout,
                                       SCDynamicStoreContext *context);
// The key's value; nil when the key has none (or the store is nil).
CFPropertyListRef SCDynamicStoreCopyValue(const SCDynamicStoreRef &store, const NSString &key);

struct __SCNetworkReachability;
using SCNetworkReachabilityRef = std::shared_ptr<__SCNetworkReachability>;
using SCNetworkReachabilityFlags = std::uint32_t;
enum : SCNetworkReachabilityFlags {
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
    kSCNetworkReachabilityFlagsIsDirect = 1u << 17,
};

// Nil for a null address or one that is not IPv4 (AF_INET).
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(CFAllocatorRef allocator, const struct sockaddr *address);
// Nil for a null or empty name.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(CFAllocatorRef allocator, const char *nodename);
// False (flags 0) for a nil target.
Boolean SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef &target, SCNetworkReachabilityFlags *flags);

namespace corvex::macplat {

// What the answers are made from (tests give their own).
struct Ipv4Address {
    std::string interface;
    bool up = false;
    bool loopback = false;
    std::uint32_t address = 0;  // host order
    std::uint32_t mask = 0;     // host order
};
struct Route {
    std::string interface;
    std::uint32_t destination = 0, mask = 0, gateway = 0;  // host order
    unsigned flags = 0;                                    // RTF_*
    int metric = 0;
};
struct NetworkState {
    std::vector<Ipv4Address> addresses;  // in the system's order
    std::vector<Route> routes;
};

NetworkState ReadNetworkState();
// The lines of /proc/net/route.
std::vector<Route> ParseRoutes(std::string_view text);
std::string PrimaryInterface(const NetworkState &state);
CFPropertyListRef StoreValue(const NetworkState &state, std::string_view key);
// The route the kernel takes to an address (RTM_GETROUTE for it): its
// interface, the address as destination /32, the gateway and flags RTF_UP,
// RTF_GATEWAY when it has a gateway, RTF_LOCAL for one of our addresses.
// nullopt when no route delivers there (no route; unreachable, blackhole or
// prohibit) or the kernel cannot be asked.
std::optional<Route> RouteTo(std::uint32_t address);
// The flags of an address (not a name), given the kernel's route to it.
SCNetworkReachabilityFlags ReachabilityFlags(const NetworkState &state, std::uint32_t address,
                                             const std::optional<Route> &route);
std::string Ipv4Text(std::uint32_t hostOrder);

} // namespace corvex::macplat

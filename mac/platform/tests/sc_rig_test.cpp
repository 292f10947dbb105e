// The dynamic store and reachability read from the system, inside the rig's
// computer namespace: links pc0 198.18.0.1/24 and pc1 198.18.1.1/24, a route
// for 255.255.255.255 on pc0, no default route.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include "mac/platform/SystemConfiguration.h"

TEST(SystemConfigurationRig, PrimaryInterfaceIsTheBroadcastRoutesAndItsAddressesAreRead) {
    auto store = SCDynamicStoreCreate(kCFAllocatorDefault, NSString("FindCurrentInterfaceIpMac"), nullptr, nullptr);
    auto global = SCDynamicStoreCopyValue(store, NSString("State:/Network/Global/IPv4"));
    ASSERT_TRUE(global);
    EXPECT_EQ(std::get<NSString>(global->at(NSString("PrimaryInterface"))).UTF8String(), "pc0");
    // Without a default route the global entry has no Router key.
    EXPECT_EQ(global->count(NSString("Router")), 0u);  // no default route
    for (auto [name, address] : {std::pair{"pc0", "198.18.0.1"}, std::pair{"pc1", "198.18.1.1"}}) {
        auto info = SCDynamicStoreCopyValue(store, NSString::stringWithUTF8(std::string("State:/Network/Interface/") +
                                                                            name + "/IPv4"));
        ASSERT_TRUE(info) << name;
        // std::get throws if the value holds another type, so a wrong type fails the test.
        auto &addresses = std::get<NSArray<NSString>>(info->at(NSString("Addresses")));
        auto &masks = std::get<NSArray<NSString>>(info->at(NSString("SubnetMasks")));
        ASSERT_EQ(addresses.size(), 1u);
        EXPECT_EQ(addresses[0].UTF8String(), address);
        // A /24 link gives the mask 255.255.255.0.
        EXPECT_EQ(masks[0].UTF8String(), "255.255.255.0");
    }

    sockaddr_in zero{};
    zero.sin_family = AF_INET;
    auto reach = SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, reinterpret_cast<sockaddr *>(&zero));
    ASSERT_TRUE(reach);
    SCNetworkReachabilityFlags flags = 0;
    ASSERT_TRUE(SCNetworkReachabilityGetFlags(reach, &flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress);
    sockaddr_in far{};
    far.sin_family = AF_INET;
    ::inet_pton(AF_INET, "203.0.113.5", &far.sin_addr);
    auto unreachable = SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, reinterpret_cast<sockaddr *>(&far));
    // The call still succeeds, and it overwrites the earlier flags with 0.
    ASSERT_TRUE(SCNetworkReachabilityGetFlags(unreachable, &flags));
    EXPECT_EQ(flags, 0u);
    CFRelease(reach);
    CFRelease(store);
}

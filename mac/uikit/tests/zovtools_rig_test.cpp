// ZovTools' interface operations inside the rig's computer namespace: links
// pc0 198.18.0.1/24 and pc1 198.18.1.1/24, the broadcast route on pc0.
#include <gtest/gtest.h>

#include "mac/uikit/ZovTools.h"

TEST(ZovToolsRig, PrimaryInterfaceAndTheSubnetTest)
{
    const ZovTools::IPInformation info = ZovTools::localIPInformation();
    ASSERT_EQ(ZovTools::ipCountInIPInformation(info), 1u);
    EXPECT_EQ(ZovTools::ipAddressInInformationAtIndex(info, 0).UTF8String(), "198.18.0.1");
    EXPECT_EQ(ZovTools::subnetMaskAddressInInformationAtIndex(info, 0).UTF8String(), "255.255.255.0");
    // The login page's test: a camera in a subnet of the primary interface.
    auto inSubnet = [&](const char *camera) {
        for (NSUInteger i = 0; i < ZovTools::ipCountInIPInformation(info); ++i)
            if (ZovTools::isIPv4AndIPv4AtTheSameSubnetMask(camera, ZovTools::ipAddressInInformationAtIndex(info, i),
                                                           ZovTools::subnetMaskAddressInInformationAtIndex(info, i)))
                return true;
        return false;
    };
    EXPECT_TRUE(inSubnet("198.18.0.2"));
    EXPECT_FALSE(inSubnet("198.18.1.2"));  // the second link is not the primary interface
}

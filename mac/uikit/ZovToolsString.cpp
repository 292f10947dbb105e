// ZovTools: IPv4 texts, numbers and subnets.
#include "mac/uikit/ZovTools.h"

BOOL ZovTools::stringIsValidIPv4(const NSString &string)
{
    if (string.isNil()) return NO;
    const NSArray<NSString> fields = string.componentsSeparatedByString(".");
    if (fields.size() != 4) return NO;
    for (const NSString &field : fields) {
        const NSInteger v = field.integerValue();
        if (v < 0 || v > 255) return NO;
        // Printing the value back rejects leading zeros, signs, spaces and trailing text: "010" or
        // "1a" fails because its value prints differently.
        if (!NSString::stringWithInteger(v).isEqualToString(field)) return NO;
    }
    return YES;
}

std::uint64_t ZovTools::integerFromIPString(const NSString &string)
{
    const NSArray<NSString> fields = string.componentsSeparatedByString(".");
    if (fields.size() < 4) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(static_cast<unsigned long long>(fields[i].longLongValue()));
    return value;
}

BOOL ZovTools::isIPv4AndIPv4AtTheSameSubnetMask(const NSString &ip1, const NSString &ip2, const NSString &mask)
{
    // A mask text with fewer than four fields gives 0, so any two addresses then count as the same
    // subnet.
    const std::uint64_t m = integerFromIPString(mask);
    return (integerFromIPString(ip1) & m) == (integerFromIPString(ip2) & m);
}

double ZovTools::timeDifferenceBetweenAndTime(double time1, double time2)
{
    return time1 - time2;
}

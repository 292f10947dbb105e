// ZovTools: the primary network interface's IPv4 addresses and masks.
#include "mac/platform/SystemConfiguration.h"
#include "mac/uikit/ZovTools.h"

// Ties IPInformation to CFDictionary, so the store's value can be turned straight into the result.
static_assert(std::is_same_v<ZovTools::IPInformation, CFDictionary>);

ZovTools::IPInformation ZovTools::localIPInformation()
{
    // Read afresh at every call; nothing is kept.
    SCDynamicStoreRef store = SCDynamicStoreCreate(nullptr, "FindCurrentInterfaceIpMac", nullptr, nullptr);
    if (!store) return {};
    // The global IPv4 entry names the primary interface; without it, or when its PrimaryInterface
    // is missing or not a text, the result is empty.
    CFPropertyListRef global = SCDynamicStoreCopyValue(store, "State:/Network/Global/IPv4");
    if (!global) return {};
    auto primary = global->find(NSString("PrimaryInterface"));
    if (primary == global->end() || !std::holds_alternative<NSString>(primary->second)) return {};
    const NSString name = std::get<NSString>(primary->second);
    if (name.isNil()) return {};
    // For an interface named en0 the key is State:/Network/Interface/en0/IPv4.
    const NSString key = NSString("State:/Network/Interface/").stringByAppendingString(name).stringByAppendingString("/IPv4");
    CFPropertyListRef value = SCDynamicStoreCopyValue(store, key);
    return value ? IPInformation(*value) : IPInformation();
}

namespace {

// The array under the key; null when it is missing or not an array.
const NSArray<NSString> *ArrayOf(const ZovTools::IPInformation &information, const char *key)
{
    auto it = information.find(NSString(key));
    if (it == information.end()) return nullptr;
    return std::get_if<NSArray<NSString>>(&it->second);
}

NSString ValidAt(const ZovTools::IPInformation &information, const char *key, NSUInteger index)
{
    // The count of Addresses bounds every index, so a mask is returned only at an index that also
    // has an address.
    if (index >= ZovTools::ipCountInIPInformation(information)) return NSString();
    const NSArray<NSString> *array = ArrayOf(information, key);
    if (!array || index >= array->size()) return NSString();
    const NSString &text = (*array)[index];
    // An entry that is not a canonical dotted IPv4 text reads as nil, as does a missing or too
    // short array.
    return ZovTools::stringIsValidIPv4(text) ? text : NSString();
}

} // namespace

NSUInteger ZovTools::ipCountInIPInformation(const IPInformation &information)
{
    // A missing Addresses key, or a value under it that is not an array, gives 0.
    const NSArray<NSString> *addresses = ArrayOf(information, "Addresses");
    return addresses ? addresses->size() : 0;
}

NSString ZovTools::ipAddressInInformationAtIndex(const IPInformation &information, NSUInteger index)
{
    return ValidAt(information, "Addresses", index);
}

NSString ZovTools::subnetMaskAddressInInformationAtIndex(const IPInformation &information, NSUInteger index)
{
    return ValidAt(information, "SubnetMasks", index);
}

/*
 * Emulates GetAdaptersInfo from Linux interface data. ListAdapters walks getifaddrs, skips
 * loopback and folds the entries of each device into one Adapter: the AF_PACKET entry gives index,
 * hardware type and MAC, and each AF_INET entry adds an address/mask pair. GetAdaptersInfo
 * measures the result and, if the caller's buffer is large enough, lays it out there. It writes
 * one IP_ADAPTER_INFO per adapter, then the extra IP_ADDR_STRING nodes for second and later
 * addresses. All the Next pointers point into that same buffer.
 */
#include "windows/platform/iphlpapi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// After ListAdapters, addresses always holds at least one pair, so GetAdaptersInfo can read
// addresses[0] unchecked.
struct Adapter {
    std::string name;
    unsigned index = 0;
    bool up = false;
    bool ethernet = false;
    std::vector<std::uint8_t> mac;
    std::vector<std::pair<std::string, std::string>> addresses; // address, mask
};

std::string Text(const sockaddr *sa)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    if (sa && sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, text, sizeof text);
    return text;
}

// Zero-fills and copies at most room - 1 bytes, so the result is always NUL-terminated and long
// text is cut short; room must be at least 1.
void CopyText(char *dst, std::size_t room, const std::string &text)
{
    std::memset(dst, 0, room);
    std::memcpy(dst, text.data(), std::min(text.size(), room - 1));
}

std::vector<Adapter> ListAdapters()
{
    std::map<std::string, Adapter> byName;
    ifaddrs *list = nullptr;
    // A failed getifaddrs yields no adapters, which GetAdaptersInfo reports as ERROR_NO_DATA.
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_name || (i->ifa_flags & IFF_LOOPBACK)) continue;
        std::string name = i->ifa_name;
        name = name.substr(0, name.find(':')); // alias labels belong to their device
        Adapter &a = byName[name];
        a.name = name;
        if (i->ifa_flags & IFF_UP) a.up = true;
        if (!i->ifa_addr) continue;
        if (i->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(i->ifa_addr);
            a.index = static_cast<unsigned>(ll->sll_ifindex);
            a.ethernet = ll->sll_hatype == ARPHRD_ETHER;
            // The MAC is capped at MAX_ADAPTER_ADDRESS_LENGTH bytes so it fits info.Address.
            a.mac.assign(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH));
        } else if (i->ifa_addr->sa_family == AF_INET) {
            a.addresses.emplace_back(Text(i->ifa_addr), Text(i->ifa_netmask));
        }
    }
    freeifaddrs(list);
    std::vector<Adapter> adapters;
    for (auto &[name, a] : byName) {
        // A device with no AF_PACKET entry still gets an index, looked up by name.
        if (!a.index) a.index = if_nametoindex(name.c_str());
        // A device that is down, or has no IPv4 address, gets one zero pair. This keeps addresses
        // non-empty, so size() - 1 below cannot wrap.
        if (!a.up || a.addresses.empty()) a.addresses = {{"0.0.0.0", "0.0.0.0"}};
        adapters.push_back(std::move(a));
    }
    // The map gives name order; the result is reordered by interface index.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter &x, const Adapter &y) { return x.index < y.index; });
    return adapters;
}

void FillAddress(IP_ADDR_STRING &s, const std::pair<std::string, std::string> &address)
{
    s.Next = nullptr;
    CopyText(s.IpAddress.String, sizeof s.IpAddress.String, address.first);
    CopyText(s.IpMask.String, sizeof s.IpMask.String, address.second);
    s.Context = 0;
}

} // namespace

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen)
{
    if (!pOutBufLen) return ERROR_INVALID_PARAMETER;
    const std::vector<Adapter> adapters = ListAdapters();
    if (adapters.empty()) return ERROR_NO_DATA;
    std::size_t extra = 0;
    // Each adapter's first address is stored inside its IP_ADAPTER_INFO, so only the rest need
    // separate nodes. For example, two adapters, one with three addresses, need 2 adapter records
    // and 2 extra nodes.
    for (const Adapter &a : adapters) extra += a.addresses.size() - 1;
    const std::size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
    // This is the two-call protocol: a null or short buffer gets back the needed size with
    // ERROR_BUFFER_OVERFLOW, and the caller allocates and calls again.
    if (!pAdapterInfo || *pOutBufLen < needed) {
        *pOutBufLen = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(static_cast<void *>(pAdapterInfo), 0, needed);
    // The extra address nodes start right after the adapter array, in the same buffer.
    auto *more = reinterpret_cast<IP_ADDR_STRING *>(pAdapterInfo + adapters.size());
    for (std::size_t k = 0; k < adapters.size(); ++k) {
        const Adapter &a = adapters[k];
        IP_ADAPTER_INFO &info = pAdapterInfo[k];
        info.Next = k + 1 < adapters.size() ? &pAdapterInfo[k + 1] : nullptr;
        info.ComboIndex = a.index;
        CopyText(info.AdapterName, sizeof info.AdapterName, a.name);
        CopyText(info.Description, sizeof info.Description, a.name);
        info.AddressLength = static_cast<UINT>(a.mac.size());
        std::copy(a.mac.begin(), a.mac.end(), info.Address);
        info.Index = a.index;
        info.Type = a.ethernet ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
        FillAddress(info.IpAddressList, a.addresses[0]);
        IP_ADDR_STRING *last = &info.IpAddressList;
        for (std::size_t n = 1; n < a.addresses.size(); ++n) {
            FillAddress(*more, a.addresses[n]);
            last->Next = more;
            last = more++;
        }
        // No gateway, DHCP or WINS data is gathered; those fields get fixed placeholder strings.
        FillAddress(info.GatewayList, {"0.0.0.0", "0.0.0.0"});
        FillAddress(info.DhcpServer, {"", ""});
        FillAddress(info.PrimaryWinsServer, {"", ""});
        FillAddress(info.SecondaryWinsServer, {"", ""});
    }
    return ERROR_SUCCESS;
}

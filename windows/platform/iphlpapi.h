// IP Helper: the local network adapters and their IPv4 addresses, over
// getifaddrs. Loopback is left out; an adapter without an IPv4 address, or
// one that is down, lists the single address "0.0.0.0", as a disconnected
// adapter does.
#pragma once

#include <ctime>

#include "windows/platform/windef.h"
#include "windows/platform/winerror.h"

inline constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;

inline constexpr UINT MIB_IF_TYPE_OTHER = 1;
inline constexpr UINT MIB_IF_TYPE_ETHERNET = 6;

struct IP_ADDRESS_STRING {
    char String[4 * 4];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    IP_ADDR_STRING *Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING *;

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO *Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    std::time_t LeaseObtained;
    std::time_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO *;
using PULONG = ULONG *;

// Fills the caller's buffer with a linked list of adapters (in interface
// index order; each adapter's IPv4 addresses in the system's order). The list
// and the extra IP_ADDR_STRING records of adapters with several addresses all
// lie inside the buffer. Returns ERROR_SUCCESS; ERROR_BUFFER_OVERFLOW with
// the size needed in *pOutBufLen when the buffer is null or too small;
// ERROR_INVALID_PARAMETER without pOutBufLen; ERROR_NO_DATA when there is no
// adapter.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);

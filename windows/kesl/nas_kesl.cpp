/*
 * Talks to cameras over UDP in the KESL format: it checks and builds request texts, sends one
 * request and checks its reply, broadcasts a search from each local adapter, and runs the worker
 * threads the wizard pages start. Each request opens its own NasKESL socket on a free port, sends
 * one encrypted datagram to the camera and accepts only a reply from that address. When a camera
 * password is set, a login with the default user is sent before any other command. Workers start
 * through KeslStartWorker, which stores a busy mark by thread id before the thread runs. Each
 * worker takes that mark first, releases it last, and reports to a page with window messages.
 */
#include "windows/kesl/nas_kesl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "settings/settings.h"
#include "windows/kesl/kesl_state.h"
#include "windows/platform/handleapi.h"
#include "windows/platform/iphlpapi.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/sysinfoapi.h"

namespace {

// RequestThread and SendCloudCommand each try a request up to this many times while no reply
// comes.
constexpr int kRequestTries = 10;
// Seconds to wait for a reply: two for most requests, five for a Wi-Fi scan, ten for a cloud
// sign-up or bind (see ReplyWaitSeconds).
constexpr int kReplyWaitSeconds = 2;
constexpr int kWifiScanWaitSeconds = 5;
constexpr int kCloudWaitSeconds = 10;
// RequestThread holds back its report until at least this many milliseconds have passed since the
// pending login's tick.
constexpr DWORD kLoginFloorMs = 300;
// WifiConfigThread makes up to ten connection checks and waits two seconds before each one.
constexpr int kWifiChecks = 10;
constexpr DWORD kWifiCheckPauseMs = 2000;
// InternetCheckThread asks up to eleven times and pauses one second after an answer that settles
// nothing; an answer of 2 ends the asking.
constexpr int kInternetRequests = 11;
constexpr DWORD kInternetPauseMs = 1000;
constexpr int kInternetReachable = 2;
// The adapter buffer of the first GetAdaptersInfo call.
constexpr ULONG kAdapterBufferSize = 648;

struct LocalAddress {
    std::string address, mask;
};

// The IPv4 addresses of the local adapters in list order, as GetAdaptersInfo
// gives them (empty and "0.0.0.0" ones included). allocFailed is set when the
// larger buffer could not be had.
std::vector<LocalAddress> AdapterAddresses(bool *allocFailed = nullptr)
{
    // allocFailed is reset first, so the caller sees only this call's failure.
    if (allocFailed) *allocFailed = false;
    ULONG size = kAdapterBufferSize;
    auto deleter = [](IP_ADAPTER_INFO *p) { std::free(p); };
    std::unique_ptr<IP_ADAPTER_INFO, decltype(deleter)> list(
        static_cast<IP_ADAPTER_INFO *>(std::calloc(1, kAdapterBufferSize)), deleter);
    if (!list) {
        if (allocFailed) *allocFailed = true;
        return {};
    }
    DWORD r = GetAdaptersInfo(list.get(), &size);
    // On ERROR_BUFFER_OVERFLOW the first call has put the needed size in size; the list is
    // allocated again at that size and asked again.
    if (r == ERROR_BUFFER_OVERFLOW) {
        list.reset(static_cast<IP_ADAPTER_INFO *>(std::calloc(1, size)));
        if (!list) {
            if (allocFailed) *allocFailed = true;
            return {};
        }
        r = GetAdaptersInfo(list.get(), &size);
    }
    std::vector<LocalAddress> out;
    if (r != ERROR_SUCCESS) {
        // The zeroed buffer reads as one adapter without a usable address.
        out.push_back({"", ""});
        return out;
    }
    // An adapter may hold several addresses. strnlen keeps each copy inside its fixed array even
    // when the text has no terminator.
    for (const IP_ADAPTER_INFO *a = list.get(); a; a = a->Next) {
        for (const IP_ADDR_STRING *s = &a->IpAddressList; s; s = s->Next) {
            out.push_back({std::string(s->IpAddress.String, strnlen(s->IpAddress.String, sizeof s->IpAddress.String)),
                           std::string(s->IpMask.String, strnlen(s->IpMask.String, sizeof s->IpMask.String))});
        }
    }
    return out;
}

bool Usable(const LocalAddress &a) { return !a.address.empty() && a.address != "0.0.0.0"; }

std::uint32_t HostOrder(const std::string &text) { return ntohl(inet_addr(text.c_str())); }

// Busy marks of the workers that KeslStartWorker started, by thread id.
std::mutex g_markLock;
// KeslStartWorker writes an entry before the thread resumes, and TakeMark erases it. A null value
// means the worker was started without a busy mark.
std::map<DWORD, HANDLE> g_marks;

// This worker's own busy mark: the one KeslStartWorker stored for it, else
// (a worker started by hand, suspended until its mark was stored) the one it
// finds when it begins.
HANDLE TakeMark()
{
    std::lock_guard lock(g_markLock);
    auto it = g_marks.find(GetCurrentThreadId());
    // A thread with no entry adopts whatever global busy handle is current.
    if (it == g_marks.end()) return g_hKeslWorker.load();
    HANDLE mine = it->second;
    // Erasing the entry keeps no marks of finished threads, so a reused thread id starts fresh.
    g_marks.erase(it);
    return mine;
}

// Clears the busy handle while it still names this worker.
void ReleaseMark(HANDLE mine)
{
    if (!mine) return;
    // compare_exchange_strong stores null only while the handle still equals mine, so a mark set
    // meanwhile by a later worker survives.
    g_hKeslWorker.compare_exchange_strong(mine, nullptr);
}

CString DefaultUserName()
{
    // The login user comes from the default credential in the settings; when there is none, the
    // user field is empty.
    auto credential = corvex::Settings::Get().DefaultCredential();
    return credential ? CString(credential->c_str()) : CString();
}

int ReplyWaitSeconds(BYTE type, BYTE subType, const CString &payload)
{
    if (type == KESL_TYPE_CONFIG && subType == KESL_SUB_WIFI_SCAN) return kWifiScanWaitSeconds;
    // Cloud texts are matched by prefix: texts starting with "BIND" or "REGISTER" get ten seconds,
    // and any other cloud text gets the default two.
    if (type == KESL_TYPE_CONFIG && subType == KESL_SUB_CLOUD &&
        (payload.Left(4) == L"BIND" || payload.Left(8) == L"REGISTER"))
        return kCloudWaitSeconds;
    return kReplyWaitSeconds;
}

// Waits until the socket is readable: > 0 readable, 0 time-out, < 0 error.
int WaitReadable(SOCKET s, int seconds)
{
    // Invalid sockets, and sockets not below FD_SETSIZE, return -1 before FD_SET is reached.
    if (s == INVALID_SOCKET || s >= static_cast<SOCKET>(FD_SETSIZE)) return -1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval tv{seconds, 0};
    // Winsock ignores the first select argument; the time-out is in whole seconds.
    return select(0, &readable, nullptr, nullptr, &tv);
}

void Report(CWnd *page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // SendMessage returns only after the page has handled the message, so a pointer passed in
    // lParam needs to live only until Report returns. A null page is skipped.
    if (page) page->SendMessage(message, wParam, lParam);
}

// Negative results are sign-extended through LPARAM, so -1 arrives with all bits set and reads
// back as -1 when cast to a signed type.
WPARAM AsWParam(int value) { return static_cast<WPARAM>(static_cast<LPARAM>(value)); }

std::size_t Count(const CString &text, wchar_t c)
{
    std::size_t n = 0;
    for (wchar_t x : text.view()) n += x == c;
    return n;
}

bool StartsWith(const CString &text, const wchar_t *prefix)
{
    return text.view().substr(0, std::wcslen(prefix)) == prefix;
}

// Sends one cloud command up to ten times while no reply comes; the reply
// text is left in text.
int SendCloudCommand(const CString &command, BYTE *buffer, CString &text)
{
    // The buffer is cleared once here, and SendRequest clears it again on each try.
    std::memset(buffer, 0, KESL_REPLY_BUFFER_SIZE);
    int result = KESL_NO_REPLY;
    for (int i = 0; i < kRequestTries; ++i) {
        result = NasKESL::SendRequest(KESL_TYPE_CONFIG, g_strCameraIp, command, KESL_SUB_CLOUD, buffer);
        if (result != KESL_NO_REPLY) break;
    }
    // The text is read even when every try failed; SendRequest has then left the buffer zeroed.
    text = CString(KeslReplyText(buffer, KESL_REPLY_BUFFER_SIZE).c_str());
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Texts and addresses

bool KeslIsSafeValue(const CString &value)
{
    // CR separates login fields and LF separates cloud fields, so a value holding either, or a
    // NUL, could add or shift fields and is refused.
    for (wchar_t c : value.view())
        if (c == L'\r' || c == L'\n' || c == L'\0') return false;
    return true;
}

std::optional<CString> KeslLoginText(const CString &user, const CString &password)
{
    if (!KeslIsSafeValue(user) || !KeslIsSafeValue(password)) return std::nullopt;
    // For example, user "admin" and password "pw" give "admin\rpw".
    return user + L"\r" + password;
}

std::optional<CString> KeslWifiText(const CString &ssid, const CString &password)
{
    // Wi-Fi credentials use the same CR-separated form, with the SSID as the first field.
    return KeslLoginText(ssid, password);
}

std::optional<CString> KeslRenameText(const CString &name)
{
    if (!KeslIsSafeValue(name)) return std::nullopt;
    return CString(L"dev_name ") + name;
}

std::optional<CString> KeslRegisterText(const CString &user, const CString &account, const CString &password)
{
    if (!KeslIsSafeValue(user) || !KeslIsSafeValue(account) || !KeslIsSafeValue(password)) return std::nullopt;
    // Each of the four fields ends with LF, so the text holds exactly four LFs;
    // KeslTextFitsRequest checks for this.
    return L"REGISTER\nUSERNAME:" + user + L"\nACCOUNT:" + account + L"\nPASSWORD:" + password + L"\n";
}

std::optional<CString> KeslBindText(const CString &user, const CString &password, const CString &deviceName)
{
    if (!KeslIsSafeValue(user) || !KeslIsSafeValue(password) || !KeslIsSafeValue(deviceName)) return std::nullopt;
    return L"BIND\nUSERNAME:" + user + L"\nPASSWORD:" + password + L"\nDEVICENAME:" + deviceName + L"\n";
}

bool KeslTextFitsRequest(BYTE type, BYTE subType, const CString &text)
{
    // A NUL anywhere refuses the text for every type.
    if (Count(text, L'\0')) return false;
    const std::size_t cr = Count(text, L'\r'), lf = Count(text, L'\n');
    if (type == KESL_TYPE_RENAME) return cr == 0 && lf == 0;
    // Types other than rename and config are not checked beyond the NUL rule.
    if (type != KESL_TYPE_CONFIG) return true;
    switch (subType) {
    case KESL_SUB_LOGIN:
    case KESL_SUB_WIFI_SET:
    case KESL_SUB_WIFI_CHECK:
        // Exactly one CR and no LF fits "user\rpassword"; a password that holds a CR gives two and
        // is refused.
        return cr == 1 && lf == 0;
    case KESL_SUB_CLOUD:
        // Only REGISTER and BIND texts must have four LFs, no CR and a final LF; other cloud texts
        // pass.
        if (StartsWith(text, L"REGISTER\n") || StartsWith(text, L"BIND\n"))
            return cr == 0 && lf == 4 && text.view().back() == L'\n';
        return true;
    default:
        return true;
    }
}

std::optional<in_addr> KeslCameraAddress(const CString &text)
{
    if (text.GetLength() < 7 || text.GetLength() > 15) return std::nullopt;
    std::string narrow;
    for (wchar_t c : text.view()) {
        // Only digits and dots pass, so narrowing each character loses nothing. inet_pton then
        // rejects malformed dotted quads.
        if ((c < L'0' || c > L'9') && c != L'.') return std::nullopt;
        narrow += static_cast<char>(c);
    }
    in_addr address{};
    if (inet_pton(AF_INET, narrow.c_str(), &address) != 1) return std::nullopt;
    const std::uint32_t h = ntohl(address.s_addr);
    const std::uint32_t first = h >> 24;
    if (first == 0 || first >= 224) return std::nullopt; // "this network", multicast, reserved, broadcast
    for (const LocalAddress &local : AdapterAddresses()) {
        if (!Usable(local)) continue;
        const std::uint32_t mask = HostOrder(local.mask);
        if (mask >= 0xfffffffeu) continue; // /31 and /32 have no network or broadcast address
        if ((h & mask) != (HostOrder(local.address) & mask)) continue;
        const std::uint32_t host = h & ~mask;
        if (host == 0 || host == ~mask) return std::nullopt;
    }
    return address;
}

HANDLE KeslStartWorker(LPTHREAD_START_ROUTINE routine, LPVOID parameter, bool markBusy, HANDLE *keep)
{
    DWORD threadId = 0;
    // The thread is created suspended so that its g_marks entry, and the global busy handle, are
    // set before the worker's first TakeMark.
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, CREATE_SUSPENDED, &threadId);
    if (!thread) return nullptr;
    {
        std::lock_guard lock(g_markLock);
        // A null entry tells TakeMark the worker has no mark, so its ReleaseMark leaves the global
        // handle alone.
        g_marks[threadId] = markBusy ? thread : nullptr;
    }
    if (markBusy) g_hKeslWorker.store(thread);
    ResumeThread(thread);
    // With keep, the caller owns the handle; otherwise it is closed here after the thread resumes.
    if (keep) *keep = thread;
    else CloseHandle(thread);
    return thread;
}

// ---------------------------------------------------------------------------
// The client object

NasKESL::NasKESL()
{
    // A UDP socket with broadcast enabled for the search and address reuse enabled for the search
    // port.
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    const BOOL on = TRUE;
    if (m_socket != INVALID_SOCKET) {
        setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on);
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    }
    // Defaults are to receive on the search port at any address and to broadcast to the camera
    // port; SendRequest and SearchThread overwrite parts of these before use.
    m_localAddr.sin_family = AF_INET;
    m_localAddr.sin_port = htons(KESL_SEARCH_PORT);
    m_localAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    m_targetAddr.sin_family = AF_INET;
    m_targetAddr.sin_port = htons(KESL_CAMERA_PORT);
    m_targetAddr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    m_replySourceAddr.sin_family = AF_INET;
    m_replySourceAddr.sin_port = htons(KESL_CAMERA_PORT);
    m_replySourceAddr.sin_addr.s_addr = htonl(INADDR_ANY);
}

NasKESL::~NasKESL()
{
    // When socket() failed, there is nothing to shut down or close.
    if (m_socket == INVALID_SOCKET) return;
    shutdown(m_socket, SD_BOTH);
    closesocket(m_socket);
}

int NasKESL::InitSockets()
{
    WSADATA data;
    // Returns 1 only when Winsock grants version 2.2; any other version is released again with
    // WSACleanup and gives 0.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        WSACleanup();
        return 0;
    }
    return 1;
}

int NasKESL::IsInLocalSubnet(const char *address)
{
    // Returns 1 when the address shares a network with any usable adapter under that adapter's
    // mask. Unlike KeslCameraAddress, this excludes no mask size.
    if (!address) return 0;
    const std::uint32_t h = HostOrder(address);
    for (const LocalAddress &local : AdapterAddresses()) {
        if (!Usable(local)) continue;
        const std::uint32_t mask = HostOrder(local.mask);
        if ((h & mask) == (HostOrder(local.address) & mask)) return 1;
    }
    return 0;
}

int NasKESL::ReceiveReply(BYTE *buffer, int seconds)
{
    // A time-out and a select error both read as KESL_NO_REPLY.
    if (WaitReadable(m_socket, seconds) <= 0) return KESL_NO_REPLY;
    sockaddr_in from{};
    int fromLen = sizeof from;
    const int n = recvfrom(m_socket, reinterpret_cast<char *>(buffer), static_cast<int>(KESL_REPLY_BUFFER_SIZE), 0,
                           reinterpret_cast<sockaddr *>(&from), &fromLen);
    // The sender is stored in m_targetAddr whenever a datagram came, including one cut to the
    // buffer (WSAEMSGSIZE), where n is SOCKET_ERROR. SendRequest compares this sender with the
    // camera's address.
    if (n != SOCKET_ERROR || WSAGetLastError() == WSAEMSGSIZE) m_targetAddr = from;
    return n;
}

int NasKESL::SendRequest(BYTE type, const CString &cameraIp, const CString &payload, BYTE subType, BYTE *replyBuffer)
{
    // The caller's buffer is zeroed before any check, so every refusal leaves it empty.
    if (replyBuffer) std::memset(replyBuffer, 0, KESL_REPLY_BUFFER_SIZE);
    const std::optional<in_addr> camera = KeslCameraAddress(cameraIp);
    // A refused address or text returns KESL_NO_REPLY without sending anything, and so does a
    // missing payload key.
    if (!camera || !KeslTextFitsRequest(type, subType, payload)) return KESL_NO_REPLY;
    const std::optional<KeslKey> key = corvex::Settings::Get().PayloadKey();
    if (!key) return KESL_NO_REPLY;

    if (subType != KESL_SUB_LOGIN && !g_strCameraPassword.IsEmpty()) {
        // The camera wants a login before each command; its answer does not
        // decide the command's.
        if (auto login = KeslLoginText(DefaultUserName(), g_strCameraPassword))
            SendRequest(KESL_TYPE_CONFIG, cameraIp, *login, KESL_SUB_LOGIN, nullptr);
    }

    // The payload is narrowed to ANSI before the datagram is built.
    const std::vector<BYTE> datagram = KeslBuildRequest(type, subType, WideToAnsi(payload.view()), *key);
    // Each call uses a fresh client whose socket closes on return. Port 0 binds a free port, so
    // the reply arrives on this socket rather than on the search port.
    NasKESL client;
    client.m_targetAddr.sin_addr = *camera;
    client.m_localAddr.sin_port = 0;
    bind(client.m_socket, reinterpret_cast<const sockaddr *>(&client.m_localAddr), sizeof client.m_localAddr);
    const int sent = sendto(client.m_socket, reinterpret_cast<const char *>(datagram.data()),
                            static_cast<int>(datagram.size()), 0,
                            reinterpret_cast<const sockaddr *>(&client.m_targetAddr), sizeof client.m_targetAddr);
    if (sent <= 0) return KESL_NO_REPLY;

    // Without a caller buffer, the reply is read into this local buffer and only its reply info is
    // returned.
    BYTE own[KESL_REPLY_BUFFER_SIZE] = {};
    BYTE *buffer = replyBuffer ? replyBuffer : own;
    const int n = client.ReceiveReply(buffer, ReplyWaitSeconds(type, subType, payload));
    // Only a whole header from the camera's own address is its reply.
    if (n < static_cast<int>(KESL_HEADER_SIZE) || client.m_targetAddr.sin_addr.s_addr != camera->s_addr) {
        // A rejected reply leaves the buffer zeroed, as if nothing had come.
        std::memset(buffer, 0, KESL_REPLY_BUFFER_SIZE);
        return KESL_NO_REPLY;
    }
    if (replyBuffer) {
        // PktLength bytes of what was received, a last partial block read
        // whole within the zeroed buffer; nothing undecrypted stays.
        const KeslPayload reply =
            KeslDecryptReply(replyBuffer, KESL_REPLY_BUFFER_SIZE, static_cast<std::size_t>(n), *key);
        std::memset(replyBuffer + KESL_HEADER_SIZE + reply.plain, 0, KESL_MAX_PAYLOAD - reply.plain);
    }
    // The result is KeslReplyInfo over the first n bytes; for the local buffer, the payload is
    // left undecrypted.
    return KeslReplyInfo(buffer, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------
// Search

int NasKESL::BroadcastSearch(const std::vector<BYTE> &datagram)
{
    const BOOL on = TRUE;
    // Broadcast is enabled again, and the bind puts the socket on the adapter address SearchThread
    // chose, at the search port.
    setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on);
    bind(m_socket, reinterpret_cast<const sockaddr *>(&m_localAddr), sizeof m_localAddr);
    int result = 0;
    // KESL_SEARCH_BROADCASTS copies are sent. A failed send returns the Winsock error code;
    // otherwise the last byte count is returned.
    for (int i = 0; i < KESL_SEARCH_BROADCASTS; ++i) {
        result = sendto(m_socket, reinterpret_cast<const char *>(datagram.data()), static_cast<int>(datagram.size()),
                        0, reinterpret_cast<const sockaddr *>(&m_targetAddr), sizeof m_targetAddr);
        if (result == SOCKET_ERROR) return WSAGetLastError();
    }
    return result;
}

int NasKESL::CollectSearchReplies(NasKESL &client, BYTE *buffer)
{
    // Without a key, replies are still read, but none is accepted.
    const std::optional<KeslKey> key = corvex::Settings::Get().PayloadKey();
    int last = 0;
    for (int pass = 0; pass < KESL_SEARCH_PASSES; ++pass) {
        // Each pass waits two seconds, and the first silence ends the collection with 0, even with
        // passes left.
        if (WaitReadable(client.m_socket, kReplyWaitSeconds) <= 0) return 0;
        std::memset(buffer, 0, KESL_REPLY_BUFFER_SIZE);
        sockaddr_in from{};
        int fromLen = sizeof from;
        last = recvfrom(client.m_socket, reinterpret_cast<char *>(buffer), static_cast<int>(KESL_REPLY_BUFFER_SIZE), 0,
                        reinterpret_cast<sockaddr *>(&from), &fromLen);
        // A longer datagram was cut to the buffer: judge what we have.
        std::size_t received = 0;
        if (last >= 0) received = static_cast<std::size_t>(last);
        else if (WSAGetLastError() == WSAEMSGSIZE) received = KESL_REPLY_BUFFER_SIZE;
        // An empty datagram, or a receive error other than truncation, is passed over and uses up
        // a pass.
        if (received == 0) continue;
        client.m_replySourceAddr = from;
        if (!key || received <= KESL_HEADER_SIZE) continue; // a header alone is no camera

        // PktLength bytes of what came, a last partial block read whole
        // within the zeroed buffer; nothing undecrypted stays.
        const std::size_t plain = KeslDecryptReply(buffer, KESL_REPLY_BUFFER_SIZE, received, *key).plain;
        std::memset(buffer + KESL_HEADER_SIZE + plain, 0, KESL_MAX_PAYLOAD - plain);
        const BYTE *payload = buffer + KESL_HEADER_SIZE;
        // A reply is kept only when it has the search packet id, a reply info of 0, and a plain
        // payload with a nonzero first byte. That first byte is what marks a table slot as used.
        if (KeslPktId(buffer, received) != KESL_SEARCH_PKTID || KeslReplyInfo(buffer, received) != 0 || plain == 0 ||
            payload[0] == 0)
            continue;

        int slot = 0;
        bool repeat = false;
        // Slots fill from the front, so the scan stops at the first empty slot. A record whose
        // first KESL_DEVICE_RECORD_SIZE bytes equal a stored one is a repeat, for example from
        // another broadcast.
        for (; slot < KESL_MAX_DEVICES && g_keslDevices[slot].data[0] != 0; ++slot) {
            if (std::memcmp(g_keslDevices[slot].data, payload, KESL_DEVICE_RECORD_SIZE) == 0) {
                repeat = true;
                break;
            }
        }
        // Repeats are dropped, and so are new cameras once all KESL_MAX_DEVICES slots are full.
        if (repeat || slot == KESL_MAX_DEVICES) continue;
        std::memcpy(g_keslDevices[slot].data, payload, KESL_DEVICE_RECORD_SIZE);
        ++g_nKeslDevices;
        const std::string text = KeslReplyText(buffer, KESL_HEADER_SIZE + plain);
        // wParam is the new count. lParam points to text that lives until this pass ends, which is
        // enough because Report sends synchronously.
        Report(g_pCameraListPage, WM_KESL_DEVICE_FOUND, static_cast<WPARAM>(g_nKeslDevices),
               reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Returns the last recvfrom result when every pass was used.
    return last;
}

DWORD NasKESL::SearchThread(LPVOID page)
{
    HANDLE mine = TakeMark();
    CWnd *asking = static_cast<CWnd *>(page);
    // The table is cleared first, so this search counts its cameras from 1.
    std::memset(g_keslDevices, 0, sizeof g_keslDevices);
    g_nKeslDevices = 0;

    bool allocFailed = false;
    const std::vector<LocalAddress> addresses = AdapterAddresses(&allocFailed);
    // A failed allocation leaves no addresses, so the search ends as KESL_SEARCH_NO_ADDRESS.
    if (allocFailed) std::fputs("Error allocating memory needed to call GetAdaptersinfo\n", stdout);

    std::string keyError;
    const std::optional<KeslKey> key = corvex::Settings::Get().PayloadKey(&keyError);
    // Without a payload key, nothing is sent and no address is visited, so the status is also
    // KESL_SEARCH_NO_ADDRESS.
    if (!key) std::fprintf(stderr, "%s\n", keyError.c_str());

    bool sawAddress = false;
    if (key) {
        const std::vector<BYTE> datagram = KeslBuildSearchRequest(*key);
        for (const LocalAddress &local : addresses) {
            if (!Usable(local)) continue;
            sawAddress = true;
            // Each usable address gets its own client, whose socket binds that address at the
            // search port before broadcasting; replies are read from the same socket.
            NasKESL client;
            client.m_localAddr.sin_addr.s_addr = inet_addr(local.address.c_str());
            client.m_localAddr.sin_port = htons(KESL_SEARCH_PORT);
            client.m_pOwnerPage = asking;
            client.BroadcastSearch(datagram);
            BYTE buffer[KESL_REPLY_BUFFER_SIZE] = {};
            CollectSearchReplies(client, buffer);
        }
    }

    // KESL_SEARCH_FOUND requires slot 0 to be filled, meaning at least one camera was accepted.
    const KeslSearchStatus status = !sawAddress                      ? KESL_SEARCH_NO_ADDRESS
                                    : g_keslDevices[0].data[0] != 0 ? KESL_SEARCH_FOUND
                                                                      : KESL_SEARCH_NO_CAMERA;
    // The final report goes to the asking page with wParam 0; device reports go to the camera list
    // page with the count.
    Report(asking, WM_KESL_DEVICE_FOUND, 0, status);
    // The table is cleared before the busy mark, so that a search started
    // next finds it empty and keeps what it fills.
    std::memset(g_keslDevices, 0, sizeof g_keslDevices);
    g_nKeslDevices = 0;
    ReleaseMark(mine);
    return 0;
}

// ---------------------------------------------------------------------------
// Request workers

DWORD NasKESL::RequestThread(LPVOID)
{
    HANDLE mine = TakeMark();
    // The block is copied so the page may refill g_keslRequest afterwards; the reply buffer
    // pointer is still shared.
    const KeslRequestBlock request = g_keslRequest;
    int result = KESL_NO_REPLY;
    // Any result other than KESL_NO_REPLY, errors included, ends the tries.
    for (int i = 0; i < kRequestTries && result == KESL_NO_REPLY; ++i)
        result = SendRequest(static_cast<BYTE>(request.nType), g_strCameraIp, request.strPayload,
                             static_cast<BYTE>(request.nSubType), request.pReplyBuffer);

    const DWORD tick = g_dwLoginTick.load();
    if (tick != 0) {
        // For example, with tick 1000 and a current count of 1120, elapsed is 120, so the worker
        // sleeps 180 ms.
        const DWORD elapsed = GetTickCount() - tick; // unsigned: the wrap of the counter does no harm
        if (elapsed < kLoginFloorMs) Sleep(kLoginFloorMs - elapsed);
        g_dwLoginTick.store(0);
    }
    // PostMessage returns at once; only the result travels, in wParam.
    if (request.pPage) request.pPage->PostMessage(WM_KESL_REQUEST_DONE, AsWParam(result), 0);
    ReleaseMark(mine);
    return 1;
}

DWORD NasKESL::WifiConfigThread(LPVOID parameter)
{
    HANDLE mine = TakeMark();
    // The text is copied at once. A null parameter gives an empty text, which has no CR and is
    // therefore refused with KESL_NO_REPLY.
    const CString payload = parameter ? *static_cast<const CString *>(parameter) : CString();
    int result = SendRequest(KESL_TYPE_CONFIG, g_strCameraIp, payload, KESL_SUB_WIFI_SET, nullptr);
    // A nonzero answer to the set request is reported at once with lParam 0, and no checks follow.
    if (result != 0) {
        Report(g_pConnectPage, WM_KESL_WIFI_RESULT, AsWParam(result), 0);
    } else {
        bool connected = false;
        // The checks send the same payload and take at least twenty seconds when all ten run. The
        // last check's result is reported, with lParam 1 only when a check answered 0.
        for (int i = 0; i < kWifiChecks && !connected; ++i) {
            Sleep(kWifiCheckPauseMs);
            result = SendRequest(KESL_TYPE_CONFIG, g_strCameraIp, payload, KESL_SUB_WIFI_CHECK, nullptr);
            connected = result == 0;
        }
        Report(g_pConnectPage, WM_KESL_WIFI_RESULT, AsWParam(result), connected ? 1 : 0);
    }
    ReleaseMark(mine);
    return 1;
}

DWORD NasKESL::InternetCheckThread(LPVOID page)
{
    HANDLE mine = TakeMark();
    CWnd *target = static_cast<CWnd *>(page);
    int result = KESL_NO_REPLY;
    bool done = false;
    // For example, answers 0, 0 end at the second request with 0, and answers 1, 2 end at the
    // second request with 2.
    for (int n = 1; n <= kInternetRequests && !done; ++n) {
        result = SendRequest(KESL_TYPE_CONFIG, g_strCameraIp, CString(), KESL_SUB_INTERNET_STATUS, nullptr);
        if (result == kInternetReachable) {
            done = true;
        } else if (result == 0) {
            // The first 0 may come before the camera has looked: ask again.
            done = n > 1;
        } else if (result != KESL_NO_REPLY && n < kInternetRequests) {
            Sleep(kInternetPauseMs);
        }
    }
    // Whatever the last answer was, it is the reported result.
    Report(target, WM_KESL_STATUS_RESULT, AsWParam(result), 0);
    ReleaseMark(mine);
    return 1;
}

DWORD NasKESL::CloudAccountThread(LPVOID parameter)
{
    // The cloud account page starts this worker without a busy mark of its own.
    HANDLE mine = TakeMark();
    // The block and its strings are copied at once; a null pointer gives an empty value.
    const KeslCloudRequest request = parameter ? *static_cast<const KeslCloudRequest *>(parameter) : KeslCloudRequest{};
    const CString account = request.pstrAccount ? *request.pstrAccount : CString();
    const CString password = request.pstrPassword ? *request.pstrPassword : CString();
    const CString userName = request.pstrUserName ? *request.pstrUserName : CString();
    BYTE buffer[KESL_REPLY_BUFFER_SIZE] = {};
    CString text;
    int value = KESL_NO_REPLY; // no command for an unknown mode
    // Mode 2 binds straight away; mode 1 binds only when the sign-up is not refused.
    bool bind = request.nMode == 2;

    if (request.nMode == 1) {
        const std::optional<CString> command = KeslRegisterText(userName, account, password);
        const int result = command ? SendCloudCommand(*command, buffer, text) : KESL_NO_REPLY;
        // A value from KeslCloudSignUpResult is reported as it is, and no bind is sent.
        const std::optional<int> refused = KeslCloudSignUpResult(result, text.view());
        if (refused) value = *refused;
        else bind = true;
    }
    if (bind) {
        const std::optional<CString> command =
            KeslBindText(request.nMode == 1 ? userName : account, password, g_strCameraName);
        const int result = command ? SendCloudCommand(*command, buffer, text) : KESL_NO_REPLY;
        value = KeslCloudBindResult(result, text.view());
    }
    // wParam names the page, and lParam carries the value, which is KESL_NO_REPLY for an unknown
    // mode.
    Report(request.pPage, WM_KESL_CLOUD_RESULT, KESL_CLOUD_PAGE_ID, static_cast<LPARAM>(value));
    ReleaseMark(mine);
    return 1;
}

// NasKESL: the wizard's KESL client (one UDP socket, one request and its
// reply) and the worker threads that the pages start: the camera search, the
// single request, the Wi-Fi set-up, the internet check and the cloud account
// commands. Workers report to the pages with the WM_KESL_* messages below.
//
// Starting a worker: fill the parameter block, then KeslStartWorker (or, by
// hand: CreateThread suspended, store the handle in g_hKeslWorker, resume it,
// close the handle). A worker clears g_hKeslWorker as its last step, but only
// while it still holds that worker's own mark, never a later worker's.
#pragma once

#include <optional>
#include <vector>

#include "common/kesl_wire.h"
#include "windows/platform/afxwin.h"
#include "windows/platform/atlstr.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/winsock2.h"

// Worker result messages.
//
// WM_KESL_DEVICE_FOUND (sent): to the camera list page for each new camera,
//   wParam = cameras so far (1 to 32), lParam = its device information text
//   (const char *, 8-bit, valid while the message is handled); to the page
//   that asked for the search at its end, wParam = 0, lParam =
//   KeslSearchStatus.
// WM_KESL_STATUS_RESULT (sent): internet check, wParam = 2 reachable, 0 not,
//   KESL_NO_REPLY or another status; lParam = 0.
// WM_KESL_WIFI_RESULT (sent): wParam = result of the Wi-Fi set-up or of the
//   last check; lParam = 1 when a check answered 0, else 0.
// WM_KESL_CLOUD_RESULT (sent): wParam = 263 (the cloud account page), lParam
//   = 0 success, KESL_NO_REPLY, a ReplyInfo or a KeslCloudStatus.
// WM_KESL_REQUEST_DONE (posted): wParam = the request's result, lParam = 0.
// Results travel as int in the WPARAM/LPARAM: read them back with (int).
inline constexpr UINT WM_KESL_DEVICE_FOUND = WM_USER + 4142;
inline constexpr UINT WM_KESL_STATUS_RESULT = WM_USER + 4145;
inline constexpr UINT WM_KESL_WIFI_RESULT = WM_USER + 4146;
inline constexpr UINT WM_KESL_CLOUD_RESULT = WM_USER + 4147;
inline constexpr UINT WM_KESL_REQUEST_DONE = WM_USER + 4149;

// End status of a search.
enum KeslSearchStatus {
    KESL_SEARCH_NO_ADDRESS = 0, // no usable local IPv4 address
    KESL_SEARCH_NO_CAMERA = 1,  // no camera answered
    KESL_SEARCH_FOUND = 2,      // at least one camera was found
};

// wParam of WM_KESL_CLOUD_RESULT: the cloud account page's dialog template id.
inline constexpr WPARAM KESL_CLOUD_PAGE_ID = 263;

inline constexpr int KESL_SEARCH_BROADCASTS = 10;
inline constexpr int KESL_SEARCH_PASSES = 20;
inline constexpr int KESL_DEVICE_RECORD_SIZE = 100;

class NasKESL {
public:
    NasKESL();
    ~NasKESL();
    NasKESL(const NasKESL &) = delete;
    NasKESL &operator=(const NasKESL &) = delete;

    // Starts Winsock 2.2: 1 when 2.2 was granted, else 0 (Winsock is then
    // shut down again when it had started).
    static int InitSockets();

    // 1 when the 8-bit IPv4 text lies in the subnet of an IPv4 address of a
    // local adapter, else 0.
    static int IsInLocalSubnet(const char *address);

    // Waits up to `seconds` for a datagram and reads at most 1052 bytes of it
    // into buffer; the sender goes to the target address. KESL_NO_REPLY on a
    // time-out or wait error, else what recvfrom returned (count, or -1).
    int ReceiveReply(BYTE *buffer, int seconds);

    // Sends one request to the camera and waits for its reply: KESL_NO_REPLY,
    // or the reply's ReplyInfo. With a reply buffer (1052 bytes) the reply is
    // left there with its received payload decrypted; a try without a reply
    // leaves it zeroed. Before every request but a login, a login with the
    // default user name and g_strCameraPassword goes first when that is set.
    // Nothing is sent to an address that is not a unicast IPv4 address of a
    // camera, nor a text whose values would add lines or fields to it.
    static int SendRequest(BYTE type, const CString &cameraIp, const CString &payload, BYTE subType,
                           BYTE *replyBuffer);

    // Binds to the local address and sends the search datagram ten times to
    // 255.255.255.255:1068: the last send's count, or at the first failed
    // send the system's error code.
    int BroadcastSearch(const std::vector<BYTE> &datagram);
    // Reads up to 20 datagrams on the client's socket and reports each new
    // camera; 0 when a 2 s wait passed silent, else the last read's result.
    static int CollectSearchReplies(NasKESL &client, BYTE *buffer);

    // Worker thread routines.
    // SearchThread: parameter = CWnd * of the page that asked; returns 0.
    static DWORD SearchThread(LPVOID page);
    // RequestThread: sends g_keslRequest; returns 1.
    static DWORD RequestThread(LPVOID unused);
    // WifiConfigThread: parameter = const CString * holding SSID, CR, Wi-Fi
    // password (KeslWifiText), kept alive by the page until the result.
    static DWORD WifiConfigThread(LPVOID payload);
    // InternetCheckThread: parameter = CWnd * of the page to report to.
    static DWORD InternetCheckThread(LPVOID page);
    // CloudAccountThread: parameter = KeslCloudRequest * (g_keslCloudRequest).
    static DWORD CloudAccountThread(LPVOID request);

    SOCKET m_socket = INVALID_SOCKET;
    sockaddr_in m_localAddr{};
    sockaddr_in m_targetAddr{};
    sockaddr_in m_replySourceAddr{};
    CWnd *m_pOwnerPage = nullptr;
};

// Starts a worker: created suspended, its handle stored in g_hKeslWorker when
// markBusy (every worker but the cloud account's), then resumed; the handle
// is closed at once, unless `keep` asks for it (to wait for the thread; the
// caller closes it then). Returns the handle value, or null.
HANDLE KeslStartWorker(LPTHREAD_START_ROUTINE routine, LPVOID parameter, bool markBusy = true,
                       HANDLE *keep = nullptr);

// KESL texts. A value that holds CR, LF or NUL would add lines or fields to
// the camera's command: the forms below give nullopt for it, and SendRequest
// refuses a text whose lines do not match its kind.
bool KeslIsSafeValue(const CString &value);
std::optional<CString> KeslLoginText(const CString &user, const CString &password);          // "%s\r%s"
std::optional<CString> KeslWifiText(const CString &ssid, const CString &password);           // "%s\r%s"
std::optional<CString> KeslRenameText(const CString &name);                                  // "dev_name %s"
std::optional<CString> KeslRegisterText(const CString &user, const CString &account, const CString &password);
std::optional<CString> KeslBindText(const CString &user, const CString &password, const CString &deviceName);
bool KeslTextFitsRequest(BYTE type, BYTE subType, const CString &text);

// The camera's address as a unicast IPv4 address (network order) that a
// request may go to: dotted decimal, not 0.x, broadcast, multicast or
// reserved, nor the network or broadcast address of a local subnet.
std::optional<in_addr> KeslCameraAddress(const CString &text);

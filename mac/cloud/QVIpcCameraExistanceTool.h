// QVIpcCameraExistanceTool: finds the chosen camera again on the local
// network by its MAC address and, given the camera's credentials, logs in to
// it at the address it answered from.
//
// A caller makes one tool for one operation on its own worker thread, over
// the application's one QVKesl client, and drops it afterwards. Every step
// runs on the calling thread and blocks it; the tool takes no lock and reads
// (and drops) every datagram that reaches the client's socket meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

// What the camera tools (the finder and the rename tool) share: which
// datagram is a camera's answer, and which local networks a camera may be in.
namespace qvipc {

using Clock = std::chrono::steady_clock;

// One local IPv4 interface address with its mask, host byte order.
struct LocalSubnet {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// The IPv4 addresses and masks of the interfaces that are up (loopback
// excepted), from the SystemConfiguration stand-in's network state.
std::vector<LocalSubnet> LocalSubnets();

// YES when the text is a dotted IPv4 unicast address inside one of the
// subnets: not the interface's own address, not the subnet's network or
// broadcast address, not 0/8, loopback, multicast or 255.255.255.255.
BOOL IsUnicastInSubnets(const NSString &ip, const std::vector<LocalSubnet> &subnets);

// YES when the text holds CR, LF or NUL: such a text never goes into a KESL
// request, whose texts are separated by CR and read as C texts.
BOOL HasLineBreakOrNul(const NSString &text);

// The milliseconds left until the deadline (0 when it has passed).
std::int64_t MillisecondsLeft(Clock::time_point deadline);

// Waits for the camera's answer to a request of this type and subtype: a
// datagram from the address asked (its text compared as the client does),
// holding at least the 28-byte header, with Code 2 and the request's type and
// subtype. Anything else is dropped and the wait goes on, never past the
// deadline. nullptr when the deadline passes or a receive fails; the client's
// status then says which. With strayEnds, a datagram from another sender
// ends the wait at once: nullptr with the client's status 8.
QVKeslDeviceInfoRef WaitForAnswer(QVKesl &kesl, const NSString &ip, int type, int subType,
                                  Clock::time_point deadline, bool strayEnds = false);

// ReplyInfo of an answer's datagram (byte 3 of "rawData"); -1 without one.
int ReplyInfoOf(const QVKeslDeviceInfoRef &answer);

// A search answer fit to name a camera: parsed without error (status 0), a
// search answer by its header, a real MAC (not "Unknown", not
// FF-FF-FF-FF-FF-FF), and an address that is the sender's own and a unicast
// address inside a local subnet.
BOOL IsUsableSearchAnswer(const QVKesl &kesl, const QVKeslDeviceInfoRef &answer,
                          const std::vector<LocalSubnet> &subnets);

// One search pass: sends a search request, then hands each usable answer
// (IsUsableSearchAnswer, against the local subnets at the pass's start) to
// the caller, in the order they come. The pass ends at the deadline or at
// the first wait of waitMs that brings nothing (or whose receive fails).
void SearchPass(QVKesl &kesl, Clock::duration limit, std::int64_t waitMs,
                const std::function<void(const QVKeslDeviceInfoRef &answer)> &usable);

// YES when the text has UTF-8 bytes (nil has none) and they fit the client's
// payload limit: the one rule for every text a request carries.
BOOL FitsPayload(const NSString &text);

// Sends the UTF-8 bytes of the text as the payload of one request to the
// address; NO (and nothing sent) when the address is nil or empty (never the
// broadcast) or the text does not fit (FitsPayload); NO when the send
// fails.
BOOL SendText(QVKesl &kesl, const NSString &ip, const NSString &text, int type, int subType);

// KESL types and subtypes of the wizard's requests (for WaitForAnswer).
inline constexpr int kTypeConfig = 3;
inline constexpr int kTypeRename = 1;
inline constexpr int kSubRename = 0x00; // with kTypeRename
inline constexpr int kSubLogin = 0x11;
inline constexpr int kSubSearch = 0x12;
inline constexpr int kSubWifiScan = 0x13;
inline constexpr int kSubWifiSet = 0x14;
inline constexpr int kSubCloud = 0x15;
inline constexpr int kSubInternet = 0x1b;
inline constexpr int kSubWifiCheck = 0x1c;

} // namespace qvipc

class QVIpcCameraExistanceTool : public NSObject {
public:
    // Search passes, each ending at its first silent 500 ms wait or at its
    // deadline; login tries of 500 ms each; the drain after the login. The
    // pass and drain deadlines hold against a sender that never lets 500 ms
    // go by without a datagram: without them such a flood would hold the
    // caller's thread (and the blocked window) for as long as it lasts.
    static constexpr int kSearchPasses = 10;
    static constexpr std::int64_t kSearchWaitMs = 500;
    static constexpr std::chrono::milliseconds kSearchPassLimit{3000};
    static constexpr int kLoginTries = 10;
    static constexpr std::int64_t kLoginWaitMs = 500;
    static constexpr std::int64_t kDrainWaitMs = 500;
    static constexpr std::chrono::milliseconds kDrainLimit{2000};

    // init: no client, no credentials.
    QVIpcCameraExistanceTool();
    // initWithKesl:
    explicit QVIpcCameraExistanceTool(std::shared_ptr<QVKesl> kesl);
    static std::shared_ptr<QVIpcCameraExistanceTool> initWithKesl(std::shared_ptr<QVKesl> kesl)
    {
        return std::make_shared<QVIpcCameraExistanceTool>(std::move(kesl));
    }
    ~QVIpcCameraExistanceTool() override;

    // Keeps the client; nil leaves the one the tool has.
    void setKesl(std::shared_ptr<QVKesl> kesl);
    std::shared_ptr<QVKesl> kesl() const { return _kesl; }

    // setUsername:password: a user name that is not a valid text leaves the
    // tool without one; a password that is not valid is stored as "".
    void setUsernamePassword(const NSString &username, const NSString &password);
    NSString username() const { return _username; }
    NSString password() const { return _password; }

    // deviceInfoWithMacAddress: the record of the camera's search answer, or
    // nil. With a user name and a password the tool logs in to the answer's
    // address and gives nil when that fails. Blocks for the whole operation,
    // half a second at the very least.
    QVKeslDeviceInfoRef deviceInfoWithMacAddress(const NSString &mac);

    // The MAC as the tool compares it: upper case, ":" turned into "-".
    static NSString comparisonFormOfMac(const NSString &mac);

    const char *className() const override { return "QVIpcCameraExistanceTool"; }

private:
    // One search pass: the last usable answer with the wanted MAC, or nil.
    QVKeslDeviceInfoRef _getDeviceInfoWithMacAddress(const NSString &mac);
    // The login at the address: YES when the camera's answer has ReplyInfo 0.
    BOOL _loginWithIPAddress(const NSString &ip);

    std::shared_ptr<QVKesl> _kesl;
    NSString _username;
    NSString _password;
};

// The login page's rules without views: the credential input rules, the
// verdict of a default-credential probe exchange, the verdict of a login
// run, and the wait for one camera's answer that both pages use.
//
// Everything here is plain data in, plain data out (or one KESL exchange),
// so that the page and its worker threads stay thin and the rules can be
// tested by table.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

// KESL request kinds that the login and connection pages send (all Type 3),
// as the camera tools name them.
inline constexpr int kQVKeslTypeConfig = qvipc::kTypeConfig;
inline constexpr int kQVKeslSubTypeLogin = qvipc::kSubLogin;
inline constexpr int kQVKeslSubTypeSearch = qvipc::kSubSearch;
inline constexpr int kQVKeslSubTypeWifiScan = qvipc::kSubWifiScan;
inline constexpr int kQVKeslSubTypeWifiSet = qvipc::kSubWifiSet;
inline constexpr int kQVKeslSubTypeInternet = qvipc::kSubInternet;
inline constexpr int kQVKeslSubTypeWifiCheck = qvipc::kSubWifiCheck;

// The user name and password limits of the credential fields (UTF-16 units).
inline constexpr NSUInteger kQVLoginUserNameMax = 14;
inline constexpr NSUInteger kQVLoginPasswordMax = 31;
inline constexpr NSUInteger kQVLoginPasswordMin = 5;

// The factory-default credential: the camera.default_credential setting,
// used as both user name and password.
NSString QVIpcDefaultCredential();

// The "%@\r%@" payload text of a login or Wi-Fi set request.
NSString QVIpcJoinWithCarriageReturn(const NSString &first, const NSString &second);

// The credential fields as the input rules see them, and what the rules
// leave behind.
struct QVIpcCredentialState {
    NSString userName;     // text of the user-name field
    NSString password;     // text of the password field
    NSString lastUserName; // last accepted user name
    NSString lastPassword; // last accepted password
};

struct QVIpcCredentialVerdict {
    QVIpcCredentialState state; // the fields after the rules ran
    BOOL ok = NO;               // the credentials may be used (Next)
};

// The input rules of the credential fields. The user name must start with an
// ASCII letter, hold only ASCII letters and digits and have 1 to 14
// characters; the password has 5 to 31 characters and no CR, LF or NUL. A
// user name whose first character is not a letter empties the field; a user
// name or password that breaks another rule is set back to the last accepted
// text. The whole user name is checked on every edit.
QVIpcCredentialVerdict QVIpcApplyCredentialRules(const QVIpcCredentialState &in);

// The two flags of one default-credential probe exchange.
struct QVIpcProbeFlags {
    BOOL timedOut = YES;
    BOOL accepted = NO;
};

// The camera's verdict as the "LoginReply" record holds it: present, and
// both values 0 (accepted).
struct QVIpcLoginReply {
    BOOL present = NO;
    BOOL accepted = NO;
};
QVIpcLoginReply QVIpcReadLoginReply(const QVKeslDeviceInfoRef &answer);

// The flags of one probe exchange from the answer and the client's status.
QVIpcProbeFlags QVIpcProbeFlagsFor(const QVKeslDeviceInfoRef &answer, QVKeslStatus status);

// One answer and the client's status after the wait for it.
struct QVIpcReply {
    QVKeslDeviceInfoRef answer; // nil when nothing usable came
    QVKeslStatus status = QVKeslStatusNoResponce;
};

// Waits up to `wait` (steady clock) for the camera's answer to a request of
// Type 3 and `subType` (qvipc::WaitForAnswer: only a datagram from that
// address with a whole reply header of that kind counts; others are dropped
// and the wait goes on to the same deadline). The answer comes with status 0,
// or 6 when its payload failed to decrypt. Nothing by the deadline: nil,
// status 4; a receive failure: nil, status 1 or 2.
QVIpcReply QVIpcAwaitReply(QVKesl &kesl, const NSString &ip, int subType, std::chrono::milliseconds wait);

// Sends one request of Type 3 with the text's UTF-8 bytes as payload
// (qvipc::SendText). NO (nothing sent) without an address (nil or empty) or
// when the text does not fit the client's payload.
BOOL QVIpcSendText(QVKesl &kesl, const NSString &ip, int subType, const NSString &text);
// Sends one request of Type 3 with `count` zero bytes as payload.
void QVIpcSendZeros(QVKesl &kesl, const NSString &ip, int subType, std::size_t count);

// What one login run ends in.
enum class QVIpcLoginRunVerdict {
    NoAnswer, // nothing came: run again, or the camera is lost after the last run
    Refused,  // the camera refused the credentials, or the exchange failed
    Accepted, // ReplyInfo 0: find the camera again, then logged in
};

// The verdict of a login run from its last wait: by the last status alone.
QVIpcLoginRunVerdict QVIpcLoginRunVerdictFor(const QVIpcReply &last);

// The number of login runs before a silent camera counts as lost.
inline constexpr int kQVLoginRuns = 7;

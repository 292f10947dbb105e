// The connection page's rules without views: the Wi-Fi scan answer's network
// list, the input rules of the network and password fields, and the meaning
// of the camera's Wi-Fi check and internet check answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mac/flow/QVIpcLoginRules.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

// One network of a scan: its name and security text ("None": open).
struct QVIpcWifiNetwork {
    NSString name;
    NSString security;
};

// The security text of an open network.
inline constexpr char kQVWifiSecurityNone[] = "None";
// A Wi-Fi password holds at most 63 characters and, unless the network is
// open, at least 5 (UTF-16 units).
inline constexpr NSUInteger kQVWifiPasswordMax = 63;
inline constexpr NSUInteger kQVWifiPasswordMin = 5;

// The networks of a scan answer's text: the text ends at its first NUL (the
// zero bytes that pad the payload); entries are separated by CR; an entry is
// the name, LF, the security text (further LF-separated fields are ignored);
// name and security are read as UTF-8 and must both be valid texts (not
// empty, not starting with CR or LF). Other entries are skipped.
NSArray<QVIpcWifiNetwork> QVIpcParseWifiList(const std::uint8_t *bytes, std::size_t length);
// The networks of a scan answer: its payload behind the 28-byte header.
NSArray<QVIpcWifiNetwork> QVIpcWifiListOfAnswer(const QVKeslDeviceInfoRef &answer);

// YES when the name can be sent: a valid text without CR, LF or NUL whose
// "name\rpassword" request (UTF-8) fits the client's payload with a password
// of the greatest length.
BOOL QVIpcWifiNameIsUsable(const NSString &name);

// The state of the Wi-Fi fields as the input rules see them.
struct QVIpcWifiInputState {
    NSString name;               // the network field's text
    NSString password;           // the password field's text
    NSString lastPassword;       // the last accepted password
    BOOL passwordHidden = NO;    // the password label is hidden: open network
};

struct QVIpcWifiInputVerdict {
    NSString password;     // the password field after the rules
    NSString lastPassword; // the accepted password
    BOOL nextEnabled = NO;
};

// Input rules of the Wi-Fi fields: a password of 64 characters or more, or
// one holding CR, LF or NUL, is set back to the last accepted one; Next is
// enabled when the name is usable and the password is empty on an open
// network or has at least 5 characters.
QVIpcWifiInputVerdict QVIpcApplyWifiInputRules(const QVIpcWifiInputState &in);

// What choosing a network of the list means for the password field.
enum class QVIpcWifiChoice {
    OutOfList,  // no valid selection: both fields emptied
    NoSecurity, // no security text stored for it: Next disabled
    Open,       // "None": password hidden and emptied, Next enabled
    Secured,    // password shown and emptied, Next disabled, password focused
};
QVIpcWifiChoice QVIpcWifiChoiceFor(const NSArray<NSString> &names, const NSArray<NSString> &securities,
                                   NSInteger index);
// The index of the first listed network of exactly this name; -1 when none.
NSInteger QVIpcWifiIndexOfName(const NSArray<NSString> &names, const NSString &name);

// One step of an internet check, by the answer to the internet status
// request. ReplyInfo 1: the camera is still finding out; 0: not connected (not
// final in the first answer); any other value: connected. No answer: not
// connected.
enum class QVIpcInternetStep {
    NoAnswer, // the budget ends: not connected
    GoOn,     // still checking (or the first answer's 0)
    Leave,    // final answer: see `online`
};
struct QVIpcInternetAnswer {
    QVIpcInternetStep step = QVIpcInternetStep::NoAnswer;
    BOOL online = NO; // with Leave: the camera reaches the internet
};
QVIpcInternetAnswer QVIpcInternetAnswerFor(const QVIpcReply &reply, BOOL firstAnswer);

// YES when an answer to the Wi-Fi set or Wi-Fi check request says yes: it is
// there and its ReplyInfo is 0.
BOOL QVIpcAnswerSaysYes(const QVKeslDeviceInfoRef &answer);

// The cloud account work as the account threads run it: the account
// commands' texts, one command's exchange with the camera, finding the camera
// again before any command, and the outcome of each status. Each exchange
// blocks its calling thread and touches no view.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

namespace qvcloud {

// The status the threads use when they have no usable answer.
inline constexpr std::int32_t kNoAnswer = 1;
// How long one command waits for its answer.
inline constexpr std::chrono::milliseconds kCommandWait{20000};

// "REGISTER\nUSERNAME:<user>\nACCOUNT:<email>\nPASSWORD:<password>\n\n".
NSString RegisterText(const NSString &userName, const NSString &email, const NSString &password);
// "BIND\nUSERNAME:<user>\nPASSWORD:<password>\nDEVICENAME:<name>\n".
NSString BindText(const NSString &userName, const NSString &password, const NSString &deviceName);

// YES when every value may go into a command: no CR, LF or NUL (each would
// end or split a field of the text), none nil.
BOOL FitForCommand(std::initializer_list<const NSString *> values);

// One command: its UTF-8 bytes sent once to the camera (KESL type 3, subtype
// 0x15), then one wait for the answer. Only a cloud answer from the camera's
// address that carries the "Merivane" record counts; any other datagram is
// dropped and the wait goes on until its deadline. The status of that
// record, or kNoAnswer: silent camera, failed receive, or a send that failed
// (reported at once, without waiting).
std::int32_t RunCommand(QVKesl &kesl, const NSString &ip, const NSString &text,
                        std::chrono::milliseconds wait = kCommandWait);

// A new account: REGISTER, and when it answers 0, BIND with the e-mail
// address as the user name. The status of REGISTER when it failed, else of
// BIND. Values unfit for a command send nothing and give kNoAnswer.
std::int32_t RunNewAccount(QVKesl &kesl, const NSString &ip, const NSString &userName, const NSString &email,
                           const NSString &password, const NSString &deviceName,
                           std::chrono::milliseconds wait = kCommandWait);
// An existing account: BIND with the login name as typed.
std::int32_t RunExistingAccount(QVKesl &kesl, const NSString &ip, const NSString &loginName,
                                const NSString &password, const NSString &deviceName,
                                std::chrono::milliseconds wait = kCommandWait);

// Finds the camera again by the record's MAC address and logs in to it with
// the camera's pair; on success the record (shared with the hub) takes the
// fresh address, web port and name, and the bound mark when the answer has
// one, and targetIP the fresh address. NO when the camera is not found, the
// login fails, or there is no client or record.
BOOL FindCameraAgain(const std::shared_ptr<QVKesl> &kesl, const NSString &webAccount, const NSString &webPassword,
                     const QVKeslDeviceInfoRef &deviceInfo, NSString &targetIP);

// The account page's outcome of a status: Next's readiness and the message.
struct Outcome {
    BOOL nextReady;
    const char *message;
};
Outcome OutcomeOfNewAccount(std::int32_t status);
Outcome OutcomeOfExistingAccount(std::int32_t status);

// The cloud-registering page's outcome of a status.
enum class RegisteringOutcome { Success, AccountError, BindedAlready, ServerError };
RegisteringOutcome OutcomeOfRegistering(std::int32_t status);

} // namespace qvcloud

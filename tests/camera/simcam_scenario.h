// The simulated camera's scenario: which cameras there are and how each one
// answers. tests/camera/README.md describes the text format.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::simcam {

// Kinds of KESL request, by Type and SubType.
enum class Kind { Login, Search, WifiScan, WifiSet, WifiCheck, Internet, Cloud, Rename, Unknown };
const char *KindName(Kind kind);
Kind KindOf(std::uint8_t type, std::uint8_t subType);

// A datagram that breaks the wire format on purpose.
enum class Fault {
    None,
    Long,       // longer than 1052 bytes (the text and zeros to a 1080-byte payload)
    Short,      // shorter than the 28-byte header (20 bytes)
    NoNul,      // a 1024-byte payload without any NUL: the text, then '#' to fill
    OverLength, // PktLength 256 beyond the payload sent
    Undecryptable, // PktLength 0 while the encrypted payload follows: nothing to decrypt by the header
};
const char *FaultName(Fault fault);

struct Reply {
    int replyInfo = 0;
    std::optional<std::string> text; // none: the camera's own text (search, Wi-Fi scan, login)
    int delayMs = 0;
    int everyMs = 0; // > 0: sent again every so many ms until the camera is told to stop (SIGUSR1)
    bool silence = false;
    Fault fault = Fault::None;
    std::optional<std::uint32_t> pktLength; // PktLength to write instead of the real one
    std::optional<std::uint16_t> pktId;     // PktID to write instead of the request's (7 for search)
    std::optional<std::uint32_t> from;      // send from this address instead of the camera's
    std::optional<int> type, code, subType; // header fields instead of the request's (Code: 2)
    std::optional<std::size_t> cut;         // send only the first N bytes of the datagram
    int repeat = 1;                         // send the datagram this many times
    bool also = false;                      // sent for the same request as the entry before it
    std::optional<bool> apply;              // whether the request changes the camera (default: by ReplyInfo 0)
};

// Scripted reply lists. A list is consumed in order; its last reply repeats.
// The cloud request has two lists besides "cloud": "cloud_register" for a
// text that starts with REGISTER and "cloud_bind" for one that starts with
// BIND; each falls back to "cloud".
using ReplyLists = std::map<std::string, std::vector<Reply>, std::less<>>;

// A scenario line that the KESL camera does not read; other services of the
// simulated camera (the stream) claim theirs.
struct ExtraLine {
    std::string camera; // empty: before any camera
    std::string key, value;
    int line = 0;
};

struct CameraConfig {
    std::string id;        // [A-Za-z0-9_.-]+; names the camera in the log
    std::string name;      // camera name (default: the id)
    std::string mac;       // default 02:C0:<the address bytes in hex>
    std::uint32_t address = 0;
    int link = 0;          // the rig link cam<k> it sits on
    bool wifi = false;     // connected by Wi-Fi
    bool cloud = false;    // bound to a cloud account
    int webPort = 80;
    std::string user;      // default: the factory credential
    std::string password;  // default: the factory credential
    std::optional<std::string> deviceText; // raw search answer text instead of the fields
    std::string wifiList;  // Wi-Fi scan answer
    ReplyLists replies;
    std::vector<std::uint32_t> fromAddresses; // the "from" addresses of its replies

    // Wi-Fi set-up: with any password given, a set-up is checked against the
    // Wi-Fi list (the network must be in it; a secured network with a
    // password here needs that password). Without: every set-up is accepted.
    std::map<std::string, std::string> wifiPasswords;
    // Wi-Fi checks after an accepted set-up that answer "not yet" (ReplyInfo
    // 1) before the camera reports the network joined; -1: never joins.
    int wifiCheckPending = 0;

    // A move to another address.
    enum class MoveOn { WifiSet, WifiJoined, WifiCheck, Search, After };
    std::optional<std::uint32_t> moveTo;
    MoveOn moveOn = MoveOn::WifiJoined;
    int moveOnCount = 0;       // WifiCheck / Search: after answering N of them; After: milliseconds
    bool moveKeepOld = false;  // the old address keeps answering (the cable is still in)

    // The device information text: name, MAC, address, Wi-Fi flag, cloud flag,
    // web port, separated by CR.
    std::string DeviceText() const;
    // Whether the camera, unscripted, takes the Wi-Fi set-up text
    // "NETWORK\rPASSWORD".
    bool TakesWifiSetup(const std::string &text) const;
};

struct Scenario {
    std::vector<CameraConfig> cameras;
    std::vector<ExtraLine> extra;
};

inline constexpr char kDefaultWifiList[] = "Corvex-Home\nWPA2-PSK\rCorvex-Guest\nNone\rNeighbour 5G\nWPA2-PSK";

// Reads a scenario; credential is the factory credential (user and password
// of a camera that names none). nullopt and *error ("line N: ...") when bad.
std::optional<Scenario> ParseScenario(std::string_view text, const std::string &credential, std::string *error);

// The Wi-Fi list's entries: (name, security text) in order.
std::vector<std::pair<std::string, std::string>> WifiNetworks(const std::string &wifiList);

// Every address the camera side must hold: each camera's, each "move_to" and
// each "from" address, with the link it goes on (no repeats).
std::vector<std::pair<std::uint32_t, int>> ScenarioAddresses(const Scenario &scenario);

// What a person enters to set up each camera, as the camera answers without
// a script: its password, the Wi-Fi passwords it checks, whether it takes
// any cloud account. A few lines per camera, texts escaped; credential is the
// factory credential.
std::string SetupGuide(const Scenario &scenario, const std::string &credential);

} // namespace corvex::simcam

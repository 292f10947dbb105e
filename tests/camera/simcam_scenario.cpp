/*
 * Parses the text format of a camera scenario into a Scenario and answers questions about it for
 * the fixture and the simulated camera. ParseScenario reads the text line by line: "camera ID"
 * opens a camera, known keys fill the open CameraConfig, unknown keys are kept in extra, and each
 * camera is checked and completed when the next one opens or the text ends. Reply lines go through
 * Tokenize and ParseReply, and the result is stored per kind. ScenarioAddresses and SetupGuide
 * read a finished Scenario, and TakesWifiSetup and WifiNetworks interpret a camera's Wi-Fi
 * settings.
 */
#include "tests/camera/simcam_scenario.h"

#include <charconv>
#include <set>

#include "tests/camera/simcam_text.h"
#include "common/kesl_wire.h"

namespace corvex::simcam {

const char *KindName(Kind kind)
{
    // Every enumerator has a name; the reply kinds cloud_register and cloud_bind from kReplyKinds
    // have no Kind of their own.
    switch (kind) {
    case Kind::Login: return "login";
    case Kind::Search: return "search";
    case Kind::WifiScan: return "wifi_scan";
    case Kind::WifiSet: return "wifi_set";
    case Kind::WifiCheck: return "wifi_check";
    case Kind::Internet: return "internet";
    case Kind::Cloud: return "cloud";
    case Kind::Rename: return "rename";
    case Kind::Unknown: break;
    }
    return "unknown";
}

Kind KindOf(std::uint8_t type, std::uint8_t subType)
{
    // The rename type counts only with the rename subtype; other subtypes of it are Unknown, and
    // every other kind needs the config type.
    if (type == KESL_TYPE_RENAME) return subType == KESL_SUB_RENAME ? Kind::Rename : Kind::Unknown;
    if (type != KESL_TYPE_CONFIG) return Kind::Unknown;
    switch (subType) {
    case KESL_SUB_LOGIN: return Kind::Login;
    case KESL_SUB_SEARCH: return Kind::Search;
    case KESL_SUB_WIFI_SCAN: return Kind::WifiScan;
    case KESL_SUB_WIFI_SET: return Kind::WifiSet;
    case KESL_SUB_WIFI_CHECK: return Kind::WifiCheck;
    case KESL_SUB_INTERNET_STATUS: return Kind::Internet;
    case KESL_SUB_CLOUD: return Kind::Cloud;
    default: return Kind::Unknown;
    }
}

const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None: return "none";
    case Fault::Long: return "long";
    case Fault::Short: return "short";
    case Fault::NoNul: return "nonul";
    case Fault::OverLength: return "overlength";
    case Fault::Undecryptable: return "undecryptable";
    }
    // A value outside the enumerators falls back to "none".
    return "none";
}

std::string CameraConfig::DeviceText() const
{
    if (deviceText) return *deviceText;
    // Without device_text, the fields are joined by '\r': name, mac, address, the wifi flag
    // written as "0" when set and "1" when not, the cloud flag written as "1" when set, and the
    // web port.
    return name + "\r" + mac + "\r" + Ipv4Text(address) + "\r" + (wifi ? "0" : "1") + "\r" + (cloud ? "1" : "0") +
           "\r" + std::to_string(webPort);
}

bool CameraConfig::TakesWifiSetup(const std::string &text) const
{
    // The text is "network\rpassword"; text without a '\r' is never accepted, even when no
    // passwords are configured.
    auto cr = text.find('\r');
    if (cr == std::string::npos) return false;
    if (wifiPasswords.empty()) return true; // not checked
    const std::string network = text.substr(0, cr), password = text.substr(cr + 1);
    // A network missing from wifiList is refused. An open network ("None") takes any password, and
    // a listed network with no wifi_password entry also takes any password.
    for (const auto &[name, security] : WifiNetworks(wifiList)) {
        if (name != network) continue;
        if (security == "None") return true;
        auto it = wifiPasswords.find(network);
        return it == wifiPasswords.end() || it->second == password;
    }
    return false;
}

namespace {

// The kinds a reply line may name, and the keys of CameraConfig::replies.
const char *const kReplyKinds[] = {"login",  "search",         "wifi_scan",  "wifi_set", "wifi_check",
                                   "internet", "cloud", "cloud_register", "cloud_bind", "rename"};

bool ValidId(std::string_view id)
{
    // Ids are 1 to 64 characters long.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

template <class T>
bool ParseNumber(std::string_view s, T &out)
{
    if (s.empty()) return false;
    // Range errors count as failures, so a value too large for T, such as 70000 for a uint16_t, is
    // rejected rather than wrapped.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// A header byte: decimal or 0x hex, 0 to 255.
bool ParseByte(std::string_view s, int &out)
{
    int base = 10;
    // A bare "0x" stays in base 10 and fails at the 'x'. "0x1ff" parses but is refused as 511.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0 && out <= 255;
}

// Splits a reply line into tokens; a value may be quoted ("..." with \"
// inside), the quotes are dropped and escapes are left for Unescape.
bool Tokenize(std::string_view s, std::vector<std::string> &tokens, std::string &error)
{
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) break;
        std::string token;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
            if (s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') {
                    // A backslash is kept together with the character after it, so \" does not
                    // close the quote and Unescape later sees the escape. For example, text="a b"
                    // becomes the single token text=a b.
                    if (s[i] == '\\' && i + 1 < s.size()) token += s[i++];
                    token += s[i++];
                }
                if (i == s.size()) {
                    error = "a quote is not closed";
                    return false;
                }
                ++i;
            } else {
                token += s[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

bool ParseReply(std::string_view rest, std::string &kind, Reply &reply, int &count, std::string &error)
{
    // count is the number of copies of the reply to queue, and repeat is stored in the reply
    // itself; both default to 1.
    count = 1;
    std::vector<std::string> tokens;
    if (!Tokenize(rest, tokens, error)) return false;
    if (tokens.empty()) {
        error = "reply needs a kind";
        return false;
    }
    kind = tokens[0];
    bool known = false;
    // The kind is checked before the options, so an unknown kind is reported even if its options
    // are wrong too.
    for (const char *k : kReplyKinds) known = known || kind == k;
    if (!known) {
        error = "unknown reply kind " + kind;
        return false;
    }
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        const std::string &tok = tokens[t];
        // silence and also are the only bare words; every other option must have the form
        // key=value.
        if (tok == "silence") {
            reply.silence = true;
            continue;
        }
        if (tok == "also") {
            reply.also = true;
            continue;
        }
        auto eq = tok.find('=');
        if (eq == std::string::npos) {
            error = "reply option without a value: " + tok;
            return false;
        }
        std::string key = tok.substr(0, eq);
        std::string_view value = std::string_view(tok).substr(eq + 1);
        if (key == "info") {
            if (!ParseNumber(value, reply.replyInfo) || reply.replyInfo < 0 || reply.replyInfo > 255) {
                error = "info takes 0 to 255";
                return false;
            }
        } else if (key == "text") {
            auto text = Unescape(value, &error);
            if (!text) return false;
            reply.text = std::move(*text);
        } else if (key == "delay") {
            if (!ParseNumber(value, reply.delayMs) || reply.delayMs < 0 || reply.delayMs > 600000) {
                error = "delay takes milliseconds";
                return false;
            }
        } else if (key == "every") {
            // At least 10 ms: a repeating answer is a slow drip, not a flood.
            if (!ParseNumber(value, reply.everyMs) || reply.everyMs < 10 || reply.everyMs > 600000) {
                error = "every takes 10 to 600000 milliseconds";
                return false;
            }
        } else if (key == "fault") {
            if (value == "long") reply.fault = Fault::Long;
            else if (value == "short") reply.fault = Fault::Short;
            else if (value == "nonul") reply.fault = Fault::NoNul;
            else if (value == "overlength") reply.fault = Fault::OverLength;
            else if (value == "undecryptable") reply.fault = Fault::Undecryptable;
            else {
                error = "unknown fault " + std::string(value);
                return false;
            }
        } else if (key == "pktlength") {
            std::uint32_t v = 0;
            if (!ParseNumber(value, v)) {
                error = "pktlength takes a number";
                return false;
            }
            reply.pktLength = v;
        } else if (key == "pktid") {
            std::uint16_t v = 0;
            if (!ParseNumber(value, v)) {
                error = "pktid takes 0 to 65535";
                return false;
            }
            reply.pktId = v;
        } else if (key == "type" || key == "code" || key == "sub") {
            int v = 0;
            if (!ParseByte(value, v)) {
                error = key + " takes 0 to 255 (or 0x00 to 0xff)";
                return false;
            }
            (key == "type" ? reply.type : key == "code" ? reply.code : reply.subType) = v;
        } else if (key == "cut") {
            std::size_t v = 0;
            if (!ParseNumber(value, v) || v > 65535) {
                error = "cut takes a byte count";
                return false;
            }
            reply.cut = v;
        } else if (key == "repeat" || key == "count") {
            int v = 0;
            if (!ParseNumber(value, v) || v < 1 || v > 1000) {
                error = key + " takes 1 to 1000";
                return false;
            }
            (key == "repeat" ? reply.repeat : count) = v;
        } else if (key == "apply") {
            if (value != "yes" && value != "no") {
                error = "apply takes yes or no";
                return false;
            }
            reply.apply = value == "yes";
        } else if (key == "from") {
            auto a = ParseIpv4(value);
            if (!a) {
                error = "from takes an IPv4 address";
                return false;
            }
            reply.from = *a;
        } else {
            error = "unknown reply option " + key;
            return false;
        }
    }
    return true;
}

bool UsableCameraAddress(std::uint32_t a)
{
    const std::uint32_t first = a >> 24;
    if (a == 0 || a == 0xffffffffu || first == 127 || first == 0 || first >= 224) return false;
    // 198.18.k.1 is the computer's side of link k.
    if ((a & 0xffff00ffu) == 0xc6120001u) return false;
    return true;
}

} // namespace

// Returns nullopt on the first error, with error set to "line N: message" when error is not null.
// A scenario needs at least one camera.
std::optional<Scenario> ParseScenario(std::string_view text, const std::string &credential, std::string *error)
{
    Scenario sc;
    CameraConfig *cam = nullptr;
    std::set<std::string> ids;
    std::set<std::uint32_t> addresses;
    // Reset for each camera; reply and wifi_password are the only keys that may appear more than
    // once.
    std::set<std::string> seenKeys; // per camera: keys that may appear once
    bool haveAddress = false, haveMac = false, haveLink = false;
    int lineNo = 0;
    std::string err;

    auto fail = [&](const std::string &message) -> std::optional<Scenario> {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + message;
        return std::nullopt;
    };
    // Runs when the next camera line is reached and at the end of the text. Problems are reported
    // through err, and fail adds the number of the line being read at that point.
    auto finishCamera = [&]() -> bool {
        if (!cam) return true;
        if (!haveAddress) {
            err = "camera " + cam->id + " has no address";
            return false;
        }
        // One set holds both addresses and move_to targets, so no address can serve two cameras in
        // either role.
        if (!addresses.insert(cam->address).second) {
            err = "two cameras share the address " + Ipv4Text(cam->address);
            return false;
        }
        if (!haveLink) {
            // A camera in 198.18.k.0/24 sits on link k.
            if ((cam->address >> 16) == 0xc612) cam->link = static_cast<int>(cam->address >> 8 & 255);
        }
        if (!haveMac) {
            static const char hex[] = "0123456789ABCDEF";
            cam->mac = "02:C0";
            for (int shift = 24; shift >= 0; shift -= 8) {
                unsigned b = cam->address >> shift & 255;
                cam->mac += ':';
                cam->mac += hex[b >> 4];
                cam->mac += hex[b & 15];
            }
        }
        // A move_to equal to the camera's own address, or to any address already claimed, is
        // rejected.
        if (cam->moveTo && (*cam->moveTo == cam->address || !addresses.insert(*cam->moveTo).second)) {
            err = "camera " + cam->id + " moves to an address already taken: " + Ipv4Text(*cam->moveTo);
            return false;
        }
        // Collects every reply from-address, so ScenarioAddresses can give them to the camera side
        // as well.
        for (const auto &[kind, list] : cam->replies)
            for (const auto &r : list)
                if (r.from) cam->fromAddresses.push_back(*r.from);
        return true;
    };

    std::size_t pos = 0;
    // The loop also runs for the text after the last newline, even when that text is empty; each
    // branch breaks once it has handled the final segment.
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // Leading and trailing spaces and tabs are trimmed, as well as a trailing '\r', so text
        // with CRLF line endings parses the same.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line[0] == '#') {
            if (nl == text.size()) break;
            continue;
        }
        auto sp = line.find_first_of(" \t");
        std::string key(line.substr(0, sp));
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);

        if (key == "camera") {
            if (!finishCamera()) return fail(err);
            std::string id(rest);
            if (!ValidId(id)) return fail("a camera id is made of letters, digits, '_', '-' and '.'");
            if (!ids.insert(id).second) return fail("two cameras are called " + id);
            // The limit is checked after the id checks, so a duplicate id is reported before the
            // camera count.
            if (sc.cameras.size() >= 64) return fail("at most 64 cameras");
            sc.cameras.emplace_back();
            // The pointer stays valid only until the next emplace_back, which is why it is
            // reassigned each time a camera line opens a new camera.
            cam = &sc.cameras.back();
            cam->id = id;
            cam->name = id;
            // The user and password default to the factory credential; SetupGuide compares against
            // the same credential.
            cam->user = credential;
            cam->password = credential;
            cam->wifiList = kDefaultWifiList;
            seenKeys.clear();
            haveAddress = haveMac = haveLink = false;
            if (nl == text.size()) break;
            continue;
        }
        static const char *const kCameraKeys[] = {"name", "mac",      "address",     "link",      "wifi",  "cloud",
                                                  "web_port", "user", "password", "device_text", "wifi_list", "reply",
                                                  "wifi_password", "wifi_check_pending", "move_to", "move_on",
                                                  "move_keep_old"};
        bool cameraKey = false;
        for (const char *k : kCameraKeys) cameraKey = cameraKey || key == k;
        if (!cameraKey) {
            // Unknown keys are not errors: each is kept with the id of the open camera (empty
            // before the first camera), its text and its line number.
            sc.extra.push_back({cam ? cam->id : std::string(), key, std::string(rest), lineNo});
            if (nl == text.size()) break;
            continue;
        }
        // Every known key needs an open camera, so one before the first camera line is an error.
        if (!cam) return fail(key + " belongs to a camera: start with \"camera ID\"");
        if (key != "reply" && key != "wifi_password" && !seenKeys.insert(key).second)
            return fail(key + " given twice");

        auto unescaped = [&](std::string &out) -> bool {
            auto v = Unescape(rest, &err);
            if (!v) return false;
            out = std::move(*v);
            return true;
        };
        if (key == "name") {
            if (!unescaped(cam->name)) return fail(err);
        } else if (key == "mac") {
            if (!unescaped(cam->mac)) return fail(err);
            haveMac = true;
        } else if (key == "address") {
            auto a = ParseIpv4(rest);
            if (!a || !UsableCameraAddress(*a))
                return fail("address takes a unicast IPv4 address other than 198.18.<k>.1");
            cam->address = *a;
            haveAddress = true;
        } else if (key == "link") {
            // An explicit link overrides the link that finishCamera would derive from a 198.18.k.x
            // address.
            if (!ParseNumber(rest, cam->link) || cam->link < 0 || cam->link > 249) return fail("link takes 0 to 249");
            haveLink = true;
        } else if (key == "wifi" || key == "cloud") {
            bool v;
            if (rest == "yes") v = true;
            else if (rest == "no") v = false;
            else return fail(key + " takes yes or no");
            (key == "wifi" ? cam->wifi : cam->cloud) = v;
        } else if (key == "web_port") {
            if (!ParseNumber(rest, cam->webPort) || cam->webPort < 0 || cam->webPort > 65535)
                return fail("web_port takes 0 to 65535");
        } else if (key == "user") {
            if (!unescaped(cam->user)) return fail(err);
        } else if (key == "password") {
            if (!unescaped(cam->password)) return fail(err);
        } else if (key == "device_text") {
            std::string t;
            if (!unescaped(t)) return fail(err);
            cam->deviceText = std::move(t);
        } else if (key == "wifi_list") {
            if (!unescaped(cam->wifiList)) return fail(err);
        } else if (key == "reply") {
            std::string kind;
            Reply reply;
            int count = 1;
            if (!ParseReply(rest, kind, reply, count, err)) return fail(err);
            // A reply's from address is checked against the same rule as camera addresses.
            if (reply.from && !UsableCameraAddress(*reply.from))
                return fail("from takes a unicast IPv4 address other than 198.18.<k>.1");
            auto &list = cam->replies[kind];
            // also needs an earlier reply of the same kind for this camera. With count=N, N copies
            // are queued.
            if (reply.also && list.empty()) return fail("also joins the reply before it: there is none");
            for (int i = 0; i < count; ++i) list.push_back(reply);
        } else if (key == "wifi_password") {
            std::vector<std::string> tokens;
            if (!Tokenize(rest, tokens, err)) return fail(err);
            if (tokens.size() != 2) return fail("wifi_password takes a network and a password (quote them)");
            auto network = Unescape(tokens[0], &err);
            if (!network) return fail(err);
            auto password = Unescape(tokens[1], &err);
            if (!password) return fail(err);
            // A repeated network name overwrites its earlier password.
            cam->wifiPasswords[*network] = *password;
        } else if (key == "wifi_check_pending") {
            // never is stored as -1; otherwise the count must be between 0 and 100000.
            if (rest == "never") cam->wifiCheckPending = -1;
            else if (!ParseNumber(rest, cam->wifiCheckPending) || cam->wifiCheckPending < 0 ||
                     cam->wifiCheckPending > 100000)
                return fail("wifi_check_pending takes a count or never");
        } else if (key == "move_to") {
            auto a = ParseIpv4(rest);
            if (!a || !UsableCameraAddress(*a))
                return fail("move_to takes a unicast IPv4 address other than 198.18.<k>.1");
            cam->moveTo = *a;
        } else if (key == "move_on") {
            std::vector<std::string> tokens;
            if (!Tokenize(rest, tokens, err)) return fail(err);
            using M = CameraConfig::MoveOn;
            static const std::pair<const char *, M> kEvents[] = {{"wifi_set", M::WifiSet},
                                                                 {"wifi_joined", M::WifiJoined},
                                                                 {"wifi_check", M::WifiCheck},
                                                                 {"search", M::Search},
                                                                 {"after", M::After}};
            bool known = false;
            // If the first token matches no event word, moveOn is left unchanged and the line
            // fails below.
            for (const auto &[word, event] : kEvents)
                if (!tokens.empty() && tokens[0] == word) {
                    cam->moveOn = event;
                    known = true;
                }
            if (!known) return fail("move_on takes wifi_set, wifi_joined, wifi_check N, search N or after MS");
            const bool counted = cam->moveOn == M::WifiCheck || cam->moveOn == M::Search || cam->moveOn == M::After;
            // wifi_check, search and after each take exactly one number from 0 to 600000; wifi_set
            // and wifi_joined take none.
            if (tokens.size() != (counted ? 2u : 1u) ||
                (counted && (!ParseNumber(tokens[1], cam->moveOnCount) || cam->moveOnCount < 0 ||
                             cam->moveOnCount > 600000)))
                return fail("move_on takes wifi_set, wifi_joined, wifi_check N, search N or after MS");
        } else if (key == "move_keep_old") {
            if (rest == "yes") cam->moveKeepOld = true;
            else if (rest == "no") cam->moveKeepOld = false;
            else return fail("move_keep_old takes yes or no");
        }
        if (nl == text.size()) break;
    }
    // The last camera is checked here; an error found now carries the number of the last line.
    if (!finishCamera()) return fail(err);
    if (sc.cameras.empty()) {
        if (error) *error = "the scenario has no camera";
        return std::nullopt;
    }
    return sc;
}

std::vector<std::pair<std::string, std::string>> WifiNetworks(const std::string &wifiList)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    // Entries are separated by '\r', with name and security separated by '\n'.
    // "Home\nWPA2\rCafe\nNone" gives (Home, WPA2) and (Cafe, None). Empty entries are skipped, and
    // an entry without '\n' gets an empty security.
    while (start <= wifiList.size()) {
        auto end = wifiList.find('\r', start);
        if (end == std::string::npos) end = wifiList.size();
        std::string entry = wifiList.substr(start, end - start);
        if (!entry.empty()) {
            auto lf = entry.find('\n');
            if (lf == std::string::npos) out.emplace_back(entry, std::string());
            else out.emplace_back(entry.substr(0, lf), entry.substr(lf + 1));
        }
        start = end + 1;
    }
    return out;
}

std::vector<std::pair<std::uint32_t, int>> ScenarioAddresses(const Scenario &scenario)
{
    std::vector<std::pair<std::uint32_t, int>> out;
    std::set<std::uint32_t> seen;
    for (const auto &cam : scenario.cameras) {
        // The first use of an address fixes its link, and later duplicates are dropped. The output
        // keeps the order of first appearance.
        if (seen.insert(cam.address).second) out.emplace_back(cam.address, cam.link);
        if (cam.moveTo && seen.insert(*cam.moveTo).second) out.emplace_back(*cam.moveTo, cam.link);
        for (auto a : cam.fromAddresses)
            if (seen.insert(a).second) out.emplace_back(a, cam.link);
    }
    return out;
}

std::string SetupGuide(const Scenario &scenario, const std::string &credential)
{
    // Texts as a person types them: UTF-8 as is, control bytes and the
    // backslash escaped; a password with a blank in quotes.
    auto shown = [](const std::string &text) {
        std::string out;
        // Bytes from 0x80 up are kept as they are; every other byte goes through Escape on its
        // own.
        for (char c : text) out += static_cast<unsigned char>(c) >= 0x80 ? std::string(1, c) : Escape({&c, 1});
        return out;
    };
    auto secret = [&](const std::string &text) {
        return text.find(' ') == std::string::npos ? shown(text) : "\"" + shown(text) + "\"";
    };
    std::string out;
    // Lists the kinds among the given ones that have at least one scripted reply, such as "reply
    // cloud, reply cloud_bind".
    auto scripted = [](const CameraConfig &cam, std::initializer_list<const char *> kinds) {
        std::string names;
        for (const char *k : kinds)
            if (auto it = cam.replies.find(k); it != cam.replies.end() && !it->second.empty())
                names += std::string(names.empty() ? "" : ", ") + "reply " + k;
        return names;
    };
    for (const auto &cam : scenario.cameras) {
        out += shown(cam.name) + " (" + Ipv4Text(cam.address) + "): ";
        // The first matching case wins: scripted login replies, then a changed user, then a
        // factory, empty or custom password.
        if (auto s = scripted(cam, {"login"}); !s.empty()) out += "login answered as its " + s + " lines say";
        else if (cam.user != credential) out += "user " + shown(cam.user) + ", password " + secret(cam.password);
        else if (cam.password == credential) out += "the factory password (the wizards log in by themselves)";
        else if (cam.password.empty()) out += "an empty camera password";
        else out += "camera password " + secret(cam.password);
        out += "\n";

        if (auto s = scripted(cam, {"wifi_set"}); !s.empty()) {
            out += "  Wi-Fi: set-up answered as its " + s + " lines say\n";
        } else if (cam.wifiPasswords.empty()) {
            out += "  Wi-Fi: any network of its list, any password\n";
        } else {
            std::string any;
            // A network takes any password when it takes one that no one
            // would give, else the one given for it.
            for (const auto &entry : WifiNetworks(cam.wifiList)) {
                const std::string &network = entry.first;
                auto it = cam.wifiPasswords.find(network);
                if (cam.TakesWifiSetup(network + "\r\x01"))
                    any += (any.empty() ? "" : ", ") + shown(network);
                else if (it != cam.wifiPasswords.end() && cam.TakesWifiSetup(network + "\r" + it->second))
                    out += "  Wi-Fi " + shown(network) + ": password " + secret(it->second) + "\n";
            }
            if (!any.empty()) out += "  Wi-Fi " + any + ": any password\n";
        }

        // A camera with cloud set is described as already bound, even if it has scripted cloud
        // replies.
        if (cam.cloud) out += "  cloud: bound to an account already\n";
        else if (auto s = scripted(cam, {"cloud", "cloud_register", "cloud_bind"}); !s.empty())
            out += "  cloud: answered as its " + s + " lines say\n";
        else out += "  cloud: takes any new account (sign-up) and any account (sign-in)\n";
    }
    return out;
}

} // namespace corvex::simcam

#include "settings/settings.h"

#include "platform/text/codepage.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

extern char **environ;

namespace corvex {

namespace {

// Every key the system reads, with its built-in default (only values that
// are not secret; nullptr: none).
struct KnownKey {
    std::string_view key;
    const char *fallback;
};
constexpr KnownKey kKnownKeys[] = {
    {keys::kPayloadKey, nullptr},
    {keys::kDefaultCredential, nullptr},
    {keys::kCodePage, "UTF-8"},
    {keys::kOpener, "xdg-open"},
    {keys::kDesktopDir, nullptr},
    {keys::kPortalHost, "cloud.velmora.example"},
    {keys::kPortalIcon, "https://cloud.velmora.example/favicon.ico"},
    {keys::kMakerWebHost, "www.velmora.example"},
    {keys::kRelayPort, "443"},
    {keys::kRelayCaFile, nullptr},
    {keys::kRelayDefaultWait, "10"},
};

// The characters a key is made of: every known key is lower-case letters,
// digits, '.' and '_'. A "key" with any other character (a blank, a colon, an
// upper-case letter) is no key: likely a mistyped line with part of its value
// before the '=', which a note must not repeat.
constexpr bool IsKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

constexpr bool IsKeyText(std::string_view key)
{
    if (key.empty()) return false;
    for (char c : key)
        if (!IsKeyCharacter(c)) return false;
    return true;
}

constexpr bool AllKnownKeysAreKeyText()
{
    for (const auto &k : kKnownKeys)
        if (!IsKeyText(k.key)) return false;
    return true;
}
static_assert(AllKnownKeysAreKeyText(), "a known key of other characters than a-z, 0-9, '.' and '_'");

std::mutex g_lock;
std::shared_ptr<const Settings> g_settings;

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

std::string ExeDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace

std::string Settings::EnvName(std::string_view key)
{
    std::string name = "CORVEX_";
    for (char c : key) name += (c == '.') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

Settings::Sources Settings::StandardSources()
{
    Sources s;
    if (const char *sys = std::getenv("CORVEX_SYSTEM_CONFIG"); sys && *sys) {
        s.files.emplace_back(sys);
    } else if (std::string dir = ExeDir(); !dir.empty()) {
        s.files.push_back(dir + "/../share/corvex/corvex.conf");
    }
    if (const char *user = std::getenv("CORVEX_CONFIG"); user && *user) {
        s.files.emplace_back(user);
    } else if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        s.files.push_back(std::string(xdg) + "/corvex/corvex.conf");
    } else if (const char *home = std::getenv("HOME"); home && *home) {
        s.files.push_back(std::string(home) + "/.config/corvex/corvex.conf");
    }
    for (char **e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        if (entry.rfind("CORVEX_", 0) != 0) continue;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        s.environment.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return s;
}

Settings Settings::Load(const Sources &sources)
{
    Settings s;
    for (const auto &k : kKnownKeys)
        if (k.fallback) s.values_.emplace(std::string(k.key), k.fallback);
    for (const auto &path : sources.files) s.ReadFile(path);
    // Environment variables name keys by their upper-case form: each known
    // key has its own variable, whatever the files hold (they set known keys
    // only).
    std::map<std::string, std::string> byEnv;
    for (const auto &k : kKnownKeys) byEnv.emplace(EnvName(k.key), std::string(k.key));
    for (const auto &[name, value] : sources.environment) {
        auto it = byEnv.find(name);
        if (it != byEnv.end()) {
            s.values_[it->second] = value;
        } else if (name.size() > 7) {
            // An unknown key: keep it under its lower-case, dotted form. A
            // variable that only folds to a known key (CORVEX_web_opener) is
            // not that key's variable and sets nothing.
            std::string key;
            for (char c : name.substr(7))
                key += (c == '_') ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key != "config" && key != "system.config" && !IsKnownKey(key)) s.values_[key] = value;
        }
    }
    return s;
}

void Settings::ReadFile(const std::string &path)
{
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? std::string() : Trim(std::string_view(t).substr(0, eq));
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // A line without a key, or whose text before '=' is no key, is named
        // by nothing of its text: that text may hold part of a secret.
        if (!IsKeyText(key)) {
            warnings_.push_back(where + "not a \"key = value\" line");
            continue;
        }
        // The key is named, the value never: it may be a secret. Only a key
        // the system reads, named exactly, is set.
        if (!IsKnownKey(key)) {
            warnings_.push_back(where + "\"" + key + "\" is not a setting");
            continue;
        }
        values_[key] = Trim(std::string_view(t).substr(eq + 1));
    }
}

bool Settings::IsKnownKey(std::string_view key)
{
    for (const auto &k : kKnownKeys)
        if (k.key == key) return true;
    return false;
}

void Settings::ReportWarnings(std::string_view program)
{
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    for (const auto &w : Get().Warnings())
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), w.c_str());
    std::fflush(stderr);
}

const Settings &Settings::Get()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_settings) {
        g_settings = std::make_shared<const Settings>(Load(StandardSources()));
        g_settings->ConfigurePlatform();
    }
    return *g_settings;
}

void Settings::Install(Settings settings)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // The previous object stays alive for references already handed out.
    static std::vector<std::shared_ptr<const Settings>> retired;
    if (g_settings) retired.push_back(g_settings);
    g_settings = std::make_shared<const Settings>(std::move(settings));
    g_settings->ConfigurePlatform();
}

void Settings::ConfigurePlatform() const
{
    text::Configure({String(keys::kCodePage, "UTF-8")});
}

std::optional<std::string> Settings::Value(std::string_view key) const
{
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::String(std::string_view key, std::string_view fallback) const
{
    auto v = Value(key);
    return v ? *v : std::string(fallback);
}

void Settings::Set(std::string_view key, std::string_view value)
{
    values_[std::string(key)] = std::string(value);
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view hex)
{
    if (hex.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::optional<std::array<std::uint8_t, 16>> Settings::PayloadKey(std::string *error) const
{
    auto v = Value(keys::kPayloadKey);
    auto bytes = v ? ParseHex(*v) : std::nullopt;
    if (!bytes || bytes->size() != 16) {
        if (error)
            *error = "The setting " + std::string(keys::kPayloadKey) +
                     " must hold the 16-byte KESL payload key as 32 hex digits.";
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::optional<std::string> Settings::DefaultCredential() const
{
    return Value(keys::kDefaultCredential);
}

std::string Settings::DesktopDir() const
{
    if (auto v = Value(keys::kDesktopDir); v && !v->empty()) return *v;
    if (const char *xdg = std::getenv("XDG_DESKTOP_DIR"); xdg && *xdg) return xdg;
    const char *homeEnv = std::getenv("HOME");
    std::string home = homeEnv && *homeEnv ? homeEnv : ".";
    // The user's folder list: XDG_DESKTOP_DIR="$HOME/Desktop" (a path that is
    // absolute or starts with $HOME, as the format allows).
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::ifstream dirs((config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        std::string t = Trim(line);
        const std::string_view prefix = "XDG_DESKTOP_DIR=\"";
        if (t.rfind(prefix, 0) != 0 || t.size() < prefix.size() + 1 || t.back() != '"') continue;
        std::string value = t.substr(prefix.size(), t.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/Desktop";
}

} // namespace corvex

/*
 * Serves a process-wide main bundle, finds its resources and reads its string tables written in
 * the .strings text format. mainBundle builds its bundle lazily from the path given to
 * setMainBundlePath or, when none was given, from CORVEX_BUNDLE or the running program's location,
 * and rebuilds it only when that path changes. ParseStrings turns quoted "key" = "value"; entries
 * into a map. localizedStringForKeyValueTable loads each table from the resource directory at most
 * once per bundle and caches it under the bundle's mutex. Resource lookups turn down names that
 * would climb out of the resource directory.
 */
#include "mac/platform/NSBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvex::macplat {

namespace {

// Writes cp as one to three UTF-8 bytes, so cp must be at most 0xFFFF. The only caller passes four
// hex digits with surrogates already refused. For example, 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string &out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Parsing stops at the first malformed entry and returns the entries read before it. An
// unterminated comment, a missing '=' or ';', or a bad escape drops the rest of the table without
// any error.
std::map<std::string, std::string> ParseStrings(std::string_view text) {
    std::map<std::string, std::string> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    // Returns false only for an unterminated block comment. Reaching the end returns true, so
    // callers still check i against the size.
    auto skip = [&]() -> bool {
        while (i < text.size()) {
            char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (text.substr(i, 2) == "//") {
                while (i < text.size() && text[i] != '\n') ++i;
            } else if (text.substr(i, 2) == "/*") {
                std::size_t end = text.find("*/", i + 2);
                if (end == std::string_view::npos) return false;
                i = end + 2;
            } else {
                return true;
            }
        }
        return true;
    };
    auto quoted = [&](std::string &s) -> bool {
        if (i >= text.size() || text[i] != '"') return false;
        ++i;
        s.clear();
        while (i < text.size() && text[i] != '"') {
            char c = text[i++];
            if (c != '\\') {
                s += c;
                continue;
            }
            if (i >= text.size()) return false;
            char e = text[i++];
            switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'U':
            case 'u': {
                unsigned cp = 0;
                int digits = 0;
                while (digits < 4 && i < text.size() && HexValue(text[i]) >= 0) {
                    cp = cp * 16 + static_cast<unsigned>(HexValue(text[i++]));
                    ++digits;
                }
                // A lone UTF-16 surrogate half has no UTF-8 form of its own, so it is refused.
                if (digits != 4 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                AppendUtf8(s, cp);
                break;
            }
            default: s += e;  // \" \\ and any other character stand for themselves
            }
        }
        // The text ended before the closing quote.
        if (i >= text.size()) return false;
        ++i;
        return true;
    };
    for (;;) {
        if (!skip() || i >= text.size()) return out;
        std::string key, value;
        if (!quoted(key) || !skip() || i >= text.size() || text[i] != '=') return out;
        ++i;
        if (!skip() || !quoted(value) || !skip() || i >= text.size() || text[i] != ';') return out;
        ++i;
        out[key] = value;  // a later entry wins
    }
}

} // namespace corvex::macplat

namespace {

// Never destroyed: threads may ask for the bundle while the process exits.
struct MainBundleState {
    std::mutex mutex;
    NSString path;                   // set by setMainBundlePath
    std::shared_ptr<NSBundle> made;  // the bundle last made, for the path below
    std::string madeFor;
};
MainBundleState &Main() {
    static MainBundleState &m = *new MainBundleState;
    return m;
}

bool IsDirectory(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string DefaultMainPath() {
    // An empty CORVEX_BUNDLE counts as unset.
    if (const char *env = std::getenv("CORVEX_BUNDLE"); env && *env) return env;
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from n bytes. If the link cannot
    // be read, the current directory is used.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<std::size_t>(n));
    std::string dir = exe.substr(0, exe.rfind('/'));
    if (dir.empty()) dir = "/";
    // <X>.app/Contents/MacOS/<program>
    if (EndsWith(dir, "/Contents/MacOS")) {
        std::string app = dir.substr(0, dir.size() - std::string_view("/Contents/MacOS").size());
        if (EndsWith(app, ".app")) return app;
    }
    return dir;
}

} // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    std::string path = m.path.isNil() ? DefaultMainPath() : m.path.UTF8String();
    // Rebuilt only when the resolved path differs from the one the cached bundle was made for.
    // Callers still holding the old shared_ptr keep the old bundle.
    if (!m.made || m.madeFor != path) {
        m.made = std::make_shared<NSBundle>(NSString::stringWithUTF8(path));
        m.madeFor = path;
    }
    return m.made;
}

void NSBundle::setMainBundlePath(const NSString &path) {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    m.path = path;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const NSString &path) {
    // Returns null for a nil path or a path that is not an existing directory.
    if (path.isNil() || !IsDirectory(path.UTF8String())) return nullptr;
    return std::make_shared<NSBundle>(path);
}

NSString NSBundle::resourcePath() const {
    std::string p = path_.UTF8String();
    // A path ending in .app always gets Contents/Resources, even when that directory is missing.
    // Any other path gets it only when the subdirectory exists.
    if (EndsWith(p, ".app") || IsDirectory(p + "/Contents/Resources")) return NSString::stringWithUTF8(p + "/Contents/Resources");
    return path_;
}

NSString NSBundle::pathForResourceOfType(const NSString &name, const NSString &ext) const {
    if (name.isNil() || name.length() == 0) return NSString();
    std::string n = name.UTF8String();
    if (ext.length() > 0) n += "." + ext.UTF8String();
    // Stays inside the resources.
    std::string_view rest = n;
    // Refuses any whole ".." component, as in "a/../b". A name such as "a..b" passes.
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part == "..") return NSString();
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // n cannot be empty here because name is not, so front() is valid. Absolute names are refused.
    if (n.front() == '/') return NSString();
    std::string full = resourcePath().UTF8String() + "/" + n;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return NSString();
    return NSString::stringWithUTF8(full);
}

NSString NSBundle::localizedStringForKeyValueTable(const NSString &key, const NSString &value,
                                                   const NSString &table) const {
    // Prefers a non-empty value, then the key.
    auto fallback = [&]() { return value.length() > 0 ? value : key.isNil() ? NSString("") : key; };
    if (key.isNil()) return value.isNil() ? NSString("") : value;
    std::string name = table.length() > 0 ? table.UTF8String() : "Localizable";
    // A table name containing a slash could point outside the resources, so it goes straight to
    // the fallback.
    if (name.find('/') != std::string::npos) return fallback();
    std::lock_guard lock(mutex_);
    auto it = tables_.find(name);
    // A missing or unreadable file is cached as an empty table, so later lookups do not try the
    // file again.
    if (it == tables_.end()) {
        std::ifstream in(resourcePath().UTF8String() + "/" + name + ".strings", std::ios::binary);
        std::stringstream ss;
        if (in) ss << in.rdbuf();
        it = tables_.emplace(name, corvex::macplat::ParseStrings(ss.str())).first;
    }
    auto entry = it->second.find(key.UTF8String());
    if (entry == it->second.end()) return fallback();
    NSString found = NSString::stringWithUTF8(entry->second);
    return found.isNil() ? fallback() : found;  // not UTF-8: as if missing
}

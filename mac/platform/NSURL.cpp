#include "mac/platform/NSURL.h"

#include <cstring>
#include <string>

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Unreserved and reserved characters (RFC 3986), '%' checked apart.
bool Allowed(char c) {
    return IsAlpha(c) || IsDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr);
}

NSString Text(const std::string &s) { return NSString::stringWithUTF8(s); }

} // namespace

NSURLRef NSURL::URLWithString(const NSString &text) {
    if (text.isNil() || text.length() == 0) return nullptr;
    // Each UTF-16 unit must be ASCII, so the byte loop below sees one byte per character.
    for (char16_t u : text.characters())
        if (u >= 0x80) return nullptr;
    std::string s = text.UTF8String();
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // The escape needs two more bytes: "%4" at the end fails because index i+2 is out of
            // range. The two digits are then checked again as plain characters, which they pass.
            if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return nullptr;
            continue;
        }
        if (!Allowed(c)) return nullptr;
    }
    std::size_t hash = s.find('#');
    if (hash != std::string::npos && s.find('#', hash + 1) != std::string::npos) return nullptr;
    std::string body = s.substr(0, hash);
    std::size_t query = body.find('?');
    std::string beforeQuery = body.substr(0, query);

    // The scheme: letters, digits, + - . after a first letter, before ':'.
    NSString scheme;
    std::string rest = beforeQuery;
    std::size_t colon = beforeQuery.find(':');
    std::size_t slash = beforeQuery.find('/');
    // A colon ends a scheme only before any '/': "a/b:c" has no scheme and rest is the whole text.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        std::string name = beforeQuery.substr(0, colon);
        bool ok = !name.empty() && IsAlpha(name[0]);
        for (char c : name) ok = ok && (IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.');
        if (!ok) return nullptr;  // a colon in a relative reference's first segment
        scheme = Text(name);
        rest = beforeQuery.substr(colon + 1);
    }

    NSString host;
    NSInteger port = -1;
    std::string path = rest;
    if (rest.rfind("//", 0) == 0) {
        std::size_t end = rest.find('/', 2);
        std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        path = end == std::string::npos ? "" : rest.substr(end);
        // The last '@' ends the user part, so an '@' inside it stays out of the host.
        std::size_t at = authority.rfind('@');
        std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
        if (at != std::string::npos && authority.substr(0, at).find_first_of("[]") != std::string::npos)
            return nullptr;
        std::string h, p;
        if (!hostPort.empty() && hostPort[0] == '[') {
            std::size_t close = hostPort.find(']');
            if (close == std::string::npos) return nullptr;
            h = hostPort.substr(1, close - 1);
            std::string after = hostPort.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return nullptr;
                p = after.substr(1);
            }
            if (h.empty() || h.find_first_of("[]") != std::string::npos) return nullptr;
        } else {
            // Without brackets the first ':' starts the port, so "h:1:2" yields port text "1:2",
            // which fails the digit check.
            std::size_t pc = hostPort.find(':');
            h = hostPort.substr(0, pc);
            if (pc != std::string::npos) p = hostPort.substr(pc + 1);
            if (h.find_first_of("[]") != std::string::npos) return nullptr;
        }
        // At most five digits keeps stol in range; "65536" passes the length check and fails the
        // bound, and an empty port as in "h:" leaves -1.
        if (p.size() > 5) return nullptr;
        for (char c : p)
            if (!IsDigit(c)) return nullptr;
        if (!p.empty()) {
            port = std::stol(p);
            if (port > 65535) return nullptr;
        }
        host = Text(h);
    }
    if (path.find_first_of("[]") != std::string::npos) return nullptr;
    // The stored path excludes query and fragment; the full text is kept unchanged for
    // absoluteString.
    return std::make_shared<NSURL>(text, scheme, host, port, Text(path));
}

NSURLRef NSURL::fileURLWithPath(const NSString &path) {
    if (path.isNil() || path.length() == 0 || path.characterAtIndex(0) != u'/') return nullptr;
    std::string out = "file://";
    for (unsigned char c : path.UTF8String()) {
        // Bytes outside this set are escaped with upper-case hex, so a space gives %20 and '?' or
        // '#' never start a query or fragment.
        if (IsAlpha(static_cast<char>(c)) || IsDigit(static_cast<char>(c)) || (c != 0 && std::strchr("-._~/!$&'()*+,;=:@", c))) {
            out += static_cast<char>(c);
        } else {
            static const char *hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return URLWithString(Text(out));
}

BOOL NSURL::isFileURL() const { return scheme_.UTF8String() == "file"; }

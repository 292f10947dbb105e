/*
 * Converts between raw bytes and the one-line escaped text used in the simulated camera's
 * scenarios and logs, and between dotted IPv4 text and a 32-bit address. Unescape reverses Escape
 * for any text Escape produces. It also accepts \0 and \", which Escape never writes, and reports
 * the first bad escape through the optional error string.
 */
#include "tests/camera/simcam_text.h"

#include <charconv>

namespace corvex::simcam {

std::string Escape(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Only bytes 0x20 to 0x7e pass through unchanged. For example, byte 0xc3 becomes \xc3:
            // the high nibble 12 picks 'c' and the low nibble 3 picks '3', always in lowercase.
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
    return out;
}

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> Unescape(std::string_view text, std::string *error)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Moves the index onto the escape letter; a backslash at the very end has no letter and
        // fails.
        if (++i == text.size()) {
            if (error) *error = "a backslash ends the text";
            return std::nullopt;
        }
        switch (text[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            // Each digit is checked on its own, so both a truncated \x and \x followed by a
            // non-hex byte fail. HexValue takes either case, so \x4F gives 0x4f.
            int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                if (error) *error = "\\x needs two hex digits";
                return std::nullopt;
            }
            out += static_cast<char>(hi << 4 | lo);
            // Skips the two digits; the loop's ++i then steps past the last one.
            i += 2;
            break;
        }
        default:
            if (error) *error = std::string("unknown escape \\") + text[i];
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text)
{
    std::uint32_t address = 0;
    const char *p = text.data();
    const char *end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        // Each part must begin with a digit, so an empty part, as in "1..2.3", fails here.
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || value > 255 || next - p > 3) return std::nullopt;
        p = next;
        address = address << 8 | value;
    }
    // Any text after the fourth part, such as ":80", makes the parse fail.
    if (p != end) return std::nullopt;
    return address;
}

std::string Ipv4Text(std::uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 255) + "." + std::to_string(a >> 8 & 255) + "." +
           std::to_string(a & 255);
}

} // namespace corvex::simcam

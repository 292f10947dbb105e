/*
 * Turns the simulated camera's log lines into LogEntry values and back. FormatLogLine writes a
 * word, key=value fields and an escaped payload last. ParseLogLine reverses this: it keeps every
 * field in a map, decodes the payload, and then fills the typed members from known keys, using -1
 * or 0 where a key is missing or malformed. ReadLogFile applies ParseLogLine to each complete line
 * of a file.
 */
#include "tests/camera/simcam_log.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "tests/camera/simcam_text.h"

namespace corvex::simcam {

std::string LogEntry::Text() const
{
    // Without a NUL, the whole payload is returned.
    return payload.substr(0, payload.find('\0'));
}

bool LogEntry::ForCamera(std::string_view id) const
{
    for (const auto &c : cameras)
        if (c == id) return true;
    return false;
}

// The payload always comes last, because ParseLogLine takes everything after "payload=" to the end
// of the line as payload.
std::string FormatLogLine(std::string_view dir, const std::vector<std::pair<std::string, std::string>> &fields,
                          std::string_view payload)
{
    std::string line(dir);
    for (const auto &[key, value] : fields) {
        line += ' ';
        line += key;
        line += '=';
        // Values never hold spaces or line breaks: escape them like a payload.
        for (char c : value) line += (c == ' ' || c == '\n' || c == '\r') ? '_' : c;
    }
    line += " payload=";
    line += Escape(payload);
    return line;
}

namespace {

// Accepts decimal or 0x-prefixed hex, and returns the fallback unless the whole string parses.
// "0x1f" gives 31, while "12a", "" and "-" give the fallback.
int ToInt(const std::string &s, int fallback)
{
    int base = 10;
    std::size_t skip = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        skip = 2;
    }
    int v = 0;
    auto [p, ec] = std::from_chars(s.data() + skip, s.data() + s.size(), v, base);
    return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
}

void SplitAddress(const std::string &s, std::string &addr, int &port)
{
    // The last colon splits off the port. Without a colon, addr is the whole text and port keeps
    // the value the caller passed in.
    auto colon = s.rfind(':');
    if (colon == std::string::npos) {
        addr = s;
        return;
    }
    addr = s.substr(0, colon);
    port = ToInt(s.substr(colon + 1), 0);
}

} // namespace

std::optional<LogEntry> ParseLogLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    // Blank lines and comments both give nullopt, the same result as malformed lines.
    if (line.empty() || line[0] == '#') return std::nullopt;
    LogEntry e;
    auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    e.dir = std::string(line.substr(0, space));
    // in, out, silent, and the words of other services' lines.
    if (e.dir.empty() || e.dir[0] < 'a' || e.dir[0] > 'z') return std::nullopt;
    for (char c : e.dir)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return std::nullopt;
    std::size_t pos = space + 1;
    bool sawPayload = false;
    while (pos < line.size()) {
        // A field that starts with "payload=" ends field parsing, so any key=value text after it
        // belongs to the payload.
        if (line.substr(pos).rfind("payload=", 0) == 0) {
            auto bytes = Unescape(line.substr(pos + 8));
            if (!bytes) return std::nullopt;
            e.payload = std::move(*bytes);
            sawPayload = true;
            break;
        }
        auto end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        auto field = line.substr(pos, end - pos);
        auto eq = field.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        // If a key appears twice, emplace keeps the first value.
        e.fields.emplace(std::string(field.substr(0, eq)), std::string(field.substr(eq + 1)));
        pos = end + 1;
    }
    if (!sawPayload) return std::nullopt;

    auto get = [&](const char *k) -> std::string {
        auto it = e.fields.find(k);
        return it == e.fields.end() ? std::string() : it->second;
    };
    // A missing or non-numeric timestamp reads as 0.
    e.time = std::strtod(get("t").c_str(), nullptr);
    e.mono = std::strtod(get("mono").c_str(), nullptr);
    e.arrived = std::strtod(get("arrived").c_str(), nullptr);
    SplitAddress(get("src"), e.src, e.srcPort);
    SplitAddress(get("dst"), e.dst, e.dstPort);
    e.iface = get("if");
    std::string cams = get("cam");
    // "-" marks an entry for no camera. Empty names between commas are dropped, so "a,,b" gives a
    // and b.
    if (!cams.empty() && cams != "-") {
        std::size_t start = 0;
        while (start <= cams.size()) {
            auto comma = cams.find(',', start);
            if (comma == std::string::npos) comma = cams.size();
            if (comma > start) e.cameras.push_back(cams.substr(start, comma - start));
            start = comma + 1;
        }
    }
    e.kind = get("kind");
    e.type = ToInt(get("type"), -1);
    e.subType = ToInt(get("sub"), -1);
    e.pktId = ToInt(get("pktid"), -1);
    e.replyInfo = ToInt(get("replyinfo"), -1);
    std::string pl = get("pktlength");
    // "-" or a missing field gives -1, which matches the header's convention for a datagram too
    // short to carry the field.
    e.pktLength = pl.empty() || pl == "-" ? -1 : std::strtoll(pl.c_str(), nullptr, 10);
    e.length = static_cast<std::size_t>(std::strtoull(get("len").c_str(), nullptr, 10));
    e.verdict = get("verdict");
    e.fault = get("fault");
    return e;
}

std::vector<LogEntry> ReadLogFile(const std::string &path)
{
    std::vector<LogEntry> entries;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A final line without a newline is skipped and is read on a later call, once the camera
        // has finished writing it.
        if (in.eof()) break; // a line still being written has no newline yet
        if (auto e = ParseLogLine(line)) entries.push_back(std::move(*e));
    }
    return entries;
}

} // namespace corvex::simcam

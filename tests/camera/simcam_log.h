// The simulated camera's log: one line per datagram, received ("in") or sent
// ("out"), and one per request a camera chose not to answer ("silent").
// Lines starting with '#' are comments. A line is
//
//   <word> key=value key=value ... payload=<escaped bytes to the line's end>
//
// No value but the payload holds a space; the payload is escaped with
// simcam_text.h's Escape. tests/camera/README.md lists the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex::simcam {

struct LogEntry {
    std::string dir;                  // "in" (a request), "out" (a reply), "silent" (no reply), ...
    double time = 0;                  // t: wall clock, seconds since the epoch
    double mono = 0;                  // mono: CLOCK_MONOTONIC seconds (std::chrono::steady_clock)
    double arrived = 0;               // in: the kernel's receive stamp, on the clock of t (0: none)
    std::string src, dst;             // addresses without the port
    int srcPort = 0, dstPort = 0;
    std::string iface;                // in: the interface it arrived on (cam<k>)
    std::vector<std::string> cameras; // cameras it was for (in) or from (out); empty for none
    std::string kind;                 // login, search, ..., unknown
    int type = -1, subType = -1, pktId = -1, replyInfo = -1;
    long long pktLength = -1;         // the header's PktLength (-1: datagram too short)
    std::size_t length = 0;           // datagram length in bytes
    std::string verdict;              // in: ok or bad-...
    std::string fault;                // out: none or the fault it carries
    std::string payload;              // plain payload bytes
    std::map<std::string, std::string> fields; // every field as written (payload excepted)

    // The payload up to its first NUL.
    std::string Text() const;
    bool ForCamera(std::string_view id) const;
};

// One log line (without the newline) from its fields and payload.
std::string FormatLogLine(std::string_view dir, const std::vector<std::pair<std::string, std::string>> &fields,
                          std::string_view payload);

// Reads one line; nullopt for comments, blank and malformed lines.
std::optional<LogEntry> ParseLogLine(std::string_view line);

// Every entry of a log file (empty when it cannot be read).
std::vector<LogEntry> ReadLogFile(const std::string &path);

} // namespace corvex::simcam

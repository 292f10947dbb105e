// Escapes of the simulated camera's scenario texts and log lines:
// \r \n \t \\ \" \0 and \xNN; every other byte stands for itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::simcam {

// Printable ASCII stays (the space included); backslash, control bytes and
// bytes from 0x7f up are escaped, so a line never breaks.
std::string Escape(std::string_view bytes);

// The bytes an escaped text stands for; nullopt (and *error) for a bad escape.
std::optional<std::string> Unescape(std::string_view text, std::string *error = nullptr);

// Dotted IPv4 text <-> address in host byte order.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);
std::string Ipv4Text(std::uint32_t address);

} // namespace corvex::simcam

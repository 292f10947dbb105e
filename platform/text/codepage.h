// Text in 8-bit code pages, converted with iconv: what both layers' "ANSI"
// and C-string calls stand on. Encodings are iconv names ("UTF-8", "CP1252",
// "GBK", ...).
#pragma once

#include <string>
#include <string_view>

namespace corvex::text {

// What the programs tell this layer at start. The settings source fills it
// (settings/): text.codepage.
struct Config {
    std::string ansiCodePage = "UTF-8";  // the 8-bit encoding of the system's texts
};

// Replaces the configuration; safe from any thread.
void Configure(Config config);
Config Configuration();
// The 8-bit encoding in force.
std::string AnsiCodePage();

// Whether an encoding name means UTF-8 (case, '-' and '_' ignored).
bool IsUtf8Name(std::string_view encoding);

// Bytes in the encoding to wide characters. A byte sequence that is not
// valid (or is cut at the end) becomes U+FFFD, one byte at a time, or fails
// the conversion when `strict`. False also when iconv does not know the
// encoding.
bool DecodeToWide(const std::string &encoding, std::string_view in, bool strict, std::wstring &out);

// Wide characters to bytes in the encoding; a character the encoding cannot
// hold becomes `defaultChar` and sets `usedDefault`. Empty when iconv does
// not know the encoding.
std::string EncodeFromWide(const std::string &encoding, std::wstring_view in, char defaultChar, bool &usedDefault);

// Converts exactly between two encodings: false on any character that does
// not convert, or converts only approximately, and on unknown encodings.
bool ConvertExact(const std::string &to, const std::string &from, std::string_view in, std::string &out);

} // namespace corvex::text

/*
 * Holds the process-wide text configuration and converts between encodings with iconv. The
 * configuration lives in a function-local static. It is read and replaced only under g_lock, and
 * readers get a copy. Each conversion opens its own iconv descriptor through Iconv, which closes
 * it on return. It then calls iconv in a loop on a fixed-size buffer, appending each pass's
 * output. After an error, decoding inserts U+FFFD or fails, encoding inserts the default
 * character, and exact conversion fails.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <vector>

namespace corvex::text {

namespace {

// Guards every access to Current(); Configuration returns a copy, so a reader never holds a value
// that Configure is replacing.
std::mutex g_lock;
Config &Current() {
    static Config config;
    return config;
}

// Owns one iconv descriptor. iconv_open signals failure with (iconv_t)-1, so the descriptor is
// closed only when it opened. Copying is deleted so that it is closed exactly once.
class Iconv {
public:
    Iconv(const std::string &to, const std::string &from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

void Configure(Config config) {
    std::lock_guard lock(g_lock);
    Current() = std::move(config);
}

Config Configuration() {
    std::lock_guard lock(g_lock);
    return Current();
}

// Copies the whole configuration under the lock, then takes its one field.
std::string AnsiCodePage() { return Configuration().ansiCodePage; }

// Drops '-' and '_' and upper-cases the rest: "Utf_8" becomes "UTF8" and matches, while "UTF-88"
// becomes "UTF88" and does not.
bool IsUtf8Name(std::string_view encoding) {
    std::string n;
    for (char c : encoding)
        if (c != '-' && c != '_') n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return n == "UTF8";
}

// out is cleared first. On a strict failure it keeps what was decoded before the bad byte.
bool DecodeToWide(const std::string &encoding, std::string_view in, bool strict, std::wstring &out) {
    out.clear();
    Iconv cd("WCHAR_T", encoding);
    if (!cd.ok()) return false;
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    // Room for one wide character per input byte plus slack. When the output does not fit, iconv
    // stops with E2BIG, the pass's output is appended, and the loop continues with an empty
    // buffer.
    std::vector<char> buf(in.size() * sizeof(wchar_t) + 16);
    while (left > 0) {
        char *dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd.get(), &src, &left, &dst, &room);
        // Appended before r is looked at, so what was converted ahead of an error is kept.
        out.append(reinterpret_cast<const wchar_t *>(buf.data()), (buf.size() - room) / sizeof(wchar_t));
        // A result other than -1 means all remaining input was converted.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (cut sequence at the end): one byte is lost.
        if (strict) return false;
        // For "a\xE6\x97", 'a' converts and the cut sequence stops iconv, so \xE6 becomes U+FFFD.
        // The lone \x97 is then invalid and gives a second U+FFFD.
        out.push_back(L'\xFFFD');
        ++src;
        --left;
        // Returns the descriptor to its initial shift state before converting the bytes after the
        // skipped one.
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// usedDefault is reset before the encoding is checked, so an unknown encoding gives "" with
// usedDefault false. Up to 4 output bytes per character are allowed, plus slack, and E2BIG is
// drained as in decoding.
std::string EncodeFromWide(const std::string &encoding, std::wstring_view in, char defaultChar, bool &usedDefault) {
    std::string out;
    usedDefault = false;
    Iconv cd(encoding, "WCHAR_T");
    if (!cd.ok()) return out;
    char *src = reinterpret_cast<char *>(const_cast<wchar_t *>(in.data()));
    size_t left = in.size() * sizeof(wchar_t);
    std::vector<char> buf(in.size() * 4 + 16);
    while (left > 0) {
        char *dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd.get(), &src, &left, &dst, &room);
        out.append(buf.data(), buf.size() - room);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out.push_back(defaultChar);
        usedDefault = true;
        src += sizeof(wchar_t);
        // Never subtracts more than is left, so left cannot wrap below zero.
        left -= left < sizeof(wchar_t) ? left : sizeof(wchar_t);
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool ConvertExact(const std::string &to, const std::string &from, std::string_view in, std::string &out) {
    out.clear();
    Iconv cd(to, from);
    if (!cd.ok()) return false;
    char *src = const_cast<char *>(in.data());
    std::size_t left = in.size();
    std::vector<char> buf(in.size() * 4 + 16);
    while (left > 0) {
        char *dst = buf.data();
        std::size_t room = buf.size();
        std::size_t r = iconv(cd.get(), &src, &left, &dst, &room);
        out.append(buf.data(), buf.size() - room);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            return false;
        }
        // iconv's result counts characters it converted irreversibly; any such character makes the
        // conversion inexact.
        if (r != 0) return false;  // irreversible (inexact) conversions: not representable
    }
    char *dst = buf.data();
    std::size_t room = buf.size();
    // A final call with no input writes any closing shift sequence of the target encoding. It runs
    // for empty input too, where it adds nothing.
    if (iconv(cd.get(), nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1)) return false;
    out.append(buf.data(), buf.size() - room);
    return true;
}

} // namespace corvex::text

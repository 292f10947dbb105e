/*
 * Implements the out-of-line members of CStringT for wchar_t and char, and instantiates both at
 * the end. Formatting first rewrites a Windows-style printf format into the C library's
 * conventions, then renders it with vswprintf or vsnprintf. Case changes and trimming use
 * per-character helpers chosen by character type with if constexpr. The text lives in the member
 * s_, and each mutator edits it in place.
 */
#include "windows/platform/atlstr.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "windows/platform/stringapiset.h"

namespace {

// Rewrites a format of the original's wide printf dialect into the C
// library's: %s/%c are wide there, narrow here.
std::wstring NativeWideFormat(const wchar_t *format)
{
    std::wstring out;
    for (const wchar_t *p = format; *p; ++p) {
        out += *p;
        if (*p != L'%') continue;
        // Moves to the character after '%'; a trailing '%' leaves p on the terminator, which the
        // check before the switch turns into a break so the loop never reads past the end.
        ++p;
        if (*p == L'%') {
            out += *p;
            continue;
        }
        while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out += *p++;
        // narrow records an h prefix and wide an l directly before s or c; an l before any other
        // conversion reaches the default case and is copied as is.
        bool narrow = false, wide = false;
        if (*p == L'h') {
            narrow = true;
            ++p;
        } else if (*p == L'l' && (p[1] == L's' || p[1] == L'c')) {
            wide = true;
            ++p;
        } else if (*p == L'I' && p[1] == L'6' && p[2] == L'4') {
            out += L"ll";
            p += 3;
        } else if (*p == L'I') {
            out += L"z";
            ++p;
        }
        if (!*p) break;
        switch (*p) {
        // For example %s becomes %ls, %hs becomes %s, %S becomes %s and %lS becomes %ls.
        case L's': out += (narrow ? L"s" : L"ls"); break;
        case L'c': out += (narrow ? L"c" : L"lc"); break;
        case L'S': out += (wide ? L"ls" : L"s"); break;
        case L'C': out += (wide ? L"lc" : L"c"); break;
        default:
            if (narrow) out += L'h';
            if (wide) out += L'l';
            out += *p;
        }
    }
    return out;
}

std::string NativeNarrowFormat(const char *format)
{
    // In a narrow format %s and %c are narrow already; %S and %C are wide.
    std::string out;
    for (const char *p = format; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        ++p;
        if (*p == '%') {
            out += *p;
            continue;
        }
        while (*p && std::strchr("-+ #0123456789.*hl", *p)) out += *p++;
        if (*p == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        }
        if (!*p) break;
        if (*p == 'S') out += "ls";
        else if (*p == 'C') out += "lc";
        else out += *p;
    }
    return out;
}

std::wstring VFormat(const wchar_t *format, va_list args)
{
    std::wstring native = NativeWideFormat(format);
    // vswprintf returns a negative value for truncation as well as for encoding errors, so the
    // buffer grows fourfold from 256 until the output fits; once it exceeds 2^24 elements, a
    // failure counts as a bad conversion and the result is empty.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        // Every attempt consumes a va_list, so each one formats from a copy and args stays usable
        // for the next retry.
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), native.c_str(), copy);
        va_end(copy);
        if (n >= 0) return std::wstring(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() > (1u << 24)) return std::wstring(); // not a size problem: a bad conversion
        buf.resize(buf.size() * 4);
    }
}

// Formats with the caller's format string, as CString::Format does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string VFormat(const char *format, va_list args)
{
    std::string native = NativeNarrowFormat(format);
    va_list copy;
    va_copy(copy, args);
    // With a null buffer of size zero, vsnprintf writes nothing and returns the needed length; the
    // second call fills n characters plus the terminator, and the resize drops the terminator.
    int n = std::vsnprintf(nullptr, 0, native.c_str(), copy);
    va_end(copy);
    if (n < 0) return std::string();
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), native.c_str(), args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}
#pragma GCC diagnostic pop

template <class Ch>
bool IsSpace(Ch c)
{
    if constexpr (std::is_same_v<Ch, wchar_t>) return std::iswspace(static_cast<wint_t>(c)) != 0;
    else return std::isspace(static_cast<unsigned char>(c)) != 0;
}

template <class Ch>
Ch ToUpper(Ch c)
{
    if constexpr (std::is_same_v<Ch, wchar_t>) return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    else return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

template <class Ch>
Ch ToLower(Ch c)
{
    if constexpr (std::is_same_v<Ch, wchar_t>) return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    else return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

namespace corvex::win::detail {
std::wstring AnsiToWide(std::string_view text) { return ::AnsiToWide(text); }
std::string WideToAnsi(std::wstring_view text) { return ::WideToAnsi(text); }
} // namespace corvex::win::detail

template <class Ch>
int CStringT<Ch>::CompareNoCase(const Ch *o) const
{
    // Compares lowercased copies, so the sign gives the order of the lowercased texts; a null o
    // compares as the empty string.
    String a = s_, b = o ? o : EmptyText();
    for (auto &c : a) c = ToLower(c);
    for (auto &c : b) c = ToLower(c);
    return a.compare(b);
}

template <class Ch>
CStringT<Ch> &CStringT<Ch>::MakeUpper()
{
    for (auto &c : s_) c = ToUpper(c);
    return *this;
}

template <class Ch>
CStringT<Ch> &CStringT<Ch>::MakeLower()
{
    for (auto &c : s_) c = ToLower(c);
    return *this;
}

template <class Ch>
CStringT<Ch> &CStringT<Ch>::TrimLeft()
{
    std::size_t i = 0;
    while (i < s_.size() && IsSpace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

template <class Ch>
CStringT<Ch> &CStringT<Ch>::TrimRight()
{
    while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
    return *this;
}

template <class Ch>
int CStringT<Ch>::Replace(Ch from, Ch to)
{
    int n = 0;
    for (auto &c : s_)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

template <class Ch>
int CStringT<Ch>::Replace(const Ch *from, const Ch *to)
{
    // A null or empty search string would match at every position, so nothing is replaced and 0 is
    // returned; a null to deletes each match.
    if (!from || !*from) return 0;
    String f = from, t = to ? to : EmptyText();
    int n = 0;
    // The search resumes after the inserted text, so a replacement that contains the search string
    // is not scanned again: replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
    for (std::size_t p = s_.find(f); p != String::npos; p = s_.find(f, p + t.size())) {
        s_.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

template <class Ch>
int CStringT<Ch>::Remove(Ch c)
{
    return static_cast<int>(std::erase(s_, c));
}

template <class Ch>
int CStringT<Ch>::Insert(int index, const Ch *text)
{
    // A null text leaves the string unchanged; the new length is returned either way.
    if (text) s_.insert(Clamp(index), text);
    return GetLength();
}

template <class Ch>
int CStringT<Ch>::Delete(int index, int count)
{
    // An out-of-range index or a count below one changes nothing; a count running past the end
    // erases only up to the end.
    if (index >= 0 && index < GetLength() && count > 0) s_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

template <class Ch>
CStringT<Ch> CStringT<Ch>::Tokenize(const Ch *delimiters, int &start) const
{
    if (start < 0 || start >= GetLength() || !delimiters) {
        start = -1;
        return CStringT();
    }
    std::size_t b = s_.find_first_not_of(delimiters, static_cast<std::size_t>(start));
    if (b == String::npos) {
        start = -1;
        return CStringT();
    }
    std::size_t e = s_.find_first_of(delimiters, b);
    if (e == String::npos) e = s_.size();
    // start moves past the delimiter that ended the token, or to length+1 at the end. For "a,b"
    // with ",", the calls return "a" (start 2), then "b" (start 4), then empty with start -1.
    start = static_cast<int>(std::min(e + 1, s_.size() + 1));
    return CStringT(s_.substr(b, e - b));
}

template <class Ch>
void CStringT<Ch>::FormatV(const Ch *format, va_list args)
{
    // A null format clears the string instead of formatting.
    s_ = format ? VFormat(format, args) : String();
}

template <class Ch>
void CStringT<Ch>::Format(const Ch *format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

template <class Ch>
void CStringT<Ch>::AppendFormat(const Ch *format, ...)
{
    va_list args;
    va_start(args, format);
    // A null format appends nothing, but va_end still runs for the started list.
    if (format) s_ += VFormat(format, args);
    va_end(args);
}

template class CStringT<wchar_t>;
template class CStringT<char>;

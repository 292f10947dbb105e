/*
 * Reads values from private profile files and answers a few file-system queries.
 * GetPrivateProfileStringW converts the path with NativePath and loads the whole file through
 * ReadText. ReadText picks UTF-16LE, UTF-8 or the ANSI code page by the byte-order mark. FindValue
 * then scans the text line by line, and CopyOut copies the result or the default into the caller's
 * buffer; GetModuleFileNameW uses the same CopyOut. The file is read afresh on every call, and
 * nothing is cached. GetFileAttributesW and GetModuleFileNameW map onto stat and the
 * /proc/self/exe link.
 */
#include "windows/platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/stringapiset.h"

namespace {

std::wstring Trim(std::wstring_view s) {
    // The newline is not counted as a blank because FindValue has already split the text on it.
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    // Names of different lengths never match. Otherwise each pair of characters is compared after
    // towlower, so "Main" equals "MAIN".
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// The file's text as wide characters; false when it cannot be read.
bool ReadText(const std::string &path, std::wstring &text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return false;
    // UTF-16LE: each pair of bytes becomes one wchar_t, low byte first. A trailing odd byte is
    // dropped.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.clear();
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8));
        return true;
    }
    // The UTF-8 mark is skipped before converting, so it does not end up in the first section
    // name.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = AnsiToWide(std::string_view(bytes).substr(3), CP_UTF8);
        return true;
    }
    text = AnsiToWide(bytes, CP_ACP);
    return true;
}

// The value of key in section, when the text holds it.
bool FindValue(const std::wstring &text, std::wstring_view section, std::wstring_view key, std::wstring &value) {
    bool inSection = false;
    std::size_t pos = 0;
    // The loop uses <= so that the last line is read even without a final newline. After that
    // line, pos becomes size + 1 and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = Trim(std::wstring_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            std::size_t close = line.find(L']');
            // A bracket line without ']' leaves inSection as it was. Lines before any header never
            // match, because inSection starts false.
            if (close == std::wstring::npos) continue;  // not a header: skipped
            // The name inside the brackets is trimmed, so "[ Main ]" matches the section "main".
            inSection = SameName(Trim(std::wstring_view(line).substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        // The split is at the first '='. "path=a=b" therefore has the key "path" and the value
        // "a=b".
        std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || !SameName(Trim(std::wstring_view(line).substr(0, eq)), key)) continue;
        value = Trim(std::wstring_view(line).substr(eq + 1));
        // The quotes are stripped only when both ends hold the same quote character. "'x'" becomes
        // x, while a lone quote or "'x\"" stays as written.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return true;
    }
    return false;
}

// For example, "abcdef" with size 4 writes "abc" plus a terminator and returns 3. A null buffer or
// zero size writes nothing and returns 0.
DWORD CopyOut(const std::wstring &value, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::copy_n(value.begin(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<DWORD>(n);
}

} // namespace

std::string corvex::win::NativePath(LPCWSTR path) {
    // A null path becomes an empty string, which later fails to open as a file.
    std::string p = path ? WideToAnsi(path, CP_UTF8) : std::string();
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
    if (!section || !key) return CopyOut(L"", buffer, size);
    std::wstring text, value;
    // Only a successful lookup sets ERROR_SUCCESS.
    if (fileName && ReadText(corvex::win::NativePath(fileName), text) && FindValue(text, section, key, value)) {
        SetLastError(ERROR_SUCCESS);
        return CopyOut(value, buffer, size);
    }
    // A file that is missing, unreadable or empty all give ERROR_FILE_NOT_FOUND. A file that was
    // read but lacks the key leaves the last error as it was.
    if (!fileName || text.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
    std::wstring fallback = defaultValue ? defaultValue : L"";
    while (!fallback.empty() && fallback.back() == L' ') fallback.pop_back();
    return CopyOut(fallback, buffer, size);
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    struct stat st{};
    if (!fileName || ::stat(corvex::win::NativePath(fileName).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // stat follows symbolic links. Anything other than a directory counts as a normal file.
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
    char path[PATH_MAX];
    // readlink does not write a terminator, so one byte is held back for it. The module argument
    // is ignored, so the answer is always this process's executable.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // A failed readlink returns 0 and leaves the buffer untouched.
    if (n <= 0) return 0;
    path[n] = '\0';
    return CopyOut(AnsiToWide(path, CP_UTF8), buffer, size);
}

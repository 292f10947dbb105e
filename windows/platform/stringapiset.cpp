/*
 * Implements the code page conversions by turning a code page number into an iconv name and
 * handing the text to platform/text's decoder or encoder. Both Windows-style calls follow one
 * order: check the arguments, convert the whole input into a temporary string, then either report
 * its size (dstLen 0) or copy it if it fits, setting the last error on each failure. WideToAnsi
 * and AnsiToWide skip those checks and return an empty string for empty input.
 */
#include "windows/platform/stringapiset.h"

#include <cstring>

#include "platform/text/codepage.h"
#include "windows/platform/errhandlingapi.h"

namespace {

bool Decode(const std::string &cp, std::string_view in, bool strict, std::wstring &out)
{
    return corvex::text::DecodeToWide(cp, in, strict, out);
}

std::string Encode(const std::string &cp, std::wstring_view in, char defaultChar, bool &usedDefault)
{
    return corvex::text::EncodeFromWide(cp, in, defaultChar, usedDefault);
}

} // namespace

std::string CodePageName(UINT codePage)
{
    if (codePage == CP_ACP) return corvex::text::AnsiCodePage();
    if (codePage == CP_UTF8) return "UTF-8";
    // Other numbers are named by their digits, e.g. 1252 gives "CP1252".
    return "CP" + std::to_string(codePage);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the view includes the terminating NUL, so the NUL is converted and counted as well.
    std::string_view in(src, srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen));
    std::wstring out;
    if (!Decode(CodePageName(codePage), in, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A size query still converts in full and writes nothing to dst.
    if (dstLen == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(wchar_t));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar)
{
    if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring_view in(src, srcLen == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLen));
    bool used = false;
    // A null or empty default character falls back to '?'.
    std::string out = Encode(CodePageName(codePage), in, defaultChar && *defaultChar ? *defaultChar : '?', used);
    // Set even for a size query or a buffer that then proves too small.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (dstLen == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

std::string WideToAnsi(std::wstring_view text, UINT codePage)
{
    bool used = false;
    return text.empty() ? std::string() : Encode(CodePageName(codePage), text, '?', used);
}

std::wstring AnsiToWide(std::string_view text, UINT codePage)
{
    std::wstring out;
    // A failed decode is not reported; whatever Decode left in out is returned.
    if (!text.empty()) Decode(CodePageName(codePage), text, false, out);
    return out;
}

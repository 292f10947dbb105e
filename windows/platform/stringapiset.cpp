#include "windows/platform/stringapiset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/settings.h"
#include "windows/platform/errhandlingapi.h"

namespace {

class Iconv {
public:
    Iconv(const std::string &to, const std::string &from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Decodes bytes to wide characters; invalid sequences become U+FFFD or fail.
bool Decode(const std::string &cp, std::string_view in, bool strict, std::wstring &out)
{
    out.clear();
    Iconv cd("WCHAR_T", cp);
    if (!cd.ok()) return false;
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    std::vector<char> buf(in.size() * sizeof(wchar_t) + 16);
    while (left > 0) {
        char *dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd.get(), &src, &left, &dst, &room);
        out.append(reinterpret_cast<const wchar_t *>(buf.data()), (buf.size() - room) / sizeof(wchar_t));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (cut sequence at the end): one byte is lost.
        if (strict) return false;
        out.push_back(L'\xFFFD');
        ++src;
        --left;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

std::string Encode(const std::string &cp, std::wstring_view in, char defaultChar, bool &usedDefault)
{
    std::string out;
    usedDefault = false;
    Iconv cd(cp, "WCHAR_T");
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
        left -= left < sizeof(wchar_t) ? left : sizeof(wchar_t);
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace

std::string CodePageName(UINT codePage)
{
    if (codePage == CP_ACP) return corvex::Settings::Get().String(corvex::keys::kCodePage, "UTF-8");
    if (codePage == CP_UTF8) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view in(src, srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen));
    std::wstring out;
    if (!Decode(CodePageName(codePage), in, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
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
    std::string out = Encode(CodePageName(codePage), in, defaultChar && *defaultChar ? *defaultChar : '?', used);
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
    if (!text.empty()) Decode(CodePageName(codePage), text, false, out);
    return out;
}

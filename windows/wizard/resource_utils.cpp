/*
 * Caches PNG resources as GDI+ images, reads numeric layout and font settings from the string
 * table, and holds small shared helpers: ANSI conversion, Base64, a whole-text regex match and the
 * dimming overlay. GetImage searches a linked list behind a head entry and falls back to
 * LoadImageResource. LoadImageResource copies the resource into a movable global block, decodes it
 * through a stream and adds a clone at the front of the list; a failed load ends the process.
 * FreeImageCache deletes every image and entry, so pointers returned earlier by GetImage must not
 * be used after it. Images fall back to the executable's module when g_hResourceModule is null;
 * string reads pass g_hResourceModule as it is.
 */
#include "windows/wizard/resource_utils.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <regex>

#include "windows/platform/objidl.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/winbase.h"
#include "windows/wizard/wizard_state.h"

namespace {
// Null until CreateImageCache runs; the head carries no picture, and entries start at its pNext.
ImageCacheEntry *g_pImageCache = nullptr;  // the head entry
// Built before InitInstance runs.
const std::string g_strBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

void CreateImageCache() {
    // When a cache already exists it is kept as it is.
    if (!g_pImageCache) g_pImageCache = new ImageCacheEntry();
}

Gdiplus::Image *GetImage(UINT nId, LPCWSTR pszType) {
    CreateImageCache();
    for (ImageCacheEntry *e = g_pImageCache->pNext; e; e = e->pNext)
        if (e->nId == static_cast<WORD>(nId) && e->strType == pszType) return e->pImage;
    // A miss loads the picture and adds an entry, so each id and type pair is loaded only once.
    return LoadImageResource(nId, pszType);
}

Gdiplus::Image *LoadImageResource(UINT nId, LPCWSTR pszType) {
    HMODULE module = g_hResourceModule ? g_hResourceModule : GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(nId)), pszType);
    DWORD size = res ? SizeofResource(module, res) : 0;
    HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
    // The block is movable because CreateStreamOnHGlobal takes a movable global handle; the locked
    // resource memory cannot be used for that.
    HGLOBAL block = loaded ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    void *src = loaded ? LockResource(loaded) : nullptr;
    void *dst = block ? GlobalLock(block) : nullptr;
    // Any failed step reports the numeric id, and FatalResourceError does not return, so the copy
    // below never gets a null pointer.
    if (!res || !loaded || !src || !dst) {
        CString text;
        text.Format(L"Image Resource Error:%d", static_cast<int>(nId));
        FatalResourceError(text);
    }
    std::memcpy(dst, src, size);
    GlobalUnlock(block);
    IStream *stream = nullptr;
    // fDeleteOnRelease is TRUE, so releasing the stream also frees the block.
    CreateStreamOnHGlobal(block, TRUE, &stream);
    Gdiplus::Image *decoded = Gdiplus::Image::FromStream(stream);
    // Keep a clone, so that the cached picture does not depend on the stream.
    Gdiplus::Image *image = decoded->Clone();
    delete decoded;
    stream->Release();
    // The id is stored in 16 bits, the same form the lookup compares.
    auto *entry = new ImageCacheEntry{image, static_cast<WORD>(nId), CString(pszType), g_pImageCache->pNext};
    g_pImageCache->pNext = entry;
    return image;
}

void FatalResourceError(LPCWSTR pszText) {
    AfxMessageBox(pszText, MB_ICONERROR);
    ExitProcess(1);
}

void FreeImageCache() {
    // With no cache this returns at once. Afterwards g_pImageCache is null, so a later GetImage
    // builds a new, empty cache.
    if (!g_pImageCache) return;
    ImageCacheEntry *e = g_pImageCache->pNext;
    while (e) {
        ImageCacheEntry *next = e->pNext;
        delete e->pImage;
        delete e;
        e = next;
    }
    delete g_pImageCache;
    g_pImageCache = nullptr;
}

RECT *GetLayoutRect(UINT nId, const RECT &rcDefault, RECT *prcResult) {
    *prcResult = rcDefault;
    wchar_t text[256];
    if (LoadStringW(g_hResourceModule, nId, text, 256) <= 0) return prcResult;
    int x = 0, y = 0, w = 0, h = 0;
    if (std::swscanf(text, L"%d,%d,%d,%d", &x, &y, &w, &h) != 4) return prcResult;
    // All four values must lie in 1..10000, so a zero x rejects the whole string: "0,5,80,20"
    // keeps the default, while "10,5,80,20" gives left 10, top 5, right 90, bottom 25.
    auto ok = [](int v) { return v >= 1 && v <= 10000; };
    if (ok(x) && ok(y) && ok(w) && ok(h)) *prcResult = RECT{x, y, x + w, y + h};
    return prcResult;
}

void BuildControlLogFont(UINT nControlId, LOGFONTW *pLogFont) {
    if (!pLogFont) return;
    UINT nSizeString = 1005;
    switch (nControlId) {
    // These controls read the string with their own id; all other controls read entry 1005.
    case 1001: case 1002: case 1023: case 1029: case 1030: case 1031: case 1032: nSizeString = nControlId; break;
    default: break;
    }
    int nPoints = GetIntFromString(nSizeString);
    *pLogFont = LOGFONTW{};
    // Converts points to pixels at 96 per inch: 9 points gives 9*96/72 = 12. A missing string
    // gives 0, which falls outside 1..100 and yields 8.
    pLogFont->lfHeight = nPoints >= 1 && nPoints <= 100 ? nPoints * 96 / 72 : 8;
    pLogFont->lfWeight = nControlId == 1003 || nControlId == 1022 || nControlId == 1025 ? FW_BOLD : FW_NORMAL;
    pLogFont->lfItalic = nControlId == 1026 ? 1 : 0;
    pLogFont->lfCharSet = ANSI_CHARSET;
    pLogFont->lfPitchAndFamily = FF_SWISS;
}

int GetIntFromString(UINT nId) {
    wchar_t text[256];
    if (LoadStringW(g_hResourceModule, nId, text, 256) <= 0) return 0;
    // _wtoi: leading blanks, a sign, digits; 0 when none.
    wchar_t *end = nullptr;
    // wcstol stops at the first non-digit, so "12px" reads as 12 and "px" reads as 0.
    long v = std::wcstol(text, &end, 10);
    if (v > 0x7fffffffL || v < -0x7fffffffL - 1) return 0;
    return static_cast<int>(v);
}

int CStringToMultiByte(const CString &strText, char *pBuffer, int nBufferSize) {
    if (!pBuffer || nBufferSize <= 0) return 0;
    // Convert into a scratch buffer first: success only when all the bytes
    // and their terminator fit, and the caller's buffer is then filled whole.
    int needed = WideCharToMultiByte(CP_ACP, 0, strText.GetString(), strText.GetLength() + 1, nullptr, 0, nullptr, nullptr);
    // Each character takes at least one byte, so the length test rejects early. For example, "abc"
    // fits a 4-byte buffer and "abcd" does not; a double-byte code page needing more bytes than
    // characters is caught by needed.
    if (strText.GetLength() + 1 > nBufferSize || needed <= 0 || needed > nBufferSize) return 0;
    std::string scratch(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, strText.GetString(), strText.GetLength() + 1, scratch.data(), needed, nullptr,
                            nullptr) != needed)
        return 0;
    std::memcpy(pBuffer, scratch.data(), static_cast<std::size_t>(needed));
    return 1;
}

std::string Base64Encode(const BYTE *pData, int nCount) {
    std::string out;
    if (!pData || nCount <= 0) return out;
    // Reserves (n+2)/3*4 characters, for example 8 for 5 bytes.
    out.reserve(static_cast<std::size_t>((nCount + 2) / 3 * 4));
    for (int i = 0; i < nCount; i += 3) {
        // The last group may hold 1 or 2 bytes and is padded: a single byte 0x4D gives "TQ==".
        int n = std::min(3, nCount - i);
        std::uint32_t v = static_cast<std::uint32_t>(pData[i]) << 16;
        if (n > 1) v |= static_cast<std::uint32_t>(pData[i + 1]) << 8;
        if (n > 2) v |= pData[i + 2];
        out += g_strBase64Alphabet[(v >> 18) & 63];
        out += g_strBase64Alphabet[(v >> 12) & 63];
        out += n > 1 ? g_strBase64Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? g_strBase64Alphabet[v & 63] : '=';
    }
    return out;
}

namespace {

// The class library's expression syntax in ECMAScript form: "{...}" groups,
// "(...)" groups that are not reported, and its abbreviations.
bool Translate(const std::wstring &atl, std::wstring &out) {
    for (std::size_t i = 0; i < atl.size(); ++i) {
        wchar_t c = atl[i];
        // A backslash abbreviation expands to an ECMAScript class, and any other escape is copied
        // with its backslash. A lone trailing backslash falls through to the last branch and is
        // copied as it is.
        if (c == L'\\' && i + 1 < atl.size()) {
            wchar_t n = atl[++i];
            switch (n) {
            case L'a': out += L"[a-zA-Z0-9]"; break;
            case L'b': out += L"[ \\t]"; break;
            case L'c': out += L"[a-zA-Z]"; break;
            case L'd': out += L"[0-9]"; break;
            case L'h': out += L"[0-9a-fA-F]"; break;
            case L'n': out += L"(?:\\r|\\r?\\n)"; break;
            case L'q': out += L"(?:\"[^\"]*\"|'[^']*')"; break;
            case L'w': out += L"[a-zA-Z]+"; break;
            case L'z': out += L"[0-9]+"; break;
            default: out += L'\\', out += n; break;
            }
        } else if (c == L'{') {
            // Braces become capturing groups and parentheses become non-capturing, so group 1 is
            // always the first brace pair.
            out += L'(';
        } else if (c == L'}') {
            out += L')';
        } else if (c == L'(') {
            out += L"(?:";
        } else {
            out += c;
        }
    }
    return true;
}

} // namespace

bool RegexMatchWhole(const CString &strText, const CString &strExpression) {
    std::wstring expr;
    Translate(strExpression.str(), expr);
    try {
        std::wregex re(expr, std::regex::ECMAScript);
        // Without a brace group there is no group 1, so no text can match.
        if (re.mark_count() == 0) return false;
        std::wsmatch m;
        const std::wstring &text = strText.str();
        if (!std::regex_search(text, m, re)) return false;
        // For the expression "{\d+}", the text "123" matches; "a123" does not, because its group
        // is only "123".
        return m[1].matched && m[1].str() == text;
    } catch (const std::regex_error &) {
        return false;
    }
}

void DrawDarkLayer(CDC *pDC, int nWidth, int nHeight) {
    CDC layer;
    layer.CreateCompatibleDC(pDC);
    CBitmap black;
    black.CreateCompatibleBitmap(pDC, nWidth, nHeight);  // starts black
    HGDIOBJ old = layer.SelectObject(black.m_hObject);
    // The last field is 0, so per-pixel alpha is ignored and the black bitmap needs no alpha
    // channel.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 25, 0};
    pDC->AlphaBlend(0, 0, nWidth, nHeight, &layer, 0, 0, nWidth, nHeight, blend);
    // Puts the old bitmap back before layer and black are destroyed at the end of the scope.
    layer.SelectObject(old);
}

// The image cache over the program's PNG resources, layout strings, and the
// small routines the pages share: the ANSI conversion of wide texts, Base64,
// and the whole-text match against a regular expression.
#pragma once

#include <string>

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"

// One cached picture. The cache is a singly linked list behind a head entry;
// new entries go in front, just behind the head.
struct ImageCacheEntry {
    Gdiplus::Image *pImage = nullptr;  // owned by the cache
    WORD nId = 0;
    CString strType;
    ImageCacheEntry *pNext = nullptr;
};

// Makes the (empty) cache; the application does this at start.
void CreateImageCache();
// The cached picture of that id and type (case-sensitive), loaded on first
// use. Never returns without a picture: a missing one ends the program.
Gdiplus::Image *GetImage(UINT nId, LPCWSTR pszType);
Gdiplus::Image *LoadImageResource(UINT nId, LPCWSTR pszType);
// Shows the text in an error box and ends the program with exit code 1.
[[noreturn]] void FatalResourceError(LPCWSTR pszText);
// Releases every entry and the head; a second call does nothing.
void FreeImageCache();

// Layout string "x,y,w,h" (each 1..10000) as a rectangle; the default when the
// string is missing or malformed.
RECT *GetLayoutRect(UINT nId, const RECT &rcDefault, RECT *prcResult);
// The string-table entry read as _wtoi does (0 when missing or no number).
int GetIntFromString(UINT nId);
// The font description of a control: height point size x 96 / 72 pixels, the
// point size from the control's string-table entry (1001, 1002, 1023, 1029 to
// 1032 for those controls, 1005 for all others; sizes outside 1..100 give 8
// pixels), bold for 1003, 1022 and 1025, italic for 1026, ANSI character set,
// Swiss family, no face name.
void BuildControlLogFont(UINT nControlId, LOGFONTW *pLogFont);
// 1 when the text and its terminator fit into the buffer and were converted
// with the ANSI code page; 0 otherwise (buffer untouched), also for a null one.
int CStringToMultiByte(const CString &strText, char *pBuffer, int nBufferSize);
std::string Base64Encode(const BYTE *pData, int nCount);
// True when the expression's first match in the text has a first group
// ("{...}") equal to the whole text. Expressions use the class library's
// syntax: braces are groups, parentheses plain grouping.
bool RegexMatchWhole(const CString &strText, const CString &strExpression);

// The frame's dark layer while it is dimmed: black at constant alpha 25 of
// 255 over width x height of a device context, from its origin.
void DrawDarkLayer(CDC *pDC, int nWidth, int nHeight);

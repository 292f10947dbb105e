// The HTML view behind CDHtmlDialog: a window class that draws a document of
// platform/html (headings, paragraphs, list items, line breaks and bold runs)
// in a given style, with a scroll bar of pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/html/html.h"
#include "windows/platform/gdiplus.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace corvex::win {

// The document model and reader live in platform/html.
using HtmlRun = html::Run;
using HtmlBlock = html::Block;
using HtmlDocument = html::Document;
inline constexpr std::size_t kHtmlMaxBytes = html::kMaxBytes;
inline constexpr int kHtmlMaxDepth = html::kMaxDepth;
inline constexpr std::size_t kHtmlMaxBlocks = html::kMaxBlocks;
using html::ParseXhtml;

// How the view draws. Colours are COLORREF; pictures are borrowed.
struct HtmlViewStyle {
    std::string fontFamily = "DejaVu Sans";
    double fontPx = 13;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF headingColor = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int lineHeight = 18;
    int blockGap = 12;     // between blocks (not between list items)
    int listIndent = 20;
    int paddingTop = 8, paddingLeft = 8, paddingRight = 8;
    int areaHeight = 0;    // height of the text area; 0: down to the window's bottom
    // Scroll bar: each button cell is barWidth square, its picture drawn at
    // (1, 1) over barFace. Without pictures the buttons are plain cells.
    int barWidth = 14;
    COLORREF barFace = RGB(208, 208, 208);
    COLORREF railColor = RGB(208, 208, 208);
    int draggerLength = 40;
    Gdiplus::Image *upNormal = nullptr, *upPressed = nullptr, *upHover = nullptr;
    Gdiplus::Image *downNormal = nullptr, *downPressed = nullptr, *downHover = nullptr;
    Gdiplus::Image *dragger = nullptr, *draggerPressed = nullptr;  // repeated vertically
    int lineStep = 0;    // arrow keys and buttons; 0: the line height
    int wheelStep = 0;   // per wheel notch; 0: three line heights
};

// The view window's class name; registered by RegisterHtmlViewClass.
inline constexpr const wchar_t *kHtmlViewClass = L"CorvexHtmlView";
void RegisterHtmlViewClass();

// Sets the document (nullopt: none) and the style of a view window; the view
// scrolls back to the top.
void HtmlViewSetDocument(HWND view, std::optional<HtmlDocument> document);
void HtmlViewSetStyle(HWND view, const HtmlViewStyle &style);
// The view's document; null when it has none (read on the view's thread).
const HtmlDocument *HtmlViewDocument(HWND view);

struct HtmlViewScroll {
    int offset = 0;         // pixels scrolled
    int maxOffset = 0;      // 0 when everything fits
    int contentHeight = 0;
};
HtmlViewScroll HtmlViewGetScroll(HWND view);

} // namespace corvex::win

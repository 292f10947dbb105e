// The HTML view behind CDHtmlDialog: an XHTML reader (libxml2) that keeps the
// document's text structure, and a window class that draws it in a given
// style with a scroll bar of pictures. Only what a short text document needs:
// headings, paragraphs, list items, line breaks and bold runs. No scripts, no
// style sheets, no images in the text, no network.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windows/platform/gdiplus.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace corvex::win {

struct HtmlRun {
    std::string text;  // UTF-8, white space collapsed; "\n" for a line break
    bool bold = false;
};

struct HtmlBlock {
    enum class Kind { Paragraph, Heading, ListItem };
    Kind kind = Kind::Paragraph;
    std::vector<HtmlRun> runs;
};

struct HtmlDocument {
    std::string title;
    std::vector<HtmlBlock> blocks;
};

// Reading limits: larger or deeper documents are refused, not cut.
inline constexpr std::size_t kHtmlMaxBytes = 1 << 20;
inline constexpr int kHtmlMaxDepth = 64;
inline constexpr std::size_t kHtmlMaxBlocks = 10000;

// The document's title and text blocks; nullopt unless the bytes are a
// well-formed XML document with an "html" root element. Documents that
// declare entities of their own are refused; no external entity or DTD is
// ever loaded. <script>, <style> and <head> content other than the title is
// skipped.
std::optional<HtmlDocument> ParseXhtml(std::span<const std::uint8_t> bytes);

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

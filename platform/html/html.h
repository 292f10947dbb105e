// Short XHTML documents as rich text: a reader that keeps a document's text
// structure (title, headings, paragraphs, list items, line breaks, bold runs)
// and a layout that wraps it to a width and draws it onto a canvas, scrolled.
// No scripts, no style sheets, no images in the text, no network. Both
// wizards' terms pages stand on it; each layer adds its own window and
// scroll bar.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace corvex::html {

struct Run {
    std::string text;  // UTF-8, white space collapsed; "\n" for a line break
    bool bold = false;
};

struct Block {
    enum class Kind { Paragraph, Heading, ListItem };
    Kind kind = Kind::Paragraph;
    std::vector<Run> runs;
};

struct Document {
    std::string title;
    std::vector<Block> blocks;
};

// Reading limits: larger or deeper documents are refused, not cut.
inline constexpr std::size_t kMaxBytes = 1 << 20;
inline constexpr int kMaxDepth = 64;
inline constexpr std::size_t kMaxBlocks = 10000;

// The document's title and text blocks; nullopt unless the bytes are a
// well-formed XML document with an "html" root element. Documents that
// declare entities of their own are refused; no external entity or DTD is
// ever loaded. <script>, <style> and <head> content other than the title is
// skipped.
std::optional<Document> ParseXhtml(std::span<const std::uint8_t> bytes);

// How the text is set. Headings are bold in the heading colour; list items
// are indented with a round bullet before their first line.
struct Style {
    std::string fontFamily = "DejaVu Sans";
    double fontPx = 13;
    gfx::Color textColor{0, 0, 0, 255};
    gfx::Color headingColor{0, 0, 0, 255};
    int lineHeight = 18;   // every line, centred in it
    int blockGap = 12;     // between blocks (not between list items)
    int listIndent = 20;
};

// A document wrapped to a width. It keeps its own copy of the document.
class Layout {
public:
    Layout() = default;
    Layout(Document document, Style style, int width);

    int Width() const { return width_; }
    // The height of all the text, from the top of the first line to the
    // bottom of the last.
    int ContentHeight() const { return contentHeight_; }
    // Lines of each block.
    const std::vector<int> &LineCounts() const { return lines_; }
    const Document &Doc() const { return doc_; }

    // Draws the text with its top at y = -offset of the canvas (the text
    // column's left edge at x = 0). Only blocks that meet the canvas's clip
    // are set; nothing outside the clip is touched.
    void Draw(const gfx::Canvas &canvas, int offset) const;

private:
    Document doc_;
    Style style_;
    int width_ = 0;
    std::vector<int> lines_;
    int contentHeight_ = 0;
};

} // namespace corvex::html

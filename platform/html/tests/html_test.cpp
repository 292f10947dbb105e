/*
 * Tests ParseXhtml and html::Layout: a page is parsed into a title plus a flat list of kinded
 * blocks of text runs, inputs that break XML rules or size limits are rejected, and the blocks are
 * laid out into lines whose heights, scroll offset and clipping are checked against pixels drawn
 * on a white surface. Parse and Text turn a test string into the byte span the parser takes and
 * flatten a block's runs into one comparable string. kHead supplies a full XHTML prologue and head
 * that each test completes with its own body and closing tag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"
#include "platform/html/html.h"

using corvex::html::Block;
using corvex::html::ParseXhtml;
namespace gfx = corvex::gfx;
namespace html = corvex::html;

namespace {

// The span views the string's own bytes; the string outlives the call, so the view stays valid
// while ParseXhtml reads it.
std::optional<html::Document> Parse(const std::string &s) {
    return ParseXhtml(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(s.data()), s.size()));
}

std::string Text(const Block &b) {
    std::string out;
    // Bold runs are wrapped in asterisks so bold can be checked in one string; a run that is only
    // a line break is left bare, so a <br/> shows as a plain newline even inside bold text.
    for (const auto &r : b.runs) out += r.bold && r.text != "\n" ? "*" + r.text + "*" : r.text;
    return out;
}

// The title is split by a newline and padded with spaces to check that its whitespace collapses,
// and the head's style and script must produce no text; body and </html> are appended by each
// test.
const char *kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>  Terms
 of Use </title><style type="text/css">p { color: red }</style><script type="text/javascript">alert(1)</script></head>)";

} // namespace

TEST(ParseXhtml, KeepsTitleHeadingsParagraphsListsBreaksAndBold) {
    auto doc = Parse(std::string(kHead) + R"(<body><div class="content">
  <h1>Terms   of Use</h1>
  <p>First   line, <b>bold</b> and <strong>strong
     </strong> text.<br/>Second line &amp; more &#233;.</p>
  <ul><li>One</li><li> Two <a href="x">link</a> </li></ul>
  <p>   </p>
  loose <em>text</em>
  <script>document.write("no")</script>
</div></body></html>)");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Terms of Use");
    // The whitespace-only <p> and the body's <script> give no block, while the loose text with
    // <em> after them becomes a paragraph of its own, so five blocks remain.
    ASSERT_EQ(doc->blocks.size(), 5u);
    EXPECT_EQ(doc->blocks[0].kind, Block::Kind::Heading);
    EXPECT_EQ(Text(doc->blocks[0]), "*Terms of Use*");
    EXPECT_EQ(doc->blocks[1].kind, Block::Kind::Paragraph);
    // The strong text keeps one collapsed trailing space and stays bold, <br/> becomes its own
    // newline run, and &amp; and the numeric reference are decoded, the latter to its UTF-8 bytes.
    EXPECT_EQ(Text(doc->blocks[1]), "First line, *bold* and *strong *text.\nSecond line & more \xC3\xA9.");
    EXPECT_EQ(doc->blocks[2].kind, Block::Kind::ListItem);
    EXPECT_EQ(Text(doc->blocks[2]), "One");
    // Spaces at the item's edges are trimmed and the link's text joins the item as plain text.
    EXPECT_EQ(Text(doc->blocks[3]), "Two link");
    EXPECT_EQ(doc->blocks[4].kind, Block::Kind::Paragraph);
    EXPECT_EQ(Text(doc->blocks[4]), "loose text");
}

TEST(ParseXhtml, RefusesHostileOrBrokenDocuments) {
    std::string deep = "<html><body>";
    for (int i = 0; i < 100; ++i) deep += "<div>";
    deep += "x";
    for (int i = 0; i < 100; ++i) deep += "</div>";
    deep += "</body></html>";
    std::string deepInline = "<html><body><p>";
    for (int i = 0; i < 100; ++i) deepInline += "<span>";
    deepInline += "x";
    for (int i = 0; i < 100; ++i) deepInline += "</span>";
    deepInline += "</p></body></html>";
    // The text alone is kMaxBytes long, so with its markup the input is over the limit.
    std::string huge = "<html><body><p>" + std::string(html::kMaxBytes, 'a') + "</p></body></html>";
    std::string many = "<html><body>";
    // The loop runs kMaxBlocks + 1 times, one paragraph more than kMaxBlocks.
    for (std::size_t i = 0; i <= html::kMaxBlocks; ++i) many += "<p>x</p>";
    many += "</body></html>";
    // Each case pairs a label, printed when it fails, with input that must yield no document. In
    // the entity case a is 10 characters, b is ten a's (100) and c is ten b's (1000), so the
    // paragraph would expand to 3000 characters. The NUL case passes an explicit length so the
    // embedded NUL stays in the string instead of ending the literal.
    const struct {
        const char *name;
        std::string input;
    } cases[] = {
        {"empty", ""},
        {"not XML", "hello"},
        {"truncated", "<html><body><p>cut"},
        {"mismatched tags", "<html><body><p>x</div></body></html>"},
        {"other root", "<svg><body><p>x</p></body></svg>"},
        {"entity expansion", R"(<?xml version="1.0"?><!DOCTYPE html [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><html><body><p>&c;&c;&c;</p></body></html>)"},
        {"external entity", R"(<?xml version="1.0"?><!DOCTYPE html [<!ENTITY x SYSTEM "file:///etc/passwd">]><html><body><p>&x;</p></body></html>)"},
        {"undefined entity", "<html><body><p>&nbsp;</p></body></html>"},
        {"bad UTF-8", "<html><body><p>\xC3\x28</p></body></html>"},
        {"NUL inside", std::string("<html><body><p>a\0b</p></body></html>", 35)},
        {"unknown encoding", R"(<?xml version="1.0" encoding="X-NOPE"?><html><body/></html>)"},
        {"too deep", deep},
        {"too deep inline", deepInline},
        {"too large", huge},
        {"too many blocks", many},
    };
    for (const auto &c : cases) EXPECT_FALSE(Parse(c.input)) << c.name;
}

TEST(ParseXhtml, UnknownDoctypeEntitiesFromTheExternalDtdAreNotFetched) {
    // The XHTML DOCTYPE names a DTD on the network; nothing is loaded and the
    // page still reads.
    auto doc = Parse(std::string(kHead) + "<body><p>ok</p></body></html>");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->blocks.size(), 1u);
    EXPECT_EQ(Text(doc->blocks[0]), "ok");
}

namespace {

// The rows of a surface that hold any non-white pixel.
std::vector<int> InkedRows(const gfx::Surface &s) {
    // The inner loop stops at the first non-white pixel, so each row is listed once and rows come
    // out in ascending order.
    std::vector<int> rows;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.ColorAt(x, y) != gfx::Color{255, 255, 255, 255}) {
                rows.push_back(y);
                break;
            }
    return rows;
}

gfx::Surface White(int w, int h) {
    gfx::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, 0xffffffffu);
    s.MarkDirty();
    return s;
}

} // namespace

TEST(HtmlLayout, HeightFollowsLinesGapsAndWidth) {
    auto doc = Parse(std::string(kHead) + R"(<body><h1>Terms</h1><p>one<br/>two</p><ul><li>a</li><li>b</li></ul>
<p>)" + std::string(60, 'w') + " " + std::string(60, 'w') + R"(</p></body></html>)");
    ASSERT_TRUE(doc);
    html::Style st;
    st.lineHeight = 18;
    st.blockGap = 12;
    // At 4000 pixels nothing wraps, so only the <br/> paragraph takes two lines; the sum below is
    // 144.
    html::Layout wide(*doc, st, 4000);
    // heading 1 + gap + 2 lines + gap + item + item (no gap between items) + gap + 1 line
    EXPECT_EQ(wide.LineCounts(), (std::vector<int>{1, 2, 1, 1, 1}));
    EXPECT_EQ(wide.ContentHeight(), 18 + 12 + 36 + 12 + 18 + 18 + 12 + 18);
    html::Layout narrow(*doc, st, 120);
    // The last paragraph is two 60-character words, which cannot fit 120 pixels and must wrap to
    // more than two lines.
    EXPECT_GT(narrow.LineCounts().back(), 2);
    // Only the last paragraph wraps, so the extra height is its extra lines times 18; the other
    // blocks must still fit in 120 pixels.
    EXPECT_EQ(narrow.ContentHeight() - wide.ContentHeight(), (narrow.LineCounts().back() - 1) * 18);
    EXPECT_EQ(html::Layout().ContentHeight(), 0);
}

TEST(HtmlLayout, DrawsScrolledAndStaysInsideTheClip) {
    auto doc = Parse(std::string(kHead) + "<body><p>first</p><p>second</p><p>third</p></body></html>");
    ASSERT_TRUE(doc);
    html::Style st;
    st.lineHeight = 20;
    st.blockGap = 10;
    st.textColor = {0, 0, 0, 255};
    html::Layout layout(*doc, st, 200);
    // Three one-line blocks and two gaps: 3 * 20 + 2 * 10 = 80.
    ASSERT_EQ(layout.ContentHeight(), 80);

    gfx::Surface top = White(200, 100);
    layout.Draw(gfx::Canvas::Of(top), 0);
    std::vector<int> rows = InkedRows(top);
    ASSERT_FALSE(rows.empty());
    // Each line is centred in its line height: the first line's ink starts
    // half of what the line height leaves over the font's height below where
    // the same text set at the very top starts (half a pixel may round).
    gfx::Font font;
    font.family = st.fontFamily;
    font.pixelSize = st.fontPx;
    gfx::FontMetrics metrics = gfx::MetricsOf(font);
    // floor and ceil of this margin bound the expected ink start, so either rounding of a half
    // pixel passes.
    double margin = (st.lineHeight - (metrics.ascent + metrics.descent)) / 2;
    gfx::Surface atTop = White(200, 100);
    gfx::DrawText(gfx::Canvas::Of(atTop), {0, 0, 200, 100}, "first", font, st.textColor, {});
    ASSERT_FALSE(InkedRows(atTop).empty());
    int inkTop = InkedRows(atTop).front();
    EXPECT_GE(rows.front(), inkTop + std::floor(margin));
    EXPECT_LE(rows.front(), inkTop + std::ceil(margin));
    // All ink must lie inside the 80-pixel content height.
    EXPECT_LT(rows.back(), 80);

    // Scrolled by the first block and its gap, the second block starts at the top.
    gfx::Surface scrolled = White(200, 100);
    // 30 is the first block's 20 pixels plus its 10-pixel gap.
    layout.Draw(gfx::Canvas::Of(scrolled), 30);
    std::vector<int> moved = InkedRows(scrolled);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.front(), rows.front());
    // With 30 scrolled off, the content ends at 80 - 30 = 50.
    EXPECT_LT(moved.back(), 50);

    // A canvas narrowed to a band: nothing outside it is touched.
    gfx::Surface band = White(200, 100);
    // The band covers columns 10 to 159 and rows 30 to 49; the row check below covers rows, the
    // pixel loop after it covers columns.
    gfx::Canvas c = gfx::Canvas::Of(band).Sub({10, 30, 150, 20});
    layout.Draw(c, 0);
    for (int y : InkedRows(band)) {
        EXPECT_GE(y, 30);
        EXPECT_LT(y, 50);
    }
    for (int y = 0; y < band.Height(); ++y)
        for (int x = 0; x < band.Width(); ++x)
            if (x < 10 || x >= 160) {
                ASSERT_EQ(band.Pixel(x, y), 0xffffffffu) << x << "," << y;
            }
}

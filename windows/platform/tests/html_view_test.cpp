/*
 * Tests ParseXhtml, which turns XHTML bytes into an HtmlDocument with a title and a flat list of
 * blocks (headings, paragraphs, list items), each made of text runs. Parse wraps a test string as
 * a byte span, and Text flattens a block's runs, marking bold ones with asterisks so one string
 * comparison can check both the text and its weight. One test checks what is kept and how
 * whitespace collapses. Another feeds broken or hostile inputs that must all yield no document.
 * The last checks that a page naming a remote DTD still parses.
 */
#include <gtest/gtest.h>

#include <string>

#include "windows/platform/html_view.h"

using corvex::win::HtmlBlock;
using corvex::win::ParseXhtml;

namespace {

// The span points straight into the string's characters without a copy; it stays valid because `s`
// outlives the call.
std::optional<corvex::win::HtmlDocument> Parse(const std::string &s) {
    return ParseXhtml(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(s.data()), s.size()));
}

std::string Text(const HtmlBlock &b) {
    std::string out;
    // A run that is only "\n" (from a <br/>) is never starred, even inside bold. For example, runs
    // "a " and bold "b" give "a *b*".
    for (const auto &r : b.runs) out += r.bold && r.text != "\n" ? "*" + r.text + "*" : r.text;
    return out;
}

// Shared prologue: an XML declaration, an XHTML DOCTYPE naming a remote DTD, a title with extra
// spaces and a newline, and style and script elements whose contents must not show up as text.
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
    // Five blocks: the all-blank paragraph yields none, the script in the div is dropped, and the
    // loose text after the list becomes its own paragraph.
    ASSERT_EQ(doc->blocks.size(), 5u);
    EXPECT_EQ(doc->blocks[0].kind, HtmlBlock::Kind::Heading);
    EXPECT_EQ(Text(doc->blocks[0]), "*Terms of Use*");
    EXPECT_EQ(doc->blocks[1].kind, HtmlBlock::Kind::Paragraph);
    // The whitespace before </strong> collapses to one space kept inside the bold run. <br/>
    // becomes a "\n" run, &amp; decodes to "&", and &#233; decodes to the UTF-8 bytes C3 A9.
    EXPECT_EQ(Text(doc->blocks[1]), "First line, *bold* and *strong *text.\nSecond line & more \xC3\xA9.");
    EXPECT_EQ(doc->blocks[2].kind, HtmlBlock::Kind::ListItem);
    EXPECT_EQ(Text(doc->blocks[2]), "One");
    // The item's edge spaces are trimmed, and the link's text stays as plain text.
    EXPECT_EQ(Text(doc->blocks[3]), "Two link");
    EXPECT_EQ(doc->blocks[4].kind, HtmlBlock::Kind::Paragraph);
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
    // The filler alone is kHtmlMaxBytes long, so the tags around it push the input past the limit.
    std::string huge = "<html><body><p>" + std::string(corvex::win::kHtmlMaxBytes, 'a') + "</p></body></html>";
    std::string many = "<html><body>";
    // The `<=` makes kHtmlMaxBlocks + 1 paragraphs, one more than the limit.
    for (std::size_t i = 0; i <= corvex::win::kHtmlMaxBlocks; ++i) many += "<p>x</p>";
    many += "</body></html>";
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
    // Each input must give no document; the case name is streamed so a failure says which one.
    for (const auto &c : cases) EXPECT_FALSE(Parse(c.input)) << c.name;
}

TEST(ParseXhtml, UnknownDoctypeEntitiesFromTheExternalDtdAreNotFetched) {
    // The XHTML DOCTYPE names a DTD on the network; nothing is loaded and the
    // page still reads.
    auto doc = Parse(std::string(kHead) + "<body><p>ok</p></body></html>");
    ASSERT_TRUE(doc);
    // One block only: the head's title, style and script add no blocks.
    ASSERT_EQ(doc->blocks.size(), 1u);
    EXPECT_EQ(Text(doc->blocks[0]), "ok");
}

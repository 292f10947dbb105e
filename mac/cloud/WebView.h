// WebView: the small web view that shows the wizard's built-in documents
// (the terms of use and the privacy policy). It reads an XHTML text with the
// platform's XHTML reader (no scripts, no style sheets, no network, no
// entity declarations) and sets its text in the text style its owner gives
// it, wrapped to the view's width, on a white page; the wheel scrolls it. A
// text that is not well-formed XHTML shows an empty page.
//
// Shaped like the platform's: mainFrame()->loadHTMLStringBaseURL(html, nil).
#pragma once

#include <memory>
#include <string>

#include "mac/platform/NSString.h"
#include "mac/platform/NSURL.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSView.h"

class WebView;
using WebViewRef = std::shared_ptr<WebView>;

// How the document's text is set (the page's style sheet, which the reader
// does not read, is given here).
struct WebViewTextStyle {
    std::string fontFamily = "DejaVu Sans";
    double fontPx = 12;
    int lineHeight = 19;
    int blockGap = 10;
    int margin = 16;
    NSColorRef textColor;
    NSColorRef headingColor;
};

class WebFrame {
public:
    explicit WebFrame(WebView *view) : view_(view) {}
    // loadHTMLString:baseURL: (the base address is not used: nothing is
    // fetched). The document starts at its top.
    void loadHTMLStringBaseURL(const NSString &html, const NSURL *baseURL);

private:
    WebView *view_;
};

class WebView : public NSView {
public:
    WebView() : WebView(NSZeroRect) {}
    explicit WebView(NSRect frame);
    ~WebView() override;
    const char *className() const override { return "WebView"; }

    WebFrame *mainFrame() { return &frame_; }
    void setTextStyle(const WebViewTextStyle &style);

    // The loaded document's title ("" when none is loaded).
    NSString mainFrameTitle() const;
    // YES when a document with text is loaded.
    BOOL hasDocument() const;
    // How far the document is scrolled (points from its top).
    CGFloat scrollOffset() const { return offset_; }

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    void scrollWheel(const NSEventRef &event) override;
    void setFrameSize(NSSize size) override;

private:
    friend class WebFrame;
    struct Document;
    void load(const NSString &html);
    void relayout();
    CGFloat maxOffset() const;

    WebFrame frame_{this};
    WebViewTextStyle style_;
    std::unique_ptr<Document> doc_;
    CGFloat offset_ = 0;
};

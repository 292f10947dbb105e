// The web view of the built-in documents.
#include "mac/cloud/WebView.h"

#include <algorithm>
#include <optional>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSNib.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/surface.h"

#ifdef CORVEX_HAVE_HTML
#include "platform/html/html.h"
#endif

CORVEX_NIB_CLASS(WebView, NSView) {}

// Holds the parsed document, its layout and the text width it was laid out for. A width of -1
// marks the layout stale, so the next relayout rebuilds it.
struct WebView::Document {
    NSString title = "";
#ifdef CORVEX_HAVE_HTML
    std::optional<corvex::html::Document> parsed;
    corvex::html::Layout layout;
#endif
    int width = -1;
};

namespace {

corvex::gfx::Color ColorOr(const NSColorRef &color, corvex::gfx::Color fallback)
{
    // A style colour left nil falls back to the fallback given, which both callers pass as opaque
    // black.
    return color ? color->gfxColor() : fallback;
}

} // namespace

void WebFrame::loadHTMLStringBaseURL(const NSString &html, const NSURL *) { view_->load(html); }

WebView::WebView(NSRect frame) : NSView(frame) {}

WebView::~WebView() = default;

void WebView::setTextStyle(const WebViewTextStyle &style)
{
    style_ = style;
    // Marking the width stale forces a rebuild even when the view's width is unchanged, so the new
    // style takes effect.
    if (doc_) doc_->width = -1;
    relayout();
    setNeedsDisplay(YES);
}

NSString WebView::mainFrameTitle() const { return doc_ ? doc_->title : NSString(""); }

BOOL WebView::hasDocument() const
{
#ifdef CORVEX_HAVE_HTML
    return doc_ && doc_->parsed && !doc_->parsed->blocks.empty();
#else
    return NO;
#endif
}

void WebView::load(const NSString &html)
{
    // Each load replaces the whole document and scrolls back to the top. A nil, empty or
    // unparsable text leaves parsed empty, so nothing is drawn and the title stays "".
    doc_ = std::make_unique<Document>();
    offset_ = 0;
#ifdef CORVEX_HAVE_HTML
    const std::string bytes = html.isNil() ? std::string() : html.UTF8String();
    if (!bytes.empty()) {
        doc_->parsed = corvex::html::ParseXhtml(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
        if (doc_->parsed) doc_->title = NSString::stringWithUTF8(doc_->parsed->title);
    }
#else
    (void)html;
#endif
    relayout();
    setNeedsDisplay(YES);
}

void WebView::relayout()
{
#ifdef CORVEX_HAVE_HTML
    if (!doc_ || !doc_->parsed) return;
    // The text width is the bounds width less a margin on each side, never below 1. For example, a
    // 320-point view with margin 16 gives 288.
    const int width = std::max(1, static_cast<int>(bounds().size.width) - 2 * style_.margin);
    // The layout is rebuilt only when the width changes, so relayout on every draw stays cheap.
    if (width == doc_->width) return;
    corvex::html::Style st;
    st.fontFamily = style_.fontFamily;
    st.fontPx = style_.fontPx;
    st.lineHeight = style_.lineHeight;
    st.blockGap = style_.blockGap;
    st.textColor = ColorOr(style_.textColor, {0, 0, 0, 255});
    st.headingColor = ColorOr(style_.headingColor, {0, 0, 0, 255});
    doc_->layout = corvex::html::Layout(*doc_->parsed, st, width);
    doc_->width = width;
#endif
    // The offset is clamped even when no rebuild happened, so a taller view or shorter text never
    // leaves it past the end. Without HTML support, maxOffset is 0 and the offset stays 0.
    offset_ = std::clamp<CGFloat>(offset_, 0, maxOffset());
}

CGFloat WebView::maxOffset() const
{
#ifdef CORVEX_HAVE_HTML
    if (doc_ && doc_->parsed) {
        const CGFloat content = doc_->layout.ContentHeight() + 2 * style_.margin;
        // The scroll range is the content height plus both margins, minus the view height, never
        // below 0.
        return std::max<CGFloat>(0, content - bounds().size.height);
    }
#endif
    return 0;
}

void WebView::setFrameSize(NSSize size)
{
    NSView::setFrameSize(size);
    relayout();
}

void WebView::scrollWheel(const NSEventRef &event)
{
    if (!event) return;
    // A precise scrolling delta is used as given; otherwise the coarse wheel delta is scaled by 19
    // points per step.
    const CGFloat delta = event->scrollingDeltaY() != 0 ? event->scrollingDeltaY() : event->deltaY() * 19;
    // A downward scroll has a negative delta and so raises the offset. When the clamped offset is
    // unchanged, the redraw is skipped.
    const CGFloat next = std::clamp<CGFloat>(offset_ - delta, 0, maxOffset());
    if (next == offset_) return;
    offset_ = next;
    setNeedsDisplay(YES);
}

void WebView::drawRect(NSRect)
{
    auto context = NSGraphicsContext::currentContext();
    if (!context) return;
    corvex::gfx::Painter &painter = context->painter();
    const NSRect b = bounds();
    painter.Save();
    painter.FillRect({0, 0, b.size.width, b.size.height}, corvex::gfx::ColorF(1, 1, 1));
#ifdef CORVEX_HAVE_HTML
    const int w = static_cast<int>(b.size.width), h = static_cast<int>(b.size.height);
    if (doc_ && doc_->parsed && w > 0 && h > 0) {
        // Bringing the layout in line with the current bounds before drawing costs nothing when
        // the width is unchanged.
        relayout();
        corvex::gfx::Surface text(w, h);
        corvex::gfx::Canvas canvas = corvex::gfx::Canvas::Of(text);
        canvas.origin = {style_.margin, style_.margin};
        // The layout draws into a surface the size of the view, inset by the margin and starting
        // at the scroll offset truncated to whole points.
        doc_->layout.Draw(canvas, static_cast<int>(offset_));
        text.Flush();
        // The view is flipped: its user space has y down, as the text's.
        painter.DrawSurface(text, corvex::gfx::PointF{0, 0});
    }
#endif
    painter.Restore();
}

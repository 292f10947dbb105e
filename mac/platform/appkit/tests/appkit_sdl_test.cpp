// The AppKit layer over a real window (SDL on a virtual X server): a window
// placed by its AppKit frame shows its views where the frame says, the
// right way up, read back from the X screen.
#include <gtest/gtest.h>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/display/display.h"
#include "platform/display/xscreen.h"
#include "platform/loop/loop.h"

namespace {

class Fill : public NSView {
public:
    Fill(NSRect frame, NSColorRef color) : NSView(frame), color_(std::move(color)) {}
    void drawRect(NSRect dirty) override {
        color_->setFill();
        NSRectFill(dirty);
    }

private:
    NSColorRef color_;
};

} // namespace

namespace {

// The colour of a pixel of the X screen as 0xRRGGBB; ~0 when it cannot be read.
unsigned long XScreenPixel(int px, int py) {
    corvex::gfx::Surface pixel = corvex::display::GrabScreenRect(px, py, 1, 1);
    return pixel.Valid() ? pixel.Pixel(0, 0) & 0xFFFFFFu : ~0UL;
}

TEST(AppKitOverSdl, AWindowShowsItsViewsWhereItsFrameSays) {
    corvex::display::Display::Install(corvex::display::Display::Make("sdl"));
    ASSERT_EQ(corvex::display::Display::Get().Name(), "sdl") << "no X server";
    ASSERT_NE(XScreenPixel(0, 0), ~0UL) << "cannot read the X screen";
    NSApplication::sharedApplication()->finishLaunching();

    NSRect visible = NSScreen::mainScreen()->visibleFrame();
    corvex::gfx::Rect screen = corvex::display::Display::Get().ScreenBounds();
    auto w = std::make_shared<NSWindow>(NSMakeRect(NSMinX(visible) + 100, NSMinY(visible) + 100, 200, 150),
                                        NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
    w->setBackgroundColor(NSColor::whiteColor());
    // Red over the bottom 50 points, blue over the top 50.
    w->contentView()->addSubview(std::make_shared<Fill>(NSMakeRect(0, 0, 200, 50), NSColor::redColor()));
    w->contentView()->addSubview(std::make_shared<Fill>(NSMakeRect(0, 100, 200, 50), NSColor::blueColor()));
    w->makeKeyAndOrderFront(nullptr);

    // Where X shows the content: AppKit's y counts up from the screen's
    // bottom, X's down from its top.
    int left = screen.x + static_cast<int>(NSMinX(w->frame()));
    int top = screen.y + screen.height - static_cast<int>(NSMaxY(w->frame()));
    auto shown = [&] {
        return XScreenPixel(left + 10, top + 140) == 0xFF0000 && XScreenPixel(left + 10, top + 10) == 0x0000FF &&
               XScreenPixel(left + 10, top + 75) == 0xFFFFFF;
    };
    auto &loop = corvex::loop::Loop::Current();
    // The X screen is looked at between turns; a ticking timer keeps the
    // turns coming while nothing else happens.
    auto tick = loop.AddTimer(std::chrono::milliseconds(20), [] {}, std::chrono::milliseconds(20));
    EXPECT_TRUE(loop.RunUntil(shown, corvex::loop::Clock::now() + std::chrono::seconds(30)))
        << std::hex << XScreenPixel(left + 10, top + 140) << " " << XScreenPixel(left + 10, top + 10);

    // Moving the window moves what X shows.
    w->setFrameOrigin(NSMakePoint(NSMinX(w->frame()) + 200, NSMinY(w->frame())));
    w->display();
    left += 200;
    EXPECT_TRUE(loop.RunUntil(shown, corvex::loop::Clock::now() + std::chrono::seconds(30)));
    loop.CancelTimer(tick);
    w->close();
}

} // namespace

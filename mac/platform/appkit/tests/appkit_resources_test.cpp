// Fonts, images, paths, attributed strings, cursors, the workspace opener
// and the application's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSNotification.h"
#include "mac/platform/NSURL.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"
#include "platform/gfx/image.h"

namespace {

using namespace appkit_test;
namespace fs = std::filesystem;

// A name with no installed face, an empty name and a null string all give nil rather than a
// fallback font, while an installed family name gives a font whose family and font name are that
// same name.
TEST(NSFont, NilForAFontThatIsNotInstalled) {
    EXPECT_EQ(NSFont::fontWithNameSize("Corvex No Such Font", 12), nullptr);
    EXPECT_EQ(NSFont::fontWithNameSize("", 12), nullptr);
    EXPECT_EQ(NSFont::fontWithNameSize(NSString(), 12), nullptr);

    auto plain = NSFont::fontWithNameSize("DejaVu Sans", 12);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->familyName().UTF8String(), "DejaVu Sans");
    EXPECT_EQ(plain->fontName().UTF8String(), "DejaVu Sans");
    EXPECT_EQ(plain->pointSize(), 12);
    EXPECT_EQ(plain->gfxFont().pixelSize, 12);  // one point one pixel
    EXPECT_EQ(plain->gfxFont().weight, 400);
    // A PostScript name finds its face.
    auto bold = NSFont::fontWithNameSize("DejaVuSans-Bold", 0);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->gfxFont().weight, 700);
    // A size of 0 falls back to the system font size, which the next check shows is 13.
    EXPECT_EQ(bold->pointSize(), NSFont::systemFontSize());

    EXPECT_EQ(NSFont::systemFontOfSize(0)->pointSize(), 13);
    EXPECT_EQ(NSFont::boldSystemFontOfSize(15)->gfxFont().weight, 700);
    // The line height is more than the 12 pixels of the glyph, and the descender lies below the
    // baseline, so it is negative.
    EXPECT_GT(plain->defaultLineHeight(), 12);
    EXPECT_LT(plain->descender(), 0);
}

// Each test gets its own temporary folder, named by the process id, as the main bundle's path, so
// imageNamed looks only there; the named-image cache is cleared on both ends so an image cached by
// another test cannot answer.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("appkit_res_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        NSBundle::setMainBundlePath(NSString::stringWithUTF8(dir_.string()));
        NSImage::clearNamedCache();
    }
    void TearDown() override {
        NSBundle::setMainBundlePath(NSString());
        NSImage::clearNamedCache();
        fs::remove_all(dir_);
    }
    // A picture of w by h: red top-left pixel, blue elsewhere.
    void WritePicture(const std::string &name, int w, int h) {
        gfx::Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.SetPixel(x, y, (x == 0 && y == 0) ? 0xFFFF0000u : 0xFF0000FFu);
        s.MarkDirty();
        // ASSERT inside a void helper returns only from the helper; the calling test goes on and
        // fails at its own checks.
        ASSERT_TRUE(gfx::SavePng(s, (dir_ / name).string()));
    }
    fs::path dir_;
};

TEST_F(Resources, ImageNamedFindsNamesWithSpacesAndCachesThem) {
    WritePicture("Edit In.png", 4, 3);
    auto image = NSImage::imageNamed("Edit In");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isValid());
    EXPECT_TRUE(NSEqualSizes(image->size(), NSMakeSize(4, 3)));
    EXPECT_EQ(image->name().UTF8String(), "Edit In");
    // The second lookup hands back the very same object, not a fresh decode.
    EXPECT_EQ(NSImage::imageNamed("Edit In"), image);  // cached
    // The name with its extension finds the same file.
    EXPECT_TRUE(NSImage::imageNamed("Edit In.png"));

    // A missing name is nil and asked again later; names stay in the folder.
    EXPECT_EQ(NSImage::imageNamed("Edit Out"), nullptr);
    // A miss is not remembered: once the file exists, the same name succeeds.
    WritePicture("Edit Out.png", 2, 2);
    EXPECT_TRUE(NSImage::imageNamed("Edit Out"));
    fs::create_directories(dir_ / "sub");
    WritePicture("sub/x.png", 1, 1);
    // Names with a folder separator or a parent reference are refused even though sub/x.png was
    // just written.
    EXPECT_EQ(NSImage::imageNamed("sub/x"), nullptr);
    EXPECT_EQ(NSImage::imageNamed("../x"), nullptr);
    EXPECT_EQ(NSImage::imageNamed(""), nullptr);

    // Undecodable data and missing files give nil.
    std::ofstream(dir_ / "Broken.png") << "not a picture";
    // A file with the right extension but text inside fails to decode and gives nil, not an
    // invalid image.
    EXPECT_EQ(NSImage::imageNamed("Broken"), nullptr);
    EXPECT_EQ(NSImage::initWithContentsOfFile(NSString::stringWithUTF8((dir_ / "none.png").string())), nullptr);
    // Data holding only a header and no picture also gives nil.
    EXPECT_EQ(NSImage::initWithData(NSData::dataWithBytesLength("GIF89a", 6)), nullptr);
}

// Draws an image and a rounded rectangle.
class PictureView : public NSView {
public:
    PictureView(NSRect frame, NSImageRef image) : NSView(frame), image_(std::move(image)) {}
    void drawRect(NSRect) override {
        // The 2 by 2 picture is stretched over a 40 by 40 square, so each source pixel covers a 20
        // by 20 quarter.
        image_->drawInRect(NSMakeRect(0, 0, 40, 40));
        NSColor::blackColor()->setFill();
        // Rounded rectangle from x 50 to 90, 40 high, with corners of radius 10.
        NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(NSMakeRect(50, 0, 40, 40), 10, 10)->fill();
    }

private:
    NSImageRef image_;
};

TEST_F(Resources, ImagesDrawUprightAndPathsFill) {
    WritePicture("Pic.png", 2, 2);
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 40));
    w->contentView()->addSubview(std::make_shared<PictureView>(NSMakeRect(0, 0, 100, 40), NSImage::imageNamed("Pic")));
    Drain();
    // The picture's top-left pixel (red) is the top-left quarter.
    // (Scaled up smoothly: the quarters' middles keep their colours.)
    gfx::Color c = Pixel(w, 10, 10);
    // On failure the streamed red and blue channels show what colour was read.
    EXPECT_TRUE(c.r > 200 && c.b < 60) << int(c.r) << "," << int(c.b);
    // Point (30, 30) lies in the bottom-right quarter, which came from a blue source pixel.
    c = Pixel(w, 30, 30);
    EXPECT_TRUE(c.b > 200 && c.r < 60) << int(c.r) << "," << int(c.b);
    // Rounded corners stay white, the middle is black.
    EXPECT_EQ(Pixel(w, 50, 0).r, 255);
    EXPECT_EQ(Pixel(w, 89, 39).r, 255);
    EXPECT_EQ(Pixel(w, 70, 20).r, 0);
    EXPECT_EQ(Pixel(w, 70, 0).r, 0);
    w->close();
}

TEST(NSAttributedString, EditsKeepAttributesAndRunsStayTidy) {
    auto red = NSColor::redColor();
    auto s = std::make_shared<NSMutableAttributedString>(NSString("hello world"),
                                                         NSAttributes{{NSForegroundColorAttributeName, red}});
    // Underlining "world" (location 6, length 5) splits the one red run into two, red and red with
    // underline.
    s->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger(NSUnderlineStyleSingle), NSMakeRange(6, 5));
    ASSERT_EQ(s->runs().size(), 2u);
    NSRange r;
    // Index 7 lies in the second run, so the effective range reported is 6 to 11.
    auto a = s->attributesAtIndexEffectiveRange(7, &r);
    EXPECT_EQ(r.location, 6u);
    EXPECT_EQ(r.length, 5u);
    EXPECT_EQ(std::get<NSInteger>(a[NSUnderlineStyleAttributeName]), 1);

    // New text takes the attributes of what it replaces; the colour stays.
    s->replaceCharactersInRangeWithString(NSMakeRange(0, 5), "bye");
    EXPECT_EQ(s->string().UTF8String(), "bye world");
    a = s->attributesAtIndexEffectiveRange(0, nullptr);
    EXPECT_EQ(std::get<NSColorRef>(a[NSForegroundColorAttributeName]), red);
    EXPECT_EQ(a.count(NSUnderlineStyleAttributeName), 0u);
    // Replacing all the text keeps the colour of what it replaces.
    s->setString("all new");
    a = s->attributesAtIndexEffectiveRange(3, nullptr);
    EXPECT_EQ(std::get<NSColorRef>(a[NSForegroundColorAttributeName]), red);
    // Removing the underline over a range far past the end still leaves a single run.
    s->removeAttributeRange(NSUnderlineStyleAttributeName, NSMakeRange(0, 100));
    EXPECT_EQ(s->runs().size(), 1u);
    // Ranges past the end are cut, locations past it ignored.
    s->replaceCharactersInRangeWithString(NSMakeRange(99, 1), "x");
    // The range 5 to 104 is cut to 5 to 7, so "ew" becomes a second, underlined run.
    s->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger(1), NSMakeRange(5, 99));
    EXPECT_EQ(s->string().UTF8String(), "all new");
    EXPECT_EQ(s->runs().size(), 2u);

    // Measuring: a bigger font takes more room; the free function agrees.
    NSSize small = sizeWithAttributes("Corvex", {{NSFontAttributeName, NSFont::systemFontOfSize(10)}});
    NSSize big = sizeWithAttributes("Corvex", {{NSFontAttributeName, NSFont::systemFontOfSize(20)}});
    EXPECT_GT(small.width, 10);
    EXPECT_GT(big.width, small.width);
    EXPECT_GT(big.height, small.height);
    NSAttributedString same("Corvex", {{NSFontAttributeName, NSFont::systemFontOfSize(20)}});
    // The attributed string's own size matches the free function's for the same font.
    EXPECT_TRUE(NSEqualSizes(same.size(), big));
}

class TextView : public NSView {
public:
    using NSView::NSView;
    void drawRect(NSRect) override {
        // The rectangle covers the bottom 30 points of the 60-point view in AppKit's upward
        // coordinates.
        drawInRectWithAttributes("MMMM", NSMakeRect(0, 0, 100, 30),
                                 {{NSFontAttributeName, NSFont::boldSystemFontOfSize(20)},
                                  {NSForegroundColorAttributeName, NSColor::redColor()}});
    }
};

TEST(NSAttributedString, DrawsFromTheTopOfItsRectangle) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 60));
    w->contentView()->addSubview(std::make_shared<TextView>(NSMakeRect(0, 0, 100, 60)));
    Drain();
    // The text lies in the rectangle (the bottom 30 points: rows 30..59),
    // near its top, in red.
    int redTop = 0, redBottom = 0, elsewhere = 0;
    // Pixel rows count from the top: rows 0 to 29 lie outside the rectangle, 30 to 44 are its
    // upper half and 45 to 59 its lower half; only the upper half must hold red.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            gfx::Color c = Pixel(w, x, y);
            bool red = c.r > 200 && c.g < 80 && c.b < 80;
            if (!red) continue;
            if (y < 30) ++elsewhere;
            else if (y < 45) ++redTop;
            else ++redBottom;
        }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GT(redTop, 50);
    w->close();
}

class HandView : public NSView {
public:
    using NSView::NSView;
    // The hand cursor covers the view's whole 50 by 50 bounds.
    void resetCursorRects() override { addCursorRectCursor(bounds(), NSCursor::pointingHandCursor()); }
};

TEST(NSCursor, CursorRectanglesSetTheCursor) {
    auto w = MakeWindow(NSMakeRect(0, 0, 100, 100));
    w->contentView()->addSubview(std::make_shared<HandView>(NSMakeRect(0, 0, 50, 50)));
    // Wait is returned when the window is not listed, a cursor none of the checks expect, so a
    // missing window fails them.
    auto cursorOf = [&] {
        for (const auto &info : Headless().Windows())
            if (info.id == static_cast<display::WindowId>(w->windowNumber())) return info.cursor;
        return display::Cursor::Wait;
    };
    // Point (20, 20) lies inside the hand view; (80, 80) below lies outside it and gets the arrow.
    Mouse(w, display::EventType::MouseMove, NSMakePoint(20, 20));
    Drain();
    EXPECT_EQ(cursorOf(), display::Cursor::Hand);
    Mouse(w, display::EventType::MouseMove, NSMakePoint(80, 80));
    Drain();
    EXPECT_EQ(cursorOf(), display::Cursor::Arrow);
    // A pushed cursor shows at once, without a turn of the loop, and popping it brings back the
    // arrow.
    NSCursor::IBeamCursor()->push();
    EXPECT_EQ(cursorOf(), display::Cursor::IBeam);
    NSCursor::popCursor();
    EXPECT_EQ(cursorOf(), display::Cursor::Arrow);
    w->close();
}

TEST(NSWorkspace, OpensAbsoluteAddressesThroughTheConfiguredOpener) {
    corvex::shell::Recorder recorder;
    NSWorkspace::setOpenerConfig(recorder.Config());
    auto ws = NSWorkspace::sharedWorkspace();
    // An absolute address with a port is accepted and handed to the opener exactly as written.
    EXPECT_TRUE(ws->openURL(NSURL::URLWithString("http://192.168.1.20:8080/")));
    EXPECT_FALSE(ws->openURL(NSURL::URLWithString("relative/page")));
    EXPECT_FALSE(ws->openURL(nullptr));
    // A relative address, a null URL and a string with a space all give NO, and none of them
    // reaches the opener.
    EXPECT_FALSE(ws->openURLString("http://a b/"));
    EXPECT_EQ(recorder.Opened(), std::vector<std::string>{"http://192.168.1.20:8080/"});
    // The opener config is reset so later tests do not open through this recorder.
    NSWorkspace::setOpenerConfig({});
}

class EndingDelegate : public NSObject, public NSApplicationDelegate {
public:
    int willTerminate = 0;
    // Only these two selectors are answered, so the application asks the delegate nothing else.
    BOOL respondsToSelector(SEL s) const override {
        return s == "applicationShouldTerminateAfterLastWindowClosed:" || s == "applicationWillTerminate:";
    }
    BOOL applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &) override {
        return YES;
    }
    void applicationWillTerminate(const NSNotification &) override { ++willTerminate; }
};

TEST(NSApplicationEnd, ClosingTheLastWindowTerminatesWhenTheDelegateSaysSo) {
    Headless();
    // Windows left visible by earlier tests are ordered out so that a and b are the only visible
    // ones.
    for (auto &w : NSApp->windows())
        if (w->isVisible()) w->orderOut(nullptr);
    auto delegate = std::make_shared<EndingDelegate>();
    NSApp->setDelegate(delegate);
    int exits = 0;
    // The handler stands in for the process exit; the exit code must be 0.
    NSApplication::setTerminationHandler([&](int code) {
        EXPECT_EQ(code, 0);
        ++exits;
    });
    auto a = MakeWindow(NSMakeRect(0, 0, 50, 50), NSWindowStyleMaskTitled);
    auto b = MakeWindow(NSMakeRect(60, 0, 50, 50), NSWindowStyleMaskTitled);
    a->close();
    Drain();
    EXPECT_EQ(exits, 0);  // one is still open
    b->orderOut(nullptr);
    Drain();
    // A window ordered out is still open, so it does not count as the last window closing.
    EXPECT_EQ(exits, 0);  // ordered out, not closed
    b->makeKeyAndOrderFront(nullptr);
    b->close();
    // Closing b, shown again, closes the last window; the exit may come on a later turn, so the
    // loop runs until it does.
    EXPECT_TRUE(RunUntil([&] { return exits == 1; }));
    EXPECT_EQ(delegate->willTerminate, 1);
    // The handler and the delegate are cleared so that later tests neither end the program nor
    // reach this delegate.
    NSApplication::setTerminationHandler(nullptr);
    NSApp->setDelegate(nullptr);
}

} // namespace

/*
 * Exercises the gfx paint, image and text functions on small surfaces made by Solid or filled
 * pixel by pixel, checking exact pixel values, sizes or bounds. The paint tests cover
 * constant-factor blending, fills and copies through a canvas's origin and clip, scaled image
 * drawing and rounded-rectangle hit tests. The image tests round-trip PNG, decode a JPEG built
 * with TurboJPEG and a small GIF, and reject damaged bytes. The text tests check measuring,
 * wrapping, ellipsis and alignment, and that measurements and layouts reused on one thread match
 * those from a thread that has done nothing before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <thread>

#include <turbojpeg.h>

#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/text.h"
#include "platform/gfx/tests/solid.h"

using namespace corvex::gfx;

TEST(GfxPaint, BlendConstantIsExactPerChannel) {
    Surface dst = Solid(4, 4, {200, 100, 40, 255});
    Surface black = Solid(4, 4, {0, 0, 0, 255});
    // With factor 25 the destination keeps 230 of 255 of each channel, rounded to nearest by the
    // +127. For red: (200 * 230 + 127) / 255 = 46127 / 255 = 180. Green gives 90 and blue 36, and
    // the opaque alpha stays 255.
    BlendConstant(Canvas::Of(dst), dst.Bounds(), black, black.Bounds(), 25);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Color c = dst.ColorAt(x, y);
            EXPECT_EQ(c.r, (200 * 230 + 127) / 255);
            EXPECT_EQ(c.g, (100 * 230 + 127) / 255);
            EXPECT_EQ(c.b, (40 * 230 + 127) / 255);
            EXPECT_EQ(c.a, 255);
        }
    // The source's own alpha does not count: a transparent source blends as black.
    Surface dst2 = Solid(2, 2, {100, 100, 100, 255});
    Surface clear(2, 2);
    BlendConstant(Canvas::Of(dst2), dst2.Bounds(), clear, clear.Bounds(), 255);
    // At factor 255 the destination keeps nothing, so every channel, alpha included, comes from
    // the unfilled source and reads as zero.
    EXPECT_EQ(dst2.ColorAt(0, 0), (Color{0, 0, 0, 0}));
}

TEST(GfxPaint, CopyAndFillRespectCanvasClipAndOrigin) {
    Surface dst = Solid(10, 10, {0, 0, 0, 255});
    // The sub-canvas covers device pixels 2..5 on both axes, and its own (0, 0) is device (2, 2).
    Canvas sub = Canvas::Of(dst).Sub({2, 2, 4, 4});
    // The fill rectangle is far larger than the canvas, so the clip alone sets the red area: (1,
    // 1) and (6, 6) stay black, while (2, 2) and (5, 5) turn red.
    Fill(sub, {-5, -5, 100, 100}, {255, 0, 0, 255});
    EXPECT_EQ(dst.ColorAt(1, 1), (Color{0, 0, 0, 255}));
    EXPECT_EQ(dst.ColorAt(2, 2), (Color{255, 0, 0, 255}));
    EXPECT_EQ(dst.ColorAt(5, 5), (Color{255, 0, 0, 255}));
    EXPECT_EQ(dst.ColorAt(6, 6), (Color{0, 0, 0, 255}));

    Surface src = Solid(3, 3, {0, 255, 0, 255});
    Copy(sub, 3, 3, src, src.Bounds());  // only the 1x1 corner at (5,5) is inside
    EXPECT_EQ(dst.ColorAt(5, 5), (Color{0, 255, 0, 255}));
    // The 3 x 3 source would also reach (6, 6), but that pixel is outside the sub-canvas's clip.
    EXPECT_EQ(dst.ColorAt(6, 6), (Color{0, 0, 0, 255}));
    // Source rectangles partly outside the source copy only what exists.
    Copy(Canvas::Of(dst), 0, 0, src, {-1, -1, 3, 3});
    // Source row and column -1 do not exist, so destination (0, 0) keeps its black, while (1, 1)
    // and (2, 2) take source pixels (0, 0) and (1, 1).
    EXPECT_EQ(dst.ColorAt(0, 0), (Color{0, 0, 0, 255}));
    EXPECT_EQ(dst.ColorAt(1, 1), (Color{0, 255, 0, 255}));
    EXPECT_EQ(dst.ColorAt(2, 2), (Color{0, 255, 0, 255}));
}

// A part of the source that does not start at its origin lands on the
// destination rectangle, at its own size and scaled.
TEST(GfxPaint, DrawImageTakesTheSourceRectangleWhereverItLies) {
    Surface src(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) src.SetPixel(x, y, 0xff000000u | static_cast<std::uint32_t>(y * 16 + x));
    src.MarkDirty();
    Surface dst = Solid(10, 10, {9, 9, 9, 255});
    // Destination and source rectangles are both 3 x 2, so there is no scaling, and destination
    // (1, 2) takes source (5, 3).
    DrawImage(Canvas::Of(dst), {1, 2, 3, 2}, src, {5, 3, 3, 2}, Interpolation::Nearest);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            // Example: destination (3, 3) wants (3 - 2 + 3) * 16 + (3 - 1 + 5) = 71, which is
            // source pixel (7, 4).
            std::uint32_t want = inside ? 0xff000000u | static_cast<std::uint32_t>((y - 2 + 3) * 16 + (x - 1 + 5)) : 0xff090909u;
            EXPECT_EQ(dst.Pixel(x, y), want) << x << "," << y;
        }
    // Twice the size: each source pixel becomes two by two.
    Surface big = Solid(6, 4, {9, 9, 9, 255});
    // A 3 x 2 source into 6 x 4 doubles each axis, so destination (5, 3) reads source (5 + 5 / 2,
    // 3 + 3 / 2) = (7, 4).
    DrawImage(Canvas::Of(big), {0, 0, 6, 4}, src, {5, 3, 3, 2}, Interpolation::Nearest);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(big.Pixel(x, y), 0xff000000u | static_cast<std::uint32_t>((3 + y / 2) * 16 + (5 + x / 2))) << x << "," << y;
}

TEST(GfxPaint, CopyWithinOneSurfaceOverlapping) {
    Surface s(1, 6);
    for (int y = 0; y < 6; ++y) s.SetPixel(0, y, 0xff000000u | static_cast<std::uint32_t>(y));
    s.MarkDirty();
    // Rows 0..4 move down one row within the same surface. Each row must be read before it is
    // overwritten; otherwise every row would repeat row 0.
    Copy(Canvas::Of(s), 0, 1, s, {0, 0, 1, 5});
    for (int y = 1; y < 6; ++y) EXPECT_EQ(s.Pixel(0, y) & 0xff, static_cast<std::uint32_t>(y - 1));
}

TEST(GfxPaint, RoundRectCornersAreCut) {
    Rect r{0, 0, 20, 10};
    // The corner (0, 0) falls outside a 6 x 6 rounded corner, while (3, 0) on the top edge, past
    // the curve, is inside.
    EXPECT_FALSE(InRoundRect(r, 6, 6, 0, 0));
    EXPECT_TRUE(InRoundRect(r, 6, 6, 3, 0));
    EXPECT_TRUE(InRoundRect(r, 6, 6, 10, 5));
    EXPECT_FALSE(InRoundRect(r, 6, 6, 19, 9));
    // Column 20 is one past the last column of a rectangle 20 wide, so it is outside even at
    // mid-height.
    EXPECT_FALSE(InRoundRect(r, 6, 6, 20, 5));
    // With zero corner sizes the rectangle has square corners, so its corner pixel counts.
    EXPECT_TRUE(InRoundRect(r, 0, 0, 0, 0));
    // A 3 x 3 corner cuts the corner pixel only.
    EXPECT_FALSE(InRoundRect(r, 3, 3, 0, 0));
    EXPECT_TRUE(InRoundRect(r, 3, 3, 1, 0));
    EXPECT_TRUE(InRoundRect(r, 3, 3, 0, 1));
    EXPECT_FALSE(InRoundRect(r, 3, 3, 19, 9));
}

TEST(GfxImage, PngRoundTripKeepsAlpha) {
    Surface s(3, 2);
    Fill(Canvas::Of(s), {0, 0, 1, 2}, {10, 20, 30, 255});
    // The second column is half transparent, so the exact comparison below shows that PNG keeps
    // partial alpha bit for bit. The third column is never filled and is compared too.
    Fill(Canvas::Of(s), {1, 0, 1, 2}, {255, 0, 0, 128});
    std::vector<std::uint8_t> png = EncodePng(s);
    ASSERT_FALSE(png.empty());
    Surface back = DecodePng(png);
    ASSERT_TRUE(back.Valid());
    EXPECT_EQ(back.Dimensions(), (Size{3, 2}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Pixel(x, y), s.Pixel(x, y));
    // DecodeImage, which takes no format argument, also accepts the PNG bytes.
    EXPECT_TRUE(DecodeImage(png).Valid());
}

TEST(GfxImage, JpegDecodes) {
    std::vector<unsigned char> rgb(16 * 8 * 3);
    // The vector starts zeroed, so only the red byte of each pixel is set, and green and blue stay
    // 0.
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 250;  // red
    tjhandle tj = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 lets TurboJPEG derive the row stride from the width of 16. The call uses 4:4:4
    // sampling and quality 95, and returns 0 on success.
    ASSERT_EQ(tjCompress2(tj, rgb.data(), 16, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    // The JPEG bytes are copied into the vector first, because tjFree releases the buffer that
    // TurboJPEG allocated.
    tjFree(jpeg);
    tjDestroy(tj);
    Surface s = DecodeImage(bytes);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ(s.Dimensions(), (Size{16, 8}));
    Color c = s.ColorAt(5, 5);
    // JPEG is lossy, so red is allowed 4 levels of drift and green only has to stay near zero.
    EXPECT_NEAR(c.r, 250, 4);
    EXPECT_LT(c.g, 8);
    EXPECT_EQ(c.a, 255);
}

TEST(GfxImage, GifFirstFrameWithTransparency) {
    // 2x1 GIF89a: colour 0 red, colour 1 transparent.
    const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                255, 0, 0, 0, 0, 255,                       // global colour table
                                0x21, 0xF9, 4, 0x01, 0, 0, 1, 0,            // GCE: transparent index 1
                                0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,            // image descriptor
                                2, 2, 0x44, 0x01, 0, 0x3B};
    Surface s = DecodeGif(gif);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ(s.Dimensions(), (Size{2, 1}));
    EXPECT_EQ(s.ColorAt(0, 0), (Color{255, 0, 0, 255}));
    // Only alpha is checked for the transparent pixel; its colour channels are left open.
    EXPECT_EQ(s.ColorAt(1, 0).a, 0);
}

TEST(GfxImage, DamagedInputGivesNoSurface) {
    std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0},
        {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F'},
        {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0x80},
        {'h', 'e', 'l', 'l', 'o'},
    };
    // Each case, from empty input to short starts of a file and plain text, must give a surface
    // that is not Valid, with no crash.
    for (const auto &c : cases) EXPECT_FALSE(DecodeImage(c).Valid());
}

TEST(GfxText, MeasureWrapAndEllipsis) {
    Font f;
    f.pixelSize = 14;
    Size one = MeasureText("camera", f);
    Size two = MeasureText("camera camera", f);
    EXPECT_GT(one.width, 10);
    EXPECT_GT(two.width, one.width);
    EXPECT_GT(one.height, 10);
    // A width of one word plus 4 pixels fits one word per line, so the three words need three
    // lines; the minus 2 allows for rounding.
    Size wrapped = MeasureText("camera camera camera", f, one.width + 4);
    EXPECT_GE(wrapped.height, one.height * 3 - 2);

    TextStyle ell;
    ell.endEllipsis = true;
    ell.singleLine = true;
    // A single line with an end ellipsis must fit the 40-pixel box, so the text has to be cut.
    Rect r = LayoutText({0, 0, 40, 20}, "a long camera name that does not fit", f, ell);
    EXPECT_LE(r.width, 40);

    TextStyle centred;
    centred.hAlign = HAlign::Center;
    centred.vAlign = VAlign::Center;
    centred.singleLine = true;
    Rect c = LayoutText({0, 0, 200, 40}, "camera", f, centred);
    // Centring puts x at (200 - width) / 2; for a width of 50 that is 75, within one pixel.
    EXPECT_NEAR(c.x, (200 - one.width) / 2, 1);
    EXPECT_NEAR(c.y, (40 - one.height) / 2, 1);
}

// Measurements are kept per thread for the texts measured last: asked
// again, after more other texts than are kept, each gives what a thread
// that never measured anything gives.
TEST(GfxText, RepeatedMeasurementsAgreeWithFreshOnes) {
    struct Ask {
        std::string text;
        Font font;
        Rect box;
        TextStyle style;
        bool size;  // MeasureText (wrapped to box.width), else LayoutText
    };
    std::vector<Ask> asks;
    const char *texts[] = {"12:00:01", "12:00:02", "camera", "a longer text to wrap around", "WWW"};
    // The 40 asks mix the five texts, three sizes, two weights, box offsets, alignment and word
    // breaking. The cycles of 5, 3, 7, 4 and 2 do not line up within 40, so no two asks repeat.
    // Example: i = 7 is "camera" at 14 pixels, weight 700, box {3, 2, 60, 30}, left-aligned, laid
    // out.
    for (int i = 0; i < 40; ++i) {
        Ask a;
        a.text = texts[i % 5];
        a.font.pixelSize = 10 + (i % 3) * 4;
        a.font.weight = i % 7 == 0 ? 700 : 400;
        // Odd i gets width 60 and even i gets -1, and even i are the MeasureText asks, so every
        // MeasureText ask passes -1 and every LayoutText ask a box 60 wide.
        a.box = {i % 4, 2, i % 2 ? 60 : -1, 30};
        a.style.hAlign = i % 3 == 0 ? HAlign::Right : HAlign::Left;
        a.style.wordBreak = i % 5 == 3;
        a.size = i % 2 == 0;
        asks.push_back(a);
    }
    auto ask = [](const Ask &a) {
        if (!a.size) return LayoutText(a.box, a.text, a.font, a.style);
        const Size s = MeasureText(a.text, a.font, a.box.width);
        return Rect{0, 0, s.width, s.height};
    };
    std::vector<Rect> fresh;
    // A new thread has measured nothing before, so its answers are the reference. The join makes
    // fresh complete before any comparison.
    std::thread other([&] {
        for (const Ask &a : asks) fresh.push_back(ask(a));
    });
    other.join();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t n = 0; n < asks.size(); ++n) {
            // The second pass runs backwards: n = 0 gives ask 39, which is the opposite order from
            // the first pass.
            const std::size_t i = pass == 0 ? n : asks.size() - 1 - n;
            EXPECT_EQ(ask(asks[i]), fresh[i]) << "pass " << pass << ", ask " << i;
        }
}

// Drawn texts keep their layouts per thread: the same text drawn again,
// elsewhere and on other surfaces, looks exactly as drawn the first time.
TEST(GfxText, TextDrawnAgainLooksAsDrawnFirst) {
    Font f;
    f.pixelSize = 17;
    struct Place {
        int x, y;
        Rect clip;  // in surface coordinates; empty: none
    } places[] = {{3, 2, {}}, {11, 9, {}}, {0, 0, {}}, {7, 5, {7, 5, 200, 40}}};
    const char *texts[] = {"2024-05-06 12:00:01", "Wg", "12:00:02"};
    // The text's pixels, drawn at the place on white, read back from there.
    auto draw = [&](const char *text, const Place &p) {
        Surface s = Solid(260, 60, {255, 255, 255, 255});
        Canvas c = Canvas::Of(s);
        // Only the fourth place sets a clip, covering columns 7..206 and rows 5..44. Its readback
        // can match the unclipped first drawing only if no text pixel falls past column 200 of the
        // box.
        if (!p.clip.Empty()) c.clip = p.clip;
        DrawText(c, {p.x, p.y, 240, 40}, text, f, {10, 20, 200, 255}, TextStyle{});
        std::vector<std::uint32_t> px;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 240; ++x) px.push_back(s.Pixel(p.x + x, p.y + y));
        return px;
    };
    std::vector<std::vector<std::uint32_t>> first;
    // The reference drawings come from a new thread, all at places[0], which has no clip.
    std::thread fresh([&] {
        for (const char *t : texts) first.push_back(draw(t, places[0]));
    });
    fresh.join();
    // Two rounds over 4 places and 3 texts make 24 comparisons; the second round redraws texts
    // this thread has already laid out.
    for (int round = 0; round < 2; ++round)
        for (const Place &p : places)
            for (std::size_t i = 0; i < std::size(texts); ++i)
                EXPECT_EQ(draw(texts[i], p), first[i]) << texts[i] << " at " << p.x << "," << p.y << ", round " << round;
}

TEST(GfxText, DrawsInsideTheBoxOnly) {
    Surface s = Solid(100, 30, {255, 255, 255, 255});
    Font f;
    f.pixelSize = 20;
    // Eight W glyphs at 20 pixels are wider than the 30-pixel box, so the box must clip them to
    // columns 10..39.
    DrawText(Canvas::Of(s), {10, 0, 30, 30}, "WWWWWWWW", f, {0, 0, 0, 255}, TextStyle{});
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (s.ColorAt(x, y).r < 128) {
                ++dark;
                EXPECT_TRUE(x >= 10 && x < 40) << x;
            }
    // More than 20 dark pixels shows that text was drawn at all, so the position check cannot pass
    // on an empty surface.
    EXPECT_GT(dark, 20);
}

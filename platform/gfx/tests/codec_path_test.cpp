// The BMP and JPEG encoders, the BMP reader, the GIF first-frame decoder on
// damaged and interlaced input, paths and hard-edged round rectangles.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "platform/gfx/gif_encode.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/tests/solid.h"

using namespace corvex::gfx;

namespace {

int WriteToVector(GifFileType *gif, const GifByteType *data, int length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A GIF with one frame of the given size at (left, top) on a screen, its
// rows given in order (interlaced: giflib is handed them in pass order).
// Colour i of the palette is (i * 30, 255 - i * 30, 7).
std::vector<std::uint8_t> MakeGif(int sw, int sh, int left, int top, int w, int h, bool interlace,
                                  const std::vector<std::vector<GifPixelType>> &rows) {
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, WriteToVector, &err);
    GifColorType colors[8];
    for (int i = 0; i < 8; ++i)
        colors[i] = {static_cast<GifByteType>(i * 30), static_cast<GifByteType>(255 - i * 30), 7};
    ColorMapObject *map = GifMakeMapObject(8, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, sw, sh, 3, 0, map);
    EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
    std::vector<int> order;
    if (interlace) {
        const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = offsets[p]; y < h; y += jumps[p]) order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y) order.push_back(y);
    }
    for (int y : order) {
        std::vector<GifPixelType> row = rows[static_cast<std::size_t>(y)];
        EGifPutLine(gif, row.data(), w);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

Color Palette(int i) { return {static_cast<std::uint8_t>(i * 30), static_cast<std::uint8_t>(255 - i * 30), 7, 255}; }

} // namespace

TEST(GfxCodec, BmpRoundTripIsBottomUpAt96Dpi) {
    Surface s(3, 2);
    Fill(Canvas::Of(s), {0, 0, 3, 1}, {10, 20, 30, 255});
    Fill(Canvas::Of(s), {0, 1, 3, 1}, {200, 100, 50, 255});
    Fill(Canvas::Of(s), {2, 1, 1, 1}, {255, 0, 0, 128});  // half transparent: its straight colour
    std::vector<std::uint8_t> bmp(7, 0xAA);  // a reused buffer: every byte is written
    ASSERT_TRUE(EncodeBmp(s, bmp));
    // 54 header bytes, then rows of 3 * 3 bytes padded to 12, bottom row first.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[2], 54 + 24);
    EXPECT_EQ(bmp[10], 54);
    EXPECT_EQ(bmp[14], 40);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp[38] | bmp[39] << 8, 3780);
    EXPECT_EQ(bmp[54 + 0], 50);   // B of the bottom row
    EXPECT_EQ(bmp[54 + 2], 200);  // R
    EXPECT_EQ(bmp[54 + 8], 255);  // R of the half transparent pixel
    EXPECT_EQ(bmp[54 + 9], 0);    // padding
    EXPECT_EQ(bmp[54 + 12], 30);  // B of the top row
    Surface back = DecodeBmp(bmp);
    ASSERT_TRUE(back.Valid());
    EXPECT_EQ(back.Dimensions(), (Size{3, 2}));
    EXPECT_EQ(back.ColorAt(0, 0), (Color{10, 20, 30, 255}));
    EXPECT_EQ(back.ColorAt(2, 1), (Color{255, 0, 0, 255}));
    EXPECT_FALSE(DecodeImage(bmp).Valid());  // sniffing reads PNG, JPEG and GIF only

    // Cut, foreign or unsupported files give no picture.
    std::vector<std::uint8_t> cut(bmp.begin(), bmp.end() - 1), rle = bmp, wide = bmp;
    rle[30] = 1;
    wide[21] = 0x7f;
    for (const auto &bad : {cut, rle, wide, std::vector<std::uint8_t>{'B', 'M'}}) EXPECT_FALSE(DecodeBmp(bad).Valid());
    EXPECT_FALSE(EncodeBmp(Surface(), bmp));
}

TEST(GfxCodec, JpegEncodesAtTheQualityAsked) {
    Surface s = Solid(32, 16, {20, 200, 40, 255});
    std::vector<std::uint8_t> low, high;
    ASSERT_TRUE(EncodeJpeg(s, 5, low));
    ASSERT_TRUE(EncodeJpeg(s, 100, high));
    EXPECT_LT(low.size(), high.size());
    Surface back = DecodeJpeg(high);
    ASSERT_TRUE(back.Valid());
    EXPECT_EQ(back.Dimensions(), (Size{32, 16}));
    Color c = back.ColorAt(10, 10);
    EXPECT_NEAR(c.r, 20, 4);
    EXPECT_NEAR(c.g, 200, 4);
    EXPECT_NEAR(c.b, 40, 4);
    EXPECT_FALSE(EncodeJpeg(Surface(), 75, low));
}

// A header that cannot be read (here: a picture of no width, or of no
// height) leaves the next picture's header readable.
TEST(GfxCodec, JpegHeaderAfterABrokenOne) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(EncodeJpeg(Solid(32, 16, {20, 200, 40, 255}), 90, good));
    auto withSize = [&](int w, int h) {
        std::vector<std::uint8_t> j = good;
        for (std::size_t i = 0; i + 8 < j.size(); ++i)
            if (j[i] == 0xFF && j[i + 1] == 0xC0) {
                j[i + 5] = static_cast<std::uint8_t>(h >> 8);
                j[i + 6] = static_cast<std::uint8_t>(h);
                j[i + 7] = static_cast<std::uint8_t>(w >> 8);
                j[i + 8] = static_cast<std::uint8_t>(w);
                break;
            }
        return j;
    };
    std::vector<std::uint8_t> file(BmpFileBytes(32, 16));
    for (const auto &broken : {withSize(0, 16), withSize(32, 0)}) {
        int w = 0, h = 0;
        EXPECT_FALSE(JpegDimensions(broken, w, h));
        ASSERT_TRUE(JpegDimensions(good, w, h));
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 16);
        EXPECT_FALSE(DecodeJpegBmp(broken, file));
        EXPECT_TRUE(DecodeJpegBmp(good, file));
    }
}

TEST(GfxCodec, GifFrameOnTheScreenOrAtItsOwnSize) {
    std::vector<std::vector<GifPixelType>> rows = {{1, 2, 3}, {4, 5, 6}};
    std::vector<std::uint8_t> gif = MakeGif(6, 5, 2, 1, 3, 2, false, rows);
    Surface screen = DecodeGif(gif);
    ASSERT_TRUE(screen.Valid());
    EXPECT_EQ(screen.Dimensions(), (Size{6, 5}));
    EXPECT_EQ(screen.ColorAt(0, 0).a, 0);
    EXPECT_EQ(screen.ColorAt(2, 1), Palette(1));
    EXPECT_EQ(screen.ColorAt(4, 2), Palette(6));
    Surface frame = DecodeGif(gif, GifCanvas::Frame);
    ASSERT_TRUE(frame.Valid());
    EXPECT_EQ(frame.Dimensions(), (Size{3, 2}));
    EXPECT_EQ(frame.ColorAt(0, 0), Palette(1));
    EXPECT_EQ(frame.ColorAt(2, 1), Palette(6));
}

TEST(GfxCodec, InterlacedGifRowsComeBackInOrder) {
    std::vector<std::vector<GifPixelType>> rows;
    for (int y = 0; y < 8; ++y) rows.push_back({static_cast<GifPixelType>(y), static_cast<GifPixelType>(7 - y)});
    Surface s = DecodeGif(MakeGif(2, 8, 0, 0, 2, 8, true, rows), GifCanvas::Frame);
    ASSERT_TRUE(s.Valid());
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(s.ColorAt(0, y), Palette(y)) << y;
        EXPECT_EQ(s.ColorAt(1, y), Palette(7 - y)) << y;
    }
}

TEST(GfxCodec, CutGifFrameKeepsWhatArrivedAndTheRestIsTransparent) {
    // 16 x 16 of varied colours: the compressed data is long enough to cut
    // in its middle.
    std::vector<std::vector<GifPixelType>> rows(16, std::vector<GifPixelType>(16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) rows[y][x] = static_cast<GifPixelType>((x * 7 + y * 3 + x * y) % 8);
    std::vector<std::uint8_t> whole = MakeGif(16, 16, 0, 0, 16, 16, false, rows);
    Surface full = DecodeGif(whole);
    ASSERT_TRUE(full.Valid());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(full.ColorAt(x, y), Palette(rows[y][x]));

    for (GifCanvas canvas : {GifCanvas::Screen, GifCanvas::Frame}) {
        // Cut at every length past the frame's descriptor: each pixel is the
        // right colour or transparent, the transparent ones come last, and
        // the shorter the file, the fewer pixels arrive.
        int lastArrived = 256;
        std::size_t header = 13 + 3 * 8 + 10;
        for (std::size_t len = whole.size() - 1; len > header; --len) {
            std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(len));
            Surface s = DecodeGif(cut, canvas);
            ASSERT_TRUE(s.Valid()) << len;
            ASSERT_EQ(s.Dimensions(), (Size{16, 16}));
            int arrived = 0;
            bool gap = false;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    Color c = s.ColorAt(x, y);
                    if (c.a == 0) {
                        gap = true;
                        continue;
                    }
                    ASSERT_FALSE(gap) << "a pixel after a missing one, cut at " << len;
                    ASSERT_EQ(c, Palette(rows[y][x])) << len;
                    ++arrived;
                }
            EXPECT_LE(arrived, lastArrived) << len;
            lastArrived = arrived;
        }
        EXPECT_LT(lastArrived, 256);
    }
    // Cut inside the header or before any frame: no picture.
    for (std::size_t len : {std::size_t{6}, std::size_t{12}, std::size_t{20}, std::size_t{13 + 24}}) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(len));
        EXPECT_FALSE(DecodeGif(cut).Valid()) << len;
    }
}

TEST(GfxPath, FillsStrokesAndHitTests) {
    Path box;
    box.AddRoundedRect({10, 10, 40, 20}, 8, 8);
    EXPECT_EQ(box.Bounds(), (RectF{10, 10, 40, 20}));
    EXPECT_TRUE(PathContains(box, {30, 20}));
    EXPECT_FALSE(PathContains(box, {10.5, 10.5}));  // cut corner
    EXPECT_TRUE(PathContains(box, {18, 10.5}));
    EXPECT_FALSE(PathContains(box, {5, 5}));

    Surface s = Solid(60, 40, {255, 255, 255, 255});
    FillPath(Canvas::Of(s), box, {0, 0, 255, 255});
    EXPECT_EQ(s.ColorAt(30, 20), (Color{0, 0, 255, 255}));
    EXPECT_EQ(s.ColorAt(10, 10), (Color{255, 255, 255, 255}));
    EXPECT_EQ(s.ColorAt(5, 5), (Color{255, 255, 255, 255}));

    // Even-odd: a hole where two rectangles overlap; non-zero fills it.
    Path two;
    two.AddRect({0, 0, 20, 20}).AddRect({5, 5, 10, 10});
    EXPECT_FALSE(PathContains(two, {10, 10}, FillRule::EvenOdd));
    EXPECT_TRUE(PathContains(two, {10, 10}, FillRule::NonZero));

    // A stroke paints the outline, not the inside, and stays in the canvas clip.
    Surface t = Solid(60, 40, {255, 255, 255, 255});
    Path line;
    line.MoveTo(0, 20.5).LineTo(60, 20.5);
    StrokePath(Canvas::Of(t).Sub({0, 0, 30, 40}), line, {0, 0, 0, 255}, StrokeStyle{});
    EXPECT_EQ(t.ColorAt(10, 20), (Color{0, 0, 0, 255}));
    EXPECT_EQ(t.ColorAt(10, 22), (Color{255, 255, 255, 255}));
    EXPECT_EQ(t.ColorAt(40, 20), (Color{255, 255, 255, 255}));
    StrokeStyle bad;
    bad.dashes = {0, 0};
    StrokePath(Canvas::Of(t), line, {0, 0, 0, 255}, bad);  // an all-zero dash pattern draws solid
    EXPECT_EQ(t.ColorAt(40, 20), (Color{0, 0, 0, 255}));
    EXPECT_TRUE(Path().Empty());
    EXPECT_FALSE(PathContains(Path(), {0, 0}));
}

TEST(GfxPath, HardRoundRectMatchesTheRegionTest) {
    Surface s = Solid(30, 20, {255, 255, 255, 255});
    Rect box{0, 0, 16, 12};
    Canvas c = Canvas::Of(s).Sub({5, 4, 20, 14});
    FillRoundRect(c, box, 16, 12, {200, 40, 40, 255});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool in = InRoundRect(box, 16, 12, x - 5, y - 4);
            EXPECT_EQ(s.ColorAt(x, y), in ? (Color{200, 40, 40, 255}) : (Color{255, 255, 255, 255})) << x << "," << y;
        }
}

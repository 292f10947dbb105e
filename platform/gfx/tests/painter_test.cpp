/*
 * Checks the Painter by probing exact pixels on white surfaces: transforms, clips, fill rules,
 * frames, strokes and dashes, compositing operators, groups and picture drawing. It then feeds it
 * unbalanced save, restore and group calls and numbers that are not finite, and requires that
 * drawing goes on after the affected level is restored. The rich-text tests compare TextLayout
 * extents with MeasureText, check wrapping, ellipsis and invalid UTF-8, and then draw runs to
 * check colours, underline and background. Each table-driven case starts on a fresh Solid surface,
 * so no case sees another's pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/painter.h"
#include "platform/gfx/tests/solid.h"
#include "platform/gfx/text.h"

using namespace corvex::gfx;

namespace {

const Color kWhite{255, 255, 255, 255};
const Color kBlue{0, 0, 255, 255};
const Color kRed{255, 0, 0, 255};

// A pixel position with the exact colour that ColorAt must return there.
struct Probe {
    int x, y;
    Color expected;
};

// Whether the pixel leans to the colour's hue: a red, green or blue text
// pixel blended onto white keeps its own channel high and the others lower.
bool Leans(Color c, int channel) {
    // A channel leans only if it is more than 40 above each other channel. For example, (255, 200,
    // 200) leans red because 200 + 40 < 255, while (255, 230, 230) does not, and white never
    // leans.
    const int v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (i != channel && v[i] + 40 > v[channel]) return false;
    return true;
}

} // namespace

// Each case draws on a white 40 x 40 surface; the probes are exact pixels.
TEST(GfxPainter, TransformsClipsAndPathsLandOnTheExpectedPixels) {
    struct Case {
        const char *name;
        std::function<void(Surface &)> draw;
        std::vector<Probe> probes;
    };
    Path twoSquares;
    twoSquares.AddRect({0, 0, 20, 20}).AddRect({5, 5, 10, 10});
    Path across;
    across.MoveTo(0, 20).LineTo(40, 20);
    const std::vector<Case> cases = {
        {"flipped to y up, clipped",
         [](Surface &s) {
             Painter p(s);
             p.Translate(0, 40);
             p.Scale(1, -1);
             // The scale applies to points before the translate: y becomes -y and then y + 40, so
             // user (30, 0) lands on device (30, 40). DeviceToUser inverts this.
             EXPECT_EQ(p.UserToDevice({30, 0}), (PointF{30, 40}));
             EXPECT_EQ(p.DeviceToUser({30, 40}), (PointF{30, 0}));
             p.ClipRect({5, 20, 20, 15});  // device x 5..25, y 5..20
             p.FillPath(Path().AddRect({0, 0, 40, 40}), kBlue);
         },
         {{10, 10, kBlue}, {5, 5, kBlue}, {24, 19, kBlue}, {10, 3, kWhite}, {10, 21, kWhite}, {26, 10, kWhite}}},
        {"a restore lifts the clip and the transform",
         [](Surface &s) {
             Painter p(s);
             p.Save();
             p.Translate(100, 100);
             p.ClipRect({0, 0, 5, 5});
             // Restore drops both the far translate and the 5 x 5 clip, so the red fill lands
             // unclipped at device 20..29.
             p.Restore();
             p.FillRect({20, 20, 10, 10}, kRed);
         },
         {{20, 20, kRed}, {29, 29, kRed}, {30, 30, kWhite}, {19, 19, kWhite}}},
        {"scale after translate",
         [](Surface &s) {
             Painter p(s);
             p.Translate(10, 10);
             p.Scale(2, 2);
             // The user rectangle 0..5 is doubled to 0..10 and then moved by 10, covering device
             // 10..19; (20, 20) stays white.
             p.FillRect({0, 0, 5, 5}, kRed);
         },
         {{10, 10, kRed}, {19, 19, kRed}, {20, 20, kWhite}, {9, 9, kWhite}}},
        {"even-odd leaves the hole",
         [&](Surface &s) { Painter(s).FillPath(twoSquares, kBlue, FillRule::EvenOdd); },
         {{2, 2, kBlue}, {10, 10, kWhite}, {17, 17, kBlue}, {25, 25, kWhite}}},
        {"non-zero fills it",
         [&](Surface &s) { Painter(s).FillPath(twoSquares, kBlue, FillRule::NonZero); },
         {{2, 2, kBlue}, {10, 10, kBlue}}},
        {"clip to an ellipse, then paint",
         [](Surface &s) {
             Painter p(s);
             p.ClipPath(Path().AddEllipse({0, 0, 40, 40}));
             p.Paint(kBlue);
         },
         {{20, 20, kBlue}, {20, 1, kBlue}, {1, 1, kWhite}, {38, 38, kWhite}}},
        {"a canvas's origin and clip",
         [](Surface &s) {
             Painter p(Canvas::Of(s).Sub({10, 10, 20, 20}));
             p.Translate(3, 4);
             EXPECT_EQ(p.UserToDevice({0, 0}), (PointF{3, 4}));
             EXPECT_EQ(p.GetTransform(), (Transform{1, 0, 0, 1, 3, 4}));
             // The reported device point (3, 4) is relative to the sub-canvas and not the surface.
             // SetTransform then clears the translate, so the oversized fill is limited only by
             // the canvas clip, 10..29.
             p.SetTransform({1, 0, 0, 1, 0, 0});
             p.FillRect({-5, -5, 100, 100}, kRed);
         },
         {{10, 10, kRed}, {29, 29, kRed}, {9, 9, kWhite}, {30, 30, kWhite}}},
        {"frame inside the rectangle's edge",
         [](Surface &s) { Painter(s).FrameRect({10, 10, 20, 20}, 2, kBlue); },
         {{10, 10, kBlue}, {11, 20, kBlue}, {12, 20, kWhite}, {28, 28, kBlue}, {30, 30, kWhite}, {20, 20, kWhite}}},
        {"a stroke 4 wide with butt caps",
         [&](Surface &s) {
             StrokeStyle style;
             style.width = 4;
             Painter(s).StrokePath(across, kBlue, style);
         },
         {{0, 18, kBlue}, {20, 21, kBlue}, {39, 19, kBlue}, {20, 17, kWhite}, {20, 22, kWhite}}},
        {"dashes",
         [&](Surface &s) {
             StrokeStyle style;
             style.width = 2;
             style.dashes = {5, 5};
             Painter(s).StrokePath(across, kBlue, style);
         },
         {{2, 19, kBlue}, {7, 19, kWhite}, {12, 20, kBlue}, {17, 20, kWhite}}},
        {"square caps reach past the ends",
         [](Surface &s) {
             StrokeStyle style;
             style.width = 4;
             style.cap = StrokeStyle::Cap::Square;
             Painter(s).StrokePath(Path().MoveTo(10, 10).LineTo(30, 10), kBlue, style);
         },
         {{8, 10, kBlue}, {31, 9, kBlue}, {7, 10, kWhite}, {32, 10, kWhite}}},
        {"source replaces, clear empties, over blends",
         [](Surface &s) {
             Painter p(s);
             p.FillRect({0, 0, 10, 10}, Color{255, 0, 0, 128}, Operator::Source);
             p.FillRect({10, 0, 10, 10}, kRed, Operator::Clear);
             p.FillRect({20, 0, 10, 10}, Color{0, 0, 0, 0}, Operator::Over);
         },
         {{5, 5, {255, 0, 0, 128}}, {15, 5, {0, 0, 0, 0}}, {25, 5, kWhite}}},
    };
    for (const Case &c : cases) {
        Surface s = Solid(40, 40, kWhite);
        // Each case draws on its own new surface, so probes see that case alone.
        c.draw(s);
        for (const Probe &p : c.probes)
            EXPECT_EQ(s.ColorAt(p.x, p.y), p.expected) << c.name << " at " << p.x << "," << p.y;
    }
}

// A group is blended as a whole: where its shapes overlap it looks as where
// they do not, which two shapes blended one by one do not.
TEST(GfxPainter, GroupsBlendAsAWhole) {
    auto draw = [](bool grouped) {
        Surface s = Solid(40, 20, kWhite);
        Painter p(s);
        if (grouped) p.BeginGroup();
        const double alpha = grouped ? 1.0 : 0.5;
        // Unchanged, two fills at half alpha stack where they overlap (x 10..19), making that band
        // redder than x 0..9. Grouped, they are drawn opaque and the whole group is blended once
        // at 0.5, so the overlap matches.
        p.FillRect({0, 0, 20, 20}, ColorF(1, 0, 0, alpha));
        p.FillRect({10, 0, 20, 20}, ColorF(1, 0, 0, alpha));
        if (grouped) p.EndGroup(0.5);
        // EndGroup closes the only open level, and the ungrouped path opens none, so both end at
        // depth 0.
        EXPECT_EQ(p.Depth(), 0);
        return s;
    };
    Surface grouped = draw(true), apart = draw(false);
    EXPECT_EQ(grouped.ColorAt(15, 10), grouped.ColorAt(5, 10));
    EXPECT_NE(grouped.ColorAt(5, 10), kWhite);
    EXPECT_NE(grouped.ColorAt(5, 10), kRed);
    EXPECT_EQ(grouped.ColorAt(35, 10), kWhite);
    EXPECT_NE(apart.ColorAt(15, 10), apart.ColorAt(5, 10));

    // RestoreTo winds saves and groups down; an open group is blended in.
    Surface s = Solid(10, 10, kWhite);
    {
        Painter p(s);
        p.Save();
        p.BeginGroup();
        p.Save();
        p.FillRect({0, 0, 10, 10}, kBlue);
        // The depth counts the outer save, the group and the inner save.
        EXPECT_EQ(p.Depth(), 3);
        // Winding back to depth 1 closes the inner save and then the open group, blending its blue
        // in. The final Restore returns to depth 0, and the pixel reads exactly blue.
        p.RestoreTo(1);
        EXPECT_EQ(p.Depth(), 1);
        p.Restore();
    }
    EXPECT_EQ(s.ColorAt(5, 5), kBlue);
}

// Calls that would stop a cairo context for good: afterwards, and after the
// level they happened in is restored, the painter still draws; inside that
// level it draws nothing.
TEST(GfxPainter, HostileCallsNeverStopTheDrawing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::function<void(Painter &)> call;
        bool drawsInside;
    };
    const std::vector<Case> cases = {
        {"restore without save", [](Painter &p) { p.Restore(); }, true},
        {"end group without begin", [](Painter &p) { p.EndGroup(1); }, true},
        {"restore while a group is open", [](Painter &p) { p.BeginGroup(), p.Restore(), p.EndGroup(1); }, true},
        {"zero scale", [](Painter &p) { p.Scale(0, 1); }, false},
        {"scale that is not a number", [&](Painter &p) { p.Scale(nan, 1); }, false},
        {"scale past the doubles", [](Painter &p) { p.Scale(1e300, 1e300), p.Scale(1e300, 1e300); }, false},
        {"translate to infinity", [&](Painter &p) { p.Translate(inf, 0); }, false},
        {"singular transform", [](Painter &p) { p.SetTransform({1, 2, 2, 4, 0, 0}); }, false},
        {"clip that is not a number", [&](Painter &p) { p.ClipRect({nan, 0, 10, 10}); }, false},
        {"clip path that is not a number", [&](Painter &p) { p.ClipPath(Path().AddRect({0, 0, nan, 10})); }, false},
        {"colour that is not a number", [&](Painter &p) { p.FillRect({0, 0, 5, 5}, ColorF(nan, 0, 0, nan)); }, true},
        {"negative line width and dash", [](Painter &p) {
             StrokeStyle style;
             style.width = -3;
             p.StrokePath(Path().MoveTo(0, 0).LineTo(9, 9), kBlue, style);
             style.width = 2;
             style.dashes = {-1, 2};
             style.miterLimit = std::numeric_limits<double>::quiet_NaN();
             p.StrokePath(Path().MoveTo(0, 0).LineTo(9, 9), kBlue, style);
         }, true},
        {"pictures with empty or odd rectangles", [&](Painter &p) {
             Surface pic = Solid(2, 2, kBlue);
             p.DrawSurface(pic, {0, 0, 0, 2}, {0, 0, 10, 10});
             p.DrawSurface(pic, {0, 0, 1e-320, 2}, {0, 0, 10, 10});
             p.DrawSurface(pic, {0, 0, 2, 2}, {nan, 0, 10, 10});
             p.DrawSurface(Surface(), {0, 0, 2, 2}, {0, 0, 10, 10});
         }, true},
    };
    for (const Case &c : cases) {
        Surface s = Solid(20, 10, kWhite);
        {
            Painter p(s);
            p.Save();
            c.call(p);
            p.FillRect({0, 0, 10, 10}, kRed);
            p.Restore();
            // Each call runs inside a level of its own. The first fill (x 0..9) shows whether that
            // level still draws, and the fill after Restore (x 10..19) must always draw. In
            // "restore without save", the call's Restore pairs with this Save, so the Restore
            // below is the unmatched one.
            p.FillRect({10, 0, 10, 10}, kRed);
        }
        // Where drawsInside is false, the bad transform or clip covers nothing, so (7, 7) stays
        // white.
        EXPECT_EQ(s.ColorAt(7, 7), c.drawsInside ? kRed : kWhite) << c.name;
        EXPECT_EQ(s.ColorAt(15, 5), kRed) << c.name;
    }
    Surface none;
    // There is no assertion here: the calls on a painter with no surface only have to return.
    Painter dead(none);  // a painter on no surface does nothing at all
    dead.Save();
    dead.FillRect({0, 0, 5, 5}, kRed);
    dead.DrawText(TextLayout(RichText{"text"}), {0, 0});
    dead.Restore();
}

// A picture scaled into a rectangle, with and without opacity, a part of it,
// the whole of it at a point, and under a flip.
TEST(GfxPainter, DrawsPicturesScaledWithOpacity) {
    Surface pic(2, 2);
    pic.SetPixel(0, 0, Color{255, 0, 0, 255}.Premultiplied());
    pic.SetPixel(1, 0, Color{0, 255, 0, 255}.Premultiplied());
    pic.SetPixel(0, 1, Color{0, 0, 255, 255}.Premultiplied());
    pic.SetPixel(1, 1, Color{0, 0, 0, 0}.Premultiplied());
    pic.MarkDirty();

    Surface s = Solid(40, 40, kWhite);
    {
        Painter p(s);
        // Nearest scaling of 2 to 20 makes each source pixel a 10 x 10 block. The transparent
        // pixel (1, 1) leaves the white showing at (17, 17).
        p.DrawSurface(pic, {0, 0, 2, 2}, {0, 0, 20, 20}, 1.0, Interpolation::Nearest);
        p.DrawSurface(pic, {0, 0, 2, 2}, {20, 0, 20, 20}, 0.5, Interpolation::Nearest);
        p.DrawSurface(pic, {1, 0, 1, 1}, {0, 20, 10, 10}, 1.0, Interpolation::Nearest);  // the green pixel alone
        p.Save();
        p.Translate(20, 40);
        p.Scale(1, -1);  // y up: the picture's first row lands at the bottom
        // The flip maps user y 0..20 to device 40..20, so the red and green row lands in device
        // rows 30..39 and blue in rows 20..29.
        p.DrawSurface(pic, {0, 0, 2, 2}, {0, 0, 20, 20}, 1.0, Interpolation::Nearest);
        p.Restore();
        // The point form draws the picture unscaled: red at (10, 20), green at (11, 20), and the
        // transparent pixel leaves (11, 21) white.
        p.DrawSurface(pic, PointF{10, 20});
    }
    const std::vector<Probe> probes = {
        {2, 2, {255, 0, 0, 255}},     {17, 2, {0, 255, 0, 255}},   {2, 17, {0, 0, 255, 255}},
        {17, 17, kWhite},             {5, 25, {0, 255, 0, 255}},   {10, 20, {255, 0, 0, 255}},
        {11, 21, kWhite},             {11, 20, {0, 255, 0, 255}},  {22, 38, {255, 0, 0, 255}},
        {37, 38, {0, 255, 0, 255}},   {22, 22, {0, 0, 255, 255}},  {37, 22, kWhite},
    };
    for (const Probe &p : probes) EXPECT_EQ(s.ColorAt(p.x, p.y), p.expected) << p.x << "," << p.y;
    // Half opacity over white: half way to each colour (cairo rounds).
    const Color half = s.ColorAt(22, 2);
    // Red at half opacity over white keeps red at 255 and brings green and blue from 255 to about
    // 128.
    EXPECT_NEAR(half.r, 255, 1);
    EXPECT_NEAR(half.g, 128, 1);
    EXPECT_NEAR(half.b, 128, 1);
    EXPECT_EQ(s.ColorAt(37, 17), kWhite);

    // Copy replaces the destination even with transparent pixels.
    Surface t = Solid(2, 2, kWhite);
    Painter(t).DrawSurface(pic, {0, 0, 2, 2}, {0, 0, 2, 2}, 1.0, Interpolation::Nearest, Operator::Source);
    // Under Source, the transparent pixel replaces the white rather than blending over it.
    EXPECT_EQ(t.ColorAt(1, 1), (Color{0, 0, 0, 0}));
    EXPECT_EQ(t.ColorAt(0, 0), (Color{255, 0, 0, 255}));
}

TEST(GfxRichText, MeasuresRunsWrapsAndCutsShort) {
    Font small;
    small.pixelSize = 12;
    Font big = small;
    big.pixelSize = 24;
    big.weight = 700;
    const std::string text = "Corvex camera";

    // One run measures as the plain text layout does.
    RichText plain{text, {{0, text.size(), small}}};
    EXPECT_EQ(TextLayout(plain).Extents(), MeasureText(text, small));
    EXPECT_EQ(TextLayout(plain).LineCount(), 1);

    // A bigger second run makes the line wider and taller.
    RichText mixed{text, {{0, 7, small}, {7, text.size(), big}}};
    const Size m = TextLayout(mixed).Extents();
    EXPECT_GT(m.width, MeasureText(text, small).width);
    EXPECT_GE(m.height, MeasureText("camera", big).height);

    // Wrapping, cutting short and breaking anywhere.
    const std::string longText = "a camera on the wall and another one by the door";
    struct Case {
        TextWrap wrap;
        TextEllipsis ellipsis;
        double height;
        bool oneLine;
    };
    // With a width of 80, both wrap modes break the text over several lines. An ellipsis with no
    // height limit (-1) gives one line, and an end ellipsis under height 30 still allows more than
    // one line.
    for (const Case &c : {Case{TextWrap::WordChar, TextEllipsis::None, -1, false},
                          Case{TextWrap::Char, TextEllipsis::None, -1, false},
                          Case{TextWrap::Word, TextEllipsis::End, -1, true},
                          Case{TextWrap::Word, TextEllipsis::Middle, -1, true},
                          Case{TextWrap::Word, TextEllipsis::End, 30, false}}) {
        RichText r{longText, {{0, longText.size(), small}}};
        r.width = 80;
        r.wrap = c.wrap;
        r.ellipsis = c.ellipsis;
        r.height = c.height;
        TextLayout layout(r);
        EXPECT_LE(layout.Extents().width, 80) << static_cast<int>(c.ellipsis);
        EXPECT_EQ(layout.LineCount() == 1, c.oneLine) << static_cast<int>(c.ellipsis);
    }
    RichText cutAtHeight{longText, {{0, longText.size(), small}}};
    cutAtHeight.width = 80;
    cutAtHeight.ellipsis = TextEllipsis::End;
    cutAtHeight.height = 30;
    RichText wrapped = cutAtHeight;
    wrapped.ellipsis = TextEllipsis::None;
    // Under the same height of 30, the end ellipsis stops the lines, while plain wrapping without
    // an ellipsis keeps all of them.
    EXPECT_LT(TextLayout(cutAtHeight).LineCount(), TextLayout(wrapped).LineCount());

    // Bytes that are not UTF-8 and runs out of order or out of range: laid
    // out as the replacement character, never a fault.
    const std::string bad = "a\xff\xc3z";
    // Byte 0xff is never valid UTF-8, and 0xc3 starts a sequence that 'z' does not continue.
    RichText hostile{bad, {{3, 1, small}, {2, 99, big}, {99, 200, small}, {0, 0, small}}};
    EXPECT_GT(TextLayout(hostile).Extents().width, 0);
    RichText replaced{"a\xef\xbf\xbd\xef\xbf\xbdz", {{0, 8, small}}};
    RichText badPlain{bad, {{0, bad.size(), small}}};
    // Each bad byte becomes one replacement character, so the 4-byte bad text measures as the
    // 8-byte text holding two of them.
    EXPECT_EQ(TextLayout(badPlain).Extents(), TextLayout(replaced).Extents());
    RichText huge{text, {{0, text.size(), small}}};
    huge.width = 1e300;
    huge.height = 1e300;
    huge.ellipsis = TextEllipsis::End;
    // The bounds are so large that nothing wraps or gets an ellipsis, so the result equals plain
    // measurement.
    EXPECT_EQ(TextLayout(huge).Extents(), MeasureText(text, small));
}

// Runs draw in their own colours, an underline under its run only, a
// background behind its run; the text goes where the point says.
TEST(GfxRichText, DrawsRunsInTheirColours) {
    Font font;
    font.pixelSize = 20;
    const std::string text = "MMMMMMMM";
    RichText rich{text, {{0, 4, font, ColorF(1, 0, 0)}, {4, 8, font, ColorF(0, 0, 1)}}};
    rich.runs[1].underline = Underline::Single;
    const TextLayout layout(rich);
    const Size box = layout.Extents();
    // The width of "MMMM" in the same font marks where the red run ends and the blue run begins.
    const int half = TextLayout(RichText{"MMMM", {{0, 4, font}}}).Extents().width;

    Surface s = Solid(box.width + 20, box.height + 20, kWhite);
    Painter(s).DrawText(layout, {10, 10});
    int redLeft = 0, blueLeft = 0, redRight = 0, blueRight = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const Color c = s.ColorAt(x, y);
            const bool left = x < 10 + half;
            if (Leans(c, 0)) ++(left ? redLeft : redRight);
            if (Leans(c, 2)) ++(left ? blueLeft : blueRight);
            // Anything outside the layout's box, placed at (10, 10), must stay white: no glyph,
            // underline or background may spill.
            if (x < 10 || y < 10 || x >= 10 + box.width || y >= 10 + box.height) {
                EXPECT_EQ(c, kWhite) << "outside the box at " << x << "," << y;
            }
        }
    EXPECT_GT(redLeft, 20);
    EXPECT_GT(blueRight, 20);
    EXPECT_EQ(blueLeft, 0);
    EXPECT_EQ(redRight, 0);

    // The underline: a row below the glyphs that is blue across the second
    // run and white under the first.
    auto fullRow = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            if (!Leans(s.ColorAt(x, y), 2)) return false;
        return true;
    };
    bool underlined = false;
    for (int y = 10; y < 10 + box.height && !underlined; ++y)
        underlined = fullRow(y, 10 + half + 2, 10 + box.width - 2);
    EXPECT_TRUE(underlined);

    // A background fills the run's line box where no glyph is.
    RichText marked{"  ", {{0, 2, font}}};
    marked.runs[0].background = ColorF(0, 1, 0);
    const TextLayout markedLayout(marked);
    Surface t = Solid(40, 40, kWhite);
    Painter(t).DrawText(markedLayout, {5, 5});
    // The run holds only spaces, so the green at (6, 6), just inside the line box at (5, 5), can
    // only come from the background; (3, 3) lies outside it.
    EXPECT_EQ(t.ColorAt(6, 6), (Color{0, 255, 0, 255}));
    EXPECT_EQ(t.ColorAt(3, 3), kWhite);
}

TEST(GfxRichText, FontMetricsGrowWithTheSize) {
    Font f;
    f.pixelSize = 12;
    const FontMetrics small = MetricsOf(f);
    f.pixelSize = 24;
    const FontMetrics big = MetricsOf(f);
    EXPECT_GT(small.ascent, 0);
    EXPECT_GT(small.descent, 0);
    // Line height may fall one pixel short of ascent plus descent, to allow for rounding.
    EXPECT_GE(small.lineHeight, small.ascent + small.descent - 1);
    // Doubling the pixel size from 12 to 24 should about double the ascent and line height, within
    // 10 percent.
    EXPECT_NEAR(big.ascent / small.ascent, 2.0, 0.2);
    EXPECT_NEAR(big.lineHeight / small.lineHeight, 2.0, 0.2);
    // A size that no font has still answers with numbers.
    f.pixelSize = std::numeric_limits<double>::infinity();
    // An infinite size must still produce a finite ascent.
    EXPECT_TRUE(std::isfinite(MetricsOf(f).ascent));
}

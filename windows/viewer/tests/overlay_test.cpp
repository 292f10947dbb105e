// Text overlay: accepted types, show and connect, the frame rate, and where
// the mask lands in a frame.
#include <gtest/gtest.h>

#include "windows/viewer/filter_overlay.h"
#include "windows/viewer/graph_control.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// Builds a source, overlay and sink graph with all three filters added but nothing connected, so
// each test decides when to show the overlay and when to connect.
struct OverlayGraph {
    CGraphControl control;
    Ref<TestSource> source;
    Ref<CFilterOverlay> overlay;
    Ref<TestSink> sink;

    OverlayGraph(const CMediaType &mt, LONG bufferSize)
    {
        HRESULT hr;
        source = Ref<TestSource>(new TestSource(mt, bufferSize));
        overlay = Ref<CFilterOverlay>(new CFilterOverlay(&hr));
        sink = Ref<TestSink>(new TestSink);
        // QueryControls is called only once m_pGraph is set; the tests later run and stop the
        // graph through control.m_pMediaControl.
        control.m_pGraph = NewGraph();
        control.QueryControls();
        control.m_pGraph->AddFilter(source.get(), L"Source");
        control.m_pGraph->AddFilter(overlay.get(), L"Overlay");
        control.m_pGraph->AddFilter(sink.get(), L"Sink");
    }
    ~OverlayGraph()
    {
        // The filters come out of the graph before the control interfaces are released.
        control.RemoveAllFilters();
        control.ReleaseControls();
    }
    HRESULT Connect()
    {
        HRESULT hr = ConnectFilters(source.get(), &control, overlay.get());
        // Links source to overlay, then overlay to sink. The second link is tried only when the
        // first succeeded, and the first failing HRESULT is returned.
        return FAILED(hr) ? hr : ConnectFilters(overlay.get(), &control, sink.get());
    }
};

// A 640 × 480 bottom-up RGB24 frame and a controller that draws on it.
struct Canvas {
    // 640 pixels × 3 bytes gives 1920 bytes a row, already a multiple of four, so the rows have no
    // padding.
    static constexpr int W = 640, H = 480, Stride = 1920;
    COverlayController c;
    // 0x11 marks the untouched background. Written and CountWritten count a pixel as drawn when
    // its first byte differs from it.
    std::vector<BYTE> frame = std::vector<BYTE>(Stride * H, 0x11);

    // A text of tw × th pixels whose every pixel is a glyph.
    Canvas(int tw, int th)
    {
        // The frame's geometry is set straight on the controller, with no graph involved. Pixel
        // format 4 is the value the controller gets from an RGB24 connection, as
        // InputConnectsOnlyOnceShown checks.
        c.m_nFrameWidth = W;
        c.m_nFrameHeight = H;
        c.m_nFrameStride = Stride;
        c.m_nBitsPerPixel = 24;
        c.m_bBottomUp = 1;
        c.m_nPixelFormat = 4;
        // The pixel writer is made only after the format fields are set. ColourBytes calls it
        // again after changing the colour.
        c.MakePixelWriter();
        c.m_nTextWidth = tw;
        c.m_nTextHeight = th;
        // Each mask row has one bit per pixel, rounded up to four bytes. For example, 50 pixels
        // take 7 bytes, which round up to 8, and 16 pixels take 4.
        c.m_nMaskStride = static_cast<int>(DIBWIDTHBYTES(static_cast<DWORD>(tw), 1));
        // The value-initialised array starts as all zero bits, so every text pixel is a glyph
        // until a test sets bits to 1.
        c.m_pMask = new BYTE[static_cast<std::size_t>(c.m_nMaskStride) * th](); // 0 bits: glyph
        // Both flags must be set or DrawMask has nothing to draw.
        c.m_bReady = 1;
        c.m_bOn = 1;
    }
    int Draw(int x, int y)
    {
        c.m_x = x;
        c.m_y = y;
        // Passes the whole 921600-byte frame, so only placement decides what is drawn. The return
        // value is 1 when DrawMask drew and 0 when it did not.
        return c.DrawMask(frame.data(), frame.size());
    }
    // memoryRow is the row's position in memory. In this bottom-up frame, picture row y is memory
    // row 479 − y. Only the pixel's first byte is checked.
    bool Written(int x, int memoryRow) const { return frame[static_cast<std::size_t>(memoryRow) * Stride + x * 3] != 0x11; }
    int CountWritten() const
    {
        int n = 0;
        // Steps one RGB24 pixel at a time, over 307200 pixels.
        for (std::size_t i = 0; i < frame.size(); i += 3)
            n += frame[i] != 0x11;
        return n;
    }
};

} // namespace

// Only the 16-, 24- and 32-bit RGB subtypes are accepted. RGB8, MJPG and PCM are refused, and so
// is an audio major type carrying an RGB24 subtype, so the major type is checked as well as the
// subtype.
TEST(TextOverlay, InputTypes)
{
    HRESULT hr;
    Ref<CFilterOverlay> o(new CFilterOverlay(&hr));
    struct Case {
        GUID subtype;
        HRESULT expected;
    } cases[] = {{MEDIASUBTYPE_RGB24, S_OK},        {MEDIASUBTYPE_RGB32, S_OK},        {MEDIASUBTYPE_RGB555, S_OK},
                 {MEDIASUBTYPE_RGB565, S_OK},       {MEDIASUBTYPE_RGB8, E_INVALIDARG}, {MEDIASUBTYPE_MJPG, E_INVALIDARG},
                 {MEDIASUBTYPE_PCM, E_INVALIDARG}};
    for (const Case &c : cases) {
        CMediaType mt = VideoType(c.subtype, 64, 48, 24);
        EXPECT_EQ(o->CheckInputType(&mt), c.expected);
    }
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_EQ(o->CheckInputType(&audio), E_INVALIDARG);
}

TEST(TextOverlay, InputConnectsOnlyOnceShown)
{
    // The buffer size, 64 × 48 × 4 = 12288 bytes, is larger than a 9216-byte RGB24 frame of this
    // size.
    OverlayGraph g(VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24), 64 * 48 * 4);
    // Before Show there is no controller and the input refuses to connect. Show returns 0 and
    // makes the controller, and a second Show keeps the same one.
    EXPECT_TRUE(FAILED(ConnectFilters(g.source.get(), &g.control, g.overlay.get())));
    EXPECT_EQ(g.overlay->m_pController, nullptr);
    EXPECT_EQ(g.overlay->Show(), 0);
    COverlayController *first = g.overlay->m_pController;
    ASSERT_NE(first, nullptr);
    g.overlay->Show();
    EXPECT_EQ(g.overlay->m_pController, first);
    ASSERT_EQ(g.Connect(), S_OK);
    // On connecting, the controller takes the frame's layout from the type: 64 pixels × 3 bytes
    // gives a stride of 192, and the frame is bottom-up.
    EXPECT_EQ(first->m_nPixelFormat, 4);
    EXPECT_EQ(first->m_nFrameWidth, 64);
    EXPECT_EQ(first->m_nFrameStride, 192);
    EXPECT_EQ(first->m_bBottomUp, 1);
}

// Show and SetText alone leave m_bOn unset, so each frame must reach the sink byte for byte,
// including the bytes past the 9216 that the format covers.
TEST(TextOverlay, OffLeavesFramesAsTheyCame)
{
    OverlayGraph g(VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24), 64 * 48 * 4);
    g.overlay->Show();
    ASSERT_EQ(g.Connect(), S_OK);
    g.overlay->SetText(L"12:00:00", 8);
    ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
    std::vector<BYTE> frame(64 * 48 * 4);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<BYTE>(i * 7);
    g.source->Push(frame);
    auto s = g.sink->Samples();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].bytes, frame);
}

TEST(TextOverlay, FrameRate)
{
    {
        // With 400000 in the type, the rate is read from it: 10,000,000 / 400000 = 25 frames a
        // second.
        OverlayGraph g(VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24, 400000), 64 * 48 * 4);
        g.overlay->Show();
        ASSERT_EQ(g.Connect(), S_OK);
        EXPECT_DOUBLE_EQ(g.overlay->m_pController->m_dFrameRate, 25.0);
        EXPECT_EQ(g.overlay->m_bFrameRateUnknown, 0);
    }
    {
        // With 0 the rate is marked unknown at connection. After the first sample arrives it is
        // known and equals 20.0.
        OverlayGraph g(VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24, 0), 64 * 48 * 4);
        g.overlay->Show();
        ASSERT_EQ(g.Connect(), S_OK);
        EXPECT_EQ(g.overlay->m_bFrameRateUnknown, 1);
        ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
        g.source->Push(std::vector<BYTE>(100));
        EXPECT_EQ(g.overlay->m_bFrameRateUnknown, 0);
        EXPECT_DOUBLE_EQ(g.overlay->m_pController->m_dFrameRate, 20.0);
    }
}

TEST(TextOverlay, SixteenBitFramesCannotStreamWithTheOverlayOn)
{
    OverlayGraph g(VideoType(MEDIASUBTYPE_RGB565, 64, 48, 16), 64 * 48 * 4);
    g.overlay->Show();
    ASSERT_EQ(g.Connect(), S_OK);
    // No pixel writer is made for 16-bit frames. Streaming is allowed while the overlay is off,
    // but fails once m_bOn is set, and Run reports that failure.
    EXPECT_EQ(g.overlay->m_pController->m_pPixel, nullptr);
    EXPECT_EQ(g.overlay->StartStreaming(), S_OK); // off: nothing to draw
    g.overlay->m_pController->m_bOn = 1;
    EXPECT_EQ(g.overlay->StartStreaming(), E_FAIL);
    EXPECT_EQ(g.control.m_pMediaControl->Run(), E_FAIL);
}

TEST(TextOverlay, ColourBytes)
{
    struct Case {
        BYTE r, g, b;
        BYTE expected[3];
        bool setColour;
    } cases[] = {{255, 255, 255, {0xFF, 0xFF, 0xFF}, true}, {0, 0, 0, {0x00, 0x00, 0xFF}, false},
                 {10, 20, 30, {30, 20, 10}, true}};
    for (const Case &c : cases) {
        Canvas canvas(4, 2);
        if (c.setColour) {
            canvas.c.m_red = c.r;
            canvas.c.m_green = c.g;
            canvas.c.m_blue = c.b;
            canvas.c.MakePixelWriter();
        }
        ASSERT_EQ(canvas.Draw(0, 0), 1);
        // Picture row 0 of the bottom-up frame is memory row 479, so its first pixel starts at 479
        // × 1920. The bytes are stored blue, green, red: the colour (10, 20, 30) is written as 30,
        // 20, 10.
        const BYTE *p = &canvas.frame[479 * 1920];
        EXPECT_EQ(p[0], c.expected[0]);
        EXPECT_EQ(p[1], c.expected[1]);
        EXPECT_EQ(p[2], c.expected[2]);
    }
}

// Where a text of 50 × 4 pixels lands: picture rows count from the top, the
// frame's rows from the bottom; whatever reaches past an edge is cut there,
// including text that starts left of or above the picture.
TEST(TextOverlay, MaskPlacement)
{
    struct Case {
        int x, y;
        int drawn;                  // 1 when anything is drawn
        int pixels;                 // pixels written
        int firstColumn, topMemRow; // where the text's first drawn pixel lands
    } cases[] = {
        {0, 0, 1, 200, 0, 479},      {100, 10, 1, 200, 100, 469}, {630, 0, 1, 40, 630, 479},
        {640, 0, 0, 0, -1, -1},      {0, 478, 1, 100, 0, 1},      {0, 480, 0, 0, -1, -1},
        {-5, 0, 1, 180, 0, 479},     {0, -2, 1, 100, 0, 479},     {-50, 0, 1, 0, -1, -1},
        {-1000, -1000, 1, 0, -1, -1}, {590, 476, 1, 200, 590, 3},
    };
    for (const Case &c : cases) {
        Canvas canvas(50, 4);
        EXPECT_EQ(canvas.Draw(c.x, c.y), c.drawn) << c.x << "," << c.y;
        EXPECT_EQ(canvas.CountWritten(), c.pixels) << c.x << "," << c.y;
        if (c.firstColumn >= 0) {
            EXPECT_TRUE(canvas.Written(c.firstColumn, c.topMemRow)) << c.x << "," << c.y;
            // The pixel left of the first drawn column must stay background, and it is checked
            // only when such a column exists.
            if (c.firstColumn > 0) {
                EXPECT_FALSE(canvas.Written(c.firstColumn - 1, c.topMemRow)) << c.x << "," << c.y;
            }
        }
    }
}

TEST(TextOverlay, MaskBitsAreReadBottomUpFromTheLeft)
{
    // A 16-pixel width gives a 4-byte mask stride; all 0xFF bits make every pixel background.
    Canvas canvas(16, 3);
    // Background everywhere but the text's top-left pixel and its row 2,
    // column 9.
    std::memset(canvas.c.m_pMask, 0xFF, static_cast<std::size_t>(canvas.c.m_nMaskStride) * 3);
    const int stride = canvas.c.m_nMaskStride;
    // The mask is stored bottom-up, so text row 0 lies in mask row 2. Bit 0x80 of byte 0 is column
    // 0.
    canvas.c.m_pMask[2 * stride + 0] &= static_cast<BYTE>(~0x80); // text row 0 is mask row 2
    // Byte 1 covers columns 8 to 15, and its bit 0x40 is column 9.
    canvas.c.m_pMask[0 * stride + 1] &= static_cast<BYTE>(~0x40); // text row 2, column 9
    canvas.Draw(10, 20);
    EXPECT_EQ(canvas.CountWritten(), 2);
    // Text (0, 0) placed at (10, 20) lands on memory row 459. Text (9, 2) lands at picture (19,
    // 22), which is memory row 457.
    EXPECT_TRUE(canvas.Written(10, 479 - 20));
    EXPECT_TRUE(canvas.Written(19, 479 - 22));
}

TEST(TextOverlay, NothingIsDrawnOnAFrameSmallerThanItsFormat)
{
    Canvas canvas(8, 2);
    canvas.c.m_x = 0;
    canvas.c.m_y = 0;
    // The frame is 1000 bytes, far less than the 921600 the 640 × 480 RGB24 format needs, so
    // DrawMask returns 0 without writing.
    EXPECT_EQ(canvas.c.DrawMask(canvas.frame.data(), 1000), 0);
    EXPECT_EQ(canvas.CountWritten(), 0);
}

// A real text: rendered through GDI into the mask, drawn only inside the
// text's rectangle at its place, in its colour.
TEST(TextOverlay, RendersTextWhereItIsPlaced)
{
    const int W = 160, H = 120;
    OverlayGraph g(VideoType(MEDIASUBTYPE_RGB24, W, H, 24), W * H * 4);
    g.overlay->Show();
    ASSERT_EQ(g.Connect(), S_OK);
    g.overlay->SetText(L"12:34", 5);
    g.overlay->SetColor(255, 255, 255);
    {
        // The position, size and on flag are changed under the filter's settings lock.
        CAutoLock lock(&g.overlay->m_csSettings);
        g.overlay->m_pController->m_x = 20;
        g.overlay->m_pController->m_y = 30;
        g.overlay->m_pController->m_nFontSize = 12;
        g.overlay->m_pController->m_bOn = 1;
    }
    // The text's mask and measured size are ready once Run returns, as the assertions after it
    // require.
    ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
    const COverlayController *c = g.overlay->m_pController;
    ASSERT_EQ(c->m_bReady, 1);
    ASSERT_GT(c->m_nTextWidth, 10);
    ASSERT_GT(c->m_nTextHeight, 5);
    std::vector<BYTE> frame(W * H * 4, 0x40);
    g.source->Push(frame);
    auto s = g.sink->Samples();
    ASSERT_EQ(s.size(), 1u);
    // For 160 pixels, the RGB24 rows hold 480 bytes.
    const int stride = W * 3;
    int written = 0;
    for (int memoryRow = 0; memoryRow < H; ++memoryRow)
        for (int x = 0; x < W; ++x) {
            const BYTE *p = &s[0].bytes[static_cast<std::size_t>(memoryRow) * stride + x * 3];
            if (p[0] == 0x40 && p[1] == 0x40 && p[2] == 0x40)
                continue;
            ++written;
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
            // Converts the bottom-up memory row to a picture row, so the rectangle check uses the
            // same top-down coordinates as m_x and m_y.
            const int pictureRow = H - 1 - memoryRow;
            EXPECT_GE(x, 20);
            EXPECT_LT(x, 20 + c->m_nTextWidth);
            EXPECT_GE(pictureRow, 30);
            EXPECT_LT(pictureRow, 30 + c->m_nTextHeight);
        }
    // Some pixels, but not the whole rectangle, are written, so only glyph pixels are drawn.
    EXPECT_GT(written, 20);
    EXPECT_LT(written, c->m_nTextWidth * c->m_nTextHeight);
}

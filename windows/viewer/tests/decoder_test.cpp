// JPEG decoder filter: types, buffers, output layout, bad frames.
#include <gtest/gtest.h>

#include "platform/gfx/image.h"
#include "platform/gfx/surface.h"

#include "windows/viewer/filter_jpg_decoder.h"
#include "windows/viewer/filter_net_receiver.h"
#include "windows/viewer/graph_control.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// receiver → decoder → sink, running.
struct DecoderGraph {
    CGraphControl control;
    Ref<CFilterNetReceiver> receiver;
    Ref<CFilterJPGDecoder> decoder;
    Ref<TestSink> sink;

    // The receiver's output pin dimensions fix the size that the receiver-to-decoder connection
    // carries. The decoder takes its width and height from that input type and gives an empty
    // sample for any frame of another size. Filters are only added here; ConnectAndRun links them
    // and starts the graph.
    DecoderGraph(LONG w, LONG h)
    {
        HRESULT hr;
        receiver = Ref<CFilterNetReceiver>(new CFilterNetReceiver(&hr));
        decoder = Ref<CFilterJPGDecoder>(new CFilterJPGDecoder(&hr));
        sink = Ref<TestSink>(new TestSink);
        receiver->OutPin()->m_nWidth = w;
        receiver->OutPin()->m_nHeight = h;
        control.m_pGraph = NewGraph();
        control.QueryControls();
        control.m_pGraph->AddFilter(receiver.get(), L"Video Receiver");
        control.m_pGraph->AddFilter(decoder.get(), L"MJPEG Decoder");
        control.m_pGraph->AddFilter(sink.get(), L"Sink");
    }
    // The members are destroyed after this body, in reverse order. So the graph drops its filters
    // and the control interfaces are released before the sink, decoder and receiver Refs let go of
    // the test's own references.
    ~DecoderGraph()
    {
        control.RemoveAllFilters();
        control.ReleaseControls();
    }
    // ASSERT_* inside a void helper returns only from the helper. The calling test carries on, so
    // its later expectations report the knock-on failures.
    void ConnectAndRun()
    {
        ASSERT_EQ(ConnectFilters(receiver.get(), &control, decoder.get()), S_OK);
        ASSERT_EQ(ConnectFilters(decoder.get(), &control, sink.get()), S_OK);
        ASSERT_EQ(control.m_pMediaControl->Run(), S_OK);
    }
    // Copies at most the receiver's buffer size, so a frame longer than the buffer is cut off
    // without notice before delivery. The tests expect each call to leave one sample in the sink,
    // and an empty one when nothing decodes.
    void Push(const std::vector<BYTE> &bytes)
    {
        BYTE *buffer = nullptr;
        int size = receiver->AcquireFrameBuffer(&buffer);
        ASSERT_GT(size, 0);
        int n = std::min<int>(size, static_cast<int>(bytes.size()));
        std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(n));
        ASSERT_EQ(receiver->DeliverFrame(n), S_OK);
    }
};

} // namespace

// Of the three types, CheckInputType accepts only the MJPG video type. After that the decoder
// holds 640 x 480 from the type it accepted.
TEST(JpegDecoder, InputTypes)
{
    HRESULT hr;
    Ref<CFilterJPGDecoder> d(new CFilterJPGDecoder(&hr));
    CMediaType mjpg = VideoType(MEDIASUBTYPE_MJPG, 640, 480, 24);
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 640, 480, 24);
    CMediaType pcm;
    pcm.SetType(&MEDIATYPE_Audio);
    pcm.SetSubtype(&MEDIASUBTYPE_PCM);
    EXPECT_EQ(d->CheckInputType(&mjpg), S_OK);
    EXPECT_EQ(d->CheckInputType(&rgb), E_INVALIDARG);
    EXPECT_EQ(d->CheckInputType(&pcm), E_INVALIDARG);
    EXPECT_EQ(d->CheckTransform(&pcm, &rgb), S_OK);
    CLSID clsid;
    d->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_FilterJPGDecoder);
    EXPECT_EQ(d->m_nWidth, 640);
    EXPECT_EQ(d->m_nHeight, 480);
}

TEST(JpegDecoder, OutputTypeAndBuffer)
{
    DecoderGraph g(640, 480);
    CMediaType out;
    // Position 0 is refused with E_FAIL until the input is connected, because the RGB24 type takes
    // its size from the input. A null pointer gives E_POINTER even before the input is connected.
    EXPECT_EQ(g.decoder->GetMediaType(0, &out), E_FAIL); // input not connected
    EXPECT_EQ(g.decoder->GetMediaType(0, nullptr), E_POINTER);
    ASSERT_EQ(ConnectFilters(g.receiver.get(), &g.control, g.decoder.get()), S_OK);
    // Only one output type is offered, so position 1 is invalid.
    EXPECT_EQ(g.decoder->GetMediaType(1, &out), E_INVALIDARG);
    ASSERT_EQ(g.decoder->GetMediaType(0, &out), S_OK);
    EXPECT_EQ(out.majortype, MEDIATYPE_Video);
    EXPECT_EQ(out.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(out.formattype, FORMAT_VideoInfo);
    EXPECT_TRUE(out.bFixedSizeSamples);
    // The sample size 1228800 is 640 x 480 x 4, while biSizeImage stays at 921600, which is 640 x
    // 480 x 3 as on the input. Buffers have room for four bytes a pixel, though the picture uses
    // three.
    EXPECT_EQ(out.lSampleSize, 1228800u);
    const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(out.pbFormat);
    EXPECT_EQ(vih->bmiHeader.biBitCount, 24);
    EXPECT_EQ(vih->bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(vih->bmiHeader.biSizeImage, 921600u); // as the input's

    IMemAllocator *a = nullptr;
    CMemAllocator::Create(&a);
    ALLOCATOR_PROPERTIES req{};
    // An empty request is answered with one buffer of the full sample size, 1228800 bytes.
    EXPECT_EQ(g.decoder->DecideBufferSize(a, &req), S_OK);
    ALLOCATOR_PROPERTIES got{};
    a->GetProperties(&got);
    EXPECT_EQ(got.cBuffers, 1);
    EXPECT_EQ(got.cbBuffer, 1228800);
    a->Release();
}

TEST(JpegDecoder, BottomUpBgrRows)
{
    DecoderGraph g(320, 240);
    g.ConnectAndRun();
    const Rgb top{220, 30, 40}, bottom{20, 60, 230};
    g.Push(MakeTwoToneJpeg(320, 240, top, bottom));
    auto s = g.sink->Samples();
    ASSERT_EQ(s.size(), 1u);
    // 307200 = 320 x 240 x 4: the whole buffer length is delivered, not just the 230400 bytes of
    // the picture.
    ASSERT_EQ(s[0].bytes.size(), 307200u);
    EXPECT_TRUE(s[0].sync);
    // 320 pixels x 3 bytes. 960 is already a multiple of four, so the rows carry no padding.
    const std::size_t stride = 960;
    auto at = [&](int memoryRow, int x) { return &s[0].bytes[memoryRow * stride + x * 3]; };
    // Memory row 0 is the picture's bottom row; bytes are blue, green, red.
    for (int x : {0, 160, 319}) {
        const BYTE *b = at(0, x);
        EXPECT_TRUE(Near(b[0], bottom.b) && Near(b[1], bottom.g) && Near(b[2], bottom.r)) << x;
        // Memory row 239, the last of 240, holds the picture's top row.
        const BYTE *t = at(239, x);
        EXPECT_TRUE(Near(t[0], top.b) && Near(t[1], top.g) && Near(t[2], top.r)) << x;
    }
}

// The decoder saves frames straight into the buffers of a pool of its own;
// a downstream pin that insists on its own allocator gets the same rows
// (copied out of the decoder's block).
TEST(JpegDecoder, SameRowsInItsOwnPoolAndInTheSinks)
{
    const std::vector<BYTE> jpeg = MakeTwoToneJpeg(320, 240, {220, 30, 40}, {20, 60, 230});
    std::vector<std::vector<BYTE>> rows;
    for (bool sinkPool : {false, true}) {
        SCOPED_TRACE(sinkPool ? "the sink's pool" : "the decoder's pool");
        DecoderGraph g(320, 240);
        IMemAllocator *own = nullptr;
        if (sinkPool) {
            CMemAllocator::Create(&own);
            g.sink->OfferAllocator(own);
        }
        g.ConnectAndRun();
        g.Push(jpeg);
        // An undecodable frame still yields a sample, with no data, so the sink still receives one
        // sample for each frame pushed.
        g.Push(std::vector<BYTE>(3000, 0x5A)); // no picture in between
        g.Push(jpeg);
        auto s = g.sink->Samples();
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[1].bytes.size(), 0u);
        for (std::size_t i : {0u, 2u}) {
            // size is the capacity of the sample buffer, 320 x 240 x 4 in either pool.
            EXPECT_EQ(s[i].size, 307200);
            ASSERT_EQ(s[i].bytes.size(), 307200u);
        }
        // The picture's rows; what follows them is not defined.
        const auto picture = [](const std::vector<BYTE> &b) { return std::vector<BYTE>(b.begin(), b.begin() + 230400); };
        // Only the first 230400 bytes (320 x 240 x 3) are compared. The same JPEG must give the
        // same rows each time.
        EXPECT_EQ(picture(s[0].bytes), picture(s[2].bytes));
        rows.push_back(picture(s[2].bytes));
        if (own)
            own->Release();
    }
    // rows[0] came from the decoder's pool and rows[1] from the sink's.
    EXPECT_EQ(rows[0], rows[1]);
}

TEST(JpegDecoder, BadFrameGivesNoPictureAndTheNextDecodes)
{
    DecoderGraph g(320, 240);
    g.ConnectAndRun();
    const std::vector<BYTE> good = MakeTwoToneJpeg(320, 240, {255, 255, 255}, {0, 0, 0});
    std::vector<BYTE> notJpeg(5000, 0x5A);
    g.Push(notJpeg);
    g.Push(good);
    auto s = g.sink->Samples();
    ASSERT_EQ(s.size(), 2u);
    // The bad frame does not carry over: the next good frame decodes to the full 307200 bytes.
    EXPECT_EQ(s[0].bytes.size(), 0u);
    EXPECT_EQ(s[1].bytes.size(), 307200u);
}

// Frames a camera or an attacker could send. None may give a picture of the
// wrong size, and none may make the decoder read or write outside its
// buffers (AddressSanitizer watches).
TEST(JpegDecoder, HostileFrames)
{
    const std::vector<BYTE> good = MakeTwoToneJpeg(320, 240, {255, 0, 0}, {0, 0, 255});
    // Copies the good JPEG and changes the first header found at 0xFF followed by 0xC0, 0xC1 or
    // 0xC2. The two bytes 5 and 6 after the 0xFF take h, and bytes 7 and 8 take w, high byte
    // first; for 4000 x 4000 that writes 0x0F, 0xA0, 0x0F, 0xA0. The bound i + 8 < size keeps all
    // four writes inside the copy. With no such pair the copy comes back unchanged.
    auto withSize = [&](int w, int h) {
        std::vector<BYTE> j = good;
        for (std::size_t i = 0; i + 8 < j.size(); ++i)
            if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC1 || j[i + 1] == 0xC2)) {
                j[i + 5] = static_cast<BYTE>(h >> 8);
                j[i + 6] = static_cast<BYTE>(h);
                j[i + 7] = static_cast<BYTE>(w >> 8);
                j[i + 8] = static_cast<BYTE>(w);
                break;
            }
        return j;
    };
    // expected is the data length the sample must carry: 0 for every frame refused, 307200 for a
    // full picture. Even a valid JPEG gives 0 if its size differs from the 320 x 240 connection. A
    // JPEG cut off halfway through its scan still yields a picture of full size.
    struct Case {
        const char *name;
        std::vector<BYTE> bytes;
        std::size_t expected;
    } cases[] = {
        {"only the start marker", {0xFF, 0xD8, 0xFF}, 0},
        {"header cut short", std::vector<BYTE>(good.begin(), good.begin() + 40), 0},
        {"zero width", withSize(0, 240), 0},
        {"zero height", withSize(320, 0), 0},
        {"huge dimensions", withSize(65535, 65535), 0},
        {"other size than the connection", MakeTwoToneJpeg(640, 480, {1, 2, 3}, {4, 5, 6}), 0},
        {"one pixel", MakeTwoToneJpeg(1, 1, {1, 2, 3}, {4, 5, 6}), 0},
        {"bitmap instead of JPEG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, 0},
        {"declares 4000 x 4000", withSize(4000, 4000), 0},
        {"PNG of the connection's size", corvex::gfx::EncodePng(corvex::gfx::Surface(320, 240)), 0},
        {"scan cut off halfway", std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2), 307200},
        {"good", good, 307200},
    };
    // One running graph takes all the cases in order. A frame that left the decoder broken would
    // therefore also spoil the cases after it, up to the final good one.
    DecoderGraph g(320, 240);
    g.ConnectAndRun();
    for (const Case &c : cases)
        g.Push(c.bytes);
    auto s = g.sink->Samples();
    // Each pushed frame must give exactly one sample.
    ASSERT_EQ(s.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(s[i].bytes.size(), cases[i].expected) << cases[i].name;
}

TEST(JpegDecoder, DecodeFrameIsBoundedByTheOutput)
{
    HRESULT hr;
    Ref<CFilterJPGDecoder> d(new CFilterJPGDecoder(&hr));
    // Setting the dimensions directly lets DecodeFrame run without a graph or a connection.
    d->m_nWidth = 32;
    d->m_nHeight = 16;
    const std::vector<BYTE> jpeg = MakeTwoToneJpeg(32, 16, {9, 9, 9}, {9, 9, 9});
    std::vector<BYTE> out(32 * 16 * 4);
    // The return is the output length, 32 x 16 x 4 = 2048, which is exactly the buffer offered.
    EXPECT_EQ(d->DecodeFrame(jpeg.data(), static_cast<int>(jpeg.size()), out.data(), static_cast<int>(out.size())),
              2048);
    std::vector<BYTE> small(1000);
    // 1000 bytes is less than 2048, so nothing is decoded and 0 comes back.
    EXPECT_EQ(d->DecodeFrame(jpeg.data(), static_cast<int>(jpeg.size()), small.data(), 1000), 0);
    // A null input or a zero length also gives 0.
    EXPECT_EQ(d->DecodeFrame(nullptr, 10, out.data(), 2048), 0);
    EXPECT_EQ(d->DecodeFrame(jpeg.data(), 0, out.data(), 2048), 0);
    // A whole bitmap of the frame size is no JPEG either.
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(corvex::gfx::EncodeBmp(corvex::gfx::Surface(32, 16), bmp));
    EXPECT_EQ(d->DecodeFrame(bmp.data(), static_cast<int>(bmp.size()), out.data(), static_cast<int>(out.size())), 0);
}

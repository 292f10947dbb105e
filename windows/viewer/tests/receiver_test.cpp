// Frame receiver filters: pins, offered types, buffers and the hand-over.
#include <gtest/gtest.h>

#include "windows/viewer/filter_net_receiver.h"
#include "windows/viewer/graph_control.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// Wires one receiver to a test sink. The kind (m_bVideo) and the output pin's size are set before
// the graph is built, so they are in place when Connect offers a type. The defaults are video at
// 640 × 480.
struct ReceiverGraph {
    CGraphControl control;
    Ref<CFilterNetReceiver> receiver;
    Ref<TestSink> sink;

    explicit ReceiverGraph(CFilterNetReceiver *r, int video = 1, LONG w = 640, LONG h = 480)
        : receiver(r), sink(new TestSink)
    {
        receiver->m_bVideo = video;
        receiver->OutPin()->m_nWidth = w;
        receiver->OutPin()->m_nHeight = h;
        control.m_pGraph = NewGraph();
        control.QueryControls();
        control.m_pGraph->AddFilter(receiver.get(), L"Video Receiver");
        control.m_pGraph->AddFilter(sink.get(), L"Sink");
    }
    HRESULT Connect() { return ConnectFilters(receiver.get(), &control, sink.get()); }
    ~ReceiverGraph()
    {
        control.RemoveAllFilters();
        control.ReleaseControls();
    }
};

// Copies at most the buffer's size of text but reports the text's full length to DeliverFrame. It
// returns E_FAIL without delivering when no buffer is handed out, for example while the graph is
// stopped.
HRESULT Deliver(CFilterNetReceiver *r, const char *text)
{
    BYTE *buffer = nullptr;
    int size = r->AcquireFrameBuffer(&buffer);
    if (size == 0)
        return E_FAIL;
    int n = static_cast<int>(std::strlen(text));
    std::memcpy(buffer, text, static_cast<std::size_t>(std::min(n, size)));
    return r->DeliverFrame(n);
}

} // namespace

TEST(FrameReceiver, OnePin)
{
    HRESULT hr = E_FAIL;
    Ref<CFilterNetReceiver> r(new CFilterNetReceiver(&hr));
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(r->GetPinCount(), 1);
    // Only index 0 names a pin; 1 and −1 give null.
    EXPECT_EQ(r->GetPin(0), r->OutPin());
    EXPECT_EQ(r->GetPin(1), nullptr);
    EXPECT_EQ(r->GetPin(-1), nullptr);
    CLSID clsid;
    r->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_FilterNetReceiver);
    PIN_INFO info{};
    r->OutPin()->QueryPinInfo(&info);
    EXPECT_STREQ(info.achName, L"Out");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    // QueryPinInfo hands back the filter with a reference held, which the caller must release.
    info.pFilter->Release();
}

TEST(FrameReceiver, OfferedTypes)
{
    struct Case {
        int video;
        LONG width, height;
        DWORD imageSize;
    } cases[] = {{1, 640, 480, 921600}, {1, 320, 240, 230400}, {1, 322, 2, 1936}};
    for (const Case &c : cases) {
        HRESULT hr;
        Ref<CFilterNetReceiver> r(new CFilterNetReceiver(&hr));
        r->m_bVideo = c.video;
        r->OutPin()->m_nWidth = c.width;
        r->OutPin()->m_nHeight = c.height;
        CMediaType mt;
        ASSERT_EQ(r->OutPin()->GetMediaType(0, &mt), S_OK);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MJPG);
        EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
        EXPECT_FALSE(mt.bFixedSizeSamples);
        EXPECT_FALSE(mt.bTemporalCompression);
        ASSERT_EQ(mt.cbFormat, 1128u);
        // The 1128-byte block is read as a VIDEOINFO.
        const auto *vi = reinterpret_cast<const VIDEOINFO *>(mt.pbFormat);
        EXPECT_EQ(vi->bmiHeader.biSize, 40u);
        EXPECT_EQ(vi->bmiHeader.biWidth, c.width);
        EXPECT_EQ(vi->bmiHeader.biHeight, c.height);
        EXPECT_EQ(vi->bmiHeader.biBitCount, 24);
        EXPECT_EQ(vi->bmiHeader.biPlanes, 1);
        EXPECT_EQ(vi->bmiHeader.biCompression, 0x47504A4Du); // "MJPG"
        EXPECT_EQ(vi->bmiHeader.biSizeImage, c.imageSize);
        EXPECT_EQ(vi->AvgTimePerFrame, 0);
        // There is only one offered type. A negative index and a null output are refused with
        // different errors.
        EXPECT_EQ(r->OutPin()->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
        EXPECT_EQ(r->OutPin()->GetMediaType(-1, &mt), E_INVALIDARG);
        EXPECT_EQ(r->OutPin()->GetMediaType(0, nullptr), E_POINTER);
    }

    HRESULT hr;
    Ref<CFilterNetReceiver> audio(new CFilterNetReceiver(&hr));
    audio->m_bVideo = 0;
    CMediaType mt;
    ASSERT_EQ(audio->OutPin()->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_PCM);
    EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx);
    // 18 bytes is a WAVEFORMATEX with no extra bytes. For mono 8-bit at 8000 Hz, 8000 × 1 × 1 =
    // 8000 bytes a second, in one-byte blocks.
    ASSERT_EQ(mt.cbFormat, 18u);
    const auto *wf = reinterpret_cast<const WAVEFORMATEX *>(mt.pbFormat);
    EXPECT_EQ(wf->wFormatTag, 1);
    EXPECT_EQ(wf->nChannels, 1);
    EXPECT_EQ(wf->nSamplesPerSec, 8000u);
    EXPECT_EQ(wf->wBitsPerSample, 8);
    EXPECT_EQ(wf->nAvgBytesPerSec, 8000u);
    EXPECT_EQ(wf->nBlockAlign, 1);
    EXPECT_EQ(wf->cbSize, 0);
}

TEST(FrameReceiver, AcceptsOnlyItsOwnKindOfType)
{
    HRESULT hr;
    Ref<CFilterNetReceiver> r(new CFilterNetReceiver(&hr));
    CMediaType mjpg = VideoType(MEDIASUBTYPE_MJPG, 640, 480, 24);
    CMediaType pcm;
    pcm.SetType(&MEDIATYPE_Audio);
    pcm.SetSubtype(&MEDIASUBTYPE_PCM);
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 640, 480, 24);
    struct Case {
        int video;
        const CMediaType *mt;
        HRESULT expected;
    } cases[] = {{1, &mjpg, S_OK}, {1, &pcm, E_FAIL}, {1, &rgb, E_FAIL},
                 {0, &pcm, S_OK},  {0, &mjpg, E_FAIL}, {1, nullptr, E_POINTER}};
    for (const Case &c : cases) {
        r->m_bVideo = c.video;
        EXPECT_EQ(r->OutPin()->CheckMediaType(c.mt), c.expected);
    }
}

TEST(FrameReceiver, BufferDecisions)
{
    struct Case {
        int video;
        LONG count, size;
    } cases[] = {{1, 4, 204800}, {0, 1, 2048}};
    for (const Case &c : cases) {
        HRESULT hr;
        Ref<CFilterNetReceiver> r(new CFilterNetReceiver(&hr));
        r->m_bVideo = c.video;
        IMemAllocator *a = nullptr;
        CMemAllocator::Create(&a);
        // Fields are in the order cBuffers, cbBuffer, cbAlign and cbPrefix, so the request asks
        // only for 16-byte alignment and the pin chooses the count and size.
        ALLOCATOR_PROPERTIES req{0, 0, 16, 0};
        EXPECT_EQ(r->OutPin()->DecideBufferSize(a, &req), S_OK);
        ALLOCATOR_PROPERTIES got{};
        a->GetProperties(&got);
        // Video gets four 204800-byte buffers, and audio gets one of 2048.
        EXPECT_EQ(got.cBuffers, c.count);
        EXPECT_EQ(got.cbBuffer, c.size);
        EXPECT_EQ(got.cbAlign, 16); // as the downstream pin asked
        EXPECT_EQ(r->OutPin()->DecideBufferSize(nullptr, &req), E_POINTER);
        EXPECT_EQ(r->OutPin()->DecideBufferSize(a, nullptr), E_POINTER);
        a->Release();
    }
}

// An allocator that never grants more than 100000-byte buffers.
class StingyAllocator final : public CMemAllocator {
public:
    StingyAllocator() : CMemAllocator(L"stingy", nullptr, nullptr) {}
    HRESULT SetProperties(ALLOCATOR_PROPERTIES *req, ALLOCATOR_PROPERTIES *actual) override
    {
        ALLOCATOR_PROPERTIES r = *req;
        // The caller's request is copied, and only its buffer size is lowered before the base
        // allocator applies it. The granted buffers therefore fall short of the 204800 a video
        // receiver needs.
        r.cbBuffer = std::min<LONG>(r.cbBuffer, 100000);
        return CMemAllocator::SetProperties(&r, actual);
    }
};

TEST(FrameReceiver, SmallBuffersFailTheConnection)
{
    HRESULT hr;
    ReceiverGraph g(new CFilterNetReceiver(&hr));
    auto *stingy = new StingyAllocator;
    // The test holds its own reference across the connection attempt and drops it at the end.
    stingy->NonDelegatingAddRef();
    g.sink->OfferAllocator(stingy);
    // A refused buffer size fails the whole connection and leaves the pin unconnected.
    EXPECT_TRUE(FAILED(g.Connect()));
    EXPECT_FALSE(g.receiver->OutPin()->IsConnected());
    stingy->NonDelegatingRelease();
}

TEST(FrameReceiver, HandsFramesOverWhileRunning)
{
    HRESULT hr;
    ReceiverGraph g(new CFilterNetReceiver(&hr));
    ASSERT_EQ(g.Connect(), S_OK);
    BYTE *buffer = nullptr;
    // Stopped: no buffer, the frame is dropped.
    EXPECT_EQ(g.receiver->AcquireFrameBuffer(&buffer), 0);
    // S_FALSE signals a dropped frame, both while stopped and when running before any buffer is
    // handed out.
    EXPECT_EQ(g.receiver->DeliverFrame(10), S_FALSE);

    ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
    EXPECT_EQ(g.receiver->DeliverFrame(10), S_FALSE); // no hand-out before
    // Hand-outs without delivery give the earlier sample back unsent: the
    // pool of four never runs dry.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(g.receiver->AcquireFrameBuffer(&buffer), 204800);
    EXPECT_EQ(Deliver(g.receiver.get(), "frame one"), S_OK);
    EXPECT_EQ(Deliver(g.receiver.get(), "two"), S_OK);
    auto samples = g.sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(std::string(samples[0].bytes.begin(), samples[0].bytes.end()), "frame one");
    EXPECT_EQ(std::string(samples[1].bytes.begin(), samples[1].bytes.end()), "two");
    // The plain receiver stamps neither a sync point nor sample times.
    EXPECT_FALSE(samples[0].sync);
    EXPECT_FALSE(samples[0].timed);

    g.control.m_pMediaControl->Stop();
    // After Stop, buffers are refused again.
    EXPECT_EQ(g.receiver->AcquireFrameBuffer(&buffer), 0);
}

TEST(FrameReceiver, RecordingReceiverStampsSyncPoints)
{
    HRESULT hr;
    {
        ReceiverGraph g(new CFilterBufReceiver(&hr));
        ASSERT_EQ(g.Connect(), S_OK);
        ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
        Deliver(g.receiver.get(), "a");
        Deliver(g.receiver.get(), "b");
        auto s = g.sink->Samples();
        ASSERT_EQ(s.size(), 2u);
        // Each video frame from the recording receiver is a sync point covering 500000 units of
        // 100 ns, back to back from 0.
        EXPECT_TRUE(s[0].sync);
        EXPECT_EQ(s[0].start, 0);
        EXPECT_EQ(s[0].stop, 500000);
        EXPECT_EQ(s[1].start, 500000);
        EXPECT_EQ(s[1].stop, 1000000);
    }
    {
        // Audio: 16-bit stereo at 8000 Hz is 32000 bytes a second.
        auto *r = new CFilterBufReceiver(&hr);
        // Channels and sample width are set before the graph is built, so that audio format is in
        // place when the receiver is connected.
        r->OutPin()->m_nChannels = 2;
        r->OutPin()->m_wBitsPerSample = 16;
        ReceiverGraph g(r, 0);
        ASSERT_EQ(g.Connect(), S_OK);
        ASSERT_EQ(g.control.m_pMediaControl->Run(), S_OK);
        BYTE *b = nullptr;
        // Unlike the plain receiver's single 2048-byte audio buffer, the recording receiver uses
        // the larger pool even for audio.
        ASSERT_EQ(g.receiver->AcquireFrameBuffer(&b), 204800); // the recording pool: 4 x 204800
        // At 32000 bytes a second, 3200 bytes last a tenth of a second, which is 1,000,000 units
        // of 100 ns.
        g.receiver->DeliverFrame(3200);
        auto s = g.sink->Samples();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].stop - s[0].start, 1000000); // 100 ms
    }
}

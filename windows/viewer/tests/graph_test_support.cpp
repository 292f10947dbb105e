/*
 * Test helpers for the viewer's graph tests: TurboJPEG frames painted by a colour function,
 * VideoInfo media types, a closeness check for bytes, and one-pin source and sink filters built on
 * the DirectShow base classes. TestSource pushes caller bytes through a buffer from its output
 * pin's allocator. TestSink's input pin records each accepted sample's data, buffer size, sync
 * flag and times under a mutex, so the test thread can read them while the streaming thread
 * delivers. OfferAllocator makes the sink insist on one allocator. NewGraph creates a graph
 * manager, and Feed pushes a frame into an IFrameReceiver.
 */
#include "windows/viewer/tests/graph_test_support.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

std::vector<BYTE> MakeJpeg(int width, int height, const std::function<Rgb(int, int)> &colour)
{
    // Rows are packed top-down, three bytes a pixel in R, G, B order, with a pitch of width * 3 to
    // match TJPF_RGB.
    std::vector<BYTE> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = colour(x, y);
            BYTE *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    tjhandle tj = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // 4:4:4 sampling at quality 95 keeps the decoded colours close to those painted.
    tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0);
    std::vector<BYTE> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

std::vector<BYTE> MakeTwoToneJpeg(int width, int height, Rgb top, Rgb bottom)
{
    // Rows with y < height / 2 get top. For height 240, rows 0 to 119 are top and 120 to 239 are
    // bottom; for height 1 the whole picture is bottom.
    return MakeJpeg(width, height, [&](int, int y) { return y < height / 2 ? top : bottom; });
}

CMediaType VideoType(const GUID &subtype, LONG width, LONG height, WORD bits, REFERENCE_TIME avgTimePerFrame)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto *vih = reinterpret_cast<VIDEOINFOHEADER *>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->AvgTimePerFrame = avgTimePerFrame;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = bits;
    // DIBWIDTHBYTES rounds each row up to a multiple of four bytes. 640 pixels at 24 bits gives
    // 1920 bytes, and x 480 rows gives 921600. labs gives a negative, top-down height the same
    // size.
    vih->bmiHeader.biSizeImage = DIBWIDTHBYTES(static_cast<DWORD>(width), bits) * static_cast<DWORD>(std::labs(height));
    return mt;
}

bool Near(BYTE a, BYTE b, int tolerance) { return std::abs(int(a) - int(b)) <= tolerance; }

// ---------------------------------------------------------------- TestSource

class TestSource::Pin final : public CBaseOutputPin {
public:
    Pin(TestSource *f, const CMediaType &mt, LONG size, LONG count)
        : CBaseOutputPin(L"test out", f, &f->m_lock, nullptr, L"Out"), m_offer(mt), m_size(size), m_count(count)
    {
    }
    // Only the major type and subtype are compared, so any format block with those passes.
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        return pmt->majortype == m_offer.majortype && pmt->subtype == m_offer.subtype ? S_OK : E_FAIL;
    }
    // Offers one type; positions past 0 end the list.
    HRESULT GetMediaType(int i, CMediaType *pmt) override
    {
        if (i < 0)
            return E_INVALIDARG;
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = m_offer;
        return S_OK;
    }
    // Asks for at least m_count buffers of m_size bytes. It fails only when the granted buffer is
    // smaller than m_size.
    HRESULT DecideBufferSize(IMemAllocator *a, ALLOCATOR_PROPERTIES *p) override
    {
        p->cBuffers = std::max(p->cBuffers, m_count);
        p->cbBuffer = m_size;
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = a->SetProperties(p, &actual);
        return FAILED(hr) ? hr : (actual.cbBuffer < m_size ? E_FAIL : S_OK);
    }
    CMediaType m_offer;
    LONG m_size, m_count;
};

TestSource::TestSource(const CMediaType &mt, LONG bufferSize, LONG buffers)
    : CBaseFilter(L"test source", nullptr, &m_lock, GUID_NULL)
{
    // The pin shares the filter's m_lock and is owned by the filter, which deletes it in the
    // destructor.
    m_pPin = new Pin(this, mt, bufferSize, buffers);
}

TestSource::~TestSource() { delete m_pPin; }

CBasePin *TestSource::GetPin(int n) { return n == 0 ? m_pPin : nullptr; }

HRESULT TestSource::Push(const BYTE *data, LONG length)
{
    IMediaSample *s = nullptr;
    // Takes a free buffer from the allocator agreed at connection, and returns any failure
    // unchanged.
    HRESULT hr = m_pPin->GetDeliveryBuffer(&s, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE *p = nullptr;
    s->GetPointer(&p);
    // Data longer than the buffer is cut to the buffer's size; a length of 0 sends an empty
    // sample.
    LONG n = std::min(length, s->GetSize());
    if (n > 0)
        std::memcpy(p, data, static_cast<std::size_t>(n));
    s->SetActualDataLength(n);
    hr = m_pPin->Deliver(s);
    s->Release();
    return hr;
}

// ---------------------------------------------------------------- TestSink

class TestSink::Pin final : public CBaseInputPin {
public:
    Pin(TestSink *f, std::function<bool(const CMediaType &)> accept)
        : CBaseInputPin(L"test in", f, &f->m_lock, nullptr, L"In"), m_sink(f), m_accept(std::move(accept))
    {
    }
    // Drops the reference that OfferAllocator took.
    ~Pin() override { SafeRelease(m_offered); }
    // An empty accept function accepts every type.
    HRESULT CheckMediaType(const CMediaType *pmt) override { return !m_accept || m_accept(*pmt) ? S_OK : E_FAIL; }
    // With an offered allocator, hands it out with an added reference for the caller to release.
    // Otherwise the base class picks the allocator.
    HRESULT GetAllocator(IMemAllocator **pp) override
    {
        if (!m_offered)
            return CBaseInputPin::GetAllocator(pp);
        m_offered->AddRef();
        *pp = m_offered;
        return S_OK;
    }
    // Refuses any allocator but the offered one, so a connection succeeds only if the upstream pin
    // settles on the offered allocator.
    HRESULT NotifyAllocator(IMemAllocator *a, BOOL ro) override
    {
        if (m_offered && a != m_offered)
            return E_FAIL;
        return CBaseInputPin::NotifyAllocator(a, ro);
    }
    HRESULT Receive(IMediaSample *s) override
    {
        // Anything but S_OK from the base Receive is passed back and the sample is not recorded.
        HRESULT hr = CBaseInputPin::Receive(s);
        if (hr != S_OK)
            return hr;
        Received r{};
        BYTE *p = nullptr;
        s->GetPointer(&p);
        // Only the actual data length is copied, while size keeps the capacity of the whole
        // buffer.
        r.bytes.assign(p, p + s->GetActualDataLength());
        r.size = s->GetSize();
        r.sync = s->IsSyncPoint() == S_OK;
        r.timed = s->GetTime(&r.start, &r.stop) == S_OK;
        // Receive runs on the streaming thread, so the list is guarded against Samples reading it
        // on the test thread.
        std::lock_guard<std::mutex> lock(m_sink->m_mutex);
        m_sink->m_samples.push_back(std::move(r));
        return S_OK;
    }
    TestSink *m_sink;
    std::function<bool(const CMediaType &)> m_accept;
    IMemAllocator *m_offered = nullptr;
};

TestSink::TestSink(std::function<bool(const CMediaType &)> accept)
    : CBaseFilter(L"test sink", nullptr, &m_lock, GUID_NULL)
{
    m_pPin = new Pin(this, std::move(accept));
}

TestSink::~TestSink() { delete m_pPin; }

CBasePin *TestSink::GetPin(int n) { return n == 0 ? m_pPin : nullptr; }

std::vector<TestSink::Received> TestSink::Samples()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can use it while delivery goes on.
    return m_samples;
}

void TestSink::OfferAllocator(IMemAllocator *allocator)
{
    // AddRef comes before the old allocator is released, so offering the same allocator twice
    // never lets its count reach zero in between.
    allocator->AddRef();
    SafeRelease(m_pPin->m_offered);
    m_pPin->m_offered = allocator;
}

IGraphBuilder *NewGraph()
{
    IGraphBuilder *g = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, reinterpret_cast<void **>(&g));
    // Returns null if CoCreateInstance fails.
    return g;
}

HRESULT Feed(IFrameReceiver *receiver, const std::vector<BYTE> &bytes)
{
    BYTE *buffer = nullptr;
    const int size = receiver->AcquireFrameBuffer(&buffer);
    // Unlike an assertion helper, Feed reports a missing buffer as E_FAIL. Bytes beyond the buffer
    // are cut off.
    if (size <= 0 || !buffer)
        return E_FAIL;
    const int n = std::min<int>(size, static_cast<int>(bytes.size()));
    std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(n));
    return receiver->DeliverFrame(n);
}

} // namespace testsupport

// Fixtures for the live chain's tests: JPEG pictures made with
// libjpeg-turbo, a test source that pushes any media type, and a sink that
// keeps what reaches it.
#pragma once

#include <functional>
#include <utility>
#include <mutex>
#include <vector>

#include "windows/platform/dshow/streams.h"
#include "windows/viewer/frame_receiver.h"

namespace testsupport {

struct Rgb {
    BYTE r, g, b;
};

// A baseline JPEG of the size whose pixel (x, y) (y from the top) is
// colour(x, y); 4:4:4, quality 95.
std::vector<BYTE> MakeJpeg(int width, int height, const std::function<Rgb(int, int)> &colour);
// Two halves: top and bottom colours.
std::vector<BYTE> MakeTwoToneJpeg(int width, int height, Rgb top, Rgb bottom);

CMediaType VideoType(const GUID &subtype, LONG width, LONG height, WORD bits, REFERENCE_TIME avgTimePerFrame = 0);

bool Near(BYTE a, BYTE b, int tolerance = 12);

// A filter with one output pin that offers one media type and delivers
// whatever bytes a test gives it.
class TestSource : public CBaseFilter {
public:
    TestSource(const CMediaType &mt, LONG bufferSize, LONG buffers = 2);
    ~TestSource() override;
    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;
    // Fills a sample with the bytes (cut to the buffer) and delivers it.
    HRESULT Push(const BYTE *data, LONG length);
    HRESULT Push(const std::vector<BYTE> &data) { return Push(data.data(), static_cast<LONG>(data.size())); }

    class Pin;
    Pin *m_pPin;
    CCritSec m_lock;
};

// A filter with one input pin that accepts the types `accept` says yes to
// and keeps a copy of every sample.
class TestSink : public CBaseFilter {
public:
    explicit TestSink(std::function<bool(const CMediaType &)> accept = nullptr);
    ~TestSink() override;
    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

    struct Received {
        std::vector<BYTE> bytes;
        LONG size;
        bool sync;
        bool timed;
        REFERENCE_TIME start, stop;
    };
    std::vector<Received> Samples();
    // An allocator for the input pin to offer instead of the default one;
    // other allocators are then refused.
    void OfferAllocator(IMemAllocator *allocator);

    class Pin;
    Pin *m_pPin;
    CCritSec m_lock;
    std::mutex m_mutex;
    std::vector<Received> m_samples;
};

// Adds a reference held by the test and releases it at the end of scope.
template <class T> struct Ref {
    T *p = nullptr;
    Ref() = default;
    explicit Ref(T *object) : p(object)
    {
        if (p)
            p->NonDelegatingAddRef();
    }
    ~Ref()
    {
        if (p)
            p->NonDelegatingRelease();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref &operator=(Ref &&o) noexcept
    {
        std::swap(p, o.p);
        return *this;
    }
    T *operator->() const { return p; }
    T *get() const { return p; }
};

// Hands bytes to a receiver filter the way the camera socket's delivery
// does (cut to its buffer); E_FAIL when it gives no buffer.
HRESULT Feed(IFrameReceiver *receiver, const std::vector<BYTE> &bytes);

// A graph manager from the layer's class table.
IGraphBuilder *NewGraph();

} // namespace testsupport

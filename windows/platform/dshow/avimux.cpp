// The AVI multiplexer: one input pin per stream (a fresh one appears each
// time one is connected) and one output pin to the file writer. While the
// graph runs, every sample becomes a chunk of the file's 'movi' list in the
// order it arrives ('00dc' for a video stream's frames, '01wb' for PCM
// sound); when the graph stops, the 'idx1' index follows and the headers
// (main header, stream headers and formats, with the counts now known) are
// written into their place at the start.
//
// The file is a plain RIFF AVI: no OpenDML extension, so it stays below
// kMaxFileBytes; samples that would take it past that are dropped.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <new>
#include <vector>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"

using corvex::dshow::IFileSinkStream;
using corvex::dshow::IID_IFileSinkStream;

namespace {

// RIFF sizes are 32-bit. Write checks each sample against this limit, which is 2^31 - 1 bytes.
constexpr std::uint64_t kMaxFileBytes = 0x7FFFFFFFu;
// Caps the number of input pins. Stream ids use two decimal digits, so eight fit easily.
constexpr int kMaxStreams = 8;
constexpr DWORD AVIF_HASINDEX = 0x10;
constexpr DWORD AVIF_ISINTERLEAVED = 0x100;
// Set on every audio chunk and on each video chunk whose sample is a sync point.
constexpr DWORD AVIIF_KEYFRAME = 0x10;
// In 100 ns units, 500000 is 50 ms. It is used when neither the samples' times nor the format give
// a frame time.
constexpr REFERENCE_TIME kDefaultFrameTime = 500000; // 20 frames a second

// Packs the first character into the low byte, so the little-endian bytes appear in the file in
// the string's order. For example, "RIFF" packs to 0x46464952.
constexpr DWORD FourCC(const char (&s)[5])
{
    return static_cast<DWORD>(static_cast<BYTE>(s[0])) | static_cast<DWORD>(static_cast<BYTE>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(s[2])) << 16 | static_cast<DWORD>(static_cast<BYTE>(s[3])) << 24;
}

// Little-endian bytes of the file, built up field by field.
class Bytes {
public:
    void U16(std::uint32_t v) { Raw(v, 2); }
    void U32(std::uint32_t v) { Raw(v, 4); }
    void Tag(const char (&s)[5]) { U32(FourCC(s)); }
    void Put(const void *p, std::size_t n)
    {
        const auto *b = static_cast<const BYTE *>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void Zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // Opens a chunk or list: its size is filled in by Close.
    std::size_t Open(const char (&tag)[5])
    {
        Tag(tag);
        U32(0);
        return m_bytes.size();
    }
    void Close(std::size_t start)
    {
        // The size counts everything written since Open, including nested chunks. The pad byte for
        // an odd size is appended afterwards and not counted, as RIFF requires.
        const auto size = static_cast<std::uint32_t>(m_bytes.size() - start);
        std::memcpy(m_bytes.data() + start - 4, &size, 4);
        if (size & 1)
            m_bytes.push_back(0);
    }
    std::size_t Size() const { return m_bytes.size(); }
    const BYTE *Data() const { return m_bytes.data(); }

private:
    void Raw(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    std::vector<BYTE> m_bytes;
};

class CAviMux;

// Its index is its position in m_inputs, and Write uses it to find the pin's stream.
class CAviInputPin final : public CBaseInputPin {
public:
    CAviInputPin(CAviMux *mux, CCritSec *lock, HRESULT *phr, int index, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT CompleteConnect(IPin *pReceivePin) override;
    HRESULT Receive(IMediaSample *pSample) override;
    int Index() const { return m_index; }

private:
    CAviMux *m_mux;
    int m_index;
};

class CAviOutputPin final : public CBaseOutputPin {
public:
    CAviOutputPin(CBaseFilter *mux, CCritSec *lock, HRESULT *phr)
        : CBaseOutputPin(L"AVI Mux output", mux, lock, phr, L"AVI Out")
    {
    }
    ~CAviOutputPin() override { SafeRelease(m_sink); }
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        return pmt && pmt->majortype == MEDIATYPE_Stream ? S_OK : E_FAIL;
    }
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override
    {
        if (!pmt)
            return E_POINTER;
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        pmt->SetType(&MEDIATYPE_Stream);
        pmt->SetSubtype(&MEDIASUBTYPE_Avi);
        pmt->SetFormatType(&FORMAT_None);
        return S_OK;
    }
    // Bytes go through the writer's stream, not in samples: one small
    // buffer keeps the allocator contract.
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override
    {
        // Asks for one buffer of at least 16 bytes. The actual properties returned are not
        // inspected.
        pProp->cBuffers = 1;
        pProp->cbBuffer = std::max<LONG>(pProp->cbBuffer, 16);
        ALLOCATOR_PROPERTIES actual{};
        return pAlloc->SetProperties(pProp, &actual);
    }
    HRESULT CompleteConnect(IPin *pReceivePin) override
    {
        HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
        if (FAILED(hr))
            return hr;
        SafeRelease(m_sink);
        // The downstream pin must expose IFileSinkStream. If it does not, this failure is returned
        // and m_sink is left null by QueryInterface.
        return pReceivePin->QueryInterface(IID_IFileSinkStream, reinterpret_cast<void **>(&m_sink));
    }
    HRESULT BreakConnect() override
    {
        SafeRelease(m_sink);
        return CBaseOutputPin::BreakConnect();
    }
    IFileSinkStream *Sink() const { return m_sink; }

private:
    IFileSinkStream *m_sink = nullptr;
};

class CAviMux final : public CBaseFilter {
public:
    CAviMux() : CBaseFilter(L"AVI Mux", nullptr, &m_filterLock, CLSID_AviDest)
    {
        HRESULT hr = S_OK;
        m_output = new CAviOutputPin(this, &m_filterLock, &hr);
        // The filter starts with the output and one input.
        AddInputPin();
    }
    ~CAviMux() override
    {
        for (CAviInputPin *p : m_inputs)
            delete p;
        delete m_output;
    }

    int GetPinCount() override
    {
        CAutoLock lock(&m_filterLock);
        return static_cast<int>(m_inputs.size()) + 1;
    }
    CBasePin *GetPin(int n) override
    {
        CAutoLock lock(&m_filterLock);
        // Inputs come first and the output last, so the output's index grows as inputs are added:
        // with two inputs the output is pin 2.
        if (n >= 0 && n < static_cast<int>(m_inputs.size()))
            return m_inputs[static_cast<std::size_t>(n)];
        return n == static_cast<int>(m_inputs.size()) ? m_output : nullptr;
    }

    // Keeps one unconnected input pin for the next stream.
    void InputConnected()
    {
        CAutoLock lock(&m_filterLock);
        // An unconnected input is already a free pin. A new one is added only when all inputs are
        // connected, up to kMaxStreams.
        for (CAviInputPin *p : m_inputs)
            if (!p->IsConnected())
                return;
        if (static_cast<int>(m_inputs.size()) < kMaxStreams)
            AddInputPin();
    }

    HRESULT Pause() override
    {
        CAutoLock lock(&m_filterLock);
        // Only a transition from Stop to Pause starts a file. Pausing from Run keeps writing the
        // same file.
        const bool starting = IsStopped();
        HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr) && starting)
            hr = StartFile();
        return hr;
    }

    HRESULT Stop() override
    {
        CAutoLock lock(&m_filterLock);
        // The file is finished before the base Stop. A FinishFile failure is reported in
        // preference to Stop's result.
        HRESULT hr = FinishFile();
        HRESULT h = CBaseFilter::Stop();
        return FAILED(hr) ? hr : h;
    }

    HRESULT Write(int pinIndex, IMediaSample *sample);

private:
    // One per input connected when the file starts. The counters (chunks, bytes, largest payload)
    // grow in Write and fill the headers in FinishFile.
    struct Stream {
        int pin = 0;
        bool video = false;
        CMediaType mt;
        DWORD chunkId = 0;
        DWORD chunks = 0;
        std::uint64_t bytes = 0;
        DWORD largest = 0;
        REFERENCE_TIME frameTime = 0;
    };
    // Each entry becomes one 16-byte idx1 record. Its offset is measured from the 'movi' tag.
    struct IndexEntry {
        DWORD chunkId, flags, offset, size;
    };

    void AddInputPin()
    {
        HRESULT hr = S_OK;
        // The new pin's index is the current count, which matches its position in m_inputs.
        const int index = static_cast<int>(m_inputs.size());
        const std::wstring name = L"Input " + std::to_wstring(index + 1);
        m_inputs.push_back(new CAviInputPin(this, &m_filterLock, &hr, index, name.c_str()));
    }

    HRESULT StartFile();
    HRESULT FinishFile();
    Bytes Headers() const;
    HRESULT Put(std::uint64_t position, const void *data, std::size_t length)
    {
        IFileSinkStream *sink = m_output->Sink();
        if (!sink)
            return VFW_E_NOT_CONNECTED;
        return sink->WriteAt(position, static_cast<const BYTE *>(data), static_cast<ULONG>(length));
    }

    CCritSec m_filterLock;
    std::vector<CAviInputPin *> m_inputs;
    CAviOutputPin *m_output;

    // Write runs on the streaming threads without the filter lock, so the file state has its own
    // mutex. Pause and Stop take the filter lock first, then this one.
    std::mutex m_writeMutex; // the file's state below
    bool m_writing = false;
    bool m_failed = false;
    std::vector<Stream> m_streams;
    std::vector<IndexEntry> m_index;
    std::uint64_t m_moviTag = 0; // where 'movi' stands: index offsets count from it
    // The file offset where the next chunk goes. Once the graph stops, it is where idx1 is
    // written.
    std::uint64_t m_end = 0;

    friend class CAviInputPin;
};

// ---------------------------------------------------------------- input pin

CAviInputPin::CAviInputPin(CAviMux *mux, CCritSec *lock, HRESULT *phr, int index, LPCWSTR name)
    : CBaseInputPin(L"AVI Mux input", mux, lock, phr, name), m_mux(mux), m_index(index)
{
}

HRESULT CAviInputPin::CheckMediaType(const CMediaType *pmt)
{
    if (!pmt)
        return E_POINTER;
    if (pmt->majortype == MEDIATYPE_Video)
        return pmt->formattype == FORMAT_VideoInfo && pmt->pbFormat && pmt->cbFormat >= sizeof(VIDEOINFOHEADER)
                   ? S_OK
                   : E_FAIL;
    // Headers divides by nBlockAlign, and the stream rate uses nAvgBytesPerSec, so both must be
    // nonzero.
    if (pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM &&
        pmt->formattype == FORMAT_WaveFormatEx && pmt->pbFormat && pmt->cbFormat >= 16) {
        const auto *wf = reinterpret_cast<const WAVEFORMATEX *>(pmt->pbFormat);
        return wf->nBlockAlign > 0 && wf->nAvgBytesPerSec > 0 ? S_OK : E_FAIL;
    }
    return E_FAIL;
}

HRESULT CAviInputPin::CompleteConnect(IPin *pReceivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    // Makes sure a free input remains for a further stream.
    if (SUCCEEDED(hr))
        m_mux->InputConnected();
    return hr;
}

HRESULT CAviInputPin::Receive(IMediaSample *pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_mux->Write(m_index, pSample);
}

// ---------------------------------------------------------------- the file

HRESULT CAviMux::StartFile()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_streams.clear();
    m_index.clear();
    // Clearing the previous run's streams, index and failure flag makes each run write a fresh
    // file.
    m_failed = false;
    m_writing = false;
    if (!m_output->Sink())
        return S_OK; // nowhere to write: the samples are dropped
    for (CAviInputPin *p : m_inputs) {
        // Only pins connected now get a stream. Samples from a pin connected later find no stream
        // in Write and are dropped.
        if (!p->IsConnected())
            continue;
        Stream s;
        s.pin = p->Index();
        s.mt = p->CurrentMediaType();
        s.video = s.mt.majortype == MEDIATYPE_Video;
        const int n = static_cast<int>(m_streams.size());
        // Ids follow the order in m_streams, not the pin index. For example, a third connected
        // stream gets '02wb' if it is audio or '02dc' if it is video.
        const char id[5] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), s.video ? 'd' : 'w',
                            s.video ? 'c' : 'b', 0};
        s.chunkId = FourCC(id);
        m_streams.push_back(std::move(s));
    }
    // The headers' place, written with zero counts now and again at the end.
    Bytes head = Headers();
    HRESULT hr = Put(0, head.Data(), head.Size());
    if (FAILED(hr))
        return hr;
    // The head ends with 'LIST', the size and 'movi', so 'movi' is its last four bytes. The first
    // chunk follows right after.
    m_moviTag = head.Size() - 4;
    m_end = head.Size();
    m_writing = true;
    return S_OK;
}

Bytes CAviMux::Headers() const
{
    // The first video stream supplies avih's frame time, frame count and dimensions.
    const Stream *video = nullptr;
    for (const Stream &s : m_streams)
        if (s.video && !video)
            video = &s;
    const REFERENCE_TIME frameTime = video && video->frameTime > 0 ? video->frameTime : kDefaultFrameTime;
    const VIDEOINFOHEADER *vih = video ? reinterpret_cast<const VIDEOINFOHEADER *>(video->mt.pbFormat) : nullptr;

    Bytes b;
    b.Tag("RIFF");
    b.U32(0); // filled in by FinishFile
    b.Tag("AVI ");
    const std::size_t hdrl = b.Open("LIST");
    b.Tag("hdrl");
    const std::size_t avih = b.Open("avih");
    DWORD largest = 0;
    for (const Stream &s : m_streams)
        largest = std::max(largest, s.largest);
    // Converts 100 ns units to microseconds: 500000 becomes 50000.
    b.U32(static_cast<std::uint32_t>(frameTime / 10));     // microseconds a frame
    b.U32(0);                                              // maximum bytes a second
    b.U32(0);                                              // padding granularity
    b.U32(AVIF_HASINDEX | AVIF_ISINTERLEAVED);
    b.U32(video ? video->chunks : 0);                      // frames
    b.U32(0);                                              // initial frames
    b.U32(static_cast<std::uint32_t>(m_streams.size()));
    // The 8 extra bytes cover the chunk header.
    b.U32(largest + 8);                                    // suggested buffer size
    b.U32(vih ? static_cast<std::uint32_t>(vih->bmiHeader.biWidth) : 0);
    // A negative biHeight marks a top-down image, so the frame height is its magnitude.
    b.U32(vih ? static_cast<std::uint32_t>(std::abs(vih->bmiHeader.biHeight)) : 0);
    b.Zeros(16);
    b.Close(avih);
    // Each list's size depends only on the stream kinds, not on the counts. So the headers from
    // StartFile and FinishFile have equal length and 'movi' stays at m_moviTag.
    for (const Stream &s : m_streams) {
        const std::size_t strl = b.Open("LIST");
        b.Tag("strl");
        const std::size_t strh = b.Open("strh");
        if (s.video) {
            const auto *v = reinterpret_cast<const VIDEOINFOHEADER *>(s.mt.pbFormat);
            const REFERENCE_TIME t = s.frameTime > 0 ? s.frameTime : kDefaultFrameTime;
            b.Tag("vids");
            b.U32(v->bmiHeader.biCompression); // handler: the compression's four characters
            b.U32(0);                          // flags
            b.U16(0);                          // priority
            b.U16(0);                          // language
            b.U32(0);                          // initial frames
            // rate divided by scale gives frames a second: 10,000,000 / 500000 = 20.
            b.U32(static_cast<std::uint32_t>(t)); // scale / rate: seconds a frame
            b.U32(static_cast<std::uint32_t>(UNITS));
            b.U32(0);                          // start
            b.U32(s.chunks);                   // length in frames
            b.U32(s.largest);
            b.U32(0xFFFFFFFFu);                // quality: default
            b.U32(0);                          // sample size: varies
            // The frame rectangle as four 16-bit values: left, top, right, bottom.
            b.U16(0);
            b.U16(0);
            b.U16(static_cast<std::uint32_t>(v->bmiHeader.biWidth));
            b.U16(static_cast<std::uint32_t>(std::abs(v->bmiHeader.biHeight)));
            b.Close(strh);
            const std::size_t strf = b.Open("strf");
            b.Put(&v->bmiHeader, sizeof(BITMAPINFOHEADER));
            b.Close(strf);
        } else {
            const auto *wf = reinterpret_cast<const WAVEFORMATEX *>(s.mt.pbFormat);
            b.Tag("auds");
            b.U32(0);
            b.U32(0);
            b.U16(0);
            b.U16(0);
            b.U32(0);
            // rate divided by scale gives blocks a second: 192000 / 4 = 48000.
            b.U32(wf->nBlockAlign);            // scale / rate: blocks a second
            b.U32(wf->nAvgBytesPerSec);
            b.U32(0);
            // For example, 1,920,000 bytes at nBlockAlign 4 is 480000 blocks.
            b.U32(static_cast<std::uint32_t>(s.bytes / wf->nBlockAlign)); // length in blocks
            b.U32(s.largest);
            b.U32(0xFFFFFFFFu);
            b.U32(wf->nBlockAlign);            // sample size
            b.Zeros(8);
            b.Close(strh);
            const std::size_t strf = b.Open("strf");
            WAVEFORMATEX out{};
            // A 16-byte format leaves the rest zero. Forcing cbSize to 0 writes exactly 18 bytes
            // with no extra format data claimed.
            std::memcpy(&out, wf, std::min<std::size_t>(s.mt.cbFormat, sizeof out));
            out.cbSize = 0;
            b.Put(&out, sizeof out);
            b.Close(strf);
        }
        b.Close(strl);
    }
    b.Close(hdrl);
    b.Tag("LIST");
    // FinishFile patches this field at eight bytes from the end of the head.
    b.U32(0); // the 'movi' list's size, filled in by FinishFile
    b.Tag("movi");
    return b;
}

HRESULT CAviMux::Write(int pinIndex, IMediaSample *sample)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // S_FALSE drops the sample, either before the file started or after a failed write.
    if (!m_writing || m_failed)
        return S_FALSE;
    auto it = std::find_if(m_streams.begin(), m_streams.end(), [&](const Stream &s) { return s.pin == pinIndex; });
    if (it == m_streams.end())
        return S_FALSE;
    BYTE *data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    const LONG length = std::min(sample->GetActualDataLength(), sample->GetSize());
    if (length <= 0)
        return S_OK; // nothing to store
    // The chunk covers the header, the payload and a pad to even length: 1001 bytes take 8 + 1001
    // + 1 = 1010.
    const std::uint64_t chunk = 8 + static_cast<std::uint64_t>(length) + (length & 1);
    // Room for the chunk and the index entries (this one included).
    if (m_end + chunk + 8 + 16 * (m_index.size() + 1) > kMaxFileBytes)
        return S_FALSE;
    // The frame time is taken from the first video sample's times, or else from the format's
    // AvgTimePerFrame.
    if (it->video && it->chunks == 0) {
        REFERENCE_TIME start = 0, stop = 0;
        if (sample->GetTime(&start, &stop) == S_OK && stop > start)
            it->frameTime = stop - start;
        else if (const auto *v = reinterpret_cast<const VIDEOINFOHEADER *>(it->mt.pbFormat); v->AvgTimePerFrame > 0)
            it->frameTime = v->AvgTimePerFrame;
    }
    BYTE header[8];
    const DWORD size = static_cast<DWORD>(length);
    std::memcpy(header, &it->chunkId, 4);
    std::memcpy(header + 4, &size, 4);
    const BYTE pad = 0;
    // The chunk header, payload and optional pad byte are three writes at consecutive offsets.
    HRESULT hr = Put(m_end, header, 8);
    if (SUCCEEDED(hr))
        hr = Put(m_end + 8, data, static_cast<std::size_t>(length));
    if (SUCCEEDED(hr) && (length & 1))
        hr = Put(m_end + 8 + static_cast<std::uint64_t>(length), &pad, 1);
    // After a failed write, later samples are dropped and FinishFile skips the index and header
    // rewrite.
    if (FAILED(hr)) {
        m_failed = true;
        NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    // Audio chunks are all keyframes. Video chunks are keyframes only when the sample says so.
    const DWORD flags = !it->video || sample->IsSyncPoint() == S_OK ? AVIIF_KEYFRAME : 0;
    // The first chunk sits at m_moviTag + 4, so its offset is 4.
    m_index.push_back({it->chunkId, flags, static_cast<DWORD>(m_end - m_moviTag), size});
    m_end += chunk;
    ++it->chunks;
    it->bytes += static_cast<std::uint64_t>(length);
    it->largest = std::max(it->largest, size);
    return S_OK;
}

HRESULT CAviMux::FinishFile()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // Nothing to finish: either StartFile found no sink or the file was already finished.
    if (!m_writing)
        return S_OK;
    m_writing = false;
    IFileSinkStream *sink = m_output->Sink();
    if (!sink)
        return S_OK;
    HRESULT hr = m_failed ? E_FAIL : S_OK;
    if (SUCCEEDED(hr)) {
        Bytes idx;
        idx.Tag("idx1");
        // The size field counts the 16-byte records only.
        idx.U32(static_cast<std::uint32_t>(m_index.size() * 16));
        for (const IndexEntry &e : m_index) {
            idx.U32(e.chunkId);
            idx.U32(e.flags);
            idx.U32(e.offset);
            idx.U32(e.size);
        }
        hr = Put(m_end, idx.Data(), idx.Size());
        const std::uint64_t fileEnd = m_end + idx.Size();
        Bytes head = Headers();
        // The RIFF size excludes the 'RIFF' tag and the size field itself.
        const auto riffSize = static_cast<std::uint32_t>(fileEnd - 8);
        // The 'movi' size covers the 'movi' tag and every chunk, from m_moviTag to m_end.
        const auto moviSize = static_cast<std::uint32_t>(m_end - m_moviTag);
        std::vector<BYTE> bytes(head.Data(), head.Data() + head.Size());
        std::memcpy(bytes.data() + 4, &riffSize, 4);
        std::memcpy(bytes.data() + bytes.size() - 8, &moviSize, 4);
        if (SUCCEEDED(hr))
            hr = Put(0, bytes.data(), bytes.size());
    }
    // Commit runs even after a failure. The first failure is returned in preference to Commit's
    // result.
    HRESULT committed = sink->Commit();
    return FAILED(hr) ? hr : committed;
}

} // namespace

namespace corvex::dshow {

HRESULT CreateAviMux(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CAviMux, riid, ppv); }

} // namespace corvex::dshow

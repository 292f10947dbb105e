// The live graph holder.
#include "windows/viewer/live_graph.h"

#include <array>
#include <cstdio>
#include <cwchar>
#include <new>

#include "windows/platform/stringapiset.h"
#include "windows/viewer/image_encoders.h"
#include "windows/viewer/own_filters.h"
#include "windows/viewer/viewer_messages.h"

using namespace viewer_graph;

namespace {

// Volume in hundredths of a decibel for 0 to 100 percent: straight lines
// between the points that fix the curve's shape.
struct VolumePoint {
    int percent;
    LONG value;
};
// Each neighbouring pair of points is one straight segment. The percents must rise from 0 to 100
// so that every slot of the table gets written. A point shared by two segments is written twice,
// both times with the same value.
constexpr VolumePoint kVolumePoints[] = {
    {0, -10000}, {1, -6418}, {5, -4826}, {10, -3876}, {16, -3100}, {17, -3153}, {20, -2849}, {50, -1420},
    {66, -774},  {67, -784}, {75, -570}, {90, -207},  {98, -10},   {99, 0},     {100, 0},
};

// Fills all 101 slots by linear interpolation inside each segment, multiplying in 64 bits before
// dividing. For 3 percent, between {1, -6418} and {5, -4826}: (1592 × 2) / 4 = 796, so the slot
// holds -6418 + 796 = -5622. Integer division truncates, so each in-between value lies on the side
// of its segment's first point.
constexpr std::array<LONG, 101> MakeVolumeTable()
{
    std::array<LONG, 101> table{};
    for (std::size_t i = 0; i + 1 < std::size(kVolumePoints); ++i) {
        const VolumePoint a = kVolumePoints[i], b = kVolumePoints[i + 1];
        for (int p = a.percent; p <= b.percent; ++p)
            table[static_cast<std::size_t>(p)] =
                a.value + static_cast<LONG>((static_cast<long long>(b.value - a.value) * (p - a.percent)) /
                                            (b.percent - a.percent));
    }
    return table;
}
// The table is built at compile time, so VolumeTable is a plain lookup.
constexpr std::array<LONG, 101> kVolumeTable = MakeVolumeTable();

} // namespace

// The critical section lasts as long as the object; the destructor deletes it only after Destroy
// has taken the graphs apart.
CLiveGraph::CLiveGraph() { InitializeCriticalSection(&m_lock); }

CLiveGraph::~CLiveGraph()
{
    Destroy();
    DeleteCriticalSection(&m_lock);
}

// A percent outside 0 to 100 gives 0, the same value as full volume, instead of reading past the
// table.
LONG CLiveGraph::VolumeTable(int percent)
{
    return percent < 0 || percent > 100 ? 0 : kVolumeTable[static_cast<std::size_t>(percent)];
}

// An existing control is kept and 0 returned, so a second call neither rebuilds nor leaks. Each
// control gets one CoInitialize here, balanced by the CoUninitialize in DestroyGraphControl. If
// the graph manager cannot be made, the interfaces are released and the failure returned, while
// the control object stays stored in `control`. On success the result is whatever QueryControls
// returns.
HRESULT CLiveGraph::CreateGraph(CGraphControl *&control)
{
    if (control)
        return 0;
    control = new (std::nothrow) CGraphControl;
    if (!control)
        return E_OUTOFMEMORY;
    CoInitialize(nullptr);
    control->m_nZoom = 1;
    control->m_bFullScreen = 0;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void **>(&control->m_pGraph));
    if (FAILED(hr)) {
        control->ReleaseControls();
        return hr;
    }
    return control->QueryControls();
}

HRESULT CLiveGraph::CreateVideoGraph()
{
    if (m_pVideoGraph)
        return 0;
    HRESULT hr = CreateGraph(m_pVideoGraph);
    // The frame size is copied only when both dimensions are positive, so m_nFrameWidth and
    // m_nFrameHeight must be set before this call.
    if (m_pVideoGraph && m_nFrameWidth > 0 && m_nFrameHeight > 0) {
        m_pVideoGraph->m_nVideoWidth = m_nFrameWidth;
        m_pVideoGraph->m_nVideoHeight = m_nFrameHeight;
    }
    return hr;
}

HRESULT CLiveGraph::CreateAudioGraph()
{
    if (m_pAudioGraph)
        return 0;
    return CreateGraph(m_pAudioGraph);
}

// Only filters whose pointers are still null are made, so a repeated call adds just what is
// missing. The results are OR-ed: 0 means every step gave 0, and because a failing HRESULT has its
// top bit set, any failure makes the combined value a failure. The value 1 means there is no video
// graph.
HRESULT CLiveGraph::AddVideoFilters()
{
    CGraphControl *g = m_pVideoGraph;
    if (!g || !g->m_pGraph)
        return 1;
    HRESULT result = 0;
    // The receiver's output pin takes the frame size now, so the size has to be known before the
    // filters are added.
    if (!m_pVideoReceiver) {
        m_pVideoReceiver = MakeOwnFilter<CFilterNetReceiver>();
        if (m_pVideoReceiver) {
            m_pVideoReceiver->m_bVideo = 1;
            m_pVideoReceiver->OutPin()->m_nWidth = m_nFrameWidth;
            m_pVideoReceiver->OutPin()->m_nHeight = m_nFrameHeight;
        }
        result |= AddToGraph(g, m_pVideoReceiver, L"Video Receiver");
    }
    result |= AddOwnFilter(g, m_pDecoder, L"MJPEG Decoder");
    result |= AddOwnFilter(g, m_pMotionDetection, L"Motion Detection");
    result |= AddOwnFilter(g, m_pStringOverlay, L"String Overlay");
    result |= AddOwnFilter(g, m_pTimeOverlay, L"Time Overlay");
    result |= AddOwnFilter(g, m_pRecordOverlay, L"Record String Overlay");
    // The grabber is kept both as a graph entry and as its ISampleGrabber interface. The interface
    // is queried once and limited to RGB24 video. ConnectVideoFilters and CopyCurrentFrame both
    // need m_pGrabber.
    if (!m_pSampleGrabber) {
        m_pSampleGrabber = new (std::nothrow) FilterEntry(g->m_pGraph, CLSID_SampleGrabber, L"SampleGrabber");
        result |= m_pSampleGrabber ? m_pSampleGrabber->Create() : E_OUTOFMEMORY;
        if (m_pSampleGrabber && m_pSampleGrabber->m_pFilter && !m_pGrabber) {
            HRESULT hr = m_pSampleGrabber->m_pFilter->QueryInterface(IID_ISampleGrabber,
                                                                     reinterpret_cast<void **>(&m_pGrabber));
            result |= hr;
            if (SUCCEEDED(hr)) {
                CMediaType mt;
                mt.SetType(&MEDIATYPE_Video);
                mt.SetSubtype(&MEDIASUBTYPE_RGB24);
                result |= m_pGrabber->SetMediaType(&mt);
            }
        }
    }
    if (!m_pColorConverter) {
        m_pColorConverter = new (std::nothrow) FilterEntry(g->m_pGraph, CLSID_Colour, L"Color Space Convertor");
        result |= m_pColorConverter ? m_pColorConverter->Create() : E_OUTOFMEMORY;
    }
    if (!m_pVideoRenderer) {
        m_pVideoRenderer = new (std::nothrow) FilterEntry(g->m_pGraph, CLSID_VideoRenderer, L"Video Renderer");
        result |= m_pVideoRenderer ? m_pVideoRenderer->Create() : E_OUTOFMEMORY;
    }
    return result;
}

// This follows the video side: 1 without an audio graph, only missing filters are made, and
// results are OR-ed. The receiver's pin takes the format stored by SetAudioFormat, so the format
// has to be set first.
HRESULT CLiveGraph::AddAudioFilters()
{
    CGraphControl *g = m_pAudioGraph;
    if (!g || !g->m_pGraph)
        return 1;
    HRESULT result = 0;
    if (!m_pAudioReceiver) {
        m_pAudioReceiver = MakeOwnFilter<CFilterNetReceiver>();
        if (m_pAudioReceiver) {
            m_pAudioReceiver->m_bVideo = 0;
            m_pAudioReceiver->OutPin()->m_nChannels = m_nChannels;
            m_pAudioReceiver->OutPin()->m_nSamplesPerSec = m_nSampleRate;
            m_pAudioReceiver->OutPin()->m_wBitsPerSample = m_nBitsPerSample;
        }
        result |= AddToGraph(g, m_pAudioReceiver, L"Audio Receiver");
    }
    if (!m_pAudioRenderer) {
        m_pAudioRenderer = new (std::nothrow) FilterEntry(g->m_pGraph, CLSID_DSoundRender, L"Audio Renderer");
        result |= m_pAudioRenderer ? m_pAudioRenderer->Create() : E_OUTOFMEMORY;
    }
    return result;
}

// The array order is the pipeline order, each filter's output feeding the next one's input. The
// code below relies on chain[5] being the grabber's filter.
HRESULT CLiveGraph::ConnectVideoFilters()
{
    CGraphControl *g = m_pVideoGraph;
    if (!g)
        return 1;
    // Each pair needs both its filters; the pairs before a missing one stay
    // connected.
    IBaseFilter *chain[] = {
        m_pVideoReceiver,
        m_pDecoder,
        m_pMotionDetection,
        m_pStringOverlay,
        m_pTimeOverlay,
        m_pSampleGrabber ? m_pSampleGrabber->m_pFilter : nullptr,
        m_pRecordOverlay,
        m_pColorConverter ? m_pColorConverter->m_pFilter : nullptr,
        m_pVideoRenderer ? m_pVideoRenderer->m_pFilter : nullptr,
    };
    HRESULT result = 0;
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        // Without m_pGrabber nothing is connected at all, because the very first pair already
        // returns 1.
        if (!chain[i] || !chain[i + 1] || !m_pGrabber)
            return 1;
        // Each overlay is reset to off, with empty text and zero place, colour and size, just
        // before it is connected. It therefore starts hidden until a caller sets real values.
        if (chain[i + 1] == m_pStringOverlay)
            SetStringOverlay(nullptr, 0, 0, 0, 0, 0);
        else if (chain[i + 1] == m_pTimeOverlay)
            SetTimeOverlay(0, 0, 0, 0, 0);
        else if (chain[i + 1] == m_pRecordOverlay)
            SetRecordOverlay(0, 0, 0, 0, 0);
        result |= ConnectFilters(chain[i], g, chain[i + 1]);
        // Once connected, the grabber keeps running and buffers every sample; CopyCurrentFrame's
        // GetCurrentBuffer depends on this.
        if (chain[i + 1] == chain[5]) {
            m_pGrabber->SetOneShot(FALSE);
            m_pGrabber->SetBufferSamples(TRUE);
        }
    }
    return result;
}

HRESULT CLiveGraph::ConnectAudioFilters()
{
    if (!m_pAudioGraph || !m_pAudioReceiver || !m_pAudioRenderer || !m_pAudioRenderer->m_pFilter)
        return 1;
    return ConnectFilters(m_pAudioReceiver, m_pAudioGraph, m_pAudioRenderer->m_pFilter);
}

// The window handles are stored even when the graph has no video window interface; in that case
// the result is 1. Graph events are routed to the viewer window as WM_VIEWER_GRAPH_EVENT only when
// SetupVideoWindow reports success. Either way the result is 0.
HRESULT CLiveGraph::SetVideoWindow(HWND previewWnd, HWND viewerWnd)
{
    CGraphControl *g = m_pVideoGraph;
    if (!g)
        return 1;
    g->m_hParentWnd = previewWnd;
    g->m_hViewerWnd = viewerWnd;
    if (!g->m_pVideoWindow)
        return 1;
    if (g->SetupVideoWindow(viewerWnd) && g->m_pMediaEvent)
        g->m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(viewerWnd), static_cast<LONG>(WM_VIEWER_GRAPH_EVENT), 0);
    return 0;
}

// The state is read first with a zero wait. A graph that is already running gives 1 and sets the
// flag without a second Run. A null control gives 0, and a control without a media control gives
// E_POINTER. The flag is set only when Run succeeds.
HRESULT CLiveGraph::Run(CGraphControl *control, int &running)
{
    if (!control)
        return 0;
    if (!control->m_pMediaControl)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    if (SUCCEEDED(control->m_pMediaControl->GetState(0, &state)) && state == State_Running) {
        running = 1;
        return 1;
    }
    HRESULT hr = control->m_pMediaControl->Run();
    if (SUCCEEDED(hr))
        running = 1;
    return hr;
}

// The flag is cleared before stopping, even if Stop then fails. An already stopped graph gives 1.
// A failed state query, or any other state, falls through to Stop.
HRESULT CLiveGraph::Stop(CGraphControl *control, int &running)
{
    if (!control)
        return 0;
    if (!control->m_pMediaControl)
        return E_POINTER;
    running = 0;
    OAFilterState state = State_Running;
    if (SUCCEEDED(control->m_pMediaControl->GetState(0, &state)) && state == State_Stopped)
        return 1;
    return control->m_pMediaControl->Stop();
}

// Each wrapper pairs one graph with its own running flag. With no graph the result is 0 and the
// flag is left unchanged.
HRESULT CLiveGraph::RunVideo() { return Run(m_pVideoGraph, m_bVideoRunning); }
HRESULT CLiveGraph::RunAudio() { return Run(m_pAudioGraph, m_bAudioRunning); }
HRESULT CLiveGraph::StopVideo() { return Stop(m_pVideoGraph, m_bVideoRunning); }
HRESULT CLiveGraph::StopAudio() { return Stop(m_pAudioGraph, m_bAudioRunning); }

// The ISampleGrabber interface is released before the entry that holds the filter it was queried
// from.
void CLiveGraph::ReleaseVideoFilters()
{
    SafeRelease(m_pGrabber);
    FreeEntry(m_pSampleGrabber);
    FreeEntry(m_pColorConverter);
    FreeEntry(m_pVideoRenderer);
    ReleaseOwnFilter(m_pDecoder);
    ReleaseOwnFilter(m_pVideoReceiver);
    ReleaseOwnFilter(m_pMotionDetection);
    ReleaseOwnFilter(m_pStringOverlay);
    ReleaseOwnFilter(m_pTimeOverlay);
    ReleaseOwnFilter(m_pRecordOverlay);
}

void CLiveGraph::ReleaseAudioFilters()
{
    FreeEntry(m_pAudioRenderer);
    ReleaseOwnFilter(m_pAudioReceiver);
}

void CLiveGraph::ReleaseFilters()
{
    ReleaseVideoFilters();
    ReleaseAudioFilters();
}

// The rebuild flag reports whether the format changed since the last call: the same three values
// clear it, and any difference stores them and sets it. A new format reaches a receiver only when
// AddAudioFilters makes one.
void CLiveGraph::SetAudioFormat(WORD channels, DWORD sampleRate, WORD bitsPerSample)
{
    if (channels == m_nChannels && sampleRate == m_nSampleRate && bitsPerSample == m_nBitsPerSample) {
        m_bAudioRebuild = 0;
        return;
    }
    m_nChannels = channels;
    m_nSampleRate = sampleRate;
    m_nBitsPerSample = bitsPerSample;
    m_bAudioRebuild = 1;
}

// Returns 0 on success and 1 without an audio graph, for a percent outside 0 to 100, or when the
// control's SetVolume returns nonzero. For example, 3 percent is passed on as -5622.
int CLiveGraph::SetVolume(int percent)
{
    if (!m_pAudioGraph || percent > 100 || percent < 0)
        return 1;
    return m_pAudioGraph->SetVolume(VolumeTable(percent)) ? 1 : 0;
}

// A null text is shown as empty. Text and colour go through the filter's setters. Font size, place
// and the on flag are written to the controller under m_csSettings, so they change together for
// anything taking that lock, and they are skipped when there is no controller.
HRESULT CLiveGraph::SetOverlay(CFilterOverlay *overlay, LPCWSTR text, int on, int x, int y, COLORREF color, int size)
{
    if (!overlay)
        return 1;
    overlay->Show();
    overlay->SetText(text ? text : L"", text ? static_cast<int>(std::wcslen(text)) : 0);
    overlay->SetColor(GetRValue(color), GetGValue(color), GetBValue(color));
    CAutoLock lock(&overlay->m_csSettings);
    if (COverlayController *c = overlay->m_pController) {
        c->m_nFontSize = size;
        c->m_x = x;
        c->m_y = y;
        c->m_bOn = on;
    }
    return 0;
}

HRESULT CLiveGraph::SetStringOverlay(LPCWSTR text, int on, int x, int y, COLORREF color, int size)
{
    return SetOverlay(m_pStringOverlay, text, on, x, y, color, size);
}

HRESULT CLiveGraph::SetTimeOverlay(int on, int x, int y, COLORREF color, int size)
{
    // The video socket writes the time text frame by frame.
    return SetOverlay(m_pTimeOverlay, L"", on, x, y, color, size);
}

HRESULT CLiveGraph::SetRecordOverlay(int on, int x, int y, COLORREF color, int size)
{
    return SetOverlay(m_pRecordOverlay, L"REC", on, x, y, color, size);
}

// Returns 1 unless there is a video graph whose state can be read and a grabber interface. The
// first GetCurrentBuffer call, with no buffer, only asks for the size. The old snapshot is freed
// before the new buffer is allocated, so a later failure leaves no snapshot and a size of 0. A
// reported size of 0 still allocates 1 byte.
HRESULT CLiveGraph::CopyCurrentFrame()
{
    CGraphControl *g = m_pVideoGraph;
    OAFilterState state;
    if (!g || !g->m_pMediaControl || FAILED(g->m_pMediaControl->GetState(0, &state)) || !m_pGrabber)
        return 1;
    LONG size = 0;
    HRESULT hr = m_pGrabber->GetCurrentBuffer(&size, nullptr);
    if (FAILED(hr))
        return hr;
    delete[] m_pSnapshot;
    m_pSnapshot = nullptr;
    m_nSnapshotSize = 0;
    m_pSnapshot = new (std::nothrow) BYTE[static_cast<std::size_t>(size > 0 ? size : 1)];
    if (!m_pSnapshot)
        return E_OUTOFMEMORY;
    hr = m_pGrabber->GetCurrentBuffer(&size, reinterpret_cast<LONG *>(m_pSnapshot));
    // The size is kept only when the copy succeeds; the save functions write at most this many
    // picture bytes.
    if (SUCCEEDED(hr))
        m_nSnapshotSize = size;
    return hr;
}

namespace {

// The 54-byte-header bitmap file of a snapshot: the picture's rows only,
// as many bytes as the header's size says (the buffer may hold more).
bool BuildBmpFile(const BYTE *pixels, int pixelBytes, const AM_MEDIA_TYPE &mt, std::vector<BYTE> &file)
{
    // Only a VIDEOINFOHEADER format block large enough to hold that header is accepted. Anything
    // else returns false and leaves `file` untouched.
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
        return false;
    BITMAPINFOHEADER bih = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader;
    // DIBWIDTHBYTES pads each row to 4 bytes, and the height's sign is dropped for the count only,
    // so the header keeps it. For 640 × -480 at 24 bits, 1920 bytes per row × 480 rows = 921600; a
    // width of 641 gives 1923 bytes, padded to 1924.
    const std::size_t rows = static_cast<std::size_t>(DIBWIDTHBYTES(static_cast<DWORD>(bih.biWidth), bih.biBitCount)) *
                             static_cast<std::size_t>(std::abs(bih.biHeight));
    // A snapshot shorter than the rows yields a file with only the bytes it has, and biSizeImage
    // and bfSize record that length. For example, 921600 picture bytes give a 921654-byte file.
    const std::size_t picture = std::min(rows, static_cast<std::size_t>(pixelBytes));
    bih.biSizeImage = static_cast<DWORD>(picture);
    BITMAPFILEHEADER bfh{};
    // The headers are copied at their packed sizes of 14 and 40 bytes, so the pixels start at
    // offset 54. The value 0x4D42 is the 'BM' signature stored as a little-endian WORD.
    bfh.bfType = 0x4D42;
    bfh.bfSize = static_cast<DWORD>(picture + 54);
    bfh.bfOffBits = 54;
    file.resize(picture + 54);
    std::memcpy(file.data(), &bfh, 14);
    std::memcpy(file.data() + 14, &bih, 40);
    std::memcpy(file.data() + 54, pixels, picture);
    return true;
}

} // namespace

// Needs a snapshot from CopyCurrentFrame and the grabber's connected media type, which describes
// the frame. The type's format block is freed whether or not the build succeeds. The name is
// converted with WideToAnsi for fopen. The result is 0 only when every byte was written and the
// close reported no error.
HRESULT CLiveGraph::SaveBmp(LPCWSTR fileName)
{
    if (!m_pSnapshot || !m_pGrabber || !fileName)
        return E_FAIL;
    AM_MEDIA_TYPE mt{};
    if (FAILED(m_pGrabber->GetConnectedMediaType(&mt)))
        return E_FAIL;
    std::vector<BYTE> file;
    bool built = BuildBmpFile(m_pSnapshot, m_nSnapshotSize, mt, file);
    FreeMediaType(mt);
    if (!built)
        return E_FAIL;
    std::FILE *f = std::fopen(WideToAnsi(fileName).c_str(), "wb");
    if (!f)
        return E_FAIL;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : E_FAIL;
}

// Builds the same in-memory BMP file as SaveBmp, lets GDI+ load it from a stream, and re-encodes
// it as JPEG at quality 90. GDI+ is started and shut down around each call. The GDI+ status is
// returned as the HRESULT: 0 for Ok, and GenericError when the bitmap did not load or no JPEG
// encoder was found.
HRESULT CLiveGraph::SaveJpeg(LPCWSTR fileName)
{
    // A JPEG snapshot's file name has at most 256 characters: a longer one
    // is refused rather than written under a cut name.
    constexpr std::size_t kJpegNameChars = 256;
    if (!m_pSnapshot || !m_pGrabber || !fileName || std::wcslen(fileName) > kJpegNameChars)
        return E_FAIL;
    AM_MEDIA_TYPE mt{};
    if (FAILED(m_pGrabber->GetConnectedMediaType(&mt)))
        return E_FAIL;
    std::vector<BYTE> file;
    bool built = BuildBmpFile(m_pSnapshot, m_nSnapshotSize, mt, file);
    FreeMediaType(mt);
    if (!built)
        return E_FAIL;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, file.size());
    IStream *stream = nullptr;
    Gdiplus::Status status = Gdiplus::GenericError;
    if (block) {
        std::memcpy(GlobalLock(block), file.data(), file.size());
        GlobalUnlock(block);
        // Passing TRUE makes the stream own the block. When the stream cannot be created, the
        // block is freed here instead.
        if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
            Gdiplus::Bitmap *bitmap = Gdiplus::Bitmap::FromStream(stream);
            CLSID jpeg;
            if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && viewer_image::FindEncoder(L"image/jpeg", &jpeg)) {
                viewer_image::QualityParameter quality(90);
                status = bitmap->Save(fileName, &jpeg, &quality.params);
            }
            // The bitmap reads from the stream, so it is deleted before the stream is released.
            delete bitmap;
            stream->Release(); // frees the block
        } else {
            GlobalFree(block);
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return static_cast<HRESULT>(status);
}

// Filters are removed and interfaces released before COM is uninitialised, which balances
// CreateGraph's CoInitialize. The pointer is then nulled, so a second call does nothing.
void CLiveGraph::DestroyGraphControl(CGraphControl *&control)
{
    if (!control)
        return;
    control->RemoveAllFilters();
    control->ReleaseControls();
    CoUninitialize();
    delete control;
    control = nullptr;
}

// Both graphs are stopped before any filter is released, and filters are released before their
// graphs are destroyed; the snapshot is freed last.
void CLiveGraph::Destroy()
{
    StopVideo();
    StopAudio();
    ReleaseFilters();
    DestroyGraphControl(m_pVideoGraph);
    DestroyGraphControl(m_pAudioGraph);
    delete[] m_pSnapshot;
    m_pSnapshot = nullptr;
    m_nSnapshotSize = 0;
}

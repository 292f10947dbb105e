// Graph control: geometry, events, the connection helpers, system filters.
#include <gtest/gtest.h>

#include <thread>

#include "windows/viewer/graph_control.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// Sets up COM and a graph with its control interfaces. The destructor empties the graph and
// releases those interfaces before CoUninitialize, because COM objects must be released before COM
// is shut down on the thread.
struct Control {
    CGraphControl c;
    Control()
    {
        CoInitialize(nullptr);
        c.m_pGraph = NewGraph();
        c.QueryControls();
    }
    ~Control()
    {
        c.RemoveAllFilters();
        c.ReleaseControls();
        CoUninitialize();
    }
};

// Counts its state changes.
class Counting : public CBaseFilter {
public:
    // A pinless filter whose Stop and Run count their calls before passing on to CBaseFilter. This
    // lets the tests see how the graph was cycled.
    Counting() : CBaseFilter(L"counting", nullptr, &m_lock, GUID_NULL) {}
    int GetPinCount() override { return 0; }
    CBasePin *GetPin(int) override { return nullptr; }
    HRESULT Stop() override
    {
        ++stops;
        return CBaseFilter::Stop();
    }
    HRESULT Run(REFERENCE_TIME t) override
    {
        ++runs;
        return CBaseFilter::Run(t);
    }
    CCritSec m_lock;
    int stops = 0, runs = 0;
};

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Registering a class that already exists fails without harm: the class stays registered and
// CreateWindowExW still finds it.
HWND MakeWindow(int w, int h)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = L"GraphControlTest";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, L"GraphControlTest", L"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST(GraphControl, ZoomGeometry)
{
    struct Case {
        int zoom;
        RECT expected;
    } cases[] = {{1, {0, 0, 640, 480}}, {2, {-320, -240, 960, 720}}, {3, {-640, -480, 1280, 960}}};
    for (const Case &c : cases) {
        // Zoom n scales the rect n times about its centre. For zoom 2 the width is 1280, so left
        // is (640 - 1280) / 2 = -320.
        RECT r = CGraphControl::ZoomedRect(RECT{0, 0, 640, 480}, c.zoom);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right - r.left, 640 * c.zoom);
        EXPECT_EQ(r.bottom - r.top, 480 * c.zoom);
    }
}

TEST(GraphControl, FullScreenGeometry)
{
    // The video is fitted into the screen at its own aspect ratio and centred. 640 x 480 on 1920 x
    // 1080 is limited by the height to 1440 x 1080, with left (1920 - 1440) / 2 = 240. On 1024 x
    // 1280 it is limited by the width to 1024 x 768, with top (1280 - 768) / 2 = 256. A zero video
    // dimension gives an empty rect.
    struct Case {
        int sw, sh, vw, vh;
        RECT expected;
    } cases[] = {
        {1920, 1080, 640, 480, {240, 0, 1680, 1080}},
        {1920, 1080, 1280, 720, {0, 0, 1920, 1080}},
        {1024, 1280, 640, 480, {0, 256, 1024, 1024}},
        {1920, 1080, 0, 480, {0, 0, 0, 0}}, // no known video size: no full screen
    };
    for (const Case &c : cases) {
        RECT r = CGraphControl::FullScreenRect(c.sw, c.sh, c.vw, c.vh);
        EXPECT_EQ(r.left, c.expected.left) << c.vw << "x" << c.vh;
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(GraphControl, VideoWindowFillsItsOwner)
{
    Control g;
    FilterEntry renderer(g.c.m_pGraph, CLSID_VideoRenderer, L"Video Renderer");
    ASSERT_EQ(renderer.Create(), S_OK);
    HWND owner = MakeWindow(640, 480);
    // The positions are the zoom rects of the owner's 640 x 480 client area, so at zooms 2 and 3
    // the video window reaches past the owner on every side.
    struct Case {
        int zoom;
        LONG left, top, width, height;
    } cases[] = {{1, 0, 0, 640, 480}, {2, -320, -240, 1280, 960}, {3, -640, -480, 1920, 1440}};
    for (const Case &c : cases) {
        g.c.m_nZoom = c.zoom;
        EXPECT_EQ(g.c.SetupVideoWindow(owner), 1);
        LONG l, t, w, h, visible, style;
        OAHWND drain, ownerOut;
        g.c.m_pVideoWindow->GetWindowPosition(&l, &t, &w, &h);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(t, c.top);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        g.c.m_pVideoWindow->get_Visible(&visible);
        EXPECT_EQ(visible, OATRUE);
        g.c.m_pVideoWindow->get_WindowStyle(&style);
        // The test checks only that all of these style bits are set; other bits may vary.
        EXPECT_EQ(static_cast<DWORD>(style) & 0x46000000u, 0x46000000u);
        g.c.m_pVideoWindow->get_MessageDrain(&drain);
        g.c.m_pVideoWindow->get_Owner(&ownerOut);
        EXPECT_EQ(reinterpret_cast<HWND>(drain), owner);
        EXPECT_EQ(reinterpret_cast<HWND>(ownerOut), owner);
    }
    // Resizing the owner and refitting follows it.
    g.c.m_nZoom = 1;
    g.c.m_hParentWnd = owner;
    HWND viewer = CreateWindowExW(0, L"GraphControlTest", L"", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, owner, nullptr,
                                  nullptr, nullptr);
    // The video window now goes into the child viewer, which stays 640 x 480.
    g.c.SetupVideoWindow(viewer);
    MoveWindow(owner, 0, 0, 320, 240, TRUE);
    // The result follows the owner, m_hParentWnd, shrunk to 320 x 240, not the 640 x 480 viewer
    // passed in.
    EXPECT_EQ(g.c.FitVideoWindow(viewer), 1);
    LONG l, t, w, h;
    g.c.m_pVideoWindow->GetWindowPosition(&l, &t, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // The controls are released before the owner window goes. The Control destructor then calls
    // ReleaseControls a second time.
    g.c.ReleaseControls();
    DestroyWindow(owner);
}

TEST(GraphControl, FitWithoutVideoWindowAnswersZero)
{
    CGraphControl empty;
    EXPECT_EQ(empty.FitVideoWindow(nullptr), 0);
    EXPECT_EQ(empty.QueryControls(), 0); // no graph manager
}

TEST(GraphControl, EventsRestartTheGraphOnlyAfterAnAbort)
{
    struct Case {
        LONG code;
        int stops, runs;
    } cases[] = {{EC_COMPLETE, 0, 0}, {EC_USERABORT, 1, 1}, {EC_ERRORABORT, 1, 1}};
    for (const Case &c : cases) {
        Control g;
        Ref<Counting> f(new Counting);
        g.c.m_pGraph->AddFilter(f.get(), L"counting");
        ASSERT_EQ(g.c.m_pMediaControl->Run(), S_OK);
        // The counters are cleared after the Run above, so only the stop and run caused by event
        // handling are counted.
        f->stops = f->runs = 0;
        IMediaEventSink *sink = nullptr;
        g.c.m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void **>(&sink));
        sink->Notify(c.code, 0, 0);
        sink->Release();
        g.c.HandleEvents();
        EXPECT_EQ(f->stops, c.stops) << c.code;
        EXPECT_EQ(f->runs, c.runs) << c.code;
        OAFilterState state;
        g.c.m_pMediaControl->GetState(0, &state);
        // Whatever the event, the graph ends up running. After EC_COMPLETE it was never stopped;
        // after an abort it was stopped and run once.
        EXPECT_EQ(state, State_Running);
        LONG code;
        LONG_PTR p1, p2;
        // With a zero timeout, GetEvent answers E_ABORT when no event is queued, so HandleEvents
        // took every event.
        EXPECT_EQ(g.c.m_pMediaEvent->GetEvent(&code, &p1, &p2, 0), E_ABORT); // drained
    }
}

TEST(GraphControl, EventsArePostedToTheNotifyWindow)
{
    Control g;
    HWND window = MakeWindow(10, 10);
    g.c.m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(window), WM_USER + 100, 0);
    IMediaEventSink *sink = nullptr;
    g.c.m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void **>(&sink));
    // Notify comes from another thread, as it would from a streaming thread. The join makes sure
    // the message was posted before the peek.
    std::thread streaming([&] { sink->Notify(EC_ERRORABORT, 0, 0); });
    streaming.join();
    sink->Release();
    MSG msg{};
    // The window belongs to this thread, so the posted message waits in this thread's queue.
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_USER + 100, WM_USER + 100, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    DestroyWindow(window);
}

TEST(GraphControl, ConnectionHelpers)
{
    Control g;
    Ref<TestSource> source(new TestSource(VideoType(MEDIASUBTYPE_RGB24, 8, 8, 24), 256));
    Ref<TestSink> sink(new TestSink);
    g.c.m_pGraph->AddFilter(source.get(), L"source");
    g.c.m_pGraph->AddFilter(sink.get(), L"sink");
    EXPECT_EQ(ConnectFilters(source.get(), &g.c, nullptr), E_POINTER);
    EXPECT_EQ(ConnectFilters(nullptr, &g.c, sink.get()), E_POINTER);
    // The rejected calls leave the source pin unconnected.
    EXPECT_FALSE(source->GetPin(0)->IsConnected());
    IPin *pin = nullptr;
    // The sink has only an input pin, so asking for an output pin fails.
    EXPECT_EQ(FindUnconnectedPin(sink.get(), PINDIR_OUTPUT, &pin), E_FAIL);
    ASSERT_EQ(FindUnconnectedPin(sink.get(), PINDIR_INPUT, &pin), S_OK);
    pin->Release();
    ASSERT_EQ(ConnectFilters(source.get(), &g.c, sink.get()), S_OK);
    EXPECT_EQ(FindUnconnectedPin(sink.get(), PINDIR_INPUT, &pin), E_FAIL);
    // On failure the out pointer is set to null.
    EXPECT_EQ(pin, nullptr);
    CGraphControl noGraph;
    EXPECT_EQ(ConnectFilters(source.get(), &noGraph, sink.get()), E_POINTER);
}

TEST(GraphControl, FilterEntries)
{
    Control g;
    const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    FilterEntry missing(g.c.m_pGraph, unknown, L"Nothing");
    // Create answers 1, not an HRESULT, when the filter cannot be made, and leaves m_pFilter null.
    // A null graph gives the same result.
    EXPECT_EQ(missing.Create(), 1);
    EXPECT_EQ(missing.m_pFilter, nullptr);
    FilterEntry noGraph(nullptr, CLSID_SampleGrabber, L"SampleGrabber");
    EXPECT_EQ(noGraph.Create(), 1);
    FilterEntry grabber(g.c.m_pGraph, CLSID_SampleGrabber, L"SampleGrabber");
    EXPECT_EQ(grabber.Create(), S_OK);
    IBaseFilter *found = nullptr;
    // A created entry is in the graph under the name given.
    ASSERT_EQ(g.c.m_pGraph->FindFilterByName(L"SampleGrabber", &found), S_OK);
    EXPECT_EQ(found, grabber.m_pFilter);
    found->Release();
}

// The live graph holder: the nine filters and their order, run and stop,
// frames from the receiver to the renderer, snapshots, volume.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

#include "platform/display/headless.h"
#include "tests/camera/stream_jpeg.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/live_graph.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// Window procedure for both test windows: every message goes to the default handling.
LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A visible top-level popup (preview) and a visible child titled "Video Viewer" inside it, both w
// x h. The destructor destroys only the popup, and the child goes with its parent. The result of
// RegisterClassExW is not checked, so a second instance's repeat registration does not stop its
// windows being made.
struct Windows {
    HWND preview, viewer;
    Windows(int w, int h)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = L"LiveGraphTest";
        RegisterClassExW(&wc);
        preview = CreateWindowExW(0, L"LiveGraphTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                  nullptr, nullptr);
        viewer = CreateWindowExW(0, L"LiveGraphTest", L"Video Viewer", WS_CHILD | WS_VISIBLE, 0, 0, w, h, preview,
                                 nullptr, nullptr, nullptr);
    }
    ~Windows() { DestroyWindow(preview); }
};

// The viewer's build of the video graph for a first frame of w × h.
HRESULT Build(CLiveGraph &live, const Windows &windows, int w, int h)
{
    live.m_nFrameWidth = w;
    live.m_nFrameHeight = h;
    // The four steps run in this order and stop at the first nonzero result, which is returned
    // unchanged; 0 means the graph is built and bound to both windows.
    HRESULT hr = live.CreateVideoGraph();
    if (hr != 0)
        return hr;
    if ((hr = live.AddVideoFilters()) != 0)
        return hr;
    if ((hr = live.ConnectVideoFilters()) != 0)
        return hr;
    return live.SetVideoWindow(windows.preview, windows.viewer);
}

// Copies a JPEG into the receiver's own frame buffer and delivers it with the JPEG's length. When
// the buffer is smaller than the picture, ASSERT_GE fails the test and returns from this helper,
// so nothing is copied or delivered.
void Push(CFilterNetReceiver *receiver, const std::vector<BYTE> &jpeg)
{
    BYTE *buffer = nullptr;
    int size = receiver->AcquireFrameBuffer(&buffer);
    ASSERT_GE(size, static_cast<int>(jpeg.size()));
    std::memcpy(buffer, jpeg.data(), jpeg.size());
    receiver->DeliverFrame(static_cast<int>(jpeg.size()));
}

// Returns the filter on the far side of the first output pin of from, or null when it has no
// output pin or that pin is unconnected. Every other pin is released in the loop, and the kept pin
// at the end.
IBaseFilter *Connected(IBaseFilter *from)
{
    IPin *out = nullptr, *in = nullptr;
    IEnumPins *pins = nullptr;
    from->EnumPins(&pins);
    IPin *pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == PINDIR_OUTPUT && !out)
            out = pin;
        else
            pin->Release();
    }
    pins->Release();
    if (!out)
        return nullptr;
    IBaseFilter *result = nullptr;
    if (SUCCEEDED(out->ConnectedTo(&in))) {
        PIN_INFO info{};
        in->QueryPinInfo(&info);
        // The reference from QueryPinInfo is dropped at once, so the result holds no reference and
        // lives only as long as the graph keeps the filter.
        result = info.pFilter;
        result->Release();
        in->Release();
    }
    out->Release();
    return result;
}

// The renderer's latest picture: 32-bit rows, bottom-up.
std::vector<BYTE> RendererImage(CLiveGraph &live, LONG *width, LONG *height)
{
    IBasicVideo *video = nullptr;
    live.m_pVideoRenderer->m_pFilter->QueryInterface(IID_IBasicVideo, reinterpret_cast<void **>(&video));
    LONG size = 0;
    std::vector<BYTE> image;
    // The first call, with a null buffer, only reports the needed size, and the second fills the
    // buffer. The buffer starts with a BITMAPINFOHEADER, whose width and height are copied out and
    // then erased, so only pixels are left. If the first call fails, the image stays empty and
    // width and height are not written.
    if (video->GetCurrentImage(&size, nullptr) == S_OK) {
        image.resize(static_cast<std::size_t>(size));
        video->GetCurrentImage(&size, reinterpret_cast<LONG *>(image.data()));
        const auto *bih = reinterpret_cast<const BITMAPINFOHEADER *>(image.data());
        *width = bih->biWidth;
        *height = bih->biHeight;
        image.erase(image.begin(), image.begin() + sizeof(BITMAPINFOHEADER));
    }
    video->Release();
    return image;
}

// Each corner colour differs from the others by far more than Near's tolerance in at least one
// channel.
const Rgb kTopLeft{230, 20, 20}, kTopRight{20, 230, 20}, kBottomLeft{20, 20, 230}, kBottomRight{240, 240, 240};

std::vector<BYTE> Quadrants(int w, int h)
{
    return MakeJpeg(w, h, [&](int x, int y) {
        // The split is at w / 2 and h / 2. For 640 x 480, pixel (319, 239) is top left and (320,
        // 240) is bottom right.
        return y < h / 2 ? (x < w / 2 ? kTopLeft : kTopRight) : (x < w / 2 ? kBottomLeft : kBottomRight);
    });
}

} // namespace

TEST(LiveGraph, FirstBuildAddsNineFiltersInChainOrder)
{
    Windows windows(640, 480);
    CLiveGraph live;
    ASSERT_EQ(Build(live, windows, 640, 480), 0);
    IGraphBuilder *graph = live.m_pVideoGraph->m_pGraph;
    const wchar_t *chain[] = {L"Video Receiver", L"MJPEG Decoder", L"Motion Detection", L"String Overlay",
                              L"Time Overlay",  L"SampleGrabber", L"Record String Overlay", L"Color Space Convertor",
                              L"Video Renderer"};
    std::vector<IBaseFilter *> filters;
    for (const wchar_t *name : chain) {
        IBaseFilter *f = nullptr;
        ASSERT_EQ(graph->FindFilterByName(name, &f), S_OK) << name;
        filters.push_back(f);
        f->Release();
    }
    // The first output pin of each filter must lead to the next name in the list, and the renderer
    // at the end must have no connected output.
    for (std::size_t i = 0; i + 1 < filters.size(); ++i)
        EXPECT_EQ(Connected(filters[i]), filters[i + 1]) << "after " << i;
    EXPECT_EQ(Connected(filters.back()), nullptr);

    // Media types along the chain.
    AM_MEDIA_TYPE mt{};
    // The grabber gets RGB24 while the receiver still puts out MJPG, so the picture is decoded
    // before the grabber.
    ASSERT_EQ(live.m_pGrabber->GetConnectedMediaType(&mt), S_OK);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
    FreeMediaType(mt);
    EXPECT_EQ(live.m_pVideoReceiver->OutPin()->CurrentMediaType().subtype, MEDIASUBTYPE_MJPG);

    // All three overlays have a controller once they are built, and every one starts off.
    for (CFilterOverlay *o : {live.m_pStringOverlay, live.m_pTimeOverlay, live.m_pRecordOverlay}) {
        ASSERT_NE(o->m_pController, nullptr);
        EXPECT_EQ(o->m_pController->m_bOn, 0);
    }
    EXPECT_STREQ(live.m_pRecordOverlay->m_pController->m_pText, L"REC");
    EXPECT_EQ(live.m_pVideoGraph->m_nVideoWidth, 640);

    // The graph's events go to the viewer window.
    IMediaEventSink *sink = nullptr;
    // An event posted into the graph must come out as WM_USER + 100 on the viewer (child) window,
    // not on the popup.
    graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void **>(&sink));
    sink->Notify(EC_COMPLETE, 0, 0);
    sink->Release();
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, windows.viewer, WM_USER + 100, WM_USER + 100, PM_REMOVE));

    live.m_pVideoGraph->RemoveAllFilters();
    IEnumFilters *e = nullptr;
    graph->EnumFilters(&e);
    IBaseFilter *f = nullptr;
    // S_FALSE on the first Next means the enumeration is empty: no filter is left in the graph.
    EXPECT_EQ(e->Next(1, &f, nullptr), S_FALSE);
    e->Release();
}

TEST(LiveGraph, RunAndStopAreIdempotent)
{
    Windows windows(320, 240);
    CLiveGraph live;
    // Before Build there is no graph, and both calls return 0, the same value as S_OK.
    EXPECT_EQ(live.RunVideo(), 0); // no graph yet
    EXPECT_EQ(live.StopVideo(), 0);
    ASSERT_EQ(Build(live, windows, 320, 240), 0);
    EXPECT_EQ(live.RunVideo(), S_OK);
    EXPECT_EQ(live.m_bVideoRunning, 1);
    // A second run returns 1 and leaves the flag set. A second stop likewise returns 1 and leaves
    // it clear.
    EXPECT_EQ(live.RunVideo(), 1);
    EXPECT_EQ(live.m_bVideoRunning, 1);
    EXPECT_EQ(live.StopVideo(), S_OK);
    EXPECT_EQ(live.m_bVideoRunning, 0);
    EXPECT_EQ(live.StopVideo(), 1);
    // RunAudio returns 0 when no audio graph was ever built.
    EXPECT_EQ(live.RunAudio(), 0);
    live.Destroy();
    // Destroy clears the graph and the decoder pointers.
    EXPECT_EQ(live.m_pVideoGraph, nullptr);
    EXPECT_EQ(live.m_pDecoder, nullptr);
}

TEST(LiveGraph, FramesReachTheRenderer)
{
    struct Case {
        int w, h;
    } cases[] = {{640, 480}, {320, 240}, {1280, 720}};
    for (const Case &c : cases) {
        // Each size gets its own windows and holder, so the cases share no state.
        Windows windows(c.w, c.h);
        CLiveGraph live;
        ASSERT_EQ(Build(live, windows, c.w, c.h), 0);
        ASSERT_EQ(live.RunVideo(), S_OK);
        Push(live.m_pVideoReceiver, Quadrants(c.w, c.h));
        // A frame that is no JPEG leaves the last picture on show.
        Push(live.m_pVideoReceiver, std::vector<BYTE>(2000, 0x33));
        LONG w = 0, h = 0;
        std::vector<BYTE> image = RendererImage(live, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        // 32-bit rows of w x h have no padding. For 640 x 480 that is 640 * 480 * 4 = 1228800
        // bytes.
        ASSERT_EQ(image.size(), static_cast<std::size_t>(c.w) * c.h * 4);
        // Rows are stored bottom-up, so picture row y counted from the top is memory row h - 1 -
        // y.
        auto pixel = [&](int x, int y) { return &image[(static_cast<std::size_t>(c.h - 1 - y) * c.w + x) * 4]; };
        struct Probe {
            int x, y;
            Rgb colour;
        } probes[] = {{5, 5, kTopLeft}, {c.w - 5, 5, kTopRight}, {5, c.h - 5, kBottomLeft},
                      {c.w - 5, c.h - 5, kBottomRight}};
        for (const Probe &p : probes) {
            const BYTE *px = pixel(p.x, p.y);
            // In memory each pixel is blue, green, red; the message prints it back as r g b.
            EXPECT_TRUE(Near(px[0], p.colour.b) && Near(px[1], p.colour.g) && Near(px[2], p.colour.r))
                << c.w << " at " << p.x << "," << p.y << ": " << int(px[2]) << " " << int(px[1]) << " " << int(px[0]);
        }
        live.StopVideo();
    }
}

TEST(LiveGraph, SnapshotFiles)
{
    Windows windows(320, 240);
    CLiveGraph live;
    // Without a snapshot, SaveBmp returns E_FAIL whatever the path.
    EXPECT_EQ(live.SaveBmp(L"/nonexistent"), E_FAIL); // no snapshot yet
    ASSERT_EQ(Build(live, windows, 320, 240), 0);
    ASSERT_EQ(live.RunVideo(), S_OK);
    Push(live.m_pVideoReceiver, Quadrants(320, 240));
    ASSERT_EQ(live.CopyCurrentFrame(), S_OK);
    // 307200 = 320 * 240 * 4.
    EXPECT_EQ(live.m_nSnapshotSize, 307200);

    // The directory name carries the process id, so concurrent test runs write to different
    // places.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvex-snap-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string bmp = (dir / "snap.bmp").string(), jpg = (dir / "snap.jpg").string();
    // Widening each char to wchar_t keeps the path intact only while it is plain ASCII.
    ASSERT_EQ(live.SaveBmp(std::wstring(bmp.begin(), bmp.end()).c_str()), 0);
    std::ifstream f(bmp, std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 230454 = 14 + 40 header bytes + 320 * 240 * 3 pixel bytes. A 960-byte row is already a
    // multiple of 4, so there is no padding.
    ASSERT_EQ(file.size(), 230454u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    DWORD size, offset;
    // bfSize sits at byte 2 and bfOffBits at byte 10 of the file header. Copying them raw reads
    // them as little-endian on a little-endian host.
    std::memcpy(&size, &file[2], 4);
    std::memcpy(&offset, &file[10], 4);
    EXPECT_EQ(size, 230454u);
    EXPECT_EQ(offset, 54u);

    ASSERT_EQ(live.SaveJpeg(std::wstring(jpg.begin(), jpg.end()).c_str()), 0);
    std::ifstream j(jpg, std::ios::binary);
    std::vector<BYTE> jpeg((std::istreambuf_iterator<char>(j)), std::istreambuf_iterator<char>());
    ASSERT_GT(jpeg.size(), 4u);
    // Every JPEG starts with the marker bytes FF D8.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    // A JPEG file name of 256 characters is written; one of 257 is refused
    // and leaves no file.
    for (const std::size_t chars : {256u, 257u}) {
        SCOPED_TRACE(chars);
        const std::string prefix = (dir / "").string();
        // The folder prefix, the run of 'n's and ".jpg" add up to exactly chars characters, and
        // the assert below checks this.
        const std::string name = prefix + std::string(chars - prefix.size() - 4, 'n') + ".jpg";
        ASSERT_EQ(name.size(), chars);
        const HRESULT hr = live.SaveJpeg(std::wstring(name.begin(), name.end()).c_str());
        EXPECT_EQ(hr, chars == 256 ? 0 : E_FAIL);
        EXPECT_EQ(std::filesystem::exists(name), chars == 256);
    }
    std::filesystem::remove_all(dir);
}

// The sample grabber sits before the "REC" overlay: a snapshot shows the
// picture without the mark, frame after frame, whether the mark is on or
// off, while the window shows it.
TEST(LiveGraph, SnapshotLeavesOutTheRecordMark)
{
    const int w = 320, h = 240;
    Windows windows(w, h);
    CLiveGraph live;
    ASSERT_EQ(Build(live, windows, w, h), 0);
    ASSERT_EQ(live.RunVideo(), S_OK);
    const std::vector<BYTE> frame = Quadrants(w, h);
    const Rgb mark{0, 255, 0};
    // Whether a part of the mark's corner (top left, 100 x 60) has its colour.
    auto marked = [&](const BYTE *rows, int bytesPerPixel) {
        // Rows are padded to a multiple of 4 bytes. At w = 320 that gives 960 bytes for 3 bytes
        // per pixel and 1280 for 4, with no padding in either case.
        const std::size_t stride = (static_cast<std::size_t>(w) * bytesPerPixel + 3) & ~std::size_t{3};
        int hits = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                // Memory row h - 1 - y is picture row y from the top, so the loops cover the 100 x
                // 60 corner at the top left.
                const BYTE *p = rows + stride * static_cast<std::size_t>(h - 1 - y) + static_cast<std::size_t>(x) * bytesPerPixel;
                hits += Near(p[0], mark.b) && Near(p[1], mark.g) && Near(p[2], mark.r);
            }
        // A single pixel of the mark's colour is enough to count as marked.
        return hits > 0;
    };
    // The order on, off, on checks that the mark appears, goes away again and comes back.
    for (int on : {1, 0, 1}) {
        ASSERT_EQ(live.SetRecordOverlay(on, 10, 10, RGB(mark.r, mark.g, mark.b), 30), 0);
        for (int i = 0; i < 3; ++i)
            Push(live.m_pVideoReceiver, frame);
        ASSERT_EQ(live.CopyCurrentFrame(), S_OK);
        // The size is w * h * 4 = 307200, yet the pixels are read as rows of 3 bytes, matching the
        // grabber's RGB24 type.
        ASSERT_EQ(live.m_nSnapshotSize, w * h * 4);
        EXPECT_FALSE(marked(live.m_pSnapshot, 3)) << "mark " << on;
        // Pixel (5, 5) from the top, in bottom-up rows of w * 3 bytes.
        const BYTE *corner = live.m_pSnapshot + static_cast<std::size_t>(h - 1 - 5) * w * 3 + 5 * 3;
        EXPECT_TRUE(Near(corner[0], kTopLeft.b) && Near(corner[1], kTopLeft.g) && Near(corner[2], kTopLeft.r));
        LONG rw = 0, rh = 0;
        const std::vector<BYTE> shown = RendererImage(live, &rw, &rh);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(w) * h * 4);
        // In the renderer's 32-bit picture, the mark shows exactly when it is on.
        EXPECT_EQ(marked(shown.data(), 4), on == 1) << "mark " << on;
    }
    // Stopped, the last picture stays for a snapshot.
    live.StopVideo();
    // After StopVideo the grabber's last picture can still be copied.
    ASSERT_EQ(live.CopyCurrentFrame(), S_OK);
    EXPECT_FALSE(marked(live.m_pSnapshot, 3));
}

TEST(LiveGraph, Volume)
{
    struct Case {
        int percent;
        LONG value;
    } cases[] = {{0, -10000}, {1, -6418}, {5, -4826}, {10, -3876}, {16, -3100}, {17, -3153}, {20, -2849},
                 {50, -1420}, {66, -774}, {67, -784},  {75, -570},  {90, -207},  {98, -10},   {99, 0},
                 {100, 0}};
    // The table is pinned at these points, including the steps where it drops as the percent
    // rises: 16 to 17 and 66 to 67.
    for (const Case &c : cases)
        EXPECT_EQ(CLiveGraph::VolumeTable(c.percent), c.value) << c.percent;
    // Every percent from 1 to 100 maps into -10000..0.
    for (int p = 1; p <= 100; ++p) {
        EXPECT_GE(CLiveGraph::VolumeTable(p), -10000);
        EXPECT_LE(CLiveGraph::VolumeTable(p), 0);
    }
    CLiveGraph live;
    // With no audio graph, SetVolume returns 1, even for the out-of-range 101.
    EXPECT_EQ(live.SetVolume(50), 1); // no audio graph: nothing happens
    EXPECT_EQ(live.SetVolume(101), 1);
}

TEST(LiveGraph, AudioFormatMarksARebuild)
{
    CLiveGraph live;
    // On a fresh holder the first format marks a rebuild, and the same format again clears the
    // mark.
    live.SetAudioFormat(1, 8000, 16);
    EXPECT_EQ(live.m_bAudioRebuild, 1);
    live.SetAudioFormat(1, 8000, 16);
    EXPECT_EQ(live.m_bAudioRebuild, 0);
    // Each tuple changes exactly one of channels, rate and bits from the one before, and each
    // change must mark a rebuild.
    for (auto [ch, rate, bits] : {std::tuple<WORD, DWORD, WORD>{2, 8000, 16}, {2, 16000, 16}, {2, 16000, 8}}) {
        live.SetAudioFormat(ch, rate, bits);
        EXPECT_EQ(live.m_bAudioRebuild, 1);
    }
}

TEST(LiveGraph, OverlaySettersNeedTheirFilter)
{
    CLiveGraph live;
    // Before any build, each overlay setter and each build step returns 1.
    EXPECT_EQ(live.SetStringOverlay(L"x", 1, 0, 0, RGB(255, 0, 0), 12), 1);
    EXPECT_EQ(live.SetTimeOverlay(1, 0, 0, 0, 12), 1);
    EXPECT_EQ(live.SetRecordOverlay(1, 0, 0, 0, 12), 1);
    EXPECT_EQ(live.AddVideoFilters(), 1);
    EXPECT_EQ(live.ConnectVideoFilters(), 1);
    EXPECT_EQ(live.SetVideoWindow(nullptr, nullptr), 1);
}

// The simulated camera's pictures through the whole live graph into a
// window of the headless display.
TEST(LiveGraph, CameraFramesShowInTheWindow)
{
    // The headless display must be installed before any window is made. The raw pointer is kept
    // because ownership moves into Install.
    auto owned = std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
    corvex::display::HeadlessDisplay *display = owned.get();
    corvex::display::Display::Install(std::move(owned));
    {
    // The painting side of the layer starts with its first device context,
    // as the program's start-up makes one before its windows.
    ReleaseDC(nullptr, GetDC(nullptr));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = L"LiveGraphPreview";
        RegisterClassExW(&wc);
        // The class name differs from the one the Windows helper uses, with the same plain window
        // procedure.
        HWND preview = CreateWindowExW(0, L"LiveGraphPreview", L"Live graph preview", WS_POPUP | WS_VISIBLE, 0, 0, 320,
                                       240, nullptr, nullptr, nullptr, nullptr);
        HWND viewer = CreateWindowExW(0, L"LiveGraphPreview", L"Video Viewer", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                      preview, nullptr, nullptr, nullptr);
        CLiveGraph live;
        live.m_nFrameWidth = 320;
        live.m_nFrameHeight = 240;
        ASSERT_EQ(live.CreateVideoGraph(), 0);
        ASSERT_EQ(live.AddVideoFilters(), 0);
        ASSERT_EQ(live.ConnectVideoFilters(), 0);
        ASSERT_EQ(live.SetVideoWindow(preview, viewer), 0);
        ASSERT_EQ(live.RunVideo(), S_OK);

        corvex::simcam::TestPicture picture; // 320 x 240, red over blue
        for (unsigned frame = 0; frame < 3; ++frame)
            Push(live.m_pVideoReceiver, corvex::simcam::MakeTestJpeg(picture, frame));

        // The display's window comes with the first present.
        corvex::display::WindowId id = 0;
        // Reads the display's window id as it is at call time. The result is false while the
        // snapshot is not valid or the point lies outside it. The tolerance of 24 is twice Near's
        // default.
        auto shows = [&](int x, int y, const std::uint8_t rgb[3]) {
            corvex::gfx::Surface s = display->Snapshot(id);
            if (!s.Valid() || x >= s.Width() || y >= s.Height())
                return false;
            corvex::gfx::Color c = s.ColorAt(x, y);
            return Near(c.r, rgb[0], 24) && Near(c.g, rgb[1], 24) && Near(c.b, rgb[2], 24);
        };
        bool shown = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30); // only a hang takes that long
        while (!shown && std::chrono::steady_clock::now() < until) {
            MSG msg;
            // Messages are pumped on each pass so the windows get painted and presented.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // The id is looked up again on each pass, by the popup's title, because the display's
            // window appears only after the first present.
            for (const auto &w : display->Windows())
                if (w.title == "Live graph preview")
                    id = w.id;
            // Corners, away from the frame counter's digits in the middle.
            shown = shows(10, 10, picture.top) && shows(310, 20, picture.top) && shows(10, 230, picture.bottom) &&
                    shows(300, 225, picture.bottom);
            if (!shown)
                Sleep(10);
        }
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(shown);
        // The graph is torn down before the popup it draws into.
        live.Destroy();
        DestroyWindow(preview);
    }
}

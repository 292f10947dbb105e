// The recording graph and the JPEG encoder: graph shapes, the encoder's
// types and output, and real AVI files read back by ffprobe.
#include <gtest/gtest.h>

#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/record_graph.h"
#include "windows/viewer/tests/graph_test_support.h"
#include "windows/viewer/tests/viewer_test_util.h"
#include "windows/viewer/viewer_messages.h"

namespace {

using testsupport::Feed;

using testsupport::Ref;

// ---------------------------------------------------------------- helpers

// A file name in a fresh folder of its own, removed with it.
struct TempFile {
    std::string dir, path;
    explicit TempFile(const char *name)
    {
        // mkdtemp replaces the XXXXXX in the array in place; on failure the name falls back to
        // /tmp itself, so files of different tests then share that folder.
        char tmpl[] = "/tmp/corvex-record-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        path = dir + "/" + name;
    }
    ~TempFile()
    {
        // With the keep variable set in the environment, both the file and its folder stay on
        // disk, so a recording can be opened after the test.
        if (std::getenv("CORVEX_KEEP_RECORDING"))
            return;
        std::remove(path.c_str());
        // rmdir only removes an empty folder, so the file must be removed first.
        rmdir(dir.c_str());
    }
    std::wstring Wide() const { return AnsiToWide(path.c_str()); }
};

// std::system gives 0 only when the shell ran the command and it exited with status 0; any output
// is discarded.
bool HaveFfprobe() { return std::system("ffprobe -version >/dev/null 2>&1") == 0; }

// Expands to a bare if statement whose GTEST_SKIP returns from the enclosing test body, so it must
// come first in a test that needs ffprobe.
#define REQUIRE_FFPROBE()                                                                                      \
    if (!HaveFfprobe())                                                                                        \
    GTEST_SKIP() << "ffprobe is not installed (Debian package ffmpeg, in scripts/debian-packages.txt): the "   \
                    "file is not read back"

// ffprobe's view of the file's streams: "N.key" -> value.
std::map<std::string, std::string> Probe(const std::string &path)
{
    // An empty map is returned when popen fails; callers then see no "error" key, but every stream
    // key is missing too.
    std::map<std::string, std::string> out;
    // The flat format prints lines such as streams.stream.0.codec_name="mjpeg"; -count_frames adds
    // nb_read_frames; stderr is merged in, so ffprobe's complaints reach the loop as lines without
    // the prefix.
    const std::string cmd = "ffprobe -v error -count_frames -show_streams -of flat '" + path + "' 2>&1";
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        const std::string prefix = "streams.stream.";
        const auto eq = s.find('=');
        // Any line that lacks the prefix or an '=' is appended whole to "error", so a clean read
        // leaves that key absent.
        if (s.rfind(prefix, 0) != 0 || eq == std::string::npos) {
            out["error"] += s;
            continue;
        }
        std::string value = s.substr(eq + 1);
        // Trace: the value "mjpeg" followed by a newline loses the newline and the closing quote
        // here, and its opening quote below, leaving mjpeg; unquoted values such as 640 only lose
        // the newline.
        while (!value.empty() && (value.back() == '\n' || value.back() == '"'))
            value.pop_back();
        if (!value.empty() && value.front() == '"')
            value.erase(0, 1);
        // The key is what lies between the prefix and '=': "0.codec_name" in the example above.
        out[s.substr(prefix.size(), eq - prefix.size())] = value;
    }
    pclose(p);
    return out;
}

std::vector<BYTE> CameraFrame(int w, int h, unsigned counter)
{
    // Only width and height are set; the counter is passed on so each frame can differ.
    corvex::simcam::TestPicture picture;
    picture.width = w;
    picture.height = h;
    return corvex::simcam::MakeTestJpeg(picture, counter);
}

struct Plan {
    // Defaults: video only, camera frames kept as they are, 320 × 240, and mono 16-bit sound at
    // 8000 Hz should audio be switched on.
    int video = 1, audio = 0, reencode = 0;
    int width = 320, height = 240;
    WORD channels = 1;
    DWORD rate = 8000;
    WORD bits = 16;
};

HRESULT Build(CRecordGraph &rg, const Plan &p, const std::wstring &file)
{
    // The plan is copied onto the graph's public members, which CreateGraph and AddFilters read,
    // so this must happen before those calls.
    rg.m_bRecordVideo = p.video;
    rg.m_bRecordAudio = p.audio;
    rg.m_bReencode = p.reencode;
    rg.m_nFrameWidth = p.width;
    rg.m_nFrameHeight = p.height;
    rg.m_nChannels = p.channels;
    rg.m_nSamplesPerSec = p.rate;
    rg.m_nBitsPerSample = p.bits;
    // FAILED rather than a check against 0: CreateGraph also gives 0 when the graph already
    // exists.
    HRESULT hr = rg.CreateGraph();
    if (FAILED(hr))
        return hr;
    hr = rg.AddFilters(file.c_str());
    // AddFilters gives 1 when it built nothing, so every nonzero result stops here, not only
    // failure codes.
    if (hr != 0)
        return hr;
    return rg.ConnectFilters();
}

bool Connected(IBaseFilter *filter)
{
    // Returns true as soon as one direction has no free pin to report; false only when both
    // directions give one, whose reference is dropped at once.
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        IPin *pin = nullptr;
        // A filter whose pins of a direction are all free reports one free.
        if (FindUnconnectedPin(filter, dir, &pin) != S_OK)
            return true;
        pin->Release();
    }
    return false;
}

// ---------------------------------------------------------------- graph shapes

TEST(RecordGraph, NeitherStreamBuildsNothing)
{
    CRecordGraph rg;
    // Before CreateGraph there is no graph, and AddFilters reports 1, as it does later when
    // neither stream is asked for.
    EXPECT_EQ(rg.AddFilters(L"/tmp/x.avi"), 1); // no graph yet
    EXPECT_EQ(rg.ConnectFilters(), E_FAIL);
    ASSERT_EQ(rg.CreateGraph(), S_OK);
    EXPECT_EQ(rg.CreateGraph(), 0); // exists
    EXPECT_EQ(rg.AddFilters(L"/tmp/x.avi"), 1);
    EXPECT_EQ(rg.ConnectFilters(), E_FAIL);
    EXPECT_EQ(rg.m_pMux, nullptr);
    EXPECT_EQ(rg.m_pEncoder, nullptr);
    // The graph's filter list is empty: the first Next gives S_FALSE, so no filter was added for a
    // plan with neither stream.
    IEnumFilters *e = nullptr;
    ASSERT_EQ(rg.m_pGraphControl->m_pGraph->EnumFilters(&e), S_OK);
    IBaseFilter *f = nullptr;
    EXPECT_EQ(e->Next(1, &f, nullptr), S_FALSE);
    e->Release();
    // Destroy drops the graph control, which the next line checks.
    rg.Destroy();
    EXPECT_EQ(rg.m_pGraphControl, nullptr);
}

TEST(RecordGraph, WithoutReencodingTheCameraFramesGoStraightToTheMux)
{
    TempFile file("straight.avi");
    CRecordGraph rg;
    ASSERT_EQ(Build(rg, Plan{}, file.Wide()), 0);
    // All seven filters are in the graph even without re-encoding; only the receiver and the mux
    // are wired.
    for (const wchar_t *name : {L"Video Receiver", L"MJPEG Decoder", L"String Overlay", L"Time Overlay",
                                L"MJPEG Encoder", L"AVI Mux", L"File Writer"}) {
        IBaseFilter *f = nullptr;
        EXPECT_EQ(rg.m_pGraphControl->m_pGraph->FindFilterByName(name, &f), S_OK) << WideToAnsi(name);
        SafeRelease(f);
    }
    EXPECT_TRUE(Connected(rg.m_pVideoReceiver));
    EXPECT_TRUE(Connected(rg.m_pMux->m_pFilter));
    for (IBaseFilter *f : std::initializer_list<IBaseFilter *>{rg.m_pDecoder, rg.m_pStringOverlay, rg.m_pTimeOverlay,
                                                               rg.m_pEncoder})
        EXPECT_FALSE(Connected(f));
    IPin *to = nullptr;
    // The receiver's output pin must lead straight into a pin of the mux filter.
    ASSERT_EQ(rg.m_pVideoReceiver->OutPin()->ConnectedTo(&to), S_OK);
    PIN_INFO info{};
    to->QueryPinInfo(&info);
    EXPECT_EQ(info.pFilter, rg.m_pMux->m_pFilter);
    // QueryPinInfo hands back a counted reference to the filter, which is released here, as is the
    // peer pin.
    SafeRelease(info.pFilter);
    to->Release();
    // Audio is not recorded: a receiver left from before goes.
    EXPECT_EQ(rg.m_pAudioReceiver, nullptr);
}

TEST(RecordGraph, ReencodingRunsThroughDecoderOverlaysAndEncoder)
{
    TempFile file("reencode.avi");
    CRecordGraph rg;
    Plan plan;
    plan.reencode = 1;
    ASSERT_EQ(Build(rg, plan, file.Wide()), 0);
    // With re-encoding the whole chain is wired, each filter on both sides.
    for (IBaseFilter *f : std::initializer_list<IBaseFilter *>{rg.m_pDecoder, rg.m_pStringOverlay, rg.m_pTimeOverlay,
                                                               rg.m_pEncoder, rg.m_pMux->m_pFilter})
        EXPECT_TRUE(Connected(f));
    // The overlays start switched off.
    EXPECT_EQ(rg.m_pStringOverlay->m_pController ? rg.m_pStringOverlay->m_pController->m_bOn : 0, 0);
    EXPECT_EQ(rg.m_pTimeOverlay->m_pController ? rg.m_pTimeOverlay->m_pController->m_bOn : 0, 0);
}

// ---------------------------------------------------------------- the files

struct FileCase {
    const char *what;
    Plan plan;
    int frames;      // video frames fed
    int audioChunks; // PCM chunks of 2048 bytes fed
};
// Lets googletest name each parameter case by its description in test output.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.what; }

class RecordFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(RecordFile, ReadsBackWithTheRightStreams)
{
    REQUIRE_FFPROBE();
    const FileCase &c = GetParam();
    TempFile file("clip.avi");
    CRecordGraph rg;
    ASSERT_EQ(Build(rg, c.plan, file.Wide()), 0);
    // A second Run while running gives 1 instead of S_OK; Stop behaves the same way below.
    ASSERT_EQ(rg.Run(), S_OK);
    EXPECT_EQ(rg.IsRunning(), 1);
    EXPECT_EQ(rg.Run(), 1);
    std::vector<BYTE> pcm(2048);
    for (std::size_t i = 0; i < pcm.size(); i += 2)
        pcm[i + 1] = static_cast<BYTE>(i % 64); // a saw tooth
    // Video frames and audio chunks are fed in turns so both streams advance together; for "video
    // and sound" 20 rounds run, with audio in the first 8.
    const int rounds = std::max(c.frames, c.audioChunks);
    for (int i = 0; i < rounds; ++i) {
        if (i < c.frames) {
            ASSERT_EQ(Feed(rg.m_pVideoReceiver, CameraFrame(c.plan.width, c.plan.height, static_cast<unsigned>(i))),
                      S_OK);
        }
        if (i < c.audioChunks) {
            ASSERT_EQ(Feed(rg.m_pAudioReceiver, pcm), S_OK);
        }
    }
    ASSERT_EQ(rg.Stop(), S_OK);
    EXPECT_EQ(rg.Stop(), 1);

    auto probe = Probe(file.path);
    EXPECT_EQ(probe.count("error"), 0u) << probe["error"];
    // s becomes the audio stream's index: 0 when the file has no video, 1 after a video stream.
    int s = 0;
    if (c.plan.video) {
        EXPECT_EQ(probe["0.codec_type"], "video");
        EXPECT_EQ(probe["0.codec_name"], "mjpeg");
        EXPECT_EQ(probe["0.width"], std::to_string(c.plan.width));
        EXPECT_EQ(probe["0.height"], std::to_string(c.plan.height));
        EXPECT_EQ(probe["0.nb_read_frames"], std::to_string(c.frames));
        // The file is expected to declare 20 frames a second, whatever number of frames was fed.
        EXPECT_EQ(probe["0.r_frame_rate"], "20/1");
        s = 1;
    }
    if (c.plan.audio) {
        const std::string n = std::to_string(s);
        EXPECT_EQ(probe[n + ".codec_type"], "audio");
        EXPECT_EQ(probe[n + ".codec_name"], "pcm_s16le");
        EXPECT_EQ(probe[n + ".sample_rate"], std::to_string(c.plan.rate));
        EXPECT_EQ(probe[n + ".channels"], std::to_string(c.plan.channels));
        // The stream's length in samples (1024 in each 2048-byte chunk of
        // 16-bit mono) and one packet a chunk.
        EXPECT_EQ(probe[n + ".nb_frames"], std::to_string(c.audioChunks * 1024));
        EXPECT_EQ(probe[n + ".nb_read_frames"], std::to_string(c.audioChunks));
    }
    // Checks that the index after the last expected stream is empty: for video and sound, s is 1
    // and audio 1, so "2.codec_type" must be absent.
    EXPECT_EQ(probe.count(std::to_string(s + c.plan.audio) + ".codec_type"), 0u); // no further stream
}

// Channels, rate and bits keep the Plan defaults.
Plan MakePlan(int video, int audio, int reencode, int w, int h)
{
    Plan p;
    p.video = video;
    p.audio = audio;
    p.reencode = reencode;
    p.width = w;
    p.height = h;
    return p;
}

// Four shapes: camera frames at 640 × 480, a re-encoded clip, both streams, and sound alone, where
// the audio stream must be stream 0.
INSTANTIATE_TEST_SUITE_P(Streams, RecordFile,
                         ::testing::Values(FileCase{"camera frames", MakePlan(1, 0, 0, 640, 480), 30, 0},
                                           FileCase{"re-encoded", MakePlan(1, 0, 1, 320, 240), 12, 0},
                                           FileCase{"video and sound", MakePlan(1, 1, 0, 320, 240), 20, 8},
                                           FileCase{"sound only", MakePlan(0, 1, 0, 320, 240), 0, 10}));

// The first video chunk of an AVI file.
std::vector<BYTE> FirstVideoChunk(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // The whole file is read into memory to search it as text.
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t movi = bytes.find("movi");
    // The search for the chunk id of stream 0's compressed video begins at the "movi" list tag, so
    // only the file's data area is searched.
    const std::size_t at = movi == std::string::npos ? movi : bytes.find("00dc", movi);
    if (at == std::string::npos || at + 8 > bytes.size())
        return {};
    std::uint32_t size = 0;
    // The chunk size is the four bytes after the id; the payload starts 8 bytes after the id, and
    // its end is bounds-checked before copying.
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (at + 8 + size > bytes.size())
        return {};
    return std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
}

TEST(RecordFile, ReencodedFramesCarryTheStringOverlay)
{
    // Off, then on, each with its own file and graph, so the first pass shows the region holds no
    // white without the overlay.
    for (int on : {0, 1}) {
        SCOPED_TRACE(on ? "overlay on" : "overlay off");
        TempFile file("overlay.avi");
        CRecordGraph rg;
        Plan plan;
        plan.reencode = 1;
        ASSERT_EQ(Build(rg, plan, file.Wide()), 0);
        // The text is drawn at (8, 8) in white at size 24; it is set before Run so the single
        // frame below already carries it.
        EXPECT_EQ(rg.SetStringOverlay(L"MMMM", on, 8, 8, RGB(255, 255, 255), 24), 0);
        ASSERT_EQ(rg.Run(), S_OK);
        ASSERT_EQ(Feed(rg.m_pVideoReceiver, CameraFrame(320, 240, 0)), S_OK);
        ASSERT_EQ(rg.Stop(), S_OK);
        const std::vector<BYTE> jpeg = FirstVideoChunk(file.path);
        ASSERT_FALSE(jpeg.empty());
        tjhandle tj = tjInitDecompress();
        std::vector<BYTE> rgb(320 * 240 * 3);
        // A pitch of 0 lets TurboJPEG use width × 3 for the RGB rows.
        ASSERT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), 320, 0, 240, TJPF_RGB, 0), 0);
        tjDestroy(tj);
        // The camera's top half is red: white pixels in the text's corner
        // come only from the overlay.
        int white = 0;
        // Counts near-white pixels in a 112 × 32 window starting at the text's position.
        for (int y = 8; y < 40; ++y)
            for (int x = 8; x < 120; ++x) {
                const BYTE *p = &rgb[(static_cast<std::size_t>(y) * 320 + x) * 3];
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        if (on)
            EXPECT_GT(white, 50);
        else
            EXPECT_EQ(white, 0);
    }
}

TEST(RecordFile, UnwritablePathFailsTheRun)
{
    CRecordGraph rg;
    // Building succeeds with a missing folder; the file is only opened when the graph runs, and
    // that failure leaves the graph stopped.
    ASSERT_EQ(Build(rg, Plan{}, L"/nonexistent-folder/clip.avi"), 0);
    EXPECT_TRUE(FAILED(rg.Run()));
    EXPECT_EQ(rg.IsRunning(), 0);
}

// Hands frames on to another receiver and counts those it handed on.
struct CountingReceiver : IFrameReceiver {
    explicit CountingReceiver(IFrameReceiver *to) : next(to) {}
    // Buffers pass through unchanged; only delivery is wrapped.
    int AcquireFrameBuffer(BYTE **data) override { return next->AcquireFrameBuffer(data); }
    HRESULT DeliverFrame(int length) override
    {
        const HRESULT hr = next->DeliverFrame(length);
        // Counted after the call and whatever its result; atomic because the socket's delivering
        // thread increments while the test thread polls.
        ++delivered;
        return hr;
    }
    IFrameReceiver *next;
    std::atomic<int> delivered{0};
};

// The simulated camera's stream through the socket's record delivery into a
// re-encoded recording with the time overlay on.
TEST(RecordFile, CameraStreamThroughTheSocket)
{
    REQUIRE_FFPROBE();
    corvex::simcam::StreamConfig config;
    config.address = "127.0.0.1";
    // Port 0 lets the server take a free port, read back through Port().
    config.port = 0;
    config.user = "kelpo";
    config.password = "kelpo";
    config.scenario.fps = 20;
    corvex::simcam::StreamServer server(config);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    corvex::viewertest::Notify notify;
    CQVCamSock sock;
    sock.SetHost(L"127.0.0.1");
    sock.SetPort(server.Port());
    sock.SetUserName(L"kelpo");
    // The password the socket sends is the server's secret for that name, turned into a wide
    // string.
    sock.SetPassword(AnsiToWide(corvex::simcam::StreamServer::Secret("kelpo")).c_str());
    sock.SetStreamType(CQVCamSock::STREAM_VIDEO);
    sock.SetNotifyWindow(notify.hwnd);
    ASSERT_EQ(1, sock.StartThreads());
    // Width and height are read below, so the test waits for the socket's one format message
    // before building the graph.
    ASSERT_TRUE(notify.WaitFor([&] { return notify.Count(WM_VIEWER_VIDEO_FORMAT) == 1; }));

    TempFile file("camera.avi");
    CRecordGraph rg;
    Plan plan;
    plan.reencode = 1;
    plan.width = static_cast<int>(sock.GetWidth());
    plan.height = static_cast<int>(sock.GetHeight());
    ASSERT_EQ(Build(rg, plan, file.Wide()), 0);
    ASSERT_EQ(rg.Run(), S_OK);
    rg.SetTimeOverlay(1, 4, 4, RGB(255, 255, 255), 10);
    sock.SetRecordFilePath(file.Wide().c_str());
    // The socket is given the graph's time overlay filter as well as the file path.
    sock.SetRecordTimeOverlay(rg.m_pTimeOverlay);
    CountingReceiver counting(rg.m_pVideoReceiver);
    // The counting wrapper sits between the socket and the graph's receiver.
    sock.SetRecordReceiver(&counting);
    sock.StartRecordDelivery();
    // Until five frames went through the graph (the receiver streams on the
    // delivering thread), with a limit that only a hang reaches.
    EXPECT_TRUE(notify.WaitFor([&] { return counting.delivered >= 5; }));
    // Record delivery stops before the graph does, then the restart flag is cleared before the
    // socket's delivery and receive threads stop.
    sock.StopRecordDelivery();
    EXPECT_EQ(rg.Stop(), S_OK);
    sock.SetRestartFlag(0);
    sock.StopDelivery();
    sock.StopReceive();

    auto probe = Probe(file.path);
    EXPECT_EQ(probe.count("error"), 0u) << probe["error"];
    EXPECT_EQ(probe["0.codec_name"], "mjpeg");
    EXPECT_EQ(probe["0.width"], std::to_string(plan.width));
    EXPECT_EQ(probe["0.height"], std::to_string(plan.height));
    // At least five frames: more may arrive between the count reaching five and the delivery
    // stopping.
    EXPECT_GE(std::atoi(probe["0.nb_read_frames"].c_str()), 5);
}

// ---------------------------------------------------------------- the encoder

CMediaType Rgb24(LONG w, LONG h) { return testsupport::VideoType(MEDIASUBTYPE_RGB24, w, h, 24); }

TEST(JpegEncoder, TakesOnlyRgb24Video)
{
    HRESULT hr = S_OK;
    Ref<CFilterJPGEncoder> enc(new CFilterJPGEncoder(&hr));
    // Each case overrides the major type and subtype of a 640 × 480 RGB24 type; only video RGB24
    // is accepted.
    struct Case {
        const GUID *major, *sub;
        HRESULT want;
    } cases[] = {
        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24, S_OK},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32, E_INVALIDARG},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_MJPG, E_INVALIDARG},
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_RGB24, E_INVALIDARG},
    };
    for (const Case &c : cases) {
        CMediaType mt = Rgb24(640, 480);
        mt.SetType(c.major);
        mt.SetSubtype(c.sub);
        EXPECT_EQ(enc->CheckInputType(&mt), c.want);
    }
    CMediaType out;
    // CheckTransform accepts even an empty pair of types.
    EXPECT_EQ(enc->CheckTransform(&out, &out), S_OK);
    // GetMediaType checks its pointer first, offers only position 0, and fails there until the
    // input is connected.
    EXPECT_EQ(enc->GetMediaType(0, nullptr), E_POINTER);
    EXPECT_EQ(enc->GetMediaType(1, &out), E_INVALIDARG);
    EXPECT_EQ(enc->GetMediaType(0, &out), E_FAIL); // input not connected
    // An unconnected encoder has no picture size, so it encodes nothing and returns 0 bytes.
    EXPECT_EQ(enc->EncodeFrame(std::vector<BYTE>(100).data(), 100, std::vector<BYTE>(10).data(), 10), 0);
}

// An encoder whose input is joined to a 640 × 480 RGB24 source, and whose
// output goes to a sink.
struct ConnectedEncoder {
    CGraphControl control;
    HRESULT hr = S_OK;
    // hr is declared before enc, so it is set to S_OK before the encoder's constructor writes into
    // it.
    Ref<CFilterJPGEncoder> enc{new CFilterJPGEncoder(&hr)};
    // The source's buffers hold one 640 × 480 × 3 = 921600-byte frame.
    Ref<testsupport::TestSource> src{new testsupport::TestSource(Rgb24(640, 480), 640 * 480 * 3)};
    Ref<testsupport::TestSink> sink{new testsupport::TestSink};
    ConnectedEncoder()
    {
        control.m_pGraph = testsupport::NewGraph();
        // QueryControls fetches the media control the destructor uses to stop the graph.
        control.QueryControls();
        control.m_pGraph->AddFilter(src.get(), L"source");
        control.m_pGraph->AddFilter(enc.get(), L"encoder");
        control.m_pGraph->AddFilter(sink.get(), L"sink");
        // The source is connected first: the encoder's output type depends on its input
        // connection.
        EXPECT_EQ(ConnectFilters(src.get(), &control, enc.get()), S_OK);
        EXPECT_EQ(ConnectFilters(enc.get(), &control, sink.get()), S_OK);
    }
    ~ConnectedEncoder()
    {
        // Stop before removing the filters, then release the controls.
        control.m_pMediaControl->Stop();
        control.RemoveAllFilters();
        control.ReleaseControls();
    }
};

// A bottom-up BGR frame: the top half red, the bottom half blue.
std::vector<BYTE> TwoToneFrame(int w, int h)
{
    std::vector<BYTE> f(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE *p = &f[(static_cast<std::size_t>(y) * w + x) * 3];
            // Bottom-up rows: for h = 480, rows 240 to 479 form the picture's top half, which is
            // red.
            const bool top = y >= h / 2; // rows go from the bottom up
            // Bytes are in blue, green, red order: the top gets blue 20 and red 220.
            p[0] = top ? 20 : 220;       // blue
            p[1] = 30;
            p[2] = top ? 220 : 20; // red
        }
    return f;
}

// The first value of the first quantisation table: 3 for quality 90 (16 of
// the standard luminance table scaled by 20 %), 8 for 75.
int FirstQuantiser(const std::vector<BYTE> &jpeg)
{
    // After the FF DB marker come two length bytes and a precision/table byte, so the first table
    // value is at i + 5; -1 when no table is found.
    for (std::size_t i = 0; i + 5 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            return jpeg[i + 5];
    return -1;
}

TEST(JpegEncoder, CompressesAFrameAtQuality90)
{
    ConnectedEncoder c;
    CMediaType out;
    ASSERT_EQ(c.enc->GetMediaType(0, &out), S_OK);
    EXPECT_EQ(out.majortype, MEDIATYPE_Video);
    EXPECT_EQ(out.subtype, MEDIASUBTYPE_MJPG);
    EXPECT_EQ(out.formattype, FORMAT_VideoInfo);
    EXPECT_FALSE(out.bTemporalCompression);
    EXPECT_FALSE(out.bFixedSizeSamples);
    // The format's size is checked before pbFormat is read as a VIDEOINFO.
    ASSERT_EQ(out.cbFormat, 1128u);
    const auto *vi = reinterpret_cast<const VIDEOINFO *>(out.pbFormat);
    EXPECT_EQ(vi->bmiHeader.biSize, 40u);
    EXPECT_EQ(vi->bmiHeader.biWidth, 640);
    EXPECT_EQ(vi->bmiHeader.biHeight, 480);
    EXPECT_EQ(vi->bmiHeader.biPlanes, 1);
    EXPECT_EQ(vi->bmiHeader.biBitCount, 24);
    // The compression field holds the first 32 bits of the MJPG subtype's GUID.
    EXPECT_EQ(vi->bmiHeader.biCompression, MEDIASUBTYPE_MJPG.Data1);
    // 640 × 480 × 3 = 921600 bytes.
    EXPECT_EQ(vi->bmiHeader.biSizeImage, 921600u);
    EXPECT_EQ(vi->AvgTimePerFrame, 0);

    // A bitmap file header for a 921600-byte picture: type "BM" (0x4D42 read little-endian),
    // pixels at 54 = 14-byte file header + 40-byte info header, total 921654.
    const BITMAPFILEHEADER wrapper = CFilterJPGEncoder::WrapperHeader(921600);
    const DWORD wrapperSize = wrapper.bfSize, pixelOffset = wrapper.bfOffBits;
    EXPECT_EQ(wrapper.bfType, 0x4D42);
    EXPECT_EQ(wrapperSize, 921654u);
    EXPECT_EQ(pixelOffset, 54u);

    const std::vector<BYTE> frame = TwoToneFrame(640, 480);
    std::vector<BYTE> jpeg(CFilterJPGEncoder::kBufferSize);
    const int n = c.enc->EncodeFrame(frame.data(), static_cast<int>(frame.size()), jpeg.data(),
                                     static_cast<int>(jpeg.size()));
    ASSERT_GT(n, 0);
    jpeg.resize(static_cast<std::size_t>(n));
    // 3 means quality 90, per the table above.
    EXPECT_EQ(FirstQuantiser(jpeg), 3);
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    std::vector<BYTE> rgb(static_cast<std::size_t>(w) * h * 3);
    ASSERT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), w, 0, h, TJPF_RGB, 0), 0);
    tjDestroy(tj);
    // The decoded picture is top-down, so red at its first pixel shows the encoder turned the
    // bottom-up rows over.
    EXPECT_TRUE(testsupport::Near(rgb[0], 220) && testsupport::Near(rgb[2], 20)); // top left: red
    const std::size_t last = rgb.size() - 3;
    EXPECT_TRUE(testsupport::Near(rgb[last], 20) && testsupport::Near(rgb[last + 2], 220)); // bottom right: blue

    // The output is cut at the buffer's size; frames that cannot be a
    // picture of the connection's size give nothing.
    std::vector<BYTE> small(64);
    // With 64 bytes of room the encoder fills all 64 and returns that count; the output still
    // begins with the JPEG start marker FF D8.
    EXPECT_EQ(c.enc->EncodeFrame(frame.data(), static_cast<int>(frame.size()), small.data(), 64), 64);
    EXPECT_EQ(small[0], 0xFF);
    EXPECT_EQ(small[1], 0xD8);
    // 1000 bytes cannot hold a 640 × 480 RGB24 picture of 921600 bytes, so nothing is encoded; a
    // negative length or a null frame gives 0 as well.
    EXPECT_EQ(c.enc->EncodeFrame(frame.data(), 1000, jpeg.data(), static_cast<int>(jpeg.size())), 0);
    EXPECT_EQ(c.enc->EncodeFrame(frame.data(), -1, jpeg.data(), static_cast<int>(jpeg.size())), 0);
    EXPECT_EQ(c.enc->EncodeFrame(nullptr, 100, jpeg.data(), static_cast<int>(jpeg.size())), 0);
}

TEST(JpegEncoder, SamplesLeaveAsSyncPointsInItsBuffers)
{
    ConnectedEncoder c;
    IMemAllocator *alloc = nullptr;
    // A plain allocator grants what is asked: 4 buffers of 204800 bytes.
    ASSERT_EQ(CMemAllocator::Create(&alloc), S_OK);
    ALLOCATOR_PROPERTIES props{};
    EXPECT_EQ(c.enc->DecideBufferSize(alloc, &props), S_OK);
    EXPECT_EQ(props.cBuffers, 4);
    EXPECT_EQ(props.cbBuffer, 204800);
    alloc->Release();

    // An allocator that grants smaller buffers than asked for is refused.
    struct Stingy : CSingleInterface<IMemAllocator> {
        Stingy() : CSingleInterface(IID_IMemAllocator) {}
        // Grants the request but halves the buffer size, which DecideBufferSize must notice in the
        // granted properties.
        HRESULT SetProperties(ALLOCATOR_PROPERTIES *want, ALLOCATOR_PROPERTIES *got) override
        {
            *got = *want;
            got->cbBuffer = want->cbBuffer / 2;
            return S_OK;
        }
        HRESULT GetProperties(ALLOCATOR_PROPERTIES *) override { return E_NOTIMPL; }
        HRESULT Commit() override { return S_OK; }
        HRESULT Decommit() override { return S_OK; }
        // Never reached: DecideBufferSize only negotiates properties.
        HRESULT GetBuffer(IMediaSample **, REFERENCE_TIME *, REFERENCE_TIME *, DWORD) override { return E_FAIL; }
        HRESULT ReleaseBuffer(IMediaSample *) override { return S_OK; }
    };
    auto *stingy = new Stingy;
    EXPECT_EQ(c.enc->DecideBufferSize(stingy, &props), E_FAIL);
    stingy->Release();

    // Runs the graph so that the pushed frame flows through the encoder into the sink.
    ASSERT_EQ(c.control.m_pMediaControl->Run(), S_OK);
    ASSERT_EQ(c.src->Push(TwoToneFrame(640, 480)), S_OK);
    auto samples = c.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    // Each JPEG frame stands alone, so the encoder marks every sample as a sync point.
    EXPECT_TRUE(samples[0].sync);
    // The sample reports its buffer's full 204800 bytes as its size, while its bytes start with
    // the JPEG start marker.
    EXPECT_EQ(samples[0].size, 204800);
    ASSERT_GT(samples[0].bytes.size(), 2u);
    EXPECT_EQ(samples[0].bytes[0], 0xFF);
    EXPECT_EQ(samples[0].bytes[1], 0xD8);
}

} // namespace

// The viewer's scripting object driven by a test host of our own, as a page's
// script would drive it: the class record and name tables, the argument count
// and type rules, and the operations behind them against the simulated
// camera's stream on loopback (snapshots, zoom, full screen, motion regions,
// the record indicator, device control, the callbacks, recording).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display/headless.h"
#include "settings/settings.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/commdlg.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/tests/settle_pump.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/viewer/record_graph.h"
#include "windows/viewer/script_obj.h"
#include "windows/viewer/tests/np_test_host.h"
#include "windows/viewer/viewer_messages.h"

namespace {

using namespace std::chrono_literals;
using corvex::simcam::SetStreamKey;
using corvex::simcam::StreamConfig;
using corvex::simcam::StreamServer;
using corvex::test::Describe;
using corvex::test::NpTestHost;
using corvex::test::ScriptValue;
using corvex::test::V;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Used as both user and password of every simulated camera, and installed in SetUp as the viewer's
// default credential, so the viewer's login matches the camera.
constexpr char kCredential[] = "kelpo"; // the simulated camera's factory default

// The preview window handles every message by default; the viewer posts its results to this
// window, and the tests' pump loops dispatch them.
LRESULT PreviewProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// One simulated camera stream of the given size on a free loopback port.
struct Camera {
    // Held by pointer because StreamServer is built from the finished config; tests read the bound
    // port back through Port().
    std::unique_ptr<StreamServer> server;
    explicit Camera(const char *size = "320x240")
    {
        StreamConfig config;
        // Port 0 leaves the choice of a free port to the server, so tests running side by side do
        // not collide.
        config.port = 0;
        config.user = kCredential;
        config.password = kCredential;
        config.scenario.fps = 25;
        std::string error;
        // A bad size key is reported with the server's own error text.
        EXPECT_TRUE(SetStreamKey(config.scenario, "stream_size", size, &error)) << error;
        server = std::make_unique<StreamServer>(config);
        EXPECT_TRUE(server->Start(&error)) << error;
    }
};

// The Save dialog a viewer's worker shows, or null after 30 seconds (only a
// hang takes that long). It
// answers the messages of the calling thread meanwhile: the dialog's thread
// sends some to its owner, the preview window.
HWND WaitSaveDialog()
{
    // A fixed deadline: the loop below stops at it even while messages keep arriving.
    const auto end = Clock::now() + 30s;
    MSG msg;
    while (Clock::now() < end) {
        // The first visible top-level window with an edt1 control, the file-name edit of a common
        // file dialog, is taken; this works only while one such dialog is open at a time.
        for (HWND w : corvex::win::TopLevelWindows())
            if (IsWindowVisible(w) && GetDlgItem(w, edt1))
                return w;
        // Messages the dialog's thread sends to the preview window must be answered here, or that
        // thread blocks and the dialog may never appear.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return nullptr;
}

// Types a name into the Save dialog and presses Save (from any thread).
void ChooseName(HWND dialog, const std::wstring &name)
{
    // SendMessage waits until the edit holds the name, so the name is in place before the posted
    // Save click is handled on the dialog's own thread.
    SendMessageW(GetDlgItem(dialog, edt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// An unreadable file gives an empty vector, which the callers' size assertions then report.
std::vector<unsigned char> ReadFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets fresh settings, a headless display and a visible preview window for the viewer to
// draw on. TearDown then checks that the host has no live objects or memory blocks left.
class ScriptTest : public ::testing::Test {
protected:
    // Not owned: ownership passes to Display::Install, and this pointer is kept only to inject
    // mouse events.
    corvex::display::HeadlessDisplay *display = nullptr;
    HWND preview = nullptr;
    CCameraPlugin *viewer = nullptr;
    std::unique_ptr<NpTestHost> host;
    // The test's own references to the callbacks it created; TearDown releases them after the
    // viewer is gone.
    std::vector<NPObject *> callbacks;
    fs::path dir;

    void SetUp() override
    {
        // Loads the standard settings and overrides only the default credential, so the rest of
        // the configuration stays as it would normally be.
        corvex::Settings s = corvex::Settings::Load(corvex::Settings::StandardSources());
        s.Set(corvex::keys::kDefaultCredential, kCredential);
        corvex::Settings::Install(s);
        // A 1280 x 800 screen, which holds the 320 x 240 preview window and leaves room for the
        // full-screen switch.
        auto owned = std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
        display = owned.get();
        corvex::display::Display::Install(std::move(owned));
        ReleaseDC(nullptr, GetDC(nullptr));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PreviewProc;
        wc.lpszClassName = L"ScriptTestPreview";
        RegisterClassExW(&wc);
        // At screen origin and 320 x 240: screen points 0..319 by 0..239 fall on the picture,
        // which the click test relies on (400,300 lies outside).
        preview = CreateWindowExW(0, L"ScriptTestPreview", L"Preview", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(preview, nullptr);
        host = std::make_unique<NpTestHost>();
        // Process id plus test name keeps each test's files apart, also across concurrent runs.
        dir = fs::temp_directory_path() / ("corvex_script_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same id and name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        // The viewer goes first, so its references to callbacks and to the script object are
        // dropped before the test releases its own references.
        Release();
        for (NPObject *c : callbacks)
            NPN_ReleaseObject(c);
        // The host is destroyed before the counts are read, so any object still alive at this
        // point counts as a leak.
        host.reset();
        EXPECT_EQ(NpTestHost::LiveObjects(), 0);
        EXPECT_EQ(NpTestHost::LiveBlocks(), 0);
        // Only after the viewer is deleted, since the viewer still holds this window until then.
        DestroyWindow(preview);
        fs::remove_all(dir);
    }

    // A viewer on the preview window with its script object; with a camera
    // port it plays that camera's video.
    void Start(int port = 0)
    {
        // The camera's secret for the shared credential, widened because CreateInstance takes wide
        // strings.
        const std::wstring secret = AnsiToWide(StreamServer::Secret(kCredential));
        // CreateInstance returns 1 on success and publishes the new viewer through
        // g_pCameraPlugin.
        ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, L"127.0.0.1", secret.c_str()), 1);
        viewer = g_pCameraPlugin;
        // The host's instance must be attached before the script object is requested.
        viewer->m_pNPInstance = host->Instance();
        ASSERT_NE(host->ScriptObject(viewer), nullptr);
        if (port) {
            // The port property is written before PlayVideo, which then connects to that port on
            // 127.0.0.1.
            ASSERT_TRUE(host->Set("port", V(port)));
            ASSERT_EQ(host->Call("PlayVideo").value, V(true));
            // Connection, login and the graph: several round trips.
            ASSERT_TRUE(PumpUntil([&] { return viewer->m_pLiveGraph && viewer->m_pLiveGraph->m_bVideoRunning; },
                                  60s));
            // Waits until a current frame can be copied (0 is success), so snapshot tests have a
            // picture to save.
            ASSERT_TRUE(PumpUntil([&] { return viewer->m_pLiveGraph->CopyCurrentFrame() == 0; }, 30s));
        }
    }

    // The completion page's release sequence; the host's reference goes first.
    void Release()
    {
        // Drops the host's reference to the script object before the viewer that owns it is
        // deleted.
        if (host)
            host->Drop();
        // Release runs again in TearDown after a test has already released, so it returns when no
        // viewer is left.
        if (!g_pCameraPlugin)
            return;
        // Video is stopped before shut() and delete; the global is cleared so that later Start and
        // Release calls see no viewer.
        g_pCameraPlugin->StopVideo();
        static_cast<nsPluginInstanceBase *>(g_pCameraPlugin)->shut();
        delete g_pCameraPlugin;
        g_pCameraPlugin = nullptr;
        viewer = nullptr;
    }

    NPObject *Callback(const char *property)
    {
        // The test keeps one reference; setting the property gives the viewer its own, as the
        // replacement check in the callback test shows.
        NPObject *c = host->NewCallback();
        callbacks.push_back(c);
        EXPECT_TRUE(host->Set(property, V(c)));
        return c;
    }

    static bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
    {
        // Dispatches this thread's messages between checks, because results reach the script
        // object as messages posted to the preview window.
        const auto end = Clock::now() + limit;
        MSG msg;
        while (Clock::now() < end) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (done())
                return true;
            Sleep(10);
        }
        // One last check at the deadline, so a condition met during the final sleep still counts.
        return done();
    }

    // The calls a callback got, once it got `count` of them (30 s: only a
    // hang takes that long).
    std::vector<std::vector<ScriptValue>> WaitCalls(NPObject *callback, std::size_t count)
    {
        // Even on timeout the calls so far are returned; the caller's comparison then shows what
        // arrived.
        PumpUntil([&] { return NpTestHost::Calls(callback).size() >= count; }, 30s);
        return NpTestHost::Calls(callback);
    }

    // A snapshot named in the Save dialog (a driver thread answers it);
    // the snapshot callback's calls.
    std::vector<std::vector<ScriptValue>> TakeSnapshot(NPObject *cb, const std::wstring &name)
    {
        // Calls from earlier snapshots are counted so that only this snapshot's calls are
        // returned.
        const std::size_t before = NpTestHost::Calls(cb).size();
        // The dialog is answered from a second thread while this thread pumps messages in
        // WaitCalls.
        std::thread driver([&] {
            if (HWND dialog = WaitSaveDialog())
                ChooseName(dialog, name);
        });
        // Snapshot answers true at once; the file's fate arrives later through the callback.
        EXPECT_EQ(host->Call("Snapshot").value, V(true));
        auto calls = WaitCalls(cb, before + 1);
        // By the time the callback has fired, the driver has already clicked Save or timed out, so
        // the join does not wait long.
        driver.join();
        // For example, with one earlier call (before = 1) and two now, only the second call is
        // returned.
        return {calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()};
    }
};

TEST_F(ScriptTest, ClassRecordAndNameTables)
{
    // Without a host nothing can make the object.
    host.reset();
    ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, L"127.0.0.1", L"x"), 1);
    NPObject *none = nullptr;
    EXPECT_NE(g_pCameraPlugin->GetValue(NPPVpluginScriptableNPObject, &none), NPERR_NO_ERROR);
    EXPECT_EQ(none, nullptr);
    const NPClass *c = g_pCameraPlugin->m_pScriptClass;
    ASSERT_NE(c, nullptr);
    // Version 3 of the class record, which has all twelve hook slots checked below.
    EXPECT_EQ(c->structVersion, 3u);
    const void *hooks[] = {reinterpret_cast<const void *>(c->allocate), reinterpret_cast<const void *>(c->deallocate),
                           reinterpret_cast<const void *>(c->invalidate), reinterpret_cast<const void *>(c->hasMethod),
                           reinterpret_cast<const void *>(c->invoke), reinterpret_cast<const void *>(c->invokeDefault),
                           reinterpret_cast<const void *>(c->hasProperty), reinterpret_cast<const void *>(c->getProperty),
                           reinterpret_cast<const void *>(c->setProperty),
                           reinterpret_cast<const void *>(c->removeProperty),
                           reinterpret_cast<const void *>(c->enumerate), reinterpret_cast<const void *>(c->construct)};
    const void *want[] = {reinterpret_cast<const void *>(&CScriptObjBase::HookAllocate),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookDeallocate),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookInvalidate),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookHasMethod),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookInvoke),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookInvokeDefault),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookHasProperty),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookGetProperty),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookSetProperty),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookRemoveProperty),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookEnumerate),
                          reinterpret_cast<const void *>(&CScriptObjBase::HookConstruct)};
    // Slots are compared in declaration order, from allocate to construct, so each hook must be
    // CScriptObjBase's own static function.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(hooks[i], want[i]) << "hook " << i;
    // Releases this host-less viewer before a normal one is started with a new host.
    Release();

    host = std::make_unique<NpTestHost>();
    Start();
    // The same object on every request, one more reference each time.
    NPObject *again = nullptr;
    // Each GetValue adds a reference to the same object, so the one added here is released right
    // away.
    ASSERT_EQ(viewer->GetValue(NPPVpluginScriptableNPObject, &again), NPERR_NO_ERROR);
    EXPECT_EQ(again, static_cast<NPObject *>(viewer->m_pScriptObj));
    NPN_ReleaseObject(again);

    const char *methods[] = {"PlayVideo", "PlayAudio", "StopVideo", "StopAudio", "Record", "StopRecord", "Snapshot",
                             "ShowOSD", "ShowTime", "SetAudioVolume", "SetVideoZoom", "SetCloudAccountInfo",
                             "SetCloudConnectInfo", "MotionDetection", "SetMotionDetectionEditMode",
                             "SetMotionDetectionRegionOn", "GetMotionDetectionRegionOn", "SetFullScreen",
                             "SearchLocalCameras", "DeviceControl"};
    const char *properties[] = {"ip", "port", "username", "password", "devname", "cloud", "cldusr",
                                "cldtoken", "cldmac", "cldip", "clddns", "cldtime", "resolution", "ostype",
                                "version", "recordcb", "snapshotcb", "devctrlcb", "updatecb"};
    // Every name is exactly one of method or property.
    for (const char *m : methods) {
        EXPECT_TRUE(host->HasMethod(m)) << m;
        EXPECT_FALSE(host->HasProperty(m)) << m;
    }
    for (const char *p : properties) {
        EXPECT_TRUE(host->HasProperty(p)) << p;
        EXPECT_FALSE(host->HasMethod(p)) << p;
    }
    // Lookups match case and the whole name: "playvideo", "IP" and "Version" differ from known
    // names only in case, and "Play" is a prefix.
    for (const char *unknown : {"playvideo", "Play", "", "IP", "Version"}) {
        EXPECT_FALSE(host->HasMethod(unknown)) << unknown;
        EXPECT_FALSE(host->HasProperty(unknown)) << unknown;
        EXPECT_FALSE(host->Call(unknown).ok) << unknown;
        EXPECT_FALSE(host->Set(unknown, V(1))) << unknown;
    }
    // Known but never callable; the base's answers for the rest.
    EXPECT_FALSE(host->Call("SearchLocalCameras").ok);
    NPObject *obj = viewer->m_pScriptObj;
    NPVariant result;
    // The remaining hooks are called directly on the class: each refuses.
    EXPECT_FALSE(obj->_class->invokeDefault(obj, nullptr, 0, &result));
    EXPECT_FALSE(obj->_class->removeProperty(obj, NPN_GetStringIdentifier("ip")));
    EXPECT_FALSE(obj->_class->construct(obj, nullptr, 0, &result));
    NPIdentifier *ids = nullptr;
    std::uint32_t count = 0;
    // Enumeration also fails, so a script cannot list the names.
    EXPECT_FALSE(obj->_class->enumerate(obj, &ids, &count));
}

TEST_F(ScriptTest, MethodArgumentCountAndTypeRules)
{
    Start();
    // 256 characters, longer than the text fields accept, so the long-text cases check refusals
    // that still answer.
    const std::string longText(256, 'x');
    struct Case {
        const char *method;
        std::vector<ScriptValue> args;
        bool ok;
        ScriptValue result;
        std::function<bool(const CCameraPlugin &)> effect; // null: nothing to check
    } cases[] = {
        {"ShowOSD", {V(true), V(4), V(5.9), V(0xFF), V(13), V("Gate")}, true, V(true),
         [](const CCameraPlugin &v) { return v.m_bOsdOn == 1 && v.m_nOsdY == 5 && !std::wcscmp(v.m_szOsdText, L"Gate"); }},
        {"ShowOSD", {V(0), V(1), V(2), V(3), V(4), V(longText)}, true, V(true), // too long: the text stays
         [](const CCameraPlugin &v) { return v.m_bOsdOn == 0 && !std::wcscmp(v.m_szOsdText, L"Gate"); }},
        {"ShowOSD", {V(true), V(4), V(5), V(0xFF), V(13)}, false, V(), nullptr},
        {"ShowOSD", {V(true), V(4), V(5), V(0xFF), V(13), V(7)}, false, V(), nullptr},
        {"ShowOSD", {V("on"), V(4), V(5), V(0xFF), V(13), V("t")}, false, V(), nullptr},
        {"ShowOSD", {V(true), V(1e12), V(5), V(0xFF), V(13), V("t")}, false, V(), nullptr},
        {"ShowTime", {V(1.0), V(7), V(8), V(9), V(10)}, true, V(true),
         [](const CCameraPlugin &v) { return v.m_bTimeOn == 1 && v.m_nTimeX == 7 && v.m_nTimeSize == 10; }},
        {"ShowTime", {V(true), V(7), V(8), V(9), V(true)}, false, V(), nullptr},
        {"SetAudioVolume", {V(40)}, true, V(), [](const CCameraPlugin &v) { return v.m_nVolume == 40; }},
        {"SetAudioVolume", {V(101)}, true, V(), [](const CCameraPlugin &v) { return v.m_nVolume == 40; }},
        {"SetAudioVolume", {V(-1)}, true, V(), [](const CCameraPlugin &v) { return v.m_nVolume == 40; }},
        {"SetAudioVolume", {V("50")}, false, V(), nullptr},
        {"SetVideoZoom", {V(2.7)}, true, V(), [](const CCameraPlugin &v) { return v.m_nZoom == 2; }},
        {"SetVideoZoom", {V(5)}, true, V(), [](const CCameraPlugin &v) { return v.m_nZoom == 2; }},
        {"SetVideoZoom", {V("3")}, true, V(), [](const CCameraPlugin &v) { return v.m_nZoom == 2; }},
        {"SetVideoZoom", {}, false, V(), nullptr},
        {"SetCloudAccountInfo", {V("relay-7"), V("rv.example")}, true, V(true),
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudUser, L"relay-7"); }},
        {"SetCloudAccountInfo", {V(longText), V("other")}, true, V(false),
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudUser, L"relay-7"); }},
        {"SetCloudAccountInfo", {V("a"), V(1)}, false, V(), nullptr},
        {"SetCloudConnectInfo", {V("00:11:22:33:44:55"), V("10.0.0.2"), V("10.0.0.1"), V(30)}, true, V(true),
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudIp, L"10.0.0.2") && v.m_nCloudTime == 30; }},
        {"SetCloudConnectInfo", {V("00:11:22:33:44:55:"), V("10.0.0.9"), V("d"), V(31)}, true, V(false),
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudIp, L"10.0.0.2") && v.m_nCloudTime == 30; }},
        {"SetCloudConnectInfo", {V("m"), V("i"), V("d"), V("30")}, false, V(), nullptr},
        {"MotionDetection", {V(true), V(5)}, true, V(false),
         [](const CCameraPlugin &v) { return v.m_bMotionDetection == 1 && v.m_nSensitivity == 5; }},
        {"MotionDetection", {V(true)}, false, V(), nullptr},
        {"SetMotionDetectionEditMode", {V(true)}, true, V(false), // stored; no filter yet
         [](const CCameraPlugin &v) { return v.m_bMotionEditMode == 1; }},
        {"SetMotionDetectionRegionOn", {V(7), V(true)}, true, V(false),
         [](const CCameraPlugin &v) { return v.m_nRegionOn[6] == 1; }},
        {"SetMotionDetectionRegionOn", {V(26), V(true)}, true, V(false), nullptr},
        {"SetMotionDetectionRegionOn", {V("7"), V(false)}, true, V(),
         [](const CCameraPlugin &v) { return v.m_nRegionOn[6] == 1; }},
        {"SetMotionDetectionRegionOn", {V(7)}, false, V(), nullptr},
        {"GetMotionDetectionRegionOn", {V(7)}, true, V(1), nullptr},
        {"GetMotionDetectionRegionOn", {V(0)}, true, V(0), nullptr},
        {"GetMotionDetectionRegionOn", {V(26.0)}, true, V(0), nullptr},
        {"GetMotionDetectionRegionOn", {V(true)}, true, V(), nullptr},
        {"GetMotionDetectionRegionOn", {V(1), V(2)}, false, V(), nullptr},
        {"DeviceControl", {V(3)}, false, V(), nullptr},
        {"DeviceControl", {V(longText)}, true, V(false), nullptr},
        {"StopVideo", {V(1), V("ignored")}, true, V(false), nullptr}, // nothing runs: 0
        {"StopRecord", {}, true, V(false), nullptr},
        {"StopAudio", {}, true, V(false), nullptr},
    };
    // Each case is traced with its method and arguments, each shortened to 20 characters, so a
    // failure shows which call it was.
    for (const Case &c : cases) {
        std::string args;
        for (const ScriptValue &a : c.args)
            args += Describe(a).substr(0, 20) + " ";
        SCOPED_TRACE(std::string(c.method) + "(" + args + ")");
        const NpTestHost::Answer a = host->Call(c.method, c.args);
        EXPECT_EQ(a.ok, c.ok);
        if (c.ok) {
            // Compared through Describe so that a void answer and a value answer differ in the
            // output.
            EXPECT_EQ(Describe(a.value), Describe(c.result));
        }
        if (c.effect) {
            // Read straight from the viewer's fields, not through the script, because several of
            // the properties cannot be read back.
            EXPECT_TRUE(c.effect(*viewer));
        }
    }
}

TEST_F(ScriptTest, PropertyWritesAndReads)
{
    Start();
    // 256 characters, over the length the string properties take, so those writes are answered but
    // ignored.
    const std::string longText(256, 'y');
    struct Case {
        const char *property;
        ScriptValue value;
        bool ok;
        std::function<bool(const CCameraPlugin &)> effect;
    } cases[] = {
        {"ip", V("198.18.0.2"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szAddress, L"198.18.0.2"); }},
        {"ip", V(longText), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szAddress, L"198.18.0.2"); }},
        {"ip", V(1), false, nullptr},
        {"port", V("8080"), true, [](const CCameraPlugin &v) { return v.m_nPort == 8080; }},
        {"port", V(""), true, [](const CCameraPlugin &v) { return v.m_nPort == 0; }},
        {"port", V(81.9), true, [](const CCameraPlugin &v) { return v.m_nPort == 81; }},
        {"port", V("80x"), false, [](const CCameraPlugin &v) { return v.m_nPort == 81; }},
        {"port", V(true), false, nullptr},
        {"username", V("admin"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szUser, L"admin"); }},
        {"username", V(std::string(65, 'u')), true,
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szUser, L"admin"); }},
        {"password", V(std::string(64, 'p')), true, [](const CCameraPlugin &v) { return std::wcslen(v.m_szPassword) == 64; }},
        {"password", V(std::string(65, 'q')), true, [](const CCameraPlugin &v) { return v.m_szPassword[0] == L'p'; }},
        {"devname", V("Gate cam"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szDeviceName, L"Gate cam"); }},
        {"cloud", V(true), true, [](const CCameraPlugin &v) { return v.m_nCloud == 1; }},
        {"cloud", V(0), false, [](const CCameraPlugin &v) { return v.m_nCloud == 1; }},
        {"cldmac", V("00:11:22:33:44:55"), true,
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudMac, L"00:11:22:33:44:55"); }},
        {"cldmac", V("00:11:22:33:44:556"), true, // 18 characters: refused, still true
         [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudMac, L"00:11:22:33:44:55"); }},
        {"cldip", V("192.168.100.200"), true, [](const CCameraPlugin &v) { return std::wcslen(v.m_szCloudIp) == 15; }},
        {"cldip", V("192.168.100.2001"), true, [](const CCameraPlugin &v) { return std::wcslen(v.m_szCloudIp) == 15; }},
        {"cldusr", V("\xC3\xA9t\xC3\xA9"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudUser, L"\u00e9t\u00e9"); }},
        {"cldtoken", V("rv.example"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudToken, L"rv.example"); }},
        {"clddns", V("10.0.0.1"), true, [](const CCameraPlugin &v) { return !std::wcscmp(v.m_szCloudDns, L"10.0.0.1"); }},
        {"cldtime", V(20), true, [](const CCameraPlugin &v) { return v.m_nCloudTime == 20; }},
        {"cldtime", V(0), true, [](const CCameraPlugin &v) { return v.m_nCloudTime == 20; }},
        {"cldtime", V("20"), false, nullptr},
        {"recordcb", V("function"), false, nullptr},
        {"resolution", V("VGA"), false, nullptr},
        {"ostype", V("x"), false, nullptr},
        {"version", V("x"), false, nullptr},
    };
    for (const Case &c : cases) {
        // The value is cut to 24 characters in the trace, so the long strings stay readable.
        SCOPED_TRACE(std::string(c.property) + " = " + Describe(c.value).substr(0, 24));
        EXPECT_EQ(host->Set(c.property, c.value), c.ok);
        if (c.effect) {
            EXPECT_TRUE(c.effect(*viewer));
        }
    }
    // Resolution is read from the video socket, and without one the answer is an empty string.
    EXPECT_EQ(host->Get("resolution").value, V("")); // no video socket
    EXPECT_EQ(host->Get("ostype").value, V("ff_x86"));
    EXPECT_EQ(host->Get("version").value, V("2.4.65"));
    // These properties can be written but not read; a read fails instead of returning a value.
    for (const char *writeOnly : {"ip", "port", "password", "cldtime", "recordcb", "updatecb"})
        EXPECT_FALSE(host->Get(writeOnly).ok) << writeOnly;
}

TEST_F(ScriptTest, CallbacksArriveThroughTheHost)
{
    Start();
    // Setting updatecb starts the update thread, which is why m_hUpdateThread is set right after.
    NPObject *record = Callback("recordcb");
    NPObject *devctrl = Callback("devctrlcb");
    NPObject *update = Callback("updatecb"); // starts the update thread, which posts nothing
    EXPECT_NE(viewer->m_hUpdateThread, nullptr);
    // A second start while one thread runs returns 0.
    EXPECT_EQ(viewer->StartUpdateThread(), 0); // one at a time

    // A callback replaced: the old one loses the viewer's reference.
    NPObject *first = host->NewCallback();
    ASSERT_TRUE(host->Set("snapshotcb", V(first)));
    // Two references: the test's and the viewer's.
    EXPECT_EQ(first->referenceCount, 2u);
    NPObject *snapshot = Callback("snapshotcb");
    // Replacing the callback releases the viewer's reference to the old one, so only the test's
    // remains, and the test releases it next.
    EXPECT_EQ(first->referenceCount, 1u);
    NPN_ReleaseObject(first);

    // Results as the sockets and workers post them.
    PostMessageW(preview, WM_VIEWER_RECORD_RESULT, 2, 0);
    PostMessageW(preview, WM_VIEWER_SNAPSHOT_RESULT, 3, 0);
    PostMessageW(preview, WM_VIEWER_UPDATE_RESULT, 0, 0);
    EXPECT_EQ(WaitCalls(record, 1)[0], std::vector<ScriptValue>{V(2)});
    EXPECT_EQ(WaitCalls(snapshot, 1)[0], std::vector<ScriptValue>{V(3)});
    // The update callback gets an empty string, and its handler joins the update thread.
    EXPECT_EQ(WaitCalls(update, 1)[0], std::vector<ScriptValue>{V("")});
    EXPECT_EQ(viewer->m_hUpdateThread, nullptr); // joined by its handler

    // Device control without a video socket: one is made, nothing is sent,
    // and the result comes alone (the reply is empty).
    EXPECT_EQ(host->Call("DeviceControl", {V("reboot")}).value, V(true));
    EXPECT_EQ(WaitCalls(devctrl, 1)[0], std::vector<ScriptValue>{V(0)});
    EXPECT_STREQ(viewer->m_szDevCtrlCommand, L"reboot");
    // A video socket now exists even though none was there before the call.
    EXPECT_NE(viewer->m_pVideoSock, nullptr);
    EXPECT_EQ(viewer->m_hDevCtrlThread, nullptr);
    // A reply travels as the second value.
    std::strcpy(viewer->m_szDevCtrlReply, "done");
    PostMessageW(preview, WM_VIEWER_DEVCTRL_RESULT, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(WaitCalls(devctrl, 2)[1], (std::vector<ScriptValue>{V(-1), V("done")}));
}

TEST_F(ScriptTest, StreamSettingsReachTheLiveGraph)
{
    Camera camera("640x480");
    Start(camera.server->Port());
    // "VGA" for the 640 x 480 stream; the snapshot test sees "QVGA" for 320 x 240.
    EXPECT_EQ(host->Get("resolution").value, V("VGA"));
    CGraphControl *graph = viewer->m_pLiveGraph->m_pVideoGraph;
    CMotionDetection *motion = viewer->m_pLiveGraph->m_pMotionDetection;
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(motion, nullptr);

    // With video running, the zoom reaches the live graph's video graph, not only the viewer.
    EXPECT_TRUE(host->Call("SetVideoZoom", {V(3)}).ok);
    EXPECT_EQ(graph->m_nZoom, 3);
    EXPECT_TRUE(host->Call("SetFullScreen").ok);
    EXPECT_TRUE(graph->m_bFullScreen);
    // Full screen gives the preview window the keyboard focus, so Escape sent to the viewer's
    // window ends full screen.
    EXPECT_EQ(GetFocus(), preview);
    SendMessageW(viewer->m_hViewerWnd, WM_KEYDOWN, VK_ESCAPE, 0); // Escape on the picture
    EXPECT_FALSE(graph->m_bFullScreen);

    // The answer is false here as well as without a graph, while the filter's enabled flag is set
    // all the same.
    EXPECT_EQ(host->Call("MotionDetection", {V(true), V(2)}).value, V(false));
    EXPECT_EQ(motion->m_bEnabled.load(), 1);
    EXPECT_EQ(host->Call("SetMotionDetectionEditMode", {V(1)}).value, V(true));
    EXPECT_EQ(motion->m_bEditMode.load(), 1);
    // Region numbers start at 1: region 25 is m_nRegion[24].
    EXPECT_EQ(host->Call("SetMotionDetectionRegionOn", {V(25), V(true)}).value, V(true));
    EXPECT_EQ(motion->m_nRegion[24].load(), 1);
    // A value of 2 is refused by the filter, whose region stays 1, yet the viewer stores it and
    // reads back 2.
    EXPECT_EQ(host->Call("SetMotionDetectionRegionOn", {V(25), V(2)}).value, V(false)); // stored, not given
    EXPECT_EQ(motion->m_nRegion[24].load(), 1);
    EXPECT_EQ(host->Call("GetMotionDetectionRegionOn", {V(25)}).value, V(2));

    // A text overlay set while the picture runs waits for the next first
    // frame or recording.
    EXPECT_EQ(host->Call("ShowOSD", {V(true), V(1), V(1), V(0), V(13), V("Gate")}).value, V(true));
    // The text overlay stays off for now, since it is applied only at the next first frame or
    // recording.
    EXPECT_EQ(viewer->m_pLiveGraph->m_pStringOverlay->m_pController->m_bOn, 0);

    // Device control beside the running stream: the request's answer (0,
    // nothing sent) reaches the callback, and the picture goes on.
    NPObject *devctrl = Callback("devctrlcb");
    EXPECT_EQ(host->Call("DeviceControl", {V("ptz?move=up")}).value, V(true));
    EXPECT_EQ(WaitCalls(devctrl, 1)[0], std::vector<ScriptValue>{V(0)});
    // The request must not disturb the stream: the video socket is still receiving, and the graph
    // still runs.
    EXPECT_TRUE(viewer->m_pVideoSock->IsReceiving());
    EXPECT_EQ(viewer->m_pLiveGraph->m_bVideoRunning, 1);
}

TEST_F(ScriptTest, ClicksOnThePictureToggleRegionsInEditMode)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    CMotionDetection *motion = viewer->m_pLiveGraph->m_pMotionDetection;
    // A left click at a screen point of the 320 x 240 picture (cells of 64 x 48).
    auto click = [&](int x, int y) {
        corvex::display::Event e;
        e.type = corvex::display::EventType::MouseDown;
        e.button = corvex::display::MouseButton::Left;
        e.screenX = x;
        e.screenY = y;
        display->Inject(e);
        e.type = corvex::display::EventType::MouseUp;
        display->Inject(e);
        // Until the display's fence comes back: the press and release have
        // been handled by then.
        corvex::win::testing::PumpUntilSettled(preview);
    };
    // With edit mode off the same point leaves region 14 at 0.
    click(200, 130); // edit mode off: nothing
    EXPECT_EQ(host->Call("GetMotionDetectionRegionOn", {V(14)}).value, V(0));

    ASSERT_EQ(host->Call("SetMotionDetectionEditMode", {V(true)}).value, V(true));
    struct Click {
        int x, y, region, on;
    } clicks[] = {
        {200, 130, 14, 1}, // column 3, row 2
        {319, 239, 25, 1}, // the last pixel: the last cell
        {0, 0, 1, 1},
        {200, 130, 14, 0}, // again: off
    };
    // Each click flips its region and the flip shows in both the script answer and the filter's
    // m_nRegion[region - 1]. After the four clicks, regions 1 and 25 are on and 14 is off again.
    for (const Click &c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        click(c.x, c.y);
        EXPECT_EQ(host->Call("GetMotionDetectionRegionOn", {V(c.region)}).value, V(c.on));
        EXPECT_EQ(motion->m_nRegion[c.region - 1].load(), c.on);
    }
    // A point outside the 320 x 240 picture changes nothing, so the count stays 2.
    click(400, 300); // outside the picture
    int on = 0;
    for (int region = 1; region <= 25; ++region)
        on += host->Call("GetMotionDetectionRegionOn", {V(region)}).value.i;
    // Summing all 25 answers catches a click that changed some other region.
    EXPECT_EQ(on, 2);

    // Every edit mode other than 0 is on for a click, also one that the
    // filter is not given; mode 0 is off.
    const struct {
        int mode, region14;
    } modes[] = {{2, 1}, {-1, 0}, {0, 0}, {7, 1}};
    for (const auto &m : modes) {
        SCOPED_TRACE("edit mode " + std::to_string(m.mode));
        viewer->SetMotionDetectionEditMode(m.mode);
        click(200, 130);
        EXPECT_EQ(host->Call("GetMotionDetectionRegionOn", {V(14)}).value, V(m.region14));
        EXPECT_EQ(motion->m_nRegion[13].load(), m.region14);
    }
}

TEST_F(ScriptTest, RecordIndicatorPlacement)
{
    Camera camera("640x480");
    Start(camera.server->Port());
    // The controller of the record overlay on the live graph, whose place and font size follow
    // zoom and full screen.
    const COverlayController *rec = viewer->m_pLiveGraph->m_pRecordOverlay->m_pController;
    ASSERT_NE(rec, nullptr);
    // Returns 1, and the indicator goes from hidden to shown.
    EXPECT_EQ(viewer->UpdateRecordIndicator(1), 1); // hidden -> shown
    struct Place {
        int zoom;
        bool fullScreen;
        int x, y, size;
    } table[] = {
        {1, false, 40, 425, 15}, {2, false, 178, 334, 8}, {3, false, 226, 302, 5},
        {4, false, 252, 284, 4}, {4, true, 40, 425, 15},  {1, false, 40, 425, 15},
    };
    for (const Place &p : table) {
        SCOPED_TRACE("zoom " + std::to_string(p.zoom) + (p.fullScreen ? " full screen" : ""));
        EXPECT_TRUE(host->Call("SetVideoZoom", {V(p.zoom)}).ok);
        if (p.fullScreen) {
            EXPECT_TRUE(host->Call("SetFullScreen").ok);
        } else {
            // Full screen is left through the viewer directly, because the script's SetFullScreen
            // takes no argument to turn it off.
            viewer->SetFullScreen(0);
        }
        EXPECT_EQ(rec->m_x, p.x);
        EXPECT_EQ(rec->m_y, p.y);
        EXPECT_EQ(rec->m_nFontSize, p.size);
        EXPECT_EQ(rec->m_bOn, 1); // the state stays
    }
    // Mode 1 toggles, so the next call hides the shown indicator.
    EXPECT_EQ(viewer->UpdateRecordIndicator(1), 1); // toggled off
    EXPECT_EQ(rec->m_bOn, 0);
    EXPECT_EQ(viewer->UpdateRecordIndicator(1), 1);
    // After another toggle on, mode 0 hides it whatever its state.
    EXPECT_EQ(viewer->UpdateRecordIndicator(0), 1); // mode 0 hides
    EXPECT_EQ(rec->m_bOn, 0);
}

// libjpeg's luminance table at a quality: the standard table scaled.
std::vector<int> LuminanceTable(int quality)
{
    static const int base[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                 26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    // Scaled as libjpeg scales it: at quality 90, scale = 200 - 180 = 20, so the first entry 16
    // becomes (16 * 20 + 50) / 100 = 3.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> t;
    // Each value is clamped to 1..255, the range of an 8-bit table entry.
    for (int b : base)
        t.push_back(std::clamp((b * scale + 50) / 100, 1, 255));
    // Sorted, because the file may store the table in a different order from the base table;
    // comparing sorted values ignores that order.
    std::sort(t.begin(), t.end());
    return t;
}

// The first quantisation table of a JPEG file (any order: sorted).
std::vector<int> FirstQuantTable(const std::vector<unsigned char> &j)
{
    // Scans for 0xFF 0xDB, the marker of a quantisation table segment; after the marker, two
    // length bytes and one precision/id byte, the 64 entries start at i + 5.
    for (std::size_t i = 2; i + 4 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == 0xDB && i + 5 + 64 <= j.size()) {
            std::vector<int> t(j.begin() + static_cast<std::ptrdiff_t>(i + 5),
                               j.begin() + static_cast<std::ptrdiff_t>(i + 5 + 64));
            std::sort(t.begin(), t.end());
            return t;
        }
    return {};
}

TEST_F(ScriptTest, SnapshotFilesAsBmpOrJpeg)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    EXPECT_EQ(host->Get("resolution").value, V("QVGA"));
    NPObject *cb = Callback("snapshotcb");
    struct Case {
        const wchar_t *typed;
        const char *file;
        bool bmp;
    } cases[] = {
        {L"shot.bmp", "shot.bmp", true},
        {L"shot.BMP", "shot.BMP", false}, // only the exact "bmp" picks BMP
        {L"plain", "plain.jpg", false},   // the default extension
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each snapshot gives exactly one callback call with 1, for success.
        EXPECT_EQ(TakeSnapshot(cb, (dir / c.typed).wstring()), std::vector<std::vector<ScriptValue>>{{V(1)}});
        const std::vector<unsigned char> bytes = ReadFile(dir / c.file);
        ASSERT_GT(bytes.size(), 54u);
        if (c.bmp) {
            auto u32 = [&](int at) {
                // Reads a little-endian 32-bit field of the BMP header.
                return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
            };
            EXPECT_EQ(bytes[0], 'B');
            EXPECT_EQ(bytes[1], 'M');
            // 320 * 240 * 3 = 230400 bytes of 24-bit pixels with no row padding (960 bytes per row
            // is a multiple of 4), plus a 54-byte header.
            EXPECT_EQ(bytes.size(), 230454u); // 320 x 240 x 3 + 54
            EXPECT_EQ(u32(2), 230454u);
            // The pixel data starts right after the 54-byte header, and the info header is the
            // 40-byte kind.
            EXPECT_EQ(u32(10), 54u);
            EXPECT_EQ(u32(14), 40u);
            EXPECT_EQ(u32(18), 320u);
            EXPECT_EQ(bytes[28], 24);
        } else {
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
            // The JPEG's first table must match libjpeg's luminance table at quality 90.
            EXPECT_EQ(FirstQuantTable(bytes), LuminanceTable(90));
        }
    }
    // The last snapshot's full path, with the default extension added, is kept in m_szMediaFile.
    EXPECT_STREQ(viewer->m_szMediaFile, (dir / "plain.jpg").wstring().c_str());
    // Each snapshot thread has ended and its handle has been cleared.
    EXPECT_EQ(viewer->m_hSnapshotThread, nullptr);
}

TEST_F(ScriptTest, SnapshotFailures)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    NPObject *cb = Callback("snapshotcb");
    const auto failed = std::vector<std::vector<ScriptValue>>{{V(0)}};

    // A name the folder cannot hold (270 bytes, more than a file name may have):
    // the file is not written and the snapshot reports failure.
    const std::wstring tooLong = dir.wstring() + L"/" + std::wstring(90, L'\u20ac');
    EXPECT_EQ(TakeSnapshot(cb, tooLong + L".jpg"), failed);
    EXPECT_EQ(TakeSnapshot(cb, tooLong + L".bmp"), failed);
    // Otherwise root could write into the read-only folder and the snapshot would succeed.
    if (::geteuid() != 0) { // root writes into any folder
        fs::create_directories(dir / "ro");
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(TakeSnapshot(cb, (dir / "ro" / "shot.jpg").wstring()), failed);
        // Write permission is restored so TearDown can remove the folder.
        fs::permissions(dir / "ro", fs::perms::owner_all);
    }

    // Cancel; and a second snapshot while the first is in its dialog.
    const std::size_t before = NpTestHost::Calls(cb).size();
    EXPECT_EQ(host->Call("Snapshot").value, V(true));
    HWND dialog = WaitSaveDialog();
    ASSERT_NE(dialog, nullptr);
    // While the first snapshot's dialog is open, a second snapshot is refused with false.
    EXPECT_EQ(host->Call("Snapshot").value, V(false));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // Cancel reports 0 through the callback, like a failed write.
    EXPECT_EQ(WaitCalls(cb, before + 1).back(), std::vector<ScriptValue>{V(0)});
    // Only the "ro" folder may be left; a regular file would mean a picture was written.
    for (const auto &entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.is_directory()) << entry.path(); // no picture was written
}

TEST_F(ScriptTest, ShutEndsAWorkerInItsSaveDialog)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    NPObject *cb = Callback("snapshotcb");
    EXPECT_EQ(host->Call("Snapshot").value, V(true));
    HWND dialog = WaitSaveDialog();
    ASSERT_NE(dialog, nullptr);
    // Release must end the worker while its dialog is open; if the worker waited for a user, the
    // join inside shut would not return.
    Release(); // waits for the snapshot thread, which must not wait for a user
    EXPECT_FALSE(IsWindow(dialog));
    // The callback receives nothing, because the result would come after the viewer is gone.
    EXPECT_TRUE(NpTestHost::Calls(cb).empty()); // the viewer was gone before its result
}

TEST_F(ScriptTest, DeviceNameStaysInsideTheFolder)
{
    struct Case {
        const wchar_t *name;
        const wchar_t *part;
    } cases[] = {
        {L"KX310", L"KX310"},
        {L"../../etc/cron.d/x", L"______etc_cron.d_x"},
        {L"..\\..\\x", L"______x"},
        {L"a...b", L"a__.b"},
        {L"c:\\evil", L"c__evil"},
        {L"line\nbreak", L"line_break"},
    };
    // The table shows the mapping: a path separator becomes "_", and so does each dot of "..";
    // "a...b" becomes "a__.b", keeping the last dot, as do newline and ":".
    for (const Case &c : cases)
        EXPECT_EQ(CCameraPlugin::FileNamePart(c.name), c.part) << fs::path(c.name).string();

    // A segment's automatic name: device name and time stamp in the folder.
    Start();
    // A folder set directly, as a first recording would leave it, so the automatic name is made in
    // it.
    std::wcscpy(viewer->m_szRecordFolder, dir.wstring().c_str());
    ASSERT_TRUE(host->Set("devname", V("../../escape")));
    // Returns 1 and builds a name in m_szRecordFolder from the cleaned device name and a 14-digit
    // time stamp starting with 20.
    ASSERT_EQ(viewer->MakeMediaFileName(1, 0), 1);
    const fs::path made(viewer->m_szMediaFile);
    EXPECT_EQ(made.parent_path(), dir);
    // "../../" becomes six underscores, so the file stays directly in dir.
    EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex("______escape_20[0-9]{12}\\.avi")))
        << made.string();
    // A kind that is neither snapshot nor recording names nothing.
    EXPECT_EQ(viewer->MakeMediaFileName(2, 1), 0);
}

TEST_F(ScriptTest, AudioPlaysWithItsVolumeAndStops)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    // Set before any audio graph exists; the value is kept and applied once audio plays.
    ASSERT_TRUE(host->Call("SetAudioVolume", {V(50)}).ok); // kept for the audio graph to come
    EXPECT_EQ(host->Call("PlayAudio").value, V(true));
    ASSERT_TRUE(PumpUntil([&] { return viewer->m_pLiveGraph->m_bAudioRunning == 1; }, 60s)); // round trips
    // The audio uses its own socket, apart from the video socket.
    EXPECT_EQ(viewer->m_pAudioSock->GetStreamType(), CQVCamSock::STREAM_AUDIO);
    auto volume = [&] {
        // Starts at 1, a value the checks never expect, so a failed query shows as a mismatch.
        LONG v = 1;
        IBasicAudio *audio = nullptr;
        if (SUCCEEDED(viewer->m_pLiveGraph->m_pAudioGraph->m_pGraph->QueryInterface(
                IID_IBasicAudio, reinterpret_cast<void **>(&audio)))) {
            audio->get_Volume(&v);
            audio->Release();
        }
        return v;
    };
    // The kept volume 50 reached the new graph through the viewer's volume table.
    EXPECT_EQ(volume(), CLiveGraph::VolumeTable(50));
    ASSERT_TRUE(host->Call("SetAudioVolume", {V(0)}).ok);
    // Volume 0 maps to -10000, DirectShow's lowest IBasicAudio volume.
    EXPECT_EQ(volume(), -10000);
    // 101 is out of range: the call succeeds but the graph's volume is left as it was.
    ASSERT_TRUE(host->Call("SetAudioVolume", {V(101)}).ok); // refused: stays silent
    EXPECT_EQ(volume(), -10000);
    EXPECT_EQ(host->Call("StopAudio").value, V(true));
    EXPECT_EQ(viewer->m_pLiveGraph->m_bAudioRunning, 0);
    EXPECT_FALSE(viewer->m_pAudioSock->IsReceiving());
    // Stopping audio leaves the video graph running.
    EXPECT_EQ(viewer->m_pLiveGraph->m_bVideoRunning, 1); // the picture goes on
}

TEST_F(ScriptTest, RecordingInTenMinuteSegments)
{
    Camera camera("320x240");
    Start(camera.server->Port());
    NPObject *cb = Callback("recordcb");
    const COverlayController *rec = viewer->m_pLiveGraph->m_pRecordOverlay->m_pController;

    // The first segment asks for its file.
    std::thread driver([&] {
        if (HWND dialog = WaitSaveDialog())
            ChooseName(dialog, dir.wstring() + L"/clip");
    });
    EXPECT_EQ(host->Call("Record").value, V(true));
    // The record callback gets 0 here on success; the dialog has been answered by then.
    EXPECT_EQ(WaitCalls(cb, 1)[0], std::vector<ScriptValue>{V(0)});
    driver.join();
    EXPECT_EQ(viewer->m_bRecording, 1);
    EXPECT_EQ(viewer->m_hRecordThread, nullptr);
    // The typed name "clip" gets ".avi", and its folder becomes the folder for later segments.
    EXPECT_STREQ(viewer->m_szMediaFile, (dir.wstring() + L"/clip.avi").c_str());
    EXPECT_STREQ(viewer->m_szRecordFolder, dir.wstring().c_str());
    // The red indicator at the lower left, blinking once a second (timer 2):
    // on, off and on again (a loaded machine may show it in either phase first).
    EXPECT_EQ(rec->m_x, 40);
    // 40 from the left and 55 up from the bottom of the 240-pixel picture.
    EXPECT_EQ(rec->m_y, 240 - 55);
    // Three waits in turn see a full blink cycle whichever phase comes first, since each waits for
    // the opposite state.
    EXPECT_TRUE(PumpUntil([&] { return rec->m_bOn == 1; }, 30s));
    EXPECT_TRUE(PumpUntil([&] { return rec->m_bOn == 0; }, 30s));
    EXPECT_TRUE(PumpUntil([&] { return rec->m_bOn == 1; }, 30s));

    // Timer 3 ends the segment after ten minutes; the next one goes into the
    // same folder under the device name and its own time.
    // With the time overlay on, the next segment's video is decoded,
    // stamped and compressed again.
    ASSERT_TRUE(host->Set("devname", V("../cam")));
    // With the time overlay on, the next segment is decoded, stamped and compressed again.
    ASSERT_EQ(host->Call("ShowTime", {V(true), V(0), V(0), V(0xFFFFFF), V(13)}).value, V(true));
    // The segment timer's handler is called directly, so the next segment starts without ten
    // minutes passing.
    CCameraPlugin::OnNextSegmentTimer(preview, WM_TIMER, CCameraPlugin::TIMER_NEXT_SEGMENT, 0);
    EXPECT_EQ(WaitCalls(cb, 2)[1], std::vector<ScriptValue>{V(0)});
    ASSERT_NE(viewer->m_pRecordGraph, nullptr);
    // Because the time overlay is on, the new record graph re-encodes and carries its own time
    // overlay.
    EXPECT_EQ(viewer->m_pRecordGraph->m_bReencode, 1);
    EXPECT_EQ(viewer->m_pRecordGraph->m_pTimeOverlay->m_pController->m_bOn, 1);
    const fs::path segment(viewer->m_szMediaFile);
    EXPECT_EQ(segment.parent_path(), dir);
    // "../cam" becomes "___cam", followed by a 14-digit time stamp.
    EXPECT_TRUE(std::regex_match(segment.filename().string(), std::regex("___cam_20[0-9]{12}\\.avi")))
        << segment.string();
    // Pictures reach the new segment's file before it is stopped.
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::error_code ec;
            // A file that cannot yet be sized counts as not ready rather than failing.
            return fs::file_size(segment, ec) > 2000 && !ec;
        },
        60s));
    EXPECT_EQ(host->Call("StopRecord").value, V(true));
    EXPECT_EQ(viewer->m_bRecording, 0);
    // Stopping clears the recording flag and hides the indicator, whatever its blink phase was.
    EXPECT_EQ(rec->m_bOn, 0);

    // Both the dialog-named first segment and the timer's second one must be complete AVI files.
    for (const fs::path &file : {dir / "clip.avi", segment}) {
        SCOPED_TRACE(file.string());
        const std::vector<unsigned char> bytes = ReadFile(file);
        ASSERT_GT(bytes.size(), 1000u);
        // Each file starts as a RIFF container whose form type at offset 8 is "AVI ".
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AVI ");
    }
}

} // namespace

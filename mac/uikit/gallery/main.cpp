// corvexmac-gallery: the UI kit's controls, the alert sheet in each layout
// and the blocking overlay, in a real window (or headless: CORVEX_DISPLAY).
//
//   corvexmac-gallery [--bundle PATH] [--scene NAME] [--screenshots DIR]
//
// --bundle: the Corvexmac.app whose nibs, pictures and texts to use (default:
//   the one the build makes next to bin/, build/<dir>/mac/Corvexmac.app).
// --scene: the scene to start with (controls, alert, alert-reset,
//   alert-reset-description, alert-description, alert-unlisted, overlay,
//   overlay-without-spinner); "Next scene" in the top band goes on.
// --screenshots: shows every scene in turn, writes DIR/gallery-<scene>.png
//   (the window's pixels) and, in a real window, DIR/gallery-<scene>-screen.png
//   (the X server's picture of it), then quits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/gallery/Gallery.h"
#include "platform/display/xscreen.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/loop/loop.h"
#include "settings/settings.h"

namespace {

std::string DefaultBundle()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "Corvexmac.app";
    return (exe.parent_path().parent_path() / "mac" / "Corvexmac.app").string();
}

// Turns the main loop for a while (the scene draws and presents).
void Settle(double seconds)
{
    corvex::loop::Loop::Current().RunUntil(
        [] { return false; },
        corvex::loop::Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
}

int Walk(const std::shared_ptr<Gallery> &gallery, const std::string &dir)
{
    std::filesystem::create_directories(dir);
    const bool real = corvex::display::Display::Get().Name() != "headless";
    int failures = 0;
    for (const std::string &scene : Gallery::sceneNames()) {
        gallery->showScene(scene);
        Settle(real ? 0.8 : 0.3);
        NSApp->presentWindows();
        const auto window = gallery->window();
        const std::string path = dir + "/gallery-" + scene + ".png";
        if (!corvex::gfx::SavePng(window->surface(), path)) ++failures;
        if (real) {
            const auto at = window->displayWindow()->Position();
            const auto size = window->displayWindow()->Dimensions();
            auto shot = corvex::display::GrabScreenRect(at.x, at.y, size.width, size.height);
            if (!shot.Valid() || !corvex::gfx::SavePng(shot, dir + "/gallery-" + scene + "-screen.png")) ++failures;
        }
        std::printf("%s\n", path.c_str());
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    corvex::Settings::ReportWarnings("corvexmac-gallery");
    std::string bundle = DefaultBundle(), scene = "controls", screenshots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bundle" && i + 1 < argc) {
            bundle = argv[++i];
        } else if (arg == "--scene" && i + 1 < argc) {
            scene = argv[++i];
        } else if (arg == "--screenshots" && i + 1 < argc) {
            screenshots = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--bundle PATH] [--scene NAME] [--screenshots DIR]\n", argv[0]);
            return 2;
        }
    }
    NSWorkspace::setOpenerConfig({.command = corvex::Settings::Get().String(corvex::keys::kOpener, "xdg-open")});
    NSBundle::setMainBundlePath(NSString::stringWithUTF8(bundle));
    auto app = NSApplication::sharedApplication();
    app->finishLaunching();

    auto gallery = Gallery::make();
    if (!gallery->sheet || !gallery->overlay) {
        std::fprintf(stderr, "corvexmac-gallery: the nibs of %s do not load\n", bundle.c_str());
        return 1;
    }
    ZovTools::windowSetCenteredInVisableScreen(gallery->window());
    gallery->window()->makeKeyAndOrderFront(nullptr);
    if (!gallery->showScene(scene)) {
        std::fprintf(stderr, "corvexmac-gallery: no scene \"%s\"\n", scene.c_str());
        return 2;
    }
    if (!screenshots.empty()) {
        const int code = Walk(gallery, screenshots);
        std::fflush(stdout);
        // The animations' step threads are still sleeping: end at once.
        std::_Exit(code);
    }
    app->run();
    return 0;
}

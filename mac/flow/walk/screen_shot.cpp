/*
 * Saves a PNG screenshot: with a headless display, its picture of the wizard's main window;
 * otherwise what the X server shows of the whole screen.
 */
#include "mac/flow/walk/screen_shot.h"

#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/walk/QVFlowWalk.h"
#include "platform/display/xscreen.h"
#include "platform/gfx/image.h"

namespace corvex::macwalk {

bool SaveScreenShot(display::HeadlessDisplay *headless, const std::string &path) {
    gfx::Surface picture;
    if (headless) {
        display::WindowId id = 0;
        // The window's id is read inside Walker::Sync; it stays 0 when there is no delegate,
        // window or display window.
        Walker::Sync([&] {
            auto d = QVAppDelegate::shared();
            if (d && d->window() && d->window()->displayWindow()) id = d->window()->displayWindow()->Id();
        });
        picture = headless->Snapshot(id);
    } else {
        picture = display::GrabScreen();
    }
    return gfx::SavePng(picture, path);
}

} // namespace corvex::macwalk

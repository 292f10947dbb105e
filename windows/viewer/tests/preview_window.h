// The viewer tests' preview window: a top-level "Preview" window on the
// headless display standing in for the completion page's, and whether it
// shows the simulated camera's picture.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/display/headless.h"
#include "tests/camera/stream_jpeg.h"
#include "windows/platform/winuser_ui.h"

namespace corvex::viewertest {

inline HWND MakePreviewWindow(const wchar_t *className, WNDPROC proc, int width, int height)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, className, L"Preview", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

// What the "Preview" window presented last.
inline corvex::gfx::Surface PreviewPicture(const corvex::display::HeadlessDisplay &display)
{
    for (const auto &w : display.Windows())
        if (w.title == "Preview")
            return display.Snapshot(w.id);
    return {};
}

// The camera's picture fills w x h: its top colour near the top corners, its
// bottom colour near the bottom ones (away from the frame counter).
inline bool ShowsCameraPicture(const corvex::gfx::Surface &s, int w, int h)
{
    if (!s.Valid() || s.Width() < w || s.Height() < h)
        return false;
    const corvex::simcam::TestPicture picture;
    auto near = [&](int x, int y, const std::uint8_t rgb[3]) {
        const corvex::gfx::Color c = s.ColorAt(x, y);
        return std::abs(c.r - rgb[0]) < 40 && std::abs(c.g - rgb[1]) < 40 && std::abs(c.b - rgb[2]) < 40;
    };
    return near(8, 8, picture.top) && near(w - 8, 8, picture.top) && near(8, h - 8, picture.bottom) &&
           near(w - 8, h - 8, picture.bottom);
}

} // namespace corvex::viewertest

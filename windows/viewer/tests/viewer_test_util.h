// What the camera socket's tests stand on: a window that records the viewer
// messages posted to it, and a receiver filter that keeps what it is given.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "windows/platform/synchapi.h"
#include "windows/platform/winuser.h"
#include "windows/viewer/cam_stream_format.h"
#include "windows/viewer/frame_receiver.h"
#include "windows/viewer/viewer_messages.h"

namespace corvex::viewertest {

using Clock = std::chrono::steady_clock;

// A window that records the viewer messages posted to it.
struct Notify {
    HWND hwnd = nullptr;
    std::vector<UINT> messages;

    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto *self = reinterpret_cast<Notify *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (self && m >= WM_VIEWER_VIDEO_FORMAT && m <= WM_VIEWER_UPDATE_RESULT)
            self->messages.push_back(m);
        return DefWindowProcW(h, m, w, l);
    }
    Notify()
    {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = L"CamSockTestNotify";
            return RegisterClassExW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd = CreateWindowExW(0, L"CamSockTestNotify", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Notify() { DestroyWindow(hwnd); }
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    int Count(UINT message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }
    // Pumps until the predicate holds or the time is up (the default: only
    // a hang takes that long).
    bool WaitFor(const std::function<bool()> &done, int seconds = 30)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            Pump();
            if (done())
                return true;
            Sleep(5);
        }
        Pump();
        return done();
    }
};

// A receiver filter that keeps what it is given.
struct Receiver : IFrameReceiver {
    std::vector<BYTE> buffer = std::vector<BYTE>(CAMSTREAM_FRAME_SIZE);
    std::atomic<int> frames{0};
    std::atomic<int> lastLength{0};
    int AcquireFrameBuffer(BYTE **data) override
    {
        *data = buffer.data();
        return static_cast<int>(buffer.size());
    }
    HRESULT DeliverFrame(int length) override
    {
        lastLength = length;
        ++frames;
        return 0;
    }
};

} // namespace corvex::viewertest

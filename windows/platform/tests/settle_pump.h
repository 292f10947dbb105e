// For the layer's tests on the UI thread: PumpUntilSettled runs this thread's message loop
// (with TranslateMessage) until every input event handed to the display so
// far has been handled, the display's fence (SettleInput) come back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "windows/platform/winuser_ui.h"

namespace corvex::win::testing {

inline void PumpUntilSettled(HWND top) {
    constexpr UINT kSettled = WM_APP + 0x51;
    bool settled = false;
    std::thread fence([&] {
        settled = corvex::win::SettleInput(std::chrono::seconds(30));
        PostMessageW(top, kSettled, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0 && !(msg.hwnd == top && msg.message == kSettled)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    fence.join();
    EXPECT_TRUE(settled);
}

// A window class of the test's own (the default cursor, no background),
// registered once per process; false when it cannot be.
inline bool TestWindowClass(LPCWSTR name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(nullptr, name, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

} // namespace corvex::win::testing

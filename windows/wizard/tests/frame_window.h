// The wizard's frame window as a test thread finds it. The wizard's own
// pointers (g_pMainFrame, the pages) belong to its UI thread: a test reads
// them only inside closures run there, and finds the frame through the
// layer's window table, which any thread may read.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "windows/platform/processthreadsapi.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_ui.h"
#include "windows/wizard/wizard_state.h"

namespace corvex::harness {

class FrameWindow {
public:
    // Called on the wizard's UI thread before the program starts.
    void SetUiThread() { thread_ = ::GetCurrentThreadId(); }

    // The frame's window once the program has made it; null before, and
    // after it is gone. The frame is the first top-level window the program
    // makes on its UI thread.
    HWND Get() const {
        if (HWND f = frame_.load()) return ::IsWindow(f) ? f : nullptr;
        DWORD thread = thread_.load();
        if (!thread) return nullptr;
        for (HWND h : corvex::win::TopLevelWindows()) {
            if (::GetWindowThreadProcessId(h, nullptr) != thread) continue;
            frame_ = h;
            return h;
        }
        return nullptr;
    }

private:
    std::atomic<DWORD> thread_{0};
    mutable std::atomic<HWND> frame_{nullptr};
};

// A test closes the wizard only after its KESL worker is done: the program
// ends its process right after the frame, which ends a worker with it, but a
// test process lives on, and a worker must not report to pages that are gone.
inline void WaitForKeslWorker(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (g_hKeslWorker.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The input given so far is handled and the windows painted and presented
// (the display's fence, corvex::win::SettleInput), or the program has ended
// on the way (then nothing takes the fence). False only at the deadline.
inline bool SettleUnlessDone(const std::atomic<bool> &done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end)
        if (corvex::win::SettleInput(std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(200))))
            return true;
    return done;
}

} // namespace corvex::harness

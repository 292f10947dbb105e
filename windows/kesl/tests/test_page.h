// A stand-in for the wizard page that receives a worker's messages: a hidden
// window on the test's own thread that records every WM_USER message (and
// copies the device text of WM_KESL_DEVICE_FOUND while it is valid).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "windows/kesl/nas_kesl.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/platform/winuser.h"

namespace kesl_test {

struct Received {
    UINT message = 0;
    int wParam = 0;
    LPARAM lParam = 0;
    std::string text; // device text of WM_KESL_DEVICE_FOUND with wParam != 0
    DWORD tick = 0;   // GetTickCount() when it was handled
    std::chrono::steady_clock::time_point at;
    DWORD thread = 0; // the thread that handled it
};

class TestPage : public CWnd {
public:
    TestPage()
    {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &TestPage::Proc;
            wc.lpszClassName = L"KeslTestPage";
            return RegisterClassExW(&wc) != 0;
        }();
        (void)registered;
        m_hWnd = CreateWindowExW(0, L"KeslTestPage", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestPage() override
    {
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }

    // Runs this thread's message loop until pred holds; false after timeout.
    static bool PumpUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        HWND timerWindow = CreateWindowExW(0, L"KeslTestPage", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                           nullptr);
        SetTimer(timerWindow, 1, 10, nullptr);
        bool ok = true;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ok = false;
                break;
            }
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
            DispatchMessageW(&msg);
        }
        KillTimer(timerWindow, 1);
        DestroyWindow(timerWindow);
        return ok;
    }

    // Pumps until a message of this kind came; the first such one.
    const Received *WaitFor(UINT message, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const Received *found = nullptr;
        PumpUntil(
            [&] {
                for (const Received &r : received)
                    if (r.message == message) found = &r;
                return found != nullptr;
            },
            timeout);
        return found;
    }

    std::vector<Received> Of(UINT message) const
    {
        std::vector<Received> out;
        for (const Received &r : received)
            if (r.message == message) out.push_back(r);
        return out;
    }

    std::vector<Received> received;
    // Runs inside the handler, while a sending worker still waits.
    std::function<void(const Received &)> onMessage;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *page = reinterpret_cast<TestPage *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (page && message >= WM_USER) {
            Received r;
            r.message = message;
            r.wParam = static_cast<int>(static_cast<LPARAM>(wParam));
            r.lParam = lParam;
            if (message == WM_KESL_DEVICE_FOUND && wParam != 0) r.text = reinterpret_cast<const char *>(lParam);
            r.tick = GetTickCount();
            r.at = std::chrono::steady_clock::now();
            r.thread = GetCurrentThreadId();
            page->received.push_back(r);
            if (page->onMessage) page->onMessage(page->received.back());
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

} // namespace kesl_test

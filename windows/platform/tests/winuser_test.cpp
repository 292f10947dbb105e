/*
 * Tests the window-message layer with one window proc that records each message at or above
 * WM_USER and the thread that handled it. The tests check that a cross-thread SendMessageW runs on
 * the owner thread and blocks until answered, and that a nested GetMessageW loop still serves
 * senders. They also check that destroyed windows and windows of ended threads answer zero, and
 * cover child geometry, text, timers and quit. Each test ties its own Recorder to its window
 * through GWLP_USERDATA.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "windows/platform/processthreadsapi.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/platform/winuser.h"

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_TEST_NESTED = WM_USER + 2;

// Filled on the thread that handles each message; nested is atomic because a worker polls it while
// the UI thread sits in the nested loop.
struct Recorder {
    std::atomic<bool> nested{false};
    std::vector<UINT> messages;
    std::vector<DWORD> threads;
};

// The Recorder pointer is still zero during CreateWindowExW, so those messages and every one below
// WM_USER go to DefWindowProcW. WM_TEST answers twice wParam (21 gives 42, 5 gives 10).
LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *rec = reinterpret_cast<Recorder *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (rec && message >= WM_USER) {
        rec->messages.push_back(message);
        rec->threads.push_back(GetCurrentThreadId());
        if (message == WM_TEST) return static_cast<LRESULT>(wParam * 2);
        if (message == WM_TEST_NESTED) {
            rec->nested = true;
            // A nested loop, as a modal dialog runs one: it must still answer senders.
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0)) {
                // WM_USER + 9 ends the loop without being dispatched, so it is never recorded.
                if (msg.message == WM_USER + 9) break;
                DispatchMessageW(&msg);
            }
            return 7;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow(Recorder *rec)
{
    // Runs once per process, on the first call.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CALLBACK_Proc;
        wc.lpszClassName = L"CorvexTest";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd = CreateWindowExW(0, L"CorvexTest", L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
    return hwnd;
}

TEST(WinUser, CrossThreadSendBlocksUntilHandledOnOwnerThread)
{
    Recorder rec;
    HWND hwnd = MakeWindow(&rec);
    const DWORD ui = GetCurrentThreadId();
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] {
        // The post follows the answer, so the UI loop below cannot end before the send is served.
        answer = SendMessageW(hwnd, WM_TEST, 21, 0);
        PostMessageW(hwnd, WM_USER + 3, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
        if (msg.message == WM_USER + 3) break;
    }
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    // WM_TEST, then WM_USER + 3, which is dispatched before the loop breaks.
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.threads[0], ui);
    EXPECT_EQ(rec.threads[1], ui);
    DestroyWindow(hwnd);
}

TEST(WinUser, NestedLoopServicesSendsAndDestroyedWindowAnswersZero)
{
    Recorder rec;
    HWND hwnd = MakeWindow(&rec);
    std::atomic<LRESULT> inner{-1};
    std::thread worker([&] {
        // Sent while the UI thread sits in the nested loop of WM_TEST_NESTED.
        while (!rec.nested) std::this_thread::yield();
        inner = SendMessageW(hwnd, WM_TEST, 5, 0);
        PostMessageW(hwnd, WM_USER + 9, 0, 0);
    });
    // Same thread, so the proc runs at once and returns 7 only after the worker's WM_USER + 9 ends
    // its loop.
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST_NESTED, 0, 0), 7);
    worker.join();
    EXPECT_EQ(inner.load(), 10);
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST, 1, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_TEST, 1, 0));
}

TEST(WinUser, SendToAWindowOfAnEndedThreadReturnsZero)
{
    Recorder rec;
    HWND hwnd = nullptr;
    std::thread owner([&] { hwnd = MakeWindow(&rec); });
    owner.join();
    // The owner thread has ended, so the send answers zero instead of waiting.
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST, 3, 0), 0);
}

TEST(WinUser, ChildrenTimersAndQuit)
{
    Recorder rec;
    HWND top = MakeWindow(&rec);
    HWND child = CreateWindowExW(0, L"CorvexTest", L"c", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, top, reinterpret_cast<HMENU>(1001),
                                 nullptr, nullptr);
    ASSERT_TRUE(child);
    EXPECT_EQ(GetDlgItem(top, 1001), child);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_FALSE(IsWindowVisible(child)) << "the parent is hidden";
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT r;
    MoveWindow(top, 100, 200, 50, 50, TRUE);
    GetWindowRect(child, &r);
    // The child's 5,6 is added to the parent's new origin 100,200.
    EXPECT_EQ(r.left, 105);
    EXPECT_EQ(r.top, 206);
    SetWindowTextW(child, L"hello");
    wchar_t text[4];
    // Room for 4 holds three characters and the terminator, "hel", count 3.
    EXPECT_EQ(GetWindowTextW(child, text, 4), 3);
    EXPECT_STREQ(text, L"hel");

    const DWORD start = GetTickCount();
    SetTimer(top, 1, 30, nullptr);
    int ticks = 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        // This third tick is still dispatched; then GetMessageW returns zero with WM_QUIT in msg,
        // its wParam the exit code 4.
        if (msg.message == WM_TIMER && ++ticks == 3) {
            KillTimer(top, 1);
            PostQuitMessage(4);
        }
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_GE(GetTickCount() - start, 90u);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
}

// Of the timers due at once, the one set (or set again) first comes first:
// a timer set after another with the same elapse is a fence for its tick.
TEST(WinUser, TimersDueTogetherComeInTheOrderTheyWereSet)
{
    Recorder rec;
    HWND hwnd = MakeWindow(&rec);
    auto order = [&] {
        Sleep(40); // both due, whatever their elapse
        std::vector<UINT_PTR> ids;
        MSG msg;
        while (ids.size() < 2 && PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(msg.wParam);
        return ids;
    };
    SetTimer(hwnd, 7, 20, nullptr);
    SetTimer(hwnd, 3, 10, nullptr);
    // 7 was set first, so it comes first although 3's elapse is shorter.
    EXPECT_EQ(order(), (std::vector<UINT_PTR>{7, 3}));
    SetTimer(hwnd, 7, 20, nullptr); // set again: now after 3
    EXPECT_EQ(order(), (std::vector<UINT_PTR>{3, 7}));
    DestroyWindow(hwnd);
}

} // namespace

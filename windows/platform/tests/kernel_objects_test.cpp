/*
 * Tests the platform's Win32-style kernel objects on a POSIX host. These cover threads created
 * suspended, auto- and manual-reset events, a named mutex seen across fork, tick differences
 * across the 32-bit wrap, and per-thread records of timed waits. The tick test moves the clock
 * with a testing hook and puts it back at the end. The timed-wait test compares per-thread counts
 * before and after, because the counts are cumulative.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/platform/testing.h"
#include "windows/platform/winsock2.h"

namespace {

// Written by the created thread and read by the test thread, hence atomic.
std::atomic<int> g_ran{0};

DWORD Routine(LPVOID param)
{
    g_ran = 1;
    // The exit code is the parameter itself, so 9 passed as the LPVOID comes back through
    // GetExitCodeThread.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(param));
}

TEST(KernelObjects, SuspendedThreadRunsAfterResumeAndSignalsItsEnd)
{
    g_ran = 0;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, Routine, reinterpret_cast<LPVOID>(9), CREATE_SUSPENDED, &id);
    ASSERT_TRUE(t);
    EXPECT_NE(id, 0u);
    // While suspended, the routine has not run: the 50 ms wait times out and g_ran is still 0.
    EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
    EXPECT_EQ(g_ran.load(), 0);
    // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(CloseHandle(t));
    // Once closed, the handle names nothing: a second close fails and a wait reports WAIT_FAILED.
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
}

TEST(KernelObjects, EventsAutoAndManualReset)
{
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The auto-reset event starts signalled; the first wait consumes the signal, so the second
    // times out.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(manual, 40), WAIT_TIMEOUT);
    // The time-out must last at least the 40 ms asked for, as the tick count measures it.
    EXPECT_GE(GetTickCount() - start, 40u);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A manual-reset event stays signalled through any number of waits.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    HANDLE both[] = {autoEvent, manual};
    // The auto event was already consumed, so only index 1 is signalled and the result is
    // WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(KernelObjects, NamedMutexIsSeenByAnotherProcess)
{
    const wchar_t *name = L"corvex-test-single/instance";
    HANDLE first = CreateMutexW(nullptr, TRUE, name);
    ASSERT_TRUE(first);
    // A fresh mutex leaves the last error at 0. A second create of the same name still returns a
    // handle, closed just below, but reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE again = CreateMutexW(nullptr, TRUE, name);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);

    pid_t child = fork();
    if (child == 0) {
        HANDLE h = CreateMutexW(nullptr, TRUE, name);
        // The child exits 0 only if it got a handle and found the name already taken. _exit skips
        // the forked copy's exit handlers.
        _exit(h && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process must see the first";
    CloseHandle(first);
}

TEST(KernelObjects, TickDifferencesSurviveTheWrap)
{
    // The offset is 0xFFFFFFFF minus the current ticks minus 5, so the counter reads about 5 ms
    // before the wrap. After Sleep(20) it has wrapped, yet unsigned subtraction still gives the
    // elapsed time: for example, 0xFFFFFFFA to 0x0000000E is 20.
    corvex::win::testing::SetTickOffset(0xFFFFFFFFu - static_cast<std::uint32_t>(GetTickCount64()) - 5);
    const DWORD before = GetTickCount();
    Sleep(20);
    const DWORD after = GetTickCount();
    EXPECT_LT(after, before) << "the counter wrapped";
    EXPECT_GE(static_cast<DWORD>(after - before), 20u);
    // Reset so later tests read the real clock.
    corvex::win::testing::SetTickOffset(0);
}

// Asks for two pauses and one time-out of select, on a socket nothing
// reaches.
DWORD AskForWaits(LPVOID)
{
    Sleep(5);
    Sleep(10);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // 20000 microseconds is 20 ms. Nothing is sent to the socket, so select must time out and
    // return 0.
    timeval tv{0, 20000};
    const int ready = select(0, &set, nullptr, nullptr, &tv);
    closesocket(s);
    return ready == 0 ? 1 : 0;
}

TEST(KernelObjects, WhatAThreadAskedOfTheTimedWaitsIsItsOwn)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    // Snapshot taken first, because this thread may already have waited in earlier tests (the wrap
    // test's Sleep(20)).
    const corvex::win::testing::AskedWaits before = corvex::win::testing::AskedByThisThread();
    HANDLE t = CreateThread(nullptr, 0, AskForWaits, nullptr, 0, nullptr);
    ASSERT_TRUE(t);
    Sleep(1); // this thread's own, while the other one runs
    ASSERT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
    DWORD timedOut = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &timedOut));
    EXPECT_EQ(timedOut, 1u);

    const corvex::win::testing::AskedWaits theirs = corvex::win::testing::AskedBy(t);
    EXPECT_EQ(theirs.sleeps, 2u);
    // What was asked is counted, not what was measured: 5 + 10 = 15 ms.
    EXPECT_EQ(theirs.sleptMs, 15u);
    EXPECT_EQ(theirs.timedSelects, 1u);
    EXPECT_EQ(theirs.selectMs, 20u);
    const corvex::win::testing::AskedWaits mine = corvex::win::testing::AskedByThisThread();
    EXPECT_EQ(mine.sleeps - before.sleeps, 1u);
    // Only the Sleep(1) made while the other thread ran.
    EXPECT_EQ(mine.sleptMs - before.sleptMs, 1u);
    EXPECT_EQ(mine.timedSelects - before.timedSelects, 0u);

    // A closed handle names no thread.
    EXPECT_TRUE(CloseHandle(t));
    // The counts come back all zero once the handle is closed.
    EXPECT_EQ(corvex::win::testing::AskedBy(t).sleeps, 0u);
    EXPECT_EQ(WSACleanup(), 0);
}

} // namespace

// What the networked NasKESL tests share: the simulated camera, the pages
// that receive the workers' messages, and the shared KESL state reset per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/camera/simcam_fixture.h"
#include "windows/kesl/kesl_state.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/kesl/tests/test_page.h"
#include "windows/platform/handleapi.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/testing.h"

namespace kesl_test {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using namespace std::chrono_literals;

inline auto In(const std::string &kind)
{
    return [kind](const LogEntry &e) { return e.dir == "in" && e.kind == kind; };
}
inline auto AnyIn()
{
    return [](const LogEntry &e) { return e.dir == "in"; };
}

inline std::vector<LogEntry> Requests(const SimCamera &cam)
{
    std::vector<LogEntry> out;
    for (const LogEntry &e : cam.Log())
        if (e.dir == "in") out.push_back(e);
    return out;
}

inline std::vector<std::string> Kinds(const std::vector<LogEntry> &entries)
{
    std::vector<std::string> out;
    for (const LogEntry &e : entries) out.push_back(e.kind);
    return out;
}

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

class KeslRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        corvex::simcam::RequireRig();
        ASSERT_EQ(NasKESL::InitSockets(), 1);
        g_strCameraIp = L"198.18.0.10";
        g_strCameraPassword = L"";
        g_strCameraName = L"Hall";
        g_dwLoginTick = 0;
        g_hKeslWorker = nullptr;
        g_pCameraListPage = &listPage;
        g_pConnectPage = &connectPage;
    }
    void TearDown() override
    {
        JoinWorkers();
        g_pCameraListPage = nullptr;
        g_pConnectPage = nullptr;
        WSACleanup();
    }

    // Starts a worker and pumps this thread's messages until its busy mark
    // is gone (or, for an unmarked worker, until `page` received `message`).
    bool RunWorker(LPTHREAD_START_ROUTINE routine, LPVOID parameter, TestPage &page, UINT message,
                   std::chrono::seconds timeout = 90s, bool markBusy = true)
    {
        started = std::chrono::steady_clock::now();
        if (!StartWorker(routine, parameter, markBusy)) return false;
        return TestPage::PumpUntil(
            [&] { return !page.Of(message).empty() && (!markBusy || g_hKeslWorker.load() == nullptr); }, timeout);
    }
    HANDLE StartWorker(LPTHREAD_START_ROUTINE routine, LPVOID parameter, bool markBusy = true)
    {
        HANDLE thread = nullptr;
        KeslStartWorker(routine, parameter, markBusy, &thread);
        if (thread) workers.push_back(thread);
        worker = thread;
        return thread;
    }
    // What the worker started last asked of Sleep and select, read once it
    // has ended (pumping: it may still send its last message). The 30 s
    // only end a hang.
    corvex::win::testing::AskedWaits AskedOfTheWorker()
    {
        EXPECT_TRUE(TestPage::PumpUntil([&] { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; }, 30s));
        return corvex::win::testing::AskedBy(worker);
    }
    // Waits for every worker the test started (pumping: a worker may still
    // send its last message).
    void JoinWorkers()
    {
        for (HANDLE thread : workers) {
            EXPECT_TRUE(TestPage::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 120s));
            CloseHandle(thread);
        }
        workers.clear();
        worker = nullptr;
    }
    std::vector<HANDLE> workers;
    HANDLE worker = nullptr; // the one started last, open until JoinWorkers
    double SinceStart(const Received &r) const { return Seconds(r.at - started); }

    TestPage listPage, connectPage, askingPage;
    std::chrono::steady_clock::time_point started;
};

} // namespace kesl_test

/*
 * Records which thread and loop are the main ones, maps each corvex Loop to one NSRunLoop wrapper,
 * and forwards the run-loop calls to that Loop. The main state is built during static
 * initialisation, so the first thread is main until adoptCurrentThreadAsMain replaces the loop and
 * thread id and runs the registered hooks. RunLoopOf keeps wrappers only weakly, so lookups of the
 * same live Loop give the same object; mainRunLoop and each thread's currentRunLoop hold one
 * strongly.
 */
#include "mac/platform/NSRunLoop.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "mac/platform/NSTimer.h"

namespace corvex::macplat {

namespace {

struct MainState {
    std::mutex mutex;
    std::shared_ptr<loop::Loop> loop;
    std::thread::id thread;
    std::vector<void (*)(const std::shared_ptr<loop::Loop> &)> hooks;
    std::map<loop::Loop *, std::weak_ptr<NSRunLoop>> runLoops;
};

MainState &Main() {
    // Made during static initialisation (below), on the process's first
    // thread; never destroyed, as threads may outlive main().
    static MainState &m = [] () -> MainState & {
        auto *s = new MainState;
        s->loop = loop::Loop::CurrentShared();
        s->thread = std::this_thread::get_id();
        return *s;
    }();
    return m;
}
// Calling Main() from a namespace-scope initialiser fixes the main thread before main() runs.
[[maybe_unused]] const bool g_mainKnown = (Main(), true);

} // namespace

std::shared_ptr<loop::Loop> MainLoop() {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    return m.loop;
}

std::thread::id MainThreadId() {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    return m.thread;
}

bool OnMainThread() {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    return m.thread == std::this_thread::get_id();
}

void OnMainLoopChange(void (*hook)(const std::shared_ptr<loop::Loop> &loop)) {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    m.hooks.push_back(hook);
}

namespace {
std::shared_ptr<NSRunLoop> RunLoopOf(const std::shared_ptr<loop::Loop> &l) {
    auto &m = Main();
    std::lock_guard lock(m.mutex);
    auto &weak = m.runLoops[l.get()];
    auto r = weak.lock();
    if (!r) {
        r = std::make_shared<NSRunLoop>(l);
        weak = r;
    }
    // Forget the loops that have gone.
    for (auto it = m.runLoops.begin(); it != m.runLoops.end();)
        it = it->second.expired() && it->first != l.get() ? m.runLoops.erase(it) : std::next(it);
    return r;
}
} // namespace

} // namespace corvex::macplat

using corvex::macplat::Main;

std::shared_ptr<NSRunLoop> NSRunLoop::currentRunLoop() {
    // Each thread keeps its run loop object while it lives.
    thread_local std::shared_ptr<NSRunLoop> mine;
    if (!mine) mine = corvex::macplat::RunLoopOf(corvex::loop::Loop::CurrentShared());
    return mine;
}

std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop() {
    static std::mutex mutex;
    static auto &kept = *new std::shared_ptr<NSRunLoop>;
    auto r = corvex::macplat::RunLoopOf(corvex::macplat::MainLoop());
    std::lock_guard lock(mutex);
    kept = r;
    return r;
}

void NSRunLoop::adoptCurrentThreadAsMain() {
    auto l = corvex::loop::Loop::CurrentShared();
    std::vector<void (*)(const std::shared_ptr<corvex::loop::Loop> &)> hooks;
    {
        auto &m = Main();
        std::lock_guard lock(m.mutex);
        m.loop = l;
        m.thread = std::this_thread::get_id();
        hooks = m.hooks;
    }
    // The hooks run after the mutex is released, so a hook may call MainLoop or OnMainThread
    // without deadlock.
    for (auto hook : hooks) hook(l);
}

void NSRunLoop::run() { loop_->Run(); }

void NSRunLoop::runUntilDate(const NSDate &limit) {
    loop_->RunUntil([] { return false; }, limit.steadyTime());
}

BOOL NSRunLoop::runModeBeforeDate(const NSString &, const NSDate &limit) {
    auto wait = limit.steadyTime() - corvex::loop::Clock::now();
    // A date already past gives a zero wait, so the turn does not block: a limit 2 s ago gives -2
    // s, which is clamped to zero.
    loop_->RunOnce(std::max(wait, corvex::loop::Clock::duration::zero()));
    return YES;
}

void NSRunLoop::stop() { loop_->Quit(0); }

void NSRunLoop::addTimerForMode(const std::shared_ptr<NSTimer> &timer, const NSString &) {
    if (timer) timer->scheduleOn(loop_);
}

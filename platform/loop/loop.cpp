/*
 * Implements per-thread event loops: each thread gets a Loop through a thread_local holder, one
 * loop at a time drives a display, and display events reach the loop that owns their window as
 * tasks forwarded into its queue. Process-wide tables (display holder, event handler, window
 * owners, open fences, loops wanting the display) sit in Globals under one mutex, while each
 * loop's queues, timers and hooks sit in its State under its own mutex; the code takes these locks
 * one after the other. Settle injects a fence event; the display loop fans it out as tickets to
 * the owner loops, and each ticket answers its Fence when destroyed, after that loop's present
 * phase or when the loop drops it. When a thread ends, its holder runs LoopAccess::End, which
 * marks the loop dead, gives up any display claim and wakes loops that want the display.
 */
#include "platform/loop/loop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace corvex::loop {

namespace {

// Most display events handled in one turn, so that posted work and timers
// are not starved by a flood of input.
constexpr int kMaxEventsPerTurn = 64;

// One settle barrier: how many loops still have to answer.
struct Fence {
    std::mutex mutex;
    std::condition_variable cv;
    int pending = 1;  // the display loop's own answer

    // Called once per owner loop before that loop's ticket is forwarded; because pending starts at
    // 1 for the display loop's own ticket, owners that answer early cannot bring it to zero before
    // the display loop's turn ends.
    void Add() {
        std::lock_guard lock(mutex);
        ++pending;
    }
    void Answer() {
        {
            std::lock_guard lock(mutex);
            --pending;
        }
        // Notified after unlocking; waiters in Settle recheck pending under the mutex.
        cv.notify_all();
    }
    bool Done() {
        std::lock_guard lock(mutex);
        return pending <= 0;
    }
};

// A fence handed to another loop: answered when that loop has presented
// after it, or at once when the loop drops it (its thread ended).
struct FenceTicket {
    std::shared_ptr<Fence> fence;
    bool taken = false;
    // taken is set when a live owner has swapped this ticket for one in its own fence list, so the
    // fence is answered once; a ticket whose forwarded task is dropped or never runs answers when
    // its last copy goes.
    ~FenceTicket() {
        if (!taken) fence->Answer();
    }
};

// Process-wide tables. Never destroyed: threads that outlive main may still
// post or end their loops while the process exits.
struct Globals {
    std::mutex mutex;
    std::weak_ptr<Loop> displayLoop;
    // The display that displayLoop drives, set with it: a fence goes to it
    // even while the claiming loop has not taken it into its own state yet.
    display::Display *driven = nullptr;
    // Held as a shared_ptr to const so callers copy it under the mutex and call it unlocked; a
    // running handler stays alive even if SetEventHandler swaps in another.
    std::shared_ptr<const EventHandler> handler;
    // Weak so a window's owner is not kept alive by the table; HandleEvent erases expired entries
    // it meets.
    std::map<display::WindowId, std::weak_ptr<Loop>> owners;
    // Open Settle calls by token; Settle erases its entry when it returns, so a late fence event
    // finds nothing and is ignored.
    std::map<std::uint64_t, std::shared_ptr<Fence>> fences;
    std::uint64_t nextFence = 1;
    std::vector<std::weak_ptr<Loop>> wanting;  // WantDisplay(true)
};
Globals &G() {
    static Globals &g = *new Globals;
    return g;
}

// Shared by timers and hooks; starting at 1 keeps every id nonzero, and it is atomic because
// AddTimer may be called from any thread.
std::atomic<std::uint64_t> g_nextId{1};

// Rounds up so a wait does not end just before a timer is due and waste a turn: 1.2 ms gives 2,
// zero or negative gives 0, and anything over one day is clamped to 86,400,000 ms so it fits an
// int.
int CeilMs(Clock::duration d) {
    if (d <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return ms > 24 * 3600 * 1000 ? 24 * 3600 * 1000 : static_cast<int>(ms);
}

} // namespace

struct Loop::State {
    struct Timer {
        Clock::time_point due;
        Clock::duration interval;
        std::shared_ptr<Task> fn;
    };

    mutable std::mutex mutex;
    std::condition_variable cv;
    std::deque<Task> posted;
    // Events forwarded by the display loop and fence tickets, in order.
    std::deque<Task> forwarded;
    // Kept at 1 or more by SetMaxEventsPerTurn.
    int maxEvents = kMaxEventsPerTurn;
    bool wantsDisplay = false;
    // Null means Display::Get() at claim time.
    display::Display *wanted = nullptr;
    // Set by WakeLocked so the next RunOnce does not wait; cleared by RunOnce once the turn has
    // started.
    bool woken = false;
    bool sleeping = false;  // the display loop waits for the display
    // False after End; Post, Forward and AddTimer then refuse work.
    bool alive = true;
    bool quit = false;
    int quitCode = 0;
    display::Display *display = nullptr;  // set on the display loop
    std::map<TimerId, Timer> timers;
    // A vector keeps hooks in the order added; each callable is a shared_ptr so a copy can run
    // while the hook removes itself.
    std::vector<std::pair<HookId, std::shared_ptr<Task>>> hooks;
    // Loop thread only: fences to answer after this turn's present phase.
    std::vector<std::shared_ptr<FenceTicket>> fences;

    // Wakes the loop's wait (lock held).
    void WakeLocked() {
        woken = true;
        cv.notify_all();
        // One display wake per wait is enough (the SDL queue is bounded).
        if (display && sleeping) {
            sleeping = false;
            display->Wake();
        }
    }
};

// Reaches the loop's private parts from the thread-local holder.
struct LoopAccess {
    // The constructor is private, so make_shared cannot reach it.
    static std::shared_ptr<Loop> Make() { return std::shared_ptr<Loop>(new Loop); }
    // Everything is moved out under the lock and destroyed when this function returns, after both
    // locks are released, so task destructors and fence tickets never run under the loop's mutex.
    static void End(Loop &loop) {
        std::deque<Task> dropped;
        std::map<TimerId, Loop::State::Timer> timers;
        std::vector<std::shared_ptr<FenceTicket>> fences;
        {
            std::lock_guard lock(loop.state_->mutex);
            loop.state_->alive = false;
            loop.state_->display = nullptr;
            dropped.swap(loop.state_->posted);
            // Forwarded entries hold fence tickets; dropping them here answers those fences
            // instead of leaving Settle waiting.
            for (auto &f : loop.state_->forwarded) dropped.push_back(std::move(f));
            loop.state_->forwarded.clear();
            loop.state_->wantsDisplay = false;
            timers.swap(loop.state_->timers);
            fences.swap(loop.state_->fences);
            loop.state_->hooks.clear();
        }
        bool held = false;
        {
            auto &g = G();
            std::lock_guard lock(g.mutex);
            // Only a loop that still holds the claim clears it; another thread may already have
            // taken over.
            if (g.displayLoop.lock().get() == &loop) {
                g.displayLoop.reset();
                g.driven = nullptr;
                held = true;
            }
            std::erase_if(g.wanting, [&](auto &w) {
                auto l = w.lock();
                return !l || l.get() == &loop;
            });
        }
        // Waking happens after the global lock is released, because Wake takes each loop's mutex.
        if (held) WakeWanting(&loop);
        // The dropped tasks, timers and fences go here: a fence answers as
        // its ticket goes.
    }
    static void HandleEvent(Loop &loop, const display::Event &event);
    static void Forward(Loop &owner, Task entry) {
        {
            std::lock_guard lock(owner.state_->mutex);
            // A dead owner drops the entry; a fence ticket in it answers when the entry is
            // destroyed.
            if (!owner.state_->alive) return;
            owner.state_->forwarded.push_back(std::move(entry));
            owner.state_->WakeLocked();
        }
    }
    // Claims the display for a loop that wants it when no other live loop
    // drives it; true when the loop drives it now.
    static bool TryClaim(Loop &loop) {
        display::Display *d;
        {
            std::lock_guard lock(loop.state_->mutex);
            if (loop.state_->display) return true;
            if (!loop.state_->wantsDisplay) return false;
            // The target display is read under the loop's lock and used after that lock is
            // released.
            d = loop.state_->wanted ? loop.state_->wanted : &display::Display::Get();
        }
        {
            auto &g = G();
            std::lock_guard lock(g.mutex);
            auto holder = g.displayLoop.lock();
            // A holder whose thread has ended may still be locked through the weak_ptr, so Alive
            // decides whether the claim can be taken over.
            if (holder && holder.get() != &loop && holder->Alive()) return false;
            g.displayLoop = loop.weak_from_this();
            g.driven = d;
        }
        // Globals already name this loop and display here, so a fence routed in between still
        // reaches the right display.
        std::lock_guard lock(loop.state_->mutex);
        loop.state_->display = d;
        return true;
    }
    // Wakes the loops that want the display, but the one that let it go.
    static void WakeWanting(const Loop *except) {
        std::vector<std::shared_ptr<Loop>> loops;
        {
            auto &g = G();
            std::lock_guard lock(g.mutex);
            for (auto &w : g.wanting)
                if (auto l = w.lock(); l && l.get() != except) loops.push_back(std::move(l));
        }
        for (auto &l : loops) l->Wake();
    }
};

namespace {

struct Holder {
    std::shared_ptr<Loop> loop;
    // Runs at thread exit; other shared_ptrs may keep the Loop object alive afterwards, but it is
    // then dead and accepts no work.
    ~Holder() {
        if (loop) LoopAccess::End(*loop);
    }
};
thread_local Holder t_holder;

} // namespace

// Loops are made only by CurrentShared on the calling thread, so thread_ is the thread that owns
// the loop.
Loop::Loop() : state_(std::make_shared<State>()), thread_(std::this_thread::get_id()) {}

Loop::~Loop() = default;

Loop &Loop::Current() { return *CurrentShared(); }

std::shared_ptr<Loop> Loop::CurrentShared() {
    if (!t_holder.loop) t_holder.loop = LoopAccess::Make();
    return t_holder.loop;
}

std::shared_ptr<Loop> Loop::DisplayLoop() {
    auto &g = G();
    std::lock_guard lock(g.mutex);
    return g.displayLoop.lock();
}

void Loop::ClaimDisplay(display::Display *display) {
    if (!IsCurrent()) {
        std::fprintf(stderr, "corvex::loop: ClaimDisplay from a thread that does not own the loop\n");
        std::abort();
    }
    display::Display *d = display ? display : &display::Display::Get();
    {
        auto &g = G();
        std::lock_guard lock(g.mutex);
        auto holder = g.displayLoop.lock();
        // Same check as TryClaim, but a live second claimant is a fatal error instead of a
        // refusal.
        if (holder && holder.get() != this && holder->Alive()) {
            std::fprintf(stderr, "corvex::loop: a second thread claims the display\n");
            std::abort();
        }
        g.displayLoop = weak_from_this();
        g.driven = d;
    }
    std::lock_guard lock(state_->mutex);
    state_->display = d;
}

void Loop::ReleaseDisplay() {
    bool held = false;
    {
        auto &g = G();
        std::lock_guard lock(g.mutex);
        // Globals change only when this loop is the holder, while the loop's own display is
        // cleared either way.
        if (g.displayLoop.lock().get() == this) {
            g.displayLoop.reset();
            g.driven = nullptr;
            held = true;
        }
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->display = nullptr;
    }
    if (held) LoopAccess::WakeWanting(this);
}

void Loop::WantDisplay(bool want, display::Display *display) {
    if (!IsCurrent()) {
        std::fprintf(stderr, "corvex::loop: WantDisplay from a thread that does not own the loop\n");
        std::abort();
    }
    {
        std::lock_guard lock(state_->mutex);
        // When want is false the display argument is ignored, so repeated give-ups return here.
        if (state_->wantsDisplay == want && (!want || state_->wanted == display)) return;
        state_->wantsDisplay = want;
        state_->wanted = display;
    }
    {
        auto &g = G();
        std::lock_guard lock(g.mutex);
        // Erasing before re-adding keeps at most one entry for this loop and also prunes expired
        // loops.
        std::erase_if(g.wanting, [&](auto &w) {
            auto l = w.lock();
            return !l || l.get() == this;
        });
        if (want) g.wanting.push_back(weak_from_this());
    }
    // Wanting tries to claim at once; giving up releases only a claim this loop actually holds.
    if (want)
        LoopAccess::TryClaim(*this);
    else if (IsDisplayLoop())
        ReleaseDisplay();
}

void Loop::SetMaxEventsPerTurn(int count) {
    std::lock_guard lock(state_->mutex);
    state_->maxEvents = std::max(1, count);
}

bool Loop::IsDisplayLoop() const { return Driven() != nullptr; }

display::Display *Loop::Driven() const {
    std::lock_guard lock(state_->mutex);
    return state_->display;
}

bool Loop::Alive() const {
    std::lock_guard lock(state_->mutex);
    return state_->alive;
}

bool Loop::Post(Task fn) {
    std::lock_guard lock(state_->mutex);
    if (!state_->alive) return false;
    state_->posted.push_back(std::move(fn));
    state_->WakeLocked();
    return true;
}

void Loop::Wake() {
    std::lock_guard lock(state_->mutex);
    state_->WakeLocked();
}

// The id is taken before the alive check, so a dead loop still returns a fresh id that CancelTimer
// will not find. Negative delays and intervals become zero, and a zero interval makes the timer
// fire once.
TimerId Loop::AddTimer(Clock::duration delay, Task fn, Clock::duration interval) {
    TimerId id = g_nextId++;
    std::lock_guard lock(state_->mutex);
    if (!state_->alive) return id;
    state_->timers[id] = {Clock::now() + std::max(delay, Clock::duration::zero()),
                          std::max(interval, Clock::duration::zero()), std::make_shared<Task>(std::move(fn))};
    state_->WakeLocked();
    return id;
}

bool Loop::CancelTimer(TimerId id) {
    // Declared before the lock guard, so the moved-out callable is destroyed after the lock is
    // released.
    std::shared_ptr<Task> fn;  // released outside the lock
    std::lock_guard lock(state_->mutex);
    auto it = state_->timers.find(id);
    if (it == state_->timers.end()) return false;
    fn = std::move(it->second.fn);
    state_->timers.erase(it);
    return true;
}

std::size_t Loop::TimerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->timers.size();
}

void Loop::Quit(int code) {
    std::lock_guard lock(state_->mutex);
    state_->quit = true;
    state_->quitCode = code;
    state_->WakeLocked();
}

bool Loop::Quitting() const {
    std::lock_guard lock(state_->mutex);
    return state_->quit;
}

void LoopAccess::HandleEvent(Loop &loop, const display::Event &event) {
    auto &g = G();
    if (event.type == display::EventType::Fence) {
        std::shared_ptr<Fence> fence;
        std::vector<std::shared_ptr<Loop>> others;
        {
            std::lock_guard lock(g.mutex);
            auto it = g.fences.find(event.fence);
            if (it == g.fences.end()) return;  // its Settle has given up
            fence = it->second;
            // A loop that owns several windows gets one ticket, not one per window.
            std::set<Loop *> seen;
            for (auto &[window, weak] : g.owners) {
                auto owner = weak.lock();
                if (owner && owner.get() != &loop && seen.insert(owner.get()).second) others.push_back(owner);
            }
        }
        // Every other owner answers once it has handled what was forwarded
        // to it before the fence and presented.
        for (auto &owner : others) {
            fence->Add();
            auto ticket = std::make_shared<FenceTicket>();
            ticket->fence = fence;
            std::weak_ptr<Loop> weakOwner = owner;
            // Forwarded entries run in order, so the owner handles every event forwarded before
            // the fence first; its new ticket then waits in its fence list until the end of that
            // turn, after its present phase. The list is touched without the lock because this
            // runs on the owner's thread.
            LoopAccess::Forward(*owner, [ticket, weakOwner] {
                if (auto o = weakOwner.lock()) {
                    ticket->taken = true;
                    auto mine = std::make_shared<FenceTicket>();
                    mine->fence = ticket->fence;
                    o->state_->fences.push_back(std::move(mine));
                }
            });
        }
        // The display loop's own ticket accounts for the pending count of 1 that Fence starts
        // with.
        auto mine = std::make_shared<FenceTicket>();
        mine->fence = fence;
        loop.state_->fences.push_back(std::move(mine));
        return;
    }
    std::shared_ptr<Loop> owner;
    bool owned = false;
    std::shared_ptr<const EventHandler> handler;
    {
        std::lock_guard lock(g.mutex);
        auto it = g.owners.find(event.window);
        if (it != g.owners.end()) {
            owned = true;
            owner = it->second.lock();
            if (!owner) g.owners.erase(it);
        }
        handler = g.handler;
    }
    // The window's owner is gone, so the event is dropped rather than handled by the display loop.
    if (owned && !owner) return;  // its thread has ended
    if (owner && owner.get() != &loop) {
        // The handler is read when the owner runs the task, not now, so the owner uses the handler
        // current at that time.
        LoopAccess::Forward(*owner, [event] {
            std::shared_ptr<const EventHandler> h;
            {
                auto &gl = G();
                std::lock_guard lock(gl.mutex);
                h = gl.handler;
            }
            if (h && *h) (*h)(event);
        });
        return;
    }
    if (handler && *handler) (*handler)(event);
}

bool Loop::RunOnce(std::optional<Clock::duration> timeout) {
    if (!IsCurrent()) {
        std::fprintf(stderr, "corvex::loop: RunOnce from a thread that does not own the loop\n");
        std::abort();
    }
    State &s = *state_;
    // Called every turn so a loop that wants the display takes it over once the previous holder is
    // gone.
    LoopAccess::TryClaim(*this);
    bool did = false;
    Clock::time_point now = Clock::now();
    Clock::time_point until = timeout ? now + *timeout : Clock::time_point::max();
    display::Display *display = nullptr;
    int budget;
    {
        std::unique_lock lock(s.mutex);
        display = s.display;
        budget = s.maxEvents;
        // Queued work or a wake means no waiting this turn; the timer loop below further caps
        // until at the earliest due time.
        if (!s.posted.empty() || !s.forwarded.empty() || s.quit || s.woken) until = now;
        for (auto &[id, t] : s.timers) until = std::min(until, t.due);
        if (display) {
            // The display loop does not wait on the condition variable; its wait happens in
            // WaitEvent, and sleeping tells WakeLocked to wake the display.
            s.sleeping = until > now;
        } else if (until > now && !s.woken) {
            auto ready = [&] { return !s.posted.empty() || !s.forwarded.empty() || s.woken || s.quit; };
            if (until == Clock::time_point::max())
                s.cv.wait(lock, ready);
            else
                s.cv.wait_until(lock, until, ready);
        }
        if (!display) s.woken = false;
    }

    // 1-2. Events forwarded to this loop, then the display's own.
    for (; budget > 0; --budget) {
        Task entry;
        {
            std::lock_guard lock(s.mutex);
            if (s.forwarded.empty()) break;
            entry = std::move(s.forwarded.front());
            s.forwarded.pop_front();
        }
        if (entry) entry();
        did = true;
    }
    if (display) {
        display::Event event;
        bool got = false;
        if (budget > 0) {
            // Wait 0 ms when work was done or is ready, -1 for no limit, else up to the nearest
            // deadline rounded up: a timer due in 2.3 ms gives 3.
            int ms = did || until == now ? 0 : until == Clock::time_point::max() ? -1 : CeilMs(until - now);
            got = display->WaitEvent(event, ms);
        }
        while (got) {
            LoopAccess::HandleEvent(*this, event);
            did = true;
            // A key press and the text it typed (queued with it) are handled
            // in one turn: a layer that holds a press back for its text
            // never presents in between.
            if (--budget <= 0 && event.type != display::EventType::KeyDown) break;
            event = display::Event{};
            got = display->WaitEvent(event, 0);
        }
        std::lock_guard lock(s.mutex);
        s.woken = false;
        s.sleeping = false;
    }

    // 3. Posted work queued so far, one task at a time.
    std::size_t count;
    {
        std::lock_guard lock(s.mutex);
        // Only tasks queued before this phase run; a task that posts more leaves them for the next
        // turn, and the empty check covers a nested loop that drained the queue.
        count = s.posted.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        Task task;
        {
            std::lock_guard lock(s.mutex);
            if (s.posted.empty()) break;
            task = std::move(s.posted.front());
            s.posted.pop_front();
        }
        if (task) task();
        did = true;
    }

    // 4. Timers due now, earliest first. A repeating timer is set again
    // before its callback, so it fires once per turn at most.
    now = Clock::now();
    for (;;) {
        std::shared_ptr<Task> fn;
        {
            std::lock_guard lock(s.mutex);
            auto next = s.timers.end();
            for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
                if (it->second.due <= now && (next == s.timers.end() || it->second.due < next->second.due)) next = it;
            if (next == s.timers.end()) break;
            fn = next->second.fn;
            if (next->second.interval > Clock::duration::zero()) {
                next->second.due += next->second.interval;
                // A late repeating timer fires once: with an interval of 10 ms, due at 100 and now
                // at 135, due becomes 110, which is still past, so it is set to 145.
                if (next->second.due <= now) next->second.due = now + next->second.interval;
            } else {
                s.timers.erase(next);
            }
        }
        // The shared_ptr copy keeps the callable alive even if it cancels its own timer while
        // running.
        if (fn && *fn) (*fn)();
        did = true;
    }

    // 5. Present phase.
    std::vector<std::pair<HookId, std::shared_ptr<Task>>> hooks;
    {
        std::lock_guard lock(s.mutex);
        // The copy fixes which hooks this turn may run; hooks added during the phase wait for the
        // next turn.
        hooks = s.hooks;
    }
    for (auto &entry : hooks) {
        HookId id = entry.first;
        bool still;
        {
            std::lock_guard lock(s.mutex);
            // A hook removed by an earlier hook in this turn is skipped.
            still = std::any_of(s.hooks.begin(), s.hooks.end(), [id](auto &h) { return h.first == id; });
        }
        if (still && *entry.second) (*entry.second)();
    }

    // 6. Settle fences seen in this turn.
    std::vector<std::shared_ptr<FenceTicket>> fences;
    // Only the loop's thread touches fences, so no lock is needed; clearing destroys the tickets,
    // which answers their fences after the present phase.
    fences.swap(s.fences);
    fences.clear();  // each ticket answers as it goes
    return did;
}

int Loop::Run() {
    ++depth_;
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->quit) break;
        }
        RunOnce();
    }
    --depth_;
    std::lock_guard lock(state_->mutex);
    // Clearing the request lets a later Run on this loop start again.
    state_->quit = false;
    return state_->quitCode;
}

bool Loop::RunUntil(const std::function<bool()> &done, std::optional<Clock::time_point> deadline) {
    ++depth_;
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (Quitting()) break;
        Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline) break;
        // The remaining time to the deadline is recomputed each turn, so a turn never waits past
        // it.
        RunOnce(deadline ? std::optional<Clock::duration>(*deadline - now) : std::nullopt);
    }
    --depth_;
    return result;
}

HookId Loop::AddPresentHook(Task hook) {
    HookId id = g_nextId++;
    std::lock_guard lock(state_->mutex);
    state_->hooks.emplace_back(id, std::make_shared<Task>(std::move(hook)));
    return id;
}

void Loop::RemovePresentHook(HookId id) {
    // Declared before the lock guard, so the hook's callable is destroyed after the lock is
    // released.
    std::shared_ptr<Task> gone;  // released outside the lock
    std::lock_guard lock(state_->mutex);
    auto &h = state_->hooks;
    auto it = std::find_if(h.begin(), h.end(), [&](auto &p) { return p.first == id; });
    if (it == h.end()) return;
    gone = std::move(it->second);
    h.erase(it);
}

void Loop::SetEventHandler(EventHandler handler) {
    auto h = std::make_shared<const EventHandler>(std::move(handler));
    auto &g = G();
    std::lock_guard lock(g.mutex);
    // After the swap, h holds the old handler, which is released after the lock; calls already
    // running keep their own copies.
    g.handler.swap(h);
}

void Loop::SetWindowOwner(display::WindowId window, const std::shared_ptr<Loop> &owner) {
    auto &g = G();
    std::lock_guard lock(g.mutex);
    if (owner)
        g.owners[window] = owner;
    else
        g.owners.erase(window);
}

std::shared_ptr<Loop> Loop::WindowOwner(display::WindowId window) {
    auto &g = G();
    std::lock_guard lock(g.mutex);
    auto it = g.owners.find(window);
    return it == g.owners.end() ? nullptr : it->second.lock();
}

bool Loop::Settle(Clock::time_point deadline) {
    auto &g = G();
    display::Display *display;
    {
        std::lock_guard lock(g.mutex);
        // The display is taken only while a display loop exists; otherwise Display::Get() is used.
        display = g.displayLoop.lock() ? g.driven : nullptr;
    }
    if (!display) display = &display::Display::Get();

    auto fence = std::make_shared<Fence>();
    std::uint64_t token;
    bool pumpHere = false;
    {
        std::lock_guard lock(g.mutex);
        token = g.nextFence++;
        g.fences[token] = fence;
        // A loop that has to answer cannot wait for itself: it runs turns.
        if (auto mine = t_holder.loop) {
            if (g.displayLoop.lock() == mine) pumpHere = true;
            for (auto &[window, weak] : g.owners)
                if (weak.lock() == mine) pumpHere = true;
        }
    }
    // A display that cannot take the fence makes Settle return false at once.
    bool ok = display->InjectFence(token);
    if (ok) {
        if (pumpHere) {
            ok = t_holder.loop->RunUntil([&] { return fence->Done(); }, deadline);
        } else {
            std::unique_lock lock(fence->mutex);
            ok = fence->cv.wait_until(lock, deadline, [&] { return fence->pending <= 0; });
        }
    }
    std::lock_guard lock(g.mutex);
    // Erasing the token makes HandleEvent ignore the fence if it arrives after this call has given
    // up.
    g.fences.erase(token);
    return ok;
}

bool PostToDisplay(Task fn) {
    // The loop is looked up on each call, so the task goes to whichever loop holds the display at
    // that moment.
    auto loop = Loop::DisplayLoop();
    return loop && loop->Post(std::move(fn));
}

} // namespace corvex::loop

// The event loop that both platform layers stand on.
//
// Every thread that runs a loop has one Loop object (Loop::Current()). One of
// them is the display loop: the loop of the one thread that drives the
// display (waits for its events). Claiming the display from a second thread
// while another holds it is a programming error and stops the process.
//
// A loop turn does, in this order:
//   1. waits (up to the caller's time-out, never past the next timer) for a
//      display event (display loop), posted work or a wake;
//   2. display events: each is handed to the event handler on the thread of
//      the loop that owns the event's window (SetWindowOwner); the display
//      loop forwards an event to the owner's own event queue, so the owner
//      sees its window's events in the order the display gave them, in the
//      event phase of its turns;
//   3. posted work: the tasks queued when this phase starts, FIFO;
//   4. timers that are due, earliest first;
//   5. the present phase: the present hooks, in the order they were added
//      (the layers present their dirty windows here);
//   6. settle fences seen in this turn are answered (see Settle()).
// Events, tasks and timers are taken one at a time, so a handler may run a
// nested loop (RunUntil, a modal loop) and the nested loop goes on with
// whatever is still queued: posted work, timers, display events and presents.
//
// Thread rules: Post, Wake, AddTimer, CancelTimer, Quit, SetWindowOwner and
// Settle are safe from any thread. RunOnce, Run, RunUntil, the present hooks
// and ClaimDisplay belong to the loop's own thread. Callbacks run on the
// loop's thread, never under a lock of the loop: they may post, add and
// cancel timers (their own included), and run nested loops.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/display/display.h"

namespace corvex::loop {

using Clock = std::chrono::steady_clock;
using Task = std::function<void()>;
using TimerId = std::uint64_t;  // never 0
using HookId = std::uint64_t;   // never 0
using EventHandler = std::function<void(const display::Event &)>;

class Loop : public std::enable_shared_from_this<Loop> {
public:
    // The calling thread's loop, made on first use; it lives as long as the
    // thread or the last shared_ptr to it. Posting to a loop whose thread
    // has ended drops the task.
    static Loop &Current();
    static std::shared_ptr<Loop> CurrentShared();
    // The display loop; null when no thread has claimed the display.
    static std::shared_ptr<Loop> DisplayLoop();

    ~Loop();
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    // Makes this (the calling thread's) loop the display loop, driving the
    // given display (Display::Get() when null). Claiming again from the same
    // thread does nothing; from another thread while the claim holds it stops
    // the process. The claim ends with ReleaseDisplay() or the thread.
    void ClaimDisplay(display::Display *display = nullptr);
    void ReleaseDisplay();
    // For layers whose threads each show their own windows: while want
    // holds, this loop claims the display at the start of a turn when no
    // other live loop drives it. Giving the want up releases a claim this
    // loop holds, and every other loop that wants the display is woken to
    // take it over (as when the driving thread ends).
    void WantDisplay(bool want, display::Display *display = nullptr);
    bool IsDisplayLoop() const;
    // The display this loop drives; null unless it is the display loop.
    display::Display *Driven() const;

    std::thread::id Thread() const { return thread_; }
    bool IsCurrent() const { return std::this_thread::get_id() == thread_; }
    // False once the loop's thread has ended.
    bool Alive() const;

    // ---- any thread ----------------------------------------------------
    // Queues fn to run on the loop's thread, FIFO, and wakes the loop.
    // False (fn dropped) when the loop's thread has ended.
    bool Post(Task fn);
    // Ends the loop's current wait without giving it work.
    void Wake();
    // Runs fn on the loop's thread after delay, once, or every interval
    // when interval is positive. A timer that is late fires once, not once
    // per missed period.
    TimerId AddTimer(Clock::duration delay, Task fn, Clock::duration interval = Clock::duration::zero());
    // True when the timer was still there. From inside the timer's own
    // callback it stops the repeats.
    bool CancelTimer(TimerId id);
    // How many timers the loop holds: added, and neither cancelled nor (when
    // once) fired. For tests that show a timer is gone.
    std::size_t TimerCount() const;
    // Ends Run(): the innermost RunUntil returns false, then each enclosing
    // one, then Run() returns the code.
    void Quit(int code = 0);

    // ---- the loop's own thread ------------------------------------------
    // One turn; waits at most timeout (zero: only what is ready now; no
    // value: without limit). True when it handled an event, a task or a
    // timer.
    bool RunOnce(std::optional<Clock::duration> timeout = std::nullopt);
    // Turns until Quit(); returns its code and clears the quit request.
    int Run();
    // Nested run: turns until done() holds (checked before each turn and
    // after it), Quit() is called (false; the quit request stays for the
    // enclosing runs), or the deadline passes (false). Whatever makes done()
    // true from another thread must also wake the loop (Post or Wake).
    bool RunUntil(const std::function<bool()> &done,
                  std::optional<Clock::time_point> deadline = std::nullopt);
    // How many display events (and events forwarded from the display loop)
    // one turn handles at most; a layer that turns input into queued
    // messages asks for 1, so that each event's messages are handled before
    // the next event is routed. A settle fence counts as one.
    void SetMaxEventsPerTurn(int count);

    // How many Run/RunUntil calls are active on this loop.
    int Depth() const { return depth_; }
    bool Quitting() const;

    // Present phase hooks of this loop, run in the order they were added.
    HookId AddPresentHook(Task hook);
    void RemovePresentHook(HookId id);

    // ---- display events (process-wide) ----------------------------------
    // The handler for display events, called on the thread of the loop that
    // owns the event's window (the display loop for windows nobody owns).
    static void SetEventHandler(EventHandler handler);
    // Events of the window go to the loop; null gives them back to the
    // display loop. An owner whose thread has ended gets nothing: its
    // windows' events are dropped.
    static void SetWindowOwner(display::WindowId window, const std::shared_ptr<Loop> &owner);
    static std::shared_ptr<Loop> WindowOwner(display::WindowId window);

    // Barrier for tests: returns true once every input event handed to the
    // display before the call has been handled (on the loop that owns its
    // window) and the present phase of those loops has run after it; false
    // at the deadline. It sends a fence through the display's own event
    // queue (Display::InjectFence; the display loop's display, else
    // Display::Get()), so it needs a display loop that runs turns. Called on
    // the display loop's thread or an owner's, it runs that loop's turns
    // (a nested run) until the fence is through; elsewhere it only waits.
    static bool Settle(Clock::time_point deadline);
    static bool Settle(Clock::duration timeout) { return Settle(Clock::now() + timeout); }

private:
    Loop();
    struct State;
    friend struct LoopAccess;
    std::shared_ptr<State> state_;
    std::thread::id thread_;
    int depth_ = 0;
};

// Shorthand for Loop::Current().Post(fn) etc. on the display loop: false
// when there is no display loop.
bool PostToDisplay(Task fn);

} // namespace corvex::loop

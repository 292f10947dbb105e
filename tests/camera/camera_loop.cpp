/*
 * Runs a single-threaded poll loop over an eventfd, the watched descriptors and a timer queue.
 * Signals and other threads wake it through that same eventfd. Each pass of Run fires the due
 * timers, computes a poll timeout and polls. It then drains work posted under postMutex_, hands a
 * pending SIGUSR1 to its handler and calls the handlers of readable descriptors. timers_ owns each
 * timer's handler by id while timerOrder_ orders ids by due time, so Cancel only needs timers_.
 * The signal state is process-wide: the most recently constructed Loop receives the signal
 * wakeups.
 */
#include "tests/camera/camera_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace corvex::simcam {

namespace {
// Holds the last termination signal number; any nonzero value ends Run at its next loop test.
std::atomic<int> g_signalled{0};
std::atomic<bool> g_userSignal{false};
// Set by the constructor and reset by the destructor, so the handler stops writing to the eventfd
// once the loop is destroyed.
int g_signalWakeFd = -1;

// Limited to atomic stores and write, which are async-signal-safe; SIGUSR1 is kept apart so it
// wakes the loop without ending it.
void OnSignal(int sig)
{
    if (sig == SIGUSR1) g_userSignal = true;
    else g_signalled = sig;
    std::uint64_t one = 1;
    if (g_signalWakeFd >= 0) (void)!write(g_signalWakeFd, &one, sizeof one);
}
} // namespace

Loop::Loop()
{
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    g_signalWakeFd = wakeFd_;
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);
    // A write to a closed peer then fails with EPIPE instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
}

Loop::~Loop()
{
    g_signalWakeFd = -1;
    if (wakeFd_ >= 0) close(wakeFd_);
}

void Loop::Watch(int fd, Handler onReadable)
{
    watched_[fd] = std::move(onReadable);
}

void Loop::OnUserSignal(Handler fn)
{
    onUserSignal_ = std::move(fn);
}

void Loop::Unwatch(int fd)
{
    watched_.erase(fd);
}

std::uint64_t Loop::After(std::chrono::milliseconds delay, Handler fn)
{
    auto due = Clock::now() + delay;
    std::uint64_t id = nextTimer_++;
    timers_.emplace(id, std::make_pair(due, std::move(fn)));
    // A multimap keeps every timer with the same due time, and timers with equal times fire in the
    // order they were added.
    timerOrder_.emplace(due, id);
    return id;
}

void Loop::Cancel(std::uint64_t id)
{
    timers_.erase(id); // its entry in timerOrder_ is skipped when due
}

void Loop::Post(Handler fn)
{
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.push_back(std::move(fn));
    }
    Wake();
}

void Loop::Wake()
{
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
}

void Loop::Stop()
{
    stop_ = true;
    Wake();
}

void Loop::Run()
{
    const pid_t parent = getppid();
    while (!stop_ && !g_signalled) {
        // Due timers first, in order; a timer may add timers.
        for (;;) {
            auto now = Clock::now();
            auto first = timerOrder_.begin();
            if (first == timerOrder_.end() || first->first > now) break;
            std::uint64_t id = first->second;
            // Erased before the handler runs, so a handler that adds or cancels timers cannot
            // invalidate this iterator.
            timerOrder_.erase(first);
            auto it = timers_.find(id);
            // A cancelled timer leaves this stale entry behind, and it is dropped here without a
            // call.
            if (it == timers_.end()) continue;
            Handler fn = std::move(it->second.second);
            timers_.erase(it);
            fn();
        }
        // At most 500 ms without a look at the parent: a camera whose starter
        // died (a killed test) ends itself.
        int timeout = 500;
        if (!timerOrder_.empty()) {
            // For example, a timer due in 30.4 ms truncates to 30, plus 1 gives 31, so poll does
            // not return just before the timer is due; an overdue timer gives 0.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(timerOrder_.begin()->first -
                                                                              Clock::now()).count() + 1;
            if (wait < timeout) timeout = wait < 0 ? 0 : static_cast<int>(wait);
        }
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        for (const auto &[fd, h] : watched_) fds.push_back({fd, POLLIN, 0});
        int n = poll(fds.data(), fds.size(), timeout);
        // A changed parent pid means the starter died and the process was reparented, so the loop
        // ends even with work still pending.
        if (getppid() != parent) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Reading resets the eventfd counter, so many Wake calls cost a single pass; work posted
        // while this batch runs sets the eventfd again and waits for the next pass.
        if (fds[0].revents) {
            std::uint64_t v;
            (void)!read(wakeFd_, &v, sizeof v);
            std::vector<Handler> work;
            {
                std::lock_guard<std::mutex> lock(postMutex_);
                work.swap(posted_);
            }
            for (auto &fn : work) fn();
        }
        // The signal wakes the loop through the same eventfd.
        if (g_userSignal.exchange(false) && onUserSignal_) onUserSignal_();
        // Index 0 is the eventfd; a descriptor that an earlier handler unwatched in this pass
        // fails the find and is skipped.
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
            auto it = watched_.find(fds[i].fd);
            if (it == watched_.end()) continue;
            Handler h = it->second; // a handler may unwatch itself
            h();
        }
    }
}

} // namespace corvex::simcam

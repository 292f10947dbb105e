// The simulated camera's event loop: one thread waits on every server socket
// and timer. Other threads hand work to it with Post.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace corvex::simcam {

class Loop {
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void()>;

    Loop();
    ~Loop();
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    // Calls onReadable on the loop thread whenever fd is readable.
    void Watch(int fd, Handler onReadable);
    void Unwatch(int fd);
    // Calls fn on the loop thread after the delay; returns an id for Cancel.
    std::uint64_t After(std::chrono::milliseconds delay, Handler fn);
    void Cancel(std::uint64_t id);
    // Runs fn on the loop thread soon; safe from any thread.
    void Post(Handler fn);

    // Calls fn on the loop thread for each SIGUSR1 (the test's "stop
    // repeating"); the signal never ends the loop.
    void OnUserSignal(Handler fn);

    // Runs until Stop, a termination signal, or the parent process is gone.
    void Run();
    void Stop();

private:
    void Wake();
    int wakeFd_ = -1;
    bool stop_ = false;
    Handler onUserSignal_;
    std::map<int, Handler> watched_;
    std::multimap<Clock::time_point, std::uint64_t> timerOrder_;
    std::map<std::uint64_t, std::pair<Clock::time_point, Handler>> timers_;
    std::uint64_t nextTimer_ = 1;
    std::mutex postMutex_;
    std::vector<Handler> posted_;
};

} // namespace corvex::simcam

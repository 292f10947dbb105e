/*
 * Implements dispatch queues on top of the platform loops. The main queue keeps its blocks in a
 * mutex-guarded deque and posts one main-loop task per block, and each task runs the oldest block.
 * A serial queue starts a detached worker thread when a block arrives while it is idle, and that
 * worker drains the deque and exits once it is empty. dispatch_after arms a timer on a separate
 * timer thread, which hands the block to the queue's Async when the timer fires. dispatch_sync
 * queues a wrapper and waits on a condition variable.
 */
#include "mac/platform/dispatch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "mac/platform/NSRunLoop.h"
#include "platform/loop/loop.h"

using corvex::loop::Clock;
using corvex::loop::Loop;

// Queues differ only in how Async schedules a block and in whether the caller is already on the
// queue's thread, which dispatch_sync needs to know.
struct dispatch_queue_s {
    virtual ~dispatch_queue_s() = default;
    virtual void Async(dispatch_block_t block) = 0;
    virtual bool OnOwnThread() const = 0;
    std::string label;
};

namespace {

// The main queue: its blocks wait here; each dispatch_async posts one task
// to the main loop that runs the oldest block. A task that finds itself off
// the main thread (the main thread moved) leaves the block for the new main
// loop, which gets one task per waiting block.
class MainQueue final : public dispatch_queue_s {
public:
    MainQueue() {
        label = "com.apple.main-thread";
        // The callback reaches the queue through The() rather than capturing this, so it relies on
        // this object being the single instance that The() returns.
        corvex::macplat::OnMainLoopChange([](const std::shared_ptr<Loop> &loop) { The().Moved(loop); });
    }
    static MainQueue &The();

    void Async(dispatch_block_t block) override {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        // The task pops whatever block is oldest, not necessarily this one, so order stays FIFO
        // even when tasks and blocks are paired loosely.
        corvex::macplat::MainLoop()->Post([] { The().RunOne(); });
    }
    bool OnOwnThread() const override { return corvex::macplat::OnMainThread(); }

private:
    void RunOne() {
        // The block is left queued when this runs off the main thread, for one of the tasks that
        // Moved posts on the new loop.
        if (!corvex::macplat::OnMainThread()) return;
        dispatch_block_t block;
        {
            std::lock_guard lock(mutex_);
            // Surplus tasks can occur (for example, tasks Moved posts for blocks that older tasks
            // then run), and they simply find the deque empty.
            if (blocks_.empty()) return;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        // The block runs outside the lock, so it may queue more blocks on the main queue without
        // deadlocking.
        if (block) block();
    }
    void Moved(const std::shared_ptr<Loop> &loop) {
        std::size_t waiting;
        {
            std::lock_guard lock(mutex_);
            waiting = blocks_.size();
        }
        for (std::size_t i = 0; i < waiting; ++i) loop->Post([] { The().RunOne(); });
    }

    std::mutex mutex_;
    std::deque<dispatch_block_t> blocks_;
};

MainQueue &MainQueue::The() {
    // The queue is heap-allocated and never deleted, so no static destructor can tear it down
    // under a late task or Async.
    static MainQueue &q = *new MainQueue;  // blocks may be queued while the process exits
    return q;
}

// A serial queue: a detached worker drains it while it has blocks.
class SerialQueue final : public dispatch_queue_s, public std::enable_shared_from_this<SerialQueue> {
public:
    void Async(dispatch_block_t block) override {
        bool start = false;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
            // running_ is checked and set under the lock, so concurrent Asyncs on an idle queue
            // start exactly one worker.
            if (!running_) running_ = start = true;
        }
        // The worker holds a shared_ptr to the queue, so the queue outlives every handle dropped
        // while blocks are still draining.
        if (start) std::thread([self = shared_from_this()] { self->Drain(); }).detach();
    }
    bool OnOwnThread() const override {
        std::lock_guard lock(mutex_);
        return running_ && worker_ == std::this_thread::get_id();
    }

private:
    void Drain() {
        {
            std::lock_guard lock(mutex_);
            worker_ = std::this_thread::get_id();
        }
        for (;;) {
            dispatch_block_t block;
            {
                std::lock_guard lock(mutex_);
                if (blocks_.empty()) {
                    // Clearing running_ in the same critical section as the empty check means an
                    // Async arriving just after sees an idle queue and starts a new worker, so no
                    // block is stranded.
                    running_ = false;
                    worker_ = {};
                    return;
                }
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            if (block) block();
        }
    }

    mutable std::mutex mutex_;
    std::deque<dispatch_block_t> blocks_;
    bool running_ = false;
    std::thread::id worker_;
};

// The thread whose loop keeps the dispatch_after timers.
std::shared_ptr<Loop> TimerLoop() {
    // Function-local static initialisation is thread-safe, so only one timer thread is ever
    // started. The caller blocks until that thread has published its own loop. Handover is shared
    // because the thread keeps using it after this lambda returns.
    static std::shared_ptr<Loop> &loop = *[] {
        struct Handover {
            std::mutex mutex;
            std::condition_variable cv;
            std::shared_ptr<Loop> loop;
        };
        auto h = std::make_shared<Handover>();
        std::thread([h] {
            auto mine = Loop::CurrentShared();
            {
                std::lock_guard lock(h->mutex);
                h->loop = mine;
            }
            h->cv.notify_all();
            mine->Run();
        }).detach();
        std::unique_lock lock(h->mutex);
        h->cv.wait(lock, [&] { return h->loop != nullptr; });
        return new std::shared_ptr<Loop>(h->loop);
    }();
    return loop;
}

} // namespace

dispatch_queue_t dispatch_get_main_queue() {
    // Shares the queue without owning it: it is never destroyed.
    return dispatch_queue_t(dispatch_queue_t(), &MainQueue::The());
}

dispatch_queue_t dispatch_queue_create(const char *label, dispatch_queue_attr_t) {
    auto q = std::make_shared<SerialQueue>();
    q->label = label ? label : "";
    return q;
}

const char *dispatch_queue_get_label(const dispatch_queue_t &queue) { return queue ? queue->label.c_str() : ""; }

void dispatch_async(const dispatch_queue_t &queue, dispatch_block_t block) {
    if (queue && block) queue->Async(std::move(block));
}

void dispatch_sync(const dispatch_queue_t &queue, const dispatch_block_t &block) {
    if (!queue || !block) return;
    if (queue->OnOwnThread()) {
        block();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    // Capturing block by reference is valid because this function does not return until the
    // wrapper has run. Done is shared so that a waiter woken early cannot destroy it while the
    // worker is still inside notify_all.
    queue->Async([done, &block] {
        block();
        {
            std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->cv.notify_all();
    });
    std::unique_lock lock(done->mutex);
    done->cv.wait(lock, [&] { return done->done; });
}

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    // DISPATCH_TIME_NOW (zero) stands for the current loop::Clock time in nanoseconds.
    if (when == DISPATCH_TIME_NOW)
        when = static_cast<dispatch_time_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    if (delta < 0) {
        // The magnitude is computed as -(delta+1)+1 so that INT64_MIN does not overflow. Results
        // are clamped to 1 so they never become NOW: when=100 with delta=-30 gives 70, and with
        // delta=-200 it gives 1.
        auto back = static_cast<dispatch_time_t>(-(delta + 1)) + 1;
        return back >= when ? 1 : when - back;
    }
    auto ahead = static_cast<dispatch_time_t>(delta);
    // Results are clamped to just below FOREVER: when=FOREVER-10 with delta=20 gives FOREVER-1.
    return ahead >= DISPATCH_TIME_FOREVER - when ? DISPATCH_TIME_FOREVER - 1 : when + ahead;
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t &queue, dispatch_block_t block) {
    if (!queue || !block || when == DISPATCH_TIME_FOREVER) return;
    auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    // The time is capped at INT64_MAX for signed arithmetic, and a time already past gives a zero
    // delay.
    auto at = static_cast<std::int64_t>(std::min<dispatch_time_t>(when, INT64_MAX));
    auto delay = std::chrono::nanoseconds(at > now ? at - now : 0);
    // The timer keeps a copy of the queue handle until it fires. It then only queues the block, so
    // the block runs on the queue's thread, not the timer thread.
    TimerLoop()->AddTimer(delay, [queue, block = std::move(block)]() mutable { queue->Async(std::move(block)); });
}

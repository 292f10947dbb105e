/*
 * Tracks one NSThread object per thread. Threads started through NSThread set a thread_local
 * pointer in Body, while currentThread and mainThread adopt other threads through a map of weak
 * references keyed by thread id. start launches a detached thread whose capture keeps its NSThread
 * alive until Body returns. Body records the id, runs the block, then releases the block and marks
 * the thread finished under the object's mutex.
 */
#include "mac/platform/NSThread.h"

#include <map>

#include "mac/platform/NSRunLoop.h"

namespace {

// The thread's own NSThread: set by Body for threads that NSThread started,
// made on first use for the others.
thread_local std::shared_ptr<NSThread> t_current;

// The NSThread objects of threads that NSThread did not start, by id (the
// main thread's among them).
struct Others {
    std::mutex mutex;
    std::map<std::thread::id, std::weak_ptr<NSThread>> threads;
};
Others &TheOthers() {
    static Others &o = *new Others;
    return o;
}

std::shared_ptr<NSThread> Adopt(std::thread::id id, std::function<void(const std::shared_ptr<NSThread> &)> init) {
    auto &o = TheOthers();
    std::lock_guard lock(o.mutex);
    // A live object for the id is reused, so repeated lookups on one thread share one NSThread;
    // init runs, under the lock, only when a new one is made.
    auto t = o.threads[id].lock();
    if (!t) {
        t = std::make_shared<NSThread>(nullptr);
        init(t);
        o.threads[id] = t;
    }
    for (auto it = o.threads.begin(); it != o.threads.end();)
        it = it->second.expired() ? o.threads.erase(it) : std::next(it);
    return t;
}

} // namespace

std::shared_ptr<NSThread> NSThread::initWithBlock(Block block) {
    if (!block) return nullptr;
    return std::make_shared<NSThread>(std::move(block));
}

void NSThread::start() {
    {
        std::lock_guard lock(mutex_);
        // A second start does nothing; started_ and executing_ are set before the thread runs, so
        // isExecuting answers YES at once.
        if (started_) return;
        started_ = executing_ = true;
    }
    // Not joined: the thread holds this object until its body ends.
    std::thread([self = std::static_pointer_cast<NSThread>(shared_from_this())] { self->Body(); }).detach();
}

void NSThread::Body() {
    Block block;
    {
        std::lock_guard lock(mutex_);
        id_ = std::this_thread::get_id();
        block = block_;
    }
    t_current = std::static_pointer_cast<NSThread>(shared_from_this());
    block();
    block = nullptr;
    Block gone;
    {
        std::lock_guard lock(mutex_);
        // block_ is moved out under the lock and destroyed after it is released, so the
        // destructors of its captures run without the mutex held.
        gone = std::move(block_);  // the target and argument go now
        executing_ = false;
        finished_ = true;
    }
    gone = nullptr;
    t_current.reset();
}

BOOL NSThread::isExecuting() const {
    std::lock_guard lock(mutex_);
    return executing_;
}

BOOL NSThread::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

BOOL NSThread::isMain() const {
    std::lock_guard lock(mutex_);
    // A thread that has not started has no id yet, so it is never main.
    return started_ && id_ == corvex::macplat::MainThreadId();
}

NSString NSThread::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void NSThread::setName(const NSString &name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

BOOL NSThread::isMainThread() { return corvex::macplat::OnMainThread(); }

std::shared_ptr<NSThread> NSThread::currentThread() {
    if (t_current) return t_current;
    auto id = std::this_thread::get_id();
    t_current = Adopt(id, [id](const std::shared_ptr<NSThread> &t) {
        t->started_ = t->executing_ = true;
        t->id_ = id;
    });
    return t_current;
}

std::shared_ptr<NSThread> NSThread::mainThread() {
    auto id = corvex::macplat::MainThreadId();
    static std::mutex mutex;
    // kept holds the main thread's object strongly, since the map keeps only weak references; it
    // is never destroyed.
    static auto &kept = *new std::shared_ptr<NSThread>;
    auto t = Adopt(id, [id](const std::shared_ptr<NSThread> &n) {
        n->started_ = n->executing_ = true;
        n->id_ = id;
        n->name_ = NSString("main");
    });
    std::lock_guard lock(mutex);
    kept = t;
    return t;
}

void NSThread::sleepForTimeInterval(NSTimeInterval seconds) {
    if (seconds > 0) std::this_thread::sleep_for(corvex::macplat::Seconds(seconds));
}

void NSThread::sleepUntilDate(const NSDate &date) { std::this_thread::sleep_until(date.steadyTime()); }

// Threads, events, mutexes and waits: one handle table, one lock and one
// condition variable for every kernel object of the process. Waits are rare and
// short-lived in this program, so a single condition is simple and enough.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/platform/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Base of every handle-table entry. A wait calls Signalled to ask whether the object would satisfy
// the calling thread, then Acquire to consume it. Both run under g_lock.
struct KernelObject {
    virtual ~KernelObject() = default;
    // Called with the kernel lock held.
    virtual bool Signalled(DWORD thread) const = 0;
    // The default Acquire does nothing, so a finished thread stays signalled for every later
    // waiter.
    virtual void Acquire(DWORD) {}
};

// What one thread asked of the timed waits (testing.h's AskedBy).
struct AskedRecord {
    // These counters are written by their own thread and read from others through AskedBy without
    // g_lock, so they are atomics.
    std::atomic<std::uint32_t> sleeps{0}, timedSelects{0};
    std::atomic<std::uint64_t> sleptMs{0}, selectMs{0};
};

// The thread body waits until started is true, which is false under CREATE_SUSPENDED until
// ResumeThread. The handle becomes signalled once finished is set. exitCode reads STILL_ACTIVE
// until the routine returns.
struct ThreadObject final : KernelObject {
    bool started = false;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
    AskedRecord asked;
    bool Signalled(DWORD) const override { return finished; }
};

struct EventObject final : KernelObject {
    bool manual = false;
    bool signalled = false;
    bool Signalled(DWORD) const override { return signalled; }
    // An auto-reset event is cleared by the wait that takes it, so one signal releases one waiter.
    // A manual event stays set until ResetEvent.
    void Acquire(DWORD) override
    {
        if (!manual) signalled = false;
    }
};

struct MutexObject final : KernelObject {
    DWORD owner = 0;
    int depth = 0;
    int lockFd = -1; // held for the life of a named mutex created by this process
    ~MutexObject() override
    {
        // Closing the descriptor drops the flock, so another process can then become the first
        // holder of the name.
        if (lockFd >= 0) ::close(lockFd);
    }
    // The mutex is recursive. depth 0 means free, and the owner check lets the holding thread wait
    // again, which only increments depth.
    bool Signalled(DWORD thread) const override { return depth == 0 || owner == thread; }
    void Acquire(DWORD thread) override
    {
        owner = thread;
        ++depth;
    }
};

// Never destroyed: detached threads may still signal their end while the
// process exits and static objects go away.
std::mutex &g_lock = *new std::mutex;
// One condition serves every object. Each state change calls notify_all, and each waiter re-checks
// its own objects after waking.
std::condition_variable &g_changed = *new std::condition_variable;
// Maps handle values to objects. A waiter or a running thread holding its own shared_ptr keeps the
// object alive after CloseHandle erases the entry.
auto &g_handles = *new std::map<std::uintptr_t, std::shared_ptr<KernelObject>>;
// The weak_ptr does not keep a named mutex alive. Once its last handle is closed, lock() yields
// null and the next CreateMutexW builds a new one.
auto &g_namedMutexes = *new std::map<std::string, std::weak_ptr<MutexObject>>;
// Handles step by 4 from 0x1000 (0x1000, 0x1004, ...), so none is null and none is reused. Only
// AddHandle advances this, under g_lock.
std::uintptr_t g_nextHandle = 0x1000;
// Shared by CreateThread and lazily numbered threads. Ids start at 100, so t_threadId == 0 can
// mean "not yet assigned".
std::atomic<DWORD> g_nextThreadId{100};
thread_local DWORD t_threadId = 0;
// Set through SetTickOffset and added only to the 32-bit GetTickCount; GetTickCount64 ignores it.
std::atomic<std::uint32_t> g_tickOffset{0};
// The calling thread's record: its ThreadObject's where CreateThread started
// it (so that it can be read through the handle), else one of its own.
thread_local AskedRecord t_ownRecord;
// Set once at the start of a CreateThread thread. It points into the ThreadObject that the
// thread's lambda keeps alive through its shared_ptr.
thread_local AskedRecord *t_record = nullptr;
AskedRecord &MyRecord() { return t_record ? *t_record : t_ownRecord; }

// Each counter is loaded on its own; the four values are not read as one snapshot.
corvex::win::testing::AskedWaits Read(const AskedRecord &r)
{
    return {r.sleeps.load(), r.sleptMs.load(), r.timedSelects.load(), r.selectMs.load()};
}

// The caller must hold g_lock, since this advances g_nextHandle and inserts into g_handles.
HANDLE AddHandle(std::shared_ptr<KernelObject> object)
{
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// The caller must hold g_lock. Returns null for an unknown or already closed handle. The returned
// copy keeps the object alive after the lock is released.
std::shared_ptr<KernelObject> Lookup(HANDLE handle)
{
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == g_handles.end() ? nullptr : it->second;
}

// Replaces every character outside A-Z, a-z, 0-9, '-', '_' and '.' with '_'. The file goes under
// XDG_RUNTIME_DIR when it is set and non-empty, else /tmp, with the user id in the name. For
// example, uid 1000 and name L"App 1" give /tmp/corvex-1000-App_1.lock.
std::string LockFilePath(const std::wstring &name)
{
    std::string safe;
    for (wchar_t c : name) {
        bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
                     c == L'_' || c == L'.';
        safe += plain ? static_cast<char>(c) : '_';
    }
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = dir && *dir ? dir : "/tmp";
    return base + "/corvex-" + std::to_string(::getuid()) + "-" + safe + ".lock";
}

} // namespace

DWORD GetCurrentThreadId()
{
    // Threads not started by CreateThread get an id on their first call. CreateThread threads have
    // theirs set before the routine runs.
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

DWORD GetTickCount()
{
    // Truncates to 32 bits, then adds the offset with unsigned wrap: 0xFFFFFF00 plus an offset of
    // 0x200 gives 0x100.
    return static_cast<DWORD>(GetTickCount64()) + g_tickOffset.load();
}

std::uint64_t GetTickCount64()
{
    // Milliseconds of the steady clock since its own epoch. The value never goes backwards.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

namespace corvex::win::testing {
void SetTickOffset(std::uint32_t offset) { g_tickOffset.store(offset); }
// Returns all-zero counts for an unknown or non-thread handle.
AskedWaits AskedBy(HANDLE thread)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto object = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    return object ? Read(object->asked) : AskedWaits{};
}

AskedWaits AskedByThisThread() { return Read(MyRecord()); }

// Counts one timed select and its timeout on the calling thread's record.
void NoteSelectTimeout(std::uint64_t milliseconds)
{
    AskedRecord &mine = MyRecord();
    ++mine.timedSelects;
    mine.selectMs += milliseconds;
}
} // namespace corvex::win::testing

// The record is updated before sleeping, so another thread calling AskedBy sees the sleep while it
// is still in progress.
void Sleep(DWORD milliseconds)
{
    AskedRecord &mine = MyRecord();
    ++mine.sleeps;
    mine.sleptMs += milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Erasing drops only the table's reference. A running thread or a pending waiter keeps its own
    // copy of the object.
    if (g_handles.erase(reinterpret_cast<std::uintptr_t>(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                    LPDWORD threadId)
{
    if (routine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadObject>();
    // The id is assigned before the thread exists, so *threadId and GetThreadId are valid as soon
    // as CreateThread returns.
    state->id = g_nextThreadId.fetch_add(1);
    state->started = (flags & CREATE_SUSPENDED) == 0;
    HANDLE handle;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The handle is in the table before std::thread starts, so it exists before the routine
        // can run.
        handle = AddHandle(state);
    }
    if (threadId) *threadId = state->id;
    // The lambda holds the object by shared_ptr, so the detached thread can still record its exit
    // after the handle is closed.
    std::thread([state, routine, parameter] {
        t_threadId = state->id;
        // Sleep and NoteSelectTimeout inside the routine then update the record that AskedBy reads
        // through the handle.
        t_record = &state->asked;
        {
            std::unique_lock<std::mutex> lock(g_lock);
            // A suspended thread blocks here until ResumeThread sets started and notifies.
            g_changed.wait(lock, [&] { return state->started; });
        }
        DWORD code = routine(parameter);
        std::lock_guard<std::mutex> lock(g_lock);
        // The exit code and finished are set together under the lock. notify_all then wakes any
        // WaitFor* call on this handle.
        state->exitCode = code;
        state->finished = true;
        g_changed.notify_all();
    }).detach();
    return handle;
}

// Returns 1 when it releases a suspended thread and 0 when the thread was already running; there
// is no count beyond one.
DWORD ResumeThread(HANDLE thread)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto object = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    if (object->started) return 0;
    object->started = true;
    g_changed.notify_all();
    return 1;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto object = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    // A null exitCode is also reported as ERROR_INVALID_HANDLE.
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto object = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    // Returns 0 for an unknown or non-thread handle.
    return object ? object->id : 0;
}

// The name is ignored, so each call creates a separate event.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    auto event = std::make_shared<EventObject>();
    event->manual = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    return AddHandle(event);
}

static BOOL SetEventState(HANDLE handle, bool state)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto event = std::dynamic_pointer_cast<EventObject>(Lookup(handle));
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->signalled = state;
    // Resetting also notifies, which is harmless because waiters re-check state.
    g_changed.notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    const DWORD me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_lock);
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    // Names are compared by their UTF-8 form.
    std::string key = name ? WideToAnsi(name, CP_UTF8) : std::string();
    if (name) {
        auto it = g_namedMutexes.find(key);
        if (it != g_namedMutexes.end()) mutex = it->second.lock();
        existed = mutex != nullptr;
    }
    if (!mutex) {
        mutex = std::make_shared<MutexObject>();
        if (name) {
            std::string path = LockFilePath(name);
            // O_NOFOLLOW refuses a symlink at the path, and O_CLOEXEC keeps the descriptor out of
            // exec'd children.
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // A successful non-blocking exclusive flock makes this process the first holder of the
            // name across processes. The lock is kept until the MutexObject is destroyed.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                existed = true; // another process holds it
            } else {
                mutex->lockFd = fd;
            }
            g_namedMutexes[key] = mutex;
        }
    }
    // Initial ownership goes only to the creator of a new mutex, never to a caller that found an
    // existing one.
    if (initialOwner && !existed) mutex->Acquire(me);
    HANDLE handle = AddHandle(mutex);
    // On success LastError is 0 or ERROR_ALREADY_EXISTS, which lets callers tell a fresh mutex
    // from an existing one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    const DWORD me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_lock);
    auto mutex = std::dynamic_pointer_cast<MutexObject>(Lookup(handle));
    // Only the owning thread, holding at least one level, may release.
    if (!mutex || mutex->owner != me || mutex->depth == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Each Acquire needs its own ReleaseMutex; ownership clears only when depth reaches 0.
    if (--mutex->depth == 0) mutex->owner = 0;
    g_changed.notify_all();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD me = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(g_lock);
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        // Every handle is resolved up front. An invalid one fails the whole wait before anything
        // is acquired.
        auto object = Lookup(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    // The deadline is computed once, so spurious wakes do not extend the wait. Under INFINITE it
    // is not used.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Wait-all acquires nothing until every object is signalled at the same time, so no object
        // is taken partially.
        if (waitAll) {
            bool all = true;
            for (auto &o : objects) all = all && o->Signalled(me);
            if (all) {
                for (auto &o : objects) o->Acquire(me);
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins: if handles 0 and 2 are both signalled, only handle 0 is
            // acquired and WAIT_OBJECT_0 is returned.
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->Signalled(me)) {
                    objects[i]->Acquire(me);
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        // Each wake loops back to re-check. A timeout of 0 checks once and returns WAIT_TIMEOUT.
        if (milliseconds == INFINITE) {
            g_changed.wait(lock);
        } else if (Clock::now() >= deadline) {
            return WAIT_TIMEOUT;
        } else {
            g_changed.wait_until(lock, deadline);
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

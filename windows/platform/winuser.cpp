/*
 * Emulates the Win32 window manager inside one process. A global table, guarded by one recursive
 * mutex, holds windows, classes, observers and default handlers, and each thread gets a lazily
 * created message queue that is tied to its event loop. SendMessageW calls the window procedure
 * directly on the owning thread, or else queues the message and waits for the answer while serving
 * sends made to the waiting thread. Posted messages, quit requests, idle sources and timers are
 * taken by FetchMessage in that order. Window changes tell the registered observers after the
 * table lock has been released, so observers may call back in.
 */
#include "windows/platform/winuser.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/loop/loop.h"
#include "windows/platform/errhandlingapi.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/sysinfoapi.h"

namespace {

using Clock = std::chrono::steady_clock;

// Declared early so SentMessage can point back at the queue of the thread that sent.
struct ThreadQueue;

// A message sent from another thread, waiting for its answer.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Written by the handling thread under the sender's queue lock, together with done; a message
    // whose target thread ends stays at 0.
    LRESULT result = 0;
    bool done = false;
    // Weak, so a sender thread that ends does not keep its queue alive; an answer for a vanished
    // sender is dropped.
    std::weak_ptr<ThreadQueue> sender;
};

// elapse is in milliseconds and at least 10; due is the next tick on the steady clock.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    Clock::time_point due;
};

// Its fields are guarded by lock, except inSend and lastMessageTime, which only the owning thread
// touches.
struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex lock;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    std::vector<corvex::win::IdleSource> idleSources;
    // The thread's event loop: the queue waits in its turns, so a UI thread
    // takes its display input, forwarded events and posted work there.
    std::shared_ptr<corvex::loop::Loop> loop;
    // Set by PostQuitMessage and reported as WM_QUIT once no posted message matches.
    bool quit = false;
    int quitCode = 0;
    // Becomes false when the owning thread ends; posts and sends are then refused.
    bool alive = true;
    int inSend = 0; // depth of sent messages being handled on this thread
    DWORD lastMessageTime = 0;

    // Waited on only by SendMessageW, which does not run the loop while it waits for an answer.
    std::condition_variable sentOrAnswered;  // a thread waiting in SendMessageW

    // Wakes both kinds of waiter, because the owning thread may be blocked in SendMessageW or in
    // the loop.
    void Wake()
    {
        sentOrAnswered.notify_all();
        loop->Wake();
    }

    // Waits (lock held on entry and exit) until woken, the loop has handled
    // something, or the time-out passes.
    void Wait(std::unique_lock<std::mutex> &held, DWORD timeoutMs)
    {
        // The lock is released while the loop runs, so other threads can post or send meanwhile.
        held.unlock();
        std::optional<Clock::duration> timeout;
        // INFINITE lets the loop wait with no time-out.
        if (timeoutMs != INFINITE) timeout = std::chrono::milliseconds(timeoutMs);
        loop->RunOnce(timeout);
        held.lock();
    }
};

struct Window {
    HWND hwnd = nullptr;
    std::wstring className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;
    // Child windows, topmost first; CreateWindowExW and SetParent put new children at the front.
    std::vector<HWND> children; // topmost first
    // Relative to the parent's origin, or screen coordinates for a top-level window; Origin adds
    // up the chain.
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    std::wstring text;
    // The queue of the creating thread, which gets the window's messages, timers and sends.
    std::shared_ptr<ThreadQueue> queue;
    // Set by DestroyWindow, so a second destroy of the same window (for example from its
    // WM_DESTROY handler) fails.
    bool destroying = false;
    // Keys come from PropKey, so names that differ only in ASCII case share one entry.
    std::map<std::wstring, HANDLE> props;  // by folded name
};

struct WindowClass {
    // Its lpszClassName is kept null; GetClassInfoExW points it at the map key when copying out.
    WNDCLASSEXW wc{};
    std::wstring name;
};

// The window table. Structure changes and lookups take g_table; a window's
// fields change only on its own thread.
// Never destroyed: threads still running while the process exits may post.
std::recursive_mutex &g_table = *new std::recursive_mutex;
auto &g_windows = *new std::map<std::uintptr_t, std::unique_ptr<Window>>;
auto &g_topLevel = *new std::vector<HWND>;
auto &g_classes = *new std::map<std::wstring, WindowClass>;
// Handles count up by two from 0x10000 and never repeat, so a destroyed window's handle cannot
// name a later window.
std::uintptr_t g_nextWindow = 0x10000;
auto &g_queues = *new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
auto &g_observers = *new std::vector<corvex::win::WindowObserver>;
auto &g_defaultHandlers = *new std::vector<corvex::win::DefaultHandler>;

// The thread's own queue, or null until CurrentQueue first runs on this thread.
thread_local std::shared_ptr<ThreadQueue> t_queue;

// Its destructor runs at thread exit and ends the queue.
struct QueueOwner {
    ~QueueOwner()
    {
        // A thread that never used a queue has nothing to end.
        if (!t_queue) return;
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(t_queue->lock);
            t_queue->alive = false;
            // Sends still waiting are taken out under the queue lock and answered after it is
            // released, so no two queue locks are held together.
            pending.swap(t_queue->sent);
        }
        // Senders waiting on a thread that ended get 0.
        for (auto &s : pending) {
            if (auto sender = s->sender.lock()) {
                std::lock_guard<std::mutex> lock(sender->lock);
                // The result is left at its default of 0.
                s->done = true;
                sender->Wake();
            }
        }
        std::lock_guard<std::recursive_mutex> table(g_table);
        // Removing the entry makes PostThreadMessageW to this thread fail with
        // ERROR_INVALID_PARAMETER.
        g_queues.erase(t_queue->threadId);
    }
};
thread_local QueueOwner t_queueOwner;

ThreadQueue &CurrentQueue()
{
    if (!t_queue) {
        t_queue = std::make_shared<ThreadQueue>();
        t_queue->threadId = GetCurrentThreadId();
        // The queue shares the thread's loop, so Wait and Wake act on the same loop that the
        // thread's other work uses.
        t_queue->loop = corvex::loop::Loop::CurrentShared();
        (void)&t_queueOwner; // make sure the owner's destructor runs at thread exit
        std::lock_guard<std::recursive_mutex> table(g_table);
        g_queues[t_queue->threadId] = t_queue;
    }
    return *t_queue;
}

// Table lock must be held by the caller; the returned pointer is valid only while it is held.
Window *Find(HWND hwnd)
{
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == g_windows.end() ? nullptr : it->second.get();
}

void Notify(HWND hwnd, corvex::win::WindowEvent event)
{
    // Observers are copied under the lock and called without it, so an observer may call back into
    // the table or add observers.
    std::vector<corvex::win::WindowObserver> observers;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        observers = g_observers;
    }
    for (auto &o : observers) o(hwnd, event);
}

bool Matches(const MSG &m, HWND filter, UINT lo, UINT hi)
{
    // A filter window also accepts messages for any of its descendants; a null filter accepts all.
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    // A range of 0 to 0 means no message filter.
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam points at a std::function that the poster keeps alive; it runs whatever hwnd says.
    if (message == corvex::win::kRunClosureMessage) {  // the layer's own, never a window's
        (*reinterpret_cast<const std::function<void()> *>(lParam))();
        return 0;
    }
    // The procedure is read under the table lock and called outside it, so it may reenter the
    // table.
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        // A window destroyed before its message is handled answers 0.
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles the messages other threads sent to this one. Lock held on entry and exit.
void ServiceSent(ThreadQueue &q, std::unique_lock<std::mutex> &held)
{
    // Takes one message at a time and releases the lock while the procedure runs, so sends
    // arriving meanwhile are queued and served in the same loop.
    while (!q.sent.empty()) {
        auto s = q.sent.front();
        q.sent.pop_front();
        held.unlock();
        // Raises the depth that InSendMessage reads while a cross-thread message is being handled.
        ++q.inSend;
        LRESULT result = CallProc(s->hwnd, s->message, s->wParam, s->lParam);
        --q.inSend;
        if (auto sender = s->sender.lock()) {
            std::lock_guard<std::mutex> lock(sender->lock);
            s->result = result;
            s->done = true;
            sender->Wake();
        }
        held.lock();
    }
}

// Of the timers due at once, the one set (or set again) first comes first:
// SetTimer appends, so a timer set later with the same elapse never ticks
// before an earlier one's next tick (tests use that as a fence).
bool TakeTimer(ThreadQueue &q, MSG &msg, HWND filter, Clock::time_point now)
{
    // Timers are scanned in list order, so the earliest set among the due ones wins.
    for (auto &t : q.timers) {
        if (t.due > now) continue;
        // The timer procedure rides in lParam; DispatchMessageW calls it when it is nonzero.
        MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), {}};
        if (!Matches(m, filter, 0, 0)) continue;
        // The next tick counts from now, not from the old due time: with elapse 100, due at 1000
        // and taken at 1030, the next is due at 1130, so a late thread gets one WM_TIMER, not a
        // burst.
        t.due = now + std::chrono::milliseconds(t.elapse);
        msg = m;
        return true;
    }
    return false;
}

DWORD NextTimeout(const ThreadQueue &q, Clock::time_point now)
{
    DWORD timeout = INFINITE;
    for (const auto &t : q.timers) {
        // Overdue timers give 0, so the wait returns at once; with no timers the result stays
        // INFINITE.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
        DWORD wait = ms <= 0 ? 0 : static_cast<DWORD>(ms);
        timeout = std::min(timeout, wait);
    }
    return timeout;
}

// The heart of GetMessageW and PeekMessageW.
bool FetchMessage(MSG &msg, HWND filter, UINT lo, UINT hi, bool remove, bool wait)
{
    // Serves GetMessageW with remove and wait set, and PeekMessageW without wait.
    ThreadQueue &q = CurrentQueue();
    std::unique_lock<std::mutex> held(q.lock);
    for (;;) {
        // Sent messages come first and are handled here, not returned to the caller.
        ServiceSent(q, held);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!Matches(*it, filter, lo, hi)) continue;
            msg = *it;
            // Without remove, a peeked message stays at its place in the queue.
            if (remove) q.posted.erase(it);
            q.lastMessageTime = msg.time;
            return true;
        }
        if (q.quit) {
            msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {}};
            // A peek without PM_REMOVE keeps the quit pending.
            if (remove) q.quit = false;
            return true;
        }
        // Idle: made-up messages, then timers.
        auto sources = q.idleSources;
        held.unlock();
        bool made = false;
        for (auto &source : sources) {
            if (source(msg, filter)) {
                made = true;
                break;
            }
        }
        held.lock();
        if (made) return true;
        auto now = Clock::now();
        if (TakeTimer(q, msg, filter, now)) return true;
        if (!wait) return false;
        // Something arrived while the lock was released for the idle sources, so the queue is
        // scanned again instead of sleeping.
        if (!q.sent.empty() || !q.posted.empty() || q.quit) continue;
        // The wait ends at the next timer's due time, at a Wake, or after a loop turn; each way
        // leads back to the top to look again.
        q.Wait(held, NextTimeout(q, now));
    }
}

HWND NewHandle()
{
    std::uintptr_t id = g_nextWindow;
    g_nextWindow += 2;
    return reinterpret_cast<HWND>(id);
}

void DestroyTree(HWND hwnd);

} // namespace

// ---- classes -------------------------------------------------------------

WORD RegisterClassExW(const WNDCLASSEXW *wc)
{
    // Without a class name there is nothing to key the class by.
    if (!wc || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> table(g_table);
    std::wstring name = wc->lpszClassName;
    if (g_classes.count(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The class name is stored in the map key, not as the caller's pointer.
    WindowClass c{*wc, name};
    c.wc.lpszClassName = nullptr;
    g_classes.emplace(name, c);
    // The returned atom counts classes, for example 0xC001 for the first; after unregistering, a
    // later class can get an atom used before.
    return static_cast<WORD>(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    // Only the name is compared; the instance argument is ignored.
    return className && g_classes.erase(className) ? TRUE : FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW *wc)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    auto it = className ? g_classes.find(className) : g_classes.end();
    if (it == g_classes.end() || !wc) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wc = it->second.wc;
    // Points at the map key, valid until the class is unregistered.
    wc->lpszClassName = it->first.c_str();
    return TRUE;
}

// ---- windows -------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    // Makes sure the creating thread has a queue before the window stores t_queue.
    ThreadQueue &q = CurrentQueue();
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        auto cls = className ? g_classes.find(className) : g_classes.end();
        if (cls == g_classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window *p = parent ? Find(parent) : nullptr;
        if (parent && !p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        hwnd = w->hwnd = NewHandle();
        w->className = cls->first;
        w->proc = cls->second.wc.lpfnWndProc;
        w->instance = instance;
        // WS_VISIBLE is held back and applied by ShowWindow after creation, so WM_SHOWWINDOW and
        // the Shown event follow WM_CREATE.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->text = windowName ? windowName : L"";
        w->queue = t_queue;
        // For a child window the last but two argument is its control ID; for a top-level window
        // the parent argument becomes its owner.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menuOrId);
            p->children.insert(p->children.begin(), hwnd);
        } else {
            w->owner = parent;
            g_topLevel.push_back(hwnd);
        }
        g_windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(w));
    }
    (void)q;
    // Fields follow CREATESTRUCTW's order, from lpCreateParams to dwExStyle.
    CREATESTRUCTW cs{param,  instance, menuOrId, parent,   height, width,
                     y,      x,        static_cast<LONG>(style), windowName, className, exStyle};
    // FALSE from WM_NCCREATE or -1 from WM_CREATE cancels creation: the window is destroyed and
    // null is returned.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler may have destroyed the window itself during creation.
    if (!IsWindow(hwnd)) return nullptr;
    Notify(hwnd, corvex::win::WindowEvent::Created);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

namespace {

void DestroyTree(HWND hwnd)
{
    // WM_DESTROY reaches a parent before its children, and WM_NCDESTROY after them.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // ChildWindows returns a copy, so destroying children cannot disturb the walk.
    for (HWND child : corvex::win::ChildWindows(hwnd)) {
        if (IsWindow(child)) DestroyTree(child);
    }
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    Notify(hwnd, corvex::win::WindowEvent::Destroyed);
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) return;
    if (w->parent) {
        if (Window *p = Find(w->parent)) std::erase(p->children, hwnd);
    } else {
        std::erase(g_topLevel, hwnd);
    }
    // Pending timers and posted messages for the window are dropped, so none arrives for a dead
    // handle.
    if (w->queue) {
        std::lock_guard<std::mutex> lock(w->queue->lock);
        std::erase_if(w->queue->timers, [&](const Timer &t) { return t.hwnd == hwnd; });
        std::erase_if(w->queue->posted, [&](const MSG &m) { return m.hwnd == hwnd; });
    }
    // Erasing frees the Window; any pointer from Find for this handle is invalid afterwards.
    g_windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the thread that created the window may destroy it.
        if (w->queue != t_queue) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        w->destroying = true;
        // Owned top-level windows go with their owner.
    }
    std::vector<HWND> owned;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        for (HWND top : g_topLevel)
            if (Window *o = Find(top); o && o->owner == hwnd) owned.push_back(top);
    }
    // Owned top-level windows are destroyed before their owner.
    for (HWND o : owned) DestroyWindow(o);
    // Hidden first, so observers see Hidden before Destroyed.
    if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    // Walks the whole parent chain, so a grandchild counts as a child; owners are not followed.
    for (Window *w = Find(hwnd); w && w->parent; w = Find(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

HWND GetParent(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    // A top-level window reports its owner, as Win32 does.
    return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent)
{
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(child);
        Window *p = newParent ? Find(newParent) : nullptr;
        if (!w || (newParent && !p)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The old parent is returned, or null when the window was top-level.
        old = w->parent;
        if (old) {
            if (Window *op = Find(old)) std::erase(op->children, child);
        } else {
            std::erase(g_topLevel, child);
        }
        w->parent = newParent;
        if (p) {
            // The moved window becomes the topmost of its new siblings and gains WS_CHILD; moving
            // to null makes it top-level and clears WS_CHILD.
            p->children.insert(p->children.begin(), child);
            w->style |= WS_CHILD;
        } else {
            g_topLevel.push_back(child);
            w->style &= ~WS_CHILD;
        }
    }
    Notify(child, corvex::win::WindowEvent::Reparented);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    // GA_PARENT gives the direct parent only; every other flag walks to the top-level root.
    if (flags == GA_PARENT) return w->parent;
    while (w->parent) w = Find(w->parent);
    return w->hwnd;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    // Siblings are the parent's children, or the top-level list, both ordered topmost first.
    const std::vector<HWND> *siblings = &g_topLevel;
    if (w->parent) siblings = &Find(w->parent)->children;
    auto it = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    // A handle not found among its siblings gives null for next and previous.
    case GW_HWNDNEXT: return (it != siblings->end() && it + 1 != siblings->end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return (it != siblings->begin() && it != siblings->end()) ? *(it - 1) : nullptr;
    default: return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *p = Find(parent);
    if (!p) return nullptr;
    // Only direct children are searched, in z-order, so the first match of a duplicated ID wins.
    for (HWND c : p->children)
        if (Window *w = Find(c); w && w->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    // All descendants, depth first, as the original does.
    std::function<bool(HWND)> walk = [&](HWND p) {
        // Pre-order: a window is reported before its own children, and FALSE from proc stops the
        // whole walk.
        for (HWND c : corvex::win::ChildWindows(p)) {
            if (!proc(c, lParam)) return false;
            if (!walk(c)) return false;
        }
        return true;
    };
    // The result is TRUE even when proc stopped the walk early.
    walk(parent);
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    // Unknown indexes return 0 with ERROR_INVALID_PARAMETER, so a caller tells a stored 0 from an
    // error by the last error.
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR old = 0;
    bool visibilityChanged = false, enabledChanged = false;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // GWLP_HWNDPARENT is readable but not settable here; it falls to the default case.
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE: {
            old = static_cast<LONG_PTR>(w->style);
            DWORD next = static_cast<DWORD>(value);
            // A style write that flips WS_VISIBLE or WS_DISABLED sends no message; observers are
            // told after the lock is released.
            visibilityChanged = ((w->style ^ next) & WS_VISIBLE) != 0;
            enabledChanged = ((w->style ^ next) & WS_DISABLED) != 0;
            w->style = next;
            break;
        }
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
    }
    using corvex::win::WindowEvent;
    if (visibilityChanged)
        Notify(hwnd, (static_cast<DWORD>(value) & WS_VISIBLE) ? WindowEvent::Shown : WindowEvent::Hidden);
    if (enabledChanged)
        Notify(hwnd, (static_cast<DWORD>(value) & WS_DISABLED) ? WindowEvent::Disabled : WindowEvent::Enabled);
    return old;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int max)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !name || max <= 0) return 0;
    // Truncates to max minus 1 characters: with max 4, class "Button" gives "But" and returns 3.
    int n = static_cast<int>(std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(max - 1)));
    std::wmemcpy(name, w->className.data(), static_cast<std::size_t>(n));
    name[n] = L'\0';
    return n;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    // The process ID is filled in even for an unknown window; the thread ID is then 0.
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w && w->queue ? w->queue->threadId : 0;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    // SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE and SW_RESTORE also
    // tell the observers (the display layer minimises and restores).
    if (command == 2 || command == 6 || command == 7 || command == 9) {
        // A minimise or restore first shows a hidden window, then tells observers; the result is
        // the earlier visibility.
        bool visible = IsWindow(hwnd) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE);
        if (!visible) ShowWindow(hwnd, SW_SHOW);
        Notify(hwnd, command == 9 ? corvex::win::WindowEvent::Restored : corvex::win::WindowEvent::Minimized);
        return visible ? TRUE : FALSE;
    }
    // Every command other than SW_HIDE counts as showing.
    bool was, now = command != SW_HIDE;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        was = (w->style & WS_VISIBLE) != 0;
    }
    if (was == now) return was ? TRUE : FALSE;
    // WM_SHOWWINDOW goes out before the style changes, so the handler still sees the old
    // visibility; it may destroy the window, which the next block checks.
    SendMessageW(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return was ? TRUE : FALSE;
        if (now)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
    }
    Notify(hwnd, now ? corvex::win::WindowEvent::Shown : corvex::win::WindowEvent::Hidden);
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    // Visible only if the window and every ancestor carry WS_VISIBLE.
    for (; w; w = w->parent ? Find(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Nothing is sent when the state already matches; the result is always whether the window
        // was disabled before.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // The style changes first, so a WM_ENABLE handler already sees the new state.
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    Notify(hwnd, enable ? corvex::win::WindowEvent::Enabled : corvex::win::WindowEvent::Disabled);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd)) return FALSE;
    // A null text is set as an empty string.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int max)
{
    if (!text || max <= 0) return 0;
    // Emptied first, so a procedure that ignores WM_GETTEXT still leaves a terminated string.
    text[0] = L'\0';
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd)
{
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- geometry ------------------------------------------------------------

namespace {
// Screen offset of a window's client origin. Table lock held.
POINT Origin(Window *w)
{
    // Example: a child at (10,20) in a top-level window at (100,50) gives (110,70).
    POINT p{0, 0};
    for (; w; w = w->parent ? Find(w->parent) : nullptr) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}
} // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !rect) return FALSE;
    POINT o = Origin(w);
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    bool moved = false, resized = false;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            // Move and size are compared with the old rectangle, so WM_MOVE and WM_SIZE go out
            // only on a real change.
            moved = x != r.left || y != r.top;
            r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            resized = (r.right - r.left) != cx || (r.bottom - r.top) != cy;
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        w->rect = r;
        if (!(flags & SWP_NOZORDER)) {
            // HWND_TOP puts the window first (topmost), HWND_BOTTOM last, and any other handle
            // right after that handle; one not found puts it last.
            std::vector<HWND> &siblings = w->parent ? Find(w->parent)->children : g_topLevel;
            std::erase(siblings, hwnd);
            if (insertAfter == HWND_TOP) {
                siblings.insert(siblings.begin(), hwnd);
            } else if (insertAfter == HWND_BOTTOM) {
                siblings.push_back(hwnd);
            } else {
                auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
                siblings.insert(it == siblings.end() ? siblings.end() : it + 1, hwnd);
            }
        }
    }
    using corvex::win::WindowEvent;
    if (moved) {
        RECT r;
        GetClientRect(hwnd, &r);
        // Coordinates are packed into 16-bit words of lParam, so values outside that range wrap.
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        Notify(hwnd, WindowEvent::Moved);
    }
    if (resized) {
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
        Notify(hwnd, WindowEvent::Resized);
    }
    // SWP_SHOWWINDOW and SWP_HIDEWINDOW are applied after the geometry messages.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    // The repaint flag is ignored, and the z-order is kept.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !point) return FALSE;
    POINT o = Origin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !point) return FALSE;
    POINT o = Origin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window *w = Find(from);
        if (!w) return 0;
        a = Origin(w);
    }
    if (to) {
        Window *w = Find(to);
        if (!w) return 0;
        b = Origin(w);
    }
    // A null window stands for the screen at origin (0,0).
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Packs dx into the low word and dy into the high word; for example dx -5 gives 0xFFFB in the
    // low word.
    return static_cast<int>(static_cast<WORD>(dx) | (static_cast<DWORD>(static_cast<WORD>(dy)) << 16));
}

// ---- messages ------------------------------------------------------------

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The shared_ptr keeps the target queue alive while this thread waits for it.
        target = w->queue;
    }
    ThreadQueue &me = CurrentQueue();
    // On the owning thread the procedure runs at once, with no queueing.
    if (target.get() == &me) return CallProc(hwnd, message, wParam, lParam);

    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->message = message;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = t_queue;
    {
        std::lock_guard<std::mutex> lock(target->lock);
        // A send to a thread that has ended returns 0 at once.
        if (!target->alive) return 0;
        target->sent.push_back(s);
        target->Wake();
    }
    // Wait for the answer, answering only what others send to this thread
    // meanwhile: no input, posted work or loop turns, so that nothing this
    // thread has not finished (the handler that sent) is taken for done.
    std::unique_lock<std::mutex> held(me.lock);
    for (;;) {
        if (s->done) return s->result;
        if (!me.sent.empty()) {
            // Serving sends made to this thread while it waits lets two threads that send to each
            // other both finish.
            ServiceSent(me, held);
            continue;
        }
        me.sentOrAnswered.wait(held);
    }
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    // A null window posts a thread message to the calling thread's own queue.
    if (hwnd == nullptr) {
        CurrentQueue();
        target = t_queue;
    } else {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        target = w->queue;
    }
    std::lock_guard<std::mutex> lock(target->lock);
    if (!target->alive) return FALSE;
    // Each posted message is stamped with the tick count, which GetMessageTime later reports.
    target->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {}});
    target->Wake();
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        auto it = g_queues.find(threadId);
        if (it != g_queues.end()) target = it->second.lock();
    }
    if (!target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(target->lock);
    if (!target->alive) return FALSE;
    target->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), {}});
    target->Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue &q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.lock);
    // Only a flag: a second call before WM_QUIT is fetched replaces the exit code and does not add
    // a second WM_QUIT.
    q.quit = true;
    q.quitCode = exitCode;
    q.Wake();
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) return -1;
    // Waits until a message comes, so the returned MSG is always filled.
    FetchMessage(*msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) return FALSE;
    // PM_REMOVE takes the message out; without it the message stays queued.
    return FetchMessage(*msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    ThreadQueue &q = CurrentQueue();
    std::unique_lock<std::mutex> held(q.lock);
    ServiceSent(q, held);
    // Returns after sends are served and then, when nothing is posted and no quit is set, after
    // one loop wait ending at the next timer, a wake or a loop event. Idle sources are not
    // consulted here.
    if (q.posted.empty() && !q.quit) q.Wait(held, NextTimeout(q, Clock::now()));
    return TRUE;
}

namespace {
std::mutex g_translateLock;
corvex::win::TranslateHook g_translate;
} // namespace

BOOL TranslateMessage(const MSG *msg)
{
    corvex::win::TranslateHook hook;
    {
        std::lock_guard<std::mutex> lock(g_translateLock);
        hook = g_translate;
    }
    // The hook is copied under its lock and called without it, so it may replace itself.
    return hook && msg ? hook(msg) : FALSE;
}

LRESULT DispatchMessageW(const MSG *msg)
{
    if (!msg) return 0;
    // A WM_TIMER carrying a procedure calls that procedure instead of the window procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no window to dispatch to, so they return 0.
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<corvex::win::DefaultHandler> handlers;
    {
        std::lock_guard<std::recursive_mutex> table(g_table);
        handlers = g_defaultHandlers;
    }
    // Registered handlers are asked first, in order; the first that returns true supplies the
    // result.
    for (auto &h : handlers) {
        LRESULT result = 0;
        if (h(hwnd, message, wParam, lParam, result)) return result;
    }
    switch (message) {
    case WM_NCCREATE: return TRUE;
    // The default answer to WM_CLOSE destroys the window.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETTEXT: {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        auto *out = reinterpret_cast<LPWSTR>(lParam);
        if (!w || !out || wParam == 0) return 0;
        // Copies at most wParam minus 1 characters and terminates the string; the count returned
        // excludes the terminator.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::wmemcpy(out, w->text.data(), n);
        out[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    default: return 0;
    }
}

BOOL InSendMessage()
{
    // True only while this thread handles a message sent from another thread.
    return t_queue && t_queue->inSend > 0 ? TRUE : FALSE;
}

DWORD GetMessageTime()
{
    // The time of the last posted message taken, or 0 on a thread without a queue.
    return t_queue ? t_queue->lastMessageTime : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        q = w->queue;
    } else {
        CurrentQueue();
        q = t_queue;
    }
    // Thread timers (null hwnd) get a fresh ID from this counter, and the ID passed in is ignored.
    static std::atomic<UINT_PTR> nextId{0x7000};
    // Intervals under 10 ms are raised to 10.
    elapse = std::max<UINT>(elapse, 10);
    std::lock_guard<std::mutex> lock(q->lock);
    if (!hwnd) id = nextId.fetch_add(1);
    // Setting an existing (hwnd, id) pair replaces it and restarts its interval, appending it at
    // the end of the list.
    std::erase_if(q->timers, [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
    q->timers.push_back(Timer{hwnd, id, elapse, proc, Clock::now() + std::chrono::milliseconds(elapse)});
    // Wakes the queue so a thread already waiting recomputes its time-out for the new timer.
    q->Wake();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> table(g_table);
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        // A thread timer can only be killed from the thread that set it, because only that queue
        // is searched.
        q = t_queue;
    }
    if (!q) return FALSE;
    std::lock_guard<std::mutex> lock(q->lock);
    return std::erase_if(q->timers, [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; }) ? TRUE : FALSE;
}

namespace corvex::win {

void AddThreadIdleSource(IdleSource source)
{
    ThreadQueue &q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.lock);
    // Sources are called in the order added, from FetchMessage when nothing is queued.
    q.idleSources.push_back(std::move(source));
}

void AddWindowObserver(WindowObserver observer)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    g_observers.push_back(std::move(observer));
}

void AddDefaultHandler(DefaultHandler handler)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    g_defaultHandlers.push_back(std::move(handler));
}

void SetTranslateHook(TranslateHook hook)
{
    std::lock_guard<std::mutex> lock(g_translateLock);
    g_translate = std::move(hook);
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *p = Find(parent);
    // A copy, so callers may destroy windows while walking it.
    return p ? p->children : std::vector<HWND>{};
}

std::vector<HWND> TopLevelWindows()
{
    std::lock_guard<std::recursive_mutex> table(g_table);
    return g_topLevel;
}

} // namespace corvex::win

namespace {

// A property name as the table keys it: integer atoms as "#n", texts folded
// to lower case (ASCII letters, as the atom table compares them).
bool PropKey(LPCWSTR name, std::wstring &key)
{
    if (!name) return false;
    // Values below 0x10000 are integer atoms, not pointers: atom 5 becomes "#5".
    if ((reinterpret_cast<std::uintptr_t>(name) >> 16) == 0) {
        key = L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name));
        return true;
    }
    key = name;
    for (wchar_t &c : key)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return true;
}

} // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) return FALSE;
    // Walks a copy and skips windows destroyed meanwhile; FALSE from proc ends the walk and is
    // returned.
    for (HWND hwnd : corvex::win::TopLevelWindows())
        if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
    return TRUE;
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    std::wstring key;
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !PropKey(name, key)) return FALSE;
    // Setting a name again replaces its value.
    w->props[key] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    std::wstring key;
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !PropKey(name, key)) return nullptr;
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    std::wstring key;
    std::lock_guard<std::recursive_mutex> table(g_table);
    Window *w = Find(hwnd);
    if (!w || !PropKey(name, key)) return nullptr;
    auto it = w->props.find(key);
    if (it == w->props.end()) return nullptr;
    // Returns the stored handle and forgets it; a missing name gives null.
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

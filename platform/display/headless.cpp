/*
 * Keeps an in-memory desktop for tests. One State holds the window records, their stacking order,
 * the event queue and the screen; the display and each HeadlessWindow share it, and its mutex
 * guards it. Inject, InjectFence and PostSessionEnd append to the queue and notify the condition
 * variable. WaitEvent takes events off the queue and puts crossings in front of mouse events for
 * another window. Snapshot and Screenshot read back what was presented.
 */
#include "platform/display/headless.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/gfx/paint.h"

namespace corvex::display {

namespace {
// A copy of a picture that is never drawn on with cairo (its rows are read
// straight, without a flush, so that other readers may share it).
gfx::Surface CopyRows(const gfx::Surface &picture) {
    // An invalid copy is returned as it is; otherwise Width()*4 bytes of each row, four per pixel,
    // are copied.
    gfx::Surface out(picture.Width(), picture.Height());
    if (!out.Valid()) return out;
    for (int y = 0; y < out.Height(); ++y)
        std::memcpy(out.Row(y), picture.Row(y), static_cast<std::size_t>(out.Width()) * 4);
    // The rows went in straight rather than through cairo, so the copy is marked dirty before
    // anything draws on it.
    out.MarkDirty();
    return out;
}

// Wheel events count as mouse events here: they cause crossings in WaitEvent, move the cursor, and
// are placed by the point in Inject.
bool IsMouse(EventType t) {
    return t == EventType::MouseMove || t == EventType::MouseDown || t == EventType::MouseUp ||
           t == EventType::MouseWheel;
}
} // namespace

// Every field is read and written only while mutex is held; the shared pointer keeps the state
// alive for a window that outlives its display.
struct HeadlessDisplay::State {
    struct Win {
        std::string title;
        gfx::Rect rect;
        bool visible = false;
        bool minimized = false;
        std::optional<gfx::Surface> shape;
        // What the window shows: a picture it was given to keep, or else its
        // own copy.
        std::shared_ptr<const gfx::Surface> kept;
        // Valid only while kept is null: PresentKept empties it, and Present rebuilds it from kept
        // or from the surface.
        gfx::Surface pixels;
        const gfx::Surface &Shown() const { return kept ? *kept : pixels; }
        bool captured = false;
        Cursor cursor = Cursor::Arrow;
        int presents = 0;
        WindowKind kind = WindowKind::Normal;
        WindowId owner = 0;
        bool modal = false;
        double opacity = 1.0;
    };
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::deque<Event> queue;
    bool woken = false;
    std::map<WindowId, Win> windows;
    std::vector<WindowId> stacking;  // bottom to top
    // Ids start at 1 and only grow, so 0 stands for no window in events, owners and mouseWindow.
    WindowId nextId = 1;
    gfx::Rect screen;
    gfx::Rect usable;
    gfx::Point cursor;
    WindowId mouseWindow = 0;  // the window the program last saw the mouse over
    bool managed = true;       // a window manager decorates the windows

    Win *Find(WindowId id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    void ToTop(WindowId id) {
        stacking.erase(std::remove(stacking.begin(), stacking.end(), id), stacking.end());
        stacking.push_back(id);
    }
};

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(std::shared_ptr<HeadlessDisplay::State> state, WindowId id) : state_(std::move(state)), id_(id) {}
    // Takes the record out of every structure that names it, so Find, Inject's walk and Windows()
    // never meet a destroyed window.
    ~HeadlessWindow() override {
        std::lock_guard lock(state_->mutex);
        state_->windows.erase(id_);
        if (state_->mouseWindow == id_) state_->mouseWindow = 0;
        auto &s = state_->stacking;
        s.erase(std::remove(s.begin(), s.end(), id_), s.end());
    }
    WindowId Id() const override { return id_; }

    // Runs f on this window's record under the mutex and returns what f returns; the record exists
    // for the object's life, since only the destructor erases it.
    template <typename F> auto With(F f) const {
        std::lock_guard lock(state_->mutex);
        return f(*state_->Find(id_));
    }

    void Show(bool show) override {
        std::lock_guard lock(state_->mutex);
        state_->Find(id_)->visible = show;
        // Showing raises to the top; hiding leaves the place in stacking unchanged.
        if (show) state_->ToTop(id_);
    }
    bool Visible() const override {
        return With([](auto &w) { return w.visible; });
    }
    void Minimize() override {
        With([](auto &w) { w.minimized = true; return 0; });
    }
    void Restore() override {
        With([](auto &w) { w.minimized = false; return 0; });
    }
    bool Minimized() const override {
        return With([](auto &w) { return w.minimized; });
    }
    void Raise() override {
        std::lock_guard lock(state_->mutex);
        state_->ToTop(id_);
    }
    void Move(int x, int y) override {
        With([&](auto &w) { w.rect.x = x; w.rect.y = y; return 0; });
    }
    void Resize(int width, int height) override {
        With([&](auto &w) { w.rect.width = width; w.rect.height = height; return 0; });
    }
    gfx::Point Position() const override {
        return With([](auto &w) { return gfx::Point{w.rect.x, w.rect.y}; });
    }
    gfx::Size Dimensions() const override {
        return With([](auto &w) { return gfx::Size{w.rect.width, w.rect.height}; });
    }
    void SetTitle(const std::string &title) override {
        With([&](auto &w) { w.title = title; return 0; });
    }
    void SetIcon(const gfx::Surface &) override {}
    void SetShape(std::optional<gfx::Surface> mask) override {
        std::lock_guard lock(state_->mutex);
        state_->Find(id_)->shape = std::move(mask);
    }
    void Present(const gfx::Surface &surface, const gfx::Rect &dirty) override {
        // Declared before the lock, so the last reference to a replaced kept picture is dropped
        // after the mutex is released.
        std::shared_ptr<const gfx::Surface> dropped;
        std::lock_guard lock(state_->mutex);
        auto &w = *state_->Find(id_);
        if (w.kept) {
            // Copies go on from the picture kept last.
            if (w.kept->Dimensions() == surface.Dimensions()) w.pixels = CopyRows(*w.kept);
            dropped = std::move(w.kept);
        }
        // A first present, a size change, or a kept picture of another size takes the whole
        // surface; otherwise only the dirty rectangle is copied. Example: kept 100x50, then a
        // 100x50 surface with dirty {10,10,5,5}: the kept rows are copied, then that 5x5 square
        // over them.
        if (!w.pixels.Valid() || w.pixels.Dimensions() != surface.Dimensions()) {
            w.pixels = surface.Clone();
        } else {
            gfx::Rect r = dirty.Empty() ? surface.Bounds() : dirty;
            gfx::Copy(gfx::Canvas::Of(w.pixels), r.x, r.y, surface, r);
        }
        ++w.presents;
    }
    bool PresentKept(const std::shared_ptr<const gfx::Surface> &picture, const gfx::Rect &) override {
        if (!picture || !picture->Valid()) return false;
        std::shared_ptr<const gfx::Surface> dropped;
        std::lock_guard lock(state_->mutex);
        auto &w = *state_->Find(id_);
        // The picture is shared, not copied; emptying pixels makes Shown() and Snapshot read it,
        // and the dirty rectangle is ignored.
        dropped = std::exchange(w.kept, picture);
        w.pixels = gfx::Surface();
        ++w.presents;
        return true;
    }
    void SetCursor(Cursor cursor) override {
        With([&](auto &w) { w.cursor = cursor; return 0; });
    }
    void CaptureMouse(bool capture) override {
        With([&](auto &w) { w.captured = capture; return 0; });
    }
    void SetOpacity(double opacity) override {
        Window::SetOpacity(opacity);
        double o = Window::Opacity();
        With([&](auto &w) { w.opacity = o; return 0; });
    }
    void SetOwner(WindowId owner, bool modal) override {
        With([&](auto &w) { w.owner = owner; w.modal = owner != 0 && modal; return 0; });
    }

private:
    std::shared_ptr<HeadlessDisplay::State> state_;
    WindowId id_;
};

HeadlessDisplay::HeadlessDisplay(gfx::Size screen) : state_(std::make_shared<State>()) {
    state_->screen = state_->usable = {0, 0, screen.width, screen.height};
}

HeadlessDisplay::~HeadlessDisplay() = default;

std::unique_ptr<Window> HeadlessDisplay::CreateWindow(const WindowOptions &options) {
    std::unique_lock lock(state_->mutex);
    WindowId id = state_->nextId++;
    auto &w = state_->windows[id];
    w.title = options.title;
    w.rect = {options.x, options.y, std::max(1, options.width), std::max(1, options.height)};
    w.kind = options.kind;
    w.owner = options.owner;
    w.modal = options.owner != 0 && options.modal;
    state_->stacking.push_back(id);
    auto window = std::make_unique<HeadlessWindow>(state_, id);
    // Released first: SetOpacity locks the same non-recursive mutex through With and would
    // deadlock under this lock.
    lock.unlock();
    window->SetOpacity(options.opacity);
    return window;
}

bool HeadlessDisplay::WaitEvent(Event &event, int timeoutMs) {
    std::unique_lock lock(state_->mutex);
    auto ready = [this] { return !state_->queue.empty() || state_->woken; };
    if (timeoutMs < 0)
        state_->cv.wait(lock, ready);
    else
        state_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (!state_->queue.empty()) {
        Event &next = state_->queue.front();
        bool mouse = IsMouse(next.type);
        // Crossings come before the first mouse event over another window.
        if (mouse && next.window != state_->mouseWindow) {
            // The queued event is not popped: each call returns one crossing. Example: mouseWindow
            // 2 and a MouseMove for 3 give MouseLeave(2), then MouseEnter(3) at the move's
            // position, then the move itself.
            event = Event{};
            event.modifiers = next.modifiers;
            if (state_->mouseWindow != 0) {
                event.type = EventType::MouseLeave;
                event.window = state_->mouseWindow;
                state_->mouseWindow = 0;
            } else {
                event.type = EventType::MouseEnter;
                event.window = next.window;
                event.x = next.x;
                event.y = next.y;
                event.screenX = next.screenX;
                event.screenY = next.screenY;
                state_->mouseWindow = next.window;
            }
            return true;
        }
        event = std::move(next);
        state_->queue.pop_front();
        // The cursor is where the program has seen it last.
        if (mouse) state_->cursor = {event.screenX, event.screenY};
        if (event.type == EventType::MouseEnter) state_->mouseWindow = event.window;
        if (event.type == EventType::MouseLeave && state_->mouseWindow == event.window) state_->mouseWindow = 0;
        return true;
    }
    // A Wake is used up only by a call that finds the queue empty; it then returns false, at once
    // if woken was already set.
    state_->woken = false;
    return false;
}

void HeadlessDisplay::Wake() {
    {
        std::lock_guard lock(state_->mutex);
        state_->woken = true;
    }
    state_->cv.notify_all();
}

bool HeadlessDisplay::InjectFence(std::uint64_t token) {
    {
        std::lock_guard lock(state_->mutex);
        Event e;
        e.type = EventType::Fence;
        e.fence = token;
        // Queued behind every event injected so far, so a WaitEvent that returns the fence has
        // handed those out first.
        state_->queue.push_back(std::move(e));
    }
    state_->cv.notify_all();
    return true;
}

bool HeadlessDisplay::PostSessionEnd() {
    {
        std::lock_guard lock(state_->mutex);
        Event e;
        e.type = EventType::SessionEnd;
        state_->queue.push_back(std::move(e));
    }
    state_->cv.notify_all();
    return true;
}

gfx::Size HeadlessDisplay::ScreenSize() const {
    std::lock_guard lock(state_->mutex);
    return {state_->usable.width, state_->usable.height};
}

gfx::Rect HeadlessDisplay::ScreenBounds() const {
    std::lock_guard lock(state_->mutex);
    return state_->screen;
}

gfx::Rect HeadlessDisplay::UsableBounds() const {
    std::lock_guard lock(state_->mutex);
    return state_->usable;
}

bool HeadlessDisplay::ManagesWindows() const {
    std::lock_guard lock(state_->mutex);
    return state_->managed;
}

void HeadlessDisplay::SetManagesWindows(bool managed) {
    std::lock_guard lock(state_->mutex);
    state_->managed = managed;
}

gfx::Point HeadlessDisplay::CursorPosition() const {
    std::lock_guard lock(state_->mutex);
    return state_->cursor;
}

void HeadlessDisplay::SetScreenSize(gfx::Size size) {
    std::lock_guard lock(state_->mutex);
    state_->screen = state_->usable = {0, 0, size.width, size.height};
}

void HeadlessDisplay::SetScreenBounds(gfx::Rect screen, gfx::Rect usable) {
    std::lock_guard lock(state_->mutex);
    state_->screen = screen;
    state_->usable = usable.Intersect(screen);
}

void HeadlessDisplay::Inject(Event event) {
    {
        std::lock_guard lock(state_->mutex);
        bool mouse = IsMouse(event.type);
        // With no window named, hidden and minimised windows are skipped; when nothing matches,
        // window stays 0.
        if (event.window == 0) {
            // Mouse: the topmost visible window under the point; keys: the top window.
            for (auto it = state_->stacking.rbegin(); it != state_->stacking.rend(); ++it) {
                auto &w = state_->windows[*it];
                if (!w.visible || w.minimized) continue;
                if (mouse && !w.rect.Contains(event.screenX, event.screenY)) continue;
                event.window = *it;
                break;
            }
            if (auto *w = state_->Find(event.window); w && mouse) {
                // Window-relative coordinates come from the screen point: a window at (100, 50)
                // and a point at (130, 70) give (30, 20).
                event.x = event.screenX - w->rect.x;
                event.y = event.screenY - w->rect.y;
            }
        } else if (auto *w = state_->Find(event.window); w && mouse) {
            // A named window gives the screen point: (30, 20) in a window at (100, 50) is (130,
            // 70). An unknown id leaves the event as it is.
            event.screenX = w->rect.x + event.x;
            event.screenY = w->rect.y + event.y;
        } else if (w && event.type == EventType::Moved) {
            // As a window manager's move: the window is there now.
            w->rect.x = event.x;
            w->rect.y = event.y;
        }
        state_->queue.push_back(std::move(event));
    }
    state_->cv.notify_all();
}

std::vector<HeadlessWindowInfo> HeadlessDisplay::Windows() const {
    std::lock_guard lock(state_->mutex);
    std::vector<HeadlessWindowInfo> out;
    for (WindowId id : state_->stacking) {
        const auto &w = state_->windows.at(id);
        out.push_back({id, w.title, w.rect, w.visible, w.minimized, w.shape.has_value(), w.captured, w.cursor,
                       w.presents, w.kind, w.owner, w.opacity, w.modal});
    }
    return out;
}

gfx::Surface HeadlessDisplay::Snapshot(WindowId id) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->windows.find(id);
    // An unknown window, or one that has presented nothing, gives an invalid surface.
    if (it == state_->windows.end() || !it->second.Shown().Valid()) return {};
    // A kept picture goes through CopyRows, as others may hold it; the window's own pixels are
    // cloned.
    gfx::Surface out = it->second.kept ? CopyRows(*it->second.kept) : it->second.pixels.Clone();
    if (const auto &mask = it->second.shape; mask && mask->Valid()) {
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x)
                if (x >= mask->Width() || y >= mask->Height() || (mask->Pixel(x, y) >> 24) == 0) out.SetPixel(x, y, 0);
        out.MarkDirty();
    }
    return out;
}

gfx::Surface HeadlessDisplay::Screenshot() const {
    struct Shown {
        gfx::Rect rect;
        WindowId id;
        double opacity;
    };
    std::vector<Shown> order;
    gfx::Rect screen;
    {
        // The lock is released before drawing, since Snapshot locks the same mutex; a window
        // destroyed meanwhile gives an invalid snapshot and is skipped.
        std::lock_guard lock(state_->mutex);
        screen = state_->screen;
        for (WindowId id : state_->stacking) {
            const auto &w = state_->windows.at(id);
            if (w.visible && !w.minimized) order.push_back({w.rect, id, w.opacity});
        }
    }
    gfx::Surface out(screen.width, screen.height);
    gfx::Fill(gfx::Canvas::Of(out), out.Bounds(), {90, 96, 104, 255});
    for (const Shown &w : order) {
        gfx::Surface s = Snapshot(w.id);
        if (!s.Valid()) continue;
        // A window with an opacity below 1 lets the screen show through.
        gfx::DrawImage(gfx::Canvas::Of(out), {w.rect.x - screen.x, w.rect.y - screen.y, s.Width(), s.Height()}, s,
                       s.Bounds(), gfx::Interpolation::Nearest, w.opacity);
    }
    return out;
}

} // namespace corvex::display

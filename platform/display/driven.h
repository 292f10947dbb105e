// A display that takes input from a script besides the real one, so that a
// scripted walk can run in a real window too: Inject() queues an event
// (from any thread) and wakes the display; WaitEvent() hands queued events
// out before the real ones, and the settle fence behind them. Everything else
// is the inner display's.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/display/display.h"

namespace corvex::display {

class DrivenDisplay final : public Display {
public:
    explicit DrivenDisplay(std::unique_ptr<Display> inner) : inner_(std::move(inner)) {}
    std::string Name() const override { return inner_->Name(); }
    std::unique_ptr<Window> CreateWindow(const WindowOptions &options) override {
        return inner_->CreateWindow(options);
    }
    bool WaitEvent(Event &event, int timeoutMs) override;
    void Wake() override { inner_->Wake(); }
    // The fence queues behind the scripted events queued so far (input of
    // the real display keeps its own order).
    bool InjectFence(std::uint64_t token) override;
    bool PostSessionEnd() override { return inner_->PostSessionEnd(); }
    gfx::Size ScreenSize() const override { return inner_->ScreenSize(); }
    gfx::Rect ScreenBounds() const override { return inner_->ScreenBounds(); }
    gfx::Rect UsableBounds() const override { return inner_->UsableBounds(); }
    std::string ClipboardText() const override { return inner_->ClipboardText(); }
    void SetClipboardText(const std::string &text) override { inner_->SetClipboardText(text); }
    bool ManagesWindows() const override { return inner_->ManagesWindows(); }
    std::optional<bool> KeyboardFocusHere() const override { return inner_->KeyboardFocusHere(); }
    // Where the scripted mouse is, once it has moved; else the real one.
    gfx::Point CursorPosition() const override;
    void Inject(Event event);

private:
    std::unique_ptr<Display> inner_;
    mutable std::mutex lock_;
    std::deque<Event> queue_;
    bool moved_ = false;
    gfx::Point cursor_;
};

} // namespace corvex::display

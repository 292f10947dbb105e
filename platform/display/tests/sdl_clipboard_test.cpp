// The SDL display's clipboard on a virtual X server: what it is given it
// answers, another X client (this test, on its own connection) reads it as
// UTF8_STRING, and what another client holds the display reads back.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/sdl.h"
#include "platform/display/tests/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Another client of the X server: its own connection and a window of its own.
class XPeer {
public:
    XPeer() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return;
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
        utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
        targets_ = XInternAtom(dpy_, "TARGETS", False);
        property_ = XInternAtom(dpy_, "CORVEX_PEER_PASTE", False);
        XFlush(dpy_);
        if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    }
    ~XPeer() {
        if (stop_[1] >= 0) {
            char c = 0;
            (void)!write(stop_[1], &c, 1);
        }
        if (owner_.joinable()) owner_.join();
        for (int fd : stop_)
            if (fd >= 0) close(fd);
        if (dpy_) XCloseDisplay(dpy_);
    }
    XPeer(const XPeer &) = delete;
    XPeer &operator=(const XPeer &) = delete;

    bool Connected() const { return dpy_ != nullptr && stop_[0] >= 0; }

    // Asks the clipboard's owner for UTF8_STRING and waits for the answer;
    // nullopt when refused or at the deadline.
    std::optional<std::string> Read(Clock::time_point deadline) {
        XConvertSelection(dpy_, clipboard_, utf8_, property_, window_, CurrentTime);
        XFlush(dpy_);
        XEvent e;
        while (NextEvent(e, deadline)) {
            if (e.type != SelectionNotify || e.xselection.requestor != window_) continue;
            if (e.xselection.property == None) return std::nullopt;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            std::optional<std::string> text;
            if (XGetWindowProperty(dpy_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                type == utf8_ && format == 8 && data)
                text = std::string(reinterpret_cast<char *>(data), count);
            if (data) XFree(data);
            return text;
        }
        return std::nullopt;
    }

    // Takes the clipboard with this text and answers requests for it (TARGETS
    // and UTF8_STRING) on a thread of its own until the peer goes.
    bool Own(const std::string &text) {
        XSetSelectionOwner(dpy_, clipboard_, window_, CurrentTime);
        bool owns = XGetSelectionOwner(dpy_, clipboard_) == window_;
        if (owns) owner_ = std::thread([this, text] { Answer(text); });
        return owns;
    }
    // How many requests for the text the owner answered.
    int Answered() const { return answered_; }

private:
    // The next event, waiting on the connection and the stop pipe; false at
    // the deadline or on stop.
    bool NextEvent(XEvent &e, std::optional<Clock::time_point> deadline) {
        while (!XPending(dpy_)) {
            int ms = -1;
            if (deadline) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                if (left <= 0) return false;
                ms = static_cast<int>(left);
            }
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, ms) < 0) return false;
            if (fds[1].revents) return false;
        }
        XNextEvent(dpy_, &e);
        return true;
    }
    void Answer(const std::string &text) {
        XEvent e;
        while (NextEvent(e, std::nullopt)) {
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent &req = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = req.display;
            reply.xselection.requestor = req.requestor;
            reply.xselection.selection = req.selection;
            reply.xselection.target = req.target;
            reply.xselection.time = req.time;
            reply.xselection.property = req.property != None ? req.property : req.target;
            if (req.target == targets_) {
                Atom offered[] = {targets_, utf8_};
                XChangeProperty(dpy_, req.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char *>(offered), 2);
            } else if (req.target == utf8_) {
                XChangeProperty(dpy_, req.requestor, reply.xselection.property, utf8_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
                ++answered_;
            } else {
                reply.xselection.property = None;
            }
            XSendEvent(dpy_, req.requestor, False, NoEventMask, &reply);
            XFlush(dpy_);
        }
    }

    Display *dpy_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0, utf8_ = 0, targets_ = 0, property_ = 0;
    int stop_[2] = {-1, -1};
    std::thread owner_;
    std::atomic<int> answered_{0};
};

} // namespace

TEST(SdlClipboard, AnswersThroughTheSeamAndCrossesToAnotherXClient) {
    auto sdl = corvex::display::MakeSdlDisplay();
    ASSERT_NE(sdl, nullptr) << "no X server";
    ASSERT_EQ(sdl->Name(), "sdl");
    // The wizard's display always has a window when a field copies or pastes.
    auto window = sdl->CreateWindow({10, 10, 200, 100, "clipboard"});
    window->Show(true);
    XPeer peer;
    ASSERT_TRUE(peer.Connected());

    // What the display is given it answers: spaces, a tab, UTF-8.
    const std::string mine = "pa ss\tw\xc3\xb6rd \xe2\x82\xac";
    sdl->SetClipboardText(mine);
    EXPECT_EQ(sdl->ClipboardText(), mine);

    // Another client asks for it; SDL answers while its events are pumped
    // (as the display loop does), here on this thread until the reader is done.
    std::optional<std::string> read;
    std::atomic<bool> done{false};
    // The limits only end a hang; the pump outlasts the reader's.
    std::thread reader([&] {
        read = peer.Read(Clock::now() + 30s);
        done = true;
        sdl->Wake();
    });
    corvex::display::Event event;
    for (auto end = Clock::now() + 60s; !done && Clock::now() < end;) sdl->WaitEvent(event, 200);
    reader.join();
    EXPECT_EQ(read, mine);

    // Another client takes the clipboard; the display reads its text.
    const std::string theirs = "from a password manager: k\xc3\xa4se 42";
    ASSERT_TRUE(peer.Own(theirs));
    EXPECT_EQ(sdl->ClipboardText(), theirs);
    EXPECT_GE(peer.Answered(), 1);
    window.reset();
}

// A clipboard read on another thread while the loop turns under a window
// manager and X events keep coming: SDL pumps them on the reading thread
// while it waits for the owner's answer, and what the display learns of them
// (the server's latest time, windows another client destroyed) is shared
// with the loop's thread, which reads it to activate a window. The
// ThreadSanitizer run checks that the two never race.
TEST(SdlClipboard, AReadOnAnotherThreadWhileTheLoopActivatesWindows) {
    corvex::xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << wm.Log();
    auto sdl = corvex::display::MakeSdlDisplay();
    ASSERT_NE(sdl, nullptr) << "no X server";
    auto window = sdl->CreateWindow({10, 10, 200, 100, "clipboard-threads"});
    window->Show(true);
    XPeer peer;
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Own("theirs"));

    // Property changes on the root, which SDL watches: an X event each.
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        Display *x = XOpenDisplay(nullptr);
        if (!x) return;
        const Atom atom = XInternAtom(x, "CORVEX_NOISE", False);
        for (long n = 0; !stop; ++n) {
            XChangeProperty(x, DefaultRootWindow(x), atom, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&n), 1);
            XSync(x, False);
        }
        XCloseDisplay(x);
    });
    std::atomic<bool> done{false};
    int read = 0;
    std::thread reader([&] {
        for (int i = 0; i < 40; ++i) read += sdl->ClipboardText() == "theirs";
        done = true;
        sdl->Wake();
    });
    corvex::display::Event event;
    for (auto end = Clock::now() + 60s; !done && Clock::now() < end;) {
        sdl->WaitEvent(event, 5);
        window->Raise();
    }
    reader.join();
    stop = true;
    noise.join();
    EXPECT_EQ(read, 40);
    window.reset();
}

// A clipboard read on another thread while the loop's thread shows and
// hides windows, with no window manager and under one: SDL waits for a
// shown window's map and a hidden one's unmap by reading the X events, and
// the read pumps them on its thread. Each wait gets its event (one at a
// time with the pumps): nothing hangs, and every read answers.
TEST(SdlClipboard, AReadOnAnotherThreadWhileTheLoopShowsAndHidesWindows) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
        std::unique_ptr<corvex::xtest::WindowManager> wm;
        if (managed) {
            wm = std::make_unique<corvex::xtest::WindowManager>();
            ASSERT_TRUE(wm->Ok()) << wm->Log();
        }
        auto sdl = corvex::display::MakeSdlDisplay();
        ASSERT_NE(sdl, nullptr) << "no X server";
        auto window = sdl->CreateWindow({10, 10, 200, 100, "clipboard-shown"});
        window->Show(true);
        XPeer peer;
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(peer.Own("theirs"));
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0}, answered{0};
        std::thread reader([&] {
            while (!stop) {
                answered += sdl->ClipboardText() == "theirs";
                ++reads;
            }
        });
        while (reads == 0) std::this_thread::yield();  // reading from here on
        corvex::display::Event event;
        for (int shows = 1; shows <= 40; ++shows) {
            window->Show(shows % 2 == 0);
            while (sdl->WaitEvent(event, 0)) {
            }
        }
        stop = true;
        reader.join();
        EXPECT_EQ(answered, reads);
        window.reset();
    }
}

// A window manager for the tests of programs in real windows: openbox
// started on the test's X server, as the desktops people run (an EWMH
// manager that reparents, decorates, places, stacks and focuses windows),
// and what it tells of the windows it manages. Test code only.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvex::xtest {

class WindowManager {
public:
    // Starts openbox on the X server named (default: DISPLAY) and waits
    // until it manages the screen (the limit, 60 s, only ends a hang); Ok()
    // tells whether it does.
    explicit WindowManager(const char *display = nullptr);
    ~WindowManager();  // stops it, paused or not (windows it managed stay mapped)
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    bool Ok() const { return running_; }
    // The output openbox wrote so far (for a failure's message).
    std::string Log() const;

    // Whether an EWMH window manager runs on the display (any, not only
    // ours): the root's _NET_SUPPORTING_WM_CHECK names a live window.
    static bool Running(const char *display = nullptr);
    // The managed client windows, bottom first (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> Stacking() const;
    // The active client window (_NET_ACTIVE_WINDOW); 0: none.
    unsigned long Active() const;
    // The managed client whose title (_NET_WM_NAME, else WM_NAME) is
    // `title`; 0: none. The topmost when several have it.
    unsigned long ClientNamed(const std::string &title) const;
    // The client's content origin on the screen, as the X server has it.
    bool ContentOrigin(unsigned long client, int &x, int &y) const;
    // The client's frame (the manager's decoration around it) on the
    // screen: its outer rectangle. False when it has none.
    bool Frame(unsigned long client, int &x, int &y, int &width, int &height) const;
    // Whether the client carries the modal state (_NET_WM_STATE_MODAL) and
    // whom it is transient for (WM_TRANSIENT_FOR; 0: nobody).
    bool Modal(unsigned long client) const;
    unsigned long TransientFor(unsigned long client) const;
    // Asks the manager to raise and activate the client, as a click on its
    // frame or the task bar does (_NET_ACTIVE_WINDOW from a pager).
    void Activate(unsigned long client) const;
    // Asks the manager to move the client so that its content starts at
    // screen (x, y), as a drag of its title bar ends (_NET_MOVERESIZE_WINDOW
    // from a pager, static gravity).
    void Move(unsigned long client, int x, int y) const;
    // Destroys the client's window from another X client, as any client
    // may (a program that went wrong, xkill's like).
    void Destroy(unsigned long client) const;
    // Waits until the manager has handled everything the X server gave it
    // before (a frame extents request for a window of the test's own, which
    // it answers in turn): what it sent on a key it grabbed has reached the
    // program's connection. False when it never answers.
    bool Fence() const;
    // Stops the manager where it is (SIGSTOP), or lets it go on (SIGCONT):
    // meanwhile it places, focuses and answers nothing.
    void Pause(bool paused) const;

private:
    // Whether openbox has ended (it is then reaped and pid_ is -1).
    bool Ended();
    bool Manages(std::chrono::steady_clock::time_point deadline);

    std::string name_;
    std::string configDir_;
    std::string logPath_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// Asks a program's top-level window to close, as a task bar, a manager's
// close button or Alt+F4 does (WM_DELETE_WINDOW), from a connection of its
// own to DISPLAY; the X server has sent it when this returns.
void AskToClose(unsigned long client);

} // namespace corvex::xtest

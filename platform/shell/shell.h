// Handing a web address or a local folder to the desktop's opener.
//
// The opener is a program (xdg-open unless configured) that gets the address
// as its one argument: started directly with posix_spawnp, never through a
// shell, with the signals at their defaults and no file descriptor but 0-2
// inherited; nobody waits for it (a detached reaper collects it). The
// configuration comes from the caller (the layers read it from their
// settings), so a test can point it at a script or at a hook.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::shell {

struct OpenerConfig {
    std::string command = "xdg-open";    // looked up on PATH unless it has a '/'
    std::vector<std::string> arguments;  // go before the address
    // When set, called with the address instead of starting the command
    // (tests); its answer says whether the opener started.
    std::function<bool(const std::string &address)> hook;
};

enum class OpenResult {
    Opened,       // the opener was started
    Refused,      // not an acceptable address (see below)
    NotFound,     // OpenPath: nothing at the path
    CannotStart,  // the opener could not be started
};

// True for an absolute URL: a scheme (a letter, then letters, digits, '+',
// '-', '.'), ':', and at least one more character, with no control
// characters or blanks anywhere ("http://host/p", "mailto:a@b").
bool IsAbsoluteUrl(std::string_view text);

// Opens an absolute URL (anything else is Refused).
OpenResult OpenUrl(const OpenerConfig &config, std::string_view url);

// Opens an existing file or folder given by its absolute path (a relative
// path or one with control characters is Refused).
OpenResult OpenPath(const OpenerConfig &config, std::string_view path);

// Remembers what would have been opened; thread-safe. Config() gives an
// opener configuration that records into it.
class Recorder {
public:
    OpenerConfig Config(bool starts = true);
    std::vector<std::string> Opened() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<std::string> opened;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace corvex::shell

/*
 * Opens URLs and local paths by starting a configured opener command, or, when the config has a
 * hook, by calling the hook in its place. OpenUrl and OpenPath check their input first and return
 * Refused or NotFound without starting anything. Start spawns the command with its configured
 * arguments and the address as the last argument, then reaps the child on a detached thread.
 * Recorder hands out configs whose hook appends each address to a list kept behind a shared
 * pointer and a mutex, so every copy of the config records into the same list, and Opened returns
 * a copy of it.
 */
#include "platform/shell/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>

extern char **environ;

namespace corvex::shell {

namespace {

// Space, every byte below it, and DEL.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F; }

bool Clean(std::string_view text) {
    for (unsigned char c : text)
        if (IsBlankOrControl(c)) return false;
    return true;
}

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

OpenResult Start(const OpenerConfig &config, const std::string &address) {
    // A hook takes precedence over the command. With no hook and an empty command, nothing can
    // start.
    if (config.hook) return config.hook(address) ? OpenResult::Opened : OpenResult::CannotStart;
    if (config.command.empty()) return OpenResult::CannotStart;

    // For example, command "open", arguments {"-n"} and address "a:b" give argv {"open", "-n",
    // "a:b", nullptr}.
    std::vector<std::string> words;
    words.push_back(config.command);
    words.insert(words.end(), config.arguments.begin(), config.arguments.end());
    words.push_back(address);
    std::vector<char *> argv;
    // argv points into words, which must stay alive until the spawn below returns.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // The opener starts with default signal handling and nothing blocked,
    // whatever this thread has set, and none of our descriptors.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // In the child, every descriptor from 3 upward is closed, while stdin, stdout and stderr are
    // kept.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the command and returns an error number instead of setting
    // errno.
    int rc = posix_spawnp(&pid, config.command.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return OpenResult::CannotStart;
    // Collected when it ends, without waiting for it here.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    // Opened means the opener started, not that it succeeded.
    return OpenResult::Opened;
}

} // namespace

// A scheme is a letter followed by letters, digits, '+', '-' or '.', then a colon that is neither
// the first nor the last character. "mailto:x" passes, while "1a:x", "http:" and "a:b c" fail.
bool IsAbsoluteUrl(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
    if (!IsAlpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return Clean(text);
}

OpenResult OpenUrl(const OpenerConfig &config, std::string_view url) {
    if (!IsAbsoluteUrl(url)) return OpenResult::Refused;
    return Start(config, std::string(url));
}

OpenResult OpenPath(const OpenerConfig &config, std::string_view path) {
    if (path.empty() || path[0] != '/') return OpenResult::Refused;
    // Unlike URLs, paths may contain spaces; only control bytes are refused.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return OpenResult::Refused;
    std::string p(path);
    struct stat st;
    // Any stat failure, not only a missing file, gives NotFound.
    if (::stat(p.c_str(), &st) != 0) return OpenResult::NotFound;
    return Start(config, p);
}

OpenerConfig Recorder::Config(bool starts) {
    OpenerConfig config;
    config.command.clear();
    std::shared_ptr<Shared> shared = shared_;
    // starts decides what the hook returns, and so whether callers see Opened or CannotStart.
    config.hook = [shared, starts](const std::string &address) {
        std::lock_guard lock(shared->mutex);
        shared->opened.push_back(address);
        return starts;
    };
    return config;
}

std::vector<std::string> Recorder::Opened() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->opened;
}

} // namespace corvex::shell

// A program the rig tests start (the walk, the launcher): its output
// (standard output and standard error) goes to a file the test reads while
// the program runs or after it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace walkprogram {

// A line the walk printed ("walk: " and the line).
inline bool Says(const std::string &out, const std::string &line)
{
    return out.find("walk: " + line + "\n") != std::string::npos;
}

// One started program; killed when dropped while it still runs.
class Program {
public:
    // args[0] is the program's path; without env it gets this process's
    // environment.
    Program(std::vector<std::string> args, std::string outPath,
            std::optional<std::vector<std::string>> env = std::nullopt)
        : out_(std::move(outPath))
    {
        std::vector<char *> argv, envp;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (env) {
            for (std::string &e : *env) envp.push_back(e.data());
            envp.push_back(nullptr);
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        started_ = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), env ? envp.data() : environ) == 0;
        if (!started_) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return started_; }
    // True when End had to kill it.
    bool TimedOut() const { return timedOut_; }

    std::string Output() const
    {
        std::ifstream in(out_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Says(const std::string &line) const { return walkprogram::Says(Output(), line); }
    // Waits for a line of the walk (polling its output file).
    bool WaitFor(const std::string &line, std::chrono::seconds limit = std::chrono::seconds(150)) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!Says(line)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Waits for the end: the exit status, or -1 when it did not start, was
    // killed at the limit or ended by a signal.
    int End(std::chrono::seconds limit = std::chrono::seconds(200))
    {
        if (pid_ <= 0) return -1;
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + limit;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                timedOut_ = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string out_;
    pid_t pid_ = -1;
    bool started_ = false;
    bool timedOut_ = false;
};

// A program run to its end.
struct Run {
    int status = -1;
    std::string out;
    bool Says(const std::string &line) const { return walkprogram::Says(out, line); }
};

// Runs the program to its end (a test failure when it cannot start or is
// still running at the limit).
inline Run RunToEnd(std::vector<std::string> args, std::string outPath, std::chrono::seconds limit,
                    std::optional<std::vector<std::string>> env = std::nullopt)
{
    const std::string name = args.at(0);
    Program program(std::move(args), std::move(outPath), std::move(env));
    Run run;
    if (!program.Started()) {
        ADD_FAILURE() << "cannot start " << name;
        return run;
    }
    run.status = program.End(limit);
    if (program.TimedOut()) ADD_FAILURE() << name << " did not end";
    run.out = program.Output();
    return run;
}

} // namespace walkprogram

/*
 * Runs the simulated camera as a child process inside the rig's camera namespace, and gives tests
 * ways to read its log, wait on it, fence it and signal it, plus a bare UDP socket for speaking
 * KESL by hand. SimCamera's constructor parses the scenario and writes it to a fresh temporary
 * folder. It then has the rig tool add the scenario's addresses on the camera side, spawns the
 * camera, and blocks until the camera writes a line starting with "ready" on an inherited pipe.
 * Every query rereads the log file from disk, and fences_ remembers where earlier fences landed in
 * it. The destructor calls Stop, which reaps the child, before the folder is removed.
 */
#include "tests/camera/simcam_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/kesl_wire.h"
#include "settings/settings.h"
#include "tests/camera/simcam_text.h"

extern char **environ;

namespace corvex::simcam {

namespace {

using Clock = std::chrono::steady_clock;

// An unset variable and a variable set to the fallback look the same to callers; RequireRig relies
// on the default empty fallback.
std::string EnvOr(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which
// Pause treats as "not stopped yet".
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program (no shell) and waits for it; returns its exit status, or
// -1 when it could not run. Its standard error goes to errPath when given.
int RunProgram(const std::vector<std::string> &args, const std::string &errPath = {})
{
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only standard error is redirected, so the file the caller names collects the tool's error
    // text for its exception message.
    if (!errPath.empty()) posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    // Retries only on EINTR; any other waitpid error leaves status at 0, which reads as exit code
    // 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal counts as a failure, the same as one that could not be spawned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string ComputerAddress(int link)
{
    return "198.18." + std::to_string(link) + ".1";
}

std::string CameraSideAddress(int link)
{
    return "198.18." + std::to_string(link) + ".2";
}

void RequireRig()
{
    // All three variables must be present: the flag and the names of both namespaces, which the
    // constructor uses for `ip netns exec`.
    if (EnvOr("CORVEX_RIG") != "1" || EnvOr("CORVEX_RIG_CAM_NS").empty() || EnvOr("CORVEX_RIG_PC_NS").empty())
        throw std::runtime_error("this test needs the private network of the rig: register it with "
                                 "corvex_gtest(... RIG) or run it as tests/netns/rig run -- <test>");
}

SimCamera::SimCamera(std::string_view scenarioText)
{
    // Checked before anything is created, so outside the rig no folder or process is left behind.
    RequireRig();
    std::string error;
    // Without a default credential, cameras get an empty user and password unless the scenario
    // sets them.
    auto credential = Settings::Get().DefaultCredential();
    auto parsed = ParseScenario(scenarioText, credential.value_or(""), &error);
    if (!parsed) throw std::runtime_error("bad camera scenario: " + error);
    scenario_ = std::move(*parsed);

    std::string tmpl = (std::filesystem::temp_directory_path() / "corvex-simcam-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a mutable string and dir_
    // is copied from it afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder for the camera");
    dir_ = tmpl;
    scenarioPath_ = dir_ + "/scenario.txt";
    logPath_ = dir_ + "/kesl.log";
    stderrPath_ = dir_ + "/stderr.txt";
    {
        std::ofstream out(scenarioPath_, std::ios::binary);
        // The camera process reads this copy through --scenario; the inner scope closes and
        // flushes the file before the camera is spawned.
        out << scenarioText;
    }

    // The camera side gets the scenario's addresses.
    std::vector<std::string> addArgs = {CORVEX_RIG_PATH, "cam-addr"};
    // ScenarioAddresses lists every address a camera can use (its own, its move_to and any reply's
    // from), each once, paired with the camera's link.
    for (auto [addr, link] : ScenarioAddresses(scenario_)) {
        addArgs.push_back(Ipv4Text(addr));
        addArgs.push_back(std::to_string(link));
    }
    if (RunProgram(addArgs, dir_ + "/cam-addr.txt") != 0)
        throw std::runtime_error("cannot give the camera its addresses: " + ReadFile(dir_ + "/cam-addr.txt"));

    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the rig tool and the camera; the camera receives the write
    // end only through the dup2 below.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The write end goes to fd 3 of the camera; keep it clear of 3 here.
    int writeEnd = fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 64);
    close(pipeFds[1]);

    std::vector<std::string> args = {"ip",           "netns",           "exec",      EnvOr("CORVEX_RIG_CAM_NS"),
                                     CORVEX_SIMCAM_PATH, "--scenario", scenarioPath_, "--log",
                                     logPath_,     "--ready-fd",      "3"};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, writeEnd, 3);
    posix_spawn_file_actions_addopen(&fa, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // pid_ is the pid of the spawned ip process; Stop, Pause and StopRepeating all signal this
    // pid.
    int rc = posix_spawnp(&pid_, "ip", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its copy of the write end so that the read loop sees end of file as soon as
    // the camera closes its copy or exits.
    close(writeEnd);
    if (rc != 0) {
        close(pipeFds[0]);
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start the simulated camera: ") + std::strerror(rc));
    }

    // Wait for "ready"; end of file means the camera gave up. The limit only
    // ends a hang: the camera says "ready" as soon as it listens, however
    // slowly a busy machine starts it.
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    // Reads until the first newline; anything the camera writes after that line is ignored.
    while (got.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        // poll returns 0 on timeout and -1 on EINTR; both retry, and the recomputed time left ends
        // the loop once the deadline has passed.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[64];
        ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    // rfind with position 0 is a starts-with test; an empty read after end of file or timeout
    // fails it too.
    if (got.rfind("ready", 0) != 0) {
        // Stop reaps the failed camera before the exception leaves, so no child process outlives
        // the constructor.
        Stop();
        throw std::runtime_error("the simulated camera did not start: " + ReadFile(stderrPath_));
    }
}

SimCamera::~SimCamera()
{
    Stop();
    // Setting CORVEX_SIMCAM_KEEP=1 leaves the scenario, log and stderr files on disk for
    // inspection; removal errors are ignored.
    if (!dir_.empty() && EnvOr("CORVEX_SIMCAM_KEEP") != "1") {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void SimCamera::Stop()
{
    // Calling Stop more than once is harmless: after the first call pid_ is -1 and later calls
    // return here.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT); // a paused camera takes the TERM only once it runs
    int status = 0;
    // The camera ends at once on TERM; KILL only for one that hangs.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        // An error other than EINTR, such as a child that was already reaped, is taken to mean the
        // process is gone.
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached only when the process survives SIGTERM for 30 s; the blocking waitpid then reaps it
    // so no zombie remains.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::vector<LogEntry> SimCamera::Log() const
{
    // Rereads the whole file each time; a final line without a newline is left out until the
    // camera finishes writing it.
    return ReadLogFile(logPath_);
}

std::optional<LogEntry> SimCamera::WaitForLog(const std::function<bool(const LogEntry &)> &pred,
                                              std::chrono::milliseconds timeout) const
{
    // Takes the first match in log order, even if more matches have arrived by the time the log is
    // read.
    auto found = WaitForLogCount(pred, 1, timeout);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<LogEntry> SimCamera::WaitForLogCount(const std::function<bool(const LogEntry &)> &pred,
                                                 std::size_t count, std::chrono::milliseconds timeout) const
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        std::vector<LogEntry> found;
        // The log is reread from the start on each pass, so the result holds every match so far
        // and can be longer than count. After the deadline it can also be shorter.
        for (auto &e : Log())
            if (pred(e)) found.push_back(std::move(e));
        if (found.size() >= count || Clock::now() >= deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<LogEntry> SimCamera::Fence(int link) const
{
    std::string error;
    // The fence is a real search encrypted with the payload key, so the camera logs it as an
    // ordinary search.
    const auto key = corvex::Settings::Get().PayloadKey(&error);
    if (!key) throw std::runtime_error("no payload key for the fence: " + error);
    const std::vector<std::uint8_t> search = KeslBuildSearchRequest(*key);
    const std::string from = ComputerAddress(link);
    // Entries that were already logged are not searched for the fence; a fence can only be found
    // after this point.
    const std::size_t before = Log().size();

    // A socket of its own without address reuse, so that no other live
    // socket shares its port; open until the fence is found.
    struct Socket {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ~Socket()
        {
            if (fd >= 0) close(fd);
        }
    } s;
    if (s.fd < 0) throw std::runtime_error("cannot make the fence's socket");
    int on = 1;
    // Broadcast permission is needed because the destination below is 255.255.255.255.
    setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    // Binding to the computer side of the link with port 0 makes the kernel pick a port;
    // getsockname then reads it back, and this (source, port) pair identifies the fence in the
    // log.
    inet_pton(AF_INET, from.c_str(), &me.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(KESL_CAMERA_PORT);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    socklen_t len = sizeof me;
    if (bind(s.fd, reinterpret_cast<sockaddr *>(&me), sizeof me) != 0 ||
        getsockname(s.fd, reinterpret_cast<sockaddr *>(&me), &len) != 0 ||
        sendto(s.fd, search.data(), search.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) !=
            static_cast<ssize_t>(search.size()))
        throw std::runtime_error("cannot send the fence from " + from + ": " + std::strerror(errno));
    const int port = ntohs(me.sin_port);

    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<LogEntry> log = Log();
        for (std::size_t i = before; i < log.size(); ++i) {
            const LogEntry &e = log[i];
            // Only an incoming search from exactly this source address and port counts; the
            // cameras' answers and other clients' searches are skipped.
            if (e.dir != "in" || e.kind != "search" || e.src != from || e.srcPort != port) continue;
            std::vector<LogEntry> earlier;
            // Indices of earlier fences are left out. For example, a first fence logged at index 5
            // returns entries 0 to 4, and a second fence at index 9 returns 0 to 4 and 6 to 8.
            for (std::size_t j = 0; j < i; ++j)
                if (std::find(fences_.begin(), fences_.end(), j) == fences_.end()) earlier.push_back(std::move(log[j]));
            // fences_ is mutable so that this const method can record the index for later fences
            // to exclude.
            fences_.push_back(i);
            return earlier;
        }
        if (Clock::now() >= deadline) throw std::runtime_error("the fence from " + from + " never reached the camera");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::size_t SimCamera::StopRepeating() const
{
    if (pid_ <= 0) throw std::runtime_error("the simulated camera does not run");
    auto isStop = [](const LogEntry &e) {
        auto it = e.fields.find("event");
        return e.dir == "control" && it != e.fields.end() && it->second == "stop-repeats";
    };
    std::size_t before = 0;
    // Confirmations logged before this call are counted, so that an older control line is not
    // taken as the answer to this signal.
    for (const LogEntry &e : Log()) before += isStop(e);
    // The camera (ip netns exec runs it in its own place) takes SIGUSR1 as
    // "stop repeating" and logs one control line for each.
    if (kill(pid_, SIGUSR1) != 0) throw std::runtime_error(std::string("cannot signal the camera: ") + std::strerror(errno));
    // found is in log order, so found[before] is the first confirmation after those counted above,
    // and its stopped field gives the number of repeats ended.
    auto found = WaitForLogCount(isStop, before + 1);
    if (found.size() <= before) throw std::runtime_error("the simulated camera did not confirm that it stopped repeating");
    return static_cast<std::size_t>(std::strtoull(found[before].fields.at("stopped").c_str(), nullptr, 10));
}

void SimCamera::Pause() const
{
    if (pid_ <= 0) throw std::runtime_error("the simulated camera does not run");
    if (kill(pid_, SIGSTOP) != 0) throw std::runtime_error(std::string("cannot stop the camera: ") + std::strerror(errno));
    // SIGSTOP takes effect on its own time: wait until the process is
    // stopped ("T" in /proc/PID/stat, after the command in parentheses).
    const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string stat = ReadFile(statPath);
        // The last ')' is used because the command name in parentheses may itself contain ')'; the
        // state letter follows one space after it.
        const auto paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T') return;
        if (Clock::now() >= deadline) throw std::runtime_error("the simulated camera did not stop on SIGSTOP");
        // Polls every millisecond until the state letter reads T, or throws after 30 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SimCamera::Resume() const
{
    // Without a running process this does nothing; sending SIGCONT to a process that is not
    // stopped has no effect.
    if (pid_ > 0) kill(pid_, SIGCONT);
}

std::string SimCamera::Address(std::string_view id) const
{
    // Returns the first camera with this id; ParseScenario rejects duplicate ids.
    for (const auto &c : scenario_.cameras)
        if (c.id == id) return Ipv4Text(c.address);
    throw std::runtime_error("the scenario has no camera " + std::string(id));
}

UdpProbe::UdpProbe(const std::string &localAddress, std::uint16_t port)
{
    RequireRig();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // SO_REUSEADDR lets a probe bind a port that another socket on the machine also has bound, for
    // example the camera port on 0.0.0.0.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, localAddress.c_str(), &sa.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd_);
        throw std::runtime_error("cannot bind a UDP socket to " + localAddress + ":" + std::to_string(port));
    }
    socklen_t len = sizeof sa;
    // With port 0 the kernel chose the port, so Port() reports the one actually bound.
    getsockname(fd_, reinterpret_cast<sockaddr *>(&sa), &len);
    port_ = ntohs(sa.sin_port);
}

UdpProbe::~UdpProbe()
{
    if (fd_ >= 0) close(fd_);
}

bool UdpProbe::Send(const std::vector<std::uint8_t> &datagram, const std::string &address, std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Any address text that is not dotted IPv4 returns false without sending; a short or failed
    // send also returns false.
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
}

std::optional<UdpProbe::Datagram> UdpProbe::Receive(std::chrono::milliseconds timeout, std::size_t maxBytes)
{
    // On the clock: a signal that interrupts the poll does not end the wait.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        // A negative time left is clamped to 0, so after the deadline a last poll still picks up a
        // datagram that is already queued.
        const int n = poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n > 0) break;
        // A timeout, or any poll error other than EINTR, ends the wait with nullopt.
        if (n == 0 || errno != EINTR) return std::nullopt;
    }
    Datagram d;
    d.bytes.resize(maxBytes);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // MSG_TRUNC makes Linux return the datagram's full length even when it is larger than the
    // buffer. For example, a 100-byte datagram read with maxBytes 64 gives size 100 and 64 bytes.
    ssize_t n = recvfrom(fd_, d.bytes.data(), d.bytes.size(), MSG_TRUNC, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0) return std::nullopt;
    d.size = static_cast<std::size_t>(n);
    d.bytes.resize(std::min(d.size, maxBytes));
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    d.from = text;
    d.fromPort = ntohs(from.sin_port);
    return d;
}

std::vector<UdpProbe::Datagram> UdpProbe::ReceiveUntilQuiet(std::chrono::milliseconds quiet, std::size_t maxBytes)
{
    std::vector<Datagram> all;
    while (auto d = Receive(quiet, maxBytes)) all.push_back(std::move(*d));
    return all;
}

} // namespace corvex::simcam

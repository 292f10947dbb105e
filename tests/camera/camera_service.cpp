/*
 * Keeps the registry of services and writes the simulated camera's log. Registrations append to a
 * vector held in a function-local static, so static registration objects in other source files can
 * add to it in whatever order they are initialized. Each log call builds one full line and hands
 * it to WriteLine, which writes it under a mutex so that lines from different threads do not
 * interleave.
 */
#include "tests/camera/camera_service.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvex::simcam {

std::vector<ServiceInfo> &Services()
{
    static std::vector<ServiceInfo> services;
    return services;
}

ServiceRegistration::ServiceRegistration(const char *name, std::initializer_list<const char *> keys,
                                         ServiceFactory make)
{
    ServiceInfo info{name, {}, make};
    for (const char *k : keys) info.keys.emplace_back(k);
    Services().push_back(std::move(info));
}

bool LogWriter::Open(const std::string &path, std::string *error)
{
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        if (error) *error = "cannot open the log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

LogWriter::~LogWriter()
{
    if (fd_ >= 0) close(fd_);
}

std::vector<std::pair<std::string, std::string>> LogWriter::TimeFields()
{
    timespec wall{}, mono{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    char w[40], m[40];
    // For example, tv_sec 12 and tv_nsec 3456789 give 12.003456: six digits of truncated
    // microseconds.
    std::snprintf(w, sizeof w, "%lld.%06ld", static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000);
    std::snprintf(m, sizeof m, "%lld.%06ld", static_cast<long long>(mono.tv_sec), mono.tv_nsec / 1000);
    return {{"t", w}, {"mono", m}};
}

void LogWriter::Write(std::string_view dir, const std::vector<std::pair<std::string, std::string>> &fields,
                      std::string_view payload)
{
    auto all = TimeFields();
    all.insert(all.end(), fields.begin(), fields.end());
    WriteLine(FormatLogLine(dir, all, payload));
}

void LogWriter::Comment(std::string_view text)
{
    std::string line = "# ";
    // CR and LF become blanks, so a comment never spans more than one line of the log.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    WriteLine(std::move(line));
}

void LogWriter::WriteLine(std::string line)
{
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    // If Open was never called or failed, the line is dropped silently.
    if (fd_ < 0) return;
    const char *p = line.data();
    std::size_t left = line.size();
    // write may take only part of the line, and the loop resumes where it stopped; on an error
    // other than EINTR the rest of the line is lost.
    while (left > 0) {
        ssize_t n = write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace corvex::simcam

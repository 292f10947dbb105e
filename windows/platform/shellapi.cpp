#include "windows/platform/shellapi.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "windows/platform/stringapiset.h"

extern char **environ;

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    if (verb && std::wstring_view(verb) != L"open") return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(31));
    if (!file || !*file) return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(2));
    std::string opener = corvex::Settings::Get().String(corvex::keys::kOpener, "xdg-open");
    std::string target = WideToAnsi(file, CP_UTF8);
    std::vector<char *> argv = {opener.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(2));
    // Reap the opener when it ends, without waiting for it here.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

/*
 * Keeps one process-wide shell configuration behind g_shellLock and serves ShellExecuteW from it.
 * ConfigureShell replaces the whole record and ShellConfiguration returns a copy, both under the
 * lock, so a reader never sees a half-written record. ShellExecuteW opens a copy's opener on the
 * target, choosing URL or path opening by the target's form.
 */
#include "windows/platform/shellapi.h"

#include <mutex>
#include <string>

#include "platform/shell/shell.h"
#include "windows/platform/stringapiset.h"

namespace corvex::win {

namespace {
std::mutex g_shellLock;
// A function-local static is built on first use and is only touched here under g_shellLock.
ShellConfig &Current() {
    static ShellConfig config;
    return config;
}
} // namespace

void ConfigureShell(ShellConfig config) {
    std::lock_guard lock(g_shellLock);
    Current() = std::move(config);
}

ShellConfig ShellConfiguration() {
    std::lock_guard lock(g_shellLock);
    return Current();
}

} // namespace corvex::win

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    auto code = [](std::intptr_t c) { return reinterpret_cast<HINSTANCE>(c); };
    if (verb && std::wstring_view(verb) != L"open") return code(31);
    if (!file || !*file) return code(2);
    const corvex::shell::OpenerConfig config = corvex::win::ShellConfiguration().opener;
    // The wide name becomes UTF-8 whatever the ANSI code page is set to.
    std::string target = WideToAnsi(file, CP_UTF8);
    // A web address, or a file or folder by its absolute path.
    auto result = corvex::shell::IsAbsoluteUrl(target) ? corvex::shell::OpenUrl(config, target)
                                                       : corvex::shell::OpenPath(config, target);
    return code(result == corvex::shell::OpenResult::Opened ? 42 : 2);
}

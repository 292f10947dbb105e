#include "windows/platform/shellapi.h"

#include <string>

#include "platform/shell/shell.h"
#include "settings/settings.h"
#include "windows/platform/stringapiset.h"

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    auto code = [](std::intptr_t c) { return reinterpret_cast<HINSTANCE>(c); };
    if (verb && std::wstring_view(verb) != L"open") return code(31);
    if (!file || !*file) return code(2);
    corvex::shell::OpenerConfig config;
    config.command = corvex::Settings::Get().String(corvex::keys::kOpener, "xdg-open");
    std::string target = WideToAnsi(file, CP_UTF8);
    // A web address, or a file or folder by its absolute path.
    auto result = corvex::shell::IsAbsoluteUrl(target) ? corvex::shell::OpenUrl(config, target)
                                                       : corvex::shell::OpenPath(config, target);
    return code(result == corvex::shell::OpenResult::Opened ? 42 : 2);
}

// For the completion page's tests: a private desktop folder and an opener
// that writes down what it was asked to open, installed as the Windows
// layer's shell configuration for the sandbox's lifetime.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/shell/shell.h"
#include "windows/platform/shellapi.h"

namespace corvex::testing {

inline std::string ReadAll(const std::filesystem::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct FinishSandbox {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvex-finish-" + std::to_string(::getpid()));
    std::filesystem::path desktop = dir / "Desktop";
    corvex::shell::Recorder recorder;
    corvex::win::ShellConfig previous = corvex::win::ShellConfiguration();
    FinishSandbox() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(desktop);
        corvex::win::ShellConfig shell;
        shell.opener = recorder.Config();
        shell.desktopDir = desktop.string();
        corvex::win::ConfigureShell(shell);
    }
    ~FinishSandbox() {
        corvex::win::ConfigureShell(previous);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path Shortcut() const { return desktop / "VELMORA Cloud.url"; }
    // What the opener was handed so far, one line each. The shell call
    // records before it returns, so once the wizard has ended this is all.
    std::string Opened() const {
        std::string out;
        for (const std::string &address : recorder.Opened()) out += address + "\n";
        return out;
    }
};

} // namespace corvex::testing

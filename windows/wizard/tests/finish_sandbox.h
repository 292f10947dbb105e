// For the completion page's tests: a private desktop folder and an opener
// that writes down what it was asked to open, installed as this process's
// settings.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "settings/settings.h"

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
    std::filesystem::path opened = dir / "opened";
    FinishSandbox() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(desktop);
        std::filesystem::path opener = dir / "opener";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        Settings s = Settings::Get();
        s.Set(keys::kDesktopDir, desktop.string());
        s.Set(keys::kOpener, opener.string());
        Settings::Install(s);
    }
    ~FinishSandbox() { std::filesystem::remove_all(dir); }
    std::filesystem::path Shortcut() const { return desktop / "VELMORA Cloud.url"; }
    // What the opener was given, once it has run (it runs apart).
    std::string Opened(std::chrono::milliseconds wait) const {
        auto end = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(opened) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(opened) ? ReadAll(opened) : std::string();
    }
};

} // namespace corvex::testing

// A folder of the running test's own under the temporary directory, removed
// at the end; the current directory is put back, however the test ends (an
// ASSERT included), so a test may move into one of its folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "windows/platform/atlstr.h"
#include "windows/platform/stringapiset.h"

namespace corvex::testing {

class TempDir {
public:
    TempDir()
        : path_(std::filesystem::temp_directory_path() /
                ("corvex-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          old_(std::filesystem::current_path()) {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::filesystem::path Make(const std::string &sub) {
        std::filesystem::create_directories(path_ / sub);
        return path_ / sub;
    }
    static void Write(const std::filesystem::path &file, const std::string &text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static CString Wide(const std::filesystem::path &p) { return CString(AnsiToWide(p.string(), CP_UTF8).c_str()); }

private:
    std::filesystem::path path_, old_;
};

} // namespace corvex::testing

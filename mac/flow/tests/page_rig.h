// What the login and connection pages' rig tests share: the client, the
// camera's scenario, the camera log, and finding the camera again by MAC.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/cloud/tests/cloud_rig.h"
#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"
#include "tests/camera/simcam_fixture.h"

namespace pagerig {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;

inline constexpr char kCam[] = "198.18.0.10";
inline constexpr char kMoved[] = "198.18.0.11";
inline constexpr char kMac[] = "02:C0:00:00:00:0A";

using cloudrig::Client;

// Camera "a" at kCam with kMac, and more scenario lines.
inline std::string Camera(const std::string &extra = "")
{
    return std::string("camera a\naddress ") + kCam + "\nmac " + kMac + "\n" + extra;
}

inline std::size_t Count(const SimCamera &cam, const std::string &dir, const std::string &kind)
{
    std::size_t n = 0;
    for (const LogEntry &e : cam.Log()) n += e.dir == dir && e.kind == kind;
    return n;
}

using cloudrig::Fence;

// The camera's requests in order, repeats of one kind folded.
inline std::vector<std::string> Requests(const SimCamera &cam)
{
    std::vector<std::string> out;
    for (const LogEntry &e : cam.Log()) {
        if (e.dir != "in") continue;
        std::string what = e.kind == "login" ? "login " + e.Text() : e.kind;
        if (out.empty() || out.back() != what) out.push_back(what);
    }
    return out;
}

using cloudrig::CutRouteToCameras;

// Finds the camera again by its MAC (without credentials) and keeps its
// address; counts the searches.
struct Finder {
    std::shared_ptr<QVKesl> kesl;
    NSString ip = kCam;
    int finds = 0;
    BOOL operator()()
    {
        ++finds;
        auto found = QVIpcCameraExistanceTool::initWithKesl(kesl)->deviceInfoWithMacAddress(kMac);
        if (!found) return NO;
        ip = found->deviceIp();
        return YES;
    }
};

} // namespace pagerig

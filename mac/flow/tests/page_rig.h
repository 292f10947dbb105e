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

// Takes the computer's routes to the cameras away (the links' subnets and
// the cameras' own addresses): a request to a camera can no longer be sent
// (no route), while the search broadcast still leaves on pc0 and the
// cameras' answers still come in. Only inside the rig's own network, in its
// computer namespace named outright: never the host's routes. Call it
// through ASSERT_NO_FATAL_FAILURE.
inline void CutRouteToCameras()
{
    const char *rig = std::getenv("CORVEX_RIG");
    ASSERT_TRUE(rig && std::string(rig) == "1") << "only inside the rig";
    const char *pcEnv = std::getenv("CORVEX_RIG_PC_NS");
    const std::string pc = pcEnv ? pcEnv : "";
    ASSERT_EQ(pc.rfind("corvex-pc-", 0), 0u) << "not the rig's computer namespace: " << pc;
    ASSERT_EQ(pc.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"), std::string::npos)
        << pc;
    ASSERT_EQ(std::system(("ip -n " + pc + " route flush root 198.18.0.0/15").c_str()), 0);
    // A request to the camera fails at once now.
    auto probe = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    const char byte = 0;
    probe->encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(kCam, &byte, 1, 3, 0x11);
    ASSERT_EQ(probe->status(), QVKeslStatusFailed);
}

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

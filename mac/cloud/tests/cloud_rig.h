// What the cloud tests in the private network share (the flow's page tests
// too): the client, a fence through the camera's log, the computer's routes
// (changed, or cut to the cameras), the cloud commands the simulated camera
// got, and a camera name beyond ASCII.
#pragma once

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/netns/send_counters.h"

namespace cloudrig {

// A client of its own, open.
inline std::shared_ptr<QVKesl> Client()
{
    auto kesl = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
    return kesl;
}

// The camera's fence (SimCamera::Fence, a search of its own): whatever was
// sent over link 0 before it is in the camera's log once it returns. Call it
// through ASSERT_NO_FATAL_FAILURE.
inline void Fence(const corvex::simcam::SimCamera &cam)
{
    cam.Fence();
}

// Runs `ip route ARGS` in the rig's computer namespace, named outright:
// only inside the rig's own network, never on the host's routes. Call it
// through ASSERT_NO_FATAL_FAILURE.
inline void RigRoute(const std::string &args)
{
    const char *rig = std::getenv("CORVEX_RIG");
    ASSERT_TRUE(rig && std::string(rig) == "1") << "only inside the rig";
    const char *pcEnv = std::getenv("CORVEX_RIG_PC_NS");
    const std::string pc = pcEnv ? pcEnv : "";
    ASSERT_EQ(pc.rfind("corvex-pc-", 0), 0u) << "not the rig's computer namespace: " << pc;
    ASSERT_EQ(pc.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"), std::string::npos)
        << pc;
    ASSERT_EQ(std::system(("ip -n " + pc + " route " + args).c_str()), 0) << args;
}

// Takes the computer's routes to the cameras away (the links' subnets and
// the cameras' own addresses): a request to a camera can no longer be sent
// (no route), while the search broadcast still leaves on pc0 and the
// cameras' answers still come in. Call it through ASSERT_NO_FATAL_FAILURE.
inline void CutRouteToCameras()
{
    ASSERT_NO_FATAL_FAILURE(RigRoute("flush root 198.18.0.0/15"));
    // A request to the camera fails at once now.
    auto probe = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    const char byte = 0;
    probe->encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType("198.18.0.10", &byte, 1, 3, 0x11);
    ASSERT_EQ(probe->status(), QVKeslStatusFailed);
}

// The datagrams this network namespace could not send for want of a route
// (Ip OutNoRoutes), or -1 when it cannot be read.
inline long OutNoRoutes() { return corvex::rig::SendCounters::Now().ipOutNoRoutes; }

// Two accented Latin letters and two CJK characters.
inline constexpr char kName[] = "Caf\xc3\xa9 \xc3\xb1 \xe7\x8c\xab\xe5\x92\xaa";

// The texts of the cloud commands the camera got, in order, as received.
inline std::vector<std::string> CloudTexts(const corvex::simcam::SimCamera &cam)
{
    std::vector<std::string> texts;
    for (const corvex::simcam::LogEntry &e : cam.Log())
        if (e.dir == "in" && e.kind == "cloud") texts.push_back(e.Text());
    return texts;
}

} // namespace cloudrig

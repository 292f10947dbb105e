// What the cloud tests in the private network share (the flow's page tests
// too): the client, a fence through the camera's log, the cloud commands the
// simulated camera got, and a camera name beyond ASCII.
#pragma once

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"
#include "tests/camera/simcam_fixture.h"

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

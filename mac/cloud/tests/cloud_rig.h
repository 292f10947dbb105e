// What the cloud tests in the private network share: the client, the cloud
// commands the simulated camera got, and a camera name beyond ASCII.
#pragma once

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

// What the cloud tests in the private network share: the cloud commands the
// simulated camera got, and a camera name beyond ASCII.
#pragma once

#include <string>
#include <vector>

#include "tests/camera/simcam_fixture.h"

namespace cloudrig {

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

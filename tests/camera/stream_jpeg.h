// Pictures of the simulated camera's stream, made at run time with
// libjpeg-turbo: the top half and the bottom half in two distinct colours,
// and the frame counter in large digits in the middle.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex::simcam {

struct TestPicture {
    int width = 320, height = 240;
    std::uint8_t top[3] = {200, 30, 30};    // RGB
    std::uint8_t bottom[3] = {30, 30, 200}; // RGB
    bool progressive = false;
    int quality = 80;
};

// The JPEG of frame `counter`; empty when the encoder fails.
std::vector<std::uint8_t> MakeTestJpeg(const TestPicture &picture, unsigned counter);

} // namespace corvex::simcam

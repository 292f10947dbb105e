/*
 * Renders a test frame into an RGB buffer and compresses it to JPEG through the TurboJPEG API. The
 * top and bottom halves are filled from the picture's two colours. The decimal counter is then
 * painted as scaled 3x5 glyphs from kDigits inside a black box at the centre. Finally the buffer
 * is encoded with 4:2:0 subsampling at the picture's quality, optionally progressive.
 */
#include "tests/camera/stream_jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <string>

namespace corvex::simcam {

namespace {

// 3x5 digits, one row of three bits a byte, top row first.
const std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

} // namespace

std::vector<std::uint8_t> MakeTestJpeg(const TestPicture &p, unsigned counter)
{
    // A size outside 1 to 8192 gives an empty vector, the same result callers see when the encoder
    // fails.
    if (p.width <= 0 || p.height <= 0 || p.width > 8192 || p.height > 8192)
        return {};
    const int w = p.width, h = p.height;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // Because h / 2 rounds down, the middle row of an odd height gets the bottom colour.
        const std::uint8_t *c = y < h / 2 ? p.top : p.bottom;
        std::uint8_t *row = &rgb[static_cast<std::size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x)
            std::copy(c, c + 3, row + x * 3);
    }
    // The counter: white digits on a black box, centred.
    const std::string text = std::to_string(counter);
    // The glyphs grow with the picture height. At 240 rows the scale is 6, and each digit cell is
    // 24 pixels wide: three glyph columns plus one spacing column.
    const int scale = std::max(1, h / 40);
    // The box has a one-scale margin on the left and a one-scale margin on the top and bottom; the
    // last cell's spacing column forms the right margin. Example: counter 42 in 320x240 gives boxW
    // 54, boxH 42, x0 133 and y0 99.
    const int cell = 4 * scale, boxW = static_cast<int>(text.size()) * cell + scale, boxH = 7 * scale;
    // A box wider than the picture starts at column 0, and the loop bounds clip it on the right.
    const int x0 = std::max(0, (w - boxW) / 2), y0 = std::max(0, (h - boxH) / 2);
    for (int y = y0; y < std::min(h, y0 + boxH); ++y)
        for (int x = x0; x < std::min(w, x0 + boxW); ++x) {
            // gx and gy are measured from the glyph area inside the margin. Negative values are
            // margin pixels and stay black.
            const int gx = (x - x0 - scale), gy = (y - y0 - scale);
            bool on = false;
            if (gx >= 0 && gy >= 0 && gy < 5 * scale) {
                const std::size_t d = static_cast<std::size_t>(gx / cell);
                // Column 3 is each cell's spacing column, which the col < 3 test keeps black.
                const int col = (gx % cell) / scale;
                if (d < text.size() && col < 3)
                    on = kDigits[text[d] - '0'][gy / scale] >> (2 - col) & 1;
            }
            std::uint8_t *px = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            px[0] = px[1] = px[2] = on ? 255 : 0;
        }

    tjhandle tj = tjInitCompress();
    if (!tj)
        return {};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int flags = (p.progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<std::uint8_t> out;
    // A pitch of 0 makes TurboJPEG take the row stride as width times three. On failure, out stays
    // empty.
    if (tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, p.quality, flags) == 0)
        out.assign(jpeg, jpeg + size);
    // The encoder's buffer and handle are released whether or not compression succeeded.
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

} // namespace corvex::simcam

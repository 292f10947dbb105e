// What the JPEG seed writers share: a camera-like picture (top half red, bottom
// half blue, a ramp across) encoded by libjpeg-turbo, the same with its
// picture-size fields changed, cut short, and the seed writers' main.
#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace corvex::fuzzseeds {

// With cmyk, the same colours as CMYK (stored as YCCK): a picture that a
// decoder into RGB has to refuse or convert.
inline std::vector<unsigned char> Jpeg(int w, int h, int subsampling, bool progressive, bool cmyk = false)
{
    const int channels = cmyk ? 4 : 3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = &pixels[(static_cast<std::size_t>(y) * w + x) * channels];
            p[0] = static_cast<unsigned char>(y < h / 2 ? 200 : 30);
            p[1] = static_cast<unsigned char>(x * 4);
            p[2] = static_cast<unsigned char>(y < h / 2 ? 30 : 200);
            if (cmyk) {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(255 - p[c]);
                p[3] = 0;
            }
        }
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, pixels.data(), w, w * channels, h, cmyk ? TJPF_CMYK : TJPF_RGB, &out, &size, subsampling, 60,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<unsigned char> v(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return v;
}

// The picture with the size its frame header (baseline or progressive) gives
// changed to w x h.
inline std::vector<unsigned char> WithSize(std::vector<unsigned char> j, int w, int h)
{
    for (std::size_t i = 0; i + 8 < j.size(); ++i)
        if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC2)) {
            j[i + 5] = static_cast<unsigned char>(h >> 8);
            j[i + 6] = static_cast<unsigned char>(h);
            j[i + 7] = static_cast<unsigned char>(w >> 8);
            j[i + 8] = static_cast<unsigned char>(w);
            break;
        }
    return j;
}

// The first `length` bytes of the picture.
inline std::vector<unsigned char> Cut(const std::vector<unsigned char> &j, std::size_t length)
{
    return std::vector<unsigned char>(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(std::min(length, j.size())));
}

using SeedWriter = std::function<void(const char *name, const std::vector<unsigned char> &bytes)>;

// A seed writer's main, `<program> <folder>`: writeAll gets a writer of one
// seed file into the folder.
inline int SeedMain(int argc, char **argv, const std::function<void(const SeedWriter &)> &writeAll)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    writeAll([&](const char *name, const std::vector<unsigned char> &bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    return 0;
}

} // namespace corvex::fuzzseeds

// Writes the seeds of fuzz/corpus/jpeg_frame_fuzz/: camera-like frames of the
// fuzz target's size and of others, whole, cut short and with their
// picture-size fields changed.
//   jpeg_frame_seeds <folder>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Jpeg(int w, int h, int subsampling, bool progressive)
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(y < h / 2 ? 200 : 30);
            p[1] = static_cast<unsigned char>(x * 4);
            p[2] = static_cast<unsigned char>(y < h / 2 ? 30 : 200);
        }
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, subsampling, 60,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<unsigned char> v(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return v;
}

std::vector<unsigned char> WithSize(std::vector<unsigned char> j, int w, int h)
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    auto write = [&](const char *name, const std::vector<unsigned char> &bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto good = Jpeg(64, 48, TJSAMP_420, false);
    write("whole-420", good);
    write("whole-444-progressive", Jpeg(64, 48, TJSAMP_444, true));
    write("gray", Jpeg(64, 48, TJSAMP_GRAY, false));
    write("other-size", Jpeg(32, 24, TJSAMP_422, false));
    write("cut-in-scan", std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 2 / 3));
    write("cut-in-header", std::vector<unsigned char>(good.begin(), good.begin() + 30));
    write("zero-width", WithSize(good, 0, 48));
    write("huge-size", WithSize(good, 65535, 65535));
    write("claims-frame-size", WithSize(Jpeg(16, 16, TJSAMP_420, false), 64, 48));
    return 0;
}

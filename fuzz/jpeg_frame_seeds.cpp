// Writes the seeds of fuzz/corpus/jpeg_frame_fuzz/: camera-like frames of the
// fuzz target's size and of others, whole, cut short and with their
// picture-size fields changed.
//   jpeg_frame_seeds <folder>
#include "fuzz/jpeg_seeds.h"

using namespace corvex::fuzzseeds;

int main(int argc, char **argv)
{
    return SeedMain(argc, argv, [](const SeedWriter &write) {
        const auto good = Jpeg(64, 48, TJSAMP_420, false);
        write("whole-420", good);
        write("whole-444-progressive", Jpeg(64, 48, TJSAMP_444, true));
        write("gray", Jpeg(64, 48, TJSAMP_GRAY, false));
        write("other-size", Jpeg(32, 24, TJSAMP_422, false));
        write("cut-in-scan", Cut(good, good.size() * 2 / 3));
        write("cut-in-header", Cut(good, 30));
        write("zero-width", WithSize(good, 0, 48));
        write("huge-size", WithSize(good, 65535, 65535));
        write("claims-frame-size", WithSize(Jpeg(16, 16, TJSAMP_420, false), 64, 48));
    });
}

// Writes the seeds of fuzz/corpus/mac_preview_jpeg_fuzz/: camera-like frames
// of the sizes the cameras send, in CMYK, and of shapes at and past the
// preview's side cap, whole, cut short and with their picture-size fields
// changed.
//   mac_preview_jpeg_seeds <folder>
#include "fuzz/jpeg_seeds.h"
#include "mac/cloud/QVIpcFinalViewController.h"

using namespace corvex::fuzzseeds;

int main(int argc, char **argv)
{
    return SeedMain(argc, argv, [](const SeedWriter &write) {
        const auto vga = Jpeg(640, 480, TJSAMP_420, false);
        const auto progressive = Jpeg(640, 480, TJSAMP_444, true);
        write("vga-420", vga);
        write("hd-420", Jpeg(1280, 720, TJSAMP_420, false));
        write("vga-444-progressive", progressive);
        write("gray", Jpeg(320, 240, TJSAMP_GRAY, false));
        write("small-422", Jpeg(200, 150, TJSAMP_422, false));
        write("cmyk", Jpeg(320, 240, TJSAMP_420, false, true));
        write("tall-at-cap", Jpeg(8, kQVPreviewMaxSide, TJSAMP_420, false));
        write("wide-past-cap", Jpeg(kQVPreviewMaxSide + 8, 8, TJSAMP_420, false));
        write("cut-in-scan", Cut(vga, vga.size() * 2 / 3));
        write("cut-in-header", Cut(vga, 30));
        write("progressive-cut", Cut(progressive, progressive.size() * 3 / 4));
        write("zero-width", WithSize(vga, 0, 480));
        write("huge-size", WithSize(vga, 65535, 65535));
        write("claims-hd", WithSize(Jpeg(16, 16, TJSAMP_420, false), 1280, 720));
    });
}

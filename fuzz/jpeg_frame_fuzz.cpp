// Camera frames as the live chain's JPEG decoder takes them: whatever the
// bytes, the decoder gives a whole picture of its frame size or none, and
// never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "windows/viewer/filter_jpg_decoder.h"

namespace {
constexpr int kWidth = 64, kHeight = 48;
constexpr std::size_t kMaxFrame = 204800; // the receiver's sample size
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static CFilterJPGDecoder *decoder = [] {
        HRESULT hr = S_OK;
        auto *d = new CFilterJPGDecoder(&hr);
        d->NonDelegatingAddRef();
        d->m_nWidth = kWidth;
        d->m_nHeight = kHeight;
        return d;
    }();
    static std::vector<BYTE> out(kWidth * kHeight * 4);
    const int length = static_cast<int>(size < kMaxFrame ? size : kMaxFrame);
    // An exact copy, so that a read past the frame is caught.
    std::vector<BYTE> frame(data, data + length);
    const int produced = decoder->DecodeFrame(frame.data(), length, out.data(), static_cast<int>(out.size()));
    if (produced != 0 && produced != kWidth * kHeight * 4)
        std::abort();
    return 0;
}

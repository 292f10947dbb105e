// The camera stream's readers (status and header lines, the Digest
// challenge, the boundary, parts, the JPEG size probe, the WAVE header) over
// arbitrary bytes, cut into reads of varying sizes.
#include <cstddef>
#include <cstdint>

#include "windows/viewer/tests/stream_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    corvex::streamfuzz::RunParsers(data, size);
    corvex::streamfuzz::RunStreamInput(data, size);
    return 0;
}

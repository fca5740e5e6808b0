// The format detector reads the head and tail of any input: it must answer
// a format or Undefined for every input, without reading out of bounds.
#include "vemora/engine/formats/image_format.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vemora::engine::formats;
    std::span<const std::uint8_t> all(data, size);
    std::size_t tail = std::min(size, kDetectTailSize);
    detect_format(all.first(std::min(size, kDetectHeadSize)), all.last(tail));
    // Every shorter head too: signatures must not read past a short input.
    detect_format(all.first(size / 2));
    return 0;
}

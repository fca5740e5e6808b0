// One zlib stream compressed on all cores: the input comes in blocks, each
// block is deflated on its own (primed with the 32 KiB before it, so little
// ratio is lost) and ends on a byte boundary with a sync flush, so the
// pieces join into a single standard stream; the Adler-32 checksums of the
// blocks combine into the stream's trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vemora::engine::formats::detail {

class ParallelDeflate {
public:
    // level 0..9 (zlib's levels); strategy is zlib's (Z_DEFAULT_STRATEGY, Z_FILTERED, ...).
    // The sink receives the compressed bytes in stream order.
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    ParallelDeflate(int level, int strategy, Sink sink);

    // Compresses consecutive blocks of input. `prepare(i, block)` fills block
    // i of the batch (it runs in parallel, one call per block, and may
    // transform the data, as PNG filtering does); the blocks are then
    // deflated in parallel and handed to the sink in order.
    void write_batch(std::size_t blocks, const std::function<void(std::size_t, std::vector<std::uint8_t>&)>& prepare);
    // Ends the stream (final block and checksum).
    void finish();

    // Blocks per batch that keep every worker busy.
    static std::size_t batch_size();

private:
    int level_;
    int strategy_;
    Sink sink_;
    bool started_ = false;
    std::uint32_t adler_;
    std::vector<std::uint8_t> dictionary_;  // the last 32 KiB of input so far
};

}  // namespace vemora::engine::formats::detail

// One zlib stream compressed on all cores: the input comes in blocks, each
// block is deflated on its own and ends on a byte boundary with an empty
// stored block (a sync flush), so the pieces join into a single standard
// stream; the Adler-32 checksums of the blocks combine into the trailer.
//
// Two compressors serve: libdeflate, fast (several times zlib's speed on
// noisy image rows) but unable to look back into the blocks before, and
// zlib, primed with the 32 KiB before its block, whose parsing gives
// smaller output on some content (smooth gradients, photographs). A sample
// of the input is compressed both ways every few megabytes; the batches
// after take libdeflate while its output stays within 1% of zlib's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vemora::engine::formats::detail {

class ParallelDeflate {
public:
    // level 0..9 on zlib's scale; strategy is zlib's (Z_DEFAULT_STRATEGY,
    // Z_FILTERED, ...). The sink receives the compressed bytes in stream
    // order.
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
    // Input bytes per block: large enough that blocks which cannot refer
    // back to each other lose little ratio.
    static constexpr std::size_t block_bytes = std::size_t(1) << 20;

private:
    // Hands the compressed blocks to the sink in order, with their checksums
    // and the window they leave for the next.
    void sink_blocks(const std::vector<std::vector<std::uint8_t>>& input,
                     const std::vector<std::vector<std::uint8_t>>& output, const std::vector<std::uint32_t>& adlers);

    int level_;
    int strategy_;
    Sink sink_;
    bool started_ = false;
    bool use_libdeflate_ = true;     // the last comparison's verdict
    bool decided_ = false;           // a batch has been compared
    std::size_t since_compare_ = 0;  // input bytes since
    std::uint32_t adler_;
    std::vector<std::uint8_t> dictionary_;  // the last 32 KiB of input so far
};

// A block deflated as non-final raw deflate blocks ending on a byte
// boundary, so that such pieces concatenate into one deflate stream; by
// libdeflate (its own level scale), or by zlib primed with `dictionary`.
void libdeflate_piece(int level, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);
void zlib_piece(int level, int strategy, std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                std::vector<std::uint8_t>& out);

}  // namespace vemora::engine::formats::detail

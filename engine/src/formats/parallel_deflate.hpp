// One zlib stream compressed on all cores: the input comes in blocks, each
// block is deflated on its own and ends on a byte boundary with an empty
// stored block (a sync flush), so the pieces join into a single standard
// stream; the Adler-32 checksums of the blocks combine into the trailer.
//
// Two compressors serve: libdeflate, fast (several times zlib's speed on
// noisy image rows) but unable to look back into the blocks before, and
// zlib, primed with the 32 KiB before its block, whose lazy parsing gives
// smaller output than libdeflate's greedy one on some content (smooth
// gradients, photographs). There libdeflate's near-optimal parser is
// smaller still, and faster than zlib's lazy levels. Blocks go in groups of
// a fixed count; a sample of each group's first block is compressed each
// way and the group takes the greedy libdeflate while its output stays
// within 1% of zlib's, else the near-optimal one where it is no larger than
// zlib's, else zlib. Where the choice falls depends on the input alone, so
// the stream is the same bytes on any number of threads.
//
// Blocks are prepared and compressed on the worker pool as they are
// submitted, and handed to the sink in order as soon as they and all before
// them are done; submit() waits while too many are in flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vemora::engine::formats::detail {

// Byte buffers handed back after one block for the next ones: a block's
// buffers are large, and allocating them afresh for every block costs
// more than it should (under AddressSanitizer each one is mapped and
// unmapped by the kernel). Holds at most what was in use at once.
class BufferPool {
public:
    // An empty buffer, with the capacity of one given back where there is one.
    std::vector<std::uint8_t> take();
    void give(std::vector<std::uint8_t>&& buffer);

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;
};

class ParallelDeflate {
public:
    // level 0..9 on zlib's scale; strategy is zlib's (Z_DEFAULT_STRATEGY,
    // Z_FILTERED, ...). The sink receives the compressed bytes in stream
    // order, on whichever thread finished the block that completed them.
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    ParallelDeflate(int level, int strategy, Sink sink);
    // Waits for the blocks still in flight (after an error, say).
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Fills the input of a block, on a worker. When `window` is not null it
    // also receives the input just before the block (its last 32 KiB are
    // used, or all there is); submit() says whether it can.
    using Prepare = std::function<void(std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* window)>;
    // Queues the next block of the stream. `follows`: prepare can give the
    // window; otherwise the blocks before are finished first and their
    // input gives it. Rethrows the first error of a block or of the sink.
    void submit(Prepare prepare, bool follows);
    // Ends the stream (final block and checksum) once all blocks are in.
    void finish();

    // Input bytes per block: large enough that blocks which cannot refer
    // back to each other lose little ratio.
    static constexpr std::size_t block_bytes = std::size_t(1) << 20;
    // Blocks that share one choice of compressor.
    static constexpr std::size_t group_blocks = 16;

    // The pool the blocks' buffers come from, for the callers' own buffers
    // of a block too; it lives as long as the last user.
    const std::shared_ptr<BufferPool>& buffers() const { return buffers_; }

private:
    struct Block;
    void run(const std::shared_ptr<Block>& block);
    // Starts the blocks in ready_ on the pool; called with the lock, from
    // the submitting thread.
    void launch_ready(std::unique_lock<std::mutex>& lock);
    // Waits until done(), starting the blocks that become ready meanwhile.
    template <class Done>
    void wait_for(std::unique_lock<std::mutex>& lock, Done done);
    // Compresses `sample` both ways on a worker, ahead of the blocks
    // queued, and makes the group's choice from it.
    void decide(std::size_t group, std::vector<std::uint8_t> sample);
    // Ends the blocks of the group parked for its choice, or queues them
    // for zlib; called with the lock.
    void resolve(std::size_t group, std::unique_lock<std::mutex>& lock);
    void recompress(const std::shared_ptr<Block>& block, int verdict);
    // The block's output by the compressor `verdict` names (a Compressor).
    void compress(int verdict, const std::vector<std::uint8_t>& window, const std::vector<std::uint8_t>& input,
                  std::vector<std::uint8_t>& out) const;
    // Queues a task of the stream for the workers, or, for a stream
    // written inside a pool body, runs it here: the writer waits for its
    // blocks, and the workers may all be writers.
    void spawn(std::function<void()> task, bool ahead);
    // Hands the finished blocks at the front to the sink; called with the lock.
    void sink_ready(std::unique_lock<std::mutex>& lock);
    void wait_idle(std::unique_lock<std::mutex>& lock);
    void start();

    int level_;
    int strategy_;
    Sink sink_;
    std::shared_ptr<BufferPool> buffers_ = std::make_shared<BufferPool>();
    bool inline_;  // written inside a pool body: every task runs where it is started
    bool started_ = false;
    std::size_t submitted_ = 0;
    std::uint32_t adler_ = 1;               // of the blocks sunk
    std::vector<std::uint8_t> dictionary_;  // the last 32 KiB of their input

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Block>> queue_;  // submitted, not yet sunk
    std::size_t running_ = 0;                   // tasks not yet ended
    bool sinking_ = false;
    bool closing_ = false;
    std::exception_ptr error_;
    std::vector<signed char> verdicts_;            // per group: a Compressor, -1 not yet known
    std::vector<std::shared_ptr<Block>> parked_;   // compressed, for their group's choice
    std::deque<std::shared_ptr<Block>> ready_;     // to be started, in order
};

// The compressors a group of blocks may take.
enum class Compressor : signed char {
    Zlib = 0,    // primed with the 32 KiB before the block
    Fast = 1,    // libdeflate at the level's own parser
    Strong = 2,  // libdeflate's near-optimal parser, at the lazy levels
};
// The choice made from a sample of a group's first block; it depends on
// the sample and level alone.
Compressor choose_compressor(int level, int strategy, std::span<const std::uint8_t> sample);

// A block deflated as non-final raw deflate blocks ending on a byte
// boundary, so that such pieces concatenate into one deflate stream; by
// libdeflate (its own level scale), or by zlib primed with `dictionary`.
void libdeflate_piece(int level, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);
void zlib_piece(int level, int strategy, std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                std::vector<std::uint8_t>& out);

}  // namespace vemora::engine::formats::detail

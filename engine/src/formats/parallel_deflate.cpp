#include "parallel_deflate.hpp"

#include "deflate_scan.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/parallel.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace vemora::engine::formats::detail {

namespace {

constexpr std::size_t kWindow = 32768;
// Bytes compressed both ways to choose the compressor.
constexpr std::size_t kSample = 256 << 10, kSlices = 8;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread and level: allocating one costs more than
// compressing a small block.
libdeflate_compressor* thread_compressor(int level) {
    thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, 13> compressors;
    auto& c = compressors[static_cast<std::size_t>(std::clamp(level, 0, 12))];
    if (!c) c.reset(libdeflate_alloc_compressor(std::clamp(level, 0, 12)));
    if (!c) throw OutOfMemoryException("Cannot start a deflate compressor.");
    return c.get();
}

// zlib's levels on libdeflate's scale, by measurement on image rows: its
// greedy parser (4) is the fastest and, on noisy content, smaller than
// zlib's lazy levels; 8 and 9 take its near-optimal parsing.
int libdeflate_level(int level) {
    return level <= 4 ? level : level <= 7 ? 4 : level == 8 ? 10 : 12;
}

// The near-optimal parser for zlib's lazy levels, where the greedy one
// falls behind zlib: on photographs it is smaller than zlib at 7, and
// faster, since zlib's long hash chains over filtered rows cost much.
// None at the levels whose own parser is already that one.
std::optional<int> libdeflate_strong_level(int level) {
    if (level >= 5 && level <= 7) return 10;
    return std::nullopt;
}

struct ZStream {
    z_stream z{};
    ZStream(int level, int strategy) {
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK)
            throw OutOfMemoryException("Cannot start a deflate stream.");
    }
    ~ZStream() { deflateEnd(&z); }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
};

}  // namespace

void libdeflate_piece(int level, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    out.clear();
    if (input.empty()) return;
    libdeflate_compressor* c = thread_compressor(level);
    out.resize(libdeflate_deflate_compress_bound(c, input.size()) + 5);
    const std::size_t n = libdeflate_deflate_compress(c, input.data(), input.size(), out.data(), out.size());
    if (n == 0) throw DeflateCompressorException("Deflate found no room for its output.");
    // libdeflate writes a complete stream: its final block becomes an
    // ordinary one, and an empty stored block (three zero header bits, zero
    // padding, length 0 and its complement) brings it to a byte boundary.
    const DeflateBlocks bits = scan_deflate_blocks({out.data(), n});
    if (bits.output != input.size())
        throw DeflateCompressorException("Deflate produced " + std::to_string(bits.output) + " bytes for " +
                                         std::to_string(input.size()) + ".");
    out[bits.last_block / 8] &= static_cast<std::uint8_t>(~(1u << (bits.last_block % 8)));
    std::size_t size = static_cast<std::size_t>((bits.end + 7) / 8);
    if (bits.end % 8) out[size - 1] &= static_cast<std::uint8_t>((1u << (bits.end % 8)) - 1);
    // With fewer than three bits free the header spills into a byte of its own.
    if (std::uint64_t(size) * 8 - bits.end < 3) out[size++] = 0;
    const std::uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::copy(marker, marker + 4, out.begin() + static_cast<std::ptrdiff_t>(size));
    out.resize(size + 4);
}

void zlib_piece(int level, int strategy, std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                std::vector<std::uint8_t>& out) {
    out.clear();
    if (input.empty()) return;
    ZStream d(level, strategy);
    if (!dictionary.empty()) deflateSetDictionary(&d.z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    out.resize(deflateBound(&d.z, static_cast<uLong>(input.size())) + 16);
    d.z.next_in = const_cast<Bytef*>(input.data());
    d.z.avail_in = static_cast<uInt>(input.size());
    d.z.next_out = out.data();
    d.z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&d.z, Z_SYNC_FLUSH);
    while (rc == Z_OK && (d.z.avail_in != 0 || d.z.avail_out == 0)) {
        const std::size_t used = out.size() - d.z.avail_out;
        out.resize(out.size() * 2);
        d.z.next_out = out.data() + used;
        d.z.avail_out = static_cast<uInt>(out.size() - used);
        rc = deflate(&d.z, Z_SYNC_FLUSH);
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        throw DeflateCompressorException("Deflate failed with code " + std::to_string(rc) + ".");
    out.resize(out.size() - d.z.avail_out);
}

namespace {

// Slices spread over the block (or all of a small one), so that one kind of
// content in one place does not decide for all.
std::vector<std::uint8_t> sample_of(const std::vector<std::uint8_t>& input) {
    if (input.size() <= kSample) return input;
    std::vector<std::uint8_t> sample;
    sample.reserve(kSample);
    for (std::size_t k = 0; k < kSlices; ++k) {
        const std::size_t at = (2 * k + 1) * input.size() / (2 * kSlices);
        const std::size_t n = std::min(kSample / kSlices, input.size() - at);
        sample.insert(sample.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                      input.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return sample;
}

}  // namespace

// libdeflate's greedy parser while its output stays within 1% of zlib's:
// it is the fastest, except on content that shrinks to a few per cent,
// where zlib is fast too. Otherwise libdeflate's near-optimal parser where
// the level has one and it stays within 1% of zlib (the sample's short
// slices understate its lead: on whole blocks of photographs it is 1-2%
// smaller than zlib at 7), else zlib.
Compressor choose_compressor(int level, int strategy, std::span<const std::uint8_t> sample) {
    if (sample.empty() || level <= 0) return Compressor::Fast;
    std::vector<std::uint8_t> greedy, zlib;
    libdeflate_piece(libdeflate_level(level), sample, greedy);
    zlib_piece(level, strategy, {}, sample, zlib);
    if (zlib.size() * 16 < sample.size()) return Compressor::Zlib;
    if (zlib.size() * 101 >= greedy.size() * 100) return Compressor::Fast;
    const std::optional<int> near_optimal = libdeflate_strong_level(level);
    if (!near_optimal) return Compressor::Zlib;
    std::vector<std::uint8_t>& optimal = greedy;
    libdeflate_piece(*near_optimal, sample, optimal);
    return optimal.size() * 100 <= zlib.size() * 101 ? Compressor::Strong : Compressor::Zlib;
}

namespace {

// zlib primed with the last 32 KiB of `window`.
void zlib_block(int level, int strategy, const std::vector<std::uint8_t>& window,
                const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& out) {
    const std::size_t keep = std::min(window.size(), kWindow);
    zlib_piece(level, strategy, {window.data() + window.size() - keep, keep}, input, out);
}

}  // namespace

std::vector<std::uint8_t> BufferPool::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return {};
    std::vector<std::uint8_t> b = std::move(free_.back());
    free_.pop_back();
    return b;
}

void BufferPool::give(std::vector<std::uint8_t>&& buffer) {
    if (buffer.capacity() == 0) return;
    buffer.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(buffer));
}

struct ParallelDeflate::Block {
    std::size_t group = 0;
    int verdict = -1;      // as known when submitted
    int made = -1;         // the compressor of the output a parked block holds
    bool decides = false;  // the first block of a group not yet decided
    bool follows = false;
    std::vector<std::uint8_t> window;  // given when the block does not follow; kept while parked
    std::vector<std::uint8_t> input;   // kept while parked
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> tail;  // the last 32 KiB of the input
    Prepare prepare;                 // until the block starts
    std::size_t size = 0;
    std::uint32_t adler = 1;
    bool done = false;
};

ParallelDeflate::ParallelDeflate(int level, int strategy, Sink sink)
    : level_(std::clamp(level, 0, 9)), strategy_(strategy), sink_(std::move(sink)), inline_(inside_pool_body()) {}

void ParallelDeflate::spawn(std::function<void()> task, bool ahead) {
    if (inline_)
        task();
    else
        post_task(std::move(task), ahead);
}

ParallelDeflate::~ParallelDeflate() {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;  // what the sink writes to may be going
    wait_for(lock, [&] { return running_ == 0 && !sinking_; });
}

void ParallelDeflate::start() {
    if (started_) return;
    // zlib header: deflate with a 32 KiB window; the level hint follows the level.
    const int hint = level_ <= 1 ? 0 : level_ <= 5 ? 1 : level_ == 6 ? 2 : 3;
    std::uint8_t header[2] = {0x78, static_cast<std::uint8_t>(hint << 6)};
    header[1] = static_cast<std::uint8_t>(header[1] + 31 - ((header[0] << 8) + header[1]) % 31);
    sink_(header, 2);
    started_ = true;
}

template <class Done>
void ParallelDeflate::wait_for(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        changed_.wait(lock, [&] { return done() || !ready_.empty(); });
        if (ready_.empty()) return;
        launch_ready(lock);
    }
}

void ParallelDeflate::launch_ready(std::unique_lock<std::mutex>& lock) {
    while (!ready_.empty()) {
        std::shared_ptr<Block> block = std::move(ready_.front());
        ready_.pop_front();
        // A group's first block, which starts its choice of compressor,
        // goes ahead of the blocks queued before it.
        const bool decides = block->decides;
        lock.unlock();
        try {
            spawn([this, block] { run(block); }, decides);
        } catch (...) {
            lock.lock();
            --running_;
            if (!error_) error_ = std::current_exception();
            changed_.notify_all();
            continue;
        }
        lock.lock();
    }
}

void ParallelDeflate::wait_idle(std::unique_lock<std::mutex>& lock) {
    wait_for(lock, [&] { return error_ || (queue_.empty() && running_ == 0 && !sinking_); });
    if (error_) std::rethrow_exception(error_);
}

void ParallelDeflate::submit(Prepare prepare, bool follows) {
    start();
    const std::size_t index = submitted_++;
    auto block = std::make_shared<Block>();
    block->group = index / group_blocks;
    block->follows = follows;
    block->prepare = std::move(prepare);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!follows) {
        wait_idle(lock);
        block->window = dictionary_;
    }
    // Enough blocks in flight to keep every worker busy while the
    // slowest of them finishes, and the filling ahead bounded.
    const std::size_t in_flight = std::max<std::size_t>(4, 2 * std::size_t(worker_count()));
    wait_for(lock, [&] { return error_ || queue_.size() < in_flight; });
    if (error_) std::rethrow_exception(error_);
    if (verdicts_.size() <= block->group) verdicts_.resize(block->group + 1, -1);
    if (level_ == 0) verdicts_[block->group] = 1;  // stored either way
    block->verdict = verdicts_[block->group];
    block->decides = index % group_blocks == 0 && block->verdict < 0;
    queue_.push_back(block);
    ++running_;
    ready_.push_back(block);
    launch_ready(lock);
    if (error_) std::rethrow_exception(error_);
}

// A block whose group has not chosen yet is compressed by a libdeflate
// guess (the greedy parser, the usual winner, or the near-optimal one when
// the group before took it), while the sample of the group's first block is
// compressed each way on another worker; a block done before the choice is
// made waits with its input (parked) and is compressed again if the choice
// is another compressor. The stream is the bytes it would be had every
// block waited for the choice.
void ParallelDeflate::run(const std::shared_ptr<Block>& block) {
    Prepare prepare = std::move(block->prepare);
    {
        // After an error nothing more reaches the sink: the block only ends.
        std::unique_lock<std::mutex> lock(mutex_);
        if (error_ || closing_) {
            prepare = nullptr;
            // The stream may go once running_ reaches 0, and resolve()
            // lets go of the lock: this block counts until it is done.
            if (block->decides) resolve(block->group, lock);  // no choice comes
            block->done = true;
            --running_;
            changed_.notify_all();
            return;
        }
    }
    std::exception_ptr failed;
    bool deciding = false, parked = false;
    std::vector<std::uint8_t> input = buffers_->take(), window = buffers_->take();
    try {
        block->output = buffers_->take();
        // Only zlib looks back, so a window is wanted unless the group chose libdeflate.
        prepare(input, block->follows && block->verdict <= 0 ? &window : nullptr);
        prepare = nullptr;  // the rows it held
        if (!block->follows) window.swap(block->window);
        block->size = input.size();
        block->adler = libdeflate_adler32(1, input.data(), input.size());
        const std::size_t keep = std::min(input.size(), kWindow);
        block->tail.assign(input.end() - static_cast<std::ptrdiff_t>(keep), input.end());
        if (block->decides) {
            decide(block->group, level_ > 0 ? sample_of(input) : std::vector<std::uint8_t>{});
            deciding = true;
        }
        int verdict = block->verdict;
        int guess = static_cast<int>(Compressor::Fast);
        if (verdict < 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            verdict = verdicts_[block->group];
            // Neighbouring groups mostly choose alike.
            if (block->group > 0 && verdicts_[block->group - 1] == static_cast<int>(Compressor::Strong))
                guess = static_cast<int>(Compressor::Strong);
        }
        int made = -1;  // the compressor whose output the block holds
        if (verdict < 0) {
            compress(guess, window, input, block->output);
            made = guess;
            std::lock_guard<std::mutex> lock(mutex_);
            verdict = verdicts_[block->group];
            if (verdict < 0 && !error_ && !closing_) {
                block->input = std::move(input);
                block->window = std::move(window);
                block->made = made;
                parked_.push_back(block);
                parked = true;
            }
        }
        if (!parked && verdict >= 0 && verdict != made) compress(verdict, window, input, block->output);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!parked) {
        buffers_->give(std::move(input));
        buffers_->give(std::move(window));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed && !error_) error_ = failed;
    // A first block that failed before its choice began leaves the blocks
    // parked for it: they only end now.
    if (failed && block->decides && !deciding) resolve(block->group, lock);
    if (!parked) {
        block->done = true;
        --running_;
        sink_ready(lock);
    }
    changed_.notify_all();
}

void ParallelDeflate::decide(std::size_t group, std::vector<std::uint8_t> sample) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    auto task = [this, group, sample = std::move(sample)] {
        std::exception_ptr failed;
        signed char verdict = static_cast<signed char>(Compressor::Fast);
        try {
            bool skip;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                skip = error_ || closing_;
            }
            if (!skip) verdict = static_cast<signed char>(choose_compressor(level_, strategy_, sample));
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (failed && !error_) error_ = failed;
        if (!failed) verdicts_[group] = verdict;
        // resolve() lets go of the lock to queue the blocks zlib does again,
        // which may all end meanwhile: the choice counts among the running
        // until it is done with the stream.
        resolve(group, lock);
        --running_;
        changed_.notify_all();
    };
    try {
        spawn(std::move(task), true);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        throw;
    }
}

void ParallelDeflate::resolve(std::size_t group, std::unique_lock<std::mutex>& lock) {
    const signed char verdict = verdicts_[group];
    std::vector<std::shared_ptr<Block>> again;
    for (auto it = parked_.begin(); it != parked_.end();) {
        if ((*it)->group != group) {
            ++it;
            continue;
        }
        const std::shared_ptr<Block> b = std::move(*it);
        it = parked_.erase(it);
        if (verdict >= 0 && verdict != b->made && !error_ && !closing_) {
            again.push_back(b);
            continue;
        }
        // libdeflate's output stands (or nothing more is written).
        buffers_->give(std::move(b->input));
        buffers_->give(std::move(b->window));
        b->done = true;
        --running_;
    }
    changed_.notify_all();
    for (const std::shared_ptr<Block>& b : again) {
        lock.unlock();
        try {
            spawn([this, b, verdict] { recompress(b, verdict); }, false);
        } catch (...) {
            lock.lock();
            if (!error_) error_ = std::current_exception();
            b->done = true;
            --running_;
            continue;
        }
        lock.lock();
    }
    sink_ready(lock);
}

void ParallelDeflate::compress(int verdict, const std::vector<std::uint8_t>& window,
                               const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& out) const {
    switch (static_cast<Compressor>(verdict)) {
        case Compressor::Zlib:
            zlib_block(level_, strategy_, window, input, out);
            break;
        case Compressor::Fast:
            libdeflate_piece(libdeflate_level(level_), input, out);
            break;
        case Compressor::Strong:
            libdeflate_piece(libdeflate_strong_level(level_).value_or(libdeflate_level(level_)), input, out);
            break;
    }
}

void ParallelDeflate::recompress(const std::shared_ptr<Block>& block, int verdict) {
    std::exception_ptr failed;
    try {
        bool skip;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            skip = error_ || closing_;
        }
        if (!skip) compress(verdict, block->window, block->input, block->output);
    } catch (...) {
        failed = std::current_exception();
    }
    buffers_->give(std::move(block->input));
    buffers_->give(std::move(block->window));
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed && !error_) error_ = failed;
    block->done = true;
    --running_;
    sink_ready(lock);
    changed_.notify_all();
}

void ParallelDeflate::sink_ready(std::unique_lock<std::mutex>& lock) {
    if (sinking_) return;  // the thread sinking takes this block too
    sinking_ = true;
    while (!error_ && !closing_ && !queue_.empty() && queue_.front()->done) {
        const std::shared_ptr<Block> b = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        std::exception_ptr failed;
        try {
            adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, b->adler, static_cast<z_off_t>(b->size)));
            if (!b->output.empty()) sink_(b->output.data(), b->output.size());
            buffers_->give(std::move(b->output));
            dictionary_.insert(dictionary_.end(), b->tail.begin(), b->tail.end());
            if (dictionary_.size() > kWindow)
                dictionary_.erase(dictionary_.begin(), dictionary_.end() - static_cast<std::ptrdiff_t>(kWindow));
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed && !error_) error_ = failed;
        changed_.notify_all();
    }
    sinking_ = false;
}

void ParallelDeflate::finish() {
    start();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wait_idle(lock);
    }
    // An empty final block with fixed codes, then the checksum, big-endian.
    const std::uint8_t tail[6] = {0x03,
                                  0x00,
                                  std::uint8_t(adler_ >> 24),
                                  std::uint8_t(adler_ >> 16),
                                  std::uint8_t(adler_ >> 8),
                                  std::uint8_t(adler_)};
    sink_(tail, sizeof tail);
}

}  // namespace vemora::engine::formats::detail

#include "parallel_deflate.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/parallel.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace vemora::engine::formats::detail {

namespace {

constexpr std::size_t kWindow = 32768;
// Bytes compressed both ways to choose the compressor, and the input
// between two such comparisons.
constexpr std::size_t kSample = 256 << 10, kSlices = 8;
constexpr std::size_t kCompareEvery = 16 << 20;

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

template <bool Deflate>
struct ZStream {
    z_stream z{};
    ZStream(int level, int strategy) {
        const int rc = Deflate ? deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) : inflateInit2(&z, -15);
        if (rc != Z_OK) throw OutOfMemoryException("Cannot start a deflate stream.");
    }
    ~ZStream() {
        if (Deflate)
            deflateEnd(&z);
        else
            inflateEnd(&z);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
};

struct PieceBits {
    std::uint64_t last_block = 0;  // bit where the final block's header starts
    std::uint64_t end = 0;         // bit after its end-of-block code
};

// Walks a raw deflate stream block by block (zlib stops at each block
// boundary when asked and tells how many bits of the last byte it left).
PieceBits find_bits(std::span<const std::uint8_t> stream, std::size_t expected) {
    ZStream<false> in(0, 0);
    std::vector<std::uint8_t> scratch(std::min<std::size_t>(std::max<std::size_t>(expected, 1), 1 << 16));
    in.z.next_in = const_cast<Bytef*>(stream.data());
    in.z.avail_in = static_cast<uInt>(stream.size());
    PieceBits bits;
    std::uint64_t block_start = 0;
    for (;;) {
        in.z.next_out = scratch.data();
        in.z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&in.z, Z_BLOCK);
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && in.z.avail_in == 0))
            throw DeflateCompressorException("Deflate produced a stream it cannot read back (code " +
                                             std::to_string(rc) + ").");
        // At a block boundary (128) the next header is still unread, and
        // the padding after the final block (64) not yet skipped.
        if (in.z.data_type & 128) {
            const std::uint64_t at = std::uint64_t(in.z.total_in) * 8 - static_cast<std::uint64_t>(in.z.data_type & 7);
            if (in.z.data_type & 64) {
                bits.last_block = block_start;
                bits.end = at;
                break;
            }
            block_start = at;
        }
    }
    if (in.z.total_out != expected)
        throw DeflateCompressorException("Deflate produced " + std::to_string(in.z.total_out) + " bytes for " +
                                         std::to_string(expected) + ".");
    return bits;
}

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
    const PieceBits bits = find_bits({out.data(), n}, input.size());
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
    ZStream<true> d(level, strategy);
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

ParallelDeflate::ParallelDeflate(int level, int strategy, Sink sink)
    : level_(std::clamp(level, 0, 9)), strategy_(strategy), sink_(std::move(sink)), adler_(1) {}

std::size_t ParallelDeflate::batch_size() {
    return std::max<std::size_t>(2, std::size_t(worker_count()));
}

void ParallelDeflate::write_batch(std::size_t blocks,
                                  const std::function<void(std::size_t, std::vector<std::uint8_t>&)>& prepare) {
    if (!started_) {
        // zlib header: deflate with a 32 KiB window; the level hint follows the level.
        const int hint = level_ <= 1 ? 0 : level_ <= 5 ? 1 : level_ == 6 ? 2 : 3;
        std::uint8_t header[2] = {0x78, static_cast<std::uint8_t>(hint << 6)};
        header[1] = static_cast<std::uint8_t>(header[1] + 31 - ((header[0] << 8) + header[1]) % 31);
        sink_(header, 2);
        started_ = true;
    }
    std::vector<std::vector<std::uint8_t>> input(blocks), output(blocks);
    std::vector<std::uint32_t> adlers(blocks);
    // The window before block i: the tail of the blocks before it in this
    // batch, reaching back into the batches before where they are short.
    auto window = [&](std::size_t i, std::vector<std::uint8_t>& joined) -> std::span<const std::uint8_t> {
        if (i == 0) return dictionary_;
        std::size_t need = kWindow, j = i;
        while (j > 0 && need > 0) need -= std::min(need, input[--j].size());
        if (need > 0 && j == 0) {
            const std::size_t take = std::min(need, dictionary_.size());
            joined.insert(joined.end(), dictionary_.end() - static_cast<std::ptrdiff_t>(take), dictionary_.end());
        }
        for (std::size_t k = j; k < i; ++k) joined.insert(joined.end(), input[k].begin(), input[k].end());
        if (joined.size() > kWindow) joined.erase(joined.begin(), joined.end() - static_cast<std::ptrdiff_t>(kWindow));
        return joined;
    };
    auto zlib_block = [&](std::size_t i, std::vector<std::uint8_t>& out) {
        std::vector<std::uint8_t> joined;
        zlib_piece(level_, strategy_, window(i, joined), input[i], out);
    };
    // Level 0 stores. Otherwise, every few megabytes, a sample of the batch
    // is compressed both ways, beside the blocks (which the last verdict
    // compresses), and decides for the batches after; the first batch, if
    // it went the wrong way, is compressed again. Between comparisons each
    // block is prepared and compressed by the same task, with no wait for
    // the whole batch in between.
    auto compress = [&](std::size_t i) {
        if (use_libdeflate_)
            libdeflate_piece(libdeflate_level(level_), input[i], output[i]);
        else
            zlib_block(i, output[i]);
    };
    auto prepare_block = [&](std::size_t i) {
        prepare(i, input[i]);
        adlers[i] = libdeflate_adler32(1, input[i].data(), input[i].size());
    };
    // zlib looks back into the blocks before, which must be ready first.
    const bool due = level_ > 0 && (!decided_ || since_compare_ >= kCompareEvery);
    if (!due && use_libdeflate_) {
        parallel_for(blocks, [&](std::size_t i) {
            prepare_block(i);
            compress(i);
        });
        std::size_t bytes = 0;
        for (const auto& b : input) bytes += b.size();
        since_compare_ += bytes;
        sink_blocks(input, output, adlers);
        return;
    }
    parallel_for(blocks, prepare_block);
    std::size_t bytes = 0;
    for (const auto& b : input) bytes += b.size();
    const bool compare = due && bytes > 0;
    since_compare_ = compare ? bytes : since_compare_ + bytes;
    bool zlib_wins = false;
    parallel_for(blocks + (compare ? 1 : 0), [&](std::size_t t) {
        if (t < blocks) {
            compress(t);
            return;
        }
        // Slices spread over the batch (or all of a small one), so that one
        // kind of content in one place does not decide for all.
        std::vector<std::uint8_t> sample, fast, strong;
        if (bytes <= kSample)
            for (const auto& b : input) sample.insert(sample.end(), b.begin(), b.end());
        for (std::size_t k = 0; k < kSlices && bytes > kSample; ++k) {
            const std::size_t at = (2 * k + 1) * bytes / (2 * kSlices);
            std::size_t i = 0, offset = at;
            while (offset >= input[i].size()) offset -= input[i++].size();
            const std::size_t n = std::min(kSample / kSlices, input[i].size() - offset);
            sample.insert(sample.end(), input[i].begin() + static_cast<std::ptrdiff_t>(offset),
                          input[i].begin() + static_cast<std::ptrdiff_t>(offset + n));
        }
        libdeflate_piece(libdeflate_level(level_), sample, fast);
        zlib_piece(level_, strategy_, {}, sample, strong);
        // libdeflate while within 1% of zlib: it is the faster one, except on
        // content that shrinks to a few per cent, where zlib is fast too.
        zlib_wins = strong.size() * 101 < fast.size() * 100 || strong.size() * 16 < sample.size();
    });
    if (compare) {
        if (use_libdeflate_ && zlib_wins && !decided_)
            parallel_for(blocks, [&](std::size_t i) { zlib_block(i, output[i]); });
        use_libdeflate_ = !zlib_wins;
        decided_ = true;
    }
    sink_blocks(input, output, adlers);
}

void ParallelDeflate::sink_blocks(const std::vector<std::vector<std::uint8_t>>& input,
                                  const std::vector<std::vector<std::uint8_t>>& output,
                                  const std::vector<std::uint32_t>& adlers) {
    for (std::size_t i = 0; i < input.size(); ++i) {
        adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, adlers[i], static_cast<z_off_t>(input[i].size())));
        if (!output[i].empty()) sink_(output[i].data(), output[i].size());
        const std::size_t keep = std::min(input[i].size(), kWindow);
        dictionary_.insert(dictionary_.end(), input[i].end() - static_cast<std::ptrdiff_t>(keep), input[i].end());
        if (dictionary_.size() > kWindow)
            dictionary_.erase(dictionary_.begin(), dictionary_.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
}

void ParallelDeflate::finish() {
    if (!started_) write_batch(0, [](std::size_t, std::vector<std::uint8_t>&) {});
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

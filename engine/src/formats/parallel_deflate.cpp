#include "parallel_deflate.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/parallel.hpp"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace vemora::engine::formats::detail {

namespace {

constexpr std::size_t kWindow = 32768;

struct Deflater {
    z_stream z{};
    explicit Deflater(int level, int strategy) {
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK)
            throw OutOfMemoryException("Cannot start a deflate stream.");
    }
    ~Deflater() { deflateEnd(&z); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// Deflates one block, primed with the window before it, ending with a sync
// flush so the output stops on a byte boundary with no final block.
void deflate_block(int level, int strategy, std::span<const std::uint8_t> dictionary,
                   std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    Deflater d(level, strategy);
    if (!dictionary.empty())
        deflateSetDictionary(&d.z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    out.resize(deflateBound(&d.z, static_cast<uLong>(input.size())) + 16);
    d.z.next_in = const_cast<Bytef*>(input.data());
    d.z.avail_in = static_cast<uInt>(input.size());
    d.z.next_out = out.data();
    d.z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&d.z, Z_SYNC_FLUSH);
    while (rc == Z_OK && (d.z.avail_in != 0 || d.z.avail_out == 0)) {
        std::size_t used = out.size() - d.z.avail_out;
        out.resize(out.size() * 2);
        d.z.next_out = out.data() + used;
        d.z.avail_out = static_cast<uInt>(out.size() - used);
        rc = deflate(&d.z, Z_SYNC_FLUSH);
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw DeflateCompressorException("Deflate failed with code " + std::to_string(rc) + ".");
    out.resize(out.size() - d.z.avail_out);
}

}  // namespace

ParallelDeflate::ParallelDeflate(int level, int strategy, Sink sink)
    : level_(level), strategy_(strategy), sink_(std::move(sink)), adler_(static_cast<std::uint32_t>(adler32(0, nullptr, 0))) {}

std::size_t ParallelDeflate::batch_size() { return std::max<std::size_t>(2, std::size_t(worker_count()) * 2); }

void ParallelDeflate::write_batch(std::size_t blocks,
                                  const std::function<void(std::size_t, std::vector<std::uint8_t>&)>& prepare) {
    if (!started_) {
        // zlib header: deflate with a 32 KiB window; the level hint follows the level.
        int hint = level_ <= 1 ? 0 : level_ <= 5 ? 1 : level_ == 6 ? 2 : 3;
        std::uint8_t header[2] = {0x78, static_cast<std::uint8_t>(hint << 6)};
        header[1] = static_cast<std::uint8_t>(header[1] + 31 - ((header[0] << 8) + header[1]) % 31);
        sink_(header, 2);
        started_ = true;
    }
    std::vector<std::vector<std::uint8_t>> input(blocks), output(blocks);
    std::vector<std::uint32_t> adlers(blocks);
    parallel_for(blocks, [&](std::size_t i) {
        prepare(i, input[i]);
        adlers[i] = static_cast<std::uint32_t>(adler32(1, input[i].data(), static_cast<uInt>(input[i].size())));
    });
    // Each block is primed with the tail of the input before it.
    parallel_for(blocks, [&](std::size_t i) {
        std::vector<std::uint8_t> joined;
        std::span<const std::uint8_t> dict;
        if (i == 0) {
            dict = dictionary_;
        } else {
            // The window may reach back over several small blocks.
            std::size_t need = kWindow;
            std::size_t j = i;
            while (j > 0 && need > 0) {
                --j;
                need -= std::min(need, input[j].size());
            }
            if (need > 0 && j == 0) {
                std::size_t take = std::min(need, dictionary_.size());
                joined.insert(joined.end(), dictionary_.end() - static_cast<std::ptrdiff_t>(take), dictionary_.end());
            }
            for (std::size_t k = j; k < i; ++k) joined.insert(joined.end(), input[k].begin(), input[k].end());
            if (joined.size() > kWindow) joined.erase(joined.begin(), joined.end() - static_cast<std::ptrdiff_t>(kWindow));
            dict = joined;
        }
        deflate_block(level_, strategy_, dict, input[i], output[i]);
    });
    for (std::size_t i = 0; i < blocks; ++i) {
        adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, adlers[i], static_cast<z_off_t>(input[i].size())));
        if (!output[i].empty()) sink_(output[i].data(), output[i].size());
        dictionary_.insert(dictionary_.end(), input[i].begin(), input[i].end());
        if (dictionary_.size() > kWindow)
            dictionary_.erase(dictionary_.begin(), dictionary_.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
}

void ParallelDeflate::finish() {
    if (!started_) write_batch(0, [](std::size_t, std::vector<std::uint8_t>&) {});
    // An empty final block with fixed codes, then the checksum, big-endian.
    const std::uint8_t tail[6] = {0x03, 0x00, std::uint8_t(adler_ >> 24), std::uint8_t(adler_ >> 16),
                                  std::uint8_t(adler_ >> 8), std::uint8_t(adler_)};
    sink_(tail, sizeof tail);
}

}  // namespace vemora::engine::formats::detail

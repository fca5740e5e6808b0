/*
 * Inflates and deflates zlib-format data in two ways. zlib_inflate and zlib_deflate handle whole
 * buffers through libdeflate. ZlibInflater wraps zlib's z_stream for output wanted piece by piece:
 * feed hands it input, inflate fills the caller's buffer, and needs_input and finished tell
 * whether to feed again or stop.
 */
#include "vemora/engine/codecs/deflate.hpp"

#include "vemora/engine/error.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <string>

namespace vemora::engine::codecs {

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One decompressor per thread: allocating one costs more than inflating a
// small channel.
libdeflate_decompressor* thread_decompressor() {
    // libdeflate lets one thread at a time use a decompressor, so a thread_local one needs no
    // lock; it is freed when its thread ends.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    if (!d) throw OutOfMemoryException("Cannot allocate a deflate decompressor.");
    return d.get();
}

}  // namespace

void zlib_inflate(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    std::size_t produced = 0;
    const libdeflate_result r =
        libdeflate_zlib_decompress(thread_decompressor(), src.data(), src.size(), dst.data(), dst.size(), &produced);
    switch (r) {
        case LIBDEFLATE_SUCCESS:
            // Given a place for the count, libdeflate reports success even when the data ends
            // before dst is full, so the count decides: 90 bytes for a dst of 100 fall through to
            // the error.
            if (produced == dst.size()) return;
            [[fallthrough]];
        case LIBDEFLATE_SHORT_OUTPUT:
            throw DeflateCompressorException("ZIP data inflates to " + std::to_string(produced) + " bytes where " +
                                             std::to_string(dst.size()) + " are needed.");
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            throw DeflateCompressorException("ZIP data inflates to more than the " + std::to_string(dst.size()) +
                                             " bytes needed.");
        default:
            throw DeflateCompressorException("ZIP data is corrupt (" + std::to_string(src.size()) + " bytes).");
    }
}

std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> src, int level) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(libdeflate_alloc_compressor(level));
    if (!c) throw OutOfMemoryException("Cannot allocate a deflate compressor.");
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c.get(), src.size()));
    const std::size_t n = libdeflate_zlib_compress(c.get(), src.data(), src.size(), out.data(), out.size());
    if (n == 0) throw DeflateCompressorException("Deflate output does not fit its bound.");
    // The bound is about the input's size: what is kept is what was written.
    out.resize(n);
    out.shrink_to_fit();
    return out;
}

struct ZlibInflater::State {
    // Zeroed fields make inflateInit use zlib's own allocators and see no input yet. zlib's
    // internal state points back at this z_stream, so it must keep its address, which the
    // heap-held State ensures.
    z_stream z{};
    bool finished = false;
};

ZlibInflater::ZlibInflater() : state_(std::make_unique<State>()) {
    if (inflateInit(&state_->z) != Z_OK) throw OutOfMemoryException("Cannot start a zlib inflater.");
}

ZlibInflater::~ZlibInflater() {
    inflateEnd(&state_->z);
}

// Keeps only a pointer: src must stay alive until it is consumed, and feeding earlier drops the
// unread rest.
void ZlibInflater::feed(std::span<const std::uint8_t> src) {
    state_->z.next_in = const_cast<Bytef*>(src.data());
    state_->z.avail_in = static_cast<uInt>(src.size());
}

bool ZlibInflater::needs_input() const {
    return !state_->finished && state_->z.avail_in == 0;
}
bool ZlibInflater::finished() const {
    return state_->finished;
}

std::size_t ZlibInflater::inflate(std::span<std::uint8_t> dst) {
    // With an empty dst zlib could report Z_BUF_ERROR while input remains, which below counts as
    // bad data.
    if (state_->finished || dst.empty()) return 0;
    z_stream& z = state_->z;
    z.next_out = dst.data();
    z.avail_out = static_cast<uInt>(dst.size());
    const int r = ::inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = dst.size() - z.avail_out;
    if (r == Z_STREAM_END) {
        state_->finished = true;
    } else if (r == Z_BUF_ERROR) {
        // Z_BUF_ERROR with no input left only means that more must be fed: the call returns what
        // it produced and needs_input turns true.
        if (z.avail_in != 0 && produced == 0) throw DeflateCompressorException("ZIP data cannot be inflated further.");
    } else if (r != Z_OK) {
        throw DeflateCompressorException(std::string("ZIP data is corrupt: ") + (z.msg ? z.msg : "inflate failed") +
                                         ".");
    }
    return produced;
}

}  // namespace vemora::engine::codecs

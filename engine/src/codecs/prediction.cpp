/*
 * Applies and undoes horizontal delta prediction on rows of 8-, 16- and 32-bit samples. predict
 * stores differences between neighbours and unpredict sums them back, both modulo the element
 * size, so wraparound loses nothing. Each row starts afresh from zero. Multi-byte samples are in
 * the machine's byte order on the plain side and most significant byte first on the predicted
 * side; swap_sample_order is a separate step that neither calls.
 */
#include "vemora/engine/codecs/prediction.hpp"

#include "vemora/engine/error.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace vemora::engine::codecs {

namespace {

[[noreturn]] void bad_depth(int depth) {
    throw ArgumentException("Prediction is not defined for " + std::to_string(depth) + "-bit samples.");
}

}  // namespace

// Reverses the bytes of each sample in place, so 12 34 becomes 34 12 at depth 16. Other depths are
// left alone, as is an incomplete sample at the end: of 5 bytes at depth 16 the last stays.
void swap_sample_order(std::uint8_t* data, std::size_t bytes, int depth) {
    if (depth == 16) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, data + i, 2);
            v = __builtin_bswap16(v);
            std::memcpy(data + i, &v, 2);
        }
    } else if (depth == 32) {
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::uint32_t v;
            std::memcpy(&v, data + i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(data + i, &v, 4);
        }
    }
}

void unpredict(std::uint8_t* data, std::size_t width, std::size_t rows, int depth) {
    // A zero width returns before the depth is looked at, so an unsupported depth throws only for
    // rows that hold samples.
    if (width == 0) return;
    switch (depth) {
        case 8:
            for (std::size_t y = 0; y < rows; ++y) {
                std::uint8_t* r = data + y * width;
                // The first byte of a row is stored as it is, hence the start at 1. Deltas 10, 5,
                // 250 give 10, 15, 9, since 265 wraps to 9.
                for (std::size_t x = 1; x < width; ++x) r[x] = static_cast<std::uint8_t>(r[x] + r[x - 1]);
            }
            break;
        case 16:
            for (std::size_t y = 0; y < rows; ++y) {
                std::uint8_t* r = data + y * width * 2;
                std::uint16_t acc = 0;
                for (std::size_t x = 0; x < width; ++x) {
                    // Both delta bytes are read before the sum overwrites them, which lets the row
                    // be decoded in place. 01 00, 00 05, FF FF give 0x0100, 0x0105, 0x0104.
                    acc = static_cast<std::uint16_t>(acc + ((r[2 * x] << 8) | r[2 * x + 1]));
                    std::memcpy(r + 2 * x, &acc, 2);
                }
            }
            break;
        case 32: {
            // One row of summed bytes. Samples are gathered from four places in the row, so
            // writing them straight into it would destroy bytes still to be read.
            std::vector<std::uint8_t> tmp(width * 4);
            for (std::size_t y = 0; y < rows; ++y) {
                std::uint8_t* r = data + y * width * 4;
                std::uint8_t acc = 0;
                // The sum runs over the whole row of width * 4 bytes and is not reset between the
                // four byte planes, matching predict.
                for (std::size_t i = 0; i < width * 4; ++i) tmp[i] = acc = static_cast<std::uint8_t>(acc + r[i]);
                for (std::size_t x = 0; x < width; ++x) {
                    // Plane 0 holds the top bytes of all samples, plane 3 the lowest. With width
                    // 2, sample 0 is made of tmp[0], tmp[2], tmp[4] and tmp[6].
                    const std::uint32_t v = (std::uint32_t(tmp[x]) << 24) | (std::uint32_t(tmp[width + x]) << 16) |
                                            (std::uint32_t(tmp[2 * width + x]) << 8) | tmp[3 * width + x];
                    std::memcpy(r + 4 * x, &v, 4);
                }
            }
            break;
        }
        default:
            bad_depth(depth);
    }
}

// dst may be src itself, because every depth reads a sample (at 32 bits a whole row) before
// writing over it.
void predict(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t rows, int depth) {
    if (width == 0) return;
    switch (depth) {
        case 8:
            for (std::size_t y = 0; y < rows; ++y) {
                const std::uint8_t* s = src + y * width;
                std::uint8_t* d = dst + y * width;
                std::uint8_t prev = 0;
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint8_t v = s[x];
                    d[x] = static_cast<std::uint8_t>(v - prev);
                    prev = v;
                }
            }
            break;
        case 16:
            for (std::size_t y = 0; y < rows; ++y) {
                const std::uint8_t* s = src + y * width * 2;
                std::uint8_t* d = dst + y * width * 2;
                std::uint16_t prev = 0;
                for (std::size_t x = 0; x < width; ++x) {
                    std::uint16_t v;
                    std::memcpy(&v, s + 2 * x, 2);
                    // Going from 0x0100 down to 0x00FF gives 0xFFFF, which unpredict adds back
                    // modulo 65536.
                    const std::uint16_t e = static_cast<std::uint16_t>(v - prev);
                    prev = v;
                    d[2 * x] = static_cast<std::uint8_t>(e >> 8);
                    d[2 * x + 1] = static_cast<std::uint8_t>(e);
                }
            }
            break;
        case 32: {
            std::vector<std::uint8_t> tmp(width * 4);
            for (std::size_t y = 0; y < rows; ++y) {
                const std::uint8_t* s = src + y * width * 4;
                std::uint8_t* d = dst + y * width * 4;
                for (std::size_t x = 0; x < width; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, s + 4 * x, 4);
                    // Splits the samples into byte planes before taking differences: 0x3F800000
                    // and 0x40000000 become 3F 40 80 00 00 00 00 00, then 3F 01 40 80 00 00 00 00.
                    tmp[x] = static_cast<std::uint8_t>(v >> 24);
                    tmp[width + x] = static_cast<std::uint8_t>(v >> 16);
                    tmp[2 * width + x] = static_cast<std::uint8_t>(v >> 8);
                    tmp[3 * width + x] = static_cast<std::uint8_t>(v);
                }
                std::uint8_t prev = 0;
                for (std::size_t i = 0; i < width * 4; ++i) {
                    d[i] = static_cast<std::uint8_t>(tmp[i] - prev);
                    prev = tmp[i];
                }
            }
            break;
        }
        default:
            bad_depth(depth);
    }
}

}  // namespace vemora::engine::codecs

#include "vemora/engine/codecs/packbits.hpp"

#include <algorithm>
#include <cstring>

namespace vemora::engine::codecs {

PackBitsResult packbits_decode(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst,
                               std::size_t dst_len) {
    std::size_t i = 0, o = 0;
    while (i < src_len && o < dst_len) {
        const int h = static_cast<std::int8_t>(src[i++]);
        if (h >= 0) {
            const std::size_t avail = std::min(static_cast<std::size_t>(h) + 1, src_len - i);
            const std::size_t n = std::min(avail, dst_len - o);
            std::memcpy(dst + o, src + i, n);
            i += avail;
            o += n;
        } else if (h != -128) {
            if (i >= src_len) break;
            const std::size_t n = std::min(static_cast<std::size_t>(1 - h), dst_len - o);
            std::memset(dst + o, src[i++], n);
            o += n;
        }
    }
    return {i, o};
}

namespace {

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Index of the first position j >= i where src[j] == src[j+1] == src[j+2],
// or n when there is none. Scans eight positions at a time.
std::size_t find_run(const std::uint8_t* src, std::size_t i, std::size_t n) {
    constexpr std::uint64_t lo = 0x0101010101010101ull, hi = 0x8080808080808080ull;
    while (i + 10 <= n) {
        // Bytes of x are zero where src[k] == src[k+1]; of y where src[k+1] == src[k+2].
        const std::uint64_t x = load64(src + i) ^ load64(src + i + 1);
        const std::uint64_t y = load64(src + i + 1) ^ load64(src + i + 2);
        const std::uint64_t z = x | y;
        const std::uint64_t found = (z - lo) & ~z & hi;
        if (found) {
            // The zero-byte test can flag a byte wrongly only above a true
            // zero byte, so the first flagged byte is exact.
            return i + static_cast<std::size_t>(__builtin_ctzll(found) >> 3);
        }
        i += 8;
    }
    for (; i + 2 < n; ++i)
        if (src[i] == src[i + 1] && src[i] == src[i + 2]) return i;
    return n;
}

inline std::size_t emit_literals(const std::uint8_t* src, std::size_t n, std::uint8_t* dst) {
    std::size_t o = 0;
    while (n) {
        const std::size_t c = std::min<std::size_t>(n, 128);
        dst[o++] = static_cast<std::uint8_t>(c - 1);
        std::memcpy(dst + o, src, c);
        o += c;
        src += c;
        n -= c;
    }
    return o;
}

}  // namespace

std::size_t packbits_encode(const std::uint8_t* src, std::size_t n, std::uint8_t* dst) {
    std::size_t i = 0, o = 0;
    while (i < n) {
        const std::size_t run = find_run(src, i, n);
        o += emit_literals(src + i, run - i, dst + o);
        i = run;
        if (i >= n) break;
        const std::uint8_t v = src[i];
        std::size_t end = i + 3;
        const std::size_t limit = std::min(n, i + 128);
        while (end < limit && src[end] == v) ++end;
        dst[o++] = static_cast<std::uint8_t>(1 - static_cast<int>(end - i));
        dst[o++] = v;
        i = end;
    }
    return o;
}

}  // namespace vemora::engine::codecs

#include "vemora/engine/codecs/packbits.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemora::engine::codecs {

namespace {

// Copies n bytes in 16-byte steps; the caller guarantees 16 bytes of slack
// past n at both ends (the extra bytes written are overwritten later).
inline void copy_fast(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 16) std::memcpy(dst + k, src + k, 16);
}

inline void fill_fast(std::uint8_t* dst, std::uint8_t v, std::size_t n) {
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi8(static_cast<char>(v));
    for (std::size_t k = 0; k < n; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), x);
#else
    std::memset(dst, v, n);
#endif
}

}  // namespace

PackBitsResult packbits_decode(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst, std::size_t dst_len) {
    std::size_t i = 0, o = 0;
    // Fast loop while every operation (at most 128 bytes, plus the 16 the
    // block copies may overrun) fits both buffers.
    while (i + 129 + 16 <= src_len && o + 128 + 16 <= dst_len) {
        const int h = static_cast<std::int8_t>(src[i++]);
        if (h >= 0) {
            const std::size_t n = static_cast<std::size_t>(h) + 1;
            copy_fast(dst + o, src + i, n);
            i += n;
            o += n;
        } else if (h != -128) {
            const std::size_t n = static_cast<std::size_t>(1 - h);
            fill_fast(dst + o, src[i++], n);
            o += n;
        }
    }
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

// Index of the first position j >= i where src[j] == src[j+1] == src[j+2],
// or n when there is none.
std::size_t find_run(const std::uint8_t* src, std::size_t i, std::size_t n) {
    // Runs often follow runs: look at the first position before scanning.
    if (i + 2 < n && src[i] == src[i + 1] && src[i] == src[i + 2]) return i;
#if defined(__SSE2__)
    while (i + 18 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 2));
        const int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
        if (m) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
        i += 16;
    }
#endif
    for (; i + 2 < n; ++i)
        if (src[i] == src[i + 1] && src[i] == src[i + 2]) return i;
    return n;
}

// End of the run of src[i] starting at i, at most `limit`.
std::size_t run_end(const std::uint8_t* src, std::size_t i, std::size_t limit) {
    const std::uint8_t v = src[i];
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi8(static_cast<char>(v));
    std::size_t j = i;
    while (j + 16 <= limit) {
        const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)), x));
        if (m != 0xFFFF) return j + static_cast<std::size_t>(__builtin_ctz(~static_cast<unsigned>(m)));
        j += 16;
    }
    i = j;
#endif
    while (i < limit && src[i] == v) ++i;
    return i;
}

// `slack`: at least 16 input bytes follow the literals, so the output has
// room for block copies that overrun by up to 15 bytes (packed output never
// runs ahead of the input by more than its 1-in-128 headers).
inline std::size_t emit_literals(const std::uint8_t* src, std::size_t n, std::uint8_t* dst, bool slack) {
    std::size_t o = 0;
    while (n) {
        const std::size_t c = std::min<std::size_t>(n, 128);
        dst[o++] = static_cast<std::uint8_t>(c - 1);
        if (slack)
            copy_fast(dst + o, src, c);
        else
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
        o += emit_literals(src + i, run - i, dst + o, run + 16 <= n);
        i = run;
        if (i >= n) break;
        const std::size_t end = run_end(src, i, std::min(n, i + 128));
        dst[o++] = static_cast<std::uint8_t>(1 - static_cast<int>(end - i));
        dst[o++] = src[i];
        i = end;
    }
    return o;
}

}  // namespace vemora::engine::codecs

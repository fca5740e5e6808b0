/*
 * Reduces a list of 32-bit words, or the bytes of a string, to a 32-bit hash, keeping no state
 * between calls. Words pass through four lanes in blocks of four, then singly, then a final mix.
 * Strings take a separate loop, byte by byte.
 */
#include "drawing/hash.hpp"

#include <bit>

namespace vemora::engine::drawing::detail {

namespace {

constexpr std::uint32_t kPrime1 = 2654435761u, kPrime2 = 2246822519u, kPrime3 = 3266489917u, kPrime4 = 668265263u,
                        kPrime5 = 374761393u;

constexpr std::uint32_t round(std::uint32_t acc, std::uint32_t input) {
    return std::rotl(acc + input * kPrime2, 13) * kPrime1;
}
constexpr std::uint32_t queue_round(std::uint32_t hash, std::uint32_t value) {
    return std::rotl(hash + value * kPrime3, 17) * kPrime4;
}

}  // namespace

std::int32_t hash_combine(std::initializer_list<std::uint32_t> values) {
    constexpr std::uint32_t seed = 0;
    const std::uint32_t* p = values.begin();
    std::size_t n = values.size();
    std::uint32_t hash;
    std::size_t i = 0;
    // With 6 values the lanes take indexes 0 to 3 and the later loop 4 and 5.
    if (n >= 4) {
        std::uint32_t v1 = seed + kPrime1 + kPrime2, v2 = seed + kPrime2, v3 = seed, v4 = seed - kPrime1;
        for (; i + 4 <= n; i += 4) {
            v1 = round(v1, p[i]);
            v2 = round(v2, p[i + 1]);
            v3 = round(v3, p[i + 2]);
            v4 = round(v4, p[i + 3]);
        }
        hash = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    } else {
        hash = seed + kPrime5;
    }
    hash += static_cast<std::uint32_t>(n * 4);
    for (; i < n; ++i) hash = queue_round(hash, p[i]);
    // Multiplication carries only upward, so these shifts bring high bits back down.
    hash ^= hash >> 15;
    hash *= kPrime2;
    hash ^= hash >> 13;
    hash *= kPrime3;
    hash ^= hash >> 16;
    return static_cast<std::int32_t>(hash);
}

std::uint32_t string_hash(std::string_view s) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    // Unsigned char stops bytes from 0x80 up sign-extending into the upper 24 bits.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace vemora::engine::drawing::detail

// std::hash for the drawing value types, from their stable hash_code().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Defines std::hash for a type through its hash_code(), to be expanded at global scope. Going
// through uint32_t stops sign extension where size_t is 64 bits: -1 becomes 4294967295, not 2^64 -
// 1.
#define VEMORA_DRAWING_STD_HASH(Type)                                                   \
    template <>                                                                         \
    struct std::hash<vemora::engine::drawing::Type> {                                   \
        std::size_t operator()(const vemora::engine::drawing::Type& v) const noexcept { \
            return static_cast<std::size_t>(static_cast<std::uint32_t>(v.hash_code())); \
        }                                                                               \
    };

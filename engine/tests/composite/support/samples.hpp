// One sample of a row the engine hands out at a document's depth, as a
// fraction: 8 and 16 bits over their whole range, 32 bits as the float.
#pragma once

#include <cstdint>
#include <cstring>

namespace vemora::engine::testing {

inline double sample(const std::uint8_t* p, int depth) {
    if (depth == 8) return *p / 255.0;
    if (depth == 16) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v / 65535.0;
    }
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace vemora::engine::testing

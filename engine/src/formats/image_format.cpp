#include "vemora/engine/formats/image_format.hpp"

#include "common.hpp"


namespace vemora::engine::formats {

namespace detail {

std::vector<std::uint8_t> read_rest(Stream& s) {
    std::vector<std::uint8_t> out;
    if (std::uint64_t left = remaining(s)) out.reserve(left);
    std::uint8_t buf[65536];
    for (;;) {
        std::size_t n = s.read(buf, sizeof buf);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

}  // namespace detail
}  // namespace vemora::engine::formats

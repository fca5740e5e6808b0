#include "vemora/engine/formats/image_format.hpp"

#include "common.hpp"

#include <cstring>

namespace vemora::engine::formats {

FileFormat detect_format(std::span<const std::uint8_t> h) {
    auto starts = [&](const char* magic, std::size_t n, std::size_t at = 0) {
        return h.size() >= at + n && std::memcmp(h.data() + at, magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return FileFormat::Png;
    if (starts("\xff\xd8\xff", 3)) return FileFormat::Jpeg;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return FileFormat::Gif;
    // "BM" alone is too common a start: the DIB header size must be a known one.
    if (starts("BM", 2) && h.size() >= 16 && h[15] == 0 &&
        (h[14] == 12 || h[14] == 40 || h[14] == 52 || h[14] == 56 || h[14] == 64 || h[14] == 108 || h[14] == 124))
        return FileFormat::Bmp;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return FileFormat::Tiff;
    if (starts("8BPS", 4)) return FileFormat::Psd;
    if (starts("\0\0\0\x0cjP  \r\n\x87\n", 12) || starts("\xff\x4f\xff\x51", 4)) return FileFormat::Jpeg2000;
    return FileFormat::Undefined;
}

FileFormat detect_format(Stream& stream) {
    std::uint8_t head[16] = {};
    std::size_t n = stream.read_at(stream.position(), head, sizeof head);
    return detect_format(std::span<const std::uint8_t>(head, n));
}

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

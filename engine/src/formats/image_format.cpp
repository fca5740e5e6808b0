/*
 * Reads a stream to its end and paints single-colour runs of pixels into a raster. fill_rows clips
 * its row range to the raster and passes whole rows to fill_pixels, which works the colour out
 * once in the raster's model as 8-bit samples and widens them to the sample type while writing.
 * fill_pixels itself clips nothing, so its row and columns must lie inside the raster.
 */
#include "vemora/engine/formats/image_format.hpp"

#include "common.hpp"

#include "vemora/engine/color/formulas.hpp"

#include <algorithm>

namespace vemora::engine::formats {

namespace detail {

std::vector<std::uint8_t> read_rest(Stream& s) {
    std::vector<std::uint8_t> out;
    // The length is a hint to allocate once; the loop below reads until a read gives 0 bytes.
    if (std::uint64_t left = remaining(s)) out.reserve(left);
    std::uint8_t buf[65536];
    for (;;) {
        std::size_t n = s.read(buf, sizeof buf);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void fill_pixels(Raster& raster, int y, int x0, int x1, Rgba c) {
    const PixelFormat f = raster.format();
    const int n = f.channels();
    // The colour in 8-bit samples of the raster's model.
    std::uint8_t v[5] = {};
    switch (f.model) {
        case ColorModel::Gray:
            // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 +
            // 500) / 1000 = 76.
            v[0] = static_cast<std::uint8_t>((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000);
            break;
        case ColorModel::CMYK: {
            const std::uint32_t cmyk = color::plain_rgb_to_cmyk(c.r, c.g, c.b);
            for (int i = 0; i < 4; ++i) v[i] = static_cast<std::uint8_t>(cmyk >> (24 - 8 * i));
            break;
        }
        default:
            v[0] = c.r, v[1] = c.g, v[2] = c.b;
            break;
    }
    // Alpha is the last channel and replaces whatever the colour left in that place.
    if (f.alpha) v[n - 1] = c.a;
    std::uint8_t* row = raster.row(y);
    for (int x = x0; x < x1; ++x) {
        for (int i = 0; i < n; ++i) {
            const std::size_t at = (static_cast<std::size_t>(x) * n + i);
            switch (f.type) {
                case SampleType::UInt8:
                    row[at] = v[i];
                    break;
                case SampleType::UInt16:
                    // 257 maps 255 to 65535, the full 16-bit range.
                    reinterpret_cast<std::uint16_t*>(row)[at] = static_cast<std::uint16_t>(v[i] * 257);
                    break;
                case SampleType::Float32:
                    reinterpret_cast<float*>(row)[at] = v[i] / 255.0f;
                    break;
            }
        }
    }
}

void fill_rows(Raster& raster, int from, int to, Rgba color) {
    for (int y = std::max(from, 0); y < std::min(to, raster.height()); ++y)
        fill_pixels(raster, y, 0, raster.width(), color);
}

}  // namespace detail
}  // namespace vemora::engine::formats

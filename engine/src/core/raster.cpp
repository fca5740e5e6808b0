/*
 * Holds the pixel buffer of an image, checks its size and copies rows out of it or into it. A
 * raster is one zeroed block of rows without padding, so a row source can fill it in a single
 * call.
 */
#include "vemora/engine/raster.hpp"

#include "vemora/engine/error.hpp"

#include <cstring>
#include <limits>
#include <string>

namespace vemora::engine {

void check_image_size(std::int64_t width, std::int64_t height, const char* parameter) {
    if (width <= 0 || height <= 0) return;
    // Divides, as the product could overflow. With a limit of 100 and height 30 the quotient is 3:
    // width 3 passes (90), width 4 does not (120).
    if (static_cast<std::uint64_t>(width) <= max_image_pixels / static_cast<std::uint64_t>(height)) return;
    throw ArgumentOutOfRangeException("An image of " + std::to_string(width) + "x" + std::to_string(height) +
                                      " pixels is larger than the " + std::to_string(max_image_pixels) +
                                      " pixels an image may hold. (Parameter '" + parameter + "')");
}

Raster::Raster(int width, int height, PixelFormat format) : width_(width), height_(height), format_(format) {
    if (width < 0 || height < 0)
        throw ArgumentOutOfRangeException("Image size must be non-negative (got " + std::to_string(width) + "x" +
                                          std::to_string(height) + ").");
    stride_ = static_cast<std::size_t>(width) * format.pixel_size();
    // Checked before the multiplication below, which would otherwise wrap to a small buffer.
    if (height && stride_ > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height))
        throw OutOfMemoryException("Image of " + std::to_string(width) + "x" + std::to_string(height) +
                                   " pixels is too large.");
    data_.assign(stride_ * static_cast<std::size_t>(height), 0);
}

void RasterRowSource::read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) {
    // Written without y + count, which could overflow. Of 10 rows, y 8 with count 3 fails, as 8 >
    // 7.
    if (y < 0 || count < 0 || y > raster_->height() - count)
        throw ArgumentOutOfRangeException("Rows " + std::to_string(y) + ".." + std::to_string(y + count) +
                                          " are outside the image.");
    for (int i = 0; i < count; ++i) std::memcpy(dst + i * dst_stride, raster_->row(y + i), raster_->stride());
}

Raster read_all(RowSource& source) {
    Raster r(source.width(), source.height(), source.format());
    // An empty raster has no row 0 to point at.
    if (!r.empty()) source.read_rows(0, r.height(), r.row(0), r.stride());
    return r;
}

}  // namespace vemora::engine

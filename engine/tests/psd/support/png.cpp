/*
 * Decodes a PNG with libpng's simplified API, which converts to the requested RGBA layout, and
 * turns a failure of either read step into an exception with libpng's message.
 */
#include "png.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace vemora::engine::testing {

RgbaImage read_png_rgba(const std::string& path) {
    png_image image;
    // libpng requires a zeroed structure with its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // The size depends on the format, so the format must be set first.
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        std::string msg = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path + ": " + msg);
    }
    return out;
}

}  // namespace vemora::engine::testing

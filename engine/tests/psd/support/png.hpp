// Reads PNG files as 8-bit RGBA for test expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine::testing {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
};

// Throws std::runtime_error when the file cannot be read.
RgbaImage read_png_rgba(const std::string& path);

}  // namespace vemora::engine::testing

// Custom pixel converters that image classes accept: implemented by engine
// classes (never by the binding), called with raw sample buffers.
#pragma once

#include "vemora/engine/drawing/pixel_data_format.hpp"

#include <cstdint>
#include <span>

namespace vemora::engine::drawing {

// Converts a run of samples from one pixel data format into another.
class IColorConverter {
public:
    virtual ~IColorConverter() = default;
    // Reads samples_count samples on each of lines_count lines from data,
    // starting at byte offset and bit bit_start, and writes them converted
    // to output_data from byte output_offset. Returns the number of bytes
    // written. Implementations check every offset and count against the
    // buffers they are given.
    virtual std::int32_t convert(const PixelDataFormat& source_format, std::span<const std::uint8_t> data,
                                 std::int32_t offset, std::int32_t bit_start, std::int32_t samples_count,
                                 std::int32_t lines_count, const PixelDataFormat& dest_format,
                                 std::span<std::uint8_t> output_data, std::int32_t output_offset) = 0;
};

// Fills a map from the indices of one indexed format to those of another.
class IIndexedColorConverter {
public:
    virtual ~IIndexedColorConverter() = default;
    virtual void fill_indexedto_indexed_map(std::span<std::uint8_t> map, const PixelDataFormat& source_format,
                                            const PixelDataFormat& dest_format) = 0;
};

}  // namespace vemora::engine::drawing

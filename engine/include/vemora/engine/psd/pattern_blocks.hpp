// Patterns kept in a document (the Patt, Pat2 and Pat3 blocks of the
// layer and mask section): a list of patterns, each with its mode, size,
// name, identifier and pixels in a virtual memory array list (one array
// per channel, each raw or compressed as channel data is).
//
// Every field the bytes hold is kept, so that an unedited block writes
// back as it was read.
#pragma once

#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::psd {

// One array of the list: a channel's pixels, or a slot left unwritten.
struct PatternArray {
    std::uint32_t is_written = 0;  // as stored; zero: nothing follows
    bool has_body = false;         // false: the array's length is zero
    std::uint32_t depth = 8;
    Rect rect;
    std::uint16_t pixel_depth = 8;
    std::uint8_t compression = 0;  // as channel data: raw, RLE, ZIP, ZIP with prediction
    std::vector<std::uint8_t> data;

    bool written() const { return is_written != 0 && has_body; }
};

struct Pattern {
    std::uint32_t version = 1;
    std::uint32_t image_mode = 3;  // the colour mode of the header (3: RGB)
    std::int16_t height = 0, width = 0;
    std::u16string name;           // as stored, with its terminating NUL when it has one
    std::vector<std::uint8_t> id;  // the identifier's ASCII bytes
    // Indexed patterns: 256 RGB triplets and four bytes after them.
    std::optional<std::vector<std::uint8_t>> color_table;
    std::uint32_t list_version = 3;
    Rect rect;
    // The channels' arrays, then a user mask's and a sheet mask's.
    std::vector<PatternArray> arrays = std::vector<PatternArray>(24 + 2);
    std::vector<std::uint8_t> list_tail;  // bytes after the arrays inside the list's length
    std::vector<std::uint8_t> tail;       // bytes after the list inside the pattern's length
};

struct PatternsBlock {
    FourCC key = fourcc("Patt");
    std::vector<Pattern> patterns;
    std::vector<std::uint8_t> tail;  // fewer than four bytes after the last pattern
};

// ImageLoadException naming the block when the bytes do not hold patterns.
PatternsBlock parse_patterns(std::span<const std::uint8_t> bytes, FourCC key = fourcc("Patt"));
std::vector<std::uint8_t> encode(const PatternsBlock& block);

// One pattern as the block holds it (its length, its bytes and the padding
// to four bytes), and back.
Pattern parse_pattern(std::span<const std::uint8_t> record);
std::vector<std::uint8_t> encode(const Pattern& pattern);

// The name without its terminating NUL, and a name set with one.
std::u16string pattern_name(const Pattern& pattern);
void set_pattern_name(Pattern& pattern, std::u16string_view name);

// The pixels, row by row, as 0xAARRGGBB: the colour arrays of the mode
// and the first written array after them as alpha (opaque without one).
// Grey, indexed (through the colour table) and RGB patterns of 8 or 16
// bits take their samples' high bytes; other modes and depths go through
// the colour module (as pattern_rgba). A pattern of no pixels and no
// arrays (a new one) gives none. NotImplementedException for a mode a
// pattern cannot have; ImageLoadException for arrays that do not hold the
// pattern's pixels.
std::vector<std::uint32_t> pattern_argb(const Pattern& pattern);

// The pixel depth of the pattern's arrays (of the first written one; zero
// when none is).
int pattern_depth(const Pattern& pattern);
// Whether pattern_argb takes the pattern's samples as they are (grey,
// indexed and RGB patterns of 8 or 16 bits) rather than converted.
bool pattern_argb_exact(const Pattern& pattern);

// A pattern's pixels in its own colour mode: `colors` samples then alpha
// per pixel, row by row. Integer samples over 0..1 as stored (CMYK as what
// is left of the ink, Lab with a and b offset by half the range), 32-bit
// ones as stored (linear light), 1-bit ones 0 or 1; alpha 0..1. Errors as
// pattern_argb.
struct PatternSamples {
    ColorMode mode = ColorMode::RGB;
    int depth = 8;
    std::int64_t width = 0, height = 0;
    int colors = 3;
    std::vector<float> values;
};
PatternSamples pattern_samples(const Pattern& pattern);

// A pattern's pixels as interleaved RGBA of `type` samples, converted by
// the colour module as a document of its mode and depth is (32-bit
// samples stay linear in float output and take the sRGB curve in integer
// output). Errors as pattern_argb.
std::vector<std::uint8_t> pattern_rgba(const Pattern& pattern, SampleType type);
// The pattern becomes an RGB pattern of these pixels (width * height of
// them, 0xAARRGGBB), RLE-compressed, with an alpha array when a pixel is
// not opaque. ArgumentException when the count does not match the size;
// ArgumentOutOfRangeException for sizes that the format cannot hold.
void set_pattern_argb(Pattern& pattern, std::span<const std::uint32_t> argb, std::int32_t width, std::int32_t height);

}  // namespace vemora::engine::psd

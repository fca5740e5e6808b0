// The thumbnail blocks (1036, and 1033 whose JPEG holds BGR): their pixels
// as 32-bit ARGB, and a block made from pixels or from a composite.
#pragma once

#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vemora::engine::psd {

// The longest side of a thumbnail made from a composite.
constexpr int thumbnail_max_side = 160;

// The pixels of the block, row by row, as opaque 32-bit ARGB: the JPEG
// data decoded, or the raw 24-bit rows (format 0) read. Throws
// PsdImageResourceException when the data does not hold the image the
// header describes.
std::vector<std::uint32_t> thumbnail_argb(const Thumbnail& thumbnail, bool bgr);

// Stores `argb` (width x height, row by row) in the block in its format:
// JPEG through `jpeg` (format 1) or raw 24-bit rows (format 0), with the
// header fields computed. Alpha is dropped.
void set_thumbnail_argb(Thumbnail& thumbnail, std::span<const std::uint32_t> argb, int width, int height, bool bgr,
                        const formats::JpegOptions& jpeg = {});

// The pixels of an 8-bit RGB(A) source fitted into thumbnail_max_side (the
// area average) and matted onto white: opaque ARGB, row by row. The source
// is read once, in order, a band of rows at a time, and never held whole.
struct ThumbnailPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
ThumbnailPixels thumbnail_pixels(RowSource& rgb8);

// The pixels of an 8-bit RGB(A) raster fitted into thumbnail_max_side, in
// the block's format.
void set_thumbnail_image(Thumbnail& thumbnail, const Raster& rgb8, bool bgr, const formats::JpegOptions& jpeg = {});

}  // namespace vemora::engine::psd

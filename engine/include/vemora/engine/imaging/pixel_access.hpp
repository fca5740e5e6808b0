// Pixel access of a raster in any pixel format: single pixels, scan lines
// and rectangles as 32-bit ARGB integers (0xAARRGGBB, signed as the object
// model hands them out), 64-bit ARGB integers (16 bits per component,
// 0xAAAARRRRGGGGBBBB), packed CMYK (0xCCMMYYKK, ink amounts), and delivery
// in bands to partial loaders.
//
// Gray and RGB samples are read as they are (8 bits widen to 16 by 257,
// 16 narrow to 8 with rounding, float samples clamp to [0, 1]); gray is
// written from RGB by the Rec. 601 luma. CMYK and Lab rasters, and every
// CMYK result of a Gray or RGB raster, go through LittleCMS: the raster's
// own ICC profile when it describes the raster's colour model, else sRGB
// for RGB, the sRGB curve for gray, D50 for Lab, and the engine's default
// CMYK profile (the plain ink formula over sRGB) for CMYK; relative
// colorimetric intent without black-point compensation, as the colour
// module's ICC helpers use (the kept converters serve other renderings
// too, see ColorRendering). 8-bit CMYK rasters, and CMYK to or from 8-bit
// RGB rasters, take the helpers' own 8-bit transforms (the same results,
// many times faster); other depths the colour module's float converters.
//
// Every rectangle, point and line index is checked against the raster's
// real size, and every buffer against the count it must hold, before any
// pixel memory is touched (ArgumentOutOfRangeException, ArgumentException).
#pragma once

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace vemora::engine::color {
class IccTransform;
}

namespace vemora::engine::imaging {

using drawing::Point;
using drawing::Rectangle;

// Whether an ICC profile's header names `model` as its colour space.
bool profile_describes(std::span<const std::uint8_t> icc, ColorModel model);

// How a kept converter takes colours from one model into another. The
// default is pixel access's own: relative colorimetric, no black-point
// compensation, CMYK without a profile of its own through the engine's
// default CMYK profile (so that the float converters agree with the
// 8-bit transforms).
struct ColorRendering {
    color::RenderingIntent intent = color::RenderingIntent::RelativeColorimetric;
    bool black_point_compensation = false;
    // CMYK that no profile describes by the ink formula itself rather
    // than through the default profile, whose tables only sample it (and
    // make their own black).
    bool plain_cmyk = false;
};

// The colour conversions of one raster's pixels. The converters are made
// on first use and kept; an object may be used from several threads.
class PixelColors {
public:
    // icc_profile: the image's embedded profile, used where it describes
    // the raster's colour model (its header says so), ignored otherwise.
    explicit PixelColors(std::vector<std::uint8_t> icc_profile = {});
    ~PixelColors();
    PixelColors(const PixelColors&) = delete;
    PixelColors& operator=(const PixelColors&) = delete;

    const std::vector<std::uint8_t>& icc_profile() const { return icc_profile_; }

    // A shared object for a profile, so that the converters of an image's
    // profile are made once for many calls (the last few profiles are kept).
    static std::shared_ptr<const PixelColors> for_profile(const std::vector<std::uint8_t>& icc_profile);

    // The converter between a raster format and another colour model,
    // with this object's profiles, rendered as asked. It lives as long as
    // this object. One that cannot be made (a profile LittleCMS refuses)
    // is refused again by the same error, without reading the profile anew.
    const color::ModelConverter& converter(PixelFormat from, PixelFormat to, ColorRendering rendering = {}) const;
    // The 8-bit transforms between RGB (3 bytes a pixel) and CMYK (4), with
    // the same profiles: LittleCMS's optimised 8-bit path, the one the
    // colour module's ICC helpers take.
    const color::IccTransform& rgb8_to_cmyk8() const;
    const color::IccTransform& cmyk8_to_rgb8() const;

private:
    std::vector<std::uint8_t> icc_profile_;
    // A converter made, or the error that refused it.
    struct Kept {
        std::unique_ptr<color::ModelConverter> converter;
        std::exception_ptr refusal;
    };
    mutable std::mutex mutex_;
    mutable std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, Kept> converters_;
    mutable std::shared_ptr<const color::IccTransform> to_cmyk8_, to_rgb8_;
};

// ------------------------------------------------------------ checks

// The rectangle must lie within the raster; width and height must not be
// negative (an empty rectangle inside the raster is allowed).
void check_rectangle(const Raster& raster, const Rectangle& rectangle, const char* parameter = "rectangle");
void check_point(const Raster& raster, std::int32_t x, std::int32_t y);
void check_scan_line(const Raster& raster, std::int32_t index, const char* parameter = "scanLineIndex");
// Arrays of the object model hold at most 2^31 - 1 elements; a longer
// result is refused (OutOfMemoryException) before anything is allocated.
void check_array_length(std::size_t length);
// The number of pixels of a rectangle that check_rectangle accepted.
std::size_t pixel_count(const Rectangle& rectangle);
// A buffer that must hold exactly (or, with at_least, at least) `needed`
// elements (ArgumentException naming the parameter).
void check_count(std::size_t given, std::size_t needed, const char* parameter, bool at_least = false);

// ----------------------------------------------------------- 32-bit ARGB

// Rows of a rectangle as ARGB into out (row after row, rectangle.width()
// pixels each). The rectangle must have been checked.
void read_argb32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors, std::int32_t* out);
std::vector<std::int32_t> load_argb32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors);
void save_argb32(Raster& raster, const Rectangle& rectangle, std::span<const std::int32_t> pixels,
                 const PixelColors& colors);

std::int32_t get_argb32(const Raster& raster, std::int32_t x, std::int32_t y, const PixelColors& colors);
void set_argb32(Raster& raster, std::int32_t x, std::int32_t y, std::int32_t argb, const PixelColors& colors);
std::vector<std::int32_t> read_argb32_scan_line(const Raster& raster, std::int32_t index, const PixelColors& colors);
// The line must hold exactly the raster's width in pixels.
void write_argb32_scan_line(Raster& raster, std::int32_t index, std::span<const std::int32_t> pixels,
                            const PixelColors& colors);

// ----------------------------------------------------------- 64-bit ARGB

std::vector<std::int64_t> load_argb64(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors);
// Writes 16 bits of every channel (a 16-bit raster keeps them all). The
// pixels must cover the rectangle.
void save_argb64(Raster& raster, const Rectangle& rectangle, std::span<const std::int64_t> pixels,
                 const PixelColors& colors);

// ------------------------------------------------------------ packed CMYK

std::vector<std::int32_t> load_cmyk32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors);
void save_cmyk32(Raster& raster, const Rectangle& rectangle, std::span<const std::int32_t> pixels,
                 const PixelColors& colors);

// ---------------------------------------------------------- partial loads

// Receivers of pixels delivered band by band. `part` is the band (in
// image coordinates), the pixels run row after row over it, `start` is its
// top-left corner and `end` the corner just past its bottom-right one.
class PartialArgb32PixelLoader {
public:
    virtual ~PartialArgb32PixelLoader() = default;
    virtual void process(const Rectangle& part, std::span<const std::int32_t> pixels, const Point& start,
                         const Point& end) = 0;
};

// A loader that collects what it is given into one ARGB buffer over a
// rectangle; parts outside it are refused (ArgumentOutOfRangeException).
class Argb32PixelCollector final : public PartialArgb32PixelLoader {
public:
    explicit Argb32PixelCollector(const Rectangle& bounds);
    void process(const Rectangle& part, std::span<const std::int32_t> pixels, const Point& start,
                 const Point& end) override;
    const Rectangle& bounds() const { return bounds_; }
    const std::vector<std::int32_t>& pixels() const { return pixels_; }
    int parts() const { return parts_; }

private:
    Rectangle bounds_;
    std::vector<std::int32_t> pixels_;
    int parts_ = 0;
};

// The largest number of pixels one band holds (whole rows, at least one).
constexpr std::size_t kBandPixels = std::size_t(1) << 20;

// The bands of a rectangle, top to bottom, each of whole rows.
std::vector<Rectangle> bands_of(const Rectangle& rectangle, std::size_t band_pixels = kBandPixels);

// Delivers the rectangle's pixels in bands; a null loader is refused
// (ArgumentNullException). The loader may be another raster's writer.
void load_partial_argb32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors,
                         PartialArgb32PixelLoader* loader);
// Delivers transparent black (the default pixel of every raster) over the
// rectangle, which need not lie within the raster but must not be negative
// nor larger than an image may be.
void load_default_argb32(const Rectangle& rectangle, PartialArgb32PixelLoader* loader);
// The same pixels as one array.
std::vector<std::int32_t> default_argb32(const Rectangle& rectangle);

}  // namespace vemora::engine::imaging

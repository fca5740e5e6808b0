// JPEG through libjpeg-turbo: baseline and progressive, grey, YCbCr, RGB,
// CMYK and YCCK, chosen sampling factors, comments and the EXIF, XMP and
// ICC blocks kept as opaque bytes. JPEG-LS (lossless and near-lossless)
// through CharLS, and lossless JPEG (the predictive process) of our own:
// grey, RGB and CMYK at full resolution.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::formats {

enum class JpegCompressionColorMode : std::int32_t { Grayscale = 0, YCbCr = 1, Cmyk = 2, Ycck = 3, Rgb = 4 };
enum class JpegCompressionMode : std::int32_t { Baseline = 0, Progressive = 1, Lossless = 2, JpegLs = 3 };
enum class JpegLsInterleaveMode : std::int32_t { None = 0, Line = 1, Sample = 2 };
enum class SampleRoundingMode : std::int32_t { Extrapolate = 0, Truncate = 1 };
enum class JfifDensityUnits : std::uint8_t { NoUnits = 0, PixelsPerInch = 1, PixelsPerCm = 2 };
enum class ResolutionUnit : std::uint8_t { None = 0, Inch = 1, Cm = 2 };

// The values of a JFIF header.
struct JfifData {
    JfifDensityUnits density_units = JfifDensityUnits::NoUnits;
    std::int16_t version = 0x0101;  // major in the high byte
    std::int16_t x_density = 1;
    std::int16_t y_density = 1;
    // The header's thumbnail (any pixel format; stored as RGB, at most
    // 255x255 and within the one segment); empty for none.
    Raster thumbnail;
};

// JPEG-LS preset parameters (MAXVAL, T1, T2, T3, RESET).
struct JpegLsPresetCodingParameters {
    std::int32_t maximum_sample_value = 0, threshold1 = 0, threshold2 = 0, threshold3 = 0, reset_value = 0;
};

// A rate-distortion search: a lossy save chooses its quality for a size
// budget instead of taking one. The highest quality from min_q to max_q
// whose output fits bpp_max bits per pixel (in steps of 1/bpp_scale) is
// taken, or the lowest one of those that already reaches psnr_max decibels
// against the source, since more bits would not be seen.
struct RdOptimizerSettings {
    double bpp_max = 2.0;
    std::int32_t bpp_scale = 100;
    std::int32_t max_q = 100;
    static constexpr std::int32_t min_q = 1;
    // The peak of the 8-bit samples the error is measured against.
    static constexpr std::int32_t max_pixel_value = 255;
    static constexpr std::int32_t psnr_max = 50;
    // The budget in steps: bpp_max * bpp_scale, rounded down.
    std::int32_t discretized_bpp_max() const;
};

struct JpegOptions : ImageOptionsBase {
    // Largest memory libjpeg may use, in MiB (0: no limit of its own).
    std::int32_t default_memory_allocation_limit = 0;
    // Written for grey and YCbCr; empty: a header with resolution_settings.
    std::optional<JfifData> jfif;
    std::string comment;
    std::vector<std::uint8_t> exif_data;  // TIFF structure, without "Exif\0\0"
    // A save whose exif_data is empty writes the image's own EXIF data,
    // unless this is off.
    bool keep_image_exif = true;
    JpegCompressionMode compression_type = JpegCompressionMode::Baseline;
    JpegCompressionColorMode color_type = JpegCompressionColorMode::YCbCr;
    // 8; lossless JPEG takes 2 to 16 (above 8 from 16-bit samples).
    std::uint8_t bits_per_channel = 8;
    std::int32_t quality = 75;          // 1..100
    // Set: the quality is searched for (RdOptimizationError when even the
    // lowest one does not fit the budget).
    std::optional<RdOptimizerSettings> rd_opt_settings;
    // ICC profiles embedded for RGB/YCbCr and for CMYK/YCCK output. They
    // describe the pixels as given: converting between models is the colour
    // module's.
    std::vector<std::uint8_t> rgb_color_profile;
    std::vector<std::uint8_t> cmyk_color_profile;
    // JPEG-LS: the largest error of a sample (NEAR; 0 is lossless), the
    // interleaving of the components (one component has none), and preset
    // parameters (their zeros are CharLS's defaults).
    std::int32_t jpeg_ls_allowed_lossy_error = 0;
    JpegLsInterleaveMode jpeg_ls_interleave_mode = JpegLsInterleaveMode::Line;
    std::optional<JpegLsPresetCodingParameters> jpeg_ls_preset;
    // Sampling factors (1..4) per component; empty: 2x2 for Y (and K of YCCK),
    // 1x1 elsewhere.
    std::vector<std::uint8_t> horizontal_sampling;
    std::vector<std::uint8_t> vertical_sampling;
    // Partial blocks at the right and bottom edges are filled by repeating
    // the last pixels (Extrapolate); Truncate is refused.
    SampleRoundingMode sample_rounding_mode = SampleRoundingMode::Extrapolate;
    // Blend an alpha channel onto white instead of dropping it.
    bool preblend_alpha_if_present = false;
    ResolutionUnit resolution_unit = ResolutionUnit::Inch;

    // libjpeg's scaling of the quality (percent of the standard tables).
    int scaled_quality() const;
};

// CMYK rasters hold ink amounts (255: full ink); Adobe JPEGs store them
// inverted, which the codec undoes both ways.
void encode(RowSource& source, Stream& out, const JpegOptions& options);

// Decodes to Gray8, RGB8 (YCbCr and RGB files) or CMYK8 (CMYK and YCCK);
// lossless JPEG of more than 8 bits to their 16-bit forms.
DecodedImage<JpegOptions> decode_jpeg(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats

// TIFF through libtiff: strips or tiles, contiguous or separate planes,
// every compression libtiff can write, 1 to 16-bit integer and 32-bit float
// samples, grey, palette, RGB, CMYK and Lab, alpha, and several pages. Pages
// are written band by band (a strip or a row of tiles at a time), so memory
// stays bounded by the band whatever the image size.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::formats {

// The codes of the TIFF fields of the same names.
enum class TiffCompressions : std::uint16_t {
    None = 1,
    CcittRle = 2,
    CcittFax3 = 3,
    CcittFax4 = 4,
    Lzw = 5,
    Ojpeg = 6,
    Jpeg = 7,
    Next = 32766,
    CcittRleW = 32771,
    Packbits = 32773,
    Thunderscan = 32809,
    It8Ctpad = 32895,
    It8Lw = 32896,
    It8Mp = 32897,
    It8Bl = 32898,
    PixarFilm = 32908,
    PixarLog = 32909,
    Deflate = 32946,
    AdobeDeflate = 8,
    Dcs = 32947,
    Jbig = 34661,
    Sgilog = 34676,
    Sgilog24 = 34677,
    Jp2000 = 34712,
};
enum class TiffPhotometrics : std::uint16_t {
    MinIsWhite = 0,
    MinIsBlack = 1,
    Rgb = 2,
    Palette = 3,
    Mask = 4,
    Separated = 5,
    Ycbcr = 6,
    Cielab = 8,
    Icclab = 9,
    Itulab = 10,
    Logl = 32844,
    Logluv = 32845,
};
enum class TiffPlanarConfigs : std::uint16_t { Contiguous = 1, Separate = 2 };
enum class TiffPredictor : std::uint16_t { None = 1, Horizontal = 2 };
enum class TiffByteOrder : std::int32_t { BigEndian = 0x4D4D, LittleEndian = 0x4949 };
enum class TiffResolutionUnits : std::uint16_t { None = 1, Inch = 2, Centimeter = 3 };
enum class TiffAlphaStorage : std::uint16_t { Unspecified = 0, Associated = 1, Unassociated = 2 };
enum class TiffFillOrders : std::uint16_t { Msb2Lsb = 1, Lsb2Msb = 2 };
enum class TiffOrientations : std::uint16_t {
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    BottomLeft = 4,
    LeftTop = 5,
    RightTop = 6,
    RightBottom = 7,
    LeftBottom = 8,
};
enum class TiffNewSubFileTypes : std::uint32_t {
    FileTypeDefault = 0,
    FileTypeReducedImage = 1,
    FileTypePage = 2,
    FileTypeMask = 4,
    FileTypeLast = 5,
};
enum class TiffSampleFormats : std::int32_t {
    Uint = 1,
    Int = 2,
    IeeeFp = 3,
    Void = 4,
    ComplexInt = 5,
    ComplexIeeeFp = 6
};
enum class TiffThresholds : std::uint16_t { NoDithering = 1, HalfTone = 2, ErrorDiffuse = 3 };
enum class TiffFileStandards : std::uint16_t { Baseline = 0, Extended = 1 };
enum class Group3Options : std::uint32_t { Encoding1D = 0, Encoding2D = 1, Uncompressed = 2, FillBits = 4 };
enum class TiffExpectedFormat : std::int32_t {
    Default = 0,
    TiffLzwBw = 1,
    TiffLzwRgb = 2,
    TiffLzwRgba = 3,
    TiffLzwCmyk = 4,
    TiffCcittFax3 = 5,
    TiffCcittFax4 = 6,
    TiffDeflateBw = 7,
    TiffDeflateRgb = 8,
    TiffDeflateRgba = 9,
    TiffCcitRle = 10,
    TiffJpegRgb = 11,
    TiffJpegYCbCr = 12,
    TiffNoCompressionBw = 13,
    TiffNoCompressionRgb = 14,
    TiffNoCompressionRgba = 15,
};

struct TiffRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    double value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
    static TiffRational from(double v);
};

struct TiffOptions : ImageOptionsBase {
    // The presets of the expected formats (compression, photometric and
    // bits per sample).
    static TiffOptions from_expected_format(TiffExpectedFormat format,
                                            TiffByteOrder order = TiffByteOrder::LittleEndian);

    // Baseline refuses what baseline TIFF 6.0 readers need not read: tiles
    // and compressions other than none, CCITT RLE and PackBits.
    TiffFileStandards file_standard = TiffFileStandards::Extended;
    // Largest single allocation libtiff may make while writing, in MiB (0:
    // libtiff's default). Decoding obeys DecodeLimits.
    std::int32_t default_memory_allocation_limit = 0;
    // Alpha stored premultiplied (associated); overrides alpha_storage.
    bool premultiply_components = false;
    std::vector<std::uint16_t> y_cb_cr_subsampling;  // horizontal, vertical (JPEG with YCbCr)
    std::vector<TiffRational> y_cb_cr_coefficients;  // three
    std::string artist;
    TiffByteOrder byte_order = TiffByteOrder::LittleEndian;
    // Empty: from the source. Otherwise one value per sample (all equal):
    // their count sets the samples per pixel, so 3 drops an RGBA source's
    // alpha and 4 keeps it. 1, 2, 4, 8, 16, or 32 with IeeeFp.
    std::vector<std::uint16_t> bits_per_sample;
    TiffCompressions compression = TiffCompressions::Lzw;
    std::int32_t compressed_quality = 75;  // JPEG quality 1..100
    std::string copyright;
    // A TIFF colour map (red, green, blue, 2^bits each) for Palette; wins
    // over `palette`.
    std::vector<std::uint16_t> color_map;
    std::string date_time;  // "YYYY:MM:DD HH:MM:SS"
    std::string document_name;
    TiffAlphaStorage alpha_storage = TiffAlphaStorage::Unassociated;
    TiffFillOrders fill_order = TiffFillOrders::Msb2Lsb;
    std::vector<std::uint16_t> half_tone_hints;  // two
    std::string image_description;
    std::string ink_names;
    std::string scanner_manufacturer;  // Make
    std::vector<std::uint16_t> max_sample_value;
    std::vector<std::uint16_t> min_sample_value;
    std::string scanner_model;  // Model
    TiffOrientations orientation = TiffOrientations::TopLeft;
    std::string page_name;
    std::vector<std::uint16_t> page_number;  // page, total; set for each page of a multi-page file when empty
    // Empty: from the source (grey, RGB, CMYK as Separated, Lab as CIELab).
    std::optional<TiffPhotometrics> photometric;
    TiffPlanarConfigs planar_configuration = TiffPlanarConfigs::Contiguous;
    TiffResolutionUnits resolution_unit = TiffResolutionUnits::Inch;
    std::uint32_t rows_per_strip = 0;  // 0: strips of about 256 KiB
    std::uint32_t tile_width = 0;      // tiles when width and length are set (multiples of 16)
    std::uint32_t tile_length = 0;
    std::vector<TiffSampleFormats> sample_format;
    std::vector<double> smax_sample_value;
    std::vector<double> smin_sample_value;
    std::string software_type;
    // Where a decoded file keeps its data; the writer lays out its own.
    std::vector<std::uint64_t> strip_byte_counts, strip_offsets, tile_byte_counts, tile_offsets;
    TiffNewSubFileTypes sub_file_type = TiffNewSubFileTypes::FileTypeDefault;
    std::string target_printer;
    TiffThresholds threshholding = TiffThresholds::NoDithering;
    std::optional<TiffRational> xposition, yposition;
    // Win over resolution_settings (which are dots per inch).
    std::optional<TiffRational> xresolution, yresolution;
    Group3Options fax_t4_options = Group3Options::Encoding1D;
    TiffPredictor predictor = TiffPredictor::None;
    // 0, or the size of the image (a mismatch is refused).
    std::uint32_t image_length = 0, image_width = 0;
    std::string xp_title, xp_comment, xp_author, xp_keywords, xp_subject;

    bool is_tiled() const { return tile_width && tile_length; }
};

void encode(RowSource& source, Stream& out, const TiffOptions& options);
// One page per source, in order.
void encode(std::span<RowSource* const> pages, Stream& out, const TiffOptions& options);

// Every page (image file directory). Grey, RGB, CMYK and Lab keep their
// model, depth (1 to 8 bits become 8, 16 stays, 32-bit float stays) and
// alpha; palette images become RGB; what libtiff can only give as RGBA
// (old-style JPEG, subsampled YCbCr, LogLuv, ...) comes as RGBA8.
std::vector<DecodedImage<TiffOptions>> decode_tiff(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats

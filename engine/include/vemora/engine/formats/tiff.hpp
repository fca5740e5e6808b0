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

// The closeness approximate() aims for when no epsilon is given.
inline constexpr double kTiffRationalEpsilon = 1e-6;

struct TiffRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    double value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
    static TiffRational from(double v);
    // The first convergent of the continued fraction of `value` that lies
    // within `epsilon` of it (the closest that fits, when none does).
    // ArgumentOutOfRangeException for a negative or non-finite value or
    // epsilon, OverflowException above 2^32 - 1.
    static TiffRational approximate(double value, double epsilon = kTiffRationalEpsilon);
    friend bool operator==(const TiffRational&, const TiffRational&) = default;
};

// A signed TIFF rational (SRATIONAL).
struct TiffSRational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
    double value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
    // As TiffRational::approximate, for -2^31 + 1 to 2^31 - 1.
    static TiffSRational approximate(double value, double epsilon = kTiffRationalEpsilon);
    friend bool operator==(const TiffSRational&, const TiffSRational&) = default;
};

// The field types of a directory entry (13: the offset of another
// directory).
enum class TiffDataTypes : std::uint16_t {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SByte = 6,
    Undefined = 7,
    SShort = 8,
    SLong = 9,
    SRational = 10,
    Float = 11,
    Double = 12,
    Ifd = 13,
};
// Bytes of one value of a field type; 0 for a code that is no type.
std::uint32_t tiff_type_size(TiffDataTypes type);

class TiffByteReader;
class TiffByteWriter;

// One directory entry: tag, type, count and its value's bytes
// (little-endian), which the entry holds itself when they fit its four
// value bytes and which otherwise follow the directory.
struct TiffTag {
    std::uint16_t id = 0;
    TiffDataTypes type = TiffDataTypes::Undefined;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> data;

    // Bytes of the value; OverflowException above 4 GiB.
    std::uint32_t data_size() const;
    // Bytes written after the directory: 0 when the value fits the entry,
    // else the value padded to a word boundary.
    std::uint32_t aligned_data_size() const;
    // A known type, at least one value, and the bytes the count needs.
    bool is_valid() const;
    // The entry at `position` and the data it points to.
    static TiffTag read(const TiffByteReader& reader, std::int64_t position);
    // The 12 bytes; a value that does not fit points at `additional_data_offset`.
    void write(TiffByteWriter& writer, std::int64_t additional_data_offset) const;
    // The value when it does not fit the entry (padded); the bytes written.
    std::int64_t write_additional_data(TiffByteWriter& writer) const;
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
    // Where a decoded file keeps its EXIF directory; the encoder writes
    // none of its own.
    std::optional<std::uint32_t> exif_ifd_offset;
    // EXIF data (a TIFF structure, as ImageMetadata holds it): the encoder
    // writes its Exif and GPS directories beside the first page, and its
    // descriptive IFD0 tags where the fields above leave them unset.
    std::vector<std::uint8_t> exif_data;
    // Entries of tags no field stands for, written as they are.
    std::vector<TiffTag> extra_tags;

    bool is_tiled() const { return tile_width && tile_length; }
};

// Why options cannot be written, in the codes the options report.
enum class TiffOptionsError : std::int32_t {
    NoError = 0,
    NoColorMap = 1,
    ColorMapLengthInvalid = 2,
    CompressionSppMismatch = 3,
    PhotometricCompressionMismatch = 4,
    PhotometricSppMismatch = 5,
    NotSupportedAlphaStorage = 6,
    PhotometricBitsPerSampleMismatch = 7,
    Baseline6OptionsMismatch = 8,
};
struct TiffOptionsCheck {
    TiffOptionsError error = TiffOptionsError::NoError;
    std::string message;  // names the fields and values at fault
};
// What the options alone decide; what depends on the image (its model,
// its size) is checked when it is encoded.
TiffOptionsCheck check_tiff_options(const TiffOptions& options);
// TiffImageException "<message> (<ERROR_NAME>)" unless the check passes.
void validate(const TiffOptions& options);
// Colour samples of a photometric interpretation (no extra samples); 0
// for a code that is none.
int tiff_colour_samples(TiffPhotometrics photometric);
// The upper-case name of an error code ("PHOTOMETRIC_SPP_MISMATCH").
const char* tiff_options_error_name(TiffOptionsError error);

void encode(RowSource& source, Stream& out, const TiffOptions& options);
// One page per source, in order.
void encode(std::span<RowSource* const> pages, Stream& out, const TiffOptions& options);

// Every page (image file directory). Grey, RGB, CMYK and Lab keep their
// model, depth (1 to 8 bits become 8, 16 stays, 32-bit float stays) and
// alpha; palette images become RGB; what libtiff can only give as RGBA
// (old-style JPEG, subsampled YCbCr, LogLuv, ...) comes as RGBA8.
std::vector<DecodedImage<TiffOptions>> decode_tiff(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats

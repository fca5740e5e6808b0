/*
 * Moves property values between the interop types and the engine's encoder options, held in
 * options_. Setters that restrict their input check it before they store it, so a refused value
 * leaves the earlier one in place. Enums cross by a plain cast, and arrays are converted to
 * vectors, with null taken as an empty list. XMP packets are not part of options_ here; they go to
 * the common options base.
 */
#include "api/convert.hpp"
#include "gen/interop/imageoptions/imageoptions/bmp_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/gif_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_2000_options_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

#include <string>

namespace vemora::interop::api::imageoptions {

namespace ef = engine::formats;

namespace {

// Completes the message with the parameter name and throws, so a caller can use it as a one-line
// guard. A ratio of 0 gives "A JPEG 2000 compression ratio must be at least 1, not 0. (Parameter
// 'value')".
[[noreturn]] void refuse(const std::string& what) {
    throw engine::ArgumentOutOfRangeException(what + " (Parameter 'value')");
}

}  // namespace

// ------------------------------------------------------------ Jpeg2000Options

std::shared_ptr<Jpeg2000Options> Jpeg2000Options::ctor_000_Jpeg2000Options() {
    return std::make_shared<Jpeg2000Options>();
}
std::shared_ptr<Jpeg2000Options> Jpeg2000Options::ctor_001_Jpeg2000Options(
    const std::shared_ptr<Jpeg2000Options>& jpeg_2000_options) {
    return copy_of(jpeg_2000_options, "jpeg2000Options");
}
// The JP2 XMP box carries the packet every format keeps in the base.
std::shared_ptr<xmp::XmpPacketWrapper> Jpeg2000Options::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
// The qualified call matters: a plain set_XmpData(v) would call this same method again without
// end.
void Jpeg2000Options::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}
std::shared_ptr<Array<String>> Jpeg2000Options::get_Comments() {
    return make_array<String>(options_.comments);
}
// Null clears the comments. The list is built aside and moved in at the end, so a null entry after
// some good ones throws with the old comments still whole.
void Jpeg2000Options::set_Comments(const std::shared_ptr<Array<String>>& v) {
    std::vector<std::string> comments;
    if (v) {
        for (const String& c : v->items) {
            // This test has to come before the dereference below, as an empty String has no text
            // to read.
            if (!c) refuse("A JPEG 2000 comment must not be null.");
            comments.push_back(*c);
        }
    }
    options_.comments = std::move(comments);
}
fileformats::jpeg2000::Jpeg2000Codec Jpeg2000Options::get_Codec() {
    return static_cast<fileformats::jpeg2000::Jpeg2000Codec>(options_.codec);
}
// The enums are matched by number alone, so their values must stay in step; the getter relies on
// the same match.
void Jpeg2000Options::set_Codec(fileformats::jpeg2000::Jpeg2000Codec v) {
    options_.codec = static_cast<ef::Jpeg2000Codec>(v);
}
std::shared_ptr<Array<std::int32_t>> Jpeg2000Options::get_CompressionRatios() {
    return make_array<std::int32_t>(options_.compression_ratios);
}
// Works on a copy of the given list, so the caller's array is not touched by the move. With {20,
// 0} the 20 passes, the 0 is refused, and the previous ratios stay. Null stores an empty list. The
// order of the ratios is not looked at.
void Jpeg2000Options::set_CompressionRatios(const std::shared_ptr<Array<std::int32_t>>& v) {
    std::vector<std::int32_t> ratios = v ? v->items : std::vector<std::int32_t>{};
    for (std::int32_t r : ratios)
        if (r < 1) refuse("A JPEG 2000 compression ratio must be at least 1, not " + std::to_string(r) + ".");
    options_.compression_ratios = std::move(ratios);
}
bool Jpeg2000Options::get_Irreversible() {
    return options_.irreversible;
}
void Jpeg2000Options::set_Irreversible(bool v) {
    options_.irreversible = v;
}

// ----------------------------------------------------------------- BmpOptions

std::shared_ptr<BmpOptions> BmpOptions::ctor_000_BmpOptions() {
    return std::make_shared<BmpOptions>();
}
std::shared_ptr<BmpOptions> BmpOptions::ctor_001_BmpOptions(const std::shared_ptr<BmpOptions>& bmp_options) {
    return copy_of(bmp_options, "bmpOptions");
}
std::int32_t BmpOptions::get_BitsPerPixel() {
    return options_.bits_per_pixel;
}
// Only the listed depths pass: 2 is refused, for example, although it lies between two accepted
// ones, so a range test would not do here.
void BmpOptions::set_BitsPerPixel(std::int32_t v) {
    if (v != 1 && v != 4 && v != 8 && v != 16 && v != 24 && v != 32)
        refuse("The BMP bits per pixel must be 1, 4, 8, 16, 24 or 32, not " + std::to_string(v) + ".");
    options_.bits_per_pixel = v;
}
fileformats::bmp::BitmapCompression BmpOptions::get_Compression() {
    return static_cast<fileformats::bmp::BitmapCompression>(options_.compression);
}
void BmpOptions::set_Compression(fileformats::bmp::BitmapCompression v) {
    // Whether the compression suits the bit depth is the save's to say: the
    // two may be set in either order.
    options_.compression = static_cast<ef::BitmapCompression>(v);
}

// ----------------------------------------------------------------- GifOptions

std::shared_ptr<GifOptions> GifOptions::ctor_000_GifOptions() {
    return std::make_shared<GifOptions>();
}
std::shared_ptr<GifOptions> GifOptions::ctor_001_GifOptions(const std::shared_ptr<GifOptions>& gif_options) {
    return copy_of(gif_options, "gifOptions");
}
// GIF keeps the packet in an XMP application extension; the packet is the
// base's.
std::shared_ptr<xmp::XmpPacketWrapper> GifOptions::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
void GifOptions::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}
bool GifOptions::get_DoPaletteCorrection() {
    return options_.do_palette_correction;
}
void GifOptions::set_DoPaletteCorrection(bool v) {
    options_.do_palette_correction = v;
}
std::uint8_t GifOptions::get_ColorResolution() {
    return options_.color_resolution;
}
// The type is unsigned, so only the upper bound needs a test: 7 is stored and 8 is refused.
// std::to_string takes the byte as a number, so the message shows digits and not a character.
void GifOptions::set_ColorResolution(std::uint8_t v) {
    if (v > 7) refuse("The GIF colour resolution must be from 0 to 7, not " + std::to_string(v) + ".");
    options_.color_resolution = v;
}
bool GifOptions::get_IsPaletteSorted() {
    return options_.is_palette_sorted;
}
void GifOptions::set_IsPaletteSorted(bool v) {
    options_.is_palette_sorted = v;
}
std::uint8_t GifOptions::get_PixelAspectRatio() {
    return options_.pixel_aspect_ratio;
}
void GifOptions::set_PixelAspectRatio(std::uint8_t v) {
    options_.pixel_aspect_ratio = v;
}
std::uint8_t GifOptions::get_BackgroundColorIndex() {
    return options_.background_color_index;
}
// The index is stored without a look at any palette, so this setter can be called before or after
// a palette is chosen.
void GifOptions::set_BackgroundColorIndex(std::uint8_t v) {
    options_.background_color_index = v;
}
bool GifOptions::get_HasTrailer() {
    return options_.has_trailer;
}
void GifOptions::set_HasTrailer(bool v) {
    options_.has_trailer = v;
}
bool GifOptions::get_Interlaced() {
    return options_.interlaced;
}
void GifOptions::set_Interlaced(bool v) {
    options_.interlaced = v;
}
std::int32_t GifOptions::get_MaxDiff() {
    return options_.max_diff;
}
// Zero is accepted; -1 is the first value refused.
void GifOptions::set_MaxDiff(std::int32_t v) {
    if (v < 0) refuse("The GIF max_diff must not be negative, not " + std::to_string(v) + ".");
    options_.max_diff = v;
}

}  // namespace vemora::interop::api::imageoptions

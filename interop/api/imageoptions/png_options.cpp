/*
 * Exposes the PNG encoder settings as properties over a single engine record, options_, which the
 * getters and setters read and write directly. Enumerations are cast between their API and engine
 * types, and the two numeric setters check a value before storing it, so a refused one leaves the
 * record unchanged. The XMP packet is kept by the base class instead.
 */
#include "gen/interop/imageoptions/imageoptions/png_options_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api::imageoptions {

std::shared_ptr<PngOptions> PngOptions::ctor_000_PngOptions() {
    return std::make_shared<PngOptions>();
}
std::shared_ptr<PngOptions> PngOptions::ctor_001_PngOptions(const std::shared_ptr<PngOptions>& png_options) {
    return copy_of(png_options, "pngOptions");
}

// The XMP packet is the base's: PNG writes the one every format carries.
std::shared_ptr<xmp::XmpPacketWrapper> PngOptions::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
void PngOptions::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}

fileformats::png::PngColorType PngOptions::get_ColorType() {
    // The cast carries the number across unchanged, so a member must have the same value in both
    // enumerations.
    return static_cast<fileformats::png::PngColorType>(options_.color_type);
}
void PngOptions::set_ColorType(fileformats::png::PngColorType v) {
    options_.color_type = static_cast<engine::formats::PngColorType>(v);
}
bool PngOptions::get_Progressive() {
    return options_.progressive;
}
void PngOptions::set_Progressive(bool v) {
    options_.progressive = v;
}
fileformats::png::PngFilterType PngOptions::get_FilterType() {
    return static_cast<fileformats::png::PngFilterType>(options_.filter_type);
}
void PngOptions::set_FilterType(fileformats::png::PngFilterType v) {
    options_.filter_type = static_cast<engine::formats::PngFilterType>(v);
}
int32_t PngOptions::get_CompressionLevel() {
    return options_.compression_level;
}
void PngOptions::set_CompressionLevel(int32_t v) {
    // The encoder checks the level too; refusing it here names the property.
    if (v < 0 || v > 9)
        throw engine::ArgumentOutOfRangeException("The compression level must be from 0 to 9. (Parameter 'value')");
    options_.compression_level = v;
}
uint8_t PngOptions::get_BitDepth() {
    return options_.bit_depth;
}
void PngOptions::set_BitDepth(uint8_t v) {
    // The depth is tested on its own, not against the colour type, so the two properties can be
    // set in either order.
    if (v != 1 && v != 2 && v != 4 && v != 8 && v != 16)
        throw engine::ArgumentOutOfRangeException("The bit depth must be 1, 2, 4, 8 or 16. (Parameter 'value')");
    options_.bit_depth = v;
}

}  // namespace vemora::interop::api::imageoptions

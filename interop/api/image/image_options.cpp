// Image.GetDefaultOptions and GetOriginalOptions: options objects of the
// image's own format, for the formats whose options classes are modelled.
#include "gen/interop/fileformats/fileformats/png/png_color_type_model.hpp"
#include "gen/interop/fileformats/fileformats/png/png_filter_type_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/image/resolution_setting_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/png_options_model.hpp"

#include <string>
#include <variant>

namespace vemora::interop::api {

namespace {

[[noreturn]] void unmodelled(const engine::image::SaveOptions& options, const char* what) {
    throw engine::NotImplementedException(std::string("not implemented: ") + what + " of " +
                                          engine::image::format_name(engine::image::format_of(options)) +
                                          " images (their options class has no model yet)");
}

std::shared_ptr<ImageOptionsBase> png_options(const engine::formats::PngOptions& e) {
    auto o = imageoptions::PngOptions::ctor_000_PngOptions();
    o->set_ColorType(static_cast<fileformats::png::PngColorType>(e.color_type));
    o->set_Progressive(e.progressive);
    o->set_FilterType(static_cast<fileformats::png::PngFilterType>(e.filter_type));
    o->set_CompressionLevel(e.compression_level);
    o->set_BitDepth(e.bit_depth);
    if (!e.resolution_settings.empty())
        o->set_ResolutionSettings(ResolutionSetting::ctor_001_ResolutionSetting(
            e.resolution_settings.horizontal_resolution, e.resolution_settings.vertical_resolution));
    return o;
}

}  // namespace

std::shared_ptr<ImageOptionsBase> Image::call_000_GetDefaultOptions(const std::shared_ptr<Array<ObjectRef>>&) {
    auto defaults = engine::image::default_options(image().file_format());
    if (!defaults)
        throw engine::NotSupportedException(
            "Images of the format " + engine::image::format_name(image().file_format()) + " have no save options.");
    if (std::holds_alternative<engine::formats::PngOptions>(*defaults))
        return imageoptions::PngOptions::ctor_000_PngOptions();
    if (std::holds_alternative<engine::formats::JpegOptions>(*defaults))
        return imageoptions::JpegOptions::ctor_000_JpegOptions();
    unmodelled(*defaults, "the default options");
}

std::shared_ptr<ImageOptionsBase> Image::call_000_GetOriginalOptions() {
    const auto& original = image().original_options();
    // An image created in memory, or of a format without an encoder here,
    // was stored with no options the library can write.
    if (!original) return call_000_GetDefaultOptions(nullptr);
    if (const auto* png = std::get_if<engine::formats::PngOptions>(&*original)) return png_options(*png);
    unmodelled(*original, "the original options");
}

}  // namespace vemora::interop::api

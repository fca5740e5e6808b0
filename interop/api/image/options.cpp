/*
 * Translates between the options objects callers hold and the save options the engine encodes
 * with. On the way out, engine_save_options copies the format's own fields and fill_base then
 * writes the shared ones over that copy. On the way in, options_model chooses a class by the type
 * the variant holds, and take_base rebuilds the shared fields as objects. The accessors in between
 * only store references and plain values, so what a caller changes in an assigned object is read
 * when fill_base runs, not when it was assigned.
 */
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/image/resolution_setting_model.hpp"
#include "gen/interop/image/source_model.hpp"
#include "gen/interop/imageoptions/imageoptions/bmp_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/gif_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_2000_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/multi_page_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/pdf_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/png_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/psd_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/vector_rasterization_options_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api {

// EngineOptionsModel passes in a copy of the options it was made from, so `out` may already carry
// shared values. Each field written here is therefore overwritten or reset even when nothing is
// set; otherwise a palette the caller has since set to null would come back in the save.
void ImageOptionsBaseModel::fill_base(engine::formats::ImageOptionsBase& out) const {
    out.resolution_settings = resolution_ ? *resolution_->object : engine::formats::ResolutionSetting{};
    out.xmp_data = xmp_ ? xmp_->bytes() : std::vector<std::uint8_t>{};
    out.palette.clear();
    if (const engine::drawing::IColorPalette* palette = engine_palette(palette_)) {
        for (std::int32_t argb : palette->argb_32_entries()) {
            // Unsigned, so that the shifts move plain bits. The entry 0x80FF4020 gives red 0xFF,
            // green 0x40, blue 0x20 and alpha 0x80, stored in that order with alpha last.
            auto c = static_cast<std::uint32_t>(argb);
            out.palette.push_back(
                {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
        }
    }
    // Reset first, so that a null reference leaves the optional empty. selection() and
    // rasterization() are asked for now, which is how later changes to the assigned objects take
    // part.
    out.multi_page.reset();
    if (multi_page_) out.multi_page = multi_page_->selection();
    out.vector_rasterization.reset();
    if (vector_rasterization_) out.vector_rasterization = vector_rasterization_->rasterization();
    out.full_frame = full_frame_;
    // An unset font and an empty one both reach the engine as an empty string. take_base turns
    // empty back into unset, so the difference does not survive a round trip.
    out.default_replacement_font = default_replacement_font_.value_or(std::string());
}

// Builds fresh objects around copies of the engine's values, so editing them does not touch `in`.
// Empty engine values become null references, which is how callers see that nothing is set.
void ImageOptionsBaseModel::take_base(const engine::formats::ImageOptionsBase& in) {
    resolution_ = in.resolution_settings.empty()
                      ? nullptr
                      : std::make_shared<ResolutionSetting>(
                            std::make_shared<engine::formats::ResolutionSetting>(in.resolution_settings));
    xmp_ = in.xmp_data.empty() ? nullptr : std::make_shared<xmp::XmpPacketWrapper>(in.xmp_data);
    full_frame_ = in.full_frame;
    default_replacement_font_ =
        in.default_replacement_font.empty() ? String() : String(in.default_replacement_font);
    palette_ = nullptr;
    if (!in.palette.empty()) {
        std::vector<std::int32_t> argb;
        // Each channel is widened to unsigned before its shift: an alpha of 0x80 shifted by 24
        // would not fit a signed int. Alpha 0x80, red 0xFF, green 0x40 and blue 0x20 give
        // 0x80FF4020, the layout fill_base takes apart.
        for (const engine::formats::Rgba& c : in.palette)
            argb.push_back(static_cast<std::int32_t>(std::uint32_t(c.a) << 24 | std::uint32_t(c.r) << 16 |
                                                     std::uint32_t(c.g) << 8 | c.b));
        palette_ =
            ColorPaletteModel::of(std::make_shared<engine::drawing::ColorPalette>(std::span<const std::int32_t>(argb)));
    }
}

// Copies the references, not the objects behind them: editing a shared ResolutionSetting shows in
// both options, while assigning a new one to either leaves the other alone. A shared field added
// to the class must be added here too, or clones lose it without notice.
void ImageOptionsBaseModel::copy_base_from(const ImageOptionsBaseModel& other) {
    resolution_ = other.resolution_;
    palette_ = other.palette_;
    xmp_ = other.xmp_;
    multi_page_ = other.multi_page_;
    vector_rasterization_ = other.vector_rasterization_;
    source_ = other.source_;
    buffer_size_hint_ = other.buffer_size_hint_;
    full_frame_ = other.full_frame_;
    default_replacement_font_ = other.default_replacement_font_;
}

String ImageOptionsBase::get_DefaultReplacementFont() {
    return default_replacement_font_;
}
void ImageOptionsBase::set_DefaultReplacementFont(const String& v) {
    default_replacement_font_ = v;
}

bool ImageOptionsBase::get_FullFrame() {
    return full_frame_;
}
void ImageOptionsBase::set_FullFrame(bool v) {
    full_frame_ = v;
}

std::shared_ptr<ImageOptionsBase> ImageOptionsBase::call_000_Clone() {
    // Virtual, so the copy has the class of the object itself and not just the base part.
    return clone_options();
}

std::shared_ptr<xmp::XmpPacketWrapper> ImageOptionsBase::get_XmpData() {
    return xmp_;
}
void ImageOptionsBase::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    xmp_ = v;
}
std::shared_ptr<IColorPalette> ImageOptionsBase::get_Palette() {
    return palette_;
}
void ImageOptionsBase::set_Palette(const std::shared_ptr<IColorPalette>& v) {
    engine_palette(v);  // refuses palettes the engine cannot read, now rather than at save time
    // Stored only after the check has passed, so a refused palette leaves the former one in place.
    palette_ = v;
}
std::shared_ptr<imageoptions::MultiPageOptions> ImageOptionsBase::get_MultiPageOptions() {
    return multi_page_;
}
void ImageOptionsBase::set_MultiPageOptions(const std::shared_ptr<imageoptions::MultiPageOptions>& v) {
    multi_page_ = v;
}
// Kept by reference, as assigned: later changes to the object take part.
std::shared_ptr<imageoptions::VectorRasterizationOptions> ImageOptionsBase::get_VectorRasterizationOptions() {
    return vector_rasterization_;
}
void ImageOptionsBase::set_VectorRasterizationOptions(
    const std::shared_ptr<imageoptions::VectorRasterizationOptions>& v) {
    vector_rasterization_ = v;
}
std::shared_ptr<Source> ImageOptionsBase::get_Source() {
    return source_;
}
void ImageOptionsBase::set_Source(const std::shared_ptr<Source>& v) {
    source_ = v;
}
int32_t ImageOptionsBase::get_BufferSizeHint() {
    return buffer_size_hint_;
}
void ImageOptionsBase::set_BufferSizeHint(int32_t v) {
    // Not written by fill_base: a save reads it from this object through buffer_size_hint(), so it
    // has to be copied by copy_base_from to reach a clone.
    buffer_size_hint_ = v;
}
std::shared_ptr<ResolutionSetting> ImageOptionsBase::get_ResolutionSettings() {
    return resolution_;
}
void ImageOptionsBase::set_ResolutionSettings(const std::shared_ptr<ResolutionSetting>& v) {
    resolution_ = v;
}

// get_if gives null unless the variant holds exactly that type, so at most one branch is taken and
// their order does not matter. A format added to SaveOptions falls through to the exception, which
// names it, until it gets a branch here.
std::shared_ptr<ImageOptionsBase> options_model(const engine::image::SaveOptions& options) {
    if (auto* png = std::get_if<engine::formats::PngOptions>(&options)) return imageoptions::PngOptions::of(*png);
    if (auto* jpeg = std::get_if<engine::formats::JpegOptions>(&options)) return imageoptions::JpegOptions::of(*jpeg);
    if (auto* psd = std::get_if<engine::image::PsdOptions>(&options)) return imageoptions::PsdOptions::of(*psd);
    if (auto* tiff = std::get_if<engine::formats::TiffOptions>(&options)) return imageoptions::TiffOptions::of(*tiff);
    if (auto* bmp = std::get_if<engine::formats::BmpOptions>(&options)) return imageoptions::BmpOptions::of(*bmp);
    if (auto* gif = std::get_if<engine::formats::GifOptions>(&options)) return imageoptions::GifOptions::of(*gif);
    if (auto* j2k = std::get_if<engine::formats::Jpeg2000Options>(&options))
        return imageoptions::Jpeg2000Options::of(*j2k);
    if (auto* pdf = std::get_if<engine::formats::PdfOptions>(&options)) return imageoptions::PdfOptions::of(*pdf);
    throw engine::NotImplementedException("not implemented: the options of " +
                                          engine::image::format_name(engine::image::format_of(options)) +
                                          " files as an options object");
}

}  // namespace vemora::interop::api

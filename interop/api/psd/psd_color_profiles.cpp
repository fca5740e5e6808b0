// The document's colour profiles. The profile of the document's own colour
// model is the embedded one (the ICC profile resource): reading it gives
// what the document holds, setting it embeds it and the composite is drawn
// through it. The profiles of the other models are kept by the image for
// conversions to them: `convert` takes the document into that model through
// it and embeds it.
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"

namespace vemora::interop::api::fileformats::psd {

namespace epsd = engine::psd;

std::optional<engine::ColorModel> profile_model(epsd::ColorMode mode) {
    switch (mode) {
        case epsd::ColorMode::Bitmap:
        case epsd::ColorMode::Grayscale:
        case epsd::ColorMode::Duotone:
            return engine::ColorModel::Gray;
        case epsd::ColorMode::RGB:
        case epsd::ColorMode::Indexed:
            return engine::ColorModel::RGB;
        case epsd::ColorMode::CMYK:
        case epsd::ColorMode::Multichannel:
            return engine::ColorModel::CMYK;
        case epsd::ColorMode::Lab:
            return engine::ColorModel::Lab;
    }
    return std::nullopt;
}

std::shared_ptr<sources::StreamSource> PsdImageModel::color_profile(engine::ColorModel model) {
    sources::IccProfileProperty& kept = profiles_[static_cast<std::size_t>(model)];
    if (profile_model(document().color_mode()) == model) {
        std::vector<std::uint8_t> embedded = document().icc_profile();
        if (embedded.empty()) return nullptr;
        if (embedded != kept.bytes()) kept.set_bytes(std::move(embedded));
    }
    return kept.get();
}

void PsdImageModel::set_color_profile(engine::ColorModel model, const std::shared_ptr<sources::StreamSource>& source) {
    sources::IccProfileProperty& kept = profiles_[static_cast<std::size_t>(model)];
    kept.set(source, model);
    if (profile_model(document().color_mode()) != model) return;
    psd().sync_layers();
    epsd::ImageResources& resources = document().resources();
    if (kept.bytes().empty()) {
        if (!resources.find(epsd::resource_id::icc_profile)) return;
        detach_blocks();
        resources.remove(epsd::resource_id::icc_profile);
    } else {
        resources.set_data(epsd::resource_id::icc_profile, kept.bytes());
    }
    psd().document_changed();
}

std::shared_ptr<sources::StreamSource> PsdImage::get_RgbColorProfile() {
    return color_profile(engine::ColorModel::RGB);
}
void PsdImage::set_RgbColorProfile(const std::shared_ptr<sources::StreamSource>& value) {
    set_color_profile(engine::ColorModel::RGB, value);
}
std::shared_ptr<sources::StreamSource> PsdImage::get_CmykColorProfile() {
    return color_profile(engine::ColorModel::CMYK);
}
void PsdImage::set_CmykColorProfile(const std::shared_ptr<sources::StreamSource>& value) {
    set_color_profile(engine::ColorModel::CMYK, value);
}
std::shared_ptr<sources::StreamSource> PsdImage::get_GrayColorProfile() {
    return color_profile(engine::ColorModel::Gray);
}
void PsdImage::set_GrayColorProfile(const std::shared_ptr<sources::StreamSource>& value) {
    set_color_profile(engine::ColorModel::Gray, value);
}

}  // namespace vemora::interop::api::fileformats::psd

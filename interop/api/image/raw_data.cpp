#include "api/image/engine_adapters.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/image/pixels_data_model.hpp"
#include "gen/interop/image/raw_data_settings_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

// -------------------------------------------------------- RawDataSettings

RawDataSettingsModel::RawDataSettingsModel(engine::imaging::RawDataSettings engine_settings)
    : settings(std::move(engine_settings)) {
    if (settings.color_palette) palette = ColorPalette::of(settings.color_palette);
}

const engine::imaging::RawDataSettings& engine_settings(const std::shared_ptr<RawDataSettings>& settings) {
    if (!settings) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rawDataSettings')");
    return settings->settings;
}

std::shared_ptr<RawDataSettings> RawDataSettings::ctor_000_RawDataSettings() {
    return std::make_shared<RawDataSettings>();
}

std::shared_ptr<PixelDataFormat> RawDataSettings::get_PixelDataFormat() {
    if (!settings.pixel_data_format) return nullptr;
    return std::make_shared<PixelDataFormat>(settings.pixel_data_format);
}
void RawDataSettings::set_PixelDataFormat(const std::shared_ptr<PixelDataFormat>& v) {
    settings.pixel_data_format = v ? v->object : nullptr;
}

std::shared_ptr<IColorPalette> RawDataSettings::get_ColorPalette() {
    return palette;
}
void RawDataSettings::set_ColorPalette(const std::shared_ptr<IColorPalette>& v) {
    settings.color_palette = engine_palette_of(v);
    palette = v;
}

DitheringMethods RawDataSettings::get_DitheringMethod() {
    return static_cast<DitheringMethods>(settings.dithering_method);
}
void RawDataSettings::set_DitheringMethod(DitheringMethods v) {
    settings.dithering_method = static_cast<engine::drawing::DitheringMethods>(v);
}

std::shared_ptr<IIndexedColorConverter> RawDataSettings::get_IndexedColorConverter() {
    return indexed_converter;
}
void RawDataSettings::set_IndexedColorConverter(const std::shared_ptr<IIndexedColorConverter>& v) {
    // Rasters hold no indices, so the engine has nothing to map with it;
    // it is kept for whoever reads the settings.
    indexed_converter = v;
}

std::shared_ptr<IColorConverter> RawDataSettings::get_CustomColorConverter() {
    return custom_converter;
}
void RawDataSettings::set_CustomColorConverter(const std::shared_ptr<IColorConverter>& v) {
    settings.custom_color_converter = engine_converter_of(v);
    custom_converter = v;
}

// ------------------------------------------------------------- PixelsData

std::shared_ptr<PixelsData> PixelsData::ctor_000_PixelsData() {
    return std::make_shared<PixelsData>();
}

std::shared_ptr<PixelsData> PixelsData::ctor_001_PixelsData(const std::shared_ptr<Array<std::int32_t>>& pixels,
                                                            const Rectangle& bounds) {
    auto data = std::make_shared<PixelsData>();
    data->pixels = pixels;
    data->bounds = bounds.value;
    return data;
}

ObjectRef PixelsData::call_000_Clone() {
    // A clone owns its pixels: changing one array leaves the other as it was.
    auto copy = std::make_shared<PixelsData>();
    if (pixels) copy->pixels = std::make_shared<Array<std::int32_t>>(pixels->items);
    copy->bounds = bounds;
    return copy;
}

Rectangle PixelsData::get_Bounds() {
    return bounds;
}
void PixelsData::set_Bounds(const Rectangle& v) {
    bounds = v.value;
}

std::shared_ptr<Array<std::int32_t>> PixelsData::get_Pixels() {
    return pixels;
}
void PixelsData::set_Pixels(const std::shared_ptr<Array<std::int32_t>>& v) {
    pixels = v;
}

}  // namespace vemora::interop::api

// RawDataSettings and PixelsData: the layout of raw pixel data, and 32-bit
// ARGB pixels with the rectangle they cover.
#pragma once

#include "gen/interop/color/i_color_converter_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/color/i_indexed_color_converter_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/pixels_data_base.hpp"
#include "gen/interop/image/raw_data_settings_base.hpp"
#include "vemora/engine/imaging/raw_data.hpp"

namespace vemora::interop::api {

class RawDataSettings;

// The settings as the engine reads them, beside the objects they were
// given as (a palette or converter set from Python comes back as itself).
class RawDataSettingsModel : public gen::RawDataSettingsBase {
public:
    RawDataSettingsModel() = default;
    // Settings the engine made (an image's own): their palette is an
    // engine palette, modelled as a ColorPalette.
    explicit RawDataSettingsModel(engine::imaging::RawDataSettings engine_settings);

    engine::imaging::RawDataSettings settings;
    std::shared_ptr<IColorPalette> palette;
    std::shared_ptr<IIndexedColorConverter> indexed_converter;
    std::shared_ptr<IColorConverter> custom_converter;
};

// The engine settings of a settings argument; null is refused.
const engine::imaging::RawDataSettings& engine_settings(const std::shared_ptr<RawDataSettings>& settings);

class PixelsDataModel : public gen::PixelsDataBase {
public:
    std::shared_ptr<Array<std::int32_t>> pixels;
    engine::drawing::Rectangle bounds;
};

}  // namespace vemora::interop::api

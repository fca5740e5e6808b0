// ColorPalette and ColorPaletteHelper: palettes of 32-bit ARGB entries, and
// the standard palettes. IColorPalette and IPsdColorPalette are the
// generated interfaces; ColorPalette implements the first.
#pragma once

#include "gen/interop/color/i_color_palette_base.hpp"
#include "gen/interop/color/i_psd_color_palette_base.hpp"
#include "gen/interop/color/color_palette_base.hpp"
#include "gen/interop/color/color_palette_helper_base.hpp"
#include "gen/interop/color/color_model.hpp"
#include "vemora/engine/drawing/color_palette_helper.hpp"

namespace vemora::interop::api {

class ColorPalette final : public EngineObject<gen::ColorPaletteBase, engine::drawing::ColorPalette> {
public:
    using EngineObject::EngineObject;
    using Ptr = std::shared_ptr<ColorPalette>;
    using IntArray = std::shared_ptr<Array<std::int32_t>>;
    using ColorArray = std::shared_ptr<Array<Color>>;

    static Ptr ctor_000_ColorPalette(const IntArray& argb_32_entries, bool is_compact_palette);
    static Ptr ctor_001_ColorPalette(const IntArray& argb_32_entries);
    static Ptr ctor_002_ColorPalette(const ColorArray& entries, bool is_compact_palette);
    static Ptr ctor_003_ColorPalette(const ColorArray& entries);
    static Ptr call_000_CopyPalette(const std::shared_ptr<IColorPalette>& color_palette, bool use_compact_palette);
    static Ptr call_001_CopyPalette(const std::shared_ptr<IColorPalette>& color_palette);

    std::int32_t call_000_GetNearestColorIndex(std::int32_t argb_32_color) override {
        return object->get_nearest_color_index(argb_32_color);
    }
    std::int32_t call_001_GetNearestColorIndex(const Color& color) override {
        return object->get_nearest_color_index(color.value);
    }
    std::int32_t call_000_GetArgb32Color(std::int32_t index) override { return object->get_argb_32_color(index); }
    Color call_000_GetColor(std::int32_t index) override { return object->get_color(index); }
    std::int32_t get_EntriesCount() override { return object->entries_count(); }
    IntArray get_Argb32Entries() override;
    ColorArray get_Entries() override;
    bool get_IsCompactPalette() override { return object->is_compact_palette(); }

    // The model of an engine palette. Every palette the engine makes is a
    // ColorPalette; anything else is refused rather than misnamed.
    static Ptr of(std::shared_ptr<engine::drawing::IColorPalette> palette);
};

// The engine palette behind a palette argument; null for null.
const engine::drawing::IColorPalette* engine_palette(const std::shared_ptr<IColorPalette>& palette);

// The members that read a RasterImage (GetCloseImagePalette,
// GetUniformColorPalette, GetDownscalePalette) are not declared: they need
// the image core's raster model, and raise NotImplementedException until it
// exists.
class ColorPaletteHelper final : public gen::ColorPaletteHelperBase {
public:
    using Engine = engine::drawing::ColorPaletteHelper;

    static std::shared_ptr<IColorPalette> call_000_CreateMonochrome();
    static std::shared_ptr<IColorPalette> call_000_Create4Bit();
    static std::shared_ptr<IColorPalette> call_000_Create4BitGrayscale(bool min_is_white);
    static std::shared_ptr<IColorPalette> call_000_Create8Bit();
    static std::shared_ptr<IColorPalette> call_000_Create8BitGrayscale(bool min_is_white);
    static bool call_000_HasTransparentColors(const std::shared_ptr<IColorPalette>& palette);
};

}  // namespace vemora::interop::api

// ColorPalette and ColorPaletteHelper: palettes of 32-bit ARGB entries, and
// the standard palettes. IColorPalette and IPsdColorPalette are the
// generated interfaces; ColorPalette implements the first.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_palette_base.hpp"
#include "gen/interop/color/color_palette_helper_base.hpp"
#include "gen/interop/color/i_color_palette_base.hpp"
#include "gen/interop/color/i_psd_color_palette_base.hpp"
#include "vemora/engine/drawing/color_palette_helper.hpp"

namespace vemora::interop::api {

// A model that stands for an engine palette: what palette arguments of
// every palette class hand the engine.
class EnginePaletteModel {
public:
    virtual ~EnginePaletteModel() = default;
    virtual const engine::drawing::IColorPalette* palette_of_engine() const = 0;
};

class ColorPaletteModel : public EngineObject<gen::ColorPaletteBase, engine::drawing::ColorPalette>,
                          public EnginePaletteModel {
public:
    using EngineObject::EngineObject;
    const engine::drawing::IColorPalette* palette_of_engine() const override { return object.get(); }

    // The model of an engine palette. Every palette the engine makes is a
    // ColorPalette; anything else is refused rather than misnamed.
    static std::shared_ptr<ColorPalette> of(std::shared_ptr<engine::drawing::IColorPalette> palette);
};

// The engine palette behind a palette argument; null for null.
const engine::drawing::IColorPalette* engine_palette(const std::shared_ptr<IColorPalette>& palette);

class ColorPaletteHelperModel : public gen::ColorPaletteHelperBase {
public:
    using Engine = engine::drawing::ColorPaletteHelper;
};

}  // namespace vemora::interop::api

// PsdColorPalette: the palette of an indexed PSD document, over the
// engine's. SmartObjectProvider is known by identity only so far.
#pragma once

#include "api/color/palette.hpp"
#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/psd/psd_color_palette_base.hpp"
#include "gen/interop/psd/fileformats/psd/smart_object_provider_base.hpp"

namespace vemora::interop::api::fileformats::psd {

class PsdColorPaletteModel : public EngineObject<gen::PsdColorPaletteBase, engine::drawing::PsdColorPalette>,
                             public EnginePaletteModel {
public:
    using EngineObject::EngineObject;
    const engine::drawing::IColorPalette* palette_of_engine() const override { return object.get(); }
};

class SmartObjectProviderModel : public gen::SmartObjectProviderBase {};

}  // namespace vemora::interop::api::fileformats::psd

// PsdColorPalette: the palette of an indexed PSD document, over the
// engine's. SmartObjectProvider: the smart-object service of one document.
#pragma once

#include "api/color/palette.hpp"
#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/psd/psd_color_palette_base.hpp"
#include "gen/interop/psd/fileformats/psd/smart_object_provider_base.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd {

class PsdColorPaletteModel : public EngineObject<gen::PsdColorPaletteBase, engine::drawing::PsdColorPalette>,
                             public EnginePaletteModel {
public:
    using EngineObject::EngineObject;
    const engine::drawing::IColorPalette* palette_of_engine() const override { return object.get(); }
};

class PsdImage;

class SmartObjectProviderModel : public gen::SmartObjectProviderBase {
public:
    // The document served (held weakly: the provider outlives it harmlessly).
    std::weak_ptr<PsdImage> document;
    std::shared_ptr<PsdImage> required_document() const;
};

}  // namespace vemora::interop::api::fileformats::psd

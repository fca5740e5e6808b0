// Raw colours over the engine's: a RawColor shares its components with the
// ColorComponent objects its `components` array hands out.
#pragma once

#include "api/color/pixel_data_format.hpp"
#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/color_component_base.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_base.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_helper_base.hpp"
#include "vemora/engine/psd/raw_color.hpp"

namespace vemora::interop::api::fileformats::psd::core::rawcolor {

class ColorComponentModel : public EngineObject<gen::ColorComponentBase, engine::psd::ColorComponent> {
public:
    using EngineObject::EngineObject;
};

class RawColorModel : public EngineObject<gen::RawColorBase, engine::psd::RawColor> {
public:
    using EngineObject::EngineObject;
};

class RawColorHelperModel : public gen::RawColorHelperBase {
public:
    using Engine = engine::psd::RawColorHelper;
    // The helper holds nothing; its constructor makes an object for the
    // static members to be called on.
    RawColorHelperModel() = default;
    explicit RawColorHelperModel(std::shared_ptr<Engine>) {}
};

}  // namespace vemora::interop::api::fileformats::psd::core::rawcolor

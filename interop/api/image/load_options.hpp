// LoadOptions: what every loader understands, held as the engine's load
// options that image loads take.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/image/data_recovery_mode_model.hpp"
#include "gen/interop/image/load_options_base.hpp"
#include "vemora/engine/image/image.hpp"

namespace vemora::interop::api {

class LoadOptionsModel : public EngineObject<gen::LoadOptionsBase, engine::image::LoadOptions> {
public:
    using EngineObject::EngineObject;
    LoadOptionsModel() : EngineObject(std::make_shared<engine::image::LoadOptions>()) {}

protected:
    // The colour as given (a known colour keeps its name); the engine
    // options hold its components.
    engine::drawing::Color background_;
};

}  // namespace vemora::interop::api

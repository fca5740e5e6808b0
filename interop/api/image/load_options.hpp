// LoadOptions: what every loader understands.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/image/data_recovery_mode_model.hpp"
#include "gen/interop/image/load_options_base.hpp"

namespace vemora::interop::api {

class LoadOptionsModel : public gen::LoadOptionsBase {
public:
    DataRecoveryMode recovery_mode = DataRecoveryMode::NONE;
    // What recovery fills the pixels a damaged file lost with.
    engine::drawing::Color background;
};

}  // namespace vemora::interop::api

// CmxRasterizationOptions: vector rasterization options with a positioning
// setting, the kind a program constructs.
#pragma once

#include "gen/interop/imageoptions/imageoptions/cmx_rasterization_options_base.hpp"
#include "gen/interop/imageoptions/imageoptions/positioning_types_model.hpp"
#include "gen/interop/imageoptions/imageoptions/vector_rasterization_options_model.hpp"

namespace vemora::interop::api::imageoptions {

class CmxRasterizationOptionsModel : public gen::CmxRasterizationOptionsBase {
public:
    // The base settings with the positioning.
    engine::formats::VectorRasterization rasterization() const override;

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    // The base settings, and the positioning when the other has one.
    void copy_settings_to(VectorRasterizationOptionsModel& other) const override;
    PositioningTypes positioning_ = PositioningTypes::DEFINED_BY_DOCUMENT;
};

}  // namespace vemora::interop::api::imageoptions

#include "gen/interop/imageoptions/imageoptions/cmx_rasterization_options_model.hpp"

namespace vemora::interop::api::imageoptions {

std::shared_ptr<ImageOptionsBase> CmxRasterizationOptionsModel::clone_options() const {
    auto copy = std::make_shared<CmxRasterizationOptions>();
    copy_settings_to(*copy);
    copy->positioning_ = positioning_;
    copy->copy_base_from(*this);
    return copy;
}

std::shared_ptr<CmxRasterizationOptions> CmxRasterizationOptions::ctor_000_CmxRasterizationOptions() {
    return std::make_shared<CmxRasterizationOptions>();
}

PositioningTypes CmxRasterizationOptions::get_Positioning() {
    return positioning_;
}
void CmxRasterizationOptions::set_Positioning(PositioningTypes v) {
    positioning_ = v;
}

}  // namespace vemora::interop::api::imageoptions

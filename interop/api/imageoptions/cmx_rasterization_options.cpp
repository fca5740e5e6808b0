/*
 * Adds one setting, the positioning, to the vector rasterization options and carries it through
 * cloning, copying and the conversion to engine settings. Each of those lets the base do its part
 * first or alongside.
 */
#include "gen/interop/imageoptions/imageoptions/cmx_rasterization_options_model.hpp"

namespace vemora::interop::api::imageoptions {

// Two calls fill the copy: copy_settings_to brings the rasterization settings with the
// positioning, and copy_base_from brings what the common options base holds.
std::shared_ptr<ImageOptionsBase> CmxRasterizationOptionsModel::clone_options() const {
    auto copy = std::make_shared<CmxRasterizationOptions>();
    copy_settings_to(*copy);
    copy->copy_base_from(*this);
    return copy;
}

void CmxRasterizationOptionsModel::copy_settings_to(VectorRasterizationOptionsModel& other) const {
    VectorRasterizationOptionsModel::copy_settings_to(other);
    // The target may be another kind of vector options; the cast then gives null and the
    // positioning is left out.
    if (auto* cmx = dynamic_cast<CmxRasterizationOptionsModel*>(&other)) cmx->positioning_ = positioning_;
}

engine::formats::VectorRasterization CmxRasterizationOptionsModel::rasterization() const {
    engine::formats::VectorRasterization r = VectorRasterizationOptionsModel::rasterization();
    using Positioning = engine::formats::VectorRasterization::Positioning;
    switch (positioning_) {
        case PositioningTypes::DEFINED_BY_OPTIONS:
            r.positioning = Positioning::DefinedByOptions;
            break;
        case PositioningTypes::RELATIVE:
            r.positioning = Positioning::Relative;
            break;
        // DEFINED_BY_DOCUMENT lands here together with values outside the enum, so the engine gets
        // a defined positioning for each input.
        default:
            r.positioning = Positioning::DefinedByDocument;
    }
    return r;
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

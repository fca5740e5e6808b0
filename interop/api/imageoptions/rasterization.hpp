// VectorRasterizationOptions: how a vector page is drawn for a raster save
// (page size, borders, background, smoothing). It is no save format of
// its own: it rides on the options of one through their
// vector_rasterization_options.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/smoothing_mode_model.hpp"
#include "gen/interop/drawing/text_rendering_hint_model.hpp"
#include "gen/interop/geometry/size_f_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/rd_optimizer_settings_base.hpp"
#include "gen/interop/imageoptions/imageoptions/vector_rasterization_options_base.hpp"
#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/formats/jpeg.hpp"

namespace vemora::interop::api::imageoptions {

class VectorRasterizationOptionsModel : public gen::VectorRasterizationOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    // What the engine draws a vector page with.
    virtual engine::formats::VectorRasterization rasterization() const;

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    // Copies the rasterization settings (not the shared options) into another;
    // kinds with settings of their own copy those too when the other is of the same kind.
    virtual void copy_settings_to(VectorRasterizationOptionsModel& other) const;

    float border_x_ = 0, border_y_ = 0, page_width_ = 0, page_height_ = 0;
    bool center_drawing_ = false;
    engine::drawing::Color background_ = engine::drawing::Color::white();
    engine::drawing::Color draw_color_ = engine::drawing::Color::black();
    SmoothingMode smoothing_mode_ = SmoothingMode::ANTI_ALIAS;
    TextRenderingHint text_rendering_hint_ = TextRenderingHint::ANTI_ALIAS;
};

// The JPEG encoder's budget search, held by reference: options that were
// given one save with its values at the time of the save.
class RdOptimizerSettingsModel
    : public EngineObject<gen::RdOptimizerSettingsBase, engine::formats::RdOptimizerSettings> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::imageoptions

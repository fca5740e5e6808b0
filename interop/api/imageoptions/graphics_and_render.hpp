// GraphicsOptions and RenderResult: settings and an outcome that are held
// as given. No member of the library takes or returns either, so nothing
// reads them but their own properties.
#pragma once

#include "gen/interop/drawing/interpolation_mode_model.hpp"
#include "gen/interop/drawing/smoothing_mode_model.hpp"
#include "gen/interop/drawing/text_rendering_hint_model.hpp"
#include "gen/interop/imageoptions/imageoptions/graphics_options_base.hpp"
#include "gen/interop/imageoptions/imageoptions/render_error_code_model.hpp"
#include "gen/interop/imageoptions/imageoptions/render_result_base.hpp"

namespace vemora::interop::api::imageoptions {

class GraphicsOptionsModel : public gen::GraphicsOptionsBase {
protected:
    TextRenderingHint text_rendering_hint_ = TextRenderingHint::SYSTEM_DEFAULT;
    SmoothingMode smoothing_mode_ = SmoothingMode::NONE;
    InterpolationMode interpolation_mode_ = InterpolationMode::BILINEAR;
};

class RenderResultModel : public gen::RenderResultBase {
protected:
    String message_;  // null until set
    RenderErrorCode render_code_ = RenderErrorCode::MISSING_HEADER;
};

}  // namespace vemora::interop::api::imageoptions

/*
 * Stores drawing settings and a render outcome behind plain properties. The drawing modes pass
 * through drawing_mode on the way in, while the message and the code of a result are stored
 * unchecked.
 */
#include "api/drawing/graphics.hpp"
#include "gen/interop/imageoptions/imageoptions/graphics_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/render_result_model.hpp"

namespace vemora::interop::api::imageoptions {

std::shared_ptr<GraphicsOptions> GraphicsOptions::ctor_000_GraphicsOptions() {
    return std::make_shared<GraphicsOptions>();
}
// The modes a Graphics object takes, refused as it refuses them.
TextRenderingHint GraphicsOptions::get_TextRenderingHint() {
    return text_rendering_hint_;
}
// drawing_mode runs before the assignment, so when it throws, the hint set earlier remains. The
// smoothing and interpolation setters below depend on the same order.
void GraphicsOptions::set_TextRenderingHint(TextRenderingHint v) {
    text_rendering_hint_ = drawing_mode(v);
}
SmoothingMode GraphicsOptions::get_SmoothingMode() {
    return smoothing_mode_;
}
void GraphicsOptions::set_SmoothingMode(SmoothingMode v) {
    smoothing_mode_ = drawing_mode(v);
}
InterpolationMode GraphicsOptions::get_InterpolationMode() {
    return interpolation_mode_;
}
void GraphicsOptions::set_InterpolationMode(InterpolationMode v) {
    interpolation_mode_ = drawing_mode(v);
}

std::shared_ptr<RenderResult> RenderResult::ctor_000_RenderResult() {
    return std::make_shared<RenderResult>();
}
String RenderResult::get_Message() {
    return message_;
}
void RenderResult::set_Message(const String& v) {
    message_ = v;
}
RenderErrorCode RenderResult::get_RenderCode() {
    return render_code_;
}
// The code and the message are independent: setting one does not change the other, so a caller
// reporting an outcome sets both.
void RenderResult::set_RenderCode(RenderErrorCode v) {
    render_code_ = v;
}

}  // namespace vemora::interop::api::imageoptions

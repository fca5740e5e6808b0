/*
 * Holds the page size, borders, colours and smoothing used to draw a vector page, and packs them
 * into the engine's VectorRasterization. The lengths are checked as they are set, so rasterization
 * can copy them without further tests. Cloning and CopyTo share copy_settings_to, and cloning adds
 * the base options on top. Asking these options for a save format throws, since they are meant to
 * be attached to the options of another format.
 */
#include "gen/interop/imageoptions/imageoptions/vector_rasterization_options_model.hpp"

#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::interop::api::imageoptions {

engine::image::SaveOptions VectorRasterizationOptionsModel::engine_save_options() const {
    throw engine::ArgumentException(
        "VectorRasterizationOptions choose no output format: give them to the options of one through "
        "vector_rasterization_options.");
}

engine::formats::VectorRasterization VectorRasterizationOptionsModel::rasterization() const {
    engine::formats::VectorRasterization r;
    r.page_width = page_width_;
    r.page_height = page_height_;
    r.border_x = border_x_;
    r.border_y = border_y_;
    r.center_drawing = center_drawing_;
    // The colours are passed on channel by channel in the order red, green, blue, alpha.
    r.background = {background_.r(), background_.g(), background_.b(), background_.a()};
    r.draw_color = {draw_color_.r(), draw_color_.g(), draw_color_.b(), draw_color_.a()};
    // The engine takes a plain on or off. NONE and HIGH_SPEED switch smoothing off; any other
    // mode, such as the default ANTI_ALIAS, switches it on.
    r.smoothing = !(smoothing_mode_ == SmoothingMode::NONE || smoothing_mode_ == SmoothingMode::HIGH_SPEED);
    // Text follows the same pattern: the two single-bit hints turn smoothing off and the remaining
    // hints turn it on, whatever the smoothing mode for shapes says.
    r.text_smoothing = !(text_rendering_hint_ == TextRenderingHint::SINGLE_BIT_PER_PIXEL ||
                         text_rendering_hint_ == TextRenderingHint::SINGLE_BIT_PER_PIXEL_GRID_FIT);
    return r;
}

// A new setting has to be added here as well as in rasterization, or clones and CopyTo targets
// would keep their old value for it.
void VectorRasterizationOptionsModel::copy_settings_to(VectorRasterizationOptionsModel& other) const {
    other.border_x_ = border_x_;
    other.border_y_ = border_y_;
    other.page_width_ = page_width_;
    other.page_height_ = page_height_;
    other.center_drawing_ = center_drawing_;
    other.background_ = background_;
    other.draw_color_ = draw_color_;
    other.smoothing_mode_ = smoothing_mode_;
    other.text_rendering_hint_ = text_rendering_hint_;
}

std::shared_ptr<ImageOptionsBase> VectorRasterizationOptionsModel::clone_options() const {
    auto copy = std::make_shared<VectorRasterizationOptions>();
    copy_settings_to(*copy);
    // The shared base options are not part of copy_settings_to, so a full clone needs this second
    // step.
    copy->copy_base_from(*this);
    return copy;
}

namespace {

float page_length(float v, const char* what) {
    // NaN compares false with everything, so v < 0 alone would let it through; isfinite stops it
    // together with the infinities. Zero is accepted.
    if (!std::isfinite(v) || v < 0)
        throw engine::ArgumentOutOfRangeException(std::string("The ") + what +
                                                  " must be a finite length of zero or more.");
    return v;
}

}  // namespace

// Overwrites the rasterization settings of the target and leaves its shared base options as they
// are.
void VectorRasterizationOptions::call_000_CopyTo(const std::shared_ptr<VectorRasterizationOptions>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'vectorRasterizationOptions')");
    copy_settings_to(*v);
}

float VectorRasterizationOptions::get_BorderX() {
    return border_x_;
}
void VectorRasterizationOptions::set_BorderX(float v) {
    border_x_ = page_length(v, "border");
}
float VectorRasterizationOptions::get_BorderY() {
    return border_y_;
}
void VectorRasterizationOptions::set_BorderY(float v) {
    border_y_ = page_length(v, "border");
}
bool VectorRasterizationOptions::get_CenterDrawing() {
    return center_drawing_;
}
void VectorRasterizationOptions::set_CenterDrawing(bool v) {
    center_drawing_ = v;
}
float VectorRasterizationOptions::get_PageHeight() {
    return page_height_;
}
void VectorRasterizationOptions::set_PageHeight(float v) {
    page_height_ = page_length(v, "page height");
}
SizeF VectorRasterizationOptions::get_PageSize() {
    return SizeF(engine::drawing::SizeF(page_width_, page_height_));
}
void VectorRasterizationOptions::set_PageSize(const SizeF& v) {
    // Both sides are checked before either is stored: 800 x -1 throws and the earlier width and
    // height both remain.
    const float w = page_length(v.value.width(), "page width"), h = page_length(v.value.height(), "page height");
    page_width_ = w;
    page_height_ = h;
}
float VectorRasterizationOptions::get_PageWidth() {
    return page_width_;
}
void VectorRasterizationOptions::set_PageWidth(float v) {
    page_width_ = page_length(v, "page width");
}
Color VectorRasterizationOptions::get_BackgroundColor() {
    return Color(background_);
}
void VectorRasterizationOptions::set_BackgroundColor(const Color& v) {
    background_ = v.value;
}
Color VectorRasterizationOptions::get_DrawColor() {
    return Color(draw_color_);
}
void VectorRasterizationOptions::set_DrawColor(const Color& v) {
    draw_color_ = v.value;
}
SmoothingMode VectorRasterizationOptions::get_SmoothingMode() {
    return smoothing_mode_;
}
void VectorRasterizationOptions::set_SmoothingMode(SmoothingMode v) {
    // Without this test rasterization would read the value as smoothing switched on, because it is
    // neither NONE nor HIGH_SPEED.
    if (v == SmoothingMode::INVALID) throw engine::ArgumentException("The smoothing mode Invalid cannot be set.");
    smoothing_mode_ = v;
}
TextRenderingHint VectorRasterizationOptions::get_TextRenderingHint() {
    return text_rendering_hint_;
}
void VectorRasterizationOptions::set_TextRenderingHint(TextRenderingHint v) {
    text_rendering_hint_ = v;
}

}  // namespace vemora::interop::api::imageoptions

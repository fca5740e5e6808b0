/*
 * Gives brushes their common behaviour and holds the factor, colour and position lists of the
 * blends. A fill calls paint, which asks the overridable make_paint for the colours and then
 * weighs them by the opacity. The base versions of make_paint, pen_type and clone raise, so a
 * concrete brush overrides those it supports. The blends copy arrays on the way in and out, so
 * their lists change only through the setters.
 */
#include "api/drawing/brush.hpp"

#include "api/convert.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/blend_model.hpp"
#include "gen/interop/drawing/brush_model.hpp"
#include "gen/interop/drawing/color_blend_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

std::unique_ptr<engine::drawing::PaintSource> BrushModel::make_paint(const engine::drawing::Affine&) const {
    throw engine::NotImplementedException("Brush.make_paint: this brush has no paint source.");
}

PenType BrushModel::pen_type() const {
    throw engine::NotImplementedException("Brush.pen_type: this brush has no pen type.");
}

std::unique_ptr<engine::drawing::PaintSource> BrushModel::paint(const engine::drawing::Affine& world) const {
    return engine::drawing::faded(make_paint(world), opacity);
}

std::shared_ptr<Brush> BrushModel::clone() const {
    throw engine::NotImplementedException("Brush.DeepClone: this brush cannot be copied.");
}

std::shared_ptr<Brush> Brush::call_000_DeepClone() {
    return clone();
}
float Brush::get_Opacity() {
    return opacity;
}
// The share of the brush's colours a fill lays down: 0 paints nothing, 1
// paints them as they are.
void Brush::set_Opacity(float v) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(v >= 0.0f && v <= 1.0f))
        throw engine::ArgumentOutOfRangeException("The opacity must lie between 0 and 1. (Parameter 'value')");
    opacity = v;
}

// The null test comes first because the disposal test dereferences the pointer. The returned
// reference does not keep the brush alive; the caller's shared pointer has to outlive it.
const BrushModel& required_brush(const std::shared_ptr<Brush>& brush) {
    if (!brush) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'brush')");
    if (brush->is_disposed()) object_disposed(*brush);
    return *brush;
}

namespace {

// Returns a copy, so later changes to the caller's array do not reach the blend. An empty array is
// accepted.
std::vector<float> required(const std::shared_ptr<Array<float>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    return v->items;
}

// Negatives must be refused before the cast: -1 would become the largest size_t, and assign would
// try to make that many elements.
std::size_t count_of(int32_t count) {
    if (count < 0) throw engine::ArgumentOutOfRangeException("The count cannot be negative. (Parameter 'count')");
    return static_cast<std::size_t>(count);
}

}  // namespace

std::shared_ptr<Blend> Blend::ctor_000_Blend() {
    return std::make_shared<Blend>();
}
std::shared_ptr<Blend> Blend::ctor_001_Blend(int32_t count) {
    // assign replaces the one-element default lists: a count of 3 gives three zero factors and
    // three zero positions, and a count of 0 gives two empty lists.
    auto b = std::make_shared<Blend>();
    b->factors.assign(count_of(count), 0.0f);
    b->positions.assign(count_of(count), 0.0f);
    return b;
}
std::shared_ptr<Array<float>> Blend::get_Factors() {
    return std::make_shared<Array<float>>(factors);
}
void Blend::set_Factors(const std::shared_ptr<Array<float>>& v) {
    factors = required(v);
}
std::shared_ptr<Array<float>> Blend::get_Positions() {
    return std::make_shared<Array<float>>(positions);
}
void Blend::set_Positions(const std::shared_ptr<Array<float>>& v) {
    positions = required(v);
}

std::shared_ptr<ColorBlend> ColorBlend::ctor_000_ColorBlend() {
    return std::make_shared<ColorBlend>();
}
std::shared_ptr<ColorBlend> ColorBlend::ctor_001_ColorBlend(int32_t count) {
    auto b = std::make_shared<ColorBlend>();
    b->colors.assign(count_of(count), engine::drawing::Color());
    b->positions.assign(count_of(count), 0.0f);
    return b;
}
std::shared_ptr<Array<Color>> ColorBlend::get_Colors() {
    std::vector<Color> out;
    for (const auto& c : colors) out.emplace_back(c);
    return std::make_shared<Array<Color>>(std::move(out));
}
void ColorBlend::set_Colors(const std::shared_ptr<Array<Color>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Cleared only after the null test, so a refused call keeps the old colours.
    colors.clear();
    for (const Color& c : v->items) colors.push_back(c.value);
}
std::shared_ptr<Array<float>> ColorBlend::get_Positions() {
    return std::make_shared<Array<float>>(positions);
}
void ColorBlend::set_Positions(const std::shared_ptr<Array<float>>& v) {
    positions = required(v);
}

}  // namespace vemora::interop::api

/*
 * Holds the settings of a custom line cap and turns them into the cap that the engine's stroker
 * uses. The fill and stroke paths are set through one helper, which keeps the rule that at least
 * one of them is present. engine_cap then merges the fill, the outline of the stroke path and the
 * base cap into a single shape measured in pen widths. Getters build new path objects, so a cap is
 * changed only through its setters, and copy_of gives a separate cap with the same settings.
 */
#include "api/drawing/custom_line_cap.hpp"

#include "api/drawing/graphics_path.hpp"
#include "api/drawing/pen.hpp"
#include "gen/interop/drawing/custom_line_cap_model.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>
#include <numbers>

namespace vemora::interop::api {

namespace {

namespace ed = engine::drawing;

// The base of a custom cap is one of the plain caps.
LineCap checked_base(LineCap cap) {
    // The same test guards the base cap and the two stroke caps. With only these four values let
    // through, the default branch of the switch in engine_cap stands for FLAT.
    if (cap != LineCap::FLAT && cap != LineCap::SQUARE && cap != LineCap::ROUND && cap != LineCap::TRIANGLE)
        throw engine::ArgumentException("The base cap must be flat, square, round or triangle. (Parameter 'baseCap')");
    return cap;
}

// Builds a new GraphicsPath on each call, so edits to a path returned by a getter do not reach the
// cap until it is set again. The flag tells a path that was not given, which comes back as null,
// from one that was given but is empty.
std::shared_ptr<GraphicsPath> path_of(const ed::Path& p, ed::FillRule rule, bool present) {
    if (!present) return nullptr;
    auto out = std::make_shared<GraphicsPath>();
    out->path = p;
    out->fill_mode = rule == ed::FillRule::NonZero ? FillMode::WINDING : FillMode::ALTERNATE;
    return out;
}

// Replaces both paths together, so the setters pass the one they leave alone back in. The null
// test comes before the first write: a refused call leaves the cap as it was.
void set_paths(CustomLineCapModel& cap, const std::shared_ptr<GraphicsPath>& fill_path,
               const std::shared_ptr<GraphicsPath>& stroke_path) {
    if (!fill_path && !stroke_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'fillPath')");
    cap.has_fill = static_cast<bool>(fill_path);
    cap.has_stroke = static_cast<bool>(stroke_path);
    cap.fill = fill_path ? fill_path->geometry() : ed::Path{};
    cap.fill_rule = fill_path ? fill_path->rule() : ed::FillRule::EvenOdd;
    cap.stroke = stroke_path ? stroke_path->geometry() : ed::Path{};
}

}  // namespace

std::shared_ptr<const ed::CustomCap> CustomLineCapModel::engine_cap() const {
    auto out = std::make_shared<ed::CustomCap>();
    out->base_inset = base_inset;
    out->width_scale = width_scale;
    // The stroker fills caps non-zero: a fill path of nested contours that
    // run the same way fills whole, as a winding path would.
    ed::Path fill = this->fill;
    // The stroke path is turned into its outline first, because the engine's cap takes one filled
    // shape. An empty stroke path has no outline to add.
    if (has_stroke && !stroke.empty()) {
        ed::StrokeStyle s;
        s.width = 1;  // one pen width, before the width scale
        s.start_cap = cap_of(stroke_start_cap);
        s.end_cap = cap_of(stroke_end_cap);
        s.join = join_of(stroke_join);
        // The path is measured in pen widths, and so is the tolerance: curves may be off by a
        // hundredth of the pen's width.
        s.tolerance = 0.01;
        fill.add_path(ed::stroke_outline(stroke, s));
    }
    // The base cap sits at the inset end of the line, at the pen's width
    // (the width scale is undone, as it sizes the custom part only).
    const double k = width_scale != 0 ? 1.0 / width_scale : 0;
    // With a base inset of 1 and a width scale of 2, k is 0.5, y0 is -0.5 and h is 0.25. Doubled
    // by the width scale these become -1 and 0.5: one pen width back and half a width to each
    // side. A width scale of 0 gives k = 0, which shrinks the base cap to a point instead of
    // dividing by zero.
    const double y0 = -base_inset * k, h = 0.5 * k;
    switch (base_cap) {
        case LineCap::SQUARE:
            fill.add_polygon({{-h, y0}, {-h, y0 + h}, {h, y0 + h}, {h, y0}});
            break;
        case LineCap::TRIANGLE:
            fill.add_polygon({{-h, y0}, {0, y0 + h}, {h, y0}});
            break;
        case LineCap::ROUND:
            // A full circle around (0, y0): one half sticks out beyond the inset end, the other
            // lies back over the line.
            fill.add_ellipse(-h, y0 - h, 2 * h, 2 * h);
            break;
        default:
            break;
    }
    out->fill = std::move(fill);
    return out;
}

// Null gives null, so a pen without a custom cap can be copied the same way. The list below names
// all the fields of the model; a field added there needs a line here, or copies would hold its
// default.
std::shared_ptr<CustomLineCap> copy_of(const std::shared_ptr<CustomLineCap>& cap) {
    if (!cap) return nullptr;
    auto out = std::make_shared<CustomLineCap>();
    out->fill = cap->fill;
    out->stroke = cap->stroke;
    out->fill_rule = cap->fill_rule;
    out->has_fill = cap->has_fill;
    out->has_stroke = cap->has_stroke;
    out->base_cap = cap->base_cap;
    out->base_inset = cap->base_inset;
    out->width_scale = cap->width_scale;
    out->stroke_join = cap->stroke_join;
    out->stroke_start_cap = cap->stroke_start_cap;
    out->stroke_end_cap = cap->stroke_end_cap;
    return out;
}

std::shared_ptr<CustomLineCap> CustomLineCap::ctor_000_CustomLineCap(const std::shared_ptr<GraphicsPath>& fill_path,
                                                                     const std::shared_ptr<GraphicsPath>& stroke_path) {
    auto cap = std::make_shared<CustomLineCap>();
    set_paths(*cap, fill_path, stroke_path);
    return cap;
}
std::shared_ptr<CustomLineCap> CustomLineCap::ctor_001_CustomLineCap(const std::shared_ptr<GraphicsPath>& fill_path,
                                                                     const std::shared_ptr<GraphicsPath>& stroke_path,
                                                                     LineCap base_cap) {
    // The longer constructors build on the shorter ones, so the paths are checked before the base
    // cap.
    auto cap = ctor_000_CustomLineCap(fill_path, stroke_path);
    cap->base_cap = checked_base(base_cap);
    return cap;
}
std::shared_ptr<CustomLineCap> CustomLineCap::ctor_002_CustomLineCap(const std::shared_ptr<GraphicsPath>& fill_path,
                                                                     const std::shared_ptr<GraphicsPath>& stroke_path,
                                                                     LineCap base_cap, float base_inset) {
    auto cap = ctor_001_CustomLineCap(fill_path, stroke_path, base_cap);
    cap->base_inset = base_inset;
    return cap;
}
void CustomLineCap::call_000_SetStrokeCaps(LineCap start_cap, LineCap end_cap) {
    stroke_start_cap = checked_base(start_cap);
    stroke_end_cap = checked_base(end_cap);
}
// The caps set for the stroke path; the values passed in are not read.
void CustomLineCap::call_000_GetStrokeCaps(LineCap& start_cap, LineCap& end_cap) {
    start_cap = stroke_start_cap;
    end_cap = stroke_end_cap;
}
std::shared_ptr<GraphicsPath> CustomLineCap::get_FillPath() {
    return path_of(fill, fill_rule, has_fill);
}
void CustomLineCap::set_FillPath(const std::shared_ptr<GraphicsPath>& v) {
    // Null is accepted only while a stroke path remains, since a cap needs one of the two. The
    // stroke path's fill rule is a placeholder: set_paths stores no rule for it.
    set_paths(*this, v, has_stroke ? path_of(stroke, ed::FillRule::EvenOdd, true) : nullptr);
}
std::shared_ptr<GraphicsPath> CustomLineCap::get_StrokePath() {
    return path_of(stroke, ed::FillRule::EvenOdd, has_stroke);
}
void CustomLineCap::set_StrokePath(const std::shared_ptr<GraphicsPath>& v) {
    // The fill path goes back in with its own rule; without it, set_paths would reset the rule to
    // the one of the wrapping path.
    set_paths(*this, has_fill ? path_of(fill, fill_rule, true) : nullptr, v);
}
LineJoin CustomLineCap::get_StrokeJoin() {
    return stroke_join;
}
void CustomLineCap::set_StrokeJoin(LineJoin v) {
    stroke_join = checked_join(v);
}
LineCap CustomLineCap::get_BaseCap() {
    return base_cap;
}
void CustomLineCap::set_BaseCap(LineCap v) {
    base_cap = checked_base(v);
}
float CustomLineCap::get_BaseInset() {
    return base_inset;
}
void CustomLineCap::set_BaseInset(float v) {
    // Refuses NaN and the infinities; zero and negative insets pass.
    if (!std::isfinite(v)) throw engine::ArgumentException("The base inset must be finite. (Parameter 'value')");
    base_inset = v;
}
float CustomLineCap::get_WidthScale() {
    return width_scale;
}
void CustomLineCap::set_WidthScale(float v) {
    if (!std::isfinite(v)) throw engine::ArgumentException("The width scale must be finite. (Parameter 'value')");
    width_scale = v;
}

}  // namespace vemora::interop::api

// Pen: how outlines are stroked. Its settings become the engine stroker's
// style; the colour or brush, with the pen's opacity, is what the stroke
// is painted with.
#pragma once

#include "api/drawing/brush.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/dash_cap_model.hpp"
#include "gen/interop/drawing/dash_style_model.hpp"
#include "gen/interop/drawing/line_cap_model.hpp"
#include "gen/interop/drawing/line_join_model.hpp"
#include "gen/interop/drawing/pen_alignment_model.hpp"
#include "gen/interop/drawing/pen_base.hpp"
#include "gen/interop/drawing/pen_type_model.hpp"
#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/stroke.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api {

class CustomLineCap;

class PenModel : public gen::PenBase {
public:
    float width = 1;
    engine::drawing::Color color;
    std::shared_ptr<Brush> brush;  // null: the colour
    LineCap start_cap = LineCap::FLAT, end_cap = LineCap::FLAT;
    DashCap dash_cap = DashCap::FLAT;
    LineJoin line_join = LineJoin::MITER;
    float miter_limit = 10;
    PenAlignment alignment = PenAlignment::CENTER;
    engine::drawing::Affine transform;
    DashStyle dash_style = DashStyle::SOLID;
    float dash_offset = 0;
    std::vector<float> dash_pattern;  // DashStyle::CUSTOM
    std::vector<float> compound;
    // The pen's own copies; used where the cap is CUSTOM.
    std::shared_ptr<CustomLineCap> custom_start, custom_end;

    // The stroker's style at `scale` device pixels per pen unit.
    engine::drawing::StrokeStyle style(double scale) const;
    // What the stroke paints with, for a drawing through `world`.
    std::unique_ptr<engine::drawing::PaintSource> paint(const engine::drawing::Affine& world) const;
};

// The stroker's cap of a line cap (CUSTOM and the anchor mask draw flat);
// the stroker's join of a line join; a join refused unless it is one.
engine::drawing::CapStyle cap_of(LineCap cap);
engine::drawing::JoinStyle join_of(LineJoin join);
LineJoin checked_join(LineJoin join);

// The pen of a Pen argument (ArgumentNullException for null).
const PenModel& required_pen(const std::shared_ptr<Pen>& pen);

}  // namespace vemora::interop::api

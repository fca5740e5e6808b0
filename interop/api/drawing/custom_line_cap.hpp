// CustomLineCap: a line cap drawn from a fill path and a stroke path, in
// units of the pen's width: y runs along the line away from its end
// (negative y lies back over the line), x across it. The line is shortened
// by the base inset, where the base cap is drawn.
#pragma once

#include "gen/interop/drawing/custom_line_cap_base.hpp"
#include "gen/interop/drawing/line_cap_model.hpp"
#include "gen/interop/drawing/line_join_model.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/stroke.hpp"

#include <memory>

namespace vemora::interop::api {

class CustomLineCapModel : public gen::CustomLineCapBase {
public:
    // The paths' outlines, copied: the caller's paths stay theirs.
    engine::drawing::Path fill, stroke;
    engine::drawing::FillRule fill_rule = engine::drawing::FillRule::EvenOdd;
    bool has_fill = false, has_stroke = false;
    LineCap base_cap = LineCap::FLAT;
    float base_inset = 0, width_scale = 1;
    LineJoin stroke_join = LineJoin::MITER;
    LineCap stroke_start_cap = LineCap::FLAT, stroke_end_cap = LineCap::FLAT;

    // The stroker's cap: the fill, the stroke path's outline at one width,
    // and the base cap at the inset end of the line.
    std::shared_ptr<const engine::drawing::CustomCap> engine_cap() const;
};

class CustomLineCap;
// A new cap with the same settings (pens keep their own copies).
std::shared_ptr<CustomLineCap> copy_of(const std::shared_ptr<CustomLineCap>& cap);

}  // namespace vemora::interop::api

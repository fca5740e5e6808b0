// GraphicsPath: a path of figures with a fill mode, over the engine's path.
//
// Its outline is its figures' outlines in order, then the outline it holds
// itself: what add_path, flatten, warp and widen made. Those four give
// shapes no longer, so flatten, warp and widen take the figures' outlines
// into the path's own and leave no figures; transform moves the figures'
// shapes with it, and reverse reverses the figures and the outline.
#pragma once

#include "gen/interop/drawing/fill_mode_model.hpp"
#include "gen/interop/drawing/graphics_path_base.hpp"
#include "vemora/engine/drawing/path.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api {

class Figure;

class GraphicsPathModel : public gen::GraphicsPathBase {
public:
    std::vector<std::shared_ptr<Figure>> figures;
    engine::drawing::Path path;  // the outline past the figures
    FillMode fill_mode = FillMode::ALTERNATE;

    // The whole outline: the figures', then the path's own.
    engine::drawing::Path geometry() const;
    // Takes the figures' outlines into the path's own.
    void bake();

    // The path's own GetBounds, Transform and Bounds.
    RectangleF bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) override;
    void transform_through(const std::shared_ptr<Matrix>& transform) override;
    RectangleF own_bounds() override;

    engine::drawing::FillRule rule() const {
        return fill_mode == FillMode::WINDING ? engine::drawing::FillRule::NonZero : engine::drawing::FillRule::EvenOdd;
    }
};

// The path of a GraphicsPath argument (ArgumentNullException for null).
const GraphicsPathModel& required_path(const std::shared_ptr<GraphicsPath>& path, const char* parameter);

}  // namespace vemora::interop::api

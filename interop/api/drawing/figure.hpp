// Figure: shapes joined in order, open or closed.
#pragma once

#include "gen/interop/drawing/figure_base.hpp"
#include "vemora/engine/drawing/path.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api {

class Shape;

class FigureModel : public gen::FigureBase {
public:
    // The shapes are the caller's objects: transforming the figure moves
    // them.
    std::vector<std::shared_ptr<Shape>> shapes;
    bool closed = false;

    // The shapes' outlines, each continuing the subpath before it (its
    // first point joined by a line), the last closed when the figure is.
    engine::drawing::Path path() const;

    // The figure's own GetBounds, Transform and Bounds.
    RectangleF bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) override;
    void transform_through(const std::shared_ptr<Matrix>& transform) override;
    RectangleF own_bounds() override;
};

}  // namespace vemora::interop::api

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
};

}  // namespace vemora::interop::api

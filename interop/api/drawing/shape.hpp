// Shape: a shape of a figure. The shape classes give their outline through
// path(); a figure joins the outlines of its shapes in order.
#pragma once

#include "gen/interop/drawing/shape_base.hpp"
#include "vemora/engine/drawing/path.hpp"

namespace vemora::interop::api {

class ShapeModel : public gen::ShapeBase {
public:
    // The outline in user space: one open or closed subpath. A figure
    // continues its current subpath with it (its first point joins the end
    // of the shape before by a line). A shape the engine cannot outline
    // yet raises NotImplementedException naming itself.
    virtual engine::drawing::Path path() const;
};

}  // namespace vemora::interop::api

// Shape: a shape of a figure. The shape classes give their outline through
// path(); a figure joins the outlines of its shapes in order.
#pragma once

#include "gen/interop/drawing/shape_base.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/interop/collections.hpp"

namespace vemora::interop::api {

class ShapeModel : public gen::ShapeBase {
public:
    // The outline in user space: one open or closed subpath. A figure
    // continues its current subpath with it (its first point joins the end
    // of the shape before by a line). A shape the engine cannot outline
    // yet raises NotImplementedException naming itself.
    virtual engine::drawing::Path path() const;
    // Moves the shape's points (what its own Transform does), for figures
    // and paths that hold shapes of any class.
    virtual void transform_by(const engine::drawing::Affine& m);
    // The centre the shape's class reports (raising by default).
    virtual engine::drawing::Vec2 center() const;
    // Whether the outline has any segment.
    virtual bool has_segments() const { return !path().empty(); }

    // The bounds of the outline, and its transform by transform_by.
    RectangleF bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) override;
    void transform_through(const std::shared_ptr<Matrix>& transform) override;
    RectangleF own_bounds() override;
};

class ShapeSegment;

// The segments of an outline as the segment classes.
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> segments_of(const engine::drawing::Path& path);
// The bounds of the outline through the matrix (none: as it is), widened by
// the pen's stroke (at one unit per pen unit) when one is given.
RectangleF bounds_rectangle(const engine::drawing::Path& path, const std::shared_ptr<Matrix>& matrix,
                            const std::shared_ptr<Pen>& pen);

}  // namespace vemora::interop::api

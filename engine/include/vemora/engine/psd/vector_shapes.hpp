// The origin settings of vector shapes (the entries of a layer's vector
// origination data): what a shape was drawn as, with its box, corner radii,
// transform and box corners. Each item may be absent from a document's
// entry; setting an item makes it present, setting a null item absent.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/geometry.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vemora::engine::psd {

// Four edges, a quad version and the unit of the points (a four-character
// unit code, "#Pxl" by default).
struct VectorShapeBoundingBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t quad_version = 1;
    std::int32_t points_unit_type = 0x2350786C;  // "#Pxl"

    // The edges rounded to whole pixels: left, top, width, height.
    drawing::Rectangle bounds() const;
    void set_bounds(const drawing::Rectangle& rect);
};

struct VectorShapeRadiiRectangle {
    double top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
    std::int32_t quad_version = 1;
};

// x' = xx x + yx y + tx, y' = xy x + yy y + ty; the identity by default.
struct VectorShapeTransform {
    double xx = 1, xy = 0, yx = 0, yy = 1, tx = 0, ty = 0;
};

class VectorShapeOriginSettings {
public:
    VectorShapeOriginSettings() = default;
    VectorShapeOriginSettings(bool is_shape_invalidated, std::int32_t origin_index);

    bool is_shape_invalidated() const { return is_shape_invalidated_.value_or(false); }
    void set_is_shape_invalidated(bool v) { is_shape_invalidated_ = v; }
    std::int32_t origin_index() const { return origin_index_.value_or(0); }
    void set_origin_index(std::int32_t v) { origin_index_ = v; }
    std::int32_t origin_type() const { return origin_type_.value_or(0); }
    void set_origin_type(std::int32_t v) { origin_type_ = v; }
    double origin_resolution() const { return origin_resolution_.value_or(0); }
    void set_origin_resolution(double v) { origin_resolution_ = v; }

    // Held by reference; null when absent.
    const std::shared_ptr<VectorShapeBoundingBox>& origin_shape_box() const { return origin_shape_box_; }
    void set_origin_shape_box(std::shared_ptr<VectorShapeBoundingBox> v) { origin_shape_box_ = std::move(v); }
    const std::shared_ptr<VectorShapeRadiiRectangle>& origin_radii_rectangle() const { return radii_; }
    void set_origin_radii_rectangle(std::shared_ptr<VectorShapeRadiiRectangle> v) { radii_ = std::move(v); }
    const std::shared_ptr<VectorShapeTransform>& transform() const { return transform_; }
    void set_transform(std::shared_ptr<VectorShapeTransform> v) { transform_ = std::move(v); }
    // The box's four corners, x and y each (eight numbers); null when absent.
    const std::optional<std::vector<double>>& origin_box_corners() const { return box_corners_; }
    // Null makes the corners absent; otherwise exactly eight numbers
    // (ArgumentException).
    void set_origin_box_corners(drawing::ArrayArg<double> corners);

    bool is_shape_invalidated_present() const { return is_shape_invalidated_.has_value(); }
    bool is_origin_index_present() const { return origin_index_.has_value(); }
    bool is_origin_type_present() const { return origin_type_.has_value(); }
    bool is_origin_resolution_present() const { return origin_resolution_.has_value(); }
    bool is_origin_radii_rectangle_present() const { return radii_ != nullptr; }
    bool is_origin_shape_box_present() const { return origin_shape_box_ != nullptr; }
    bool is_origin_box_corners_present() const { return box_corners_.has_value(); }
    bool is_transform_present() const { return transform_ != nullptr; }

private:
    std::optional<bool> is_shape_invalidated_;
    std::optional<std::int32_t> origin_index_;
    std::optional<std::int32_t> origin_type_;
    std::optional<double> origin_resolution_;
    std::shared_ptr<VectorShapeBoundingBox> origin_shape_box_;
    std::shared_ptr<VectorShapeRadiiRectangle> radii_;
    std::shared_ptr<VectorShapeTransform> transform_;
    std::optional<std::vector<double>> box_corners_;
};

}  // namespace vemora::engine::psd

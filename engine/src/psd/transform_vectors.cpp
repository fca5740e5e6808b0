#include "psd/transform_vectors.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace vemora::engine::psd {

namespace {

// The vmsk and vsms blocks start with a version and flags.
constexpr std::size_t kVectorMaskHeader = 8;

// The saved paths and the working path hold path records from their
// first byte.
bool is_path_resource(std::uint16_t id) {
    return id == 1025 || (id >= 2000 && id <= 2997);
}

std::int32_t fixed_of(double fraction) {
    // The format holds [-128, 128); a point moved that far off the canvas
    // is kept at its edge rather than refused, the save still being valid.
    return to_fixed_8_24(std::clamp(fraction, -128.0, 127.999999));
}

// Moves the knots of the records in `bytes` (from `from` on) in place;
// bytes after the last whole record stay as they are.
void move_records(std::vector<std::uint8_t>& bytes, std::size_t from, const CanvasMove& move) {
    if (move.old_width <= 0 || move.old_height <= 0 || move.new_width <= 0 || move.new_height <= 0) return;
    for (std::size_t at = from; at + PathRecord::size <= bytes.size(); at += PathRecord::size) {
        PathRecord record = PathRecord::parse(std::span<const std::uint8_t>(bytes.data() + at, PathRecord::size));
        if (!record.is_knot()) continue;
        const std::array<FixedPathPoint, 3> points = record.knot_fixed_points();
        for (int i = 0; i < 3; ++i) {
            const double x = from_fixed_8_24(points[static_cast<std::size_t>(i)].x) * static_cast<double>(move.old_width);
            const double y = from_fixed_8_24(points[static_cast<std::size_t>(i)].y) * static_cast<double>(move.old_height);
            const auto [u, v] = move.point(x, y);
            record.set_u32_at(8 * i, static_cast<std::uint32_t>(fixed_of(v / static_cast<double>(move.new_height))));
            record.set_u32_at(8 * i + 4, static_cast<std::uint32_t>(fixed_of(u / static_cast<double>(move.new_width))));
        }
        const std::array<std::uint8_t, PathRecord::size> out = record.bytes();
        std::memcpy(bytes.data() + at, out.data(), out.size());
    }
}

// The map as x' = xx x + yx y + tx, y' = xy x + yy y + ty.
VectorShapeTransform affine_of(const CanvasMove& move) {
    const auto [tx, ty] = move.point(0, 0);
    const auto [ax, ay] = move.point(1, 0);
    const auto [bx, by] = move.point(0, 1);
    return VectorShapeTransform{ax - tx, ay - ty, bx - tx, by - ty, tx, ty};
}

std::pair<double, double> apply(const VectorShapeTransform& t, double x, double y) {
    return {t.xx * x + t.yx * y + t.tx, t.xy * x + t.yy * y + t.ty};
}

// a after b.
VectorShapeTransform compose(const VectorShapeTransform& a, const VectorShapeTransform& b) {
    return VectorShapeTransform{a.xx * b.xx + a.yx * b.xy, a.xy * b.xx + a.yy * b.xy,
                                a.xx * b.yx + a.yx * b.yy, a.xy * b.yx + a.yy * b.yy,
                                a.xx * b.tx + a.yx * b.ty + a.tx, a.xy * b.tx + a.yy * b.ty + a.ty};
}

VectorShapeTransform inverse(const VectorShapeTransform& t) {
    const double det = t.xx * t.yy - t.yx * t.xy;
    const double xx = t.yy / det, yx = -t.yx / det, xy = -t.xy / det, yy = t.xx / det;
    return VectorShapeTransform{xx, xy, yx, yy, -(xx * t.tx + yx * t.ty), -(xy * t.tx + yy * t.ty)};
}

// A shape's origin settings hold its box (before its own transform), the
// box's corners as drawn and that transform, all in pixels. A move that
// keeps the axes (turns by quarters, mirrors, crops, resizes) moves the box
// and conjugates the transform; any other turn keeps the box and adds
// itself to the transform, since a turned box is no box.
void move_origin_settings(TaggedBlock& block, const CanvasMove& move) {
    VectorOriginationBlock origination;
    try {
        origination = parse_vector_origination(block.data);
    } catch (const ImageLoadException&) {
        return;  // data this reader cannot follow stays as it was read
    }
    std::vector<std::shared_ptr<VectorShapeOriginSettings>> settings = origin_settings(origination);
    const VectorShapeTransform m = affine_of(move);
    const bool keeps_axes = (std::abs(m.yx) < 1e-12 && std::abs(m.xy) < 1e-12) ||
                            (std::abs(m.xx) < 1e-12 && std::abs(m.yy) < 1e-12);
    for (const auto& s : settings) {
        const std::shared_ptr<VectorShapeBoundingBox>& box = s->origin_shape_box();
        const std::shared_ptr<VectorShapeTransform>& own = s->transform();
        if (keeps_axes) {
            if (box) {
                const auto [x0, y0] = apply(m, box->left, box->top);
                const auto [x1, y1] = apply(m, box->right, box->bottom);
                box->left = std::min(x0, x1), box->right = std::max(x0, x1);
                box->top = std::min(y0, y1), box->bottom = std::max(y0, y1);
            }
            if (own) *own = compose(compose(m, *own), inverse(m));
        } else {
            s->set_transform(std::make_shared<VectorShapeTransform>(compose(m, own ? *own : VectorShapeTransform{})));
        }
        if (const auto& corners = s->origin_box_corners()) {
            std::vector<double> moved = *corners;
            for (std::size_t i = 0; i + 1 < moved.size(); i += 2)
                std::tie(moved[i], moved[i + 1]) = apply(m, moved[i], moved[i + 1]);
            s->set_origin_box_corners(drawing::ArrayArg<double>(moved));
        }
    }
    set_origin_settings(origination, settings);
    block.data = encode(origination);
    block.keep_layout = false;
}

}  // namespace

void move_vector_data(Document& document, const CanvasMove& move) {
    const FourCC mask_keys[] = {fourcc("vmsk"), fourcc("vsms")};
    for (Layer& layer : document.layers())
        for (TaggedBlock& block : layer.blocks().items()) {
            if (block.key == fourcc("vogk"))
                move_origin_settings(block, move);
            else if (!move.fractions_stay &&
                     std::find(std::begin(mask_keys), std::end(mask_keys), block.key) != std::end(mask_keys))
                move_records(block.data, kVectorMaskHeader, move);
        }
    if (move.fractions_stay) return;
    for (ImageResource& resource : document.resources().items())
        if (is_path_resource(resource.id)) move_records(resource.data, 0, move);
}

}  // namespace vemora::engine::psd

#include "psd/transform_vectors.hpp"

#include "psd/io.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
            const double x =
                from_fixed_8_24(points[static_cast<std::size_t>(i)].x) * static_cast<double>(move.old_width);
            const double y =
                from_fixed_8_24(points[static_cast<std::size_t>(i)].y) * static_cast<double>(move.old_height);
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
    return VectorShapeTransform{a.xx * b.xx + a.yx * b.xy,        a.xy * b.xx + a.yy * b.xy,
                                a.xx * b.yx + a.yx * b.yy,        a.xy * b.yx + a.yy * b.yy,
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
    VectorOriginationBlock origination = parse_vector_origination(block.data);
    std::vector<std::shared_ptr<VectorShapeOriginSettings>> settings = origin_settings(origination);
    const VectorShapeTransform m = affine_of(move);
    const bool keeps_axes =
        (std::abs(m.yx) < 1e-12 && std::abs(m.xy) < 1e-12) || (std::abs(m.xx) < 1e-12 && std::abs(m.yy) < 1e-12);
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

// ---- slices (resource 1050): rectangles in pixels ----------------------------

constexpr std::uint16_t kSlices = 1050;

// The pixel rectangle that holds a moved one, within the new canvas (a
// slice lies on the canvas).
Rect moved_rect(const Rect& r, const CanvasMove& move) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto [x, y] :
         {std::pair<double, double>{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}}) {
        const auto [u, v] = move.point(x, y);
        x0 = std::min(x0, u), x1 = std::max(x1, u), y0 = std::min(y0, v), y1 = std::max(y1, v);
    }
    auto edge = [](double v, bool low, std::int64_t size) {
        const double e = low ? std::floor(v + 1e-6) : std::ceil(v - 1e-6);
        return static_cast<std::int32_t>(std::clamp(e, 0.0, static_cast<double>(size)));
    };
    return Rect{edge(y0, true, move.new_height), edge(x0, true, move.new_width), edge(y1, false, move.new_height),
                edge(x1, false, move.new_width)};
}

void put_i32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    bytes[at] = static_cast<std::uint8_t>(u >> 24), bytes[at + 1] = static_cast<std::uint8_t>(u >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(u >> 8), bytes[at + 3] = static_cast<std::uint8_t>(u);
}

// The slice descriptors keep each slice's rectangle as a "bounds" object
// of four integers.
void move_bounds(descriptor::Descriptor& d, const CanvasMove& move);

void move_bounds_in(descriptor::Value& v, const CanvasMove& move) {
    if (v.object) move_bounds(*v.object, move);
    for (descriptor::Value& item : v.list) move_bounds_in(item, move);
}

void move_bounds(descriptor::Descriptor& d, const CanvasMove& move) {
    for (descriptor::Item& item : d.items) {
        descriptor::Value& v = item.value;
        if (item.key == descriptor::Identifier("bounds") && v.object) {
            descriptor::Descriptor& b = *v.object;
            descriptor::Value *top = b.find("Top "), *left = b.find("Left"), *bottom = b.find("Btom"),
                              *right = b.find("Rght");
            const bool integers = top && left && bottom && right && top->type == descriptor::type::integer &&
                                  left->type == descriptor::type::integer &&
                                  bottom->type == descriptor::type::integer && right->type == descriptor::type::integer;
            if (integers) {
                const Rect r = moved_rect(
                    Rect{static_cast<std::int32_t>(top->integer), static_cast<std::int32_t>(left->integer),
                         static_cast<std::int32_t>(bottom->integer), static_cast<std::int32_t>(right->integer)},
                    move);
                top->integer = r.top, left->integer = r.left, bottom->integer = r.bottom, right->integer = r.right;
                continue;
            }
        }
        move_bounds_in(v, move);
    }
}

// A versioned descriptor at `at` moved; `used` receives its length.
std::vector<std::uint8_t> moved_descriptor(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t& used,
                                           const CanvasMove& move) {
    descriptor::Descriptor d = descriptor::parse_versioned(bytes.subspan(at), &used);
    move_bounds(d, move);
    return descriptor::write_versioned(d);
}

std::vector<std::uint8_t> moved_slices(const std::vector<std::uint8_t>& data, const CanvasMove& move) {
    detail::ByteReader r(data, "the slices resource");
    const std::uint32_t version = r.u32();
    if (version == 7 || version == 8) {
        std::size_t used = 0;
        std::vector<std::uint8_t> out(data.begin(), data.begin() + 4);
        std::vector<std::uint8_t> d = moved_descriptor(data, 4, used, move);
        out.insert(out.end(), d.begin(), d.end());
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(4 + used), data.end());
        return out;
    }
    if (version != 6) return data;
    std::vector<std::uint8_t> out = data;
    // The bounds of all slices are top, left, bottom, right; each slice's
    // own are left, top, right, bottom.
    auto move_rect_here = [&](bool left_first) {
        const std::size_t at = r.pos();
        Rect old;
        if (left_first) {
            old.left = r.i32(), old.top = r.i32(), old.right = r.i32(), old.bottom = r.i32();
        } else {
            old = r.rect();
        }
        const Rect m = moved_rect(old, move);
        const std::int32_t order[2][4] = {{m.top, m.left, m.bottom, m.right}, {m.left, m.top, m.right, m.bottom}};
        for (int k = 0; k < 4; ++k) put_i32(out, at + 4 * static_cast<std::size_t>(k), order[left_first][k]);
    };
    move_rect_here(false);
    r.unicode();
    const std::uint32_t count = r.u32();
    struct Splice {
        std::size_t at, length;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Splice> splices;
    for (std::uint32_t i = 0; i < count; ++i) {
        r.skip(8);                    // id, group id
        if (r.u32() == 1) r.skip(4);  // a slice made from a layer names it
        r.unicode();
        r.skip(4);  // type
        move_rect_here(true);
        for (int text = 0; text < 4; ++text) r.unicode();  // URL, target, message, alt tag
        r.skip(1);
        r.unicode();    // cell text
        r.skip(8 + 4);  // alignments, colour
        // A slice may end in a descriptor of its own (version 16 first).
        if (r.remaining() >= 4) {
            const std::size_t at = r.pos();
            bool descriptor = false;
            if (r.u32() == 16) try {
                    std::size_t used = 0;
                    std::vector<std::uint8_t> d = moved_descriptor(data, at, used, move);
                    splices.push_back(Splice{at, used, std::move(d)});
                    r.skip(used - 4);
                    descriptor = true;
                } catch (const FormatException&) {
                    // the next slice, whose id is 16
                }
            if (!descriptor) {
                r = detail::ByteReader(data, "the slices resource");
                r.skip(at);
            }
        }
    }
    for (auto it = splices.rbegin(); it != splices.rend(); ++it) {
        const auto from = out.begin() + static_cast<std::ptrdiff_t>(it->at);
        out.erase(from, from + static_cast<std::ptrdiff_t>(it->length));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->at), it->bytes.begin(), it->bytes.end());
    }
    return out;
}

// ---- guides (resource 1032): lines across the canvas, in 1/32 pixel ---------

// Each guide goes where the two ends of its line go, while the line stays
// along one side (a turn by another angle leaves it as it was read).
void move_guides(ImageResource& resource, const CanvasMove& move) {
    GridAndGuides grid = decode_resource_as<GridAndGuides>(resource);
    bool moved = false;
    for (Guide& g : grid.guides) {
        const double at = g.location / 32.0;
        const bool vertical = g.direction == 0;
        const auto [x0, y0] = move.point(vertical ? at : 0.0, vertical ? 0.0 : at);
        const auto [x1, y1] = move.point(vertical ? at : static_cast<double>(move.old_width),
                                         vertical ? static_cast<double>(move.old_height) : at);
        double place = 0;
        if (std::abs(x0 - x1) < 1e-6)
            place = x0, g.direction = 0;
        else if (std::abs(y0 - y1) < 1e-6)
            place = y0, g.direction = 1;
        else
            continue;
        const double stored = std::clamp(std::round(place * 32), double(INT32_MIN), double(INT32_MAX));
        g.location = static_cast<std::int32_t>(stored);
        moved = true;
    }
    if (moved) resource.data = encode_resource(ResourceValue(std::move(grid)));
}

}  // namespace

void move_layer_vector_data(Layer& layer, const CanvasMove& move) {
    const FourCC mask_keys[] = {fourcc("vmsk"), fourcc("vsms")};
    for (TaggedBlock& block : layer.blocks().items()) {
        if (block.key == fourcc("vogk")) try {
                move_origin_settings(block, move);
            } catch (const Exception&) {
                // origin settings this reader cannot follow stay as they were read
            }
        else if (!move.fractions_stay &&
                 std::find(std::begin(mask_keys), std::end(mask_keys), block.key) != std::end(mask_keys))
            move_records(block.data.edit(), kVectorMaskHeader, move);
    }
}

void move_vector_data(Document& document, const CanvasMove& move) {
    for (Layer& layer : document.layers()) move_layer_vector_data(layer, move);
    animation::move_state_offsets(document, move.point);
    for (ImageResource& resource : document.resources().items()) {
        if (resource.id == kSlices) {
            try {
                resource.data = moved_slices(resource.data, move);
            } catch (const Exception&) {
                // slices this reader cannot follow stay as they were read
            }
        } else if (resource.id == resource_id::grid_and_guides) {
            try {
                move_guides(resource, move);
            } catch (const Exception&) {
                // guides this reader cannot follow stay as they were read
            }
        } else if (!move.fractions_stay && is_path_resource(resource.id)) {
            move_records(resource.data, 0, move);
        }
    }
}

}  // namespace vemora::engine::psd

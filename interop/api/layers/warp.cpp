/*
 * Converts rectangles, points and style numbers from the Python side into a warp descriptor and
 * back, leaving the descriptor's entries mostly to the engine's warp functions. Each way of making
 * settings ends in a WarpState that holds the descriptor, which the getters read afresh through
 * warp(). Setters that edit the descriptor make their own checks before the first write and call
 * changed() last, so an owner's callback sees the finished edit. Render quality is the exception:
 * it sits in the state beside the descriptor.
 */
#include "api/layers/warp.hpp"

#include "api/effects/descriptor_site.hpp"
#include "api/layerresources/placed_resource.hpp"
#include "api/layerresources/structures.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/geometry/size_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/placed_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/render_quality_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/warp_rotates_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/warp_settings_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/warp_styles_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/warp.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::warp {

namespace {

namespace ew = engine::psd::warp;
namespace edesc = engine::psd::descriptor;

// The order is top, left, bottom, right: x 10, y 20, width 100, height 50 gives 20, 10, 70, 110.
// The far edges are summed as doubles, so a large position plus a large size cannot overflow an
// integer.
ew::Bounds bounds_of(const Rectangle& r) {
    const auto& v = r.value;
    return {static_cast<double>(v.y()), static_cast<double>(v.x()), static_cast<double>(v.y()) + v.height(),
            static_cast<double>(v.x()) + v.width()};
}

std::vector<engine::drawing::Vec2> points_of(const std::shared_ptr<Array<PointF>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'mesh_points')");
    std::vector<engine::drawing::Vec2> out;
    out.reserve(points->items.size());
    for (const PointF& p : points->items)
        out.push_back({static_cast<double>(p.value.x()), static_cast<double>(p.value.y())});
    return out;
}

// Settings that own their descriptor: `written` stays empty, so changed() has nothing to store
// back.
std::shared_ptr<WarpSettings> settings_of(edesc::Descriptor d) {
    auto state = std::make_shared<WarpState>();
    state->descriptor = std::make_shared<edesc::Descriptor>(std::move(d));
    return std::make_shared<WarpSettings>(std::move(state));
}

// The cast needs both enums to number their styles alike, and get_Style relies on the same match
// in the other direction. The range check comes first because a cast alone would let an unknown
// number through.
ew::Style style_of(WarpStyles s) {
    const auto v = static_cast<std::int32_t>(s);
    if (v < 0 || v > 13) throw engine::ArgumentOutOfRangeException("Unknown warp style " + std::to_string(v) + ".");
    return static_cast<ew::Style>(v);
}

// The number of points across and down: the custom grid's own when it
// names one, else the orders of one patch.
std::pair<int, int> grid_of(const edesc::Descriptor& d) {
    // Each axis falls back by itself, so a descriptor naming only its columns still takes its rows
    // from the patch order.
    const int u = ew::u_order(d), v = ew::v_order(d);
    return {styling::integer_of(d, "deformNumCols", u), styling::integer_of(d, "deformNumRows", v)};
}

}  // namespace

std::shared_ptr<WarpSettings> warp_settings_over(std::shared_ptr<edesc::Descriptor> descriptor,
                                                 std::function<void(const edesc::Descriptor&)> written) {
    // A null descriptor gives null settings, which keeps WarpState's rule that its descriptor is
    // never null.
    if (!descriptor) return nullptr;
    auto state = std::make_shared<WarpState>();
    // The descriptor is shared with the caller, not copied, so edits show there even before
    // `written` runs.
    state->descriptor = std::move(descriptor);
    state->written = std::move(written);
    return std::make_shared<WarpSettings>(std::move(state));
}

int subdivision_of(std::int32_t render_quality) {
    // The quality's number, halved: from 2 cells a patch side (turbo) to 130 (excellent).
    return std::clamp(render_quality / 2, 2, 256);
}

std::shared_ptr<WarpSettings> WarpSettings::ctor_000_WarpSettings(const std::shared_ptr<Array<PointF>>& mesh_points,
                                                                  const Rectangle& bounds) {
    return settings_of(ew::make(ew::Style::Custom, bounds_of(bounds), points_of(mesh_points)));
}

std::shared_ptr<WarpSettings> WarpSettings::ctor_001_WarpSettings(const std::shared_ptr<Array<PointF>>& mesh_points,
                                                                  const Rectangle& bounds, WarpStyles style) {
    return settings_of(ew::make(style_of(style), bounds_of(bounds), points_of(mesh_points)));
}

std::shared_ptr<WarpSettings> WarpSettings::ctor_002_WarpSettings(
    const std::shared_ptr<Array<std::shared_ptr<layerresources::OSTypeStructure>>>& warp_items,
    const Rectangle& bounds) {
    edesc::Descriptor d;
    d.class_id = "warp";
    d.items = layerresources::items_of(warp_items);
    // The bounds go in after the items, since assigning the items replaces the whole list.
    ew::set_bounds(d, bounds_of(bounds));
    return settings_of(std::move(d));
}

// Settings over a placed layer's record: edits are written into its block.
std::shared_ptr<WarpSettings> WarpSettings::ctor_003_WarpSettings(
    const std::shared_ptr<layerresources::PlacedResource>& placed_resource) {
    if (!placed_resource) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'placedResource')");
    auto descriptor = std::make_shared<edesc::Descriptor>(placed_resource->warp());
    // An empty warp becomes a plain unwarped one in this object's own descriptor; the record is
    // not touched until the first edit.
    if (descriptor->items.empty()) *descriptor = ew::make(ew::Style::None, ew::Bounds{});
    // The callback holds the placed resource by shared pointer, so the record lives as long as
    // these settings. Each edit stores the whole descriptor, not just the entry that changed.
    return warp_settings_over(std::move(descriptor), [placed_resource](const edesc::Descriptor& w) {
        placed_resource->edit_warp([&](edesc::Descriptor& into) { into = w; });
    });
}

WarpStyles WarpSettings::get_Style() {
    const std::optional<ew::Style> s = ew::style(warp());
    if (!s)
        throw engine::NotSupportedException("The warp style '" + ew::style_name(warp()) +
                                            "' has no WarpStyles member.");
    return static_cast<WarpStyles>(static_cast<std::int32_t>(*s));
}

void WarpSettings::set_Style(WarpStyles v) {
    ew::set_style(warp(), style_of(v));
    changed();
}

WarpRotates WarpSettings::get_Rotate() {
    // Whatever is not vertical reads as horizontal.
    return ew::rotate(warp()) == ew::Rotate::Vertical ? WarpRotates::VERTICAL : WarpRotates::HORIZONTAL;
}

void WarpSettings::set_Rotate(WarpRotates v) {
    if (v != WarpRotates::VERTICAL && v != WarpRotates::HORIZONTAL)
        throw engine::ArgumentOutOfRangeException("Unknown warp direction.");
    ew::set_rotate(warp(), v == WarpRotates::VERTICAL ? ew::Rotate::Vertical : ew::Rotate::Horizontal);
    changed();
}

double WarpSettings::get_Value() {
    return ew::value(warp());
}

void WarpSettings::set_Value(double v) {
    ew::set_value(warp(), v);
    changed();
}

RenderQuality WarpSettings::get_RenderQuality() {
    return static_cast<RenderQuality>(object->render_quality);
}

void WarpSettings::set_RenderQuality(RenderQuality v) {
    const auto q = static_cast<std::int32_t>(v);
    // Only these six numbers pass. subdivision_of halves them later: 4 gives 2 cells a side, 35
    // gives 17 and 260 gives 130.
    if (q != 4 && q != 18 && q != 35 && q != 60 && q != 130 && q != 260)
        throw engine::ArgumentOutOfRangeException("Unknown render quality " + std::to_string(q) + ".");
    // No changed() here: the descriptor is untouched, so there is nothing to store back.
    object->render_quality = q;
}

Rectangle WarpSettings::get_Bounds() {
    const std::optional<ew::Bounds> b = ew::bounds(warp());
    // A warp without bounds reads as an empty rectangle instead of raising.
    if (!b) return Rectangle(engine::drawing::Rectangle());
    // The edges are rounded first and the size is taken from them, so the right and bottom edges
    // stay exact to the pixel. Left 0.4 and right 10.6 give 0 and 11, width 11; rounding the width
    // 10.2 itself would give 10.
    const auto left = static_cast<std::int32_t>(std::lround(b->left)),
               top = static_cast<std::int32_t>(std::lround(b->top));
    return Rectangle(engine::drawing::Rectangle(left, top, static_cast<std::int32_t>(std::lround(b->right)) - left,
                                                static_cast<std::int32_t>(std::lround(b->bottom)) - top));
}

std::shared_ptr<Array<PointF>> WarpSettings::get_MeshPoints() {
    // A custom warp's own points; any other style's envelope (raises for
    // a bent style the engine cannot shape).
    std::vector<engine::drawing::Vec2> points;
    if (ew::style(warp()) == ew::Style::Custom)
        points = ew::mesh_points(warp());
    else
        points = ew::envelope(warp()).points;
    std::vector<PointF> out;
    out.reserve(points.size());
    for (const auto& p : points)
        out.emplace_back(engine::drawing::PointF(static_cast<float>(p.x), static_cast<float>(p.y)));
    // The array is a fresh copy narrowed to floats: changing it does not reach the warp until it
    // is passed to set_MeshPoints.
    return std::make_shared<Array<PointF>>(std::move(out));
}

void WarpSettings::set_MeshPoints(const std::shared_ptr<Array<PointF>>& v) {
    ew::set_mesh_points(warp(), points_of(v));
    changed();
}

Size WarpSettings::get_GridSize() {
    const auto [across, down] = grid_of(warp());
    return Size(engine::drawing::Size(across, down));
}

void WarpSettings::set_GridSize(const Size& v) {
    const int across = v.value.width(), down = v.value.height();
    // Neighbouring patches share their border points, so each further patch adds three: 4 points
    // make one patch, 7 make two. 6 is refused, as 5 is not a multiple of 3.
    if (across < 4 || down < 4 || (across - 1) % 3 != 0 || (down - 1) % 3 != 0)
        throw engine::ArgumentOutOfRangeException("A warp grid has 3n + 1 points across and down, at least 4 (got " +
                                                  std::to_string(across) + "x" + std::to_string(down) + ").");
    // A single patch is stored by leaving both counts out, and grid_of then answers from the patch
    // orders. Any other grid, such as 7x4, names both counts. The mesh points are not resized
    // here.
    if (across == 4 && down == 4) {
        warp().remove("deformNumCols");
        warp().remove("deformNumRows");
    } else {
        warp().set(edesc::Identifier::string("deformNumCols"), edesc::Value::of_integer(across));
        warp().set(edesc::Identifier::string("deformNumRows"), edesc::Value::of_integer(down));
    }
    changed();
}

}  // namespace vemora::interop::api::fileformats::psd::layers::warp

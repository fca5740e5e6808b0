// Layer effects read into the parameters they are painted with: each
// effect through its kind's table (psd/effect_schema.hpp), so that an item
// the file leaves out is drawn as the object model reads it.
#include "effects.hpp"

#include "plan.hpp"

#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vemora::engine::composite::detail {

int stroke_box_growth(const FxParams& e) {
    return static_cast<int>(std::lround(e.position == 2 ? e.size : e.position == 1 ? e.size / 2 : 0));
}

// How far beyond the area one effect reads or draws.
int effect_reach(const FxParams& e) {
    double need = e.size + e.burst_span;
    switch (e.kind) {
        case FxKind::DropShadow:
        case FxKind::InnerShadow:
        case FxKind::Satin:
            need += e.distance;
            break;
        case FxKind::BevelEmboss:
            need += e.size / 3 + e.soften;
            // A stroke emboss shades the stroke's ring, which lies as far
            // as the stroke reaches beyond the shape and is told from the
            // rest of it as far within.
            if (e.bevel_style == 4) need += e.position == 1 ? e.stroke_width / 2 : e.stroke_width;
            break;
        default:
            break;
    }
    return static_cast<int>(std::ceil(std::min(need, 8192.0))) + 2;
}

int LayerEffects::reach() const {
    int r = 0;
    for (const FxParams& e : effects) r = std::max(r, effect_reach(e));
    return r;
}

int LayerEffects::read_reach() const {
    int r = reach();
    for (const FxParams& e : effects) {
        // A shadow's matte lies as far off as the light moves it.
        const double off =
            e.kind == FxKind::DropShadow && e.distance > 0 ? std::ceil(std::min(e.distance, 8192.0)) + 1 : 0;
        r = std::max(r, blur_read_reach(e) + static_cast<int>(off));
    }
    return r;
}

namespace {

using psd::effects::Item;
using psd::effects::Settings;

// Sizes beyond this are drawn as this size (Photoshop's own limits lie
// below it); they bound what a band reads around itself.
constexpr double max_size = 1000;

double clamp_size(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, max_size) : 0.0;
}

// A percent item as a fraction; one that is no finite number reads as the
// table's default.
float fraction(const Settings& fx, Item item) {
    const double v = fx.number(item);
    const double absent = psd::effects::spec(fx.kind(), item)->number;
    return static_cast<float>((std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : absent) / 100.0);
}

// A number item, the table's default where it is no finite number.
double finite(const Settings& fx, Item item) {
    const double v = fx.number(item);
    return std::isfinite(v) ? v : psd::effects::spec(fx.kind(), item)->number;
}

// Whether an effect's fill items hold a gradient.
bool has_gradient(const Descriptor& e) {
    return psd::fills::Settings(e, psd::fills::Kind::GradientFill).object(psd::fills::Item::Gradient) != nullptr;
}

// A contour: a transfer curve through its stored points. Points are smooth
// unless marked as corners ('Cnty' off): the curve runs through each run of
// smooth points between corners as a natural cubic spline, as a curves
// adjustment does, and bends sharply at a corner; a point at the input of
// the one before it starts a step there. What the curve overshoots is
// clamped to 0..1.
FxContour contour_of(const Descriptor* shape) {
    FxContour c;
    if (!shape) return c;
    const DescriptorValue* curve = shape->find("Crv ");
    if (!curve || curve->type != psd::descriptor::type::list) return c;
    struct Point {
        double x, y;
        bool corner;
    };
    std::vector<Point> points;
    for (const DescriptorValue& p : curve->list)
        if (p.object) {
            const double x = p.object->number("Hrzn", 0), y = p.object->number("Vrtc", 0);
            if (std::isfinite(x) && std::isfinite(y))
                points.push_back({std::clamp(x, 0.0, 255.0), std::clamp(y, 0.0, 255.0), !p.object->boolean("Cnty", true)});
        }
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    if (points.size() < 2) return c;
    if (points.size() == 2 && points[0].x == 0 && points[0].y == 0 && points[1].x == 255 && points[1].y == 255)
        return c;
    // Runs of points, each ending at a corner or before a step and the next
    // starting there; each fills the table from its first input to its
    // last (the first from 0, the last to 1, flat beyond their points).
    std::vector<std::pair<double, double>> run;
    std::size_t from = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        const bool step = !last && !(points[i + 1].x > points[i].x);
        run.emplace_back(points[i].x, points[i].y);
        if (!last && !step && !(points[i].corner && run.size() > 1)) continue;
        std::array<double, 256> v{};
        if (run.size() >= 2) {
            v = psd::spline_values(run);
        } else {
            v.fill(run.front().second);
        }
        const std::size_t first = from == 0 ? 0 : static_cast<std::size_t>(std::ceil(run.front().first));
        const std::size_t end = last ? 256 : static_cast<std::size_t>(std::floor(run.back().first)) + 1;
        for (std::size_t k = first; k < std::min<std::size_t>(end, 256); ++k)
            c.table[k] = static_cast<float>(std::clamp(v[k] / 255, 0.0, 1.0));
        from = i + 1;
        run.clear();
        // A corner ends this run and starts the next; after a step the
        // next run starts at the point beyond it.
        if (!step && !last) run.emplace_back(points[i].x, points[i].y);
    }
    c.linear = false;
    return c;
}

// The gradient of an overlay, stroke or glow, sampled in the document's
// colours.
std::shared_ptr<const GradientTable> gradient_table(const Descriptor& e, const FxContext& cx) {
    const Gradient g = parse_fill_gradient(e);
    return std::make_shared<const GradientTable>(cx.gradient ? cx.gradient(g, 1024) : sample(g, 1024));
}

// The gradient of an overlay or stroke, sampled, and its placement.
bool gradient(const Descriptor& e, const FxContext& cx, FxParams& p) {
    if (!has_gradient(e)) return false;
    p.geometry = parse_gradient_geometry(e, cx.depth);
    p.geometry.box = p.geometry.align ? cx.layer_box : cx.canvas;
    p.gradient = gradient_table(e, cx);
    return true;
}

// Where the tiles of an effect's pattern lie: linked with the layer, they
// start at its reference point (else its corner).
PatternPlacement placement_of(const Descriptor& e, const FxContext& cx) {
    PatternPlacement at = parse_pattern_placement(e);
    if (at.align) {
        const auto [x, y] = cx.pattern_origin.value_or(
            std::pair<double, double>{static_cast<double>(cx.layer_box.left), static_cast<double>(cx.layer_box.top)});
        at.origin_x += x;
        at.origin_y += y;
    }
    return at;
}

// The pattern of an overlay or stroke, and where its tiles lie.
bool pattern(const Descriptor& e, const FxContext& cx, FxParams& p) {
    if (!cx.pattern) return false;
    p.pattern = cx.pattern(e);
    if (!p.pattern || p.pattern->channels < 1) return false;
    p.placement = placement_of(e, cx);
    return true;
}

// A bevel's texture: the lightness of its pattern's own colours (their
// luma) weighed by their transparency, as one opaque plane, so that what
// is transparent lies lowest, also between samples (assumed: how
// Photoshop weighs a pattern's transparency is not public), and where its
// tiles lie, as an overlay's do.
bool texture(const Descriptor& e, const FxContext& cx, FxParams& p) {
    const std::shared_ptr<const PatternImage> rgb = cx.texture ? cx.texture(e) : nullptr;
    if (!rgb || rgb->channels != 3 || rgb->width <= 0 || rgb->height <= 0) return false;
    auto gray = std::make_shared<PatternImage>();
    gray->width = rgb->width, gray->height = rgb->height, gray->channels = 1;
    const std::size_t n = static_cast<std::size_t>(rgb->width) * rgb->height;
    gray->values.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* v = rgb->values.data() + 4 * i;
        gray->values[2 * i] = (0.299f * v[0] + 0.587f * v[1] + 0.114f * v[2]) * v[3];
        gray->values[2 * i + 1] = 1;
    }
    p.texture = std::move(gray);
    p.texture_at = placement_of(e, cx);
    return true;
}

// Reads one enabled effect; false when it cannot be drawn. A part of it
// that is left out while the rest is drawn is named in `left_out`.
bool read_effect(const Settings& fx, const FxContext& cx, FxParams& p, std::string* left_out = nullptr) {
    const FxKind kind = fx.kind();
    p.kind = kind;
    auto color = [&](Item item, FxColor& out) {
        const Descriptor* c = fx.object(item);
        if (!c || !cx.color) return false;
        const auto v = cx.color(*c);
        if (!v) return false;
        out = *v;
        return true;
    };
    auto has = [&](Item item) { return psd::effects::spec(kind, item) != nullptr; };
    const Descriptor& e = fx.descriptor();
    if (has(Item::Mode)) p.mode = fx.mode();
    if (has(Item::Opacity)) p.opacity = fraction(fx, Item::Opacity);
    const bool global = has(Item::UseGlobalLight) && fx.flag(Item::UseGlobalLight);
    if (has(Item::Angle)) p.angle = global ? cx.global_angle : finite(fx, Item::Angle);
    if (!std::isfinite(p.angle)) p.angle = psd::effects::spec(kind, Item::Angle)->number;
    if (has(Item::Distance)) p.distance = clamp_size(fx.number(Item::Distance));
    if (has(Item::Size)) p.size = clamp_size(fx.number(Item::Size));
    // Stored in percent, whatever unit the item names.
    if (has(Item::Spread)) p.spread = fraction(fx, Item::Spread);
    if (has(Item::Noise)) p.noise = fraction(fx, Item::Noise);
    if (has(Item::Contour)) p.contour = contour_of(fx.object(Item::Contour));
    if (has(Item::AntiAlias)) p.contour_smooth = fx.flag(Item::AntiAlias);
    switch (kind) {
        case FxKind::DropShadow:
            p.knocks_out = fx.flag(Item::KnocksOut);
            return color(Item::Color, p.color);
        case FxKind::InnerShadow:
            return color(Item::Color, p.color);
        case FxKind::OuterGlow:
        case FxKind::InnerGlow:
            p.precise = fx.index(Item::Technique) == 1;
            if (kind == FxKind::InnerGlow) p.edge_source = fx.index(Item::Source) != 0;
            p.range = fraction(fx, Item::Range);
            p.jitter = fraction(fx, Item::Jitter);
            // A gradient glow keeps no colour of its own.
            if (!fx.object(Item::Color) && has_gradient(e)) {
                p.glow_gradient = gradient_table(e, cx);
                return true;
            }
            return color(Item::Color, p.color);
        case FxKind::ColorOverlay:
            return color(Item::Color, p.color);
        case FxKind::Satin:
            p.invert = fx.flag(Item::Invert);
            return color(Item::Color, p.color);
        case FxKind::Stroke: {
            p.size = clamp_size(fx.number(Item::StrokeSize));
            p.position = static_cast<int>(fx.index(Item::Position));
            p.overprint = fx.flag(Item::Overprint);
            // A gradient aligned with the layer spans what the stroke
            // covers with it: the layer's box grown by the stroke's outer
            // width.
            FxContext grown = cx;
            grown.layer_box = inflate(cx.layer_box, stroke_box_growth(p));
            switch (psd::effects::index_of(psd::effects::stroke_paints, fx.enumeration(Item::PaintType)).value_or(3)) {
                case 0:
                    return color(Item::Color, p.color);
                case 1:
                    // Its points lie as the gradient tool would place them.
                    if (!gradient(e, grown, p)) return false;
                    p.geometry.tool_points = true;
                    return true;
                case 2:
                    return pattern(e, cx, p);
                default:
                    return false;
            }
        }
        case FxKind::BevelEmboss: {
            p.bevel_style = static_cast<int>(fx.index(Item::BevelStyle));
            p.precise = fx.index(Item::Technique) != 0;
            p.up = fx.index(Item::Direction) == 0;
            p.altitude = global ? cx.global_altitude : finite(fx, Item::Altitude);
            if (!std::isfinite(p.altitude)) p.altitude = psd::effects::spec(kind, Item::Altitude)->number;
            p.depth = std::clamp(fx.number(Item::Depth), 1.0, 1000.0) / 100;
            p.soften = clamp_size(fx.number(Item::Soften));
            p.mode = fx.mode(Item::HighlightMode);
            p.opacity = fraction(fx, Item::HighlightOpacity);
            p.shadow_mode = fx.mode(Item::ShadowMode);
            p.shadow_opacity = fraction(fx, Item::ShadowOpacity);
            p.gloss = contour_of(fx.object(Item::GlossContour));
            p.gloss_smooth = fx.flag(Item::GlossAntiAlias);
            // The contour ('MpgS', read above) and its range count only
            // where the contour is switched on.
            p.shaped = fx.flag(Item::UseContour);
            p.range = fraction(fx, Item::Range);
            p.texture_invert = fx.flag(Item::InvertTexture);
            p.texture_depth = std::clamp(finite(fx, Item::TextureDepth), -1000.0, 1000.0) / 100;
            // Without its pattern, the bevel is drawn untextured and the
            // texture reported.
            if (fx.flag(Item::UseTexture) && !texture(e, cx, p) && left_out) *left_out = "texture";
            return color(Item::HighlightColor, p.color) && color(Item::ShadowColor, p.shadow_color);
        }
        case FxKind::GradientOverlay:
            if (!gradient(e, cx, p)) return false;
            // A shape burst overlay runs from the shape's edge to its
            // deepest point, wherever in the layer's box that lies.
            if (p.geometry.type == GradientType::ShapeBurst)
                p.burst_span = std::max<double>({0, static_cast<double>(cx.layer_box.width()),
                                                 static_cast<double>(cx.layer_box.height())});
            return true;
        case FxKind::PatternOverlay:
            return pattern(e, cx, p);
    }
    return false;
}

}  // namespace

LayerEffects parse_layer_effects(const Descriptor& d, const FxContext& cx) {
    LayerEffects out;
    if (!d.boolean("masterFXSwitch", true)) return out;
    // The stroke a stroke emboss bevels: of several, the topmost switched
    // on (assumed; drawn or not, its ring is known), as its width and
    // position.
    std::optional<std::pair<double, int>> stroke;
    // The block's scale ('Scl ') is not applied: Photoshop draws the sizes
    // as stored, and the scale its merged images come with is the
    // document's resolution over 72 pixels per inch.
    for (const psd::effects::KindKeys& k : psd::effects::kinds) {
        std::vector<const Descriptor*> items;
        if (const DescriptorValue* multi = psd::effects::effect_list(d, k.kind)) {
            // The list holds the topmost first.
            for (auto it = multi->list.rbegin(); it != multi->list.rend(); ++it)
                if (it->object) items.push_back(it->object.get());
        } else if (const Descriptor* one = d.object(k.single)) {
            items.push_back(one);
        }
        for (const Descriptor* e : items) {
            const Settings fx(*e, k.kind);
            if (!fx.flag(Item::Enabled) || !fx.flag(Item::Present)) continue;
            FxParams p;
            std::string left_out;
            const bool read = read_effect(fx, cx, p, &left_out);
            if (k.kind == FxKind::Stroke) stroke = std::pair{p.size, p.position};
            auto report = [&](std::string what) {
                if (std::find(out.unrendered.begin(), out.unrendered.end(), what) == out.unrendered.end())
                    out.unrendered.push_back(std::move(what));
            };
            if (read) {
                if (!left_out.empty()) report(std::string(k.name) + " " + left_out);
                if (k.kind == FxKind::BevelEmboss && p.bevel_style == 4) {
                    // Without a stroke there is nothing to emboss, and
                    // Photoshop draws nothing.
                    if (!stroke || !(stroke->first > 0)) continue;
                    p.stroke_width = stroke->first;
                    p.position = stroke->second;
                }
                // A bevel draws its shadow at the shadow's own opacity,
                // however faint its highlight.
                const bool shows = p.opacity > 0 || (k.kind == FxKind::BevelEmboss && p.shadow_opacity > 0);
                if (shows) out.effects.push_back(p);
            } else {
                report(k.name);
            }
        }
    }
    return out;
}

}  // namespace vemora::engine::composite::detail

namespace vemora::engine::composite {

psd::Rect effect_bounds(const psd::descriptor::Descriptor& effect, std::string_view key, const psd::Rect& layer,
                        double global_angle) {
    using namespace detail;
    std::optional<FxKind> kind;
    for (const psd::effects::KindKeys& k : psd::effects::kinds)
        if (key == k.single) kind = k.kind;
    if (!kind) throw ArgumentException("The key names no layer effect.");
    // Only the effect's geometry matters: any colour or pattern will do.
    FxContext cx;
    if (std::isfinite(global_angle)) cx.global_angle = global_angle;
    cx.color = [](const Descriptor&) { return std::optional<FxColor>(FxColor{}); };
    cx.pattern = [](const Descriptor&) { return std::shared_ptr<const PatternImage>(); };
    cx.layer_box = cx.canvas = layer;
    FxParams p;
    p.kind = *kind;
    read_effect(psd::effects::Settings(effect, *kind), cx, p);
    p.burst_span = 0;  // read around, not drawn beyond the layer
    auto px = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    auto grown = [&](std::int64_t dx, std::int64_t dy, std::int64_t r) {
        return psd::Rect{px(layer.top + dy - r), px(layer.left + dx - r), px(layer.bottom + dy + r),
                         px(layer.right + dx + r)};
    };
    if (p.kind == FxKind::DropShadow) {
        // The shadow lies on the side away from the light: the layer, and
        // its shape moved by the shadow's offset and grown by its size.
        const auto [dx, dy] = light_offset(p.angle, p.distance);
        return unite(grown(0, 0, 2), grown(dx, dy, static_cast<std::int64_t>(std::ceil(p.size)) + 2));
    }
    return grown(0, 0, effect_reach(p));
}

}  // namespace vemora::engine::composite

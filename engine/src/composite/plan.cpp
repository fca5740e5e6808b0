// Planning: the layer tree becomes a tree of nodes the renderer walks, and
// everything the renderer cannot show becomes a line of the report.
#include "plan.hpp"

#include "adjustment.hpp"
#include "descriptor.hpp"
#include "effects.hpp"
#include "fill_layer.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/feather.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"
#include "vemora/engine/psd/stroke_style.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace vemora::engine::composite::detail {

std::optional<ColorModel> native_model(psd::ColorMode mode) {
    switch (mode) {
        case psd::ColorMode::Grayscale:
        case psd::ColorMode::Duotone:
            return ColorModel::Gray;
        case psd::ColorMode::RGB:
            return ColorModel::RGB;
        case psd::ColorMode::CMYK:
            return ColorModel::CMYK;
        case psd::ColorMode::Lab:
            return ColorModel::Lab;
        default:
            return std::nullopt;
    }
}

psd::Rect intersect(const psd::Rect& a, const psd::Rect& b) {
    psd::Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
    if (r.empty()) return {};
    return r;
}

psd::Rect unite(const psd::Rect& a, const psd::Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

psd::Rect inflate(const psd::Rect& r, int by) {
    if (r.empty()) return r;
    auto grow = [](std::int32_t v, int d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(v) + d, -(1 << 30), 1 << 30));
    };
    return {grow(r.top, -by), grow(r.left, -by), grow(r.bottom, by), grow(r.right, by)};
}

namespace {

// The box of a layer's pixels that are at least about half covered: what
// Photoshop aligns a layer's gradient overlay with, rather than the pixels'
// faint antialiased margin. Null when the layer keeps no transparency or
// covers nothing that far.
std::optional<psd::Rect> covered_box(const psd::Layer& l) {
    const psd::Channel* a = l.channel(psd::channel_id::transparency);
    const psd::Rect& b = l.bounds();
    if (!a || b.empty() || a->format().width != b.width() || a->format().height != b.height()) return std::nullopt;
    const int depth = a->format().depth;
    if (depth != 8 && depth != 16 && depth != 32) return std::nullopt;
    const std::size_t w = static_cast<std::size_t>(b.width());
    std::vector<std::uint8_t> row(a->format().row_bytes());
    std::int64_t top = -1, bottom = -1, left = b.width(), right = -1;
    try {
        auto rows = a->row_reader();
        for (std::int64_t y = 0; y < b.height(); ++y) {
            rows->read_rows(y, 1, row.data(), row.size());
            bool any = false;
            for (std::size_t x = 0; x < w; ++x) {
                double v;
                if (depth == 8) {
                    v = row[x] / 255.0;
                } else if (depth == 16) {
                    std::uint16_t s;
                    std::memcpy(&s, row.data() + 2 * x, 2);
                    v = s / 65535.0;
                } else {
                    float s;
                    std::memcpy(&s, row.data() + 4 * x, 4);
                    v = s;
                }
                if (!(v >= 0.5)) continue;
                any = true;
                left = std::min<std::int64_t>(left, static_cast<std::int64_t>(x));
                right = std::max<std::int64_t>(right, static_cast<std::int64_t>(x));
            }
            if (any) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
    } catch (const Exception&) {
        return std::nullopt;
    }
    if (top < 0) return std::nullopt;
    return psd::Rect{static_cast<std::int32_t>(b.top + top), static_cast<std::int32_t>(b.left + left),
                     static_cast<std::int32_t>(b.top + bottom + 1), static_cast<std::int32_t>(b.left + right + 1)};
}

using psd::fourcc;
using psd::FourCC;
using psd::Layer;

bool has_block(const Layer& l, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (l.blocks().contains(fourcc(k))) return true;
    return false;
}

bool is_adjustment(const Layer& l) {
    return has_block(l, {"brit", "CgEd", "levl", "curv", "hue2", "hue ", "blnc", "expA", "vibA", "mixr", "nvrt", "post",
                         "thrs", "phfl", "selc", "grdm", "blwh", "clrL"});
}
bool is_fill(const Layer& l) {
    return psd::fill_kind(l).has_value();
}
bool is_text(const Layer& l) {
    return has_block(l, {"TySh", "tySh"});
}
bool is_smart_object(const Layer& l) {
    return has_block(l, {"SoLd", "SoLE", "PlLd", "plLd"});
}

std::string quoted(const Layer& l) {
    return "layer '" + l.name() + "'";
}

BlendIf blend_if_of(const psd::BlendingRanges& r, int channels) {
    BlendIf b;
    b.gray_source = r.composite.source;
    b.gray_destination = r.composite.destination;
    for (int c = 0; c < channels; ++c) {
        const psd::BlendRangePair pair = static_cast<std::size_t>(c) < r.channels.size()
                                             ? r.channels[static_cast<std::size_t>(c)]
                                             : psd::BlendRangePair{};
        b.source.push_back(pair.source);
        b.destination.push_back(pair.destination);
    }
    return b;
}

bool neutral(const psd::BlendingRanges& r, int channels) {
    if (!r.present) return true;
    if (!(r.composite == psd::BlendRangePair{})) return false;
    for (std::size_t c = 0; c < r.channels.size() && c < static_cast<std::size_t>(channels); ++c)
        if (!(r.channels[c] == psd::BlendRangePair{})) return false;
    return true;
}

}  // namespace

}  // namespace vemora::engine::composite::detail

namespace vemora::engine::composite {

using namespace detail;

namespace {

// Photoshop blends text colours with what lies beneath in a space of its
// own gamma (its colour settings' "Blend Text Colors Using Gamma", 1.45 by
// default): the colours' linear light raised to 1 / 1.45, so that black
// text on white at coverage a comes out at srgb((1 - a)^1.45). The glyph
// edges of the merged images Photoshop wrote from CS6 on follow this to a
// level or two, at every coverage.
constexpr float text_blend_gamma = 1.45f;

// Text set with the platform's own grayscale antialiasing: the system's
// rasterizer has shaped its coverage already, and Photoshop blends it
// plainly (its LCD antialiasing it blends as its own).
bool platform_gray_text(const Layer& l) {
    const psd::TaggedBlock* b = l.blocks().find(fourcc("TySh"));
    if (!b) return false;
    try {
        const psd::TypeToolBlock type = psd::parse_type_tool(b->data);
        const psd::descriptor::Value* v = type.text.find("AntA");
        return v && v->id2.text == "antiAliasPlatformGray";
    } catch (const Exception&) {
        return false;
    }
}

// Whether the version that wrote the document (the name its version
// resource keeps, "Adobe Photoshop CS5") came before CS6. A file without
// the resource is taken as written by a later one.
bool written_before_cs6(const psd::Document& d) {
    const auto v = d.resources().get<psd::VersionInfo>(psd::resource_id::version_info);
    if (!v) return false;
    std::string name;
    for (const char16_t c : v->reader_name) name += c < 128 ? static_cast<char>(c) : '?';
    const std::string app = "Photoshop ";
    const std::size_t at = name.find(app);
    if (at == std::string::npos) return false;
    const std::string rest = name.substr(at + app.size());
    if (rest.rfind("CS", 0) == 0) {
        // "CS" alone was the eighth version; "CS2" to "CS5" came after it.
        const bool digit = rest.size() > 2 && rest[2] >= '0' && rest[2] <= '9';
        return !digit || std::atoi(rest.c_str() + 2) < 6;
    }
    // "7.0" and earlier are numbered; "CC" and the years came after CS6.
    const bool numbered = !rest.empty() && rest[0] >= '0' && rest[0] <= '9' && rest.find('.') != std::string::npos;
    return numbered && std::atoi(rest.c_str()) < 13;
}

// Groups nest at most this deep. The plan and the drawing go down one call
// per level, some 12 KB of stack each under AddressSanitizer and about 2 KB
// otherwise: 100 levels take some 1.2 MB and 0.2 MB, well within the 8 MB
// stacks of the threads that composite, where Photoshop documents nest a
// handful.
constexpr int kMaxGroupNesting = 100;

struct Builder {
    Compositor::Plan& plan;
    const psd::Document& doc;
    std::optional<composite::AdjustmentContext> adjustments;  // made at the first adjustment layer
    int nesting = 0;  // groups open around the layer being built
    int hidden = 0;   // hidden ones among them

    // The records of a group left out of the plan, found by a walk of its
    // own, as the nesting goes on as deep as the file makes it.
    void leave_out(const psd::LayerNode& group, const std::shared_ptr<const std::string>& why) {
        std::vector<const psd::LayerNode*> open{&group};
        while (!open.empty()) {
            const psd::LayerNode* t = open.back();
            open.pop_back();
            if (t != &group) plan.unplanned[t->layer] = why;
            if (t->divider) plan.unplanned[*t->divider] = why;
            for (const psd::LayerNode& c : t->children) open.push_back(&c);
        }
    }

    void note(Node& n, std::string text) { n.notes.push_back(std::move(text)); }

    // A vector stroke that is switched on and not drawn says so.
    void stroke_note(Node& n, const psd::Layer& l) {
        const psd::TaggedBlock* stroke = l.blocks().find(fourcc("vstk"));
        if (!stroke) return;
        try {
            if (psd::stroke_style::Settings(parse_versioned_descriptor(stroke->data, 0))
                    .flag(psd::stroke_style::Item::Enabled))
                note(n, quoted(l) + ": vector stroke not rendered");
        } catch (const Exception&) {
            note(n, quoted(l) + ": vector stroke unreadable, not rendered");
        }
    }

    // An artboard is a canvas of its own: its background colour (none for
    // a transparent one) under its layers, all of it held to its
    // rectangle.
    void artboard(Node& n, const psd::Layer& l) {
        std::optional<psd::Artboard> board;
        try {
            board = psd::read_artboard(l);
        } catch (const Exception&) {
            note(n, quoted(l) + ": artboard settings unreadable, background and clipping not rendered");
            return;
        }
        if (!board) return;
        const psd::Rect rect = board->rect();
        n.isolated = true;
        n.clip = rect;
        using Background = psd::Artboard::Background;
        if (board->background == Background::Transparent) return;
        std::array<double, 3> rgb = board->color;
        if (board->background == Background::White) rgb = {255, 255, 255};
        if (board->background == Background::Black) rgb = {0, 0, 0};
        Descriptor c;
        c.class_id = "RGBC";
        c.set("Rd  ", psd::descriptor::Value::of_double(rgb[0]));
        c.set("Grn ", psd::descriptor::Value::of_double(rgb[1]));
        c.set("Bl  ", psd::descriptor::Value::of_double(rgb[2]));
        Node background;
        background.kind = Node::Kind::Pixels;
        background.index = static_cast<std::size_t>(-1);  // no layer of its own
        background.solid = color_in_document(c);
        background.bounds = rect;
        background.clip = rect;
        if (background.solid) n.children.insert(n.children.begin(), std::move(background));
    }

    // The point a layer's linked patterns start from: the reference point
    // Photoshop keeps with the layer's effects and fills (fxrp), which it
    // moves with the layer.
    static std::optional<std::pair<double, double>> reference_point(const psd::Layer& l) {
        const auto r = l.blocks().get<psd::ReferencePointBlock>(fourcc("fxrp"));
        if (!r || !std::isfinite(r->x) || !std::isfinite(r->y)) return std::nullopt;
        return std::pair{std::clamp(r->x, -1e7, 1e7), std::clamp(r->y, -1e7, 1e7)};
    }

    // Whether a shape's vector stroke is on (an unreadable one counts).
    static bool strokes_outline(const psd::Layer& l) {
        const psd::TaggedBlock* stroke = l.blocks().find(fourcc("vstk"));
        if (!stroke) return false;
        try {
            return parse_versioned_descriptor(stroke->data, 0).boolean("strokeEnabled", false);
        } catch (const Exception&) {
            return true;
        }
    }

    // The colour of a solid colour fill in the document's channels.
    std::optional<std::array<float, 16>> solid_color(const psd::Layer& l) {
        const std::optional<psd::FillBlock> fill = psd::fill_block(l);
        if (!fill || fill->kind != psd::FillKind::Color) return std::nullopt;
        const psd::TaggedBlock* b = l.blocks().find(fill->key);
        const std::size_t skip = fill->offset;
        const Descriptor* c = nullptr;
        Descriptor d;
        try {
            d = parse_versioned_descriptor(b->data, skip);
            c = psd::fills::Settings(d, psd::fills::Kind::ColorFill).object(psd::fills::Item::Color);
        } catch (const Exception&) {
            return std::nullopt;
        }
        if (!c) return std::nullopt;
        return color_in_document(*c);
    }

    std::optional<std::array<float, 16>> color_in_document(const Descriptor& color) const {
        return detail::color_in_document(color, doc, plan.channels);
    }

    // Whether `mode` means anything in the document's colour mode: the
    // modes that mix hue, saturation and luminosity need the channels of
    // RGB or CMYK; elsewhere layers and their effects blend as normal.
    bool means_anything(BlendMode mode) const {
        using M = psd::ColorMode;
        const bool limited =
            plan.mode == M::Grayscale || plan.mode == M::Duotone || plan.mode == M::Multichannel || plan.mode == M::Lab;
        return !limited || !is_nonseparable(mode);
    }

    // Settles what `mode` becomes in the document's colour mode, for `who`
    // (a layer, or one of its effects), with a note on `n`: a mode without
    // meaning there composites as normal.
    void settle_mode(Node& n, const std::string& who, BlendMode& mode) {
        const std::string name(psd::blend_mode_name(mode));
        if (!means_anything(mode)) {
            note(n, who + " " + name + " mode, which has no meaning in this colour mode; composited as normal");
            mode = BlendMode::Normal;
        } else if (mode == BlendMode::Dissolve) {
            note(n, who + " dissolve mode rendered with its own noise pattern");
        } else if (plan.mode == psd::ColorMode::Lab && mode != BlendMode::Normal) {
            note(n, who + " " + name + " mode applied to the encoded Lab values, an approximation");
        }
    }

    // The effects of the object-based block, or of the legacy one where
    // the layer keeps no other.
    void effects(Node& n, const psd::Layer& l) {
        const psd::TaggedBlock* b = nullptr;
        for (const char* key : {"lmfx", "lfx2", "lfxs"})
            if (!b) b = l.blocks().find(fourcc(key));
        const psd::TaggedBlock* legacy = b ? nullptr : l.blocks().find(fourcc("lrFX"));
        if (!b && !legacy) return;
        if (!doc.effects_loaded()) {
            note(n, quoted(l) + ": layer effects not loaded, not rendered");
            return;
        }
        FxContext context;
        if (auto r = doc.resources().get<psd::Int32Resource>(psd::resource_id::global_angle))
            context.global_angle = r->value;
        if (auto r = doc.resources().get<psd::Int32Resource>(psd::resource_id::global_altitude))
            context.global_altitude = r->value;
        context.color = [this](const Descriptor& c) { return color_in_document(c); };
        context.gradient = [this](const Gradient& g, std::size_t n) {
            return gradient_in_document(g, doc, plan.channels, n);
        };
        // The pattern an effect names, as `image` makes it: null when the
        // document lacks it, its pixels are unreadable, or its mode or depth
        // is not decoded.
        const auto named_pattern = [this, &l](const Descriptor& e, auto image) -> std::shared_ptr<const PatternImage> {
            const auto found = find_pattern(doc, l, pattern_id(e));
            if (!found) return nullptr;
            try {
                return std::make_shared<const PatternImage>(image(*found));
            } catch (const Exception&) {
                return nullptr;
            }
        };
        // Overlays and strokes paint it in the document's colours; a
        // bevel's texture takes its own.
        context.pattern = [this, named_pattern](const Descriptor& e) {
            return named_pattern(e, [this](const psd::Pattern& p) { return pattern_in_document(p, doc, plan.channels); });
        };
        context.texture = [named_pattern](const Descriptor& e) {
            return named_pattern(e, [](const psd::Pattern& p) { return pattern_image(p); });
        };
        // What aligns with a shape layer spans its outline, not its pixels'
        // antialiased margin. Versions before CS6 take the outline's own
        // bounds, the extremes of its curves, each rounded to the nearest
        // pixel: their merged images place gradient overlays and strokes
        // so, on curves whose control points stand outside them as on
        // straight outlines. Later versions draw the same settings on the
        // same outline otherwise (about the same centre, a shorter line),
        // by a rule not settled yet: they keep the box of the control
        // points, widened to whole pixels.
        const std::optional<psd::Rect> outline =
            written_before_cs6(doc) ? outline_box(doc, l) : shape_box(doc, l, true);
        context.layer_box = outline.value_or(l.bounds());
        context.canvas = {0, 0, static_cast<std::int32_t>(doc.height()), static_cast<std::int32_t>(doc.width())};
        context.pattern_origin = reference_point(l);
        context.depth = doc.depth();
        LayerEffects fx = parse_layer_effects(
            b ? parse_versioned_descriptor(b->data, 4) : psd::legacy_effects_descriptor(legacy->data), context);
        if (!outline) {
            // A gradient overlay or stroke on a pixel layer spans the
            // pixels at least half covered (the stroke's grown by its outer
            // width), as Photoshop's merged images show.
            std::optional<std::optional<psd::Rect>> covered;
            for (FxParams& e : fx.effects) {
                if (!e.gradient || !e.geometry.align) continue;
                if (e.kind != FxKind::GradientOverlay && e.kind != FxKind::Stroke) continue;
                if (!covered) covered = covered_box(l);
                if (*covered)
                    e.geometry.box = e.kind == FxKind::Stroke ? inflate(**covered, stroke_box_growth(e)) : **covered;
            }
        }
        for (const std::string& e : fx.unrendered) note(n, quoted(l) + ": " + e + " effect not rendered");
        // Effects blend by the rules layers blend by in the document's mode.
        for (FxParams& e : fx.effects) {
            const std::string what = quoted(l) + ": " + psd::effects::keys_of(e.kind).name + " in";
            settle_mode(n, what, e.mode);
            if (e.kind == FxKind::BevelEmboss) settle_mode(n, what, e.shadow_mode);
        }
        // A layer at full fill in the normal mode hides its shadow as far
        // as it covers it; knocking the shadow out as well would hide it
        // twice over the layer's antialiased edge.
        if (n.fill >= 1 && n.mode == BlendMode::Normal && n.knockout == Knockout::None && !n.blend_if &&
            n.transparency_shapes)
            for (FxParams& e : fx.effects)
                if (e.kind == FxKind::DropShadow) e.knocks_out = false;
        if (!fx.empty()) n.effects = std::make_shared<const LayerEffects>(std::move(fx));
    }

    void masks(Node& n, const psd::Layer& l, bool shape_in_pixels) {
        std::optional<psd::VectorMaskBlock> vm;
        for (const char* key : {"vmsk", "vsms"})
            if (!vm) vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key));
        const bool vector_on = vm && !(vm->flags & 4);
        if (const auto& m = l.mask(); m && !m->disabled()) {
            // A user mask rendered from the vector mask holds the vector
            // mask times the pixel mask, at full densities; the pixel mask
            // itself, where the layer has one, is the real mask.
            const bool rendered = (m->flags & psd::mask_flags::from_rendering_other_data) && vm;
            const psd::Channel* real = m->has_real ? l.channel(psd::channel_id::real_mask) : nullptr;
            if (!rendered || real) {
                UserMask u;
                u.channel = rendered ? real : l.channel(psd::channel_id::user_mask);
                u.rect = rendered ? m->real_bounds : m->bounds;
                u.default_value = (rendered ? m->real_default_color : m->default_color) >= 128 ? 1.0f : 0.0f;
                u.density = m->user_density / 255.0f;
                u.feather = imaging::feather_radius(m->user_feather);
                n.user_mask = u;
            }
        }
        if (vector_on) {
            VectorMask v;
            v.path = std::make_shared<psd::PathMask>(vm->records, doc.width(), doc.height());
            v.invert = vm->flags & 1;
            if (const auto& m = l.mask()) {
                v.density = m->vector_density / 255.0f;
                v.feather = imaging::feather_radius(m->vector_feather);
            }
            (shape_in_pixels ? n.outline : n.vector_mask) = v;
        }
        feather_note(n, l);
    }

    void feather_note(Node& n, const psd::Layer& l) {
        if ((n.user_mask && n.user_mask->feather > 0) || (n.vector_mask && n.vector_mask->feather > 0))
            note(n, quoted(l) + ": mask feather drawn from its settings, an approximation of Photoshop's");
    }

    // A shape layer stores its outline at full density and unfeathered,
    // within its bounds; a vector mask of lower density, or feathered,
    // shows the fill beyond them. The fill, drawn from its settings, then
    // covers the plane, and the stored transparency is the outline, as
    // Photoshop rasterised it, that the vector mask's density and feather
    // act on.
    void fade_outline(Node& n, const psd::Layer& l) {
        if (!n.alpha) return;
        const auto color = solid_color(l);
        std::shared_ptr<const LayerContent> drawn;
        if (!color) {
            std::string why;
            drawn = fill_layer_content(doc, l, plan.channels, why);
            if (!drawn) return;  // the stored pixels stay what is drawn
            note(n, quoted(l) + ": fill layer drawn from its settings, an approximation of Photoshop's");
        }
        VectorMask v = *n.outline;
        v.coverage = n.alpha;
        v.coverage_rect = n.bounds;
        v.invert = false;  // the stored transparency is the outline as drawn
        n.vector_mask = v;
        n.outline.reset();
        n.solid = color;
        n.content = std::move(drawn);
        // The stored pixels hold the vector stroke, in its own colour,
        // which the fill drawn beyond them must not take.
        n.stored_within = strokes_outline(l);
        if (!n.stored_within) n.color = {};
        n.alpha = nullptr;
        n.bounds = everywhere;
        if (v.feather > 0 && !(n.user_mask && n.user_mask->feather > 0)) feather_note(n, l);
    }

    // The area a node's masks leave visible.
    psd::Rect mask_extent(const Node& n) const {
        psd::Rect r = everywhere;
        if (n.user_mask) {
            const UserMask& u = *n.user_mask;
            if (u.density >= 1 && u.default_value == 0)
                r = intersect(r, inflate(u.channel ? u.rect : psd::Rect{}, imaging::feather_reach(u.feather)));
        }
        if (n.vector_mask) {
            const VectorMask& v = *n.vector_mask;
            if (v.density >= 1 && !v.invert)
                r = intersect(r, inflate(v.path->extent(), imaging::feather_reach(v.feather)));
        }
        if (n.clip) r = intersect(r, *n.clip);
        return r;
    }

    Node layer_node(const psd::LayerNode& t) {
        const psd::Layer& l = doc.layers()[t.layer];
        Node n;
        n.index = t.layer;
        n.visible = l.visible();  // a hidden group or base hides the rest by not being drawn
        n.opacity = l.opacity() / 255.0f;
        n.fill = l.fill_opacity() / 255.0f;
        n.clip_as_group = l.blend_flag(fourcc("clbl"), true);
        n.interior_as_group = l.blend_flag(fourcc("infx"), false);
        n.transparency_shapes = l.blend_flag(fourcc("tsly"), true);
        n.user_mask_hides_effects = l.blend_flag(fourcc("lmgm"), false);
        // A fill layer's vector mask is its shape's outline, which its
        // effects always take.
        n.vector_mask_hides_effects = l.blend_flag(fourcc("vmgm"), false) && !is_fill(l);
        if (const auto k = l.blocks().get<psd::ByteValueBlock>(fourcc("knko")); k && k->value) {
            n.knockout = k->value == 2 ? Knockout::Deep : Knockout::Shallow;
            plan.background = true;
        }
        const BlendMode mode = l.effective_blend_mode();
        n.mode = mode;
        if (!psd::is_known_blend_mode(static_cast<std::uint32_t>(mode)) || mode == BlendMode::Absent) {
            if (mode != BlendMode::Absent)
                note(n, quoted(l) + ": unknown blend mode '" + psd::fourcc_string(static_cast<FourCC>(mode)) +
                            "' composited as normal");
            n.mode = BlendMode::Normal;
        }
        if (auto b = l.blocks().get<psd::ChannelListBlock>(fourcc("brst")))
            for (std::int32_t c : b->channels)
                if (c >= 0 && c < plan.channels) n.excluded_channels.push_back(c);
        if (!neutral(l.blending_ranges(), plan.channels)) {
            n.blend_if = blend_if_of(l.blending_ranges(), plan.channels);
            n.blend_if->cmyk = plan.mode == psd::ColorMode::CMYK && plan.channels == 4;
        }

        if (plan.options.renderer)
            if (auto c = plan.options.renderer->content(doc, t.layer)) {
                n.content = std::shared_ptr<const LayerContent>(std::move(c));
                n.notes = n.content->unrendered();
            }

        try {
            effects(n, l);
        } catch (const Exception&) {
            note(n, quoted(l) + ": layer effects unreadable, not rendered");
        }

        if (l.is_group()) {
            n.kind = Node::Kind::Group;
            n.isolated = mode != BlendMode::PassThrough;
            if (!n.isolated) n.mode = BlendMode::Normal;
            if (nesting == kMaxGroupNesting) {
                const std::string where = "The group '" + l.name() + "' (layer record " + std::to_string(t.layer) +
                                          ") lies deeper than " + std::to_string(kMaxGroupNesting) +
                                          " nested groups; ";
                // A group the document never draws, hidden itself or under
                // a hidden group, is left out with all it holds; drawing it
                // or its layers alone is refused.
                if (hidden == 0 && n.visible) throw NotSupportedException(where + "the document cannot be composited.");
                n.refused = std::make_shared<const std::string>(where + "it cannot be composited.");
                leave_out(t, n.refused);
                return n;
            }
            ++nesting;
            if (!n.visible) ++hidden;
            n.children = siblings(t.children);
            if (!n.visible) --hidden;
            --nesting;
            // Drawing the group draws its visible layers and whatever they
            // reach.
            for (const Node& c : n.children) {
                if (c.visible && c.refused) n.refused = c.refused;
                for (const Node& k : c.clipped)
                    if (k.visible && k.refused) n.refused = k.refused;
            }
            // A pass-through group with effects, drawn around its result,
            // composites on its own.
            if (!n.isolated && n.effects) n.isolated = true;
            masks(n, l, false);
            artboard(n, l);
            return n;
        }
        if (n.content) {
            n.kind = n.content->kind() == LayerContent::Kind::Adjustment ? Node::Kind::Adjustment : Node::Kind::Pixels;
            n.bounds = n.kind == Node::Kind::Pixels ? n.content->bounds() : everywhere;
            masks(n, l, false);
            return n;
        }
        if (is_adjustment(l)) {
            std::string why, approximation;
            if (!adjustments) adjustments = adjustment_context(doc);
            n.content = adjustment_content(l, plan.mode, plan.depth, *adjustments, why, approximation);
            if (!n.content) {
                n.kind = Node::Kind::Nothing;
                note(n, quoted(l) + ": " + why);
                return n;
            }
            if (!approximation.empty()) note(n, quoted(l) + ": " + approximation);
            n.kind = Node::Kind::Adjustment;
            n.dissolve = n.mode == BlendMode::Dissolve;
            settle_mode(n, quoted(l) + ":", n.mode);
            n.bounds = everywhere;
            masks(n, l, false);
            return n;
        }
        const bool fill = is_fill(l);
        // A fill's own transparency is no part of the shape its effects
        // take; a vector stroke is part of what the layer paints, and of
        // that shape.
        n.fill_layer = fill && !strokes_outline(l) && !fill_is_opaque(doc, l);
        n.kind = Node::Kind::Pixels;
        n.bounds = l.bounds();
        if (fill && n.bounds.empty()) {
            n.solid = solid_color(l);
            if (n.solid) {
                std::string why;
                Paint paint;
                paint.color = *n.solid;
                if (auto shape = shape_layer_content(doc, l, plan.channels, paint, why)) {
                    // The outline and its stroke drawn whole: the stroke
                    // reaches past the outline, so the vector mask does not
                    // clip the layer.
                    n.solid.reset();
                    n.content = std::move(shape);
                    n.bounds = n.content->bounds();
                    masks(n, l, true);
                    note(n, quoted(l) + ": vector stroke drawn from its settings, an approximation of Photoshop's");
                    return n;
                }
                if (!why.empty()) note(n, quoted(l) + ": vector stroke not rendered: " + why);
                // A solid colour fills the plane; its masks give it its shape.
                n.bounds = everywhere;
                masks(n, l, false);
                return n;
            }
            std::string why;
            if (auto drawn = fill_layer_content(doc, l, plan.channels, why)) {
                std::string stroke_why;
                if (auto shape = shape_layer_content(doc, l, plan.channels, Paint{{}, drawn}, stroke_why)) {
                    n.content = std::move(shape);
                    n.bounds = n.content->bounds();
                    masks(n, l, true);
                    note(n, quoted(l) + ": vector stroke drawn from its settings, an approximation of Photoshop's");
                    return n;
                }
                n.content = std::move(drawn);
                n.bounds = everywhere;
                masks(n, l, false);
                note(n, quoted(l) + ": fill layer drawn from its settings, an approximation of Photoshop's");
                stroke_note(n, l);
                return n;
            }
            n.kind = Node::Kind::Nothing;
            note(n, quoted(l) + ": fill layer without stored pixels not rendered" + (why.empty() ? "" : ": " + why));
        } else if (fill) {
            note(n, quoted(l) + ": fill layer rendered from its stored pixels");
        } else if (is_text(l)) {
            note(n, quoted(l) + ": text layer rendered from its stored pixels");
            // Photoshop blends text colours through a gamma of its own,
            // as its merged images of 8- and 16-bit RGB documents show
            // (versions before CS6 blended them plainly).
            if (plan.mode == psd::ColorMode::RGB && plan.depth <= 16 && n.mode == BlendMode::Normal &&
                !written_before_cs6(doc) && !platform_gray_text(l))
                n.blend_gamma = text_blend_gamma;
        } else if (is_smart_object(l)) {
            note(n, quoted(l) + ": smart object rendered from its stored pixels");
        }
        // Photoshop rasterises a shape's outline and its vector stroke
        // together into the layer's channels: stored pixels hold the
        // stroke already, and only a layer that keeps none lacks it.
        if (l.bounds().empty()) stroke_note(n, l);
        for (int c = 0; c < plan.channels && c < static_cast<int>(n.color.size()); ++c)
            n.color[static_cast<std::size_t>(c)] = l.channel(static_cast<std::int16_t>(c));
        n.alpha = l.channel(psd::channel_id::transparency);
        // Shape layers carry their outline in their transparency already.
        masks(n, l, fill);
        if (fill && n.outline && (n.outline->density < 1 || n.outline->feather > 0)) fade_outline(n, l);
        n.dissolve = mode == BlendMode::Dissolve;
        settle_mode(n, quoted(l) + ":", n.mode);
        return n;
    }

    // A list of siblings (bottom first) with clipped layers moved under
    // their bases. A group clips like a layer: its whole result is held
    // to the base's shape.
    std::vector<Node> siblings(const std::vector<psd::LayerNode>& tree) {
        std::vector<Node> out;
        for (const psd::LayerNode& t : tree) {
            const psd::Layer& l = doc.layers()[t.layer];
            if (l.is_section_divider() && t.children.empty() && !l.is_group()) continue;
            Node n = layer_node(t);
            const bool clipped = l.clipping() != 0 && !out.empty() && out.back().kind != Node::Kind::Nothing;
            if (clipped) {
                Node& base = out.back();
                base.clipped.push_back(std::move(n));
            } else {
                out.push_back(std::move(n));
            }
        }
        return out;
    }

    // An adjustment whose colour simply replaces the colour beneath.
    static bool plain_adjustment(const Node& n) {
        return n.visible && n.kind == Node::Kind::Adjustment && n.content && !n.has_masks() && !n.blend_if &&
               n.excluded_channels.empty() && n.mode == BlendMode::Normal && n.opacity * n.fill >= 1 &&
               n.clipped.empty() && n.extent == everywhere;
    }

    // Runs of plain adjustments that fold into one are applied at once.
    static void fold_runs(std::vector<Node>& nodes) {
        for (std::size_t i = 0; i < nodes.size();) {
            Node& n = nodes[i];
            std::size_t j = i + 1;
            if (plain_adjustment(n)) {
                std::shared_ptr<const LayerContent> run = n.content;
                for (; j < nodes.size() && plain_adjustment(nodes[j]); ++j) {
                    std::shared_ptr<const LayerContent> both = fold_adjustments(*run, *nodes[j].content);
                    if (!both) break;
                    run = std::move(both);
                }
                if (j - i > 1) n.run = std::move(run), n.run_length = j - i;
            }
            i = j;
        }
    }

    // Extents, bottom-up, and the by-layer index.
    void finish(Node& n) {
        for (Node& c : n.children) finish(c);
        for (Node& c : n.clipped) finish(c);
        fold_runs(n.children);
        psd::Rect e;
        switch (n.kind) {
            case Node::Kind::Pixels:
                e = n.bounds;
                break;
            case Node::Kind::Adjustment:
                e = everywhere;
                break;
            case Node::Kind::Group:
                for (const Node& c : n.children)
                    if (c.visible) e = unite(e, c.extent);
                break;
            case Node::Kind::Nothing:
                break;
        }
        // Without "transparency shapes layer" the effects fill the layer
        // throughout, beyond its pixels.
        if (n.effects && !n.transparency_shapes && (n.kind == Node::Kind::Pixels || n.kind == Node::Kind::Group))
            e = everywhere;
        n.extent = intersect(e, mask_extent(n));
        // Effects draw around the shape the masks leave.
        if (n.effects && (n.kind == Node::Kind::Pixels || n.kind == Node::Kind::Group)) {
            n.extent = inflate(n.extent, n.effects->reach());
            plan.effect_reach = std::max(plan.effect_reach, n.effects->reach());
        }
        if (n.index < plan.by_layer.size()) plan.by_layer[n.index] = &n;
    }

    void collect_notes(const Node& n) {
        if (!n.visible) return;
        for (const std::string& s : n.notes) plan.report.push_back(s);
        for (const Node& c : n.children) collect_notes(c);
        for (const Node& c : n.clipped) collect_notes(c);
    }
};

}  // namespace

void Compositor::Plan::build() {
    const psd::Document& doc = *document;
    mode = doc.color_mode();
    depth = doc.depth();
    precision = precision_of_depth(depth);
    channels = std::min(psd::color_channel_count(mode, doc.header().channels), 16);
    converter = doc.color_converter();
    by_layer.assign(doc.layers().size(), nullptr);
    background = false;
    Builder b{*this, doc, {}};
    if (doc.layers().empty()) {
        // Without layers the merged image is the document's appearance.
        const std::vector<psd::Channel>& m = doc.merged();
        detail::Node n;
        n.kind = detail::Node::Kind::Pixels;
        n.index = static_cast<std::size_t>(-1);
        n.bounds = {0, 0, static_cast<std::int32_t>(doc.height()), static_cast<std::int32_t>(doc.width())};
        const int planes = color::model_planes(converter->format().model, converter->format().color_channels);
        for (int c = 0; c < planes && c < static_cast<int>(m.size()) && c < 16; ++c)
            n.color[static_cast<std::size_t>(c)] = &m[static_cast<std::size_t>(c)];
        channels = std::min(planes, 16);
        if (doc.merged_alpha() && static_cast<int>(m.size()) > planes) {
            n.alpha = &m[static_cast<std::size_t>(planes)];
            n.unmatte = doc.merged_matted();
        }
        roots.push_back(std::move(n));
    } else {
        roots = b.siblings(doc.layer_tree());
    }
    for (detail::Node& n : roots) b.finish(n);
    Builder::fold_runs(roots);
    // Set above when any layer knocks out.
    if (background && !roots.empty()) {
        const detail::Node& n = roots.front();
        background = n.index == 0 && n.kind == detail::Node::Kind::Pixels && n.visible && !n.alpha && !n.solid &&
                     !n.content && n.clipped.empty() && !n.has_masks() && n.run_length == 1 &&
                     n.bounds == psd::Rect{0, 0, static_cast<std::int32_t>(doc.height()),
                                           static_cast<std::int32_t>(doc.width())};
    }
    for (const detail::Node& n : roots) b.collect_notes(n);
}

}  // namespace vemora::engine::composite

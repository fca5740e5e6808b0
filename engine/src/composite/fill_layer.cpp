#include "fill_layer.hpp"

#include "blend_ops.hpp"
#include "descriptor.hpp"
#include "render.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixel_access.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vemora::engine::composite::detail {

namespace {

using psd::fourcc;

// The model the compositor keeps a document's colours in; gray for the
// modes without one of their own.
ColorModel model_of(const psd::Document& d) {
    return native_model(d.color_mode()).value_or(ColorModel::Gray);
}

// How a colour is taken into a document: as Photoshop takes a colour
// picked in another model, through the document's profile (an RGB colour
// from sRGB, its RGB working space) by the perceptual intent with
// black-point compensation; the conversion into a gray or CMYK document
// depends on the profile's tone curve or press. A document without a
// usable profile of its model takes the plain conversions (gray with the
// sRGB curve, the ink formula itself); Lab is Lab in every document.
constexpr imaging::ColorRendering kPicked{color::RenderingIntent::Perceptual, true, true};

// The converter of colours in `from` (sRGB or Lab, float samples) into
// the document's model, at sixteen bits whatever the document's depth: a
// colour keeps its precision until it is drawn, as one in the document's
// own model does. It is one of those kept per profile (and shares their
// lifetime), as making one through a large press profile costs far more
// than running it.
std::shared_ptr<const color::ModelConverter> converter_into(const psd::Document& d, ColorModel from) {
    const ColorModel to = model_of(d);
    const PixelFormat in{from, false, SampleType::Float32}, out{to, false, SampleType::UInt16};
    const psd::ImageResource* resource = d.resources().find(psd::resource_id::icc_profile);
    // Only a profile of the document's own model says how its colours look.
    if (resource && to != ColorModel::Lab && imaging::profile_describes(resource->data, to)) {
        const auto colors = imaging::PixelColors::for_profile(resource->data);
        try {
            return {colors, &colors->converter(in, out, kPicked)};
        } catch (const Exception&) {
            // An unreadable profile says nothing of them either.
        }
    }
    const auto plain = imaging::PixelColors::for_profile({});
    return {plain, &plain->converter(in, out, kPicked)};
}

// Colours in `from` (sRGB 0..1, or Lab as the converter takes it), three
// values each, in the document's colour space: `channels` values each, as
// the compositor keeps them.
std::vector<float> into_document(std::vector<float> in, ColorModel from, const psd::Document& d, int channels) {
    const std::size_t count = in.size() / 3;
    const ColorModel to = model_of(d);
    const auto converter = converter_into(d, from);
    const int n = color_channels(to);
    std::vector<std::uint16_t> px(count * static_cast<std::size_t>(n));
    converter->convert(reinterpret_cast<const std::uint8_t*>(in.data()), reinterpret_cast<std::uint8_t*>(px.data()),
                       count);
    std::vector<float> result(count * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t* p = px.data() + i * static_cast<std::size_t>(n);
        float* r = result.data() + i * static_cast<std::size_t>(channels);
        for (int c = 0; c < channels && c < n; ++c) {
            float v = p[c] / 65535.0f;
            // An 8-bit document encodes a and b by 255 steps above -128
            // where the 16 bits count 256 per unit.
            if (to == ColorModel::Lab && c > 0 && d.depth() == 8) v = std::min(1.0f, p[c] / (256.0f * 255.0f));
            if (to == ColorModel::CMYK) v = 1 - v;  // stored as what is left of the ink
            r[c] = v;
        }
    }
    return result;
}

// sRGB colours (0..1) in the document's colour space: `channels` values
// each, as the compositor keeps them.
std::vector<float> in_document_space(const std::vector<std::array<double, 3>>& rgb, const psd::Document& d,
                                     int channels) {
    const std::size_t count = rgb.size();
    std::vector<float> in(3 * count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < 3; ++c) in[3 * i + c] = static_cast<float>(rgb[i][c]);
    if (d.color_mode() == psd::ColorMode::RGB) return in;  // 32-bit documents take them as they are too
    return into_document(std::move(in), ColorModel::RGB, d, channels);
}

// A colour given in the document's own model keeps its values (a CMYK
// stop in a CMYK document is not taken through RGB and back, which loses
// the split between black and the other inks); a Lab colour goes
// straight from Lab (unchanged into a Lab document), others through RGB.
std::vector<float> color_in_document_space(const GradientColor& color, const psd::Document& d, int channels) {
    using Model = GradientColor::Model;
    const auto& v = color.values;
    const psd::ColorMode mode = d.color_mode();
    std::vector<float> out;
    auto unit = [](double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); };
    if (color.model == Model::CMYK && mode == psd::ColorMode::CMYK && channels == 4) {
        for (int c = 0; c < 4; ++c) out.push_back(unit(1 - v[static_cast<std::size_t>(c)] / 100));
    } else if (color.model == Model::Gray && (mode == psd::ColorMode::Grayscale || mode == psd::ColorMode::Duotone) &&
               channels == 1) {
        out.push_back(unit(1 - v[0] / 100));
    } else if (color.model == Model::Lab && mode != psd::ColorMode::RGB) {
        // Straight from Lab, not clipped to sRGB on the way.
        const float scale = 65535.0f / 256;
        out = into_document({static_cast<float>(std::clamp(v[0], 0.0, 100.0) / 100),
                             static_cast<float>((std::clamp(v[1], -128.0, 127.0) + 128) / scale),
                             static_cast<float>((std::clamp(v[2], -128.0, 127.0) + 128) / scale)},
                            ColorModel::Lab, d, channels);
    } else {
        out = in_document_space({color.to_rgb()}, d, channels);
    }
    return out;
}

// The stops of `g` in the document's space, in the order sample() hands
// them over (by location, ties as given), when `rgb` is that list; noise
// entries and anything else go through RGB.
std::vector<float> stops_in_document_space(const Gradient& g, const std::vector<std::array<double, 3>>& rgb,
                                           const psd::Document& d, int channels) {
    auto stops = g.color_stops;
    std::stable_sort(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.location < b.location; });
    bool same = stops.size() == rgb.size();
    for (std::size_t i = 0; same && i < stops.size(); ++i) same = stops[i].color.to_rgb() == rgb[i];
    if (!same) return in_document_space(rgb, d, channels);
    std::vector<float> out;
    for (const auto& s : stops) {
        const std::vector<float> c = color_in_document_space(s.color, d, channels);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

class GradientFill final : public LayerContent {
public:
    GradientFill(GradientTable table, GradientGeometry geometry) : table_(std::move(table)), geometry_(geometry) {}
    Kind kind() const override { return Kind::Pixels; }
    psd::Rect bounds() const override { return everywhere; }
    void render(Tile& tile) const override { render_gradient(table_, geometry_, tile); }

private:
    GradientTable table_;
    GradientGeometry geometry_;
};

class PatternFill final : public LayerContent {
public:
    PatternFill(PatternImage image, PatternPlacement placement) : image_(std::move(image)), placement_(placement) {}
    Kind kind() const override { return Kind::Pixels; }
    psd::Rect bounds() const override { return everywhere; }
    void render(Tile& tile) const override {
        std::vector<float*> planes;
        for (int c = 0; c < tile.color_channels(); ++c) planes.push_back(tile.plane(c));
        tile_pattern(image_, placement_, tile.area(), planes, tile.alpha(), static_cast<std::size_t>(tile.width()));
    }

private:
    PatternImage image_;
    PatternPlacement placement_;
};

}  // namespace

std::optional<psd::Rect> shape_box(const psd::Document& d, const psd::Layer& l, bool outward) {
    for (const char* key : {"vmsk", "vsms"})
        if (const auto vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key))) {
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const psd::PathRecord& r : vm->records) {
                if (!r.is_knot()) continue;
                for (const psd::PathPoint& p : r.knot_points()) {
                    left = std::min(left, p.x * d.width()), right = std::max(right, p.x * d.width());
                    top = std::min(top, p.y * d.height()), bottom = std::max(bottom, p.y * d.height());
                }
            }
            if (!(left < right && top < bottom) || right - left > 1e7 || bottom - top > 1e7) break;
            auto px = [outward](double v, bool up) {
                v = std::clamp(v, -1e7, 1e7);
                return static_cast<std::int32_t>(outward ? (up ? std::ceil(v) : std::floor(v)) : std::lround(v));
            };
            const psd::Rect box{px(top, false), px(left, false), px(bottom, true), px(right, true)};
            if (!box.empty()) return box;
            break;
        }
    return std::nullopt;
}

namespace {

// The box a fill aligned with its layer spans: its shape's; without a
// shape, the bounds of a user mask that hides what lies outside them (as
// the stored composites of masked gradient fills show); otherwise the
// canvas.
psd::Rect layer_box(const psd::Document& d, const psd::Layer& l) {
    if (const auto shape = shape_box(d, l, false)) return *shape;
    if (const auto& m = l.mask(); m && !m->disabled() && m->default_color == 0 && !m->bounds.empty())
        return m->bounds;
    return psd::Rect{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
}

// The subpaths of path records in document pixels: closed ones closed,
// open ones left open (a stroke follows them as drawn).
drawing::Path path_of(const std::vector<psd::PathRecord>& records, double width, double height) {
    drawing::Path path;
    auto px = [&](const psd::PathPoint& p) { return drawing::Vec2{p.x * width, p.y * height}; };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const psd::PathRecord& r = records[i];
        if (!r.is_length()) continue;
        std::vector<std::array<psd::PathPoint, 3>> knots;
        std::size_t j = i + 1;
        for (; j < records.size() && knots.size() < r.knot_count() && records[j].is_knot(); ++j)
            knots.push_back(records[j].knot_points());
        i = j - 1;
        if (knots.size() < 2) continue;
        path.move_to(px(knots[0][1]));
        const std::size_t segments = r.is_closed() ? knots.size() : knots.size() - 1;
        for (std::size_t k = 0; k < segments; ++k) {
            const auto& a = knots[k];
            const auto& b = knots[(k + 1) % knots.size()];
            path.cubic_to(px(a[2]), px(b[0]), px(b[1]));
        }
        if (r.is_closed()) path.close();
    }
    return path;
}

}  // namespace

std::optional<psd::Rect> outline_box(const psd::Document& d, const psd::Layer& l) {
    for (const char* key : {"vmsk", "vsms"})
        if (const auto vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key))) {
            // An open subpath is filled as if closed by a line, which lies
            // within its ends.
            const drawing::Path path = path_of(vm->records, d.width(), d.height());
            double left, top, right, bottom;
            path.curve_bounds(left, top, right, bottom);
            if (!(left < right && top < bottom) || right - left > 1e7 || bottom - top > 1e7) break;
            auto px = [](double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e7, 1e7))); };
            const psd::Rect box{px(top), px(left), px(bottom), px(right)};
            if (!box.empty()) return box;
            break;
        }
    return std::nullopt;
}

namespace {

void paint(const Paint& p, int channels, Tile& tile) {
    if (p.content) {
        p.content->render(tile);
        return;
    }
    for (int c = 0; c < channels; ++c)
        std::fill_n(tile.plane(c), tile.plane_size(), p.color[static_cast<std::size_t>(c)]);
    std::fill_n(tile.alpha(), tile.plane_size(), 1.0f);
}

class ShapeWithStroke final : public LayerContent {
public:
    ShapeWithStroke(std::shared_ptr<const psd::PathMask> fill_mask, std::optional<Paint> fill, drawing::Path path,
                    drawing::StrokeStyle style, Paint stroke, BlendMode stroke_mode, float stroke_opacity,
                    const psd::Document& d, int channels, psd::Rect bounds)
        : fill_mask_(std::move(fill_mask)),
          fill_(std::move(fill)),
          path_(std::move(path)),
          style_(std::move(style)),
          stroke_(std::move(stroke)),
          mode_(stroke_mode == BlendMode::Dissolve ? BlendMode::Normal : stroke_mode),
          opacity_(stroke_opacity),
          precision_(precision_of_depth(d.depth())),
          cmyk_(d.color_mode() == psd::ColorMode::CMYK && channels == 4),
          channels_(channels),
          bounds_(bounds) {}
    Kind kind() const override { return Kind::Pixels; }
    psd::Rect bounds() const override { return bounds_; }
    void render(Tile& tile) const override {
        const psd::Rect& a = tile.area();
        const std::size_t n = tile.plane_size(), w = static_cast<std::size_t>(tile.width());
        // The fill inside the outline and the stroke over it, as the
        // layer's pixels: two areas of one shape. Where both share a pixel,
        // the stroke's part of it lies over the fill's (an inside stroke
        // whole within it, an outside one beside it, a centred one across
        // its edge, measured so); the union is the layer's coverage. The
        // stroke blends with its own mode and opacity over the fill beneath
        // it; the fill it leaves shows as it is.
        std::vector<float> fill_cover(n, 0.0f), cover(n, 0.0f), within(n, 0.0f);
        if (fill_) {
            fill_mask_->render(a, fill_cover.data(), w);
            paint(*fill_, channels_, tile);
        } else {
            tile.clear();
        }
        drawing::stroke_coverage(path_, style_, drawing::FillRule::EvenOdd, {a.left, a.top, a.right, a.bottom},
                                 cover.data(), w, true, fill_ ? within.data() : nullptr);
        // `under` is the fill within the stroke's part of each pixel, as a
        // share of that part; `rest` the fill the stroke leaves.
        Tile under = tile;
        std::vector<float> rest(n);
        float* under_alpha = under.alpha();
        for (std::size_t i = 0; i < n; ++i) {
            const float sc = std::clamp(cover[i], 0.0f, 1.0f), fv = fill_ ? fill_cover[i] : 0.0f;
            // Both parts of one pixel: they share at least what exceeds it.
            const float both = std::clamp(within[i], std::max(0.0f, sc + fv - 1), std::min(sc, fv));
            cover[i] = sc;
            rest[i] = (fv - both) * under_alpha[i];
            under_alpha[i] = sc > 0 ? under_alpha[i] * both / sc : 0.0f;
        }
        Tile s(a, channels_);
        paint(stroke_, channels_, s);
        BlendSpec spec;
        spec.mode = mode_;
        // The stroke's opacity acts as a layer's fill does for the modes
        // that take fill into the blend.
        (fill_inside(mode_) ? spec.fill : spec.opacity) = opacity_;
        spec.precision = precision_;
        spec.cmyk = cmyk_;
        blend(s, under, spec);
        float* alpha = tile.alpha();
        for (std::size_t i = 0; i < n; ++i) {
            const float stroked = cover[i] * under_alpha[i], out = stroked + rest[i];
            alpha[i] = out;
            for (int c = 0; c < channels_; ++c) {
                float& v = tile.plane(c)[i];
                v = out > 0 ? (under.plane(c)[i] * stroked + v * rest[i]) / out : 0.0f;
            }
        }
    }

private:
    std::shared_ptr<const psd::PathMask> fill_mask_;
    std::optional<Paint> fill_;
    drawing::Path path_;
    drawing::StrokeStyle style_;
    Paint stroke_;
    BlendMode mode_;
    float opacity_;
    Precision precision_;
    bool cmyk_;
    int channels_;
    psd::Rect bounds_;
};

}  // namespace

GradientTable gradient_in_document(const Gradient& g, const psd::Document& d, int channels, std::size_t n) {
    // Documents mix their gradients in their own colour space.
    if (d.color_mode() == psd::ColorMode::RGB && channels == 3) return sample(g, n);
    return sample(g, n, channels, [&](const std::vector<std::array<double, 3>>& rgb) {
        return stops_in_document_space(g, rgb, d, channels);
    });
}

namespace {

// Whether a pattern's own samples are the document's: the same colour
// model with its channels, and linear (32-bit) samples only where the
// document keeps them so.
bool keeps_samples(const psd::PatternSamples& s, const psd::Document& d, int channels) {
    using M = psd::ColorMode;
    const M mode = d.color_mode();
    auto gray = [](M m) { return m == M::Grayscale || m == M::Duotone; };
    if (s.colors != channels) return false;
    if (s.mode == M::CMYK || s.mode == M::Lab) return mode == s.mode;
    if ((s.depth == 32) != (d.depth() == 32)) return false;
    return (s.mode == M::RGB && mode == M::RGB) || (gray(s.mode) && gray(mode));
}

// The pixels of a pattern that the ARGB path does not take (other modes,
// 16, 32 and 1 bits), in the document's space: its own samples where they are
// the document's, otherwise through RGB as the colour module gives it.
PatternImage samples_in_document(const psd::Pattern& pattern, const psd::Document& d, int channels) {
    PatternImage image;
    image.width = std::max<int>(0, pattern.width);
    image.height = std::max<int>(0, pattern.height);
    image.channels = channels;
    psd::PatternSamples s = psd::pattern_samples(pattern);
    if (s.width != image.width || s.height != image.height)
        throw ImageLoadException("The pattern's pixels do not match its size.");
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    if (keeps_samples(s, d, channels)) {
        image.values = std::move(s.values);
        return image;
    }
    const bool linear = d.depth() == 32;
    const std::vector<std::uint8_t> rgba = psd::pattern_rgba(pattern, linear ? SampleType::Float32 : SampleType::UInt16);
    std::vector<std::array<double, 3>> rgb(count);
    std::vector<float> alpha(count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < 4; ++c) {
            float v;
            if (linear) {
                std::memcpy(&v, rgba.data() + (4 * i + c) * 4, 4);
            } else {
                std::uint16_t v16;
                std::memcpy(&v16, rgba.data() + (4 * i + c) * 2, 2);
                v = v16 / 65535.0f;
            }
            if (c < 3)
                rgb[i][c] = v;
            else
                alpha[i] = v;
        }
    const std::vector<float> v = in_document_space(rgb, d, channels);
    image.values.resize(count * static_cast<std::size_t>(channels + 1));
    for (std::size_t i = 0; i < count; ++i) {
        std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(i * channels), channels,
                    image.values.begin() + static_cast<std::ptrdiff_t>(i * (channels + 1)));
        image.values[i * (channels + 1) + static_cast<std::size_t>(channels)] = alpha[i];
    }
    return image;
}

}  // namespace

PatternImage pattern_in_document(const psd::Pattern& pattern, const psd::Document& d, int channels) {
    // The 8-bit ARGB path serves 8-bit patterns only: deeper ones keep
    // their precision.
    if (!psd::pattern_argb_exact(pattern) || psd::pattern_depth(pattern) != 8)
        return samples_in_document(pattern, d, channels);
    PatternImage image = pattern_image(pattern);
    const psd::ColorMode mode = d.color_mode();
    if (channels == 3 && mode == psd::ColorMode::RGB) return image;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<float> values(count * static_cast<std::size_t>(channels + 1));
    const auto own = static_cast<psd::ColorMode>(pattern.image_mode);
    if (channels == 1 && !pattern.color_table && (own == psd::ColorMode::Grayscale || own == psd::ColorMode::Duotone) &&
        (mode == psd::ColorMode::Grayscale || mode == psd::ColorMode::Duotone)) {
        // A gray pattern in a gray document keeps its values.
        for (std::size_t i = 0; i < count; ++i) {
            values[2 * i] = image.values[4 * i];
            values[2 * i + 1] = image.values[4 * i + 3];
        }
    } else {
        std::vector<std::array<double, 3>> rgb(count);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < 3; ++c) rgb[i][c] = image.values[4 * i + c];
        const std::vector<float> v = in_document_space(rgb, d, channels);
        for (std::size_t i = 0; i < count; ++i) {
            std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(i * channels), channels,
                        values.begin() + static_cast<std::ptrdiff_t>(i * (channels + 1)));
            values[i * (channels + 1) + static_cast<std::size_t>(channels)] = image.values[4 * i + 3];
        }
    }
    image.values = std::move(values);
    image.channels = channels;
    return image;
}

namespace {

// What a fill descriptor (a fill layer's GdFl or PtFl block, a shape's
// fill, a stroke's content) of layer `l` paints: its gradient through the
// gradient renderer, placed in `box` when aligned with the layer (by the
// gradient tool's whole-pixel points for fills), or its pattern through
// the tiler, its tiles linked with the layer starting from the layer's
// reference point (fxrp) where it keeps one.
std::shared_ptr<const LayerContent> paint_of(const psd::Document& d, const psd::Layer& l, const Descriptor& fill,
                                             psd::FillKind kind, int channels, const psd::Rect& box, bool tool_points,
                                             std::string& why) {
    try {
        if (kind == psd::FillKind::Gradient) {
            if (!psd::fills::Settings(fill, psd::fills::Kind::GradientFill).object(psd::fills::Item::Gradient)) {
                why = "its gradient is missing";
                return nullptr;
            }
            const Gradient g = parse_fill_gradient(fill);
            GradientGeometry geometry = parse_gradient_geometry(fill, d.depth());
            if (geometry.type == GradientType::ShapeBurst) {
                why = "a shape burst gradient has no shape on a fill layer";
                return nullptr;
            }
            const psd::Rect canvas{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
            geometry.box = geometry.align ? box : canvas;
            geometry.tool_points = tool_points;
            return std::make_shared<GradientFill>(gradient_in_document(g, d, channels, 4096), geometry);
        }
        if (kind == psd::FillKind::Pattern) {
            const auto pattern = find_pattern(d, l, pattern_id(fill));
            if (!pattern) {
                why = "its pattern is not in the document";
                return nullptr;
            }
            PatternPlacement placement = parse_pattern_placement(fill);
            const auto r = l.blocks().get<psd::ReferencePointBlock>(psd::fourcc("fxrp"));
            if (placement.align && r && std::isfinite(r->x) && std::isfinite(r->y)) {
                placement.origin_x += std::clamp(r->x, -1e7, 1e7);
                placement.origin_y += std::clamp(r->y, -1e7, 1e7);
            }
            return std::make_shared<PatternFill>(pattern_in_document(*pattern, d, channels), placement);
        }
    } catch (const NotImplementedException&) {
        why = "its pattern's colour mode or depth is not decoded";
    } catch (const Exception& e) {
        why = std::string("its settings are unreadable: ") + e.what();
    }
    return nullptr;
}

}  // namespace

bool fill_is_opaque(const psd::Document& d, const psd::Layer& l) {
    try {
        const std::optional<psd::FillBlock> where = psd::fill_block(l);
        const psd::TaggedBlock* b = where ? l.blocks().find(where->key) : nullptr;
        if (!b) return false;
        if (where->kind == psd::FillKind::Color) return true;
        const Descriptor fill = parse_versioned_descriptor(b->data, where->offset);
        if (where->kind == psd::FillKind::Gradient) {
            if (!fill.object("Grad")) return false;
            const Gradient g = parse_fill_gradient(fill);
            if (g.kind == Gradient::Kind::Noise) return !g.show_transparency;
            return std::all_of(g.transparency_stops.begin(), g.transparency_stops.end(),
                               [](const GradientTransparencyStop& t) { return t.opacity >= 1; });
        }
        if (where->kind == psd::FillKind::Pattern) {
            const auto pattern = find_pattern(d, l, pattern_id(fill));
            if (!pattern) return false;
            const PatternImage image = pattern_image(*pattern);
            const std::size_t step = static_cast<std::size_t>(image.channels) + 1;
            for (std::size_t i = static_cast<std::size_t>(image.channels); i < image.values.size(); i += step)
                if (image.values[i] < 1) return false;
            return true;
        }
    } catch (const Exception&) {
    }
    return false;
}

std::shared_ptr<const LayerContent> fill_layer_content(const psd::Document& d, const psd::Layer& l, int channels,
                                                       std::string& why) {
    try {
        const std::optional<psd::FillBlock> where = psd::fill_block(l);
        const psd::TaggedBlock* b = where ? l.blocks().find(where->key) : nullptr;
        if (b && (where->kind == psd::FillKind::Gradient || where->kind == psd::FillKind::Pattern))
            return paint_of(d, l, parse_versioned_descriptor(b->data, where->offset), where->kind, channels,
                            layer_box(d, l), true, why);
    } catch (const Exception& e) {
        why = std::string("its settings are unreadable: ") + e.what();
    }
    return nullptr;
}

}  // namespace vemora::engine::composite::detail

namespace vemora::engine::composite::detail {

std::optional<std::array<float, 16>> color_in_document(const Descriptor& color, const psd::Document& d, int channels) {
    const std::string& id = color.class_id.text;
    if (id != "RGBC" && id != "HSBC" && id != "CMYC" && id != "LbCl" && id != "Grsc") return std::nullopt;
    const std::vector<float> v = color_in_document_space(parse_color(color), d, channels);
    std::array<float, 16> out{};
    std::copy_n(v.begin(), std::min(v.size(), out.size()), out.begin());
    return out;
}

StrokeParams stroke_params(const Descriptor& style) {
    namespace ss = psd::stroke_style;
    using SI = ss::Item;
    const ss::Settings settings(style);
    auto finite = [&](SI item) {
        const double v = settings.number(item);
        return std::isfinite(v) ? v : settings.row(item).number;
    };
    StrokeParams out;
    out.enabled = settings.flag(SI::Enabled);
    drawing::StrokeStyle& pen = out.pen;
    pen.width = std::clamp(finite(SI::Width), 0.0, 10000.0);
    const ss::Cap cap = ss::cap(style);
    pen.start_cap = pen.end_cap = pen.dash_cap = cap == ss::Cap::Round    ? drawing::CapStyle::Round
                                                 : cap == ss::Cap::Square ? drawing::CapStyle::Square
                                                                          : drawing::CapStyle::Flat;
    if (pen.dash_cap == drawing::CapStyle::Square) pen.dash_cap = drawing::CapStyle::Flat;
    const ss::Join join = ss::join(style);
    pen.join = join == ss::Join::Round   ? drawing::JoinStyle::Round
               : join == ss::Join::Bevel ? drawing::JoinStyle::Bevel
                                         : drawing::JoinStyle::Miter;
    pen.miter_limit = std::clamp(finite(SI::MiterLimit), 1.0, 1000.0);
    const ss::Alignment align = ss::alignment(style);
    pen.alignment = align == ss::Alignment::Center   ? drawing::StrokeAlignment::Center
                    : align == ss::Alignment::Inside ? drawing::StrokeAlignment::Inside
                                                     : drawing::StrokeAlignment::Outside;
    // Dashes are in widths, as the style stores them.
    for (double v : ss::dashes(style))
        if (std::isfinite(v) && v >= 0) pen.dashes.push_back(std::min(v, 1e4));
    if (std::all_of(pen.dashes.begin(), pen.dashes.end(), [](double v) { return v == 0; })) pen.dashes.clear();
    if (!pen.dashes.empty()) pen.dash_offset = std::clamp(finite(SI::DashOffset), -1e4, 1e4);
    out.opacity = static_cast<float>(std::clamp(finite(SI::Opacity) / 100, 0.0, 1.0));
    out.mode = settings.mode(SI::Mode);
    out.fill_on = settings.flag(SI::FillEnabled);
    return out;
}

std::shared_ptr<const LayerContent> shape_layer_content(const psd::Document& d, const psd::Layer& l, int channels,
                                                        const Paint& fill, std::string& why) {
    namespace ss = psd::stroke_style;
    const psd::TaggedBlock* block = l.blocks().find(fourcc("vstk"));
    if (!block) return nullptr;
    std::optional<psd::VectorMaskBlock> vm;
    for (const char* key : {"vmsk", "vsms"})
        if (!vm) vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key));
    try {
        const Descriptor style = ss::parse(block->data);
        const StrokeParams stroke_style = stroke_params(style);
        if (!stroke_style.enabled) return nullptr;
        if (!vm) {
            why = "it has no outline";
            return nullptr;
        }
        const Descriptor* content = ss::Settings(style).object(ss::Item::Content);
        if (!content) {
            why = "it has no content";
            return nullptr;
        }
        drawing::StrokeStyle pen = stroke_style.pen;
        // The stroke follows the outline the fill is drawn from, flattened
        // as finely: coarser chords lie inside every convex curve, and the
        // stroke's edge falls short of it by up to their distance.
        pen.tolerance = psd::PathMask::flatten_tolerance;
        auto mask = std::make_shared<psd::PathMask>(vm->records, d.width(), d.height());
        // Subpaths combined by operations are stroked along the outline of
        // the area they make together, as Photoshop draws them, not each
        // along its own.
        drawing::Path path;
        if (const auto outline = mask->combined_outline()) {
            for (const drawing::Polyline& line : *outline) {
                path.move_to(line.points.front());
                for (std::size_t i = 1; i < line.points.size(); ++i) path.line_to(line.points[i]);
                path.close();
            }
        } else {
            path = path_of(vm->records, d.width(), d.height());
        }
        double left, top, right, bottom;
        path.bounds(left, top, right, bottom);
        // The stroke's content: a colour, or a gradient or pattern placed
        // over the outline's box, as a fill layer places its own.
        Paint stroke;
        namespace fills = psd::fills;
        if (const Descriptor* color = fills::Settings(*content, fills::Kind::ColorFill).object(fills::Item::Color)) {
            const std::vector<float> c = color_in_document_space(parse_color(*color), d, channels);
            std::copy_n(c.begin(), std::min(c.size(), stroke.color.size()), stroke.color.begin());
        } else {
            const bool gradient =
                fills::Settings(*content, fills::Kind::GradientFill).object(fills::Item::Gradient) != nullptr;
            if (!gradient && !fills::Settings(*content, fills::Kind::PatternFill).object(fills::Item::Pattern)) {
                why = "its content is neither a colour, a gradient nor a pattern";
                return nullptr;
            }
            const psd::Rect box = shape_box(d, l, false).value_or(layer_box(d, l));
            std::string paint_why;
            stroke.content = paint_of(d, l, *content, gradient ? psd::FillKind::Gradient : psd::FillKind::Pattern,
                                      channels, box, false, paint_why);
            if (!stroke.content) {
                why = "its content cannot be drawn: " + paint_why;
                return nullptr;
            }
        }
        const double reach = pen.width * std::max(2.0, pen.miter_limit) + 2;
        auto px = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
        const psd::Rect bounds{px(std::floor(top - reach)), px(std::floor(left - reach)), px(std::ceil(bottom + reach)),
                               px(std::ceil(right + reach))};
        return std::make_shared<ShapeWithStroke>(mask, stroke_style.fill_on ? std::optional(fill) : std::nullopt,
                                                 std::move(path), std::move(pen), std::move(stroke), stroke_style.mode,
                                                 stroke_style.opacity, d, channels, bounds);
    } catch (const Exception& e) {
        why = std::string("its settings are unreadable: ") + e.what();
    }
    return nullptr;
}

}  // namespace vemora::engine::composite::detail

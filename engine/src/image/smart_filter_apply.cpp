// Smart filters over placed contents: the blur and sharpen through the
// engine's convolution, the curves through the one implementation of the
// curves adjustment, so a smart filter and its adjustment-layer twin agree;
// noise and displacement here, over the RGBA pixels.
#include "vemora/engine/image/smart_filter_apply.hpp"

#include "vemora/engine/composite/adjustments_apply.hpp"
#include "vemora/engine/composite/blend.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/smart_filter_schema.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vemora/engine/stream.hpp"

namespace vemora::engine::image {

namespace {

namespace d = psd::descriptor;
using psd::BlendMode;
using Step = std::function<void(imaging::Placed&)>;

namespace sf = psd::smart_filters;
using SI = sf::Item;
using SK = sf::Kind;

std::string name_of(const d::Descriptor& filter) {
    const d::Value* v = filter.find(sf::spec(SK::Entry, SI::Name)->key);
    std::string out;
    if (v)
        for (char16_t c : v->plain_text()) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out.empty() ? std::string("unnamed") : out;
}

// The curves channel a 'Chnl' reference names: the composite, then red,
// green and blue (the curves record's channel ids).
int channel_id(const d::Value& chnl) {
    const d::Value* v = &chnl;
    if (v->type == d::type::list && !v->list.empty()) v = &v->list.front();
    std::string name;
    if (v->type == d::type::reference && !v->reference.empty())
        name = v->reference.front().value.text;
    else if (v->type == d::type::enumerated)
        name = v->id2.text;
    if (name == "Cmps") return 0;
    if (name == "Rd  ") return 1;
    if (name == "Grn ") return 2;
    if (name == "Bl  ") return 3;
    return -1;
}

// The curves record that the filter's 'Adjs' list describes: every channel
// the identity unless the list gives it points ('Crv ') or a table ('Mpng').
psd::CurvesBlock curves_of(const d::Descriptor& settings, const std::string& name) {
    psd::CurvesBlock block = psd::new_curves(4, false);
    const d::Value* adjs = sf::Settings(settings, SK::Curves).list(SI::Adjustments);
    if (!adjs) return block;
    for (const d::Value& item : adjs->list) {
        if (!item.object) continue;
        const d::Value* chnl = item.object->find("Chnl");
        const int id = chnl ? channel_id(*chnl) : -1;
        if (id < 0) throw NotImplementedException("The smart filter '" + name + "' names a channel not drawn here.");
        psd::CurveChannel channel = block.channels()[static_cast<std::size_t>(id)];
        if (const d::Value* crv = item.object->find("Crv ")) {
            channel.points.clear();
            for (const d::Value& p : crv->list) {
                if (!p.object) continue;
                const double x = std::clamp(p.object->number("Hrzn", 0), 0.0, 255.0);
                const double y = std::clamp(p.object->number("Vrtc", 0), 0.0, 255.0);
                channel.points.push_back(
                    {static_cast<std::uint16_t>(std::lround(x)), static_cast<std::uint16_t>(std::lround(y))});
            }
            psd::check_curve_points(channel.points);
        } else if (const d::Value* map = item.object->find("Mpng")) {
            if (map->list.size() != 256)
                throw FormatException("The smart filter '" + name + "' holds a table of other than 256 levels.");
            block.discrete = 1;
            for (std::size_t k = 0; k < 256; ++k)
                channel.table[k] = static_cast<std::uint8_t>(
                    std::clamp<double>(map->list[k].as_number().value_or(static_cast<double>(k)), 0, 255));
        }
        block.set_channel(static_cast<std::size_t>(id), channel);
    }
    return block;
}

void curves_step(const psd::CurvesBlock& block, imaging::Placed& placed) {
    Raster& r = placed.pixels;
    const composite::PreparedAdjustment prepared(block, psd::ColorMode::RGB, 8);
    const std::size_t w = static_cast<std::size_t>(r.width());
    std::vector<float> planes(3 * w);
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* row = r.row(y);
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 3; ++c) planes[c * w + x] = static_cast<float>(row[4 * x + c] / 255.0);
        composite::PixelRows rows;
        for (std::size_t c = 0; c < 3; ++c) rows.planes[c] = planes.data() + c * w;
        rows.channels = 3;
        rows.count = w;
        prepared.apply(rows);
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                row[4 * x + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(planes[c * w + x], 0.0f, 1.0f) * 255));
    }
}

// The pixels with `margin` transparent pixels added on every side.
void grow(imaging::Placed& placed, int margin) {
    const Raster& old = placed.pixels;
    Raster grown(old.width() + 2 * margin, old.height() + 2 * margin, old.format());
    for (int y = 0; y < old.height(); ++y)
        std::memcpy(grown.row(y + margin) + static_cast<std::size_t>(margin) * 4, old.row(y),
                    static_cast<std::size_t>(old.width()) * 4);
    placed.pixels = std::move(grown);
    placed.left -= margin;
    placed.top -= margin;
}

void blur_step(double radius, bool grow_pixels, imaging::Placed& placed) {
    // The radius is the Gaussian's standard deviation; three of them on
    // each side hold all but a negligible part of its weight.
    imaging::GaussianBlurFilter f;
    f.sigma = radius;
    f.radius = std::clamp(static_cast<int>(std::ceil(3.0 * radius)), 1, imaging::kMaxFilterExtent);
    if (grow_pixels) grow(placed, f.radius);
    imaging::apply_filter(placed.pixels, {0, 0, placed.pixels.width(), placed.pixels.height()}, f);
}

void sharpen_step(imaging::Placed& placed) {
    // The dialog-less sharpen: the engine's unsharp mask over a 3 x 3
    // neighbourhood, which reaches no pixel beyond the ones it has.
    imaging::SharpenFilter f;
    f.size = 3;
    f.sigma = 1.0;
    imaging::apply_filter(placed.pixels, {0, 0, placed.pixels.width(), placed.pixels.height()}, f);
}

// A stateless generator keyed by the seed and a pixel's document position,
// so a render is the same whatever part of the layer is drawn, in any order.
std::uint64_t mix64(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double unit_of(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
}

}  // namespace

NoiseSettings noise_settings_of(const d::Descriptor& settings) {
    const sf::Settings s(settings, SK::AddNoise);
    NoiseSettings n;
    n.amount = s.number(SI::Amount);
    if (!(n.amount >= 0 && n.amount <= 400)) throw FormatException("The noise amount lies outside 0 to 400 percent.");
    n.gaussian = s.index(SI::Distribution) == 1;
    n.monochromatic = s.flag(SI::Monochromatic);
    if (const d::Value* v = settings.find(s.row(SI::Seed).key); v && v->type == d::type::integer)
        n.seed = static_cast<std::uint32_t>(v->integer);
    return n;
}

void add_noise(Raster& rgba, int left, int top, const NoiseSettings& n) {
    if (rgba.format() != PixelFormat::rgba8()) throw ArgumentException("Noise is added to RGBA 8-bit pixels.");
    // 100 % swings a sample by up to half the scale either way; Gaussian
    // noise has the same spread as its standard deviation's double.
    const double reach = n.amount / 100.0 * 128.0;
    for (int y = 0; y < rgba.height(); ++y) {
        std::uint8_t* row = rgba.row(y);
        for (int x = 0; x < rgba.width(); ++x) {
            std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            if (p[3] == 0) continue;
            const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y + top)) << 32) |
                                      static_cast<std::uint32_t>(x + left);
            std::uint64_t state = mix64(key ^ (static_cast<std::uint64_t>(n.seed) * 0xd6e8feb86659fd93ULL));
            double offsets[3];
            for (double& o : offsets) {
                const double u1 = unit_of(state = mix64(state));
                if (!n.gaussian) {
                    o = (2 * u1 - 1) * reach;
                    continue;
                }
                const double u2 = unit_of(state = mix64(state));
                const double g = std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(6.283185307179586 * u2);
                o = g * reach / 2;
            }
            for (int c = 0; c < 3; ++c) {
                const double v = p[c] + offsets[n.monochromatic ? 0 : c];
                p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
}

DisplaceSettings displace_settings_of(const d::Descriptor& settings) {
    const sf::Settings read(settings, SK::Displace);
    DisplaceSettings s;
    s.horizontal_scale = read.number(SI::HorizontalScale);
    s.vertical_scale = read.number(SI::VerticalScale);
    if (!(std::abs(s.horizontal_scale) <= 999 && std::abs(s.vertical_scale) <= 999))
        throw FormatException("A displacement scale lies outside -999 to 999 percent.");
    s.tile = read.index(SI::Method) == 0;
    s.wrap = read.index(SI::UndefinedAreas) == 1;
    return s;
}

Raster displacement_map_of(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw InvalidOperationException("The displacement filter holds no map.");
    auto stream = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false);
    const std::shared_ptr<Image> loaded = load(stream);
    const auto* raster = dynamic_cast<const RasterImage*>(loaded.get());
    if (!raster || raster->pixels().width() <= 0 || raster->pixels().height() <= 0)
        throw NotSupportedException("The displacement map is no raster image.");
    return imaging::convert_any(raster->pixels(), PixelFormat::rgba8());
}

void displace(Raster& rgba, const Raster& map, const DisplaceSettings& s) {
    if (rgba.format() != PixelFormat::rgba8() || map.format() != PixelFormat::rgba8())
        throw ArgumentException("Displacement works on RGBA 8-bit pixels and maps.");
    const int w = rgba.width(), h = rgba.height(), mw = map.width(), mh = map.height();
    if (w <= 0 || h <= 0) return;
    if (mw <= 0 || mh <= 0) throw ArgumentException("The displacement map is empty.");
    const Raster source = rgba;
    const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    for (int y = 0; y < h; ++y) {
        const int my = s.tile ? y % mh : static_cast<int>(static_cast<std::int64_t>(y) * mh / h);
        const std::uint8_t* mrow = map.row(my);
        std::uint8_t* out = rgba.row(y);
        for (int x = 0; x < w; ++x) {
            const int mx = s.tile ? x % mw : static_cast<int>(static_cast<std::int64_t>(x) * mw / w);
            const std::uint8_t* m = mrow + static_cast<std::size_t>(mx) * 4;
            // Mid-grey (128) keeps a pixel; the ends move it by the scale's
            // share of 128 pixels: red across, green down.
            const int dx = static_cast<int>(std::lround((m[0] - 128) * s.horizontal_scale / 100.0));
            const int dy = static_cast<int>(std::lround((m[1] - 128) * s.vertical_scale / 100.0));
            int sx = x + dx, sy = y + dy;
            if (s.wrap) {
                sx = wrap(sx, w), sy = wrap(sy, h);
            } else {
                sx = std::clamp(sx, 0, w - 1), sy = std::clamp(sy, 0, h - 1);
            }
            std::memcpy(out + static_cast<std::size_t>(x) * 4, source.row(sy) + static_cast<std::size_t>(sx) * 4, 4);
        }
    }
}

float SmartFilterMask::at(int x, int y) const {
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return outside;
    return levels[static_cast<std::size_t>(y - bounds.top) * static_cast<std::size_t>(bounds.width()) +
                  static_cast<std::size_t>(x - bounds.left)];
}

SmartFilterMask SmartFilterMask::over(const psd::Rect& area) const {
    if (!plane) return *this;
    SmartFilterMask out;
    out.outside = outside;
    const psd::Rect& r = plane->rect;
    const psd::Rect keep{std::max(r.top, area.top), std::max(r.left, area.left), std::min(r.bottom, area.bottom),
                         std::min(r.right, area.right)};
    if (keep.empty()) return out;
    // Rows are decoded whole, one at a time: a plane wider than the widest
    // document (300,000 pixels) is no filter mask's.
    if (r.width() > 300000) throw FormatException("The filter mask's plane is wider than any document.");
    const int depth = static_cast<int>(plane->depth);
    const psd::PlaneFormat format{r.width(), r.height(), depth};
    const std::unique_ptr<psd::ChannelRowReader> rows = psd::plane_rows(*plane, format);
    std::vector<std::uint8_t> row(format.row_bytes());
    const std::size_t w = static_cast<std::size_t>(keep.width());
    out.levels.resize(w * static_cast<std::size_t>(keep.height()));
    float* level = out.levels.data();
    for (std::int64_t y = keep.top; y < keep.bottom; ++y) {
        rows->read_rows(y - r.top, 1, row.data(), row.size());
        const std::size_t from = static_cast<std::size_t>(std::int64_t(keep.left) - r.left);
        for (std::size_t i = from; i < from + w; ++i) {
            if (depth == 8) {
                *level++ = row[i] / 255.0f;
            } else if (depth == 16) {
                std::uint16_t v;
                std::memcpy(&v, row.data() + 2 * i, 2);
                *level++ = v / 65535.0f;
            } else {
                float v;
                std::memcpy(&v, row.data() + 4 * i, 4);
                *level++ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
            }
        }
    }
    out.bounds = keep;
    return out;
}

std::optional<SmartFilterMask> smart_filter_mask_of(const psd::Document& document, const d::Descriptor& smart_object) {
    const d::Descriptor* fx = sf::Settings(smart_object, SK::SmartObject).object(SI::Filters);
    if (!fx) return std::nullopt;
    const sf::Settings style(*fx, SK::Style);
    if (!style.flag(SI::MaskEnabled)) return std::nullopt;
    const std::optional<std::string> placed = psd::placed_id_of(smart_object);
    if (!placed) return std::nullopt;
    const std::string& id = *placed;
    // The record of the placed layer keeps the unfiltered pixels and,
    // after them, the plane of its filter mask; only that plane is taken.
    for (const psd::TaggedBlock& b : document.global_blocks().items()) {
        if (b.key != psd::fourcc("FEid") && b.key != psd::fourcc("FXid")) continue;
        std::optional<psd::FilterEffectPlane> plane = psd::find_filter_effect_plane(b.data, id);
        if (!plane) continue;
        if (plane->depth != 8 && plane->depth != 16 && plane->depth != 32)
            throw FormatException("The filter mask has a depth of " + std::to_string(plane->depth) + " bits.");
        SmartFilterMask mask;
        mask.outside = style.flag(SI::MaskExtendWithWhite) ? 1.0f : 0.0f;
        if (plane->rect.width() > 0 && plane->rect.height() > 0)
            mask.plane = std::make_shared<const psd::FilterEffectPlane>(std::move(*plane));
        return mask;
    }
    return std::nullopt;
}

namespace {

// Mixes the filtered pixels with the ones before, the two aligned by
// their document positions, as a filter's fade does: the colour is the
// mode's B(Cb, Cs) where the pixels before have colour (by their alpha),
// the filtered colour itself where they are transparent; then the pixels
// before and that result are mixed by the opacity, premultiplied, alpha
// included. A filter replaces its input rather than lying over it as a
// layer over its backdrop, so at full weight the filtered pixel stands as
// it is, coverage and all (a blur's spread stays as soft as the blur made
// it). Each pixel is weighed further by `mask`. Dissolve takes the
// filtered pixel whole or not at all, where the noise at its position lies
// below the opacity: the layer compositor's rule, which keeps the pixel's
// own alpha and compares the noise with the opacity alone.
void blend_over(const imaging::Placed& before, imaging::Placed& after, BlendMode mode, double opacity,
                const SmartFilterMask* mask) {
    const bool separate = mode != BlendMode::Normal && mode != BlendMode::Dissolve;
    Raster& r = after.pixels;
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* row = r.row(y);
        const int by = y + after.top - before.top;
        for (int x = 0; x < r.width(); ++x) {
            const int dx = x + after.left, dy = y + after.top;
            double w =
                mode == BlendMode::Dissolve ? (composite::dissolve_noise(dx, dy) < opacity ? 1.0 : 0.0) : opacity;
            if (mask) w *= mask->at(dx, dy);
            if (w >= 1 && !separate) continue;
            const int bx = x + after.left - before.left;
            std::uint8_t b[4] = {0, 0, 0, 0};
            if (by >= 0 && by < before.pixels.height() && bx >= 0 && bx < before.pixels.width())
                std::memcpy(b, before.pixels.row(by) + static_cast<std::size_t>(bx) * 4, 4);
            std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            double s[3] = {double(p[0]), double(p[1]), double(p[2])};
            if (separate && b[3] > 0) {
                const composite::Rgb cb{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f};
                const composite::Rgb cs{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
                const composite::Rgb m = composite::blend_rgb(mode, cb, cs, composite::Precision::Bits8);
                const double ab = b[3] / 255.0;
                for (int c = 0; c < 3; ++c) s[c] = (1 - ab) * s[c] + ab * 255.0 * m[static_cast<std::size_t>(c)];
            }
            // Premultiplied mixing, so a transparent side lends no colour.
            const double a = b[3] + (p[3] - b[3]) * w;
            for (int c = 0; c < 3; ++c) {
                const double v = b[c] * b[3] + (s[c] * p[3] - b[c] * b[3]) * w;
                p[c] = static_cast<std::uint8_t>(a > 0 ? std::lround(std::clamp(v / a, 0.0, 255.0)) : 0);
            }
            p[3] = static_cast<std::uint8_t>(std::lround(a));
        }
    }
}

struct Planned {
    Step step;
    double opacity = 1;
    BlendMode mode = BlendMode::Normal;
};

// What one entry of a filter list does; with `grow_pixels` a blur widens
// the pixels by its reach, else every step keeps their size.
Planned plan_of(const d::Descriptor& f, bool grow_pixels) {
    const std::string name = name_of(f);
    const sf::Settings entry(f, SK::Entry);
    const sf::Settings blend = entry.part(SI::Blend, SK::Blend);
    // An opacity that is no finite number reads as the table's default.
    const double stored = blend.number(SI::Opacity);
    const double percent = std::isfinite(stored) ? stored : blend.row(SI::Opacity).number;
    const double opacity = std::clamp(percent / 100.0, 0.0, 1.0);
    const std::optional<BlendMode> mode = d::blend_mode_of_name(blend.enumeration(SI::Mode));
    if (!mode || !composite::has_blend_function(*mode))
        throw NotImplementedException("The smart filter '" + name + "' blends in a mode not drawn here.");
    const d::Descriptor* settings = entry.object(SI::Settings);
    const std::string cls = smart_filter_kind(f);
    const d::Descriptor none;
    const d::Descriptor& s = settings ? *settings : none;
    if (cls == sf::gaussian_blur && settings) {
        const double radius = sf::Settings(s, SK::GaussianBlur).number(SI::Radius);
        if (!(radius > 0 && radius <= 1000))
            throw FormatException("The smart filter '" + name + "' has a radius out of range.");
        return {[radius, grow_pixels](imaging::Placed& p) { blur_step(radius, grow_pixels, p); }, opacity, *mode};
    }
    if (cls == sf::curves && settings) {
        psd::CurvesBlock block = curves_of(s, name);
        return {[block](imaging::Placed& p) { curves_step(block, p); }, opacity, *mode};
    }
    if (cls == sf::sharpen) return {[](imaging::Placed& p) { sharpen_step(p); }, opacity, *mode};
    if (cls == sf::add_noise) {
        const NoiseSettings n = noise_settings_of(s);
        return {[n](imaging::Placed& p) { add_noise(p.pixels, p.left, p.top, n); }, opacity, *mode};
    }
    if (cls == sf::displace) {
        const DisplaceSettings ds = displace_settings_of(s);
        const sf::Settings read(s, SK::Displace);
        const d::Value* data = read.has(SI::MapData) ? s.find(read.row(SI::MapData).key) : nullptr;
        std::vector<std::uint8_t> linked;
        if (!data) {
            // A map that is not embedded is read from its path, on this
            // request to draw only.
            const d::Value* path = s.find(read.row(SI::MapPath).key);
            if (!path || path->type != d::type::text)
                throw InvalidOperationException("The smart filter '" + name + "' names no displacement map.");
            std::string p;
            for (char16_t c : path->plain_text()) p += c < 0x80 ? static_cast<char>(c) : '?';
            check_path(p);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(p, ec))
                throw FileNotFoundException("The displacement map '" + p + "' is not found.");
            linked = read_file(p);
        }
        const Raster map = displacement_map_of(data ? std::span<const std::uint8_t>(data->raw)
                                                    : std::span<const std::uint8_t>(linked));
        return {[ds, map](imaging::Placed& p) { displace(p.pixels, map, ds); }, opacity, *mode};
    }
    throw NotImplementedException("The smart filter '" + name + "' is not drawn by the engine.");
}

void run(const Planned& p, imaging::Placed& placed) {
    if (p.opacity >= 1 && p.mode == BlendMode::Normal) {
        p.step(placed);
        return;
    }
    const imaging::Placed before = placed;
    p.step(placed);
    blend_over(before, placed, p.mode, p.opacity, nullptr);
}

}  // namespace

std::string smart_filter_kind(const d::Descriptor& filter) {
    return sf::kind_of(filter);
}

void apply_smart_filters(const d::Descriptor& filter_fx, imaging::Placed& placed, const SmartFilterMask* mask) {
    const sf::Settings style(filter_fx, SK::Style);
    if (!style.flag(SI::Enabled)) return;
    const d::Value* list = style.list(SI::List);
    if (!list) return;
    // Every filter is understood before any pixel changes.
    std::vector<Planned> plan;
    for (const d::Value& entry : list->list) {
        if (!entry.object || !sf::Settings(*entry.object, SK::Entry).flag(SI::Enabled)) continue;
        plan.push_back(plan_of(*entry.object, true));
    }
    if (plan.empty()) return;
    // The mask weighs the filters' result as a whole against the contents.
    std::optional<imaging::Placed> unfiltered;
    if (mask) unfiltered = placed;
    for (const Planned& p : plan) run(p, placed);
    if (!unfiltered) return;
    // A stored plane is read over the filtered pixels alone.
    std::optional<SmartFilterMask> read;
    if (mask->plane) {
        const psd::Rect area{placed.top, placed.left, placed.top + placed.pixels.height(),
                             placed.left + placed.pixels.width()};
        mask = &read.emplace(mask->over(area));
    }
    blend_over(*unfiltered, placed, BlendMode::Normal, 1, mask);
}

void apply_smart_filter(const d::Descriptor& filter, Raster& rgba, int left, int top) {
    if (rgba.format() != PixelFormat::rgba8()) throw ArgumentException("Smart filters draw RGBA 8-bit pixels.");
    const Planned p = plan_of(filter, false);
    imaging::Placed placed{std::move(rgba), left, top};
    try {
        run(p, placed);
    } catch (...) {
        rgba = std::move(placed.pixels);
        throw;
    }
    rgba = std::move(placed.pixels);
}

void apply_smart_filter_to_mask(const d::Descriptor& filter, psd::Layer& layer) {
    const psd::Channel* channel = layer.channel(psd::channel_id::user_mask);
    if (!channel || !layer.mask()) throw InvalidOperationException("The layer has no user mask.");
    const psd::PlaneFormat format = channel->format();
    if (format.depth != 8) throw NotSupportedException("Only masks of 8-bit documents are filtered.");
    const int w = static_cast<int>(format.width), h = static_cast<int>(format.height);
    if (w <= 0 || h <= 0) return;
    const std::vector<std::uint8_t>& plane = channel->pixels();
    const std::size_t row_bytes = format.row_bytes();
    Raster rgba(w, h, PixelFormat::rgba8());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = rgba.row(y);
        const std::uint8_t* g = plane.data() + static_cast<std::size_t>(y) * row_bytes;
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = p[1] = p[2] = g[x];
            p[3] = 255;
        }
    }
    const psd::Rect& at = layer.mask()->bounds;
    apply_smart_filter(filter, rgba, at.left, at.top);
    std::vector<std::uint8_t> out(format.plane_bytes());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgba.row(y);
        std::uint8_t* g = out.data() + static_cast<std::size_t>(y) * row_bytes;
        for (int x = 0; x < w; ++x) g[x] = p[4 * x];
    }
    layer.set_channel(psd::channel_id::user_mask, format, std::move(out));
}

}  // namespace vemora::engine::image

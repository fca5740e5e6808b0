/*
 * Fills horizontal runs of device pixels with the colours of hatch, linear gradient, path gradient
 * and texture brushes. The gradient and texture constructors check their input and invert the
 * brush-to-device transform once, so that colors() can take each pixel centre back to brush space.
 * A gradient then reduces the point to a position t from 0 to 1, which colour stops or a blend
 * curve turn into a colour. A texture wraps the point to texels and either copies or filters them.
 * Colours are floating-point RGBA whose colour channels are not multiplied by alpha; a brush's
 * opacity scales alpha last.
 */
#include "vemora/engine/drawing/brush_paint.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vemora::engine::drawing {

namespace {

using Rows = std::array<std::uint8_t, 8>;

// The percentage styles set the pixels of an 8x8 ordered-dither matrix
// below a threshold, so each share is spread as evenly as it can be.
constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// The matrix holds each value from 0 to 63 once, so exactly `set` of the 64 pixels are lit:
// dither(16) lights 16, or 25 %. A larger count keeps the pixels of a smaller one and adds more.
// The highest bit is the leftmost pixel, the order HatchPaint::colors reads.
constexpr Rows dither(int set) {
    Rows rows{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kBayer[y][x] < set) rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
    return rows;
}

// The position in this table is the style number, since hatch_pattern indexes it directly: moving
// or inserting a row changes the pattern of the styles after it. Each entry lists its rows from y
// = 0 on, one byte per row.
constexpr std::array<Rows, kHatchStyleCount> kHatches = {{
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                       // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    dither(3),                                         // 5 %
    dither(6),                                         // 10 %
    dither(13),                                        // 20 %
    dither(16),                                        // 25 %
    dither(19),                                        // 30 %
    dither(26),                                        // 40 %
    dither(32),                                        // 50 %
    dither(38),                                        // 60 %
    dither(45),                                        // 70 %
    dither(48),                                        // 75 %
    dither(51),                                        // 80 %
    dither(58),                                        // 90 %
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},  // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},  // dark upward diagonal
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1},  // wide downward diagonal
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83},  // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // light vertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                    // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // narrow vertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},              // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},  // dark vertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},              // dark horizontal
    {0, 0, 0x88, 0x44, 0x22, 0x11, 0, 0},              // dashed downward diagonal
    {0, 0, 0x11, 0x22, 0x44, 0x88, 0, 0},              // dashed upward diagonal
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                    // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},  // dashed vertical
    {0x80, 0x10, 0x02, 0x20, 0x01, 0x08, 0x40, 0x04},  // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},  // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},  // zig zag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03},  // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},  // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},  // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},  // plaid
    {0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01},  // divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},  // dotted grid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},  // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},  // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},  // trellis
    {0x77, 0x98, 0xF8, 0xF8, 0x77, 0x89, 0x8F, 0x8F},  // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // small grid
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},  // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // large checker board
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80},  // outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},  // solid diamond
}};

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Texture positions from 2^52 on have no fraction left: farther ones paint
// nothing (and nearer ones stay whole numbers a long long holds). Tiled
// textures are shifted back within a period first.
constexpr double kFarTexel = 4503599627370496.0;

// f is not clamped, so a blend factor outside 0 to 1 extrapolates. Alpha is a coverage and not a
// gamma-encoded value, so it is interpolated directly in both modes.
Rgba mix(const Rgba& a, const Rgba& b, float f, bool linear) {
    Rgba out;
    for (int c = 0; c < 3; ++c) {
        if (linear) {
            // Interpolating in linear light gives brighter midpoints: halfway between black and
            // white comes out near 0.735 in sRGB instead of 0.5. The ends are clamped before
            // conversion; the direct branch below leaves them as they are.
            const float la = color::srgb_to_linear(clamp01(a[c])), lb = color::srgb_to_linear(clamp01(b[c]));
            out[c] = color::linear_to_srgb(la + (lb - la) * f);
        } else {
            out[c] = a[c] + (b[c] - a[c]) * f;
        }
    }
    out[3] = a[3] + (b[3] - a[3]) * f;
    return out;
}

// Index of the last position not above t (positions rising) and the share
// of the way to the next one.
template <class Positions>
std::pair<std::size_t, float> locate(const Positions& positions, float t) {
    const std::size_t n = positions.size();
    if (n == 0 || t <= positions.front()) return {0, 0.0f};
    // Handling both ends first guarantees that upper_bound finds an element after the first one,
    // so i and i + 1 are valid below. Callers must expect the last index here, which has no
    // successor.
    if (t >= positions.back()) return {n - 1, 0.0f};
    // With equal positions the last of them wins, which makes a hard colour edge: for positions 0,
    // 0.5, 0.5, 1 and t = 0.5 the result is index 2 with share 0, while a slightly smaller t still
    // approaches index 1.
    const auto it = std::upper_bound(positions.begin(), positions.end(), t);
    const std::size_t i = static_cast<std::size_t>(it - positions.begin()) - 1;
    const float span = positions[i + 1] - positions[i];
    return {i, span > 0 ? (t - positions[i]) / span : 0.0f};
}

Rgba stops_at(const ColorStops& stops, float t, bool linear) {
    if (stops.colors.empty()) return {0, 0, 0, 0};
    // Colours and positions are paired up to the shorter list and the surplus is ignored. With
    // fewer than two pairs there is nothing to interpolate, so the first colour fills everything.
    const std::size_t n = std::min(stops.colors.size(), stops.positions.size());
    if (n < 2) return stops.colors.front();
    // The copy is cut to the paired length so that locate takes its end from the last position
    // that has a colour.
    std::vector<float> positions(stops.positions.begin(), stops.positions.begin() + static_cast<std::ptrdiff_t>(n));
    const auto [i, f] = locate(positions, t);
    if (i + 1 >= n) return stops.colors[n - 1];
    return mix(stops.colors[i], stops.colors[i + 1], f, linear);
}

// The wrapped position of an unbounded one along a repeat of length 1.
float wrap_unit(double t, bool flip) {
    // Infinite and NaN positions have no period, so they fall on the start of the repeat.
    if (!std::isfinite(t)) return 0.0f;
    const double period = std::floor(t);
    double f = t - period;
    // Odd periods run backwards, negative ones included: 1.25 gives 0.75 and -0.25, in period -1
    // with fraction 0.75, gives 0.25. A flipped whole number gives exactly 1, so the result is not
    // strictly below 1.
    if (flip && (static_cast<long long>(period) & 1)) f = 1.0 - f;
    return static_cast<float>(f);
}

// Zero when the vectors are parallel or one has no length; the sign tells on which side of a the
// vector b lies.
double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

// Maps a coordinate into [0, size) by the wrap: false when Clamp leaves it
// outside.
bool wrap_coord(double& v, double origin, double size, bool tile, bool flip) {
    // A range without extent cannot be divided into periods, so it is refused in tiled mode as
    // well.
    if (size <= 0) return false;
    const double u = (v - origin) / size;
    if (!tile) {
        if (u < 0 || u >= 1) return false;
        return true;
    }
    // The result stays relative to the origin: with origin 10 and size 4, the coordinate 15 is at
    // u = 1.25 and becomes 11, or 13 when flipped.
    v = origin + wrap_unit(u, flip) * size;
    return true;
}

}  // namespace

// The reference points into a constant table and stays valid for the whole run. HatchPaint calls
// this in its initialiser list, so a bad style throws before a paint exists.
const std::array<std::uint8_t, 8>& hatch_pattern(int style) {
    if (style < 0 || style >= kHatchStyleCount)
        throw ArgumentException("Hatch style " + std::to_string(style) + " is not one of the 53 styles.");
    return kHatches[static_cast<std::size_t>(style)];
}

HatchPaint::HatchPaint(int style, Rgba foreground, Rgba background)
    : rows_(hatch_pattern(style)), fg_(foreground), bg_(background) {}

// The pattern is anchored to device pixel (0, 0) and ignores any transform, so neighbouring runs
// join without a seam. Masking with 7 also wraps negative coordinates properly: -1 gives 7, the
// last row or column.
void HatchPaint::colors(int x, int y, int count, Rgba* out) const {
    const std::uint8_t row = rows_[static_cast<std::size_t>(y & 7)];
    for (int i = 0; i < count; ++i) out[i] = (row & (0x80 >> ((x + i) & 7))) ? fg_ : bg_;
}

// Without any pairs the curve is the identity, and a single pair is a constant. Otherwise factors
// are interpolated between positions: for positions 0, 0.5, 1 and factors 0, 1, 0, t = 0.25 gives
// 0.5.
float BlendCurve::at(float t) const {
    const std::size_t n = std::min(factors.size(), positions.size());
    if (n == 0) return t;
    if (n == 1) return factors.front();
    std::vector<float> p(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n));
    const auto [i, f] = locate(p, t);
    if (i + 1 >= n) return factors[n - 1];
    return factors[i] + (factors[i + 1] - factors[i]) * f;
}

BlendCurve sigma_bell_blend(float focus, float scale) {
    // The conditions are written as negated ranges so that NaN, which fails every comparison, is
    // rejected too.
    if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1))
        throw ArgumentException("Focus and scale must lie between 0 and 1.");
    // Each side of the focus rises along a normal distribution's integral
    // over +-2 standard deviations, stretched to its own length.
    constexpr int kSide = 128;
    // Maps u from 0 to 1 onto -2 to 2 standard deviations. The integral there does not start at 0
    // or end at 1, so subtracting lo and dividing by the span makes the rise run exactly from 0
    // through 0.5 to 1.
    const auto rise = [](double u) {
        const double lo = std::erf(-2.0 / std::sqrt(2.0)), hi = std::erf(2.0 / std::sqrt(2.0));
        return (std::erf((u * 4.0 - 2.0) / std::sqrt(2.0)) - lo) / (hi - lo);
    };
    BlendCurve curve;
    if (focus > 0) {
        for (int i = 0; i <= kSide; ++i) {
            const double u = static_cast<double>(i) / kSide;
            curve.positions.push_back(static_cast<float>(u * focus));
            curve.factors.push_back(static_cast<float>(rise(u) * scale));
        }
    }
    if (focus < 1) {
        // The first side already ends with the peak at the focus, so the second starts one step
        // later to avoid a duplicate position: 129 + 128 = 257 points for an inner focus. With
        // focus 0 there is no first side and the peak itself must be added here.
        for (int i = focus > 0 ? 1 : 0; i <= kSide; ++i) {
            const double u = static_cast<double>(i) / kSide;
            curve.positions.push_back(static_cast<float>(focus + u * (1.0 - focus)));
            curve.factors.push_back(static_cast<float>(rise(1.0 - u) * scale));
        }
    }
    return curve;
}

// Rises from 0 to scale at the focus and falls back to 0: focus 0.5 and scale 1 give positions 0,
// 0.5, 1 with factors 0, 1, 0. A focus at either end drops the point that would share its
// position, so the curve starts or ends at scale.
BlendCurve triangular_blend(float focus, float scale) {
    if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1))
        throw ArgumentException("Focus and scale must lie between 0 and 1.");
    BlendCurve curve;
    if (focus > 0) {
        curve.positions.push_back(0);
        curve.factors.push_back(0);
    }
    curve.positions.push_back(focus);
    curve.factors.push_back(scale);
    if (focus < 1) {
        curve.positions.push_back(1);
        curve.factors.push_back(0);
    }
    return curve;
}

// Colour stops, when there are any, take precedence over start, end and blend. Otherwise the blend
// curve reshapes t before it mixes the two colours.
Rgba Ramp::at(float t) const {
    t = clamp01(t);
    Rgba c = stops && !stops->colors.empty() ? stops_at(*stops, t, gamma_correct)
                                             : mix(start, end, blend ? blend->at(t) : t, gamma_correct);
    c[3] *= opacity;
    return c;
}

LinearGeometry linear_from_points(Vec2 p1, Vec2 p2) {
    return {p1, p2};
}

// Places the gradient line through the rectangle's centre, just long enough that the extreme
// corners along the direction get t = 0 and t = 1. For a 100 x 50 rectangle at the origin and 45
// degrees, unscaled, it runs from (12.5, -12.5) to (87.5, 62.5), so its ends may lie outside the
// rectangle.
LinearGeometry linear_from_rectangle(double x, double y, double width, double height, double angle,
                                     bool angle_scalable) {
    if (!(width > 0) || !(height > 0)) throw ArgumentException("The gradient's rectangle is empty.");
    const double r = angle * M_PI / 180.0;
    Vec2 d{std::cos(r), std::sin(r)};
    // In the rectangle's proportions the direction of the unit square's
    // gradient turns with the stretch: its iso-lines stay corner to corner.
    if (angle_scalable) d = {d.x / width, d.y / height};
    // The scaled direction no longer has length 1, so differences between projections must be
    // divided by its squared length to become multiples of d.
    const double len2 = d.x * d.x + d.y * d.y;
    const Vec2 corners[4] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    double lo = INFINITY, hi = -INFINITY;
    for (const Vec2& c : corners) {
        const double p = c.x * d.x + c.y * d.y;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    // Points on the line through the centre along d at the projections lo, hi.
    const Vec2 centre{x + width / 2, y + height / 2};
    // With a scalable 45 degrees on a 100 x 50 rectangle, the corners (100, 0) and (0, 50) have
    // the same projection as the centre and therefore both get t = 0.5.
    const double pc = centre.x * d.x + centre.y * d.y;
    const auto at = [&](double p) { return Vec2{centre.x + d.x * (p - pc) / len2, centre.y + d.y * (p - pc) / len2}; };
    return {at(lo), at(hi)};
}

// Reduces the line and the inverse transform to t = a_ * x + b_ * y + c_, so a pixel needs no
// separate transform. The squared length is a divisor, so coinciding points must be refused first.
LinearGradientPaint::LinearGradientPaint(LinearGeometry line, Ramp ramp, WrapMode wrap, const Affine& to_device)
    : ramp_(std::move(ramp)), wrap_(wrap) {
    const Vec2 v = sub(line.to, line.from);
    const double len2 = v.x * v.x + v.y * v.y;
    if (!(len2 > 0)) throw ArgumentException("The gradient's two points are the same.");
    // t(p) = dot(p - from, v) / |v|^2 in brush space, taken to device space
    // through the inverse transform.
    const Affine inv = to_device.inverse();
    const double ka = v.x / len2, kb = v.y / len2, kc = -(line.from.x * v.x + line.from.y * v.y) / len2;
    // Substitutes bx = m11 * x + m21 * y + dx and by = m12 * x + m22 * y + dy into ka * bx + kb *
    // by + kc and collects the factors of x, y and 1. This has to follow the same layout as
    // Affine::apply.
    a_ = ka * inv.m11 + kb * inv.m12;
    b_ = ka * inv.m21 + kb * inv.m22;
    c_ = ka * inv.dx + kb * inv.dy + kc;
}

// A linear gradient has one axis, so only the modes that flip in x mirror it; TileFlipY repeats it
// plainly. At t = 1.25, Clamp gives 1, the x-flipping modes give 0.75 and the others 0.25.
float LinearGradientPaint::position(Vec2 device) const {
    const double t = a_ * device.x + b_ * device.y + c_;
    switch (wrap_) {
        case WrapMode::Clamp:
            return clamp01(static_cast<float>(t));
        case WrapMode::TileFlipX:
        case WrapMode::TileFlipXY:
            return wrap_unit(t, true);
        default:
            return wrap_unit(t, false);
    }
}

void LinearGradientPaint::colors(int x, int y, int count, Rgba* out) const {
    // Adding 0.5 samples at the pixel's centre rather than its corner.
    for (int i = 0; i < count; ++i) out[i] = ramp_.at(position({x + i + 0.5, y + 0.5}));
}

// Uses the cross products of successive corners, closing the polygon with the modulo. `area` is
// twice the signed area, so the usual divisor of six areas becomes 3 * area, and the sign of the
// winding cancels out. For the unit square the sums are area = 2 and cx = 3, giving 0.5.
Vec2 polygon_centroid(const std::vector<Vec2>& points) {
    if (points.empty()) return {0, 0};
    double area = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % points.size()];
        const double c = cross(a, b);
        area += c;
        cx += (a.x + b.x) * c;
        cy += (a.y + b.y) * c;
    }
    // Collinear points, a single point or loops that cancel out enclose no net area to divide by,
    // so the mean of the points stands in.
    if (std::fabs(area) < 1e-12) {
        Vec2 m{0, 0};
        for (const Vec2& p : points) m = {m.x + p.x, m.y + p.y};
        return {m.x / points.size(), m.y / points.size()};
    }
    return {cx / (3 * area), cy / (3 * area)};
}

// Besides inverting the transform, this records the boundary's bounding box, which colors() uses
// as the tile to repeat.
PathGradientPaint::PathGradientPaint(PathGradient gradient, WrapMode wrap, const Affine& to_device)
    : g_(std::move(gradient)), wrap_(wrap), to_brush_(to_device.inverse()) {
    if (g_.boundary.size() < 2) throw ArgumentException("A path gradient needs at least two boundary points.");
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (const Vec2& p : g_.boundary) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    left_ = l;
    top_ = t;
    width_ = r - l;
    height_ = b - t;
}

// Takes a point in brush space. With a from the centre to an edge's start, e along the edge and q
// from the centre to p, it solves q = s * (a + u * e): crossing with e gives s, crossing with a
// gives s * u. So s is 0 at the centre, 1 on the boundary and above 1 outside.
Rgba PathGradientPaint::at(Vec2 p) const {
    const std::size_t n = g_.boundary.size();
    const Vec2 q = sub(p, g_.center);
    // The boundary edge that the ray from the centre through p meets first,
    // and where: p = centre + s * (hit - centre), u along the edge.
    double best_s = -1, best_u = 0;
    std::size_t best = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = sub(g_.boundary[i], g_.center);
        const Vec2 e = sub(g_.boundary[(i + 1) % n], g_.boundary[i]);
        const double det = cross(a, e);
        // An edge in line with the centre, or without length, has no single crossing with the ray.
        if (std::fabs(det) < 1e-12) continue;
        const double s = cross(q, e) / det;
        const double v = cross(a, q) / det;
        // A negative s means the edge is crossed on the other side of the centre, not on the ray
        // through p.
        if (s < 0) continue;
        const double u = s > 0 ? v / s : 0;
        // The tolerance keeps a ray through a corner from slipping between its two edges by
        // rounding; the accepted value is clamped back to the edge below.
        if (u < -1e-9 || u > 1 + 1e-9) continue;
        // s is the distance to p divided by the distance to the hit, so the largest s belongs to
        // the nearest crossing. This matters where a concave boundary is crossed several times.
        if (s > best_s) {
            best_s = s;
            best_u = std::clamp(u, 0.0, 1.0);
            best = i;
        }
    }
    if (best_s < 0) {
        // Only the centre itself meets no edge.
        if (q.x == 0 && q.y == 0)
            best_s = 0;
        else
            return {0, 0, 0, 0};
    }
    // Points beyond the boundary stay transparent. The small margin admits points on the boundary
    // itself, and the later min() brings them back to 1.
    if (best_s > 1 + 1e-9) return {0, 0, 0, 0};
    // Colour i belongs to boundary point i. A list that is too short repeats its last colour, and
    // an empty one means opaque white.
    const auto surround = [&](std::size_t i) -> Rgba {
        if (g_.surround.empty()) return {1, 1, 1, 1};
        return g_.surround[std::min(i, g_.surround.size() - 1)];
    };
    // Distance from the boundary (0) to the centre (1), the focus part
    // holding the centre colour.
    float t = static_cast<float>(1.0 - std::min(best_s, 1.0));
    if (g_.focus_x > 0 || g_.focus_y > 0) {
        const Vec2 a = sub(g_.boundary[best], g_.center);
        const Vec2 e = sub(g_.boundary[(best + 1) % n], g_.boundary[best]);
        const Vec2 hit{a.x + e.x * best_u, a.y + e.y * best_u};
        const double len = std::hypot(hit.x, hit.y);
        // The focus scales x and y separately, so its share of the way to the boundary depends on
        // the direction of the hit.
        const double focus = len > 0 ? std::hypot(hit.x * g_.focus_x, hit.y * g_.focus_y) / len : 0;
        const double s = std::min(best_s, 1.0);
        // Inside the focus t stays at 1 and outside it falls to 0 at the boundary: with a focus of
        // 0.2 both ways, s = 0.6 gives 0.4 / 0.8 = 0.5. A focus reaching the boundary would divide
        // by zero, so it is entirely centre colour.
        t = focus >= 1 ? 1.0f : static_cast<float>(std::clamp((1.0 - s) / (1.0 - focus), 0.0, 1.0));
    }
    Rgba c;
    // Stops run from the boundary to the centre and replace the surround colours, the centre
    // colour and the blend altogether.
    if (g_.stops && !g_.stops->colors.empty()) {
        c = stops_at(*g_.stops, t, g_.gamma_correct);
    } else {
        // Two mixes in turn: first along the edge between the colours of its end points, then from
        // there towards the centre.
        const Rgba edge = mix(surround(best), surround((best + 1) % n), static_cast<float>(best_u), g_.gamma_correct);
        c = mix(edge, g_.center_color, g_.blend ? g_.blend->at(t) : t, g_.gamma_correct);
    }
    c[3] *= g_.opacity;
    return c;
}

void PathGradientPaint::colors(int x, int y, int count, Rgba* out) const {
    const bool tile = wrap_ != WrapMode::Clamp;
    const bool flip_x = wrap_ == WrapMode::TileFlipX || wrap_ == WrapMode::TileFlipXY;
    const bool flip_y = wrap_ == WrapMode::TileFlipY || wrap_ == WrapMode::TileFlipXY;
    for (int i = 0; i < count; ++i) {
        Vec2 p = to_brush_.apply({x + i + 0.5, y + 0.5});
        // wrap_coord moves p into the base tile in place and fails here only if the bounding box
        // has no width or no height. Without tiling no box test is needed, since at() already
        // leaves points outside the shape transparent.
        if (tile && !(wrap_coord(p.x, left_, width_, true, flip_x) && wrap_coord(p.y, top_, height_, true, flip_y))) {
            out[i] = {0, 0, 0, 0};
            continue;
        }
        out[i] = at(p);
    }
}

// Converts bytes to floats from 0 to 1, for example 51 to 0.2, and makes pixels without an alpha
// channel opaque. Other colour models and sample types are refused because the loop reads bytes in
// RGB order.
TextureImage texture_from_raster(const Raster& raster) {
    const PixelFormat f = raster.format();
    if (f.model != ColorModel::RGB || f.type != SampleType::UInt8)
        throw NotSupportedException("Textures need 8-bit RGB or RGBA pixels.");
    TextureImage image;
    image.width = raster.width();
    image.height = raster.height();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const std::size_t px = f.pixel_size();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = raster.row(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* s = row + static_cast<std::size_t>(x) * px;
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f,
                                                                           f.alpha ? s[3] / 255.0f : 1.0f};
        }
    }
    return image;
}

// Keeps the overlap of the rectangle and the image. The right and bottom edges are counted from
// the requested origin, not the clamped one: x = -3 with width 10 keeps columns 0 to 6.
TextureImage crop_texture(const TextureImage& image, int x, int y, int width, int height) {
    const int l = std::max(0, x), t = std::max(0, y);
    const auto edge = [](int from, int size, int end) {
        // The sum is made in long long so that a large origin plus a large size cannot overflow
        // before it is limited. A negative size counts as 0, which leaves an empty overlap and
        // throws.
        return static_cast<int>(std::min<long long>(end, static_cast<long long>(from) + std::max(0, size)));
    };
    const int r = edge(x, width, image.width), b = edge(y, height, image.height);
    if (r <= l || b <= t) throw ArgumentException("The texture's rectangle lies outside the image.");
    TextureImage out;
    out.width = r - l;
    out.height = b - t;
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int yy = t; yy < b; ++yy)
        for (int xx = l; xx < r; ++xx) out.pixels.push_back(image.at(xx, yy));
    return out;
}

// Multiplies each pixel, as a row vector with a fifth component of 1, by a 5x5 matrix stored row
// by row. The last row is thus an offset in units of the full channel range, and the fifth column
// is not read.
void apply_color_matrix(TextureImage& image, const std::array<float, 25>& m) {
    for (Rgba& p : image.pixels) {
        // Results are gathered separately because every output channel needs all four original
        // values.
        Rgba o;
        for (int c = 0; c < 4; ++c)
            o[c] = clamp01(p[0] * m[0 * 5 + c] + p[1] * m[1 * 5 + c] + p[2] * m[2 * 5 + c] + p[3] * m[3 * 5 + c] +
                           m[4 * 5 + c]);
        p = o;
    }
}

TexturePaint::TexturePaint(TextureImage image, WrapMode wrap, const Affine& to_device, float opacity)
    : image_(std::move(image)), wrap_(wrap), to_brush_(to_device.inverse()), opacity_(opacity) {
    if (image_.width <= 0 || image_.height <= 0) throw ArgumentException("The texture has no pixels.");
    // Tiles repeat every texture width (twice that where alternate tiles
    // are flipped) and height: a shift by whole periods shows the same
    // pixels, so a far one is taken back to the first period, where the
    // positions keep their fractions. (fmod is exact.)
    if (wrap_ != WrapMode::Clamp) {
        const bool flip_x = wrap_ == WrapMode::TileFlipX || wrap_ == WrapMode::TileFlipXY;
        const bool flip_y = wrap_ == WrapMode::TileFlipY || wrap_ == WrapMode::TileFlipXY;
        // With a width of 10 an offset of 35 becomes 5, or 15 when x is flipped, where the period
        // is 20. fmod keeps the sign, so the offset may stay negative; texel() handles that.
        to_brush_.dx = std::fmod(to_brush_.dx, static_cast<double>(image_.width) * (flip_x ? 2 : 1));
        to_brush_.dy = std::fmod(to_brush_.dy, static_cast<double>(image_.height) * (flip_y ? 2 : 1));
    }
    // A whole-pixel shift needs no filtering: copy texels exactly.
    const Affine& m = to_brush_;
    // Here pixel centres fall exactly on texel centres, where filtering would give one texel the
    // full weight. The size limit keeps the casts to long long in range; a farther shift goes
    // through the filtering path, which paints nothing there.
    if (m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == std::floor(m.dx) && m.dy == std::floor(m.dy) &&
        std::abs(m.dx) < kFarTexel && std::abs(m.dy) < kFarTexel) {
        pixel_aligned_ = true;
        shift_x_ = static_cast<long long>(m.dx);
        shift_y_ = static_cast<long long>(m.dy);
    }
}

// Finds the texel for an unbounded texel position. tx and ty are meaningful only when this returns
// true: without tiling a value is stored before its range is known, and ty is not set when x
// already fails.
bool TexturePaint::texel(long long x, long long y, int& tx, int& ty) const {
    const bool tile = wrap_ != WrapMode::Clamp;
    const bool flip_x = wrap_ == WrapMode::TileFlipX || wrap_ == WrapMode::TileFlipXY;
    const bool flip_y = wrap_ == WrapMode::TileFlipY || wrap_ == WrapMode::TileFlipXY;
    const auto one = [&](long long v, int size, bool flip, int& t) {
        if (!tile) {
            t = static_cast<int>(v);
            return v >= 0 && v < size;
        }
        // Division rounds towards zero, so negative positions need this form to round down: with
        // size 10, -1 and -10 are in period -1 and -11 is in period -2. Position -1 then becomes
        // texel 9, or 0 when flipped.
        const long long period = v >= 0 ? v / size : -((-v - 1) / size) - 1;
        long long f = v - period * size;
        if (flip && (period & 1)) f = size - 1 - f;
        t = static_cast<int>(f);
        return true;
    };
    return one(x, image_.width, flip_x, tx) && one(y, image_.height, flip_y, ty);
}

void TexturePaint::colors(int x, int y, int count, Rgba* out) const {
    const auto fetch = [&](long long bx, long long by) -> Rgba {
        int tx = 0, ty = 0;
        if (!texel(bx, by, tx, ty)) return {0, 0, 0, 0};
        return image_.at(tx, ty);
    };
    for (int i = 0; i < count; ++i) {
        Rgba c;
        if (pixel_aligned_) {
            c = fetch(static_cast<long long>(x) + i + shift_x_, static_cast<long long>(y) + shift_y_);
        } else {
            // Bilinear between the four texels around the point, their
            // colours weighted by alpha so transparent texels do not darken.
            const Vec2 p = to_brush_.apply({x + i + 0.5, y + 0.5});
            // Texel centres lie at half positions, so subtracting 0.5 makes floor pick the texel
            // before the point: 3.75 becomes 3.25, which weights texel 3 by 0.75 and texel 4 by
            // 0.25.
            const double fx = p.x - 0.5, fy = p.y - 0.5;
            // The negated test also catches NaN, and it has to precede the casts to long long.
            if (!(std::abs(fx) < kFarTexel && std::abs(fy) < kFarTexel)) {
                out[i] = {0, 0, 0, 0};  // beyond where a position keeps its fraction
                continue;
            }
            const long long x0 = static_cast<long long>(std::floor(fx)), y0 = static_cast<long long>(std::floor(fy));
            const float wx = static_cast<float>(fx - x0), wy = static_cast<float>(fy - y0);
            // Each neighbour is wrapped on its own, so tiles blend across their seams. Without
            // tiling, neighbours outside the image are transparent and its border fades out.
            const Rgba s[4] = {fetch(x0, y0), fetch(x0 + 1, y0), fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1)};
            const float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                const float wa = w[k] * s[k][3];
                a += wa;
                r += s[k][0] * wa;
                g += s[k][1] * wa;
                b += s[k][2] * wa;
            }
            // Dividing by the summed alpha undoes the weighting: equal parts of opaque red and a
            // transparent texel give full red at alpha 0.5. With no alpha at all there is no
            // colour to recover.
            c = a > 0 ? Rgba{r / a, g / a, b / a, a} : Rgba{0, 0, 0, 0};
        }
        c[3] *= opacity_;
        out[i] = c;
    }
}

}  // namespace vemora::engine::drawing

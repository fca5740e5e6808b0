#include "vemora/engine/psd/warp.hpp"

#include "vemora/engine/error.hpp"

#include "drawing/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd::warp {

namespace d = descriptor;

namespace {

struct StyleName {
    Style style;
    const char* name;
};

constexpr StyleName kStyles[] = {
    {Style::None, "warpNone"},         {Style::Custom, "warpCustom"},     {Style::Arc, "warpArc"},
    {Style::ArcUpper, "warpArcUpper"}, {Style::ArcLower, "warpArcLower"}, {Style::Arch, "warpArch"},
    {Style::Bulge, "warpBulge"},       {Style::Flag, "warpFlag"},         {Style::Fish, "warpFish"},
    {Style::Rise, "warpRise"},         {Style::Wave, "warpWave"},         {Style::Twist, "warpTwist"},
    {Style::Squeeze, "warpSqueeze"},   {Style::Inflate, "warpInflate"},
};

constexpr FourCC kPixels = fourcc("#Pxl");

double number_of(const d::Descriptor& warp, std::string_view key) {
    const d::Value* v = warp.find(key);
    if (!v) return 0;
    return v->as_number().value_or(0);
}

void set_number(d::Descriptor& warp, const char* key, double value) {
    warp.set(d::Identifier::string(key), d::Value::of_double(value));
}

}  // namespace

std::string style_name(const d::Descriptor& warp) {
    const d::Value* v = warp.find("warpStyle");
    if (!v || v->type != d::type::enumerated) return "warpNone";
    return v->id2.text;
}

std::optional<Style> style(const d::Descriptor& warp) {
    const std::string name = style_name(warp);
    for (const StyleName& s : kStyles)
        if (name == s.name) return s.style;
    return std::nullopt;
}

void set_style(d::Descriptor& warp, Style style) {
    for (const StyleName& s : kStyles)
        if (s.style == style) {
            warp.set(d::Identifier::string("warpStyle"),
                     d::Value::of_enum(d::Identifier::string("warpStyle"), d::Identifier::string(s.name)));
            return;
        }
    throw ArgumentOutOfRangeException("Unknown warp style " + std::to_string(static_cast<int>(style)) + ".");
}

double value(const d::Descriptor& warp) {
    return number_of(warp, "warpValue");
}
void set_value(d::Descriptor& warp, double v) {
    set_number(warp, "warpValue", v);
}
double perspective(const d::Descriptor& warp) {
    return number_of(warp, "warpPerspective");
}
void set_perspective(d::Descriptor& warp, double v) {
    set_number(warp, "warpPerspective", v);
}
double perspective_other(const d::Descriptor& warp) {
    return number_of(warp, "warpPerspectiveOther");
}
void set_perspective_other(d::Descriptor& warp, double v) {
    set_number(warp, "warpPerspectiveOther", v);
}

Rotate rotate(const d::Descriptor& warp) {
    const d::Value* v = warp.find("warpRotate");
    return v && v->type == d::type::enumerated && v->id2.text == "Vrtc" ? Rotate::Vertical : Rotate::Horizontal;
}

void set_rotate(d::Descriptor& warp, Rotate r) {
    warp.set(d::Identifier::string("warpRotate"), d::Value::of_enum("Ornt", r == Rotate::Vertical ? "Vrtc" : "Hrzn"));
}

std::optional<Bounds> bounds(const d::Descriptor& warp) {
    const d::Descriptor* b = warp.object("bounds");
    if (!b) return std::nullopt;
    return Bounds{b->number("Top ", 0), b->number("Left", 0), b->number("Btom", 0), b->number("Rght", 0)};
}

void set_bounds(d::Descriptor& warp, const Bounds& bounds) {
    d::Descriptor* b = warp.object("bounds");
    if (!b) {
        d::Descriptor fresh;
        fresh.class_id = d::Identifier::string("classFloatRect");
        warp.set(d::Identifier::string("bounds"), d::Value::of_object(std::move(fresh)));
        b = warp.object("bounds");
    }
    b->set("Top ", d::Value::of_unit_float(kPixels, bounds.top));
    b->set("Left", d::Value::of_unit_float(kPixels, bounds.left));
    b->set("Btom", d::Value::of_unit_float(kPixels, bounds.bottom));
    b->set("Rght", d::Value::of_unit_float(kPixels, bounds.right));
}

int u_order(const d::Descriptor& warp) {
    return drawing::detail::saturate_to_int32(warp.number("uOrder", 4));
}
int v_order(const d::Descriptor& warp) {
    return drawing::detail::saturate_to_int32(warp.number("vOrder", 4));
}

std::vector<drawing::Vec2> mesh_points(const d::Descriptor& warp) {
    std::vector<drawing::Vec2> points;
    const d::Descriptor* custom = warp.object("customEnvelopeWarp");
    const d::Descriptor* mesh = custom ? custom->object("meshPoints") : nullptr;
    if (!mesh) return points;
    const d::Value* h = mesh->find("Hrzn");
    const d::Value* v = mesh->find("Vrtc");
    if (!h || !v) return points;
    if (h->numbers.size() != v->numbers.size())
        throw FormatException("The warp's mesh has " + std::to_string(h->numbers.size()) + " horizontal and " +
                              std::to_string(v->numbers.size()) + " vertical coordinates.");
    points.reserve(h->numbers.size());
    for (std::size_t i = 0; i < h->numbers.size(); ++i) points.push_back({h->numbers[i], v->numbers[i]});
    return points;
}

void set_mesh_points(d::Descriptor& warp, const std::vector<drawing::Vec2>& points) {
    d::Descriptor* custom = warp.object("customEnvelopeWarp");
    if (!custom) {
        d::Descriptor fresh;
        fresh.class_id = d::Identifier::string("customEnvelopeWarp");
        warp.set(d::Identifier::string("customEnvelopeWarp"), d::Value::of_object(std::move(fresh)));
        custom = warp.object("customEnvelopeWarp");
    }
    d::Value* mesh = custom->find("meshPoints");
    if (!mesh || mesh->type != d::type::object_array || !mesh->object) {
        d::Value fresh;
        fresh.type = d::type::object_array;
        d::Descriptor body;
        body.class_id = d::Identifier::string("rationalPoint");
        fresh.object = std::make_shared<d::Descriptor>(std::move(body));
        mesh = &custom->set(d::Identifier::string("meshPoints"), std::move(fresh));
    }
    // The array's count is the number of points it holds.
    mesh->version = static_cast<std::uint32_t>(points.size());
    d::Value h, v;
    h.type = v.type = d::type::unit_floats;
    h.unit = v.unit = kPixels;
    for (const drawing::Vec2& p : points) {
        h.numbers.push_back(p.x);
        v.numbers.push_back(p.y);
    }
    mesh->object->set("Hrzn", std::move(h));
    mesh->object->set("Vrtc", std::move(v));
}

d::Descriptor make(Style s, const Bounds& b, const std::vector<drawing::Vec2>& points) {
    d::Descriptor warp;
    warp.class_id = "warp";
    set_style(warp, s);
    set_value(warp, 0);
    set_perspective(warp, 0);
    set_perspective_other(warp, 0);
    set_rotate(warp, Rotate::Horizontal);
    set_bounds(warp, b);
    warp.set(d::Identifier::string("uOrder"), d::Value::of_integer(4));
    warp.set(d::Identifier::string("vOrder"), d::Value::of_integer(4));
    if (!points.empty()) set_mesh_points(warp, points);
    return warp;
}

bool is_identity(const d::Descriptor& warp) {
    const std::optional<Style> s = style(warp);
    if (s == Style::None) return true;
    if (s == Style::Custom) return false;
    return value(warp) == 0 && perspective(warp) == 0 && perspective_other(warp) == 0;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The bends are arcs of circles: a bend of b turns the bowed edges
// through b half turns (100% bows them into half circles), their ends
// staying where they were. Each arc is the one cubic the patch can hold:
// its ends, and its handles along the circle's tangents there.

// The point at u (0 to 1; beyond, the cubic runs on) of that cubic for an
// arc of `turn` radians about the origin of a unit circle, from angle
// -turn / 2 to turn / 2 measured from straight up: across, and up.
drawing::Vec2 unit_arc(double u, double turn) {
    const double a = turn / 2, k = 4.0 / 3 * std::tan(turn / 4);
    const drawing::Vec2 p0{-std::sin(a), std::cos(a)}, p3{std::sin(a), std::cos(a)};
    const drawing::Vec2 p1{p0.x + k * std::cos(a), p0.y + k * std::sin(a)};
    const drawing::Vec2 p2{p3.x - k * std::cos(a), p3.y + k * std::sin(a)};
    const double r = 1 - u, b0 = r * r * r, b1 = 3 * u * r * r, b2 = 3 * u * u * r, b3 = u * u * u;
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

// Where parameter u falls on a w-wide edge bowed into an arc through its
// ends, turned by `turn` radians (the sign says the side): x along the
// edge, and how far the point stands off the straight edge (towards -y
// for a positive turn).
drawing::Vec2 bowed(double u, double w, double turn) {
    const double a = std::abs(turn);
    if (a < 1e-9) return {u * w, 0};
    const double r = (w / 2) / std::sin(a / 2);
    const drawing::Vec2 p = unit_arc(u, a);
    const double off = r * (p.y - std::cos(a / 2));
    return {w / 2 + r * p.x, turn < 0 ? -off : off};
}

// The arc: the bottom edge bowed up through its corners (they stay), the
// rows arcs about its centre, the columns its radii, the frame as thick
// as it was high; a negative bend the same upside down, on the top edge.
drawing::Vec2 arc_point(double u, double v, double w, double h, double bend) {
    const double turn = std::abs(bend) * kPi;
    if (turn < 1e-9) return {u * w, v * h};
    const bool down = bend < 0;
    const double along = down ? v : 1 - v;  // up from the edge that keeps its corners
    const double inner = (w / 2) / std::sin(turn / 2);
    const double r = inner + along * h;
    const drawing::Vec2 p = unit_arc(u, turn);
    const double rise = r * p.y - inner * std::cos(turn / 2);  // above the corners
    return {w / 2 + r * p.x, down ? rise : h - rise};
}

// Where a style carries the point at parameters (u, v) of a w x h frame at
// the origin (y down), bent by `bend` (-1 to 1). Positive bends bow the
// edges up or out, as Photoshop's styles do.
drawing::Vec2 styled_point(std::string_view style, double u, double v, double w, double h, double bend) {
    const double s = 2 * u - 1, t = 2 * v - 1;  // -1 to 1 across and down
    const double x = u * w, y = v * h;
    const double bow = 1 - s * s;  // 0 at the sides, 1 in the middle
    const double b = bend;
    // The edges a style bows, and the straight ones, from top to bottom.
    const drawing::Vec2 arc = bowed(u, w, b * kPi);
    auto between = [v](drawing::Vec2 top, drawing::Vec2 bottom) {
        return drawing::Vec2{top.x + v * (bottom.x - top.x), top.y + v * (bottom.y - top.y)};
    };
    if (style == "warpArc") return arc_point(u, v, w, h, b);
    if (style == "warpArcLower") return between({x, 0}, {arc.x, h + arc.y});
    if (style == "warpArcUpper") return between({arc.x, -arc.y}, {x, h});
    if (style == "warpArch") return between({arc.x, -arc.y}, {arc.x, h - arc.y});
    if (style == "warpBulge") return between({arc.x, -arc.y}, {arc.x, h + arc.y});
    // The shells: one edge arcs, and the other draws in.
    if (style == "warpShellLower") return between({w / 2 + (x - w / 2) * (1 - b / 2), 0}, {arc.x, h + arc.y});
    if (style == "warpShellUpper") return between({arc.x, -arc.y}, {w / 2 + (x - w / 2) * (1 - b / 2), h});
    if (style == "warpFlag") return {x, y - b * h / 4 * std::sin(2 * kPi * u)};
    // The wave's rows run a quarter period apart from top to bottom.
    if (style == "warpWave") return {x, y - b * h / 4 * std::sin(2 * kPi * u + kPi / 2 * v)};
    // The fish: its height swells in the left half and narrows in the right.
    if (style == "warpFish") return {x, h / 2 + (y - h / 2) * (1 + b / 2 * std::sin(2 * kPi * u))};
    if (style == "warpRise") return {x, y + b * h / 2 * std::cos(kPi * u)};
    if (style == "warpFisheye") {
        const double grow = b / 2 * (1 - (s * s + t * t) / 2);
        return {x + (x - w / 2) * grow, y + (y - h / 2) * grow};
    }
    if (style == "warpInflate") return {x + b * w / 4 * s * (1 - t * t), y + b * h / 4 * t * bow};
    if (style == "warpSqueeze") return {x - b * w / 4 * s * (1 - t * t), y + b * h / 4 * t * bow};
    if (style == "warpTwist") {
        // Turned about the centre, by a quarter turn there and not at all
        // at the corners.
        const double a = b * kPi / 2 * (1 - std::sqrt((s * s + t * t) / 2));
        const double dx = x - w / 2, dy = y - h / 2;
        return {w / 2 + dx * std::cos(a) - dy * std::sin(a), h / 2 + dx * std::sin(a) + dy * std::cos(a)};
    }
    throw NotImplementedException("The warp style '" + std::string(style) + "' cannot be rendered yet.");
}

// The least-squares fit of a cubic's four control points to values at
// kFitSamples evenly spaced parameters from 0 to 1: control point i is the
// sum over k of weight[i][k] times value k. Cubics are met exactly.
constexpr int kFitSamples = 13;
using FitWeights = std::array<std::array<double, kFitSamples>, 4>;

const FitWeights& fit_weights() {
    static const FitWeights weights = [] {
        // A: the Bernstein weights at the samples; the fit is (A^T A)^-1 A^T.
        double a[kFitSamples][4];
        for (int k = 0; k < kFitSamples; ++k) {
            const double t = double(k) / (kFitSamples - 1), r = 1 - t;
            a[k][0] = r * r * r, a[k][1] = 3 * t * r * r, a[k][2] = 3 * t * t * r, a[k][3] = t * t * t;
        }
        double m[4][8] = {};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < kFitSamples; ++k) m[i][j] += a[k][i] * a[k][j];
            m[i][4 + i] = 1;
        }
        for (int c = 0; c < 4; ++c) {  // Gauss-Jordan; A^T A is positive definite
            const double pivot = m[c][c];
            for (double& x : m[c]) x /= pivot;
            for (int r = 0; r < 4; ++r)
                if (r != c) {
                    const double f = m[r][c];
                    for (int j = 0; j < 8; ++j) m[r][j] -= f * m[c][j];
                }
        }
        FitWeights w{};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < kFitSamples; ++k)
                for (int j = 0; j < 4; ++j) w[i][k] += m[i][4 + j] * a[k][j];
        return w;
    }();
    return weights;
}

// The 4 x 4 Bezier patch nearest (least squares) to `at` on a fine grid of
// its parameters, both 0 to 1; cubics are met exactly.
template <class F>
imaging::BezierMesh fitted_patch(F&& at) {
    constexpr int n = kFitSamples;
    const FitWeights& fit = fit_weights();
    // Along the rows first, then down the columns.
    std::vector<drawing::Vec2> rows(static_cast<std::size_t>(4 * n));
    for (int j = 0; j < n; ++j) {
        std::array<drawing::Vec2, n> row;
        for (int k = 0; k < n; ++k) row[static_cast<std::size_t>(k)] = at(double(k) / (n - 1), double(j) / (n - 1));
        for (int i = 0; i < 4; ++i) {
            drawing::Vec2 c{0, 0};
            for (int k = 0; k < n; ++k) {
                c.x += fit[i][k] * row[static_cast<std::size_t>(k)].x;
                c.y += fit[i][k] * row[static_cast<std::size_t>(k)].y;
            }
            rows[static_cast<std::size_t>(4 * j + i)] = c;
        }
    }
    imaging::BezierMesh mesh;
    mesh.columns = mesh.rows = 4;
    mesh.points.resize(16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            drawing::Vec2 c{0, 0};
            for (int k = 0; k < n; ++k) {
                const drawing::Vec2& p = rows[static_cast<std::size_t>(4 * k + i)];
                c.x += fit[j][k] * p.x;
                c.y += fit[j][k] * p.y;
            }
            mesh.points[static_cast<std::size_t>(4 * j + i)] = c;
        }
    return mesh;
}

// The 4 x 4 Bezier patch of a bent style over `frame`: the patch nearest
// to the style's points on a fine grid of the frame; the
// vertical styles are the horizontal ones on the frame turned a quarter.
// The distortions then narrow one side and widen the other: horizontal
// distortion the heights from left to right, vertical distortion the
// widths from top to bottom.
imaging::BezierMesh styled_envelope(const d::Descriptor& warp, const Bounds& frame) {
    const std::string name = style_name(warp);
    // Percentages, within the -100 to 100 the styles are made for.
    const auto share = [](double v, const char* what) {
        if (!std::isfinite(v)) throw FormatException(std::string("The warp's ") + what + " is not a number.");
        return std::clamp(v, -100.0, 100.0) / 100;
    };
    const double bend = share(value(warp), "bend"), across = share(perspective(warp), "horizontal distortion"),
                 down = share(perspective_other(warp), "vertical distortion");
    const bool vertical = rotate(warp) == Rotate::Vertical;
    const double w = frame.width(), h = frame.height();
    return fitted_patch([&](double u, double v) {
        drawing::Vec2 p;
        if (vertical) {
            const drawing::Vec2 q = styled_point(name, v, u, h, w, bend);
            p = {q.y, q.x};
        } else {
            p = styled_point(name, u, v, w, h, bend);
        }
        p.y = h / 2 + (p.y - h / 2) * (1 + across * (2 * p.x / w - 1));
        p.x = w / 2 + (p.x - w / 2) * (1 + down * (2 * p.y / h - 1));
        return drawing::Vec2{frame.left + p.x, frame.top + p.y};
    });
}

}  // namespace

imaging::BezierMesh envelope(const d::Descriptor& warp, const Bounds& over) {
    if (!(over.width() > 0) || !(over.height() > 0)) throw ArgumentException("The warp's bounds are empty.");
    const std::optional<Style> s = style(warp);
    if (s == Style::Custom) {
        std::vector<drawing::Vec2> points = mesh_points(warp);
        // The orders count the control points of one patch side; the grid
        // may hold several patches.
        const int u = u_order(warp), v = v_order(warp);
        imaging::BezierMesh mesh;
        mesh.points = std::move(points);
        // A grid of several patches names its points across and down.
        const int across = drawing::detail::saturate_to_int32(warp.number("deformNumCols", u));
        const int down = drawing::detail::saturate_to_int32(warp.number("deformNumRows", v));
        mesh.columns = across;
        mesh.rows = down;
        if (u != 4 || v != 4 || !mesh.valid()) {
            throw FormatException("The warp's custom mesh is no grid of cubic patches (orders " + std::to_string(u) +
                                  " by " + std::to_string(v) + ", " + std::to_string(mesh.points.size()) + " points).");
        }
        return mesh;
    }
    if (is_identity(warp)) return imaging::BezierMesh::identity(over.left, over.top, over.width(), over.height());
    return styled_envelope(warp, over);
}

imaging::BezierMesh envelope(const d::Descriptor& warp, const Bounds& frame, const Bounds& over) {
    if (!(over.width() > 0) || !(over.height() > 0)) throw ArgumentException("The warp's bounds are empty.");
    if (!(frame.width() > 0) || !(frame.height() > 0)) throw ArgumentException("The warp's frame is empty.");
    const imaging::BezierMesh mesh = envelope(warp, frame);
    if (over.left == frame.left && over.top == frame.top && over.right == frame.right && over.bottom == frame.bottom)
        return mesh;
    if (mesh.columns != 4 || mesh.rows != 4)
        throw ArgumentException("A custom warp of several patches holds only over its own bounds.");
    // One patch is one polynomial: over another rectangle it is the same
    // surface, its parameters stretched.
    return fitted_patch([&](double su, double sv) {
        const double u = (over.left + su * over.width() - frame.left) / frame.width();
        const double v = (over.top + sv * over.height() - frame.top) / frame.height();
        const double bu[4] = {(1 - u) * (1 - u) * (1 - u), 3 * u * (1 - u) * (1 - u), 3 * u * u * (1 - u), u * u * u};
        const double bv[4] = {(1 - v) * (1 - v) * (1 - v), 3 * v * (1 - v) * (1 - v), 3 * v * v * (1 - v), v * v * v};
        drawing::Vec2 p{0, 0};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const drawing::Vec2& c = mesh.points[static_cast<std::size_t>(4 * j + i)];
                p.x += bu[i] * bv[j] * c.x;
                p.y += bu[i] * bv[j] * c.y;
            }
        return p;
    });
}

imaging::BezierMesh envelope(const d::Descriptor& warp) {
    const std::optional<Bounds> b = bounds(warp);
    if (!b) throw ArgumentException("The warp has no bounds.");
    return envelope(warp, *b);
}

}  // namespace vemora::engine::psd::warp

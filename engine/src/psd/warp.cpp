#include "vemora/engine/psd/warp.hpp"

#include "vemora/engine/error.hpp"

#include <array>
#include <cmath>
#include <string_view>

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
    return static_cast<int>(warp.number("uOrder", 4));
}
int v_order(const d::Descriptor& warp) {
    return static_cast<int>(warp.number("vOrder", 4));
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
        const int across = static_cast<int>(warp.number("deformNumCols", u));
        const int down = static_cast<int>(warp.number("deformNumRows", v));
        mesh.columns = across;
        mesh.rows = down;
        if (u != 4 || v != 4 || !mesh.valid()) {
            throw FormatException("The warp's custom mesh is no grid of cubic patches (orders " + std::to_string(u) +
                                  " by " + std::to_string(v) + ", " + std::to_string(mesh.points.size()) + " points).");
        }
        return mesh;
    }
    if (s && is_identity(warp)) return imaging::BezierMesh::identity(over.left, over.top, over.width(), over.height());
    throw NotImplementedException("The warp style '" + style_name(warp) + "' cannot be rendered yet.");
}

imaging::BezierMesh envelope(const d::Descriptor& warp) {
    const std::optional<Bounds> b = bounds(warp);
    if (!b) throw ArgumentException("The warp has no bounds.");
    return envelope(warp, *b);
}

}  // namespace vemora::engine::psd::warp

// Descriptor pieces that fill, gradient and effect tests build their
// settings from: colours, gradient stops and unit values.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vemora::engine::testing {

namespace desc = vemora::engine::psd::descriptor;

// An RGB colour (components 0..255) as Photoshop stores it.
inline desc::Descriptor rgb_color(double r, double g, double b) {
    desc::Descriptor c;
    c.class_id = "RGBC";
    c.set("Rd  ", desc::Value::of_double(r));
    c.set("Grn ", desc::Value::of_double(g));
    c.set("Bl  ", desc::Value::of_double(b));
    return c;
}

// A Lab colour as Photoshop stores it.
inline desc::Descriptor lab_color(double l, double a, double b) {
    desc::Descriptor c;
    c.class_id = "LbCl";
    c.set("Lmnc", desc::Value::of_double(l));
    c.set("A   ", desc::Value::of_double(a));
    c.set("B   ", desc::Value::of_double(b));
    return c;
}

// A gradient's colour stop at `location` (0..4096) with a user colour.
inline desc::Descriptor color_stop(int location, desc::Descriptor color, int midpoint = 50) {
    desc::Descriptor s;
    s.class_id = "Clrt";
    s.set("Clr ", desc::Value::of_object(std::move(color)));
    s.set("Type", desc::Value::of_enum("Clry", "UsrS"));
    s.set("Lctn", desc::Value::of_integer(location));
    s.set("Mdpn", desc::Value::of_integer(midpoint));
    return s;
}

// A gradient's transparency stop at `location` with `opacity` in percent.
inline desc::Descriptor opacity_stop(int location, double opacity = 100, int midpoint = 50) {
    desc::Descriptor s;
    s.class_id = "TrnS";
    s.set("Opct", desc::Value::of_unit_float(psd::fourcc("#Prc"), opacity));
    s.set("Lctn", desc::Value::of_integer(location));
    s.set("Mdpn", desc::Value::of_integer(midpoint));
    return s;
}

// A gradient of stops ('Grdn', no smoothness) of the colour and
// transparency stops given, in the order given.
inline desc::Descriptor stops_gradient(std::vector<desc::Descriptor> colors, std::vector<desc::Descriptor> opacities) {
    desc::Descriptor g;
    g.class_id = "Grdn";
    g.set("GrdF", desc::Value::of_enum("GrdF", "CstS"));
    g.set("Intr", desc::Value::of_double(0));
    std::vector<desc::Value> c, o;
    for (auto& s : colors) c.push_back(desc::Value::of_object(std::move(s)));
    for (auto& s : opacities) o.push_back(desc::Value::of_object(std::move(s)));
    g.set("Clrs", desc::Value::of_list(std::move(c)));
    g.set("Trns", desc::Value::of_list(std::move(o)));
    return g;
}

// A contour ('ShpC') through the points given, (x, y) each 0..255; the
// points at the indices in `corners` are corners ('Cnty' off), the others
// smooth.
inline desc::Value contour_curve(std::vector<std::pair<double, double>> points,
                                 std::vector<std::size_t> corners = {}) {
    desc::Descriptor c;
    c.class_id = "ShpC";
    c.set("Nm  ", desc::Value::of_text(u"Custom"));
    std::vector<desc::Value> list;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        desc::Descriptor p;
        p.class_id = "CrPt";
        p.set("Hrzn", desc::Value::of_double(x));
        p.set("Vrtc", desc::Value::of_double(y));
        if (std::find(corners.begin(), corners.end(), i) != corners.end()) p.set("Cnty", desc::Value::of_bool(false));
        list.push_back(desc::Value::of_object(std::move(p)));
    }
    c.set("Crv ", desc::Value::of_list(std::move(list)));
    return desc::Value::of_object(std::move(c));
}

inline desc::Value pixels(double v) {
    return desc::Value::of_unit_float(psd::fourcc("#Pxl"), v);
}

inline desc::Value percent(double v) {
    return desc::Value::of_unit_float(psd::fourcc("#Prc"), v);
}

}  // namespace vemora::engine::testing

#include "vemora/engine/psd/fill_schema.hpp"

#include "vemora/engine/psd/color_descriptor.hpp"

namespace vemora::engine::psd::fills {

namespace {

using descriptor::Descriptor;
using descriptor::Value;

Descriptor point(double h, double v) {
    Descriptor p;
    p.class_id = "Pnt ";
    p.items.push_back({"Hrzn", Value::of_unit_float(fourcc("#Prc"), h)});
    p.items.push_back({"Vrtc", Value::of_unit_float(fourcc("#Prc"), v)});
    return p;
}

}  // namespace

Value color_stop(double r, double g, double b, std::int32_t location, std::int32_t midpoint) {
    Descriptor s;
    s.class_id = "Clrt";
    s.items.push_back({"Clr ", Value::of_object(color_descriptor({ColorModel::RGB, {r, g, b, 0}}))});
    s.items.push_back({"Type", Value::of_enum("Clry", "UsrS")});
    s.items.push_back({"Lctn", Value::of_integer(location)});
    s.items.push_back({"Mdpn", Value::of_integer(midpoint)});
    return Value::of_object(std::move(s));
}

Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint) {
    Descriptor s;
    s.class_id = "TrnS";
    s.items.push_back({"Opct", Value::of_unit_float(fourcc("#Prc"), opacity)});
    s.items.push_back({"Lctn", Value::of_integer(location)});
    s.items.push_back({"Mdpn", Value::of_integer(midpoint)});
    return Value::of_object(std::move(s));
}

Descriptor new_gradient() {
    Descriptor g;
    g.class_id = "Grdn";
    g.items.push_back({"Nm  ", Value::of_text(u"Custom")});
    g.items.push_back({"GrdF", Value::of_enum("GrdF", "CstS")});
    g.items.push_back({"Intr", Value::of_double(4096)});
    g.items.push_back({"Clrs", Value::of_list({color_stop(0, 0, 0, 0, 50), color_stop(255, 255, 255, 4096, 50)})});
    g.items.push_back({"Trns", Value::of_list({transparency_stop(100, 0, 50), transparency_stop(100, 4096, 50)})});
    return g;
}

void add_gradient_fill(Descriptor& d) {
    d.set("Grad", Value::of_object(new_gradient()));
    d.set("Angl", Value::of_unit_float(fourcc("#Ang"), 90));
    d.set("Type", Value::of_enum("GrdT", "Lnr "));
    d.set("Rvrs", Value::of_bool(false));
    d.set("Dthr", Value::of_bool(false));
    d.set("Algn", Value::of_bool(true));
    d.set("Scl ", Value::of_unit_float(fourcc("#Prc"), 100));
    d.set("Ofst", Value::of_object(point(0, 0)));
}

void add_pattern_fill(Descriptor& d) {
    Descriptor pattern;
    pattern.class_id = "Ptrn";
    pattern.items.push_back({"Nm  ", Value::of_text(u"")});
    pattern.items.push_back({"Idnt", Value::of_text(u"")});
    d.set("Ptrn", Value::of_object(std::move(pattern)));
    d.set("Scl ", Value::of_unit_float(fourcc("#Prc"), 100));
    d.set("Lnkd", Value::of_bool(true));
    Descriptor phase;
    phase.class_id = "Pnt ";
    phase.items.push_back({"Hrzn", Value::of_double(0)});
    phase.items.push_back({"Vrtc", Value::of_double(0)});
    d.set("phase", Value::of_object(std::move(phase)));
}

}  // namespace vemora::engine::psd::fills

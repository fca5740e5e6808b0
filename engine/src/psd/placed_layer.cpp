// The placed-layer and smart-object records, field by field.
#include "vemora/engine/psd/placed_layer.hpp"

#include "descriptor_reader.hpp"
#include "io.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;
namespace d = descriptor;

PlacedLayerRecord parse_placed_layer(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "the placed-layer record");
    PlacedLayerRecord p;
    p.type = r.u32();
    if (p.type != fourcc("plcL")) r.fail("'" + fourcc_string(p.type) + "' is no placed-layer record");
    p.version = r.u32();
    const std::vector<std::uint8_t> id = r.pascal(1);
    p.unique_id.assign(id.begin(), id.end());
    p.page_number = r.u32();
    p.total_pages = r.u32();
    p.anti_alias = r.u32();
    p.layer_type = r.u32();
    for (double& c : p.transform) c = r.f64();
    p.warp_version = r.u32();
    p.warp = detail::read_versioned_descriptor(r);
    p.tail = r.rest();
    return p;
}

std::vector<std::uint8_t> encode_placed_layer(const PlacedLayerRecord& p) {
    ByteWriter w;
    w.u32(p.type);
    w.u32(p.version);
    const std::vector<std::uint8_t> id(p.unique_id.begin(), p.unique_id.end());
    if (id.size() > 255) throw ArgumentException("A placed layer's unique id takes at most 255 bytes.");
    w.pascal(id, 1);
    w.u32(p.page_number);
    w.u32(p.total_pages);
    w.u32(p.anti_alias);
    w.u32(p.layer_type);
    for (double c : p.transform) w.f64(c);
    w.u32(p.warp_version);
    w.bytes(d::write_versioned(p.warp));
    w.bytes(p.tail);
    return std::move(w.bytes());
}

SmartObjectRecord parse_smart_object(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "the smart-object record");
    SmartObjectRecord s;
    s.tag = r.u32();
    if (s.tag != fourcc("soLD")) r.fail("'" + fourcc_string(s.tag) + "' is no smart-object record");
    s.version = r.u32();
    s.descriptor = detail::read_versioned_descriptor(r);
    s.tail = r.rest();
    return s;
}

std::vector<std::uint8_t> encode_smart_object(const SmartObjectRecord& s) {
    ByteWriter w;
    w.u32(s.tag);
    w.u32(s.version);
    w.bytes(d::write_versioned(s.descriptor));
    w.bytes(s.tail);
    return std::move(w.bytes());
}

bool is_placed_layer_key(FourCC key) {
    return key == fourcc("PlLd") || key == fourcc("plLd");
}
bool is_smart_object_key(FourCC key) {
    return key == fourcc("SoLd") || key == fourcc("SoLE");
}

std::optional<Corners> corners_of(const d::Descriptor& desc, std::string_view key) {
    const d::Value* v = desc.find(key);
    if (!v || v->type != d::type::list || v->list.size() != 8) return std::nullopt;
    Corners c{};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::optional<double> n = v->list[i].as_number();
        if (!n) return std::nullopt;
        c[i] = *n;
    }
    return c;
}

void set_corners(d::Descriptor& desc, std::string_view key, const Corners& corners) {
    std::vector<d::Value> items;
    for (double c : corners) items.push_back(d::Value::of_double(c));
    desc.set(d::Identifier(key), d::Value::of_list(std::move(items)));
}

d::Descriptor new_smart_object_descriptor(const std::string& unique_id, const std::string& placed_id, double width,
                                          double height, double resolution, const Corners& corners) {
    const auto text = [](const std::string& s) { return d::Value::of_text(detail::utf8_to_utf16(s)); };
    d::Descriptor out;
    out.set("Idnt", text(unique_id));
    out.set(d::Identifier::string("placed"), text(placed_id));
    out.set("PgNm", d::Value::of_integer(1));
    out.set(d::Identifier::string("totalPages"), d::Value::of_integer(1));
    out.set("Crop", d::Value::of_integer(1));
    d::Descriptor fraction;
    fraction.class_id = "null";
    fraction.set(d::Identifier::string("numerator"), d::Value::of_integer(0));
    fraction.set(d::Identifier::string("denominator"), d::Value::of_integer(600));
    out.set(d::Identifier::string("frameStep"), d::Value::of_object(fraction));
    out.set(d::Identifier::string("duration"), d::Value::of_object(fraction));
    out.set(d::Identifier::string("frameCount"), d::Value::of_integer(1));
    out.set("Annt", d::Value::of_integer(16));
    out.set("Type", d::Value::of_integer(2));
    set_corners(out, "Trnf", corners);
    set_corners(out, "nonAffineTransform", corners);
    d::Descriptor size;
    size.class_id = "Pnt ";
    size.set("Wdth", d::Value::of_double(width));
    size.set("Hght", d::Value::of_double(height));
    out.set("Sz  ", d::Value::of_object(size));
    out.set("Rslt", d::Value::of_unit_float(fourcc("#Rsl"), resolution));
    out.set(d::Identifier::string("comp"), d::Value::of_integer(-1));
    d::Descriptor comp;
    comp.class_id = "null";
    comp.set(d::Identifier::string("compID"), d::Value::of_integer(-1));
    comp.set(d::Identifier::string("originalCompID"), d::Value::of_integer(-1));
    out.set(d::Identifier::string("compInfo"), d::Value::of_object(comp));
    return out;
}

}  // namespace vemora::engine::psd

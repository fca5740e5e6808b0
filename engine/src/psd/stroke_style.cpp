#include "vemora/engine/psd/stroke_style.hpp"

#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::engine::psd::stroke_style {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;
namespace type = descriptor::type;

namespace {

struct EnumKey {
    const char* key;   // the item
    const char* type;  // the enumeration
};

constexpr EnumKey kCap{"strokeStyleLineCapType", "strokeStyleLineCapType"};
constexpr EnumKey kJoin{"strokeStyleLineJoinType", "strokeStyleLineJoinType"};
constexpr EnumKey kAlign{"strokeStyleLineAlignment", "strokeStyleLineAlignment"};

constexpr const char* kCapNames[] = {"strokeStyleButtCap", "strokeStyleRoundCap", "strokeStyleSquareCap"};
constexpr const char* kJoinNames[] = {"strokeStyleMiterJoin", "strokeStyleRoundJoin", "strokeStyleBevelJoin"};
constexpr const char* kAlignNames[] = {"strokeStyleAlignInside", "strokeStyleAlignCenter", "strokeStyleAlignOutside"};

template <class E, std::size_t N>
std::optional<E> read_enum(const Descriptor& style, const EnumKey& k, const char* const (&names)[N]) {
    const Value* v = style.find(k.key);
    if (!v || v->type != type::enumerated) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i)
        if (v->id2.text == names[i]) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N>
void write_enum(Descriptor& style, const EnumKey& k, const char* const (&names)[N], E e) {
    Value* v = style.find(k.key);
    const Identifier value = Identifier::string(names[static_cast<std::size_t>(e)]);
    if (v && v->type == type::enumerated) {
        v->id2 = value;
        return;
    }
    style.set(Identifier::string(k.key), Value::of_enum(Identifier::string(k.type), value));
}

Value unit(FourCC u, double v) {
    return u ? Value::of_unit_float(u, v) : Value::of_double(v);
}

}  // namespace

Descriptor parse(std::span<const std::uint8_t> data) {
    return descriptor::parse_versioned(data);
}

std::vector<std::uint8_t> encode(const Descriptor& style) {
    return descriptor::write_versioned(style);
}

Descriptor default_style() {
    Descriptor d;
    d.class_id = Identifier::string("strokeStyle");
    const auto key = [](const char* k) { return Identifier::string(k); };
    d.set(key("strokeStyleVersion"), Value::of_integer(2));
    d.set(key("strokeEnabled"), Value::of_bool(true));
    d.set(key("fillEnabled"), Value::of_bool(true));
    d.set(key("strokeStyleLineWidth"), Value::of_unit_float(fourcc("#Pxl"), 1));
    d.set(key("strokeStyleLineDashOffset"), Value::of_unit_float(fourcc("#Pnt"), 0));
    d.set(key("strokeStyleMiterLimit"), Value::of_double(100));
    d.set(key(kCap.key), Value::of_enum(key(kCap.type), key(kCapNames[0])));
    d.set(key(kJoin.key), Value::of_enum(key(kJoin.type), key(kJoinNames[0])));
    d.set(key(kAlign.key), Value::of_enum(key(kAlign.type), key(kAlignNames[0])));
    d.set(key("strokeStyleScaleLock"), Value::of_bool(false));
    d.set(key("strokeStyleStrokeAdjust"), Value::of_bool(false));
    d.set(key("strokeStyleLineDashSet"), Value::of_list({}));
    d.set(key("strokeStyleBlendMode"), Value::of_enum("BlnM", "Nrml"));
    d.set(key("strokeStyleOpacity"), Value::of_unit_float(fourcc("#Prc"), 100));
    Descriptor color;
    color.class_id = "RGBC";
    color.set("Rd  ", Value::of_double(0));
    color.set("Grn ", Value::of_double(0));
    color.set("Bl  ", Value::of_double(0));
    Descriptor content;
    content.class_id = Identifier::string("solidColorLayer");
    content.set("Clr ", Value::of_object(std::move(color)));
    d.set(key("strokeStyleContent"), Value::of_object(std::move(content)));
    d.set(key("strokeStyleResolution"), Value::of_double(72));
    return d;
}

std::optional<Cap> cap(const Descriptor& style) {
    return read_enum<Cap>(style, kCap, kCapNames);
}
std::optional<Join> join(const Descriptor& style) {
    return read_enum<Join>(style, kJoin, kJoinNames);
}
std::optional<Alignment> alignment(const Descriptor& style) {
    return read_enum<Alignment>(style, kAlign, kAlignNames);
}
void set_cap(Descriptor& style, Cap v) {
    write_enum(style, kCap, kCapNames, v);
}
void set_join(Descriptor& style, Join v) {
    write_enum(style, kJoin, kJoinNames, v);
}
void set_alignment(Descriptor& style, Alignment v) {
    write_enum(style, kAlign, kAlignNames, v);
}

std::optional<BlendMode> blend_mode(const Descriptor& style) {
    const Value* v = style.find("strokeStyleBlendMode");
    if (!v || v->type != type::enumerated) return std::nullopt;
    return descriptor::blend_mode_of_name(v->id2.text);
}

void set_blend_mode(Descriptor& style, BlendMode m) {
    std::optional<Identifier> name = descriptor::blend_mode_name_of(m);
    if (!name)
        throw ArgumentException("Blend mode '" + fourcc_string(static_cast<FourCC>(m)) + "' has no stroke style form.");
    Value* v = style.find("strokeStyleBlendMode");
    if (v && v->type == type::enumerated) {
        v->id2 = *name;
        return;
    }
    style.set(Identifier::string("strokeStyleBlendMode"), Value::of_enum("BlnM", *name));
}

std::optional<std::vector<double>> dashes(const Descriptor& style) {
    const Value* v = style.find("strokeStyleLineDashSet");
    if (!v || v->type != type::list) return std::nullopt;
    std::vector<double> out;
    for (const Value& item : v->list) {
        std::optional<double> n = item.as_number();
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// Photoshop stores each dash and gap as a unitless 'UntF'.
void set_dashes(Descriptor& style, const std::vector<double>& v) {
    std::vector<Value> items;
    for (double d : v) items.push_back(Value::of_unit_float(fourcc("#Nne"), d));
    style.set(Identifier::string("strokeStyleLineDashSet"), Value::of_list(std::move(items)));
}

std::optional<double> number(const Descriptor& style, std::string_view key) {
    const Value* v = style.find(key);
    return v ? v->as_number() : std::nullopt;
}

void set_number(Descriptor& style, std::string_view key, double n, FourCC u) {
    Value* v = style.find(key);
    if (v && (v->type == type::double_ || v->type == type::unit_float)) {
        v->number = n;
        return;
    }
    if (v && (v->type == type::integer || v->type == type::large_integer)) {
        if (n != std::floor(n) || std::abs(n) > 2147483647.0)
            throw ArgumentException("'" + std::string(key) + "' holds an integer.");
        v->integer = static_cast<std::int64_t>(n);
        return;
    }
    style.set(key.size() == 4 ? Identifier(key) : Identifier::string(key), unit(u, n));
}

std::optional<bool> flag(const Descriptor& style, std::string_view key) {
    const Value* v = style.find(key);
    if (!v || v->type != type::boolean) return std::nullopt;
    return v->boolean;
}

void set_flag(Descriptor& style, std::string_view key, bool b) {
    Value* v = style.find(key);
    if (v && v->type == type::boolean) {
        v->boolean = b;
        v->integer = b ? 1 : 0;
        return;
    }
    style.set(key.size() == 4 ? Identifier(key) : Identifier::string(key), Value::of_bool(b));
}

}  // namespace vemora::engine::psd::stroke_style

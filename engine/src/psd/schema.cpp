/*
 * Reads and writes descriptor items through Field entries, which give an item's key, type, unit
 * and default. The number, flag, enumeration and blend-mode readers fall back on the field's
 * default when the item is missing; text and choice throw on content they cannot accept. Writers
 * add or replace the item, except that set_number updates a stored number in place so that its
 * kind survives.
 */
#include "vemora/engine/psd/schema.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::psd::schema {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;

// A key's length picks the identifier form: "Wdth" has four characters and takes the first,
// "frameCount" becomes a string identifier.
Identifier key_of(std::string_view key) {
    return key.size() == 4 ? Identifier(key) : Identifier::string(key);
}

double number(const Descriptor& d, const Field& f) {
    const Value* v = d.find(f.key);
    // A boolean field accepts only a stored boolean, read as 1 or 0; a number under that key
    // counts as absent.
    if (f.type == Type::Boolean) return v && v->type == descriptor::type::boolean ? v->boolean : f.number;
    const std::optional<double> n = v ? v->as_number() : std::nullopt;
    return n ? *n : f.number;
}

bool flag(const Descriptor& d, const Field& f) {
    return d.boolean(f.key, f.number != 0);
}

std::string enumeration(const Descriptor& d, const Field& f) {
    const Value* v = d.find(f.key);
    if (v && v->type == descriptor::type::enumerated) return v->id2.text;
    return f.enum_value ? f.enum_value : "";
}

BlendMode mode(const Descriptor& d, const Field& f) {
    const BlendMode absent =
        f.enum_value ? descriptor::blend_mode_of_name(f.enum_value).value_or(BlendMode::Normal) : BlendMode::Normal;
    const Value* v = d.find(f.key);
    if (!v || v->type != descriptor::type::enumerated) return absent;
    // A stored name that blend_mode_of_name does not know is treated like a missing item, so the
    // caller gets the default and no error.
    return descriptor::blend_mode_of_name(v->id2.text).value_or(absent);
}

const Descriptor* object(const Descriptor& d, const Field& f) {
    return d.object(f.key);
}

std::optional<std::u16string> text(const Descriptor& d, const Field& f) {
    const Value* v = d.find(f.key);
    if (!v) return std::nullopt;
    if (v->type != descriptor::type::text)
        throw FormatException("The descriptor's '" + std::string(f.key) + "' item is no text.");
    return v->plain_text();
}

const Value* list(const Descriptor& d, const Field& f) {
    const Value* v = d.find(f.key);
    return v && v->type == descriptor::type::list ? v : nullptr;
}

void set_number(Descriptor& d, const Field& f, double v) {
    Value* old = d.find(f.key);
    // The kind already stored wins over the field's declared type, and changing only the number
    // leaves a unit float's unit alone. 2.5 written to an integer item is stored as 3. The field's
    // type and unit decide only for a missing item or one that held no such number.
    if (old && (old->type == descriptor::type::double_ || old->type == descriptor::type::unit_float))
        old->number = v;
    else if (old && (old->type == descriptor::type::integer || old->type == descriptor::type::large_integer))
        old->integer = static_cast<std::int64_t>(std::llround(v));
    else if (f.type == Type::Integer)
        d.set(key_of(f.key), Value::of_integer(whole(v)));
    else if (f.unit)
        d.set(key_of(f.key), Value::of_unit_float(fourcc(f.unit), v));
    else
        d.set(key_of(f.key), Value::of_double(v));
}

void set_flag(Descriptor& d, const Field& f, bool v) {
    d.set(key_of(f.key), Value::of_bool(v));
}

void set_enumeration(Descriptor& d, const Field& f, std::string_view value) {
    d.set(key_of(f.key), Value::of_enum(key_of(f.enum_type), key_of(value)));
}

void set_mode(Descriptor& d, const Field& f, BlendMode mode) {
    const std::optional<Identifier> name = descriptor::blend_mode_name_of(mode);
    if (!name)
        throw ArgumentException("The blend mode '" + fourcc_string(static_cast<FourCC>(mode)) +
                                "' cannot be stored in a descriptor. (Parameter 'value')");
    d.set(key_of(f.key), Value::of_enum(key_of(f.enum_type ? f.enum_type : "BlnM"), *name));
}

void set_object(Descriptor& d, const Field& f, Descriptor value) {
    d.set(key_of(f.key), Value::of_object(std::move(value)));
}

void set_text(Descriptor& d, const Field& f, std::u16string_view value) {
    d.set(key_of(f.key), Value::of_text(value));
}

void set_list(Descriptor& d, const Field& f, std::vector<Value> items) {
    d.set(key_of(f.key), Value::of_list(std::move(items)));
}

Descriptor& object_item(Descriptor& d, const Field& f, const char* class_id) {
    if (Descriptor* o = d.object(f.key)) return *o;
    Descriptor made;
    made.class_id = key_of(class_id);
    // The reference has to lead to the object now held by d, not to made, so that the caller's
    // edits reach the descriptor. class_id applies only to a new object.
    return *d.set(key_of(f.key), Value::of_object(std::move(made))).object;
}

std::int32_t whole(double v) {
    if (!std::isfinite(v)) return 0;
    // Clamping first keeps the rounded value inside 32 bits, so the cast cannot overflow: 3e9
    // gives 2147483647, and -2.5 gives -3.
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

std::uint8_t opacity_byte(double percent) {
    if (!std::isfinite(percent)) percent = 100;
    // 50 percent is 127.5 and rounds to 128; 300 percent is cut to 255, and NaN or infinity counts
    // as 100. The L suffixes match lround's long, since clamp needs one type.
    return static_cast<std::uint8_t>(std::clamp(std::lround(percent * 255 / 100), 0L, 255L));
}

double opacity_percent(std::uint8_t v) {
    return v * 100.0 / 255;
}

std::optional<std::size_t> index_of(std::span<const char* const> values, std::string_view value) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (value == values[i]) return i;
    return std::nullopt;
}

std::size_t choice(const Descriptor& d, const Field& f, std::span<const char* const> values, std::string_view what) {
    // A missing item is looked up by the field's default, so that default has to be among values
    // or the call throws.
    const std::string v = enumeration(d, f);
    if (const std::optional<std::size_t> i = index_of(values, v)) return *i;
    throw FormatException("The " + std::string(what) + "'s '" + f.key + "' value '" + v +
                          "' is not one the library knows.");
}

}  // namespace vemora::engine::psd::schema

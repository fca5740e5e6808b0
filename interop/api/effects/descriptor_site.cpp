/*
 * Translates between the items of a descriptor and the values the API deals in: text, numbers,
 * enumerations, blend modes, opacities and colours. The readers take a const descriptor and either
 * fall back on a default when an item is absent or throw when it has the wrong form; the writers
 * change the descriptor they are given in place. Nothing here keeps state: the descriptors live
 * behind the sites, which the engine's reference functions make. Colours pass through parse_color
 * on the way out and color_descriptor on the way back, with raw colours matched by component name
 * rather than position.
 */
#include "api/effects/descriptor_site.hpp"

#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_descriptor_ref.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <type_traits>

namespace vemora::interop::api::styling {

namespace epsd = engine::psd;

// The length alone decides, so padding blanks count: "Lnr " is a code, while "shapeburst" is
// stored as a string.
desc::Identifier key_of(std::string_view key) {
    return key.size() == 4 ? desc::Identifier(key) : desc::Identifier::string(key);
}

// Absent text gives nullopt, whereas text that is present but empty stays an empty string.
String text_of(const std::optional<std::u16string>& v) {
    if (!v) return std::nullopt;
    return utf16_to_utf8(*v);
}

std::u16string text_arg(const String& v, const char* name) {
    if (!v) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return utf8_to_utf16(*v);
}

std::string code_arg(const String& v, const char* name) {
    if (!v) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return *v;
}

// This and the makers below only hand their arguments on to the engine; the descriptor, parent or
// image is moved into the call, so a caller that still needs its pointer passes a copy.
Site own_site(desc::Descriptor d) {
    return engine::psd::own_ref(std::move(d));
}
Site item_site(Site parent, std::string key, std::string class_id) {
    return engine::psd::item_ref(std::move(parent), std::move(key), std::move(class_id));
}
Site present_item_site(Site parent, std::string key) {
    return engine::psd::present_item_ref(std::move(parent), std::move(key));
}
Site list_element_site(Site parent, std::string key, std::size_t index) {
    return engine::psd::list_element_ref(std::move(parent), std::move(key), index);
}
Site layer_effects_site(std::shared_ptr<engine::image::LayerImage> image) {
    return engine::image::layer_effects_ref(std::move(image));
}
Site layer_block_site(std::shared_ptr<engine::image::LayerImage> image, epsd::FourCC key,
                      std::function<desc::Descriptor()> made_body, std::size_t offset) {
    return engine::image::layer_block_ref(std::move(image), key, std::move(made_body), offset);
}

// ------------------------------------------------------------ item values

engine::drawing::Color color_of(const desc::Descriptor& c) {
    // Checked before parsing, so that a class outside the known colour spaces raises an error
    // naming it instead of being parsed.
    if (!epsd::is_color_class(c.class_id.text))
        throw engine::NotSupportedException("The colour is stored in the '" + c.class_id.text +
                                            "' colour space, which is not converted to RGB here.");
    // Rounds first and clamps after, so a conversion that slightly overshoots still fits: 1.002
    // gives 255.51, rounds to 256 and is held at 255. The result is always opaque, since alpha is
    // fixed at 255.
    auto channel = [](double v) { return static_cast<std::int32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    const auto rgb = engine::composite::parse_color(c).to_rgb();
    return engine::drawing::Color::from_argb(255, channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// The RGB descriptor takes channels as 0 to 255, not as fractions, and its fourth value is unused
// and set to 0. The colour's alpha is not stored.
desc::Descriptor rgb_descriptor(const engine::drawing::Color& c) {
    return epsd::color_descriptor({epsd::ColorModel::RGB, {double(c.r()), double(c.g()), double(c.b()), 0}});
}

namespace {

// Stores a fraction of the component's full range, rounded to the nearest step: 1 becomes
// max_value(), and 0.5 in a component with a maximum of 255 becomes 128. The finiteness test comes
// before the clamp because clamp lets NaN through, and rounding NaN gives no defined integer; a
// non-finite fraction is stored as 0.
engine::psd::ColorComponent::Ptr component(std::uint8_t bits, const char* name, double fraction) {
    auto c = std::make_shared<engine::psd::ColorComponent>(bits, name);
    c->set_value(static_cast<std::uint64_t>(
        std::llround(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * double(c->max_value()))));
    return c;
}

engine::psd::RawColor::Ptr raw_of(std::vector<engine::psd::ColorComponent::Ptr> parts, std::int16_t mode) {
    auto raw =
        std::make_shared<engine::psd::RawColor>(engine::drawing::ArrayArg<engine::psd::ColorComponent::Ptr>(parts));
    raw->set_color_mode(mode);
    return raw;
}

}  // namespace

namespace {

// The names must match those the components are made with, since limits_of finds components by
// full name. Index 3 is alpha in both sets, and a model other than 4 or 6 is taken as RGB.
std::array<const char*, 4> limit_names(int model) {
    if (model == 6) return {"Lightness", "A", "B", "Alpha"};
    if (model == 4)
        throw engine::NotSupportedException("The limits of an HSB noise gradient have no raw colour components.");
    return {"Red", "Green", "Blue", "Alpha"};
}

}  // namespace

engine::psd::RawColor::Ptr limits_color(const std::array<double, 4>& f, int model) {
    const auto names = limit_names(model);
    std::vector<engine::psd::ColorComponent::Ptr> parts;
    // The fractions hold alpha last, the raw colour holds it first, hence the order 3, 0, 1, 2.
    for (std::size_t i : {std::size_t{3}, std::size_t{0}, std::size_t{1}, std::size_t{2}})
        parts.push_back(component(16, names[i], f[i]));
    return raw_of(std::move(parts), static_cast<std::int16_t>(model == 6 ? 9 : 3));
}

std::array<std::optional<double>, 4> limits_of(const engine::psd::RawColor& c, int model) {
    const auto names = limit_names(model);
    std::array<std::optional<double>, 4> out;
    bool any = false;
    for (std::size_t i = 0; i < 4; ++i)
        for (const auto& p : c.components())
            if (p && p->full_name() == names[i]) {
                // Dividing by the component's own maximum makes the bit depth irrelevant, so 8-bit
                // and 16-bit colours both work. If a name occurs twice, the later component wins.
                out[i] = double(p->value()) / double(p->max_value());
                // Alpha alone does not count: a raw colour with only alpha is still refused below.
                any = any || i < 3;
            }
    if (!any)
        throw engine::ArgumentException(std::string("The raw colour has none of the ") + names[0] + ", " + names[1] +
                                        " and " + names[2] +
                                        " components of the gradient's colour model. (Parameter 'value')");
    return out;
}

// HSB shares code 3 with RGB, so code that branches on the mode must not assume the values of a
// mode 3 descriptor are red, green and blue.
std::int16_t color_mode_of(const desc::Descriptor& c) {
    const std::string& cls = c.class_id.text;
    if (cls == "CMYC") return 4;
    if (cls == "LbCl") return 9;
    if (cls == "Grsc") return 1;
    if (cls == "RGBC" || cls == "HSBC") return 3;
    throw engine::NotSupportedException("The colour is stored in the '" + cls +
                                        "' colour space, which has no mode here.");
}

// The mode is found first, so an unsupported class throws before anything is parsed. The scalings
// here are the inverse of those in color_descriptor_of, and the two must change together.
engine::psd::RawColor::Ptr raw_color_of(const desc::Descriptor& c) {
    const std::int16_t mode = color_mode_of(c);
    const engine::composite::GradientColor g = engine::composite::parse_color(c);
    const auto& v = g.values;
    switch (mode) {
        case 4:
            return raw_of({component(16, "Cyan", v[0] / 100), component(16, "Magenta", v[1] / 100),
                           component(16, "Yellow", v[2] / 100), component(16, "Black", v[3] / 100)},
                          4);
        case 9:
            // Lab's a and b are shifted into 0 to 1: a value of 0 becomes 128 / 255, and
            // color_descriptor_of turns it back with 128 / 255 * 255 - 128 = 0.
            return raw_of({component(16, "Lightness", v[0] / 100), component(16, "A", (v[1] + 128) / 255),
                           component(16, "B", (v[2] + 128) / 255)},
                          9);
        case 1:
            // The descriptor counts gray as ink and the component as light, so 25 percent ink is
            // stored as 0.75.
            return raw_of({component(16, "Gray", 1 - v[0] / 100)}, 1);
        default:
            break;
    }
    // RGB and HSB both end here; to_rgb gives fractions, so an HSB colour needs no case of its
    // own.
    const auto rgb = g.to_rgb();
    return raw_of({component(8, "Alpha", 1), component(8, "Red", rgb[0]), component(8, "Green", rgb[1]),
                   component(8, "Blue", rgb[2])},
                  3);
}

// Picks the colour space by which names are all present, trying RGB, CMYK, Lab and then gray; the
// raw colour's own mode is not consulted. A set that lacks one name is passed over, so red and
// green without blue do not make an RGB colour.
desc::Descriptor color_descriptor_of(const engine::psd::RawColor& c) {
    auto part = [&](const char* name) -> std::optional<double> {
        for (const auto& p : c.components())
            if (p && p->full_name() == name) return double(p->value()) / double(p->max_value());
        return std::nullopt;
    };
    auto has = [&](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(), [&](const char* n) { return part(n).has_value(); });
    };
    if (has({"Red", "Green", "Blue"}))
        return epsd::color_descriptor(
            {epsd::ColorModel::RGB, {*part("Red") * 255, *part("Green") * 255, *part("Blue") * 255, 0}});
    if (has({"Cyan", "Magenta", "Yellow", "Black"}))
        return epsd::color_descriptor(
            {epsd::ColorModel::CMYK,
             {*part("Cyan") * 100, *part("Magenta") * 100, *part("Yellow") * 100, *part("Black") * 100}});
    if (has({"Lightness", "A", "B"}))
        return epsd::color_descriptor(
            {epsd::ColorModel::Lab, {*part("Lightness") * 100, *part("A") * 255 - 128, *part("B") * 255 - 128, 0}});
    if (has({"Gray"})) return epsd::color_descriptor({epsd::ColorModel::Gray, {(1 - *part("Gray")) * 100, 0, 0, 0}});
    throw engine::ArgumentException(
        "The raw colour has no RGB, CMYK, Lab or gray components to make a colour of. (Parameter 'value')");
}

desc::Descriptor color_in_mode(const desc::Descriptor& c, std::int16_t mode) {
    // The model chosen below falls back on RGB, so other modes have to be refused here.
    if (mode != 1 && mode != 3 && mode != 4 && mode != 9)
        throw engine::ArgumentOutOfRangeException(
            "A stop's colour is RGB (3), CMYK (4), Lab (9) or grayscale (1). (Parameter 'value')");
    // A colour already in the mode is returned untouched, which spares it the rounding of a
    // conversion. An HSB colour asked for mode 3 therefore stays an HSB descriptor.
    if (color_mode_of(c) == mode) return c;
    const epsd::ColorModel model = mode == 1   ? epsd::ColorModel::Gray
                                   : mode == 4 ? epsd::ColorModel::CMYK
                                   : mode == 9 ? epsd::ColorModel::Lab
                                               : epsd::ColorModel::RGB;
    const engine::composite::GradientColor in = engine::composite::parse_color(c).in_model(model);
    return epsd::color_descriptor({in.model, in.values});
}

double number_of(const desc::Descriptor& d, std::string_view key, double when_absent) {
    const desc::Value* v = d.find(key);
    if (!v) return when_absent;
    if (const auto n = v->as_number()) return *n;
    throw engine::FormatException("The descriptor's '" + std::string(key) + "' item is no number.");
}

std::int32_t integer_of(const desc::Descriptor& d, std::string_view key, std::int32_t when_absent) {
    const double v = d.number(key, when_absent);
    // The bounds lie one beyond the 32-bit range because the cast drops the fraction: 2147483647.9
    // is accepted and becomes 2147483647. The negated form also catches NaN, and the check must
    // precede the cast, which is undefined for values that do not fit.
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        throw engine::FormatException("The descriptor's '" + std::string(key) + "' item (" + text +
                                      ") is no 32-bit integer.");
    }
    return static_cast<std::int32_t>(v);
}

// An existing number is changed through the pointer find() returns, and `unit` is then ignored. An
// integer item takes the rounded value, so 49.8 is stored as 50. Only an absent item, or one of a
// non-numeric type, is set afresh: as a unit float when `unit` is given, else as a plain double.
void set_number(desc::Descriptor& d, std::string_view key, double v, const char* unit) {
    desc::Value* old = d.find(key);
    if (old && (old->type == desc::type::double_ || old->type == desc::type::unit_float))
        old->number = v;
    else if (old && (old->type == desc::type::integer || old->type == desc::type::large_integer))
        old->integer = static_cast<std::int64_t>(std::llround(v));
    else if (unit)
        d.set(key_of(key), desc::Value::of_unit_float(epsd::fourcc(unit), v));
    else
        d.set(key_of(key), desc::Value::of_double(v));
}

// Mirrors set_number: a double or unit float keeps its type, and only a missing or non-numeric
// item becomes a new 32-bit integer item.
void set_integer(desc::Descriptor& d, std::string_view key, std::int64_t v) {
    desc::Value* old = d.find(key);
    if (old && (old->type == desc::type::integer || old->type == desc::type::large_integer))
        old->integer = v;
    else if (old && (old->type == desc::type::double_ || old->type == desc::type::unit_float))
        old->number = static_cast<double>(v);
    else
        d.set(key_of(key), desc::Value::of_integer(static_cast<std::int32_t>(v)));
}

// Returns the value's identifier only; the enumeration's type is not compared with what the caller
// expects.
std::optional<std::string> enum_of(const desc::Descriptor& d, std::string_view key) {
    const desc::Value* v = d.find(key);
    if (!v) return std::nullopt;
    if (v->type != desc::type::enumerated)
        throw engine::FormatException("The descriptor's '" + std::string(key) + "' item is no enumeration.");
    return v->id2.text;
}

void set_enum(desc::Descriptor& d, std::string_view key, std::string_view type, std::string_view value) {
    d.set(key_of(key), desc::Value::of_enum(key_of(type), key_of(value)));
}

// A missing item means Normal, but a name that is present and unknown throws, so it is never
// silently shown as Normal.
engine::psd::BlendMode blend_mode_of(const desc::Descriptor& d, std::string_view key) {
    const std::optional<std::string> name = enum_of(d, key);
    if (!name) return epsd::BlendMode::Normal;
    if (const auto mode = desc::blend_mode_of_name(*name)) return *mode;
    throw engine::FormatException("The blend mode '" + *name + "' is not one the library knows.");
}

// The name is looked up before the descriptor is touched, so a refused mode leaves the old item in
// place.
void set_blend_mode(desc::Descriptor& d, std::string_view key, engine::psd::BlendMode mode) {
    const std::optional<desc::Identifier> name = desc::blend_mode_name_of(mode);
    if (!name)
        throw engine::ArgumentException("The blend mode '" + epsd::fourcc_string(static_cast<epsd::FourCC>(mode)) +
                                        "' cannot be given to a layer effect. (Parameter 'value')");
    d.set(key_of(key), desc::Value::of_enum("BlnM", *name));
}

// A missing item counts as 100 percent and gives 255. 50 percent is 127.5, which rounds to 128;
// percentages outside 0 to 100 are clamped.
std::uint8_t opacity_of(const desc::Descriptor& d, std::string_view key) {
    const double percent = number_of(d, key, 100);
    return static_cast<std::uint8_t>(std::clamp(std::lround(percent * 255 / 100), 0L, 255L));
}

void set_opacity(desc::Descriptor& d, std::string_view key, std::uint8_t v) {
    set_number(d, key, v * 100.0 / 255, "#Prc");
}

}  // namespace vemora::interop::api::styling

namespace vemora::interop::api::styling {

// Only red, green and blue go into the stop; the colour's alpha is dropped, as opacity belongs to
// the transparency stops.
desc::Value color_stop(const engine::drawing::Color& c, std::int32_t location, std::int32_t midpoint) {
    return epsd::fills::color_stop(c.r(), c.g(), c.b(), location, midpoint);
}

// The opacity is a percentage, not a fraction or a byte: a new transparency point passes 100.
desc::Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint) {
    return epsd::fills::transparency_stop(opacity, location, midpoint);
}

desc::Descriptor default_gradient() {
    return epsd::fills::new_gradient();
}

// Fills in the caller's descriptor rather than returning one, so a new fill starts from an empty
// descriptor and wraps it in a site afterwards.
void add_gradient_fill(desc::Descriptor& d) {
    epsd::fills::add_gradient_fill(d);
}

void add_pattern_fill(desc::Descriptor& d) {
    epsd::fills::add_pattern_fill(d);
}

}  // namespace vemora::interop::api::styling

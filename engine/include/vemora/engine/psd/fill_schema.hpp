// The paint a fill keeps (a colour, gradient or pattern fill layer's
// block, an overlay or stroke effect, a shape's stroke content) and the
// records inside it: the gradient ('Grdn'), its colour and transparency
// stops, the offset and phase points, the pattern it names. One table per
// kind says which items each keeps, of what type and unit, and what an
// absent item means; the compositor and the object model read fills
// through them, and the constructors beside them make the records
// Photoshop makes.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/schema.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vemora::engine::psd::fills {

enum class Kind : std::uint8_t {
    ColorFill,         // the items of a colour fill
    GradientFill,      // of a gradient fill
    PatternFill,       // of a pattern fill
    Gradient,          // a 'Grdn' record, of stops or of noise
    ColorStop,         // 'Clrt'
    TransparencyStop,  // 'TrnS'
    GradientOffset,    // a gradient fill's 'Ofst' point, in percent of the box
    PatternPhase,      // a pattern fill's 'phase' point, in pixels
    PatternRef,        // the 'Ptrn' record naming a pattern of the document
};
inline constexpr std::size_t kind_count = 9;

enum class Item : std::uint8_t {
    Color,
    Gradient,  // the gradient fill's 'Grdn'
    Angle,     // degrees
    Style,     // linear, radial, angle, reflected, diamond, shape burst
    Reverse,
    Dither,
    Align,          // with the layer's box (else the canvas)
    Scale,          // percent
    Offset,         // a gradient fill's point
    Interpolation,  // how the stops are mixed
    Pattern,        // the pattern fill's 'Ptrn'
    Linked,         // the pattern's tiles start at the layer
    Phase,          // a pattern fill's point
    Name,
    Form,        // a gradient of stops or of noise
    Smoothness,  // 0..4096
    ColorStops,
    TransparencyStops,
    Seed,
    Roughness,  // 0..4096
    ShowTransparency,
    VectorColor,  // restricted colours
    ColorModel,   // a noise gradient's
    Minimum,      // a noise gradient's limits: four percentages
    Maximum,
    StopType,  // a colour stop's: its own colour, the foreground or background colour
    Location,  // 0..4096
    Midpoint,  // percent
    Opacity,   // percent
    Horizontal,
    Vertical,
    Identifier,  // a pattern's
};

using Type = schema::Type;
using Spec = schema::Spec<Item>;

// The name of a kind in messages.
const char* name_of(Kind kind);
// The table of a kind, in the order Photoshop writes the items. Object
// rows name the class of a new object as their enumeration type, list
// rows the class of their elements.
std::span<const Spec> table(Kind kind);
const Spec* spec(Kind kind, Item item);

// A typed reading of one record by its kind's table, and a record read
// and edited where it lives.
using Settings = schema::KindView<Item, Kind, table, name_of>;
using FillRef = schema::KindRef<Item, Kind, table, name_of>;

// Writers of one record by its kind's table.
inline schema::Writer<Item> writer(descriptor::Descriptor& d, Kind kind) {
    return {d, table(kind), name_of(kind)};
}

// The enumeration values (each row lists its own), in the object model's
// order, of a gradient
// fill's style (linear, radial, angle, reflected, diamond, shape burst),
// a gradient's form (stops, noise), a noise gradient's colour model (RGB,
// HSB, Lab) and a colour stop's type (its own colour, the foreground,
// the background).
inline constexpr const char* gradient_styles[] = {"Lnr ", "Rdl ", "Angl", "Rflc", "Dmnd", "shapeburst"};
inline constexpr const char* gradient_forms[] = {"CstS", "ClNs"};
inline constexpr const char* noise_models[] = {"RGBC", "HSBC", "LbCl"};
inline constexpr const char* stop_types[] = {"UsrS", "FrgC", "BckC"};
// The interpolation methods: classic, perceptual, linear, smooth, stripes
// (also stored by its name, "Stripes").
inline constexpr const char* interpolation_methods[] = {"Gcls", "Perc", "Lnr ", "Smoo", "GIMs"};

// How a gradient fill mixes its stops: the method the fill names, else
// the gradient's own, else the classic one.
std::string interpolation(const descriptor::Descriptor& fill);
// The identifier of the pattern a pattern fill names, "" when none.
std::string pattern_id(const descriptor::Descriptor& fill);
// Whether a pattern fill's tiles start at the layer: linked, and aligned
// with it (the key Photoshop keeps "link with layer" in).
bool pattern_linked(const descriptor::Descriptor& fill);
// Links the tiles with the layer, or not: linked, they are aligned with it
// too where the fill says how they align.
void set_pattern_linked(const Ref& fill, bool v);
// A noise gradient's limit list as four percentages (0..100), the table's
// value where an entry is absent or no number.
std::array<double, 4> limits(const descriptor::Descriptor& gradient, Item item);
void set_limits(descriptor::Descriptor& gradient, Item item, const std::array<double, 4>& percent);

// A gradient of stops from black to white.
descriptor::Descriptor new_gradient();
// A noise gradient as Photoshop makes one: RGB, the full range, half
// rough.
descriptor::Descriptor new_noise_gradient();
// A colour stop (an RGB colour of 0..255 components) and a transparency
// stop (opacity in percent), at `location` (0..4096) with a midpoint in
// percent.
descriptor::Value color_stop(double r, double g, double b, std::int32_t location, std::int32_t midpoint);
descriptor::Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint);
// The items of a new gradient fill (black to white, linear, 90 degrees,
// aligned with the layer) and of a new pattern fill (naming no pattern
// yet, linked with the layer), set in `d`.
void add_gradient_fill(descriptor::Descriptor& d);
void add_pattern_fill(descriptor::Descriptor& d);
// The fill block of a new fill layer of the kind (a colour, gradient or
// pattern fill), as Photoshop writes one: black; black to white at 90
// degrees; naming no pattern yet, at its own size, aligned with the layer.
descriptor::Descriptor new_fill(Kind kind);
// The items that name a pattern (by its name and identifier).
void set_pattern(descriptor::Descriptor& d, std::u16string_view name, std::u16string_view id);

}  // namespace vemora::engine::psd::fills

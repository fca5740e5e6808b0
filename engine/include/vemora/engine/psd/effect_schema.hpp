// The layer effects of a layer style as records: which items each kind of
// effect keeps in the effects descriptor (lfx2, lfxs, lmfx), of what type
// and unit, and what an absent item means. One table per kind says it all;
// the typed view reads an effect through its table, the writers keep an
// item's stored type, and the constructors make the records Photoshop makes
// for a new effect. The compositor and the object model both read effects
// here, so what a user reads is what is drawn.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/schema.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemora::engine::psd::effects {

// The kinds, in the order Photoshop draws them, bottom first; numbered as
// the object model numbers them.
enum class Kind : std::uint8_t {
    DropShadow = 0,
    OuterGlow = 1,
    PatternOverlay = 2,
    GradientOverlay = 3,
    ColorOverlay = 4,
    Satin = 5,
    InnerGlow = 6,
    InnerShadow = 7,
    Stroke = 8,
    BevelEmboss = 9,
};
inline constexpr std::size_t kind_count = 10;

// The items an effects descriptor keeps each kind under: one effect, and
// the list of several that newer files keep instead (null for kinds that
// have none).
struct KindKeys {
    Kind kind;
    const char* single;
    const char* multi;
    const char* name;  // as error messages name it
};
// Every kind, in drawing order.
inline constexpr KindKeys kinds[] = {
    {Kind::DropShadow, "DrSh", "dropShadowMulti", "drop shadow"},
    {Kind::OuterGlow, "OrGl", nullptr, "outer glow"},
    {Kind::PatternOverlay, "patternFill", "patternFillMulti", "pattern overlay"},
    {Kind::GradientOverlay, "GrFl", "gradientFillMulti", "gradient overlay"},
    {Kind::ColorOverlay, "SoFi", "solidFillMulti", "color overlay"},
    {Kind::Satin, "ChFX", nullptr, "satin"},
    {Kind::InnerGlow, "IrGl", nullptr, "inner glow"},
    {Kind::InnerShadow, "IrSh", "innerShadowMulti", "inner shadow"},
    {Kind::Stroke, "FrFX", "frameFXMulti", "stroke"},
    {Kind::BevelEmboss, "ebbl", nullptr, "bevel and emboss"},
};
static_assert(std::size(kinds) == kind_count);

inline constexpr const KindKeys& keys_of(Kind k) {
    return kinds[static_cast<std::size_t>(k)];
}
// The kind kept under an item key (a single item or a list); nullopt for
// items that hold no effect.
std::optional<Kind> kind_of_item(std::string_view key);

// The list of several effects of the kind, where the descriptor keeps the
// kind in its list form (which then stands in for the single item); null
// otherwise. The list holds the topmost first.
const descriptor::Value* effect_list(const descriptor::Descriptor& d, Kind kind);

// What one item of an effect sets.
enum class Item : std::uint8_t {
    Enabled,  // drawn
    Present,  // part of the style (Photoshop keeps unused kinds as items not present)
    ShowInDialog,
    Mode,     // blend mode
    Opacity,  // percent
    Color,
    UseGlobalLight,
    Angle,     // the light's angle, degrees
    Distance,  // pixels
    Spread,    // choke or spread: percent, whatever unit the item names
    Size,      // blur size, pixels
    Noise,     // percent
    AntiAlias,
    Contour,
    KnocksOut,   // the layer hides its drop shadow
    Technique,   // glows: soft or precise; bevels: smooth or chisel
    Source,      // inner glow: from the edge or the centre
    Range,       // glows: the part of the contour used, percent
    Jitter,      // gradient glows, percent
    Invert,      // satin
    StrokeSize,  // pixels
    Position,    // stroke: inside, centre, outside
    PaintType,   // stroke: colour, gradient, pattern
    Overprint,
    BevelStyle,
    Direction,  // bevels: up or down
    Altitude,   // bevels, degrees
    Depth,      // bevels, percent
    Soften,     // bevels, pixels
    HighlightMode,
    HighlightOpacity,
    HighlightColor,
    ShadowMode,
    ShadowOpacity,
    ShadowColor,
    UseTexture,
    GlossContour,    // bevels: the curve the shading is mapped through
    GlossAntiAlias,  // bevels: the gloss contour smoothed
    UseContour,      // bevels: the height mapped through the contour ('MpgS') within its range
    InvertTexture,   // bevels: the texture's light and dark swapped
    TextureDepth,    // bevels: the texture's relief, percent (negative: sunk)
};

using Type = schema::Type;
using Spec = schema::Spec<Item>;

// The table of a kind, in the order Photoshop writes the items.
std::span<const Spec> table(Kind kind);
// The row of an item of the kind; null when the kind keeps no such item.
const Spec* spec(Kind kind, Item item);

// A typed reading of one effect's descriptor, by its kind's table: each
// item as stored, or what the table says an absent one means. An item of
// another type than the table's reads as absent, as the compositor draws
// it. Asking for an item the kind has not is a logic error.
class Settings : public schema::View<Item> {
public:
    Settings(const descriptor::Descriptor& d, Kind kind)
        : schema::View<Item>(d, table(kind), keys_of(kind).name), kind_(kind) {}

    Kind kind() const { return kind_; }
    BlendMode mode(Item item = Item::Mode) const { return schema::View<Item>::mode(item); }

private:
    Kind kind_;
};

// Writers by the kind's table: a number keeps the stored item's type and
// unit (an integer item stays an integer), and a new one takes the table's
// unit; an enumeration takes the table's type; a blend mode that no effect
// can take is refused (ArgumentException).
void set_number(descriptor::Descriptor& d, Kind kind, Item item, double v);
void set_flag(descriptor::Descriptor& d, Kind kind, Item item, bool v);
void set_enumeration(descriptor::Descriptor& d, Kind kind, Item item, std::string_view value);
void set_mode(descriptor::Descriptor& d, Kind kind, Item item, BlendMode mode);
void set_object(descriptor::Descriptor& d, Kind kind, Item item, descriptor::Descriptor value);

using schema::opacity_byte;
using schema::opacity_percent;

// The enumeration values, in the object model's order, of a stroke's
// position (inside, centre, outside) and paint (colour, gradient, pattern).
inline constexpr const char* stroke_positions[] = {"InsF", "CtrF", "OutF"};
inline constexpr const char* stroke_paints[] = {"SClr", "GrFl", "Ptrn"};
using schema::index_of;

// A new effect of the kind, as Photoshop makes one: switched on and part of
// the style, with Photoshop's settings for a new effect of the kind (which
// are not all those an absent item means): shadows black, a glow pale
// yellow, a colour overlay red; overlays and strokes (whose `paint` is an
// index of stroke_paints) with a new fill of their paint, a stroke's
// colour black.
descriptor::Descriptor new_effect(Kind kind, std::size_t paint = 0);

// An effect read and edited where it lives (a live reference to its
// descriptor), item by item through its kind's table.
class EffectRef : public schema::RefView<Item> {
public:
    EffectRef(Ref ref, Kind kind)
        : schema::RefView<Item>(std::move(ref), table(kind), keys_of(kind).name), kind_(kind) {}

    Kind kind() const { return kind_; }

    using schema::RefView<Item>::mode;
    using schema::RefView<Item>::opacity;
    using schema::RefView<Item>::set_mode;
    using schema::RefView<Item>::set_opacity;
    BlendMode mode() const { return mode(Item::Mode); }
    std::uint8_t opacity() const { return opacity(Item::Opacity); }
    void set_mode(BlendMode mode) { set_mode(Item::Mode, mode); }
    void set_opacity(std::uint8_t v) { set_opacity(Item::Opacity, v); }
    // Switched on, an effect is part of the style: Photoshop keeps the
    // kinds a style does not use as items not present, which nothing draws.
    void set_enabled(bool v);

private:
    Kind kind_;
};

// The glow techniques.
inline constexpr const char* soft_glow = "SfBL";
inline constexpr const char* precise_glow = "PrBL";

// The linear contour Photoshop gives new effects.
descriptor::Value linear_contour();

}  // namespace vemora::engine::psd::effects

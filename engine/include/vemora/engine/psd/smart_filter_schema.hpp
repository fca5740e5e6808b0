// The smart filters of a smart-object layer as records: the filter style
// ('filterFX' of the layer's smart-object descriptor: its switches and the
// list of filters), each entry of the list ('filterFX': its name, switch,
// blending and settings), its blending options, and the settings of each
// kind of filter the engine draws. One table per kind says which items it
// keeps, of what type and unit, and what an absent item means; the
// filters are drawn and the object model reads them through the same
// tables.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/schema.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vemora::engine::psd::smart_filters {

enum class Kind : std::uint8_t {
    SmartObject,   // the smart-object descriptor, as far as its filters go
    Style,         // 'filterFXStyle'
    Entry,         // 'filterFX'
    Blend,         // 'blendOptions'
    GaussianBlur,  // 'GsnB'
    AddNoise,      // 'AdNs'
    Displace,      // 'Dspl'
    Curves,        // 'Crvs'
};
inline constexpr std::size_t kind_count = 8;

enum class Item : std::uint8_t {
    Filters,  // the smart object's filter style
    Enabled,
    ValidAtPosition,
    MaskEnabled,
    MaskLinked,
    MaskExtendWithWhite,
    List,  // the entries, drawn first to last
    Name,
    Blend,
    HasOptions,
    Foreground,
    Background,
    Settings,  // the filter's own settings, of its kind's class
    FilterId,  // the kind as a four-character code
    Opacity,   // percent
    Mode,
    Radius,        // pixels
    Distribution,  // uniform or Gaussian
    Amount,        // percent
    Monochromatic,
    Seed,
    HorizontalScale,  // percent
    VerticalScale,
    Method,          // tile or stretch the map
    UndefinedAreas,  // repeat the edge or wrap around
    MapPath,
    MapData,      // the map's file, embedded
    Adjustments,  // curves: a list of channels and their points or tables
};

using Type = schema::Type;
using Spec = schema::Spec<Item>;

const char* name_of(Kind kind);
// The table of a kind; object rows name the class of a new object as
// their enumeration type, list rows the class of their elements.
std::span<const Spec> table(Kind kind);
const Spec* spec(Kind kind, Item item);

using Settings = schema::KindView<Item, Kind, table, name_of>;
using FilterRef = schema::KindRef<Item, Kind, table, name_of>;
inline schema::Writer<Item> writer(descriptor::Descriptor& d, Kind kind) {
    return {d, table(kind), name_of(kind)};
}

// The kinds of filter the engine draws, by their four-character codes.
inline constexpr const char* gaussian_blur = "GsnB";
inline constexpr const char* add_noise = "AdNs";
inline constexpr const char* sharpen = "Shrp";
inline constexpr const char* displace = "Dspl";
inline constexpr const char* curves = "Crvs";
// The enumeration values, in the object model's order.
inline constexpr const char* distributions[] = {"Unfr", "Gsn "};
inline constexpr const char* methods[] = {"Tile", "StrF"};
inline constexpr const char* undefined_areas[] = {"RptE", "WrpA"};

// The kind of an entry: its settings' class where that names a kind
// drawn here, else its id as four characters.
std::string kind_of(const descriptor::Descriptor& entry);
// The table of the settings of an entry's kind; null for a kind that
// keeps no settings the engine reads.
std::optional<Kind> settings_kind(std::string_view kind);

// The code of the settings' class of a kind of filter (GsnB, AdNs, Dspl,
// Crvs).
const char* code_of(Kind kind);
// The settings of an entry, of `kind`: made on the first edit, and an edit
// marks the entry as having options, as Photoshop's entries do.
Ref settings_ref(Ref entry, Kind kind);

// A new entry of the kind (a code above) with its name and settings, as
// Photoshop makes one: on, opaque and normal, white on black.
descriptor::Descriptor new_entry(std::string_view kind, std::u16string_view name, descriptor::Descriptor settings);
// A filter style as Photoshop starts one: on, valid where it stands, the
// filter mask on and extended with white, no filters.
descriptor::Descriptor new_style();

}  // namespace vemora::engine::psd::smart_filters

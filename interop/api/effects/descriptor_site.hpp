// Where fills, gradients, stops and layer effects keep their values: each
// of these objects is a view over one descriptor of the file's own tree,
// through the engine's live reference to it (psd/descriptor_ref.hpp).
#pragma once

#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/raw_color.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/interop/model.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::image {
class LayerImage;
}
namespace vemora::engine::psd {
class Document;
}
namespace vemora::interop {
template <class T>
class Array;
}
namespace vemora::interop::api::fileformats::psd::layers::layerresources {
class OSTypeStructure;
}

namespace vemora::interop::api::styling {

namespace desc = engine::psd::descriptor;

// The engine's live descriptor reference, which every view here holds.
using DescriptorSite = engine::psd::DescriptorRef;
using Site = std::shared_ptr<DescriptorSite>;

// A descriptor that belongs to nothing (a new fill, gradient or stop).
Site own_site(desc::Descriptor d);
// The object item `key` of the parent's descriptor, made (of `class_id`)
// on the first edit when absent.
Site item_site(Site parent, std::string key, std::string class_id);
// The object item `key`, which must be there: a view of an item that was
// removed (an effect taken off its layer) refuses to read or write.
Site present_item_site(Site parent, std::string key);
// Element `index` of the list item `key` of the parent's descriptor.
Site list_element_site(Site parent, std::string key, std::size_t index);
// The effects descriptor of a layer's lfx2 block; the block is made on the
// first edit (holding the effects of the layer's legacy block, when it has
// one and no lfx2), and every edit marks the document's composite stale.
// An edit that changes kinds the legacy block records drops that block.
Site layer_effects_site(std::shared_ptr<engine::image::LayerImage> image);
// The descriptor of a descriptor-bodied block (SoCo, GdFl, PtFl) of a
// layer, made with `made_body` when the layer has none. The versioned
// descriptor starts `offset` bytes into the block's data (the content key
// of a vscg block); the bytes before it are kept as they are.
Site layer_block_site(std::shared_ptr<engine::image::LayerImage> image, engine::psd::FourCC key,
                      std::function<desc::Descriptor()> made_body, std::size_t offset = 0);

using engine::psd::drop_padding;
using engine::psd::padded;

// ------------------------------------------------------------ item values

// A colour descriptor of any colour space as the RGB colour it shows;
// descriptors of other classes (book colours) are refused rather than
// guessed.
engine::drawing::Color color_of(const desc::Descriptor& c);
desc::Descriptor rgb_descriptor(const engine::drawing::Color& c);

// A colour descriptor as the raw colour of its colour mode: RGB (and HSB,
// shown as its RGB) as 8-bit alpha, red, green and blue, the way colours
// made from a Color are; CMYK, Lab and gray as 16-bit components, which
// keep the descriptor's fractions (CMYK ink, Lab's a and b offset by 128,
// gray as its level, 0 black). Other colour spaces are refused.
engine::psd::RawColor::Ptr raw_color_of(const desc::Descriptor& c);
// The colour descriptor of a raw colour, by its components' names (an
// alpha component is dropped: stops keep opacity apart).
desc::Descriptor color_descriptor_of(const engine::psd::RawColor& c);
// A noise gradient's limits (its colour model's three components and the
// transparency, fractions 0..1, in stored order) as a raw colour of 16-bit
// components, alpha first; `model` is the noise colour model's code (3
// RGB, 6 Lab; HSB, 4, has no component names and is refused). And back:
// the fractions a raw colour gives for them, nullopt where it lacks one
// (ArgumentException when it has none of the model's three).
engine::psd::RawColor::Ptr limits_color(const std::array<double, 4>& fractions, int model);
std::array<std::optional<double>, 4> limits_of(const engine::psd::RawColor& c, int model);
// The colour mode code of a colour descriptor's space (3 RGB and HSB, 4
// CMYK, 9 Lab, 1 gray).
std::int16_t color_mode_of(const desc::Descriptor& c);
// The colour re-expressed in the mode `mode` (1, 3, 4 or 9) through sRGB;
// CMYK without a profile is the plain complement that reading it assumes.
desc::Descriptor color_in_mode(const desc::Descriptor& c, std::int16_t mode);

// A number item, or `when_absent`; a non-number refuses.
double number_of(const desc::Descriptor& d, std::string_view key, double when_absent);
// A number item as a 32-bit integer, its fraction dropped, or `when_absent`
// when the item is absent or holds no number; one that is not finite or
// lies outside the 32-bit range refuses.
std::int32_t integer_of(const desc::Descriptor& d, std::string_view key, std::int32_t when_absent);
// Sets a number, keeping the item's type and unit where it has one.
void set_number(desc::Descriptor& d, std::string_view key, double v, const char* unit);
void set_integer(desc::Descriptor& d, std::string_view key, std::int64_t v);
// An enumeration item's value, or nullopt when absent.
std::optional<std::string> enum_of(const desc::Descriptor& d, std::string_view key);
void set_enum(desc::Descriptor& d, std::string_view key, std::string_view type, std::string_view value);
// The 'BlnM' item as the blend key the module names modes by.
engine::psd::BlendMode blend_mode_of(const desc::Descriptor& d, std::string_view key);
void set_blend_mode(desc::Descriptor& d, std::string_view key, engine::psd::BlendMode mode);
// The percent items of effects (opacity) as the 0..255 of layers.
std::uint8_t opacity_of(const desc::Descriptor& d, std::string_view key);
void set_opacity(desc::Descriptor& d, std::string_view key, std::uint8_t v);
// A descriptor key as the identifier it is stored with: four characters
// are a code, longer keys strings.
desc::Identifier key_of(std::string_view key);

// A text item as the module's string (None while absent), and a string
// argument as a text item's (None refused, naming the parameter).
String text_of(const std::optional<std::u16string>& v);
std::u16string text_arg(const String& v, const char* name = "value");
// A string argument naming an enumeration value by its code (None refused).
std::string code_arg(const String& v, const char* name = "value");

// The index, in one of the engine's lists of enumeration values (which
// number their values as the API's enumeration does), of an enumeration
// value; one outside the list is refused as an undefined value.
template <class E>
std::size_t choice_of(E v, std::span<const char* const> values, const char* enum_name) {
    const auto i = static_cast<std::int64_t>(v);
    if (i < 0 || static_cast<std::size_t>(i) >= values.size()) invalid_enum_argument("value", i, enum_name);
    return static_cast<std::size_t>(i);
}

}  // namespace vemora::interop::api::styling

namespace vemora::interop::api::styling {

// Made descriptors, as Photoshop makes them for a new fill or effect.
//
// A gradient of stops from black to white.
desc::Descriptor default_gradient();
// A colour stop and a transparency stop.
desc::Value color_stop(const engine::drawing::Color& c, std::int32_t location, std::int32_t midpoint);
desc::Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint);
// The items of a gradient and pattern fill, added to `d`.
void add_gradient_fill(desc::Descriptor& d);
void add_pattern_fill(desc::Descriptor& d);

// The items of a descriptor as descriptor structures of a tree of their
// own.
std::shared_ptr<Array<std::shared_ptr<fileformats::psd::layers::layerresources::OSTypeStructure>>> structures_of(
    desc::Descriptor d);

// The 'GrdT' enumeration values in the order of GradientType.
inline constexpr const char* kGradientTypes[] = {"Lnr ", "Rdl ", "Angl", "Rflc", "Dmnd", "shapeburst"};

}  // namespace vemora::interop::api::styling

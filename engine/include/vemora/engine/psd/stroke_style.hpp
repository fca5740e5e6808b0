// The stroke style of a shape layer: the 'vstk' block, a versioned
// 'strokeStyle' descriptor (width, dashes, caps, joins, alignment,
// opacity, blend mode and the content that paints it). The descriptor is
// the block's content; these functions read and set its values by the
// keys and enumerations Photoshop writes.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vemora::engine::psd::stroke_style {

enum class Cap { Butt, Round, Square };
enum class Join { Miter, Round, Bevel };
enum class Alignment { Inside, Center, Outside };

// The descriptor of the block's data (u32 version 16, then the body);
// throws FormatException on bytes that hold none.
descriptor::Descriptor parse(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> encode(const descriptor::Descriptor& style);

// A new stroke style as Photoshop writes one for a shape it makes: a
// 1-pixel black solid stroke, inside, butt caps, miter joins.
descriptor::Descriptor default_style();

// Values by their keys; nullopt where the style lacks the key or holds
// a value of another type or an enumeration value it does not name.
std::optional<Cap> cap(const descriptor::Descriptor& style);
std::optional<Join> join(const descriptor::Descriptor& style);
std::optional<Alignment> alignment(const descriptor::Descriptor& style);
void set_cap(descriptor::Descriptor& style, Cap v);
void set_join(descriptor::Descriptor& style, Join v);
void set_alignment(descriptor::Descriptor& style, Alignment v);

// The blend mode ('strokeStyleBlendMode', a 'BlnM' enumeration).
std::optional<BlendMode> blend_mode(const descriptor::Descriptor& style);
// Throws ArgumentException for a mode descriptors do not name.
void set_blend_mode(descriptor::Descriptor& style, BlendMode v);

// The dash pattern ('strokeStyleLineDashSet': a list of numbers).
std::optional<std::vector<double>> dashes(const descriptor::Descriptor& style);
void set_dashes(descriptor::Descriptor& style, const std::vector<double>& v);

// A number stored under `key` (a long, doub or UntF); nullopt otherwise.
std::optional<double> number(const descriptor::Descriptor& style, std::string_view key);
// Sets the number where it stands, keeping its type and unit; a key the
// style lacks becomes `unit` (0: doub).
void set_number(descriptor::Descriptor& style, std::string_view key, double v, FourCC unit = 0);
std::optional<bool> flag(const descriptor::Descriptor& style, std::string_view key);
void set_flag(descriptor::Descriptor& style, std::string_view key, bool v);

}  // namespace vemora::engine::psd::stroke_style

// The stroke style of a shape layer: the 'vstk' block, a versioned
// 'strokeStyle' descriptor (width, dashes, caps, joins, alignment,
// opacity, blend mode and the content that paints it). One table says
// which items the style keeps, of what type and unit, and what an absent
// item means; the compositor strokes by it and the object model reads and
// writes it.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/schema.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vemora::engine::psd::stroke_style {

enum class Item : std::uint8_t {
    Version,
    Enabled,      // the outline is stroked
    FillEnabled,  // the shape is filled
    Width,        // pixels
    DashOffset,   // in widths
    MiterLimit,   // in widths, per cent
    Cap,
    Join,
    Alignment,
    ScaleLock,
    StrokeAdjust,
    Dashes,   // dashes and gaps, in widths
    Mode,     // blend mode
    Opacity,  // percent
    Content,  // the fill that paints the stroke
    Resolution,
    CapWidth,  // kept by the object model where one is set; the width's otherwise
};

using Spec = schema::Spec<Item>;

// The table, in the order Photoshop writes the items. An absent item means
// what the compositor strokes it as: no stroke, a filled shape, one pixel
// inside the outline, butt caps, miter joins (limit 100), no dashes,
// normal and opaque.
std::span<const Spec> table();
const Spec* spec(Item item);

class Settings : public schema::View<Item> {
public:
    explicit Settings(const descriptor::Descriptor& d) : schema::View<Item>(d, stroke_style::table(), "stroke style") {}
};
class StyleRef : public schema::RefView<Item> {
public:
    explicit StyleRef(Ref ref) : schema::RefView<Item>(std::move(ref), stroke_style::table(), "stroke style") {}
};
inline schema::Writer<Item> writer(descriptor::Descriptor& d) {
    return {d, table(), "stroke style"};
}

// The enumeration values of caps, joins and alignments, in the order of
// the enumerations below.
inline constexpr const char* caps[] = {"strokeStyleButtCap", "strokeStyleRoundCap", "strokeStyleSquareCap"};
inline constexpr const char* joins[] = {"strokeStyleMiterJoin", "strokeStyleRoundJoin", "strokeStyleBevelJoin"};
inline constexpr const char* alignments[] = {"strokeStyleAlignInside", "strokeStyleAlignCenter",
                                             "strokeStyleAlignOutside"};
// The classes of the content, by the kind of fill (colour, gradient,
// pattern).
inline constexpr const char* content_classes[] = {"solidColorLayer", "gradientLayer", "patternLayer"};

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

// The enumerations as stored; a value the table does not list reads as
// an absent one.
Cap cap(const descriptor::Descriptor& style);
Join join(const descriptor::Descriptor& style);
Alignment alignment(const descriptor::Descriptor& style);
void set_cap(descriptor::Descriptor& style, Cap v);
void set_join(descriptor::Descriptor& style, Join v);
void set_alignment(descriptor::Descriptor& style, Alignment v);

// The dash pattern: the numbers of the list (none where the style keeps
// none).
std::vector<double> dashes(const descriptor::Descriptor& style);
// Photoshop stores each dash and gap as a unitless 'UntF'.
void set_dashes(descriptor::Descriptor& style, const std::vector<double>& v);

}  // namespace vemora::engine::psd::stroke_style

// The pattern tiler: a document's pattern repeated over pixels, for pattern
// fill layers, pattern overlays and pattern strokes.
#pragma once

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::composite {

// A pattern's pixels, row by row, in `channels` colour planes (0..1) and
// alpha: one pattern pixel is `channels + 1` floats.
struct PatternImage {
    int width = 0, height = 0;
    int channels = 3;
    std::vector<float> values;
    const float* pixel(int x, int y) const {
        return values.data() + (static_cast<std::size_t>(y) * width + x) * static_cast<std::size_t>(channels + 1);
    }
};

// The RGB pixels of a decoded pattern (the engine's pattern record).
PatternImage pattern_image(const psd::Pattern& pattern);

// The document's pattern with this identifier (its 'Idnt'), looked up in
// the patterns the document keeps (Patt, Pat2, Pat3); nullopt when there
// is none.
std::optional<psd::Pattern> find_pattern(const psd::Document& document, std::string_view id);
// The pattern a layer paints with: one the layer carries in its own
// pattern lists (Patt, Pat2, Pat3 among its tagged blocks) comes before the
// document's of the same identifier.
std::optional<psd::Pattern> find_pattern(const psd::Document& document, const psd::Layer& layer, std::string_view id);
// The same, for the layer of these tagged blocks.
std::optional<psd::Pattern> find_pattern(const psd::Document& document, const psd::TaggedBlocks& layer_blocks,
                                         std::string_view id);

// The list a document of this depth keeps its patterns in, as Photoshop
// writes it: Pat2 at 16 bits, Pat3 at 32, Patt at any other depth.
psd::FourCC pattern_list_key(int depth);

// The patterns of the document's readable lists gathered into the list of
// its depth (pattern_list_key), after its depth changed: Patt, Pat2 and
// Pat3 in that order, the first pattern of each identifier kept, so that
// each identifier paints what it painted before. A list that cannot be
// read stays as it is; when the list of the depth is such a one, none
// moves.
void gather_patterns(psd::Document& document);

// Adds a pattern of these ARGB pixels to the list of the document's depth
// (pattern_list_key) under a new unique identifier, which it returns.
std::string add_pattern(psd::Document& document, std::u16string_view name, std::span<const std::uint32_t> argb,
                        std::int32_t width, std::int32_t height);

// `layer` moves or is copied from `from` into `to`: the patterns of
// `from` that it paints with (as pattern_users finds them) and that it
// does not carry join the list of `to`'s depth. One that `to` keeps under
// its identifier with the same pixels is shared. Where `to` paints other
// pixels under that identifier, the layer's settings are pointed at a
// pattern of `to` that shows the same pixels, else at the pattern carried
// under a new unique identifier. A list of `to` that cannot be read is
// left as it is.
void carry_patterns(const psd::Document& from, psd::Document& to, psd::Layer& layer);

// The patterns the document keeps, in its Patt, Pat2 and Pat3 lists in
// that order (a list that cannot be read holds none, as for find_pattern).
std::vector<psd::Pattern> document_patterns(const psd::Document& document);

// The layers (their indices in the document's list) that paint with a
// pattern of one of these identifiers: their fill (of a fill or shape
// layer), an effect (pattern overlay, pattern stroke, bevel texture) or
// their vector stroke names it.
std::vector<std::size_t> pattern_users(const psd::Document& document, const std::vector<std::string>& ids);

// To be called after the document's patterns were edited, `before` being
// document_patterns as they were: the layers painting with a pattern that
// changed, came or went are drawn anew, and their indices returned (none
// when no pattern changed). A fill or shape layer whose fill names such a
// pattern drops the pixels it stores, so that the compositor draws it from
// its fill and the new pattern; it keeps them when that cannot show it
// whole (the pattern is gone or its pixels are not decoded here, or its
// enabled vector stroke is not drawn over a pattern fill). Effects tile
// the document's patterns on every render: their layers' records stay as
// they are. Layers that use no changed pattern are not touched.
std::vector<std::size_t> redraw_pattern_users(psd::Document& document, const std::vector<psd::Pattern>& before);

struct PatternPlacement {
    double angle = 0;                   // degrees, counter-clockwise on screen
    double scale = 1;                   // 1 = 100%
    double origin_x = 0, origin_y = 0;  // document pixel where a pattern corner lies
    bool align = true;                  // link with layer (the caller sets the origin)
};

// The placement items of a pattern fill, overlay or stroke descriptor
// ("Angl", "Scl ", "phase", "Algn"), and the identifier of its 'Ptrn'.
PatternPlacement parse_pattern_placement(const psd::descriptor::Descriptor& fill);
std::string pattern_id(const psd::descriptor::Descriptor& fill);
// Whether the tiles are linked with the layer: Photoshop keeps "link with
// layer" as 'Algn' in overlays and strokes; 'Lnkd', where a descriptor
// holds it, says the same. Either set false unlinks them.
bool pattern_linked(const psd::descriptor::Descriptor& fill);

// The pattern repeated over `area`: colour into `planes` (the image's
// channel count), alpha into `alpha` (may be null), rows `stride` floats
// apart. Unscaled, unturned placements copy pattern pixels; others sample
// them bilinearly at each pixel's corner taken into pattern space, half a
// pattern pixel on, wrapping at the edges.
void tile_pattern(const PatternImage& image, const PatternPlacement& placement, const psd::Rect& area,
                  std::span<float* const> planes, float* alpha, std::size_t stride);

}  // namespace vemora::engine::composite

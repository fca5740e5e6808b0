// Group structure over a document's layer records, and artboards.
//
// Records run bottom first; a group is the span from its divider (the
// hidden record that ends it, lowest) up to its start record (highest).
// Every operation here moves or removes whole spans and inserts start and
// divider together, so that each group start stays paired with its
// divider and a saved file re-reads with the same tree.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/layer.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {

// Records [first, last] of the list, inclusive: a plain layer or a lone
// divider is its own span; a group runs from its divider to its start.
struct LayerSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t size() const { return last - first + 1; }
    bool contains(std::size_t i) const { return i >= first && i <= last; }
};

// The divider that ends the group starting at `start`; nullopt when the
// record is no group start or its divider is missing.
std::optional<std::size_t> group_divider(const LayerList& layers, std::size_t start);
// The group start that a divider ends; nullopt when unmatched.
std::optional<std::size_t> divider_group(const LayerList& layers, std::size_t divider);
// The records a layer takes: a group with its contents and divider. A group
// start without a divider spans down to the lowest record it holds (the
// tree's reading of such files). ArgumentOutOfRangeException past the end.
LayerSpan layer_span(const LayerList& layers, std::size_t index);
// The start record of the innermost group holding `index`; nullopt at the
// top level.
std::optional<std::size_t> parent_group(const LayerList& layers, std::size_t index);
// Whether the record is visible and so is every group around it. A divider
// is drawn as part of its group and answers for it; one that closes no
// group answers for itself. ArgumentOutOfRangeException past the end.
bool visible_in_groups(const LayerList& layers, std::size_t index);
// The direct children of the group starting at `start` (of the document
// when nullopt), bottom first: a nested group by its start record; the
// dividers are not listed.
std::vector<std::size_t> group_children(const LayerList& layers, std::optional<std::size_t> start);

// Inserts a record as the child number `position` (0 = bottom, the child
// count = top) of the group at `start` (of the document when nullopt).
// A record that is a group start or a divider is refused
// (ArgumentException): groups are made with insert_group. Returns the
// record's index.
std::size_t insert_child(LayerList& layers, std::optional<std::size_t> start, std::size_t position,
                         std::shared_ptr<Layer> layer);
// The refusal of insert_child, for a caller to make before it brings the
// record in: ArgumentException for a group start or a divider.
void refuse_lone_group_record(const Layer& layer);
// A new empty group (start and divider) as the child number `position` of
// `start`'s group, its records holding empty planes of the transparency and
// `color_channels` colour channels. Returns the index of the new start
// record.
std::size_t insert_child_group(LayerList& layers, std::optional<std::size_t> start, std::size_t position,
                               std::string_view name, bool open, int depth, int color_channels);
// Gives a record without pixels (empty bounds) the empty planes it lacks
// of the transparency and of `color_channels` colour channels: readers
// expect the document's channels in every record, pixels or not, as other
// writers write them.
void give_empty_planes(Layer& record, int color_channels);
// The start and divider records of a new empty group, start first, with
// the empty planes of the transparency and `color_channels` colour channels.
std::pair<Layer, Layer> make_group_records(std::string_view name, bool open, int depth, int color_channels);

// Removes a layer, or a group with everything in it and its divider.
// Removing a divider removes its group. Returns the number of records
// removed.
std::size_t remove_layer(LayerList& layers, std::size_t index);
// Moves a layer or a whole group so that it comes to stand below the record
// now at `to` (to = size: the top). A group cannot move into itself
// (ArgumentException); a divider moves its group. Returns the new index of
// the moved record (for a group, its start).
std::size_t move_layer(LayerList& layers, std::size_t index, std::size_t to);
// Moves a layer or group into the group at `start` (document when nullopt)
// as its child number `position`.
std::size_t move_into_group(LayerList& layers, std::size_t index, std::optional<std::size_t> start,
                            std::size_t position);

// The union of the bounds of every layer inside the group (nested groups
// included, empty bounds skipped); an empty group has empty bounds.
Rect group_bounds(const LayerList& layers, std::size_t start);

// Open or closed: the folder type of the start record.
bool group_is_open(const Layer& group);
void set_group_open(Layer& group, bool open);
// The group's blend mode: the key of its section block (pass through lives
// only there); setting writes both the block and the record.
void set_group_blend_mode(Layer& group, BlendMode mode);

// The artboard of a group (the artb, artd or abdd block): its rectangle in
// document pixels and its background.
struct Artboard {
    enum class Background : std::int32_t { White = 1, Black = 2, Transparent = 3, Other = 4 };
    double top = 0, left = 0, bottom = 0, right = 0;
    Background background = Background::White;
    std::array<double, 3> color{255, 255, 255};  // RGB 0..255, the colour of Other
    std::u16string preset_name;

    // The rectangle in whole pixels, as it is drawn: each edge rounded.
    Rect rect() const;
};

// The artboard of an artboard block's bytes (a versioned descriptor).
// FormatException when the descriptor cannot be read.
Artboard parse_artboard(std::span<const std::uint8_t> bytes);
// The bytes of an artboard block with the fields of `artboard`, keeping
// every other item of the descriptor in `keep` (empty: a new descriptor).
std::vector<std::uint8_t> encode_artboard(const Artboard& artboard, std::span<const std::uint8_t> keep = {});

// The block key that holds the layer's artboard; nullopt when it has none.
std::optional<FourCC> artboard_key(const Layer& layer);
// Null when the layer has no artboard. FormatException when the block's
// descriptor cannot be read.
std::optional<Artboard> read_artboard(const Layer& layer);
// Writes the fields back into the layer's artboard block, keeping every
// other item of its descriptor; a layer without one gets an artb block.
void write_artboard(Layer& layer, const Artboard& artboard);

}  // namespace vemora::engine::psd

namespace vemora::engine::psd {

// Fill and shape layers: a fill layer carries one fill block (SoCo solid
// colour, GdFl gradient, PtFl pattern); a shape layer is a fill layer
// whose pixels a vector mask (vmsk or vsms) cuts out. Newer shape layers
// keep their fill in a vector stroke content block (vscg) instead: the
// fill block's key, then the same versioned descriptor.
enum class FillKind : std::int32_t { Color = 0, Gradient = 1, Pattern = 2 };

// Where a layer keeps its fill: the block's own key (a fill key or vscg),
// and where the versioned descriptor starts in the block's data.
struct FillBlock {
    FillKind kind;
    FourCC key;
    std::size_t offset;
};
// A fill block first (the first of them when, against the format, there
// are several), else a vscg block whose content key is a fill key;
// nullopt for a layer without either.
std::optional<FillBlock> fill_block(const Layer& layer);
// The fill's kind; nullopt for a layer without one.
std::optional<FillKind> fill_kind(const Layer& layer);
// Stores a fill of `kind` (the bytes of a versioned descriptor) where the
// layer keeps its fill: in place of its fill block, which takes the new
// kind's key, or in its vscg block after the new kind's key. A layer
// without a fill gets a fill block.
TaggedBlock& write_fill(Layer& layer, FillKind kind, std::vector<std::uint8_t> versioned);
bool is_shape_layer(const Layer& layer);
bool is_fill_layer(const Layer& layer);  // a fill without a vector mask

// A new layer record with a fill block of this kind and its defaults:
// black, a black-to-white linear gradient, or a pattern naming no pattern.
Layer make_fill_layer(FillKind kind, int depth);
// A new shape layer: a black solid fill and a vector mask with no path.
Layer make_shape_layer(int depth);
// A new shape layer whose vector mask holds one closed rectangle path over
// `rectangle` of a canvas of the given size (pixels come from the fill and
// the path, as for any shape layer).
Layer make_shape_layer(int depth, const Rect& rectangle, std::int64_t canvas_width, std::int64_t canvas_height);
// Drops the pixels a fill or shape layer stores (its colour and
// transparency planes; masks stay), so that it is drawn from its fill
// block, outline and stroke instead of from what its settings once
// painted. False, and nothing changed, for a layer without a fill block.
bool drop_stored_fill_pixels(Layer& layer);

}  // namespace vemora::engine::psd

/*
 * Edits and queries a flat list of layer records in which a group is a run of records: its divider
 * at the lowest index, its contents above that, and its start at the highest. Inserting, moving
 * and removing first work out a slot or an inclusive span, then change the list, so a group
 * travels with everything in it. Questions about nesting are answered from `tree_index()`, or, for
 * children and bounds, by a walk down from the group start with the built layer tree as fallback.
 * The rest works on the tagged blocks of a single layer: the section block of a group, the
 * artboard descriptor, and the fill and vector mask blocks, which are looked up by key, read and
 * written back.
 */
#include "vemora/engine/psd/layer_groups.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vemora::engine::psd {

namespace {

// The structure is read through the tree, so that files whose starts and
// dividers do not pair up are read here as everywhere else.
// The walk keeps its own stack: nesting is as deep as the file makes it.
const LayerNode* find_node(const std::vector<LayerNode>& nodes, std::size_t index) {
    std::vector<std::pair<const std::vector<LayerNode>*, std::size_t>> open{{&nodes, 0}};
    while (!open.empty()) {
        auto& [level, next] = open.back();
        if (next == level->size()) {
            open.pop_back();
            continue;
        }
        // `next` is advanced before a child level is pushed, because the push may move the stack's
        // storage and leave `level` and `next` dangling. `n` points into the tree, not the stack,
        // so it stays valid.
        const LayerNode& n = (*level)[next++];
        // A group's node also answers to its divider's index, so a caller that needs the start
        // itself must compare `layer` with the index it asked for.
        if (n.layer == index || (n.divider && *n.divider == index)) return &n;
        if (!n.children.empty()) open.emplace_back(&n.children, 0);
    }
    return nullptr;
}

void check_index(const LayerList& layers, std::size_t index) {
    if (index >= layers.size()) throw ArgumentOutOfRangeException("The layer index is out of range.");
}

// No start stands for the top level of the list and passes; any other value must be the index of a
// group start.
void check_group(const LayerList& layers, std::optional<std::size_t> start) {
    if (!start) return;
    check_index(layers, *start);
    if (!layers[*start].is_group()) throw ArgumentException("The layer is not a group.");
}

// Where a record inserted as child number `position` goes.
std::size_t child_slot(const LayerList& layers, std::optional<std::size_t> start, std::size_t position) {
    check_group(layers, start);
    const std::vector<std::size_t> children = group_children(layers, start);
    if (position > children.size()) throw ArgumentOutOfRangeException("The index is outside the group's layers.");
    // Taking the first record of the child's span puts the new record below the child's divider
    // too. Using the child's own index would drop it inside that child when the child is a group.
    if (position < children.size()) return layer_span(layers, children[position]).first;
    // Past the last child, the slot is the group start's own index: inserting there pushes the
    // start up by one and leaves the new record as the topmost child. At the top level it is the
    // end of the list.
    return start ? *start : layers.size();
}

// Both ends of the span are included, so a span of 2 to 4 gives three records. They are shared
// into `out` before the erase, which keeps them alive while they are out of the list.
std::vector<std::shared_ptr<Layer>> take(LayerList& layers, const LayerSpan& s) {
    std::vector<std::shared_ptr<Layer>> out;
    for (std::size_t i = s.first; i <= s.last; ++i) out.push_back(layers.share(i));
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(s.first),
                 layers.begin() + static_cast<std::ptrdiff_t>(s.last + 1));
    return out;
}

// Record k goes to `at + k`, which keeps the records' order. The result is the index of the last
// one, which for a whole group is its start. `records` must not be empty, or the result would be
// one below `at`.
std::size_t put(LayerList& layers, std::size_t at, std::vector<std::shared_ptr<Layer>> records) {
    for (std::size_t k = 0; k < records.size(); ++k)
        layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(at + k), std::move(records[k]));
    return at + records.size() - 1;
}

// The span a removal or move takes: a divider stands for its group.
LayerSpan moving_span(const LayerList& layers, std::size_t index) {
    // The index is checked before the record is looked at. A divider that closes no group falls
    // through to its own span and is taken alone.
    check_index(layers, index);
    if (layers[index].is_section_divider())
        if (auto g = divider_group(layers, index)) return layer_span(layers, *g);
    return layer_span(layers, index);
}

// A layer's bounds taken into a group's: layers without pixels add none.
void take_in(Rect& out, bool& any, const Rect& b) {
    if (b.empty()) return;
    // The first bounds that hold pixels replace `out` outright. Merging them instead would count
    // the caller's starting rectangle as if it were a layer.
    if (!any) {
        out = b;
        any = true;
        return;
    }
    out.top = std::min(out.top, b.top);
    out.left = std::min(out.left, b.left);
    out.bottom = std::max(out.bottom, b.bottom);
    out.right = std::max(out.right, b.right);
}

// The records a group start holds, walked down from it: `visit(i, open)`
// for each start and layer, `open` the groups between it and the start.
// A start closes the nearest divider below it that no start between them
// closes, so the walk takes the time the group's own records take. False
// when no divider closes the group: its records are then read through the
// whole tree.
template <class Visit>
bool walk_group(const LayerList& layers, std::size_t start, Visit visit) {
    // With records 0 divider, 1 layer, 2 divider, 3 layer, 4 start, 5 start, a walk from 5 visits
    // 4 at depth 0, 3 at depth 1 and 1 at depth 0, then ends at divider 0. Visits have already
    // been made when the result is false, so the caller must throw away what it gathered.
    std::size_t open = 0;
    for (std::size_t i = start; i-- > 0;) {
        const Layer& l = layers[i];
        if (l.is_section_divider()) {
            if (open == 0) return true;
            --open;
            continue;
        }
        visit(i, open);
        // The depth grows only after the visit, so a nested start is reported at its parent's
        // depth and its contents one deeper.
        if (l.is_group()) ++open;
    }
    return false;
}

// Group records add nothing of their own; only the layers found below them count, at whatever
// depth. This matches what the visitor in `group_bounds` does.
void union_into(const LayerList& layers, const LayerNode& n, Rect& out, bool& any) {
    for (const LayerNode& c : n.children) {
        const Layer& l = layers[c.layer];
        if (l.is_group())
            union_into(layers, c, out, any);
        else
            take_in(out, any, l.bounds());
    }
}

// `lsct` is tried before `lsdk`, so it wins when a layer has both. The block comes back as a copy:
// a change to it reaches the layer only when it is set again.
std::optional<SectionDividerBlock> section_block(const Layer& l) {
    for (FourCC key : {fourcc("lsct"), fourcc("lsdk")})
        if (auto s = l.blocks().get<SectionDividerBlock>(key)) return s;
    return std::nullopt;
}

// The order is the order of preference when a layer has more than one of these blocks.
constexpr FourCC kArtboardKeys[] = {fourcc("artb"), fourcc("artd"), fourcc("abdd")};

// A missing descriptor and a missing item both give the default, so callers can pass on the result
// of `object` unchecked.
double item_number(const descriptor::Descriptor* d, std::string_view key, double when_absent) {
    return d ? d->number(key, when_absent) : when_absent;
}

}  // namespace

namespace {

// Turns the index's `none` marker into an empty optional, so that the marker does not reach
// callers as a layer index.
std::optional<std::size_t> given(std::size_t i) {
    return i == LayerTreeIndex::none ? std::nullopt : std::optional<std::size_t>(i);
}

}  // namespace

// An index out of range or of another kind of record gives no value here, where `layer_span` and
// `parent_group` throw for a bad index.
std::optional<std::size_t> group_divider(const LayerList& layers, std::size_t start) {
    if (start >= layers.size() || !layers[start].is_group()) return std::nullopt;
    return given(layers.tree_index()->places[start].pair);
}

std::optional<std::size_t> divider_group(const LayerList& layers, std::size_t divider) {
    if (divider >= layers.size() || !layers[divider].is_section_divider()) return std::nullopt;
    return given(layers.tree_index()->places[divider].pair);
}

LayerSpan layer_span(const LayerList& layers, std::size_t index) {
    check_index(layers, index);
    // A divider that closes no group stands alone; one that does spans its
    // group.
    const LayerTreeIndex::Place& p = layers.tree_index()->places[index];
    return LayerSpan{p.first, p.last};
}

std::optional<std::size_t> parent_group(const LayerList& layers, std::size_t index) {
    check_index(layers, index);
    return given(layers.tree_index()->places[index].parent);
}

bool visible_in_groups(const LayerList& layers, std::size_t index) {
    check_index(layers, index);
    // The pointer is held for the whole walk, so the index stays alive while `p` and the parents'
    // places are read.
    const std::shared_ptr<const LayerTreeIndex> tree = layers.tree_index();
    const LayerTreeIndex::Place& p = tree->places[index];
    // A record that is no node of the tree and has no partner has no group to be looked up
    // through, so its own flag decides.
    if (!p.node && p.pair == LayerTreeIndex::none) return layers[index].visible();
    // A divider starts from its group's start, any other record from itself. One hidden record on
    // the way up settles the answer: a visible layer in a visible group inside a hidden group
    // gives false.
    for (std::size_t at = p.node ? index : p.pair; at != LayerTreeIndex::none; at = tree->places[at].parent)
        if (!layers[at].visible()) return false;
    return true;
}

// The indices returned are those of direct children only, a nested group being given by its start.
// No start asks for the top level, and a start past the end gives an empty list.
std::vector<std::size_t> group_children(const LayerList& layers, std::optional<std::size_t> start) {
    if (start && *start < layers.size()) {
        if (!layers[*start].is_group() || layers[*start].is_section_divider()) return {};
        std::vector<std::size_t> out;
        if (walk_group(layers, *start, [&](std::size_t i, std::size_t open) {
                if (open == 0) out.push_back(i);
            })) {
            // The walk runs from the top down, so its result is turned round to rise with the list
            // index, the order in which `child_slot` counts positions.
            std::reverse(out.begin(), out.end());
            return out;
        }
    }
    const auto tree = build_layer_tree(layers);
    const std::vector<LayerNode>* level = &tree;
    if (start) {
        const LayerNode* n = find_node(tree, *start);
        // `find_node` also matches a divider's index, which is not a group start and so has no
        // children to give.
        if (!n || n->layer != *start) return {};
        level = &n->children;
    }
    std::vector<std::size_t> out;
    for (const LayerNode& c : *level) out.push_back(c.layer);
    return out;
}

// A record whose bounds hold pixels is left alone, and so are planes that already exist. The
// others get planes of 0 by 0 for transparency and for color channels 0 up to `color_channels -
// 1`.
void give_empty_planes(Layer& record, int color_channels) {
    if (!record.bounds().empty()) return;
    const PlaneFormat empty{0, 0, record.depth()};
    if (!record.channel(channel_id::transparency)) record.set_channel(channel_id::transparency, empty, {});
    for (int c = 0; c < color_channels; ++c)
        if (!record.channel(static_cast<std::int16_t>(c))) record.set_channel(static_cast<std::int16_t>(c), empty, {});
}

// The pair comes back as group start, then divider, the reverse of their order in the list.
// Callers have to insert the divider at the lower index.
std::pair<Layer, Layer> make_group_records(std::string_view name, bool open, int depth, int color_channels) {
    Layer divider, group;
    for (Layer* l : {&divider, &group}) {
        l->set_depth(depth);
        l->blending_ranges().present = true;
        l->set_flags(layer_flags::has_useful_information | layer_flags::pixel_data_irrelevant);
        give_empty_planes(*l, color_channels);
    }
    divider.set_name("</Layer group>");
    divider.blocks().set(SectionDividerBlock{fourcc("lsct"), SectionType::SectionDivider, std::nullopt, std::nullopt});
    group.set_name(name);
    group.blocks().set(SectionDividerBlock{fourcc("lsct"), open ? SectionType::OpenFolder : SectionType::ClosedFolder,
                                           BlendMode::PassThrough, std::nullopt});
    return {std::move(group), std::move(divider)};
}

// Starts and dividers are matched up by position, so one added without its partner would change
// how the records around it pair. Whole groups go in through `insert_child_group`.
void refuse_lone_group_record(const Layer& layer) {
    if (layer.is_group() || layer.is_section_divider())
        throw ArgumentException("A group start or divider cannot be added alone.");
}

std::size_t insert_child(LayerList& layers, std::optional<std::size_t> start, std::size_t position,
                         std::shared_ptr<Layer> layer) {
    if (!layer) throw ArgumentNullException("The layer is null.");
    refuse_lone_group_record(*layer);
    // All checks come before the insert, so a refused call leaves the list as it was.
    const std::size_t at = child_slot(layers, start, position);
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));
    return at;
}

std::size_t insert_child_group(LayerList& layers, std::optional<std::size_t> start, std::size_t position,
                               std::string_view name, bool open, int depth, int color_channels) {
    const std::size_t at = child_slot(layers, start, position);
    auto [group, divider] = make_group_records(name, open, depth, color_channels);
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(group));
    // Inserting at the same index pushes the start up by one. With `at` 3 the divider ends at 3
    // and the start at 4, and 4 is returned.
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(divider));
    return at + 1;
}

std::size_t remove_layer(LayerList& layers, std::size_t index) {
    const LayerSpan s = moving_span(layers, index);
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(s.first),
                 layers.begin() + static_cast<std::ptrdiff_t>(s.last + 1));
    // The count tells the caller how far the indices above have dropped: 1 for a plain layer, the
    // whole span for a group named by its start or its divider.
    return s.size();
}

std::size_t move_layer(LayerList& layers, std::size_t index, std::size_t to) {
    const LayerSpan s = moving_span(layers, index);
    if (to > layers.size()) throw ArgumentOutOfRangeException("The target index is out of range.");
    // The span's first index and the one just past its last are both accepted and leave the order
    // unchanged.
    if (to > s.first && to <= s.last) throw ArgumentException("A group cannot be moved into itself.");
    auto records = take(layers, s);
    // `to` is given in indices from before the removal. Moving span 2 to 4 to index 7 inserts at 7
    // - 3 = 4, and the moved group's start ends at 6.
    if (to > s.last) to -= s.size();
    return put(layers, to, std::move(records));
}

std::size_t move_into_group(LayerList& layers, std::size_t index, std::optional<std::size_t> start,
                            std::size_t position) {
    const LayerSpan s = moving_span(layers, index);
    check_group(layers, start);
    if (start && s.contains(*start)) throw ArgumentException("A group cannot be moved into itself.");
    std::optional<std::size_t> target = start;
    // A target start above the span drops by the span's size once the records are out; one below
    // it keeps its index. A start inside the span has been refused already.
    if (target && *target > s.last) *target -= s.size();
    // A refused slot puts the records back where they were.
    auto records = take(layers, s);
    std::size_t at;
    try {
        // `position` counts the children left after the removal. In a group holding A, B and C,
        // moving A to position 2 puts it after C, and position 3 is refused.
        at = child_slot(layers, target, position);
    } catch (...) {
        put(layers, s.first, std::move(records));
        throw;
    }
    return put(layers, at, std::move(records));
}

Rect group_bounds(const LayerList& layers, std::size_t start) {
    check_index(layers, start);
    if (!layers[start].is_group() || layers[start].is_section_divider()) return Rect{};
    Rect out;
    bool any = false;
    // The depth is ignored, so layers in nested groups count as well.
    if (walk_group(layers, start, [&](std::size_t i, std::size_t) {
            if (!layers[i].is_group()) take_in(out, any, layers[i].bounds());
        }))
        return out;
    // The failed walk may have taken in layers that are not in the group, so both values start
    // afresh before the tree is read.
    out = Rect{};
    any = false;
    const auto tree = build_layer_tree(layers);
    const LayerNode* n = find_node(tree, start);
    if (n && n->layer == start) union_into(layers, *n, out, any);
    return out;
}

bool group_is_open(const Layer& group) {
    auto s = section_block(group);
    return s && s->type == SectionType::OpenFolder;
}

void set_group_open(Layer& group, bool open) {
    auto s = section_block(group);
    if (!s || (s->type != SectionType::OpenFolder && s->type != SectionType::ClosedFolder))
        throw ArgumentException("The layer is not a group.");
    // Only the type changes in the copy, so the blend mode stored beside it is written back as it
    // was.
    s->type = open ? SectionType::OpenFolder : SectionType::ClosedFolder;
    group.blocks().set(*s);
}

void set_group_blend_mode(Layer& group, BlendMode mode) {
    auto s = section_block(group);
    if (!s) throw ArgumentException("The layer is not a group.");
    s->blend_mode = mode;
    group.blocks().set(*s);
    // The record cannot say pass through; Photoshop writes normal there.
    group.set_blend_mode(mode == BlendMode::PassThrough ? BlendMode::Normal : mode);
}

std::optional<FourCC> artboard_key(const Layer& layer) {
    for (FourCC key : kArtboardKeys)
        if (layer.blocks().find(key)) return key;
    return std::nullopt;
}

Rect Artboard::rect() const {
    // (An edge the file holds as no finite number lies at 0.)
    auto px = [](double v) {
        // The limit of 1e9 fits a 32-bit integer, which keeps the cast defined for huge values.
        // Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11, while 3e9 becomes
        // 1e9.
        return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(std::round(v), -1e9, 1e9)) : 0;
    };
    return Rect{px(top), px(left), px(bottom), px(right)};
}

Artboard parse_artboard(std::span<const std::uint8_t> bytes) {
    const descriptor::Descriptor d = descriptor::parse_versioned(bytes);
    Artboard a;
    const descriptor::Descriptor* rect = d.object("artboardRect");
    // Item keys are four characters long, so the trailing spaces belong to them. `encode_artboard`
    // must use the same spelling.
    a.top = item_number(rect, "Top ", 0);
    a.left = item_number(rect, "Left", 0);
    a.bottom = item_number(rect, "Btom", 0);
    a.right = item_number(rect, "Rght", 0);
    const double type = d.number("artboardBackgroundType", 1);
    // A fraction within the range is cut off, so 2.7 reads as 2. Anything outside 1 to 4, NaN
    // included, becomes white.
    a.background = type >= 1 && type <= 4 ? static_cast<Artboard::Background>(static_cast<int>(type))
                                          : Artboard::Background::White;
    const descriptor::Descriptor* color = d.object("Clr ");
    a.color = {item_number(color, "Rd  ", 255), item_number(color, "Grn ", 255), item_number(color, "Bl  ", 255)};
    if (const descriptor::Value* name = d.find("artboardPresetName")) a.preset_name = name->plain_text();
    return a;
}

// `keep` is the block's present data. It is parsed and updated rather than replaced, so items that
// are not set here survive the rewrite.
std::vector<std::uint8_t> encode_artboard(const Artboard& a, std::span<const std::uint8_t> keep) {
    descriptor::Descriptor d;
    if (!keep.empty())
        d = descriptor::parse_versioned(keep);
    else
        d.class_id = descriptor::Identifier::string("artboard");
    // Returns the nested descriptor for the item, adding an empty one of the given class when
    // there is none. The result refers into `d`, and for that reason the edges are all written
    // before the next call, which may add to `d`.
    auto sub = [&](std::string_view item, std::string_view cls) -> descriptor::Descriptor& {
        if (descriptor::Descriptor* o = d.object(item)) return *o;
        descriptor::Descriptor fresh;
        fresh.class_id = descriptor::Identifier(cls);
        return *d.set(descriptor::Identifier(item), descriptor::Value::of_object(std::move(fresh))).object;
    };
    descriptor::Descriptor& rect = sub("artboardRect", "classFloatRect");
    rect.set("Top ", descriptor::Value::of_double(a.top));
    rect.set("Left", descriptor::Value::of_double(a.left));
    rect.set("Btom", descriptor::Value::of_double(a.bottom));
    rect.set("Rght", descriptor::Value::of_double(a.right));
    descriptor::Descriptor& color = sub("Clr ", "RGBC");
    color.set("Rd  ", descriptor::Value::of_double(a.color[0]));
    color.set("Grn ", descriptor::Value::of_double(a.color[1]));
    color.set("Bl  ", descriptor::Value::of_double(a.color[2]));
    d.set(descriptor::Identifier::string("artboardBackgroundType"),
          descriptor::Value::of_integer(static_cast<std::int32_t>(a.background)));
    // An empty name does not overwrite one already stored; it is written only where the item is
    // missing.
    if (!d.find("artboardPresetName") || !a.preset_name.empty())
        d.set(descriptor::Identifier::string("artboardPresetName"), descriptor::Value::of_text(a.preset_name));
    return descriptor::write_versioned(d);
}

std::optional<Artboard> read_artboard(const Layer& layer) {
    const auto key = artboard_key(layer);
    if (!key) return std::nullopt;
    return parse_artboard(layer.blocks().find(*key)->data);
}

void write_artboard(Layer& layer, const Artboard& a) {
    // The block that `read_artboard` would read is the one rewritten, and `artb` is used when the
    // layer has none. The old data is fully encoded into a new buffer before `set_data` replaces
    // it.
    const FourCC key = artboard_key(layer).value_or(fourcc("artb"));
    const TaggedBlock* b = layer.blocks().find(key);
    layer.blocks().set_data(
        key, encode_artboard(a, b ? std::span<const std::uint8_t>(b->data) : std::span<const std::uint8_t>()));
}

}  // namespace vemora::engine::psd

namespace vemora::engine::psd {

namespace {

// Indexed by the value of `FillKind`, so the order has to follow that enum. `fill_record` also
// casts the kind to `fills::Kind`, which must number the kinds alike.
constexpr FourCC kFillKeys[] = {fourcc("SoCo"), fourcc("GdFl"), fourcc("PtFl")};

// `kind` indexes the key table unchecked, so callers must pass a value from 0 to 2.
Layer fill_record(FillKind kind, int depth) {
    Layer l;
    l.set_depth(depth);
    l.blending_ranges().present = true;
    l.blocks().set_data(kFillKeys[static_cast<int>(kind)],
                        descriptor::write_versioned(fills::new_fill(static_cast<fills::Kind>(kind))));
    return l;
}

std::optional<FillKind> fill_key_kind(FourCC key) {
    for (int k = 0; k < 3; ++k)
        if (key == kFillKeys[k]) return static_cast<FillKind>(k);
    return std::nullopt;
}

constexpr FourCC kVscg = fourcc("vscg");

FourCC content_key(const TaggedBlock& vscg) {
    const std::vector<std::uint8_t>& d = vscg.data;
    // Data too short for a key gives 0, which matches none of the fill keys.
    if (d.size() < 4) return 0;
    return (FourCC(d[0]) << 24) | (FourCC(d[1]) << 16) | (FourCC(d[2]) << 8) | FourCC(d[3]);
}

}  // namespace

// A block under a fill key is preferred to `vscg`, whose first four bytes name the kind. The last
// value is where the fill's own data begins: 0 in its own block, 4 after the key in `vscg`.
std::optional<FillBlock> fill_block(const Layer& layer) {
    for (const TaggedBlock& b : layer.blocks().items())
        if (const std::optional<FillKind> k = fill_key_kind(b.key)) return FillBlock{*k, b.key, 0};
    if (const TaggedBlock* v = layer.blocks().find(kVscg))
        if (const std::optional<FillKind> k = fill_key_kind(content_key(*v))) return FillBlock{*k, kVscg, 4};
    return std::nullopt;
}

std::optional<FillKind> fill_kind(const Layer& layer) {
    const std::optional<FillBlock> b = fill_block(layer);
    return b ? std::optional<FillKind>(b->kind) : std::nullopt;
}

TaggedBlock& write_fill(Layer& layer, FillKind kind, std::vector<std::uint8_t> versioned) {
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) > 2)
        throw ArgumentOutOfRangeException("The fill type is not known.");
    const FourCC key = kFillKeys[static_cast<int>(kind)];
    TaggedBlocks& blocks = layer.blocks();
    const std::optional<FillBlock> old = fill_block(layer);
    if (old && old->key == kVscg) {
        std::vector<std::uint8_t> data;
        data.reserve(4 + versioned.size());
        // The key goes in with its highest byte first, the order in which `content_key` reads it.
        for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<std::uint8_t>(key >> s));
        data.insert(data.end(), versioned.begin(), versioned.end());
        return blocks.set_data(kVscg, std::move(data));
    }
    // A fill of another kind takes the old block's place among the others.
    if (old && old->key != key) blocks.find(old->key)->key = key;
    return blocks.set_data(key, std::move(versioned));
}

bool is_shape_layer(const Layer& layer) {
    return fill_kind(layer) && (layer.blocks().find(fourcc("vmsk")) || layer.blocks().find(fourcc("vsms")));
}

// A fill with a vector mask counts as a shape, so a layer is never both.
bool is_fill_layer(const Layer& layer) {
    return fill_kind(layer) && !is_shape_layer(layer);
}

Layer make_fill_layer(FillKind kind, int depth) {
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) > 2)
        throw ArgumentOutOfRangeException("The fill type is not known.");
    Layer l = fill_record(kind, depth);
    l.set_name(kind == FillKind::Color      ? "Color Fill 1"
               : kind == FillKind::Gradient ? "Gradient Fill 1"
                                            : "Pattern Fill 1");
    return l;
}

// The mask holds only its two rule records and no path, so the shape starts out empty.
Layer make_shape_layer(int depth) {
    Layer l = fill_record(FillKind::Color, depth);
    l.set_name("Shape 1");
    VectorMaskBlock mask;
    mask.key = fourcc("vmsk");
    mask.records = {PathRecord::path_fill_rule(), PathRecord::initial_fill_rule(false)};
    l.blocks().set(mask);
    return l;
}

// The sides are divided by the canvas size, hence the check for zero. On a canvas 200 wide, a left
// edge of 50 is stored as 0.25; a rectangle reaching past the canvas gives values below 0 or above
// 1, which are not clamped.
Layer make_shape_layer(int depth, const Rect& rectangle, std::int64_t canvas_width, std::int64_t canvas_height) {
    if (canvas_width <= 0 || canvas_height <= 0)
        throw ArgumentOutOfRangeException("A shape needs a canvas of at least one pixel.");
    Layer l = make_shape_layer(depth);
    VectorMaskBlock mask;
    mask.key = fourcc("vmsk");
    // The count of 4 must equal the number of knots added below.
    mask.records = {PathRecord::path_fill_rule(), PathRecord::initial_fill_rule(false),
                    PathRecord::length(true, 4, PathOperation::Combine)};
    const double w = static_cast<double>(canvas_width), h = static_cast<double>(canvas_height);
    const double left = rectangle.left / w, right = rectangle.right / w;
    const double top = rectangle.top / h, bottom = rectangle.bottom / h;
    for (const PathPoint& p :
         {PathPoint{left, top}, PathPoint{right, top}, PathPoint{right, bottom}, PathPoint{left, bottom}})
        mask.records.push_back(PathRecord::knot(true, false, {p, p, p}));
    l.blocks().set(mask);
    // Its pixels come from the fill and the path, as readers are told.
    l.set_flags(l.flags() | layer_flags::has_useful_information | layer_flags::pixel_data_irrelevant);
    return l;
}

// Bounds of 10, 20, 110, 220 become 10, 20, 10, 20. A layer without a fill is left untouched and
// gives false.
bool drop_stored_fill_pixels(Layer& layer) {
    if (!fill_kind(layer)) return false;
    const Rect& b = layer.bounds();
    // An empty extent at the old corner: the planes shrink to nothing, and
    // the compositor takes a fill layer without pixels from its settings.
    layer.set_bounds(Rect{b.top, b.left, b.top, b.left});
    return true;
}

}  // namespace vemora::engine::psd

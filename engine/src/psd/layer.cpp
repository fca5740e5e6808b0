/*
 * Edits a layer's bounds, names, channels and tagged blocks, and derives the group tree from a
 * flat list of layers. Many properties live in blocks_ rather than in fields: a getter looks up
 * the typed block by its key and falls back to a default when it is absent. build_layer_tree()
 * nests the bottom-up list by pairing dividers with group starts, and index_layer_tree() walks
 * that tree to give each layer its parent, partner and span. LayerList::TreeCache keeps one such
 * index and rebuilds it when the count from record_edits() has changed.
 */
#include "vemora/engine/psd/layer.hpp"

#include "io.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"

#include <algorithm>
#include <array>
#include <atomic>

namespace vemora::engine::psd {

namespace {

// Mac Roman 0x80..0xFF.
constexpr std::array<char16_t, 128> mac_roman{
    u'\u00C4', u'\u00C5', u'\u00C7', u'\u00C9', u'\u00D1', u'\u00D6', u'\u00DC', u'\u00E1', u'\u00E0', u'\u00E2',
    u'\u00E4', u'\u00E3', u'\u00E5', u'\u00E7', u'\u00E9', u'\u00E8', u'\u00EA', u'\u00EB', u'\u00ED', u'\u00EC',
    u'\u00EE', u'\u00EF', u'\u00F1', u'\u00F3', u'\u00F2', u'\u00F4', u'\u00F6', u'\u00F5', u'\u00FA', u'\u00F9',
    u'\u00FB', u'\u00FC', u'\u2020', u'\u00B0', u'\u00A2', u'\u00A3', u'\u00A7', u'\u2022', u'\u00B6', u'\u00DF',
    u'\u00AE', u'\u00A9', u'\u2122', u'\u00B4', u'\u00A8', u'\u2260', u'\u00C6', u'\u00D8', u'\u221E', u'\u00B1',
    u'\u2264', u'\u2265', u'\u00A5', u'\u00B5', u'\u2202', u'\u2211', u'\u220F', u'\u03C0', u'\u222B', u'\u00AA',
    u'\u00BA', u'\u03A9', u'\u00E6', u'\u00F8', u'\u00BF', u'\u00A1', u'\u00AC', u'\u221A', u'\u0192', u'\u2248',
    u'\u2206', u'\u00AB', u'\u00BB', u'\u2026', u'\u00A0', u'\u00C0', u'\u00C3', u'\u00D5', u'\u0152', u'\u0153',
    u'\u2013', u'\u2014', u'\u201C', u'\u201D', u'\u2018', u'\u2019', u'\u00F7', u'\u25CA', u'\u00FF', u'\u0178',
    u'\u2044', u'\u20AC', u'\u2039', u'\u203A', u'\uFB01', u'\uFB02', u'\u2021', u'\u00B7', u'\u201A', u'\u201E',
    u'\u2030', u'\u00C2', u'\u00CA', u'\u00C1', u'\u00CB', u'\u00C8', u'\u00CD', u'\u00CE', u'\u00CF', u'\u00CC',
    u'\u00D3', u'\u00D4', u'\uF8FF', u'\u00D2', u'\u00DA', u'\u00DB', u'\u00D9', u'\u0131', u'\u02C6', u'\u02DC',
    u'\u00AF', u'\u02D8', u'\u02D9', u'\u02DA', u'\u00B8', u'\u02DD', u'\u02DB', u'\u02C7'};

// Tests by a round trip: a malformed sequence comes back as U+FFFD and an overlong one in its
// short form, so neither equals the input. C0 AF, for example, returns as 2F. Empty and plain
// ASCII names pass.
bool valid_utf8(const std::vector<std::uint8_t>& b) {
    std::string s(b.begin(), b.end());
    return detail::utf16_to_utf8(detail::utf8_to_utf16(s)) == s;
}

// Copies the overlap of two planes placed at rects `from` and `to`.
std::vector<std::uint8_t> replace_plane(const std::vector<std::uint8_t>& src, const Rect& from, const Rect& to,
                                        int depth) {
    const PlaneFormat sf{from.width(), from.height(), depth}, df{to.width(), to.height(), depth};
    // Starts as zeros, so parts of the new rect that the old one did not cover stay 0, and rects
    // that do not meet give an all-zero plane.
    std::vector<std::uint8_t> out(df.plane_bytes(), 0);
    // The overlap is in document coordinates; each plane then subtracts its own origin. Going from
    // columns 0..10 to 4..14, columns 4..10 are copied, from source column 4 to destination column
    // 0.
    const std::int64_t top = std::max(from.top, to.top), bottom = std::min(from.bottom, to.bottom);
    const std::int64_t left = std::max(from.left, to.left), right = std::min(from.right, to.right);
    if (top >= bottom || left >= right) return out;
    for (std::int64_t y = top; y < bottom; ++y) {
        const std::uint8_t* s = src.data() + static_cast<std::size_t>(y - from.top) * sf.row_bytes();
        std::uint8_t* d = out.data() + static_cast<std::size_t>(y - to.top) * df.row_bytes();
        // One-bit samples go bit by bit, as the two planes may start at different places within a
        // byte. Column 10 is byte 1, mask 0x80 >> 2 = 0x20. Only set bits need writing, since the
        // output began as zeros.
        if (depth == 1) {
            for (std::int64_t x = left; x < right; ++x) {
                const std::int64_t sx = x - from.left, dx = x - to.left;
                if (s[sx >> 3] & (0x80 >> (sx & 7))) d[dx >> 3] |= static_cast<std::uint8_t>(0x80 >> (dx & 7));
            }
            continue;
        }
        const std::size_t bpp = static_cast<std::size_t>(depth / 8);
        std::memcpy(d + static_cast<std::size_t>(left - to.left) * bpp,
                    s + static_cast<std::size_t>(left - from.left) * bpp, static_cast<std::size_t>(right - left) * bpp);
    }
    return out;
}

}  // namespace

Layer::Layer() : blend_signature_(fourcc("8BIM")) {}

void Layer::set_bounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    // With the size unchanged the planes already fit, so a move costs no copying.
    const bool moved_only = bounds.width() == bounds_.width() && bounds.height() == bounds_.height();
    for (Channel& c : channels_) {
        if (c.id() < channel_id::transparency) continue;  // masks keep their own bounds
        if (moved_only) continue;                         // same pixels, new place
        PlaneFormat f{bounds.width(), bounds.height(), depth_};
        c.set_pixels(f, replace_plane(c.pixels(), bounds_, bounds, depth_));
    }
    // Set last, because replace_plane() above needs the old rect to place the old pixels.
    bounds_ = bounds;
}

void Layer::set_visible(bool v) {
    // The stored bit means hidden, so showing the layer clears it; the other flags are kept.
    flags_ = v ? static_cast<std::uint8_t>(flags_ & ~layer_flags::hidden)
               : static_cast<std::uint8_t>(flags_ | layer_flags::hidden);
}

// Takes the Unicode block first, then the legacy bytes as UTF-8, then the same bytes as Mac Roman.
// A Unicode block that is present but empty gives an empty name; the legacy one is not consulted.
std::string Layer::name() const {
    if (auto u = blocks_.get<UnicodeNameBlock>(fourcc("luni"))) {
        // Works on a copy, so dropping the trailing nulls leaves the stored block as it was.
        std::u16string n = u->name;
        while (!n.empty() && n.back() == u'\0') n.pop_back();
        return detail::utf16_to_utf8(n);
    }
    if (valid_utf8(legacy_name_)) return std::string(legacy_name_.begin(), legacy_name_.end());
    std::u16string s;
    // Bytes from 0x80 up index the table: 0x8A is entry 10, U+00E4.
    for (std::uint8_t b : legacy_name_) s += b < 0x80 ? static_cast<char16_t>(b) : mac_roman[b - 0x80];
    return detail::utf16_to_utf8(s);
}

// Writes both forms together, so that a reader of either one sees the new name.
void Layer::set_name(std::string_view utf8) {
    const std::u16string u = detail::utf8_to_utf16(utf8);
    blocks_.set(UnicodeNameBlock{fourcc("luni"), u});
    // The legacy name in Mac Roman where it can say it, '?' elsewhere.
    std::vector<std::uint8_t> legacy;
    for (char16_t c : u) {
        // 255 is the most that a one-byte length can state.
        if (legacy.size() == 255) break;
        if (c < 0x80) {
            legacy.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        auto it = std::find(mac_roman.begin(), mac_roman.end(), c);
        legacy.push_back(it == mac_roman.end() ? '?' : static_cast<std::uint8_t>(0x80 + (it - mac_roman.begin())));
    }
    legacy_name_ = std::move(legacy);
    name_unpadded_ = false;
}

// Returns the first match, as a pointer into channels_; do not keep it across calls that add or
// remove channels.
Channel* Layer::channel(std::int16_t id) {
    for (Channel& c : channels_)
        if (c.id() == id) return &c;
    return nullptr;
}
const Channel* Layer::channel(std::int16_t id) const {
    // The cast is sound because the other overload changes nothing.
    return const_cast<Layer*>(this)->channel(id);
}

void Layer::set_channel(std::int16_t id, PlaneFormat format, std::vector<std::uint8_t> pixels) {
    // The expected size depends on the id, since masks have bounds of their own. The check comes
    // before any change, so a refused plane leaves the layer as it was.
    const Rect expected = channel_edges(*this, id);
    if (format.width != expected.width() || format.height != expected.height() || format.depth != depth_)
        throw ArgumentException("Channel " + std::to_string(id) + " needs " + std::to_string(expected.width()) + "x" +
                                std::to_string(expected.height()) + " samples of " + std::to_string(depth_) + " bits.");
    // Replacing keeps the channel's place in the order; a new id goes to the end.
    if (Channel* c = channel(id)) {
        c->set_pixels(format, std::move(pixels));
        return;
    }
    channels_.emplace_back(id, format, std::move(pixels));
}

// Drops every channel with this id, and does nothing when there is none.
void Layer::remove_channel(std::int16_t id) {
    channels_.erase(std::remove_if(channels_.begin(), channels_.end(), [&](const Channel& c) { return c.id() == id; }),
                    channels_.end());
}

// The first of the two keys that is present decides, and a layer with neither is an ordinary one.
SectionType Layer::section_type() const {
    for (FourCC key : {fourcc("lsct"), fourcc("lsdk")})
        if (auto s = blocks_.get<SectionDividerBlock>(key)) return s->type;
    return SectionType::Layer;
}

bool Layer::is_group() const {
    const SectionType t = section_type();
    return t == SectionType::OpenFolder || t == SectionType::ClosedFolder;
}

bool Layer::is_section_divider() const {
    return section_type() == SectionType::SectionDivider;
}

// A group's mode comes from its divider block. A block without a mode is passed over, and
// blend_mode_ serves when neither key supplies one.
BlendMode Layer::effective_blend_mode() const {
    if (is_group())
        for (FourCC key : {fourcc("lsct"), fourcc("lsdk")})
            if (auto s = blocks_.get<SectionDividerBlock>(key); s && s->blend_mode) return *s->blend_mode;
    return blend_mode_;
}

namespace {
// One counter shared by all layers, atomic so that threads may set shapes on different layers at
// once.
std::atomic<std::uint64_t> g_painted_shape_sets{0};
}  // namespace

void Layer::set_painted_shape(std::optional<PaintedShape> painted) {
    // Only setting a shape counts, even to an equal value; clearing it with nullopt leaves the
    // counter alone.
    if (painted) g_painted_shape_sets.fetch_add(1, std::memory_order_acq_rel);
    painted_shape_ = painted;
}

std::uint64_t Layer::painted_shape_sets() noexcept {
    return g_painted_shape_sets.load(std::memory_order_acquire);
}

std::optional<std::uint32_t> Layer::layer_id() const {
    if (auto v = blocks_.get<LayerIdBlock>(fourcc("lyid"))) return v->id;
    return std::nullopt;
}

std::uint8_t Layer::fill_opacity() const {
    if (auto v = blocks_.get<ByteValueBlock>(fourcc("iOpa"))) return v->value;
    // Without the block the fill is fully opaque.
    return 255;
}

// The caller supplies the default, because an absent block need not mean false for every key.
bool Layer::blend_flag(FourCC key, bool when_absent) const {
    if (auto v = blocks_.get<ByteValueBlock>(key)) return v->value != 0;
    return when_absent;
}

namespace {

constexpr FourCC kMetadata = fourcc("shmd");

}  // namespace

std::optional<double> Layer::creation_time() const {
    const auto meta = blocks_.get<MetadataBlock>(kMetadata);
    // The psd:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    return meta ? psd::creation_time(*meta) : std::nullopt;
}

void Layer::set_creation_time(double seconds) {
    // Starts from the block already present, so that its other contents survive the change.
    MetadataBlock meta = blocks_.get<MetadataBlock>(kMetadata).value_or(MetadataBlock{});
    psd::set_creation_time(meta, seconds);
    blocks_.set(meta);
}

// Copies the layers themselves, not just the pointers, so edits to one list do not show in the
// other. No item may be null.
LayerList::LayerList(const LayerList& o) {
    items_.reserve(o.items_.size());
    for (const auto& l : o.items_) items_.push_back(std::make_shared<Layer>(*l));
}

LayerList& LayerList::operator=(const LayerList& o) {
    // The copy is complete before it is moved in, so if copying throws, this list keeps its old
    // layers.
    if (this != &o) *this = LayerList(o);
    return *this;
}

// Compares addresses, not contents: a copy of a layer is not found.
std::optional<std::size_t> LayerList::index_of(const Layer& layer) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == &layer) return i;
    return std::nullopt;
}

// Searches outwards from a guess, which is quick when the layer has moved little. With 5 layers
// and near = 3 the order is 3, 2, 4, 1, 0.
std::optional<std::size_t> LayerList::index_of(const Layer& layer, std::size_t near) const {
    const std::size_t n = items_.size();
    // An empty list must leave here, as n - 1 below would wrap.
    if (n == 0) return std::nullopt;
    near = std::min(near, n - 1);
    for (std::size_t step = 0; step <= std::max(near, n - 1 - near); ++step) {
        // The test on step comes first because near - step is unsigned and would wrap below 0.
        if (step <= near && items_[near - step].get() == &layer) return near - step;
        if (near + step < n && items_[near + step].get() == &layer) return near + step;
    }
    return std::nullopt;
}

// Nodes refer to layers by index. For a layer, a divider, a layer and a group start at 0 to 3, the
// result is node 0, then group 3 with divider 1 and child 2. A paired divider gets no node of its
// own.
std::vector<LayerNode> build_layer_tree(const LayerList& layers) {
    // Bottom-up: a divider opens a level, the next group start closes it.
    std::vector<std::vector<LayerNode>> stack(1);
    // Runs parallel to the open levels above the root: its size is stack.size() - 1, so back() is
    // the divider of the innermost level.
    std::vector<std::size_t> dividers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        if (l.is_section_divider()) {
            stack.emplace_back();
            dividers.push_back(i);
        } else if (l.is_group()) {
            LayerNode group;
            group.layer = i;
            if (stack.size() > 1) {
                group.children = std::move(stack.back());
                stack.pop_back();
                group.divider = dividers.back();
                dividers.pop_back();
            } else {
                // No divider below: the group holds everything so far.
                group.children = std::move(stack.back());
                // A moved-from vector has no specified contents, so it is cleared before the group
                // is added to it.
                stack.back().clear();
            }
            stack.back().push_back(std::move(group));
        } else {
            stack.back().push_back(LayerNode{i, std::nullopt, {}});
        }
    }
    // Dividers never closed: their layers belong to the level below.
    while (stack.size() > 1) {
        std::vector<LayerNode> top = std::move(stack.back());
        stack.pop_back();
        // Appending in order keeps the list bottom-up, after the layers already in the level
        // below.
        for (auto& n : top) stack.back().push_back(std::move(n));
    }
    // The move is spelled out because an element of a local vector is not moved by a plain return.
    return std::move(stack.front());
}

}  // namespace vemora::engine::psd

namespace vemora::engine::psd {

// Gives every layer a place by its list index. In the example of build_layer_tree(), layer 2 gets
// parent 3, layers 1 and 3 are each other's pair, and both span 1 to 3.
LayerTreeIndex index_layer_tree(const LayerList& layers) {
    using Place = LayerTreeIndex::Place;
    constexpr std::size_t none = LayerTreeIndex::none;
    LayerTreeIndex out;
    out.places.resize(layers.size());
    // Each span starts as the layer alone and only ever widens.
    for (std::size_t i = 0; i < layers.size(); ++i) out.places[i].first = out.places[i].last = i;
    auto widen = [&](Place& p, const Place& by) {
        p.first = std::min(p.first, by.first);
        p.last = std::max(p.last, by.last);
    };
    const std::vector<LayerNode> tree = build_layer_tree(layers);
    // Down the tree on a stack of its own (nesting is as deep as the file
    // makes it); a group's span is whole when its level is done, and then
    // widens the group around it.
    struct Level {
        // Points into `tree`, which must stay alive and unchanged during the walk.
        const std::vector<LayerNode>* nodes;
        std::size_t next;
        // The group whose children these are, or `none` for the root level.
        std::size_t owner;
    };
    std::vector<Level> open{{&tree, 0, none}};
    while (!open.empty()) {
        Level& level = open.back();
        if (level.next == level.nodes->size()) {
            // Copied out first, since pop_back() destroys what `level` refers to.
            const std::size_t done = level.owner;
            open.pop_back();
            if (done != none && out.places[done].parent != none)
                widen(out.places[out.places[done].parent], out.places[done]);
            continue;
        }
        const LayerNode& n = (*level.nodes)[level.next++];
        // Also a copy: the push_back() below may reallocate `open`, after which `level` must not
        // be used.
        const std::size_t owner = level.owner;
        Place& p = out.places[n.layer];
        p.parent = owner;
        p.node = true;
        // The divider lies below its group's children, so including it takes the span to the
        // bottom of the group. It shares the group's parent.
        if (n.divider) {
            p.pair = *n.divider;
            p.first = std::min(p.first, *n.divider);
            p.last = std::max(p.last, *n.divider);
            out.places[*n.divider].pair = n.layer;
            out.places[*n.divider].parent = owner;
        }
        // A group with children waits until their level is done before widening its owner; a leaf
        // or an empty group has its full span now.
        if (!n.children.empty())
            open.push_back({&n.children, 0, n.layer});
        else if (owner != none)
            widen(out.places[owner], p);
    }
    // Dividers take their group's span only here, when all the widening is finished. One that was
    // never paired keeps the span of itself alone.
    for (Place& d : out.places)
        if (!d.node && d.pair != none) {
            d.first = out.places[d.pair].first;
            d.last = out.places[d.pair].last;
        }
    return out;
}

std::shared_ptr<const LayerTreeIndex> LayerList::TreeCache::get(const LayerList& layers) const {
    // Held through the rebuild too, so a second thread waits and shares the result instead of
    // building its own.
    std::lock_guard<std::mutex> lock(mutex_);
    // The count is taken before the reading: an edit made meanwhile
    // leaves the reading stale, never the other way round.
    const std::uint64_t now = record_edits();
    if (!index_ || stamp_ != now) {
        // Puts a new object in place and leaves the old one untouched, so callers that still hold
        // the earlier index can go on reading it.
        index_ = std::make_shared<const LayerTreeIndex>(index_layer_tree(layers));
        stamp_ = now;
    }
    return index_;
}

}  // namespace vemora::engine::psd

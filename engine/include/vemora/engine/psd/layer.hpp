// A layer record of the layer and mask section, with its channels, mask,
// blending ranges and tagged blocks. Groups are records too: the record
// that starts a group carries a section divider block of type open or
// closed folder, and a hidden record of type section divider ends it
// (below its children, since records run bottom-first).
#pragma once

#include "vemora/engine/psd/channel.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {

struct LayerMask {
    Rect bounds;  // the user mask (channel -2)
    std::uint8_t default_color = 0;
    std::uint8_t flags = 0;  // mask_flags
    // The real mask (channel -3): the mask in effect when a layer has both
    // a pixel mask and a vector mask.
    bool has_real = false;
    std::uint8_t real_flags = 0;
    std::uint8_t real_default_color = 0;
    Rect real_bounds;
    // Parameters, present when flags has mask_flags::has_parameters.
    std::uint8_t parameters = 0;  // bit 0 user density, 1 user feather, 2 vector density, 3 vector feather
    std::uint8_t user_density = 255;
    double user_feather = 0;
    std::uint8_t vector_density = 255;
    double vector_feather = 0;
    std::vector<std::uint8_t> padding;  // bytes after the fields, kept as read

    bool disabled() const { return flags & mask_flags::disabled; }
    bool relative_to_layer() const { return flags & mask_flags::relative_to_layer; }
};

// One range: black low, black high, white low, white high.
using BlendRange = std::array<std::uint8_t, 4>;
constexpr BlendRange neutral_blend_range{0, 0, 255, 255};

struct BlendRangePair {
    BlendRange source = neutral_blend_range;
    BlendRange destination = neutral_blend_range;
    friend bool operator==(const BlendRangePair&, const BlendRangePair&) = default;
};

struct BlendingRanges {
    bool present = false;  // false: stored with length 0
    BlendRangePair composite;
    std::vector<BlendRangePair> channels;
    std::vector<std::uint8_t> tail;  // bytes that do not form a whole pair
};

class Layer {
public:
    Layer();

    // Record fields.
    const Rect& bounds() const { return bounds_; }
    // Moves or resizes the layer. Pixels keep their place in the document;
    // what the new bounds add is transparent.
    void set_bounds(const Rect& bounds);
    FourCC blend_signature() const { return blend_signature_; }
    void set_blend_signature(FourCC s) { blend_signature_ = s; }
    BlendMode blend_mode() const { return blend_mode_; }
    void set_blend_mode(BlendMode m) { blend_mode_ = m; }
    std::uint8_t opacity() const { return opacity_; }
    void set_opacity(std::uint8_t v) { opacity_ = v; }
    std::uint8_t clipping() const { return clipping_; }
    void set_clipping(std::uint8_t v) { clipping_ = v; }
    std::uint8_t flags() const { return flags_; }
    void set_flags(std::uint8_t v) { flags_ = v; }
    std::uint8_t filler() const { return filler_; }
    void set_filler(std::uint8_t v) { filler_ = v; }
    bool visible() const { return !(flags_ & layer_flags::hidden); }
    void set_visible(bool v);

    // The layer name: the Unicode name when there is one, else the legacy
    // name (UTF-8 when it is valid UTF-8, else Mac Roman). UTF-8 text.
    std::string name() const;
    // Sets the Unicode name and a legacy name derived from it.
    void set_name(std::string_view utf8);
    const std::vector<std::uint8_t>& legacy_name() const { return legacy_name_; }
    void set_legacy_name(std::vector<std::uint8_t> bytes) {
        legacy_name_ = std::move(bytes);
        name_unpadded_ = false;
    }
    // The file stored the legacy name without its padding to 4 (kept on
    // save until the name changes).
    bool name_unpadded() const { return name_unpadded_; }
    void set_name_unpadded(bool v) { name_unpadded_ = v; }

    std::optional<LayerMask>& mask() { return mask_; }
    const std::optional<LayerMask>& mask() const { return mask_; }
    BlendingRanges& blending_ranges() { return blending_ranges_; }
    const BlendingRanges& blending_ranges() const { return blending_ranges_; }

    std::vector<Channel>& channels() { return channels_; }
    const std::vector<Channel>& channels() const { return channels_; }
    Channel* channel(std::int16_t id);
    const Channel* channel(std::int16_t id) const;
    // Sets a channel's pixels (native samples of the plane), adding the
    // channel when the layer has none with this id. Colour and transparency
    // planes must match the layer bounds, mask planes the mask bounds.
    void set_channel(std::int16_t id, PlaneFormat format, std::vector<std::uint8_t> pixels);
    void remove_channel(std::int16_t id);

    TaggedBlocks& blocks() { return blocks_; }
    const TaggedBlocks& blocks() const { return blocks_; }

    // From the blocks.
    SectionType section_type() const;
    bool is_group() const;            // open or closed folder
    bool is_section_divider() const;  // the hidden record that ends a group
    // The blend mode in effect: for groups the section divider's key (pass
    // through lives only there), else the record's key.
    BlendMode effective_blend_mode() const;
    std::optional<std::uint32_t> layer_id() const;
    std::uint8_t fill_opacity() const;                    // 255 without an iOpa block
    bool blend_flag(FourCC key, bool when_absent) const;  // clbl, infx, knko, tsly, lmgm, vmgm
    // When the layer was made, in seconds since 1970-01-01 UTC: the
    // layerTime of the custom metadata item ('cust' of the shmd block).
    std::optional<double> creation_time() const;
    // Sets it, adding the item (and the block) when the layer has none.
    void set_creation_time(double seconds);

    // Extra data bytes after the last block that do not form a block.
    std::vector<std::uint8_t>& extra_tail() { return extra_tail_; }
    const std::vector<std::uint8_t>& extra_tail() const { return extra_tail_; }

    // Document depth, for channels this layer makes.
    int depth() const { return depth_; }
    void set_depth(int depth) { depth_ = depth; }

    // Where the record stood when the per-layer image resources of its
    // document (1026, 1072) were last stored: that order's stamp and the
    // record's index in it, so that their values follow the record when
    // records move (see per_layer_resources.hpp).
    struct StoredPlace {
        std::uint64_t stamp = 0;
        std::size_t index = 0;
    };
    const std::optional<StoredPlace>& stored_place() const { return stored_place_; }
    void set_stored_place(std::optional<StoredPlace> place) { stored_place_ = place; }

    // Set when the engine drew the layer's text and one of its fonts had no
    // stand-in, so that the default font stood in: the layer's
    // drawn_text_hash (layer_hash.hpp) just after. Saves given a replacement
    // font draw such a layer again while it still hashes so.
    const std::optional<std::uint32_t>& text_fallback() const { return text_fallback_; }
    void set_text_fallback(std::optional<std::uint32_t> hash) { text_fallback_ = hash; }

    // Set when a save painted the pixels of a shape layer that was drawn
    // from its settings: the layer's layer_blocks_hash and
    // layer_painted_hash (layer_hash.hpp) just after. While the pixels still
    // hash so, they are those of the settings as they were, and once the
    // blocks change the layer is drawn from them again. The mask is a
    // setting of its own, kept when the pixels are dropped.
    struct PaintedShape {
        std::uint32_t blocks = 0;
        std::uint32_t content = 0;
    };
    const std::optional<PaintedShape>& painted_shape() const { return painted_shape_; }
    void set_painted_shape(std::optional<PaintedShape> painted);
    // A count of the painted shapes set on any record (process-wide): with
    // record_edits(), a document found to hold none holds none still while
    // both stay what they were.
    static std::uint64_t painted_shape_sets() noexcept;

private:
    Rect bounds_;
    FourCC blend_signature_;
    BlendMode blend_mode_ = BlendMode::Normal;
    std::uint8_t opacity_ = 255;
    std::uint8_t clipping_ = 0;
    std::uint8_t flags_ = layer_flags::has_useful_information;
    std::uint8_t filler_ = 0;
    std::optional<LayerMask> mask_;
    BlendingRanges blending_ranges_;
    std::vector<std::uint8_t> legacy_name_;
    bool name_unpadded_ = false;
    std::vector<Channel> channels_;
    TaggedBlocks blocks_;
    std::vector<std::uint8_t> extra_tail_;
    int depth_ = 8;
    std::optional<StoredPlace> stored_place_;
    std::optional<std::uint32_t> text_fallback_;
    std::optional<PaintedShape> painted_shape_;
};

struct LayerTreeIndex;

// The layer records of a document. Each record lives in its own shared
// allocation, so that a record keeps its identity (and whoever holds it, a
// handle of its own) while records are inserted, removed or reordered
// around it. Access is by reference, as for a vector of layers.
class LayerList {
    using Storage = std::vector<std::shared_ptr<Layer>>;

    template <class Value, class Base>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Layer;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iter() = default;
        explicit Iter(Base it) : it_(it) {}
        template <class V, class B>
        Iter(const Iter<V, B>& o) : it_(o.base()) {}

        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        Iter& operator++() { return ++it_, *this; }
        Iter operator++(int) { return Iter(it_++); }
        Iter& operator--() { return --it_, *this; }
        Iter operator--(int) { return Iter(it_--); }
        Iter& operator+=(difference_type n) { return it_ += n, *this; }
        Iter& operator-=(difference_type n) { return it_ -= n, *this; }
        friend Iter operator+(Iter a, difference_type n) { return a += n; }
        friend Iter operator+(difference_type n, Iter a) { return a += n; }
        friend Iter operator-(Iter a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.it_ - b.it_; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.it_ <=> b.it_; }
        Base base() const { return it_; }

    private:
        Base it_{};
    };

public:
    using value_type = Layer;
    using iterator = Iter<Layer, Storage::const_iterator>;
    using const_iterator = Iter<const Layer, Storage::const_iterator>;

    LayerList() = default;
    // Copies hold copies of the records, never the same records.
    LayerList(const LayerList& o);
    LayerList& operator=(const LayerList& o);
    // A move counts as an edit: the list left behind answers afresh too.
    LayerList(LayerList&& o) noexcept : items_(std::move(o.items_)) { count_record_edit(); }
    LayerList& operator=(LayerList&& o) noexcept {
        items_ = std::move(o.items_);
        count_record_edit();
        return *this;
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Layer& operator[](std::size_t i) { return *items_[i]; }
    const Layer& operator[](std::size_t i) const { return *items_[i]; }
    Layer& front() { return *items_.front(); }
    const Layer& front() const { return *items_.front(); }
    Layer& back() { return *items_.back(); }
    const Layer& back() const { return *items_.back(); }
    iterator begin() { return iterator(items_.cbegin()); }
    iterator end() { return iterator(items_.cend()); }
    const_iterator begin() const { return const_iterator(items_.cbegin()); }
    const_iterator end() const { return const_iterator(items_.cend()); }

    // The shared record at i, for holders that must outlive reorders.
    const std::shared_ptr<Layer>& share(std::size_t i) const { return items_[i]; }
    // Where a record is, by identity.
    std::optional<std::size_t> index_of(const Layer& layer) const;
    // The same, looked for outwards from `near`, where it was last: a
    // record moved by a few places is found in as many steps.
    std::optional<std::size_t> index_of(const Layer& layer, std::size_t near) const;

    // Where each record stands in the layer tree, read once after each edit
    // (see record_edits()) and shared by the readers that come after it.
    std::shared_ptr<const LayerTreeIndex> tree_index() const { return tree_.get(*this); }

    iterator insert(const_iterator at, Layer layer) { return insert(at, std::make_shared<Layer>(std::move(layer))); }
    iterator insert(const_iterator at, std::shared_ptr<Layer> layer) {
        count_record_edit();
        return iterator(items_.insert(at.base(), std::move(layer)));
    }
    iterator erase(const_iterator at) {
        count_record_edit();
        return iterator(items_.erase(at.base()));
    }
    iterator erase(const_iterator first, const_iterator last) {
        count_record_edit();
        return iterator(items_.erase(first.base(), last.base()));
    }
    void push_back(Layer layer) { push_back(std::make_shared<Layer>(std::move(layer))); }
    void push_back(std::shared_ptr<Layer> layer) {
        count_record_edit();
        items_.push_back(std::move(layer));
    }
    template <class... Args>
    Layer& emplace_back(Args&&... args) {
        count_record_edit();
        return *items_.emplace_back(std::make_shared<Layer>(std::forward<Args>(args)...));
    }
    void pop_back() {
        count_record_edit();
        items_.pop_back();
    }
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() {
        count_record_edit();
        items_.clear();
    }

private:
    // The last tree reading and the edit count it was made at, behind a
    // lock of its own: readers on several threads may ask at once. A list
    // copied, moved or assigned starts without one.
    class TreeCache {
    public:
        TreeCache() = default;
        TreeCache(const TreeCache&) noexcept {}
        TreeCache& operator=(const TreeCache&) = delete;
        std::shared_ptr<const LayerTreeIndex> get(const LayerList& layers) const;

    private:
        mutable std::mutex mutex_;
        mutable std::shared_ptr<const LayerTreeIndex> index_;
        mutable std::uint64_t stamp_ = 0;
    };

    Storage items_;
    TreeCache tree_;
};

// The length field a mask record is written with (0 without a mask).
std::uint32_t mask_record_size(const std::optional<LayerMask>& mask);
// The length field the blending ranges are written with.
std::uint32_t blending_ranges_size(const BlendingRanges& ranges);

// The edges a channel of `id` has in `layer`: the layer's bounds, or for
// the mask channels the mask's (InvalidOperationException without a mask).
Rect channel_edges(const Layer& layer, std::int16_t id);

// A plane's samples at another depth (8, 16 or 32 bits), as fractions of
// full scale.
std::vector<std::uint8_t> convert_plane_depth(const std::vector<std::uint8_t>& pixels, int from_depth, int to_depth);
// Moves a mask's edges: the mask channel (user or real) keeps its samples
// where the old and new edges overlap; what the new edges add takes the
// default colour.
void reframe_mask_channel(Layer& layer, std::int16_t id, const Rect& now, std::uint8_t default_color);
// Multiplies the layer's transparency by its user mask (edges, default
// colour and density as the compositor reads them) and removes the mask and
// its channels. A disabled mask leaves the pixels as they are. Feathered
// masks are refused (NotImplementedException).
void apply_user_mask(Layer& layer);

// Bytes of a record without its channel entries and extra data: bounds,
// channel count, blend signature and key, opacity, clipping, flags,
// filler, extra data length.
constexpr std::uint32_t record_fixed_size = 34;
// The bytes a save writes for the record's extra data (mask, blending
// ranges, name, tagged blocks), and for the whole record with its channel
// data (channels as they would be stored; `depth` is the document's).
std::uint32_t extra_data_length(const Layer& layer, bool psb);
std::uint64_t record_length(const Layer& layer, bool psb, int depth);

// The layer tree: records in document order (bottom first), groups with
// their children. `layer` and `divider` index Document::layers().
struct LayerNode {
    std::size_t layer = 0;
    std::optional<std::size_t> divider;  // groups: the record that ends them
    std::vector<LayerNode> children;     // bottom first
};

// Builds the tree from the section divider blocks. Tolerates files whose
// dividers do not pair up: an unmatched group start becomes a group of
// the layers below it, an unmatched end is ignored.
std::vector<LayerNode> build_layer_tree(const LayerList& layers);

// The tree of build_layer_tree, record by record.
struct LayerTreeIndex {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Place {
        std::size_t parent = none;  // the innermost group holding the record
        std::size_t pair = none;    // a group's divider, a divider's group
        std::size_t first = 0;      // the records it spans (a divider: its group's)
        std::size_t last = 0;
        bool node = false;  // a layer or group start (no divider is)
    };
    std::vector<Place> places;
};
LayerTreeIndex index_layer_tree(const LayerList& layers);

}  // namespace vemora::engine::psd

// A PSD or PSB document: header, colour mode data, image resources, layer
// and mask information, merged image.
//
// Opening reads the structure and keeps the source stream for lazy pixel
// decoding; nothing is written to it. Saving writes everything the model
// holds; blocks, resources and channels that were not changed are written
// from their original bytes, so an unchanged document saves byte for byte
// as it was read wherever the format allows one writing only.
#pragma once

#include "vemora/engine/psd/channel.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/raster.hpp"
#include "vemora/engine/stream.hpp"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vemora::engine::color {
class Converter;
enum class SourceModel : std::uint8_t;
}

namespace vemora::engine::psd {

struct Header {
    PsdVersion version = PsdVersion::Psd;
    std::array<std::uint8_t, 6> reserved{};
    std::uint16_t channels = 3;  // merged image channels, extra alpha and spot channels included
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint16_t depth = 8;
    ColorMode color_mode = ColorMode::RGB;
};

struct GlobalLayerMaskInfo {
    bool present = false;  // the section had the structure (length may be 0)
    std::uint16_t overlay_color_space = 0;
    std::array<std::uint16_t, 4> color{};
    std::uint16_t opacity = 0;
    std::uint8_t kind = 0;
    bool has_fields = false;           // length was at least 13
    std::vector<std::uint8_t> filler;  // after the fields
    // The file left the structure out and went on with its blocks; it is
    // written back the same way. Otherwise blocks after the layer info
    // always get the structure before them (an empty one if need be),
    // which is where readers look for its length.
    bool omitted = false;
};

// Where the layer records were found.
enum class LayerStorage : std::uint8_t {
    LayerInfo,  // the layer info of the layer and mask section
    Lr16,       // a section-level Lr16 block (16-bit documents)
    Lr32,       // Lr32 (32-bit documents)
    Layr,
};

struct OpenOptions {
    // Decode every channel while opening (in parallel), instead of on
    // first use.
    bool decode_pixels = false;
};

struct SaveOptions {
    // Channels not changed are written as stored unless a compression is
    // given here; changed and new channels use this, or RLE when unset.
    std::optional<Compression> compression;
    // The file version; unset keeps the document's, switching to PSB when
    // the document does not fit a PSD.
    std::optional<PsdVersion> version;
};

class Document {
public:
    Document() = default;
    // A new document with empty resources, no layers and a white merged
    // image (transparent when the channels include an alpha).
    static Document create(std::uint32_t width, std::uint32_t height, ColorMode mode = ColorMode::RGB, int depth = 8,
                           int channels = 3, PsdVersion version = PsdVersion::Psd);

    static Document open(const std::string& path, const OpenOptions& options = {});
    static Document open(std::shared_ptr<Stream> stream, const OpenOptions& options = {});

    void save(const std::string& path, const SaveOptions& options = {}) const;
    void save(Stream& out, const SaveOptions& options = {}) const;

    Header& header() { return header_; }
    const Header& header() const { return header_; }
    std::uint32_t width() const { return header_.width; }
    std::uint32_t height() const { return header_.height; }
    int depth() const { return header_.depth; }
    ColorMode color_mode() const { return header_.color_mode; }
    PsdVersion version() const { return header_.version; }

    std::vector<std::uint8_t>& color_mode_data() { return color_mode_data_; }
    const std::vector<std::uint8_t>& color_mode_data() const { return color_mode_data_; }
    ImageResources& resources() { return resources_; }
    const ImageResources& resources() const { return resources_; }

    // Layer records bottom first, group starts and ends included.
    LayerList& layers() { return layers_; }
    const LayerList& layers() const { return layers_; }
    std::vector<LayerNode> layer_tree() const { return build_layer_tree(layers_); }
    // A new pixel layer of the document's depth at `index` (default: top).
    Layer& add_layer(std::string_view name, const Rect& bounds, std::optional<std::size_t> index = std::nullopt);
    // A new empty group: its start record at `index` + 1 and its divider at
    // `index` (default: top). Returns the index of the start record.
    std::size_t add_group(std::string_view name, std::optional<std::size_t> index = std::nullopt, bool open = true);

    // True when the merged image carries transparency as its first extra
    // channel (a negative layer count in the file).
    bool merged_alpha() const { return merged_alpha_; }
    void set_merged_alpha(bool v) { merged_alpha_ = v, new_transparency_ = false; }
    // A new document's first plane past the colours was made as its
    // transparency: the merged image drawn from layers says so (a file
    // marks it by the sign of the layer count), unless told otherwise.
    bool new_transparency() const { return new_transparency_; }
    // True when that transparency comes with colour matted onto white, as
    // Photoshop stores it at every depth: no colour sample lies below the
    // white share (1 - alpha) anywhere. Other writers store colour
    // straight, which readers take as it is.
    bool merged_matted() const;
    // The merged image is the one its file held, drawn by the editor that
    // wrote the file; false for a new document and once it was drawn anew.
    bool merged_from_file() const { return merged_from_file_; }
    void set_merged_from_file(bool v) { merged_from_file_ = v; }
    LayerStorage layer_storage() const { return layer_storage_; }
    // After a change of the header's depth: the layer records go where
    // Photoshop reads them at that depth (the Lr16 or Lr32 block of a deep
    // document, the layer info of the others), and the marker of merged
    // transparency takes that depth's key.
    void place_layers_for_depth();
    GlobalLayerMaskInfo& global_mask() { return global_mask_; }
    const GlobalLayerMaskInfo& global_mask() const { return global_mask_; }
    // Section-level tagged blocks (the Lr16/Lr32 block holding the layers
    // stays in this list as a marker of its place; its bytes are rebuilt).
    TaggedBlocks& global_blocks() { return global_blocks_; }
    const TaggedBlocks& global_blocks() const { return global_blocks_; }
    // A reading of the global blocks that `read` makes (of the blocks),
    // kept with the document while they stay as they are (see
    // TaggedBlocks::stamp; the blocks it looked up keep their bytes, even
    // where written through a block pointer kept from before it), one for
    // each reader, shared by readers on several threads: what edits of
    // many layers need of a document-wide block is read once, not once a
    // layer. Readers that ask while it is made wait for it. An engine
    // error `read` throws of the blocks' bytes is kept as well and thrown
    // each time the reading is asked; one of its circumstances (I/O,
    // memory, an interruption) is thrown to that reader alone, and the
    // next one reads again. A copy of the document reads anew. `read` must
    // not ask for another reading (asked for itself: InvalidOperationException).
    template <class Reading>
    std::shared_ptr<const Reading> global_reading(std::shared_ptr<const Reading> (*read)(const TaggedBlocks&)) const {
        return std::static_pointer_cast<const Reading>(
            readings_.get(reinterpret_cast<void (*)()>(read), global_blocks_,
                          [read](const TaggedBlocks& b) -> std::shared_ptr<const void> { return read(b); }));
    }

    // The order the per-layer image resources (1026, 1072) were last
    // stored in: its stamp (0: none, the values are in the records' order)
    // and the resources' bytes then (see per_layer_resources.hpp).
    struct LayerOrderStamp {
        std::uint64_t stamp = 0;
        std::vector<std::uint8_t> group_info, groups_enabled;
    };
    const LayerOrderStamp& layer_order_stamp() const { return layer_order_stamp_; }
    void set_layer_order_stamp(LayerOrderStamp stamp) { layer_order_stamp_ = std::move(stamp); }

    // The merged image: one channel per header channel.
    const std::vector<Channel>& merged() const;
    std::vector<Channel>& merged_mutable();
    Compression merged_compression() const { return merged_compression_; }

    // The merged image keeps its colour channels only: alpha and spot
    // channels (the merged transparency among them) leave it, and so do the
    // image resources that name or describe them.
    void drop_extra_channels();

    // The payloads of the layers' effect blocks (lfx2, lfxs, lmfx, lrFX)
    // leave memory for a spill file in `folder`; each is read back when it
    // is first reached, and a save writes the bytes as read. Returns the
    // bytes spilled. IOException when the file cannot be made or written.
    std::uint64_t spill_effect_blocks(const std::string& folder);

    // False when the document was opened without its layer effects: their
    // blocks stay as read, and the compositor does not draw them.
    bool effects_loaded() const { return effects_loaded_; }
    void set_effects_loaded(bool v) { effects_loaded_ = v; }
    // False when layers drawn through a warp (warped text) keep their
    // pixels when their content is edited instead of being drawn anew
    // through it.
    bool warp_repaint_allowed() const { return warp_repaint_allowed_; }
    void set_warp_repaint_allowed(bool v) { warp_repaint_allowed_ = v; }
    // Text updates leave box text unwrapped by its box's width.
    bool text_width_ignored_on_update() const { return text_width_ignored_on_update_; }
    void set_text_width_ignored_on_update(bool v) { text_width_ignored_on_update_ = v; }

    // Decodes every channel of every layer (and the merged image) in
    // parallel.
    void decode_all() const;

    // Colour conversion to RGBA (straight alpha): 8 or 16 bits, or float.
    // Layer pixels are cropped to the layer bounds; the mask is not applied.
    Raster layer_rgba(const Layer& layer, SampleType type = SampleType::UInt8) const;
    Raster merged_rgba(SampleType type = SampleType::UInt8) const;
    // The same, band by band.
    std::unique_ptr<RowSource> layer_rows(const Layer& layer, SampleType type = SampleType::UInt8) const;
    std::unique_ptr<RowSource> merged_rows(SampleType type = SampleType::UInt8) const;
    // The embedded ICC profile (resource 1039), empty when there is none.
    std::vector<std::uint8_t> icc_profile() const;
    // The conversion of this document's colour planes to RGBA (embedded
    // profile, palette and transparent index included).
    std::shared_ptr<const color::Converter> color_converter() const;

private:
    friend struct DocumentReader;
    friend struct DocumentWriter;

    // The readings of the global blocks, each with the stamp of the blocks
    // it was made of. A copied or assigned document starts without any.
    class Readings {
    public:
        Readings() = default;
        Readings(const Readings&) noexcept {}
        Readings& operator=(const Readings&) noexcept;
        std::shared_ptr<const void> get(
            void (*reader)(), const TaggedBlocks& blocks,
            const std::function<std::shared_ptr<const void>(const TaggedBlocks&)>& read) const;

    private:
        struct Slot {
            void (*reader)() = nullptr;
            std::uint64_t stamp = 0;
            TaggedBlocks::Footprint footprint;
            std::shared_ptr<const void> value;
            std::exception_ptr error;
            // Set while a reader makes the reading; the others wait.
            std::optional<std::thread::id> maker;
        };
        mutable std::mutex mutex_;
        mutable std::condition_variable made_;
        mutable std::vector<Slot> slots_;
    };

    Header header_;
    std::vector<std::uint8_t> color_mode_data_;
    ImageResources resources_;
    LayerList layers_;
    bool merged_alpha_ = false;
    bool new_transparency_ = false;
    LayerStorage layer_storage_ = LayerStorage::LayerInfo;
    GlobalLayerMaskInfo global_mask_;
    TaggedBlocks global_blocks_;
    // Original bytes kept for unchanged saves.
    std::vector<std::uint8_t> layer_info_tail_;  // after the channel data, inside the layer info
    std::vector<std::uint8_t> block_info_tail_;  // the same inside an Lr16/Lr32 block
    std::vector<std::uint8_t> section_tail_;     // after the last block, inside the section
    bool layer_info_present_ = true;             // false: the section had no layer info at all
    int layer_info_align_ = 4;                   // the layer info's length is a multiple of this
    int layer_block_align_ = 4;                  // an Lr16/Lr32 block's length and padding add up to a multiple of this
    std::uint64_t layer_info_body_ = 0;          // the bytes before layer_info_tail_ (0: none read)

    std::shared_ptr<Stream> source_;
    PsdVersion source_version_ = PsdVersion::Psd;  // the version source_ is framed in, whatever the header says now
    Compression merged_compression_ = Compression::Raw;
    std::int64_t merged_offset_ = 0;      // first byte after the compression word
    std::int64_t merged_end_ = 0;         // end of the source (trailing bytes included)
    bool merged_missing_ = false;         // the file ends before the merged image
    bool merged_from_file_ = false;
    mutable bool merged_loaded_ = false;  // merged_ planes set up
    mutable bool merged_changed_ = false;
    mutable std::vector<Channel> merged_;
    LayerOrderStamp layer_order_stamp_;
    bool effects_loaded_ = true;
    bool warp_repaint_allowed_ = true;
    bool text_width_ignored_on_update_ = false;
    Readings readings_;
};

// The colour module's model of colour planes in this mode.
color::SourceModel source_model(ColorMode mode);

}  // namespace vemora::engine::psd

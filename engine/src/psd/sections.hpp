// The sections of a PSD file: one reader and one writer each.
#pragma once

#include "additional_info.hpp"
#include "io.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/document.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vemora::engine::psd::detail {

struct ReadContext {
    bool psb = false;
    int depth = 8;
    std::shared_ptr<Stream> source;
};

struct WriteContext {
    bool psb = false;
    bool same_version = true;  // written in the version it was read in
    std::optional<Compression> compression;
    int depth = 8;
    // Planes up to this size are packed whole and held until written,
    // while the bytes the save may hold so last; others are packed a band
    // at a time as they are written. Taken on the thread that starts the
    // save, whose buffer hint they honour.
    std::uint64_t held_plane_bytes = buffer_budget(std::size_t(32) << 20);
    std::shared_ptr<std::atomic<std::int64_t>> held_left =
        std::make_shared<std::atomic<std::int64_t>>(static_cast<std::int64_t>(buffer_budget(std::size_t(64) << 20)));
};

// Output built before it is written: bytes in memory, ranges of the
// source copied at the end and data made as it is written (counted
// before), so that every length is known up front.
class Output {
public:
    ByteWriter& bytes();  // appends to the last in-memory piece
    void append(std::vector<std::uint8_t> bytes);
    void append(const StoredBytes& stored);
    void append(Output&& other);
    // `length` bytes made only when the output is written, by `make`: data
    // too large to hold whole beside the document, made a band at a time.
    void append(std::uint64_t length, std::function<void(StreamWriter&)> make);
    std::uint64_t size() const { return size_ + (open_ ? open_->size() : 0); }
    void write_to(StreamWriter& w);

private:
    struct Piece {
        std::vector<std::uint8_t> bytes;
        StoredBytes stored;
        bool is_stored = false;
        std::function<void(StreamWriter&)> make;
        std::uint64_t made_length = 0;
    };
    void close();
    std::vector<Piece> pieces_;
    std::unique_ptr<ByteWriter> open_;
    std::uint64_t size_ = 0;
};

void read_header(Reader& r, Header& h);
// ImageSaveException for a header the reader would refuse (version,
// channels, size, depth, colour mode).
void check_header(const Header& h);
void write_header(ByteWriter& w, const Header& h);

void read_color_mode_data(Reader& r, std::vector<std::uint8_t>& data);
void write_color_mode_data(ByteWriter& w, const std::vector<std::uint8_t>& data);

void read_image_resources(Reader& r, ImageResources& out);
void write_image_resources(ByteWriter& w, const ImageResources& res);
// The resources as a save writes them: the blocks that describe the layers
// (link groups, their enabled flags, the selection and the target layer)
// agree with `layers`, and a thumbnail shows the merged image when that was
// edited. Blocks that already agree keep their bytes.
ImageResources resources_for_save(const Document& d, bool merged_changed);

struct LayerInfo {
    LayerList layers;
    bool merged_alpha = false;
    std::vector<std::uint8_t> tail;  // padding after the channel data
    std::uint64_t body_length = 0;   // the count, records and channel data before it
};
// Reads a layer info body (count, records, channel data) up to the limit.
void read_layer_info(Reader& r, const ReadContext& ctx, LayerInfo& out);
// Writes a layer info body, padded to a multiple of `align` (bytes other
// than plain padding found there are kept instead); with align 1, `tail`
// follows as read. A body as long as `stored_body` (the one `tail` was read
// after) is followed by `tail` as read too, whatever padding it makes.
void write_layer_info(Output& out, const LayerList& layers, bool merged_alpha, const WriteContext& ctx,
                      const std::vector<std::uint8_t>* tail, int align, std::uint64_t stored_body = 0);

// A record's extra data: mask, blending ranges, name, tagged blocks.
void write_extra_data(ByteWriter& w, const Layer& layer, const BlockFraming& framing);

// A plane's rows as a save stores them, made a band at a time from the
// channel's pixels or its stored bytes, so that no more than a band is held
// beside the document: the PackBits row counts, `count_width` bytes each,
// appended to `counts` (returns the length of the rows, raw or as they
// count them), and the rows themselves, raw or packed (without their
// counts), which must pack as those counts say.
std::uint64_t count_plane_rows(const Channel& ch, Compression c, int count_width, std::vector<std::uint8_t>& counts);
void write_plane_rows(const Channel& ch, Compression c, std::span<const std::uint8_t> counts, int count_width,
                      StreamWriter& w);

// A plane packed whole as `c` (RLE with its counts first) when it is held
// until written: deflate always, planes within ctx.held_plane_bytes while
// ctx.held_left lasts, and stored deflate data saved raw, which must be inflated whole anyway to be
// checked before anything is written. Null for a plane made as the file is
// written.
std::shared_ptr<const std::vector<std::uint8_t>> held_plane(const Channel& ch, Compression c, const WriteContext& ctx);

// Stored bytes of a channel encoded as the writer wants it: the compression
// word followed by the data.
Output channel_output(const Channel& channel, const WriteContext& ctx);

// The merged image: sets up its channels from the stored data (RLE counts
// are read here), and writes it.
std::vector<Channel> read_merged_channels(const Header& h, Compression compression, std::int64_t offset,
                                          std::int64_t end, const std::shared_ptr<Stream>& source);
void write_merged(Output& out, const Header& h, const std::vector<Channel>& channels, const WriteContext& ctx);

// The length field of a layer's mask record as the writer writes it.
std::uint32_t mask_record_size_of(const std::optional<LayerMask>& mask);

}  // namespace vemora::engine::psd::detail

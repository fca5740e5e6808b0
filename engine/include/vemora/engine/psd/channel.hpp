// One channel of a layer or of the merged image: its stored bytes and,
// once asked for, its decoded plane.
//
// Stored bytes stay in the source until needed. pixels() decodes the whole
// plane on first use and keeps it; a ChannelRowReader decodes any band of
// rows without keeping more than the band (RLE rows are found through
// their byte counts, ZIP data is inflated incrementally), so that callers
// can work in tiles on documents larger than memory. Row readers only read
// the channel, so several may run on different threads at once when the
// source stream serves concurrent reads.
//
// A decoded plane is never written once made: copies of a channel share it,
// and new pixels replace it with a plane of their own, so that a copy (of a
// layer, of a document) costs no pixels until one of the two is given new
// ones.
#pragma once

#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/stream.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::engine::psd {

// Where a channel's stored bytes are (after its compression word).
struct StoredBytes {
    std::shared_ptr<Stream> source;  // a range of the source...
    std::int64_t offset = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> memory;  // ...or bytes in memory, from `offset` on
    std::uint64_t length = 0;

    // Reads n bytes at `at` (relative to the stored bytes) into dst.
    void read(std::uint64_t at, void* dst, std::size_t n) const;
    std::vector<std::uint8_t> read_all() const;
    bool concurrent() const { return memory || !source || source->supports_concurrent_reads(); }
};

// How the stored bytes are laid out. RLE keeps one byte count per row
// (2 bytes in PSD, 4 in PSB) at counts_offset and the packed rows from
// rows_offset on; the merged image keeps the counts of all its channels
// together, so they need not sit right before the rows.
struct StoredLayout {
    Compression compression = Compression::Raw;
    StoredBytes bytes;
    int count_width = 2;
    std::uint64_t counts_offset = 0;
    std::uint64_t rows_offset = 0;
    // The channel list gave the channel no bytes at all, not even a
    // compression word: its plane reads as zeros (when small).
    bool absent = false;
};

class ChannelRowReader;

class Channel {
public:
    Channel() = default;
    // A channel with these pixels (native samples, format.plane_bytes() bytes).
    Channel(std::int16_t id, PlaneFormat format, std::vector<std::uint8_t> pixels);
    // A channel read from a file; decoded when first asked.
    Channel(std::int16_t id, PlaneFormat format, StoredLayout stored);

    std::int16_t id() const { return id_; }
    void set_id(std::int16_t id) { id_ = id; }
    const PlaneFormat& format() const { return format_; }

    // True while the stored bytes still hold this channel's pixels.
    bool has_stored() const { return stored_valid_; }
    const StoredLayout& stored() const { return stored_; }
    Compression compression() const { return stored_valid_ ? stored_.compression : Compression::Raw; }

    // The decoded plane; decodes on first call (not safe to call for the
    // same channel from two threads before it has been decoded once).
    const std::vector<std::uint8_t>& pixels() const;
    bool decoded() const { return decoded_; }
    void decode() const { (void)pixels(); }
    // Replaces the pixels; the stored bytes no longer apply.
    void set_pixels(PlaneFormat format, std::vector<std::uint8_t> pixels);
    // Drops the decoded plane when the stored bytes can give it again.
    void release_pixels() const;

    std::unique_ptr<ChannelRowReader> row_reader() const;

private:
    friend class Document;  // swaps in stored bytes read ahead for parallel decoding

    std::int16_t id_ = 0;
    PlaneFormat format_{};
    StoredLayout stored_{};
    bool stored_valid_ = false;
    mutable bool decoded_ = false;
    mutable std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

class ChannelRowReader {
public:
    virtual ~ChannelRowReader() = default;
    const PlaneFormat& format() const { return format_; }
    // Fills rows [y, y + count) into dst, rows dst_stride apart. Reading
    // forward is cheapest; going back restarts ZIP inflation.
    virtual void read_rows(std::int64_t y, std::int64_t count, std::uint8_t* dst, std::size_t dst_stride) = 0;

protected:
    explicit ChannelRowReader(PlaneFormat format) : format_(format) {}
    PlaneFormat format_;
};

// Encodes a native plane for storage: the bytes after the compression
// word. count_width is 2 for PSD and 4 for PSB.
std::vector<std::uint8_t> encode_plane(const PlaneFormat& format, const std::uint8_t* pixels, Compression compression,
                                       int count_width);

// Upper limit of bytes any plane may decode to; larger bounds are refused
// before anything is allocated.
constexpr std::uint64_t max_plane_bytes = std::uint64_t(1) << 34;

}  // namespace vemora::engine::psd

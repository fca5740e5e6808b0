// Image data: the merged (composite) image, planar, after the layer and
// mask section up to the end of the file.
#include "sections.hpp"
#include "vemora/engine/codecs/deflate.hpp"
#include "vemora/engine/codecs/prediction.hpp"
#include "vemora/engine/parallel.hpp"

namespace vemora::engine::psd::detail {

// Raw and RLE channels only refer to their part of the source and are decoded later, whereas ZIP
// planes are inflated here and owned by their channels.
std::vector<Channel> read_merged_channels(const Header& h, Compression compression, std::int64_t offset,
                                          std::int64_t end, const std::shared_ptr<Stream>& source) {
    const PlaneFormat f{h.width, h.height, h.depth};
    // An end at or before the offset counts as no data; the plain difference would wrap to a huge
    // unsigned length.
    const std::uint64_t available = end > offset ? static_cast<std::uint64_t>(end - offset) : 0;
    const std::uint64_t plane = f.plane_bytes();
    std::vector<Channel> out;
    StoredLayout base;
    base.compression = compression;
    base.bytes.source = source;
    base.bytes.offset = offset;
    base.bytes.length = available;
    // PSB files store each RLE row count in four bytes, PSD files in two.
    base.count_width = h.version == PsdVersion::Psb ? 4 : 2;
    switch (compression) {
        case Compression::Raw:
            // Each plane in turn; data cut short reads as zeros.
            for (int c = 0; c < h.channels; ++c) {
                StoredLayout s = base;
                const std::uint64_t at = plane * static_cast<std::uint64_t>(c);
                // The start is clamped as well as the length, so no channel points past the end.
                // With planes of 100 bytes and 250 available, channels 0 to 2 get 100, 100 and 50
                // bytes, and channel 3 gets none, at offset 250.
                s.bytes.offset = offset + static_cast<std::int64_t>(std::min(at, available));
                s.bytes.length = at >= available ? 0 : std::min(plane, available - at);
                out.emplace_back(static_cast<std::int16_t>(c), f, std::move(s));
            }
            break;
        case Compression::RLE: {
            // Counts of every channel first, then the rows in the same order.
            const std::uint64_t per_channel = static_cast<std::uint64_t>(h.height) * base.count_width;
            const std::uint64_t counts_bytes = per_channel * h.channels;
            // Tested before the table is read, so the indexing below stays within the counts.
            if (counts_bytes > available)
                fail_at(offset, "the merged image's " + std::to_string(h.channels * std::uint64_t(h.height)) +
                                    " RLE row counts need " + std::to_string(counts_bytes) + " bytes, only " +
                                    std::to_string(available) + " remain");
            // Only the table is loaded; the packed rows stay in the source.
            std::vector<std::uint8_t> counts = StoredBytes{source, offset, nullptr, counts_bytes}.read_all();
            // Offsets here are relative to the start of the image data, and the first channel's
            // rows begin right after all the tables.
            std::uint64_t rows = counts_bytes;
            for (int c = 0; c < h.channels; ++c) {
                StoredLayout s = base;
                s.counts_offset = per_channel * c;
                s.rows_offset = rows;
                // A channel's rows have no stored start of their own: the big-endian counts of the
                // channels before it must be summed to find it.
                for (std::uint64_t y = 0; y < h.height; ++y) {
                    const std::uint8_t* p = &counts[s.counts_offset + y * base.count_width];
                    rows += base.count_width == 4 ? (std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16) |
                                                        (std::uint64_t(p[2]) << 8) | p[3]
                                                  : (std::uint64_t(p[0]) << 8) | p[1];
                }
                out.emplace_back(static_cast<std::int16_t>(c), f, std::move(s));
            }
            break;
        }
        case Compression::Zip:
        case Compression::ZipPrediction: {
            // One stream over all planes.
            const std::uint64_t total = plane * h.channels;
            // Deflate expands at most about 1032 to 1, so a total beyond 1100 times the available
            // bytes cannot be real. Refusing it here comes before the large allocation: 1,100,000
            // bytes of planes need at least 1,000 bytes of data.
            if (total > max_plane_bytes || total / 1100 > available)
                fail_at(offset, "the merged image's ZIP data is too small for its " + std::to_string(total) + " bytes");
            std::vector<std::uint8_t> z = base.bytes.read_all();
            std::vector<std::uint8_t> all(static_cast<std::size_t>(total));
            codecs::zlib_inflate(z, all);
            for (int c = 0; c < h.channels; ++c) {
                std::uint8_t* p = all.data() + plane * c;
                // Prediction is undone plane by plane, although the planes share one stream.
                // Samples of one bit take the plain ZIP path even when prediction is named.
                if (compression == Compression::ZipPrediction && f.depth != 1)
                    codecs::unpredict(p, static_cast<std::size_t>(f.width), static_cast<std::size_t>(f.height),
                                      f.depth);
                else
                    codecs::swap_sample_order(p, static_cast<std::size_t>(plane), f.depth);
                // Each channel gets its own copy, as the shared buffer ends with this block.
                out.emplace_back(static_cast<std::int16_t>(c), f, std::vector<std::uint8_t>(p, p + plane));
            }
            break;
        }
    }
    return out;
}

// The output is one compression code, then for RLE the row counts of all channels, then the planes
// in the same order, which is the layout read_merged_channels expects.
void write_merged(Output& out, const Header& h, const std::vector<Channel>& channels, const WriteContext& ctx) {
    // Photoshop does not read ZIP here: RLE unless raw is asked for.
    const Compression c = ctx.compression == Compression::Raw ? Compression::Raw : Compression::RLE;
    const int cw = ctx.psb ? 4 : 2;
    const PlaneFormat f{h.width, h.height, h.depth};
    const std::size_t counts = static_cast<std::size_t>(h.height) * cw;
    // Runs before anything is written, so a mismatched channel throws with the output untouched.
    for (const Channel& ch : channels)
        if (!(ch.format() == f))
            throw ImageSaveException("Cannot save the document: merged channel " + std::to_string(ch.id()) +
                                     " holds " + std::to_string(ch.format().width) + "x" +
                                     std::to_string(ch.format().height) + " samples of " +
                                     std::to_string(ch.format().depth) + " bits where the header needs " +
                                     std::to_string(f.width) + "x" + std::to_string(f.height) + " of " +
                                     std::to_string(f.depth) + ".");
    // Planes already packed in memory as this writer packs them (a
    // conversion's, band by band) are written as they are.
    auto packed = [&](const Channel& ch) {
        // The bytes will be copied verbatim, so everything must match this file's layout. A table
        // of two-byte counts, for instance, cannot go into a PSB, and the length test guarantees
        // that a whole table is there to split off.
        if (c != Compression::RLE || !ch.has_stored()) return false;
        const StoredLayout& s = ch.stored();
        return s.compression == Compression::RLE && s.bytes.memory && s.bytes.offset == 0 && s.count_width == cw &&
               s.counts_offset == 0 && s.rows_offset == counts && s.bytes.length >= counts &&
               s.bytes.memory->size() == s.bytes.length;
    };
    ByteWriter& w = out.bytes();
    w.u16(static_cast<std::uint16_t>(c));
    // Planes packed whole now are held until written; larger ones are made
    // as the file is written, a band at a time, their RLE row counts (which
    // come first) counted a band at a time now.
    std::vector<std::uint64_t> lengths(channels.size(), f.plane_bytes());
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> held(channels.size());
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> tables(channels.size());
    // Raw planes have no table, so zero here lets the same arithmetic below take the whole plane.
    const std::size_t table = c == Compression::RLE ? counts : 0;
    // Each task writes only the entries at its own index, so the vectors are sized beforehand and
    // need no lock.
    parallel_for(channels.size(), [&](std::size_t i) {
        held[i] = packed(channels[i]) ? channels[i].stored().bytes.memory : held_plane(channels[i], c, ctx);
        if (held[i]) return;
        tables[i] = std::make_shared<std::vector<std::uint8_t>>();
        lengths[i] = count_plane_rows(channels[i], c, cw, *tables[i]);
    });
    if (c == Compression::RLE)
        for (std::size_t i = 0; i < channels.size(); ++i)
            w.bytes(held[i] ? std::span<const std::uint8_t>(*held[i]).first(counts)
                            : std::span<const std::uint8_t>(*tables[i]));
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (held[i]) {
            // A held plane carries its own counts in front, and those are already written. At 100
            // rows in a PSD the first 200 bytes are skipped, and the shared pointer keeps the rest
            // alive until it is written.
            out.append(StoredBytes{nullptr, static_cast<std::int64_t>(table), held[i], held[i]->size() - table});
            continue;
        }
        // The length is given now and the rows are made later, so they must come to exactly the
        // counted size. The channel is captured by reference and must outlive the writing; the
        // table is shared.
        out.append(lengths[i], [&ch = channels[i], c, cw, counted = tables[i]](StreamWriter& to) {
            write_plane_rows(ch, c, *counted, cw, to);
        });
    }
}

}  // namespace vemora::engine::psd::detail

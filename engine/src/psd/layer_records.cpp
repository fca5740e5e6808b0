// Layer info: layer records (bounds, channel list, blend fields, mask,
// blending ranges, name, tagged blocks) followed by their channel data.
#include "layout.hpp"
#include "sections.hpp"

#include "vemora/engine/parallel.hpp"

#include <algorithm>

namespace vemora::engine::psd {

// The layer mask's fields after its length: the user mask when the length
// holds it; the real mask when the record names one (`real_named`: a
// real-mask channel or a length that holds both) and the bytes do; the
// parameters its flags announce; then the rest as it came.
template <>
struct detail::Layout<LayerMask> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LayerMask> m, bool real_named = true) {
        // The 18 bytes are the rectangle (16), the default colour and the flags. A shorter record
        // falls through to the padding when read; when written, these fields are always put out.
        if (io.present(true, 18)) {
            io.rect(m.bounds);
            io.u8(m.default_color);
            io.u8(m.flags);
            // Reading asks whether another 18 bytes are left and the caller named a real mask; if
            // not, those bytes are left for the parameters and the padding. Writing goes by
            // has_real, since real_named keeps its default of true there.
            const bool real = io.present(m.has_real, 18) && real_named;
            // The record is const when writing, so this assignment may only be compiled for the
            // reader.
            if constexpr (IO::reading) m.has_real = real;
            if (real) {
                io.u8(m.real_flags);
                io.u8(m.real_default_color);
                io.rect(m.real_bounds);
            }
            // Each bit adds its field in this order: one byte for a density, eight for a feather.
            // A parameters value of 3 therefore takes 1 + 1 + 8 = 10 bytes.
            if (m.flags & mask_flags::has_parameters && io.present(true, 1)) {
                io.u8(m.parameters);
                if (m.parameters & 1) io.u8(m.user_density);
                if (m.parameters & 2) io.f64(m.user_feather);
                if (m.parameters & 4) io.u8(m.vector_density);
                if (m.parameters & 8) io.f64(m.vector_feather);
            }
        }
        io.rest(m.padding);
    }
};

template <>
struct detail::Layout<BlendRangePair> {
    template <class IO>
    static void fields(IO& io, Ref<IO, BlendRangePair> p) {
        io(p.source);
        io(p.destination);
    }
};

// The blending ranges after their length: the composite pair, one pair
// per channel, and bytes too few for another pair.
template <>
struct detail::Layout<BlendingRanges> {
    template <class IO>
    static void fields(IO& io, Ref<IO, BlendingRanges> br) {
        // Fewer than 8 bytes leave the composite pair as it was and go to the tail. A length of 44
        // gives the composite pair, four channel pairs (32 bytes) and a tail of 4.
        if (io.present(true, 8)) io.record(br.composite);
        io.repeated(br.channels, 8, [](IO& o, auto& p) { o.record(p); });
        io.rest(br.tail);
    }
};

}  // namespace vemora::engine::psd

namespace vemora::engine::psd::detail {

namespace {

constexpr FourCC sig_8bim = fourcc("8BIM");
constexpr FourCC sig_8b64 = fourcc("8B64");

Rect read_rect(Reader& r, const char* what) {
    Rect b;
    b.top = r.i32(what);
    b.left = r.i32(what);
    b.bottom = r.i32(what);
    b.right = r.i32(what);
    return b;
}

// A channel as its record lists it. The data comes only after the last record, so the lengths are
// held until then; a length counts the two bytes of the compression word too.
struct ChannelEntry {
    std::int16_t id;
    std::uint64_t length;
};

// A size of 0 leaves the layer without a mask, which write_mask turns back into a size of 0.
void read_mask(Reader& r, Layer& layer, const std::vector<ChannelEntry>& entries) {
    const std::uint32_t size = r.u32("layer mask size");
    if (size == 0) return;
    r.require(size, "the layer mask");
    const std::vector<std::uint8_t> bytes = r.bytes(size, "the layer mask");
    // The real mask is there when the record has a real-mask channel
    // (sizes alone mislead once parameters are present).
    const bool real_channel = std::any_of(entries.begin(), entries.end(),
                                          [](const ChannelEntry& e) { return e.id == channel_id::real_mask; });
    ByteReader in(bytes, "the layer mask");
    LayerMask m;
    // 36 is both groups of 18 bytes. A real-mask channel alone does not make the real mask
    // present: with a size of 20 only 2 bytes are left after the user mask, so has_real stays
    // false.
    layout::read_into(in, m, real_channel || size >= 36);
    layer.mask() = std::move(m);
}

void write_mask(ByteWriter& w, const std::optional<LayerMask>& mask) {
    if (!mask) {
        w.u32(0);
        return;
    }
    // The size word is filled in at the end, once the optional fields have been written, and does
    // not count its own 4 bytes.
    const std::size_t at = w.placeholder(false);
    layout::write_to(w, *mask);
    // A mask without kept padding is filled up to a multiple of 4, so 18 bytes become 20. Padding
    // that came with the record has already been written and gets nothing added.
    if (mask->padding.empty()) w.pad_to(4, at + 4);
    w.patch(at, w.size() - at - 4, false);
}

void read_blending_ranges(Reader& r, BlendingRanges& br) {
    const std::uint32_t length = r.u32("blending ranges length");
    r.require(length, "the blending ranges");
    const std::vector<std::uint8_t> bytes = r.bytes(length, "the blending ranges");
    ByteReader in(bytes, "the blending ranges");
    layout::read_into(in, br);
    // Tells an empty section from one that holds data; the writer puts out a bare zero length when
    // it is false, whatever the other fields hold.
    br.present = length > 0;
}

void write_blending_ranges(ByteWriter& w, const BlendingRanges& br) {
    if (!br.present) {
        w.u32(0);
        return;
    }
    const std::size_t at = w.placeholder(false);
    layout::write_to(w, br);
    w.patch(at, w.size() - at - 4, false);
}

}  // namespace

// Runs the real writer and takes off the 4 bytes of the size word, so the result includes the
// padding and cannot differ from what is saved. No mask gives 0, a plain one 20.
std::uint32_t mask_record_size_of(const std::optional<LayerMask>& mask) {
    ByteWriter w;
    write_mask(w, mask);
    return static_cast<std::uint32_t>(w.size() - 4);
}

namespace {

// The legacy name: a Pascal string padded to 4. Some writers do not pad;
// then the blocks start right after the name.
void read_name(Reader& r, Layer& layer) {
    const std::uint8_t n = r.u8("layer name");
    layer.set_legacy_name(r.bytes(n, "layer name"));
    const std::int64_t unpadded = r.pos();
    // The length byte counts towards the padding: a name of 5 bytes takes 6 and gets 2 more, one
    // of 3 bytes takes 4 and gets none. At most 3 are added, which is the size of pad.
    const std::int64_t padded = unpadded + (4 - (1 + n) % 4) % 4;
    if (padded == unpadded) return;
    // Padding is zeros; other bytes there are kept (they go to the tail).
    std::uint8_t pad[3] = {};
    const bool zeros = padded <= r.limit() && r.peek(pad, static_cast<std::size_t>(padded - unpadded)) &&
                       std::all_of(pad, pad + (padded - unpadded), [](std::uint8_t b) { return b == 0; });
    // A block found at the padded position settles it. Otherwise zeros count as padding only if no
    // block starts right after the name. In the remaining cases the reader stays where the name
    // ends, and the flag makes write_extra_data save the name without padding.
    if (padded <= r.limit() && (block_at(r, padded) || (zeros && !block_at(r, unpadded))))
        r.seek(padded);
    else
        layer.set_name_unpadded(true);
}

// Reads one record and adds its channels to entries; the channels themselves are created by
// read_layer_info once their data is reached.
Layer read_record(Reader& r, const ReadContext& ctx, std::vector<ChannelEntry>& entries) {
    Layer layer;
    layer.set_depth(ctx.depth);
    const std::int64_t start = r.pos();
    Rect bounds = read_rect(r, "layer bounds");
    const std::uint16_t nch = r.u16("channel count");
    // The count lies 16 bytes into the record, behind the four 32-bit edges, and the error points
    // there.
    if (nch > 56) fail_at(start + 16, "a layer record lists " + std::to_string(nch) + " channels (at most 56)");
    for (std::uint16_t i = 0; i < nch; ++i) {
        ChannelEntry e;
        e.id = r.i16("channel id");
        e.length = ctx.psb ? r.u64("channel length") : r.u32("channel length");
        entries.push_back(e);
    }
    const FourCC sig = r.u32("blend mode signature");
    // Both signatures are accepted here, but write_layer_info saves 8B64 as 8BIM.
    if (sig != sig_8bim && sig != sig_8b64)
        fail_at(r.pos() - 4, "a layer record's blend mode signature is '" + fourcc_string(sig) + "', not '8BIM'");
    layer.set_blend_signature(sig);
    layer.set_blend_mode(static_cast<BlendMode>(r.u32("blend mode key")));
    layer.set_opacity(r.u8("opacity"));
    layer.set_clipping(r.u8("clipping"));
    layer.set_flags(r.u8("flags"));
    layer.set_filler(r.u8("filler"));
    const std::uint32_t extra = r.u32("extra data length");
    r.require(extra, "a layer record's extra data");
    // Bounds the reads below to this record's extra data, so a wrong length inside it cannot run
    // into the next record. read_name also depends on this limit to judge its padding.
    const std::int64_t outer = r.push_limit(r.pos() + extra, "a layer record's extra data");
    read_mask(r, layer, entries);
    read_blending_ranges(r, layer.blending_ranges());
    read_name(r, layer);
    read_blocks(r, ctx.psb, layer.blocks(), layer.extra_tail());
    r.pop_limit(outer);
    layer.set_bounds(bounds);  // no channels yet: nothing to move
    return layer;
}

// The size a channel's plane must have. Reading gives planes this format and saving refuses any
// other, so both go through here. A mask channel on a layer without a mask takes the layer's
// bounds.
PlaneFormat plane_for(const Layer& layer, std::int16_t id, int depth) {
    Rect b = layer.bounds();
    if (id == channel_id::user_mask && layer.mask()) b = layer.mask()->bounds;
    if (id == channel_id::real_mask && layer.mask())
        b = layer.mask()->has_real ? layer.mask()->real_bounds : layer.mask()->bounds;
    return {b.width(), b.height(), depth};
}

}  // namespace

void read_layer_info(Reader& r, const ReadContext& ctx, LayerInfo& out) {
    // Too short for a layer count: the bytes are kept as the tail and there are no layers.
    if (r.remaining() < 2) {
        out.tail = r.bytes(static_cast<std::uint64_t>(r.remaining()), "layer info");
        return;
    }
    const std::int64_t start = r.pos();
    const std::int16_t count = r.i16("layer count");
    out.merged_alpha = count < 0;
    // The sign only carries merged_alpha, so -3 means three layers. Negating as an int also holds
    // for -32768, which has no positive 16-bit counterpart.
    const int n = count < 0 ? -static_cast<int>(count) : count;
    // A record takes at least 34 bytes; refuse counts the data cannot hold.
    if (static_cast<std::int64_t>(n) * 34 > r.remaining())
        r.fail(std::to_string(n) + " layer records cannot fit in " + std::to_string(r.remaining()) + " bytes");
    std::vector<std::vector<ChannelEntry>> entries(static_cast<std::size_t>(n));
    out.layers.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Lets a long read be stopped between records.
        check_cancelled();
        out.layers.push_back(read_record(r, ctx, entries[static_cast<std::size_t>(i)]));
    }
    // Channel data, layer by layer in record order.
    for (int i = 0; i < n; ++i) {
        Layer& layer = out.layers[static_cast<std::size_t>(i)];
        for (const ChannelEntry& e : entries[static_cast<std::size_t>(i)]) {
            const std::int64_t at = r.pos();
            if (e.length > static_cast<std::uint64_t>(r.remaining()))
                r.fail("channel " + std::to_string(e.id) + " of layer " + std::to_string(i) + " claims " +
                       std::to_string(e.length) + " bytes but only " + std::to_string(r.remaining()) + " remain");
            // The record has been read completely by now, so the mask bounds that a mask channel
            // needs are known.
            PlaneFormat f = plane_for(layer, e.id, ctx.depth);
            StoredLayout s;
            s.count_width = ctx.psb ? 4 : 2;
            if (e.length >= 2) {
                std::uint8_t word[2];
                // Reads the word at its offset without moving r; the skip at the end of the loop
                // passes over the whole channel, this word included.
                if (ctx.source->read_at(at, word, 2) != 2) r.fail("a channel's compression word is missing");
                const int code = (word[0] << 8) | word[1];
                if (code > 3)
                    fail_at(at, "channel " + std::to_string(e.id) + " of layer " + std::to_string(i) +
                                    " has compression " + std::to_string(code));
                s.compression = static_cast<Compression>(code);
                // Only the place of the samples is recorded here, past the 2-byte word; they are
                // not decoded.
                s.bytes.source = ctx.source;
                s.bytes.offset = at + 2;
                s.bytes.length = e.length - 2;
                // RLE data starts with one byte count per row, and the packed rows follow that
                // table. In a PSD file, 100 rows put them 200 bytes in; in a PSB file, 400.
                s.rows_offset =
                    s.compression == Compression::RLE ? static_cast<std::uint64_t>(f.height) * s.count_width : 0;
                layer.channels().emplace_back(e.id, f, std::move(s));
            } else {
                // Nothing stored (length 0; length 1 is broken): the plane
                // reads as zeros, and a stray byte is kept for saving.
                s.bytes.source = ctx.source;
                s.bytes.offset = at;
                s.bytes.length = e.length;
                s.absent = true;
                layer.channels().emplace_back(e.id, f, std::move(s));
            }
            r.skip(e.length, "channel data");
        }
    }
    // Measured from the layer count to the end of the channel data, the same span that
    // write_layer_info adds up in total.
    out.body_length = static_cast<std::uint64_t>(r.pos() - start);
    out.tail = r.bytes(static_cast<std::uint64_t>(r.remaining()), "layer info padding");
}

// The order must match the one read_record reads. A pad of 1 adds nothing after the name, for
// layers whose name was found unpadded.
void write_extra_data(ByteWriter& w, const Layer& l, const BlockFraming& framing) {
    write_mask(w, l.mask());
    write_blending_ranges(w, l.blending_ranges());
    w.pascal(l.legacy_name(), l.name_unpadded() ? 1 : 4);
    for (const TaggedBlock& b : l.blocks().stored()) write_block(w, b, framing);
    w.bytes(l.extra_tail());
}

void write_layer_info(Output& out, const LayerList& layers, bool merged_alpha, const WriteContext& ctx,
                      const std::vector<std::uint8_t>* tail, int align, std::uint64_t stored_body) {
    // Planes must fit the bounds they are written with.
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const Channel& c : layers[i].channels()) {
            // Checked for all layers before the first byte is written, so a mismatch leaves out
            // untouched.
            const PlaneFormat expected = plane_for(layers[i], c.id(), ctx.depth);
            if (!(c.format() == expected))
                throw ImageSaveException("Layer " + std::to_string(i) + " '" + layers[i].name() + "': channel " +
                                         std::to_string(c.id()) + " holds " + std::to_string(c.format().width) + "x" +
                                         std::to_string(c.format().height) + " samples of " +
                                         std::to_string(c.format().depth) + " bits where its bounds need " +
                                         std::to_string(expected.width) + "x" + std::to_string(expected.height) +
                                         " of " + std::to_string(expected.depth) + ".");
        }
    // Channel data first, so that the records know its lengths.
    std::vector<std::vector<Output>> data(layers.size());
    std::vector<std::pair<std::size_t, std::size_t>> jobs;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The slots exist before the parallel loop starts. Each job then fills only its own, and
        // no vector grows while other threads write.
        data[i].resize(layers[i].channels().size());
        for (std::size_t c = 0; c < layers[i].channels().size(); ++c) jobs.emplace_back(i, c);
    }
    // Flat layer and channel pairs share the work evenly even when one layer has many more
    // channels than the others.
    parallel_for(jobs.size(), [&](std::size_t j) {
        const auto [i, c] = jobs[j];
        data[i][c] = channel_output(layers[i].channels()[c], ctx);
    });
    ByteWriter& w = out.bytes();
    const std::size_t start = w.size();
    const int count = static_cast<int>(layers.size());
    // The count is a signed 16-bit word whose sign is taken by merged_alpha, which leaves 32767.
    if (count > 32767)
        throw ImageSaveException("A PSD document holds at most 32767 layers (got " + std::to_string(count) + ").");
    w.i16(static_cast<std::int16_t>(merged_alpha ? -count : count));
    const BlockFraming framing{ctx.psb, false, ctx.same_version};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        w.rect(l.bounds());
        w.u16(static_cast<std::uint16_t>(l.channels().size()));
        for (std::size_t c = 0; c < l.channels().size(); ++c) {
            w.i16(l.channels()[c].id());
            // The length of the encoded data, compression word included, not of the samples in
            // memory.
            const std::uint64_t len = data[i][c].size();
            if (!ctx.psb && len > 0xFFFFFFFFull)
                throw ImageSaveException("A channel of " + std::to_string(len) + " bytes needs a PSB file.");
            w.length(len, ctx.psb);
        }
        w.u32(l.blend_signature() == sig_8b64 ? sig_8bim : l.blend_signature());
        w.u32(static_cast<std::uint32_t>(l.blend_mode()));
        w.u8(l.opacity());
        w.u8(l.clipping());
        w.u8(l.flags());
        w.u8(l.filler());
        const std::size_t extra_at = w.placeholder(false);
        write_extra_data(w, l, framing);
        w.patch(extra_at, w.size() - extra_at - 4, false);
    }
    // Taken before the channel data is appended, so it covers the count and the records alone.
    const std::uint64_t records = w.size() - start;
    std::uint64_t total = records;
    for (auto& layer_data : data)
        for (auto& d : layer_data) {
            // The size is read before the move. Appending layer by layer keeps the order of the
            // records, by which the reader finds each channel.
            total += d.size();
            out.append(std::move(d));
        }
    // Padding is rebuilt for the alignment (Photoshop: 4); other bytes found
    // there are kept, and so is whatever padding followed a body of the
    // same length (some writers count more than the alignment needs).
    const bool plain_padding =
        !tail || (tail->size() <= 3 && std::all_of(tail->begin(), tail->end(), [](std::uint8_t b) { return b == 0; }));
    // The tail goes back as it came when no alignment is asked for, when it holds more than plain
    // padding, or when the body has kept its stored length. Without a tail, these cases write
    // nothing.
    if (align <= 1 || !plain_padding || (stored_body != 0 && total == stored_body)) {
        if (tail) out.bytes().bytes(*tail);
    } else {
        const std::size_t a = static_cast<std::size_t>(align);
        // A total of 10 with an alignment of 4 gets 2 zeros. The outer remainder turns a full 4
        // into 0 when the total is already a multiple.
        out.bytes().zeros(static_cast<std::size_t>((a - total % a) % a));
    }
}

}  // namespace vemora::engine::psd::detail

namespace vemora::engine::psd {

// Uses the same writer as saving, and leaves out the length word that stands before the extra
// data.
std::uint32_t extra_data_length(const Layer& layer, bool psb) {
    detail::ByteWriter w;
    detail::write_extra_data(w, layer, detail::BlockFraming{psb, false, true});
    return static_cast<std::uint32_t>(w.size());
}

std::uint64_t record_length(const Layer& layer, bool psb, int depth) {
    // A channel entry is a 2-byte id and a length of 4 bytes, or 8 in a PSB file, hence 6 or 10.
    std::uint64_t n = record_fixed_size + layer.channels().size() * (psb ? 10u : 6u) + extra_data_length(layer, psb);
    detail::WriteContext ctx;
    ctx.psb = psb;
    ctx.depth = depth;
    // Each channel is put through channel_output, as when saving, since its stored size is known
    // only from the result.
    for (const Channel& c : layer.channels()) n += detail::channel_output(c, ctx).size();
    return n;
}

}  // namespace vemora::engine::psd

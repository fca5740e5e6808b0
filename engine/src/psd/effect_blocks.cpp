#include "vemora/engine/psd/effect_blocks.hpp"

#include "descriptor_reader.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/channel.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace vemora::engine::psd {

using detail::ByteOverrun;
using detail::ByteReader;
using detail::Ref;

namespace {

std::string block_name(const char* key) {
    return std::string("the '") + key + "' layer resource";
}

}  // namespace

// A channel of a mask record: whether it is written (the word as
// stored), then its length and, when that is not zero, its compression
// word and data.
template <>
struct detail::Layout<FilterEffectChannel> {
    template <class IO>
    static void fields(IO& io, Ref<IO, FilterEffectChannel> c) {
        std::uint32_t flag = c.written ? (c.written_flag ? c.written_flag : 1) : 0;
        io.u32(flag);
        if constexpr (IO::reading) {
            c.written = flag != 0;
            if (c.written) c.written_flag = flag;
        }
        if (!flag) return;
        io.template sized<std::uint64_t>(1, "a channel", [&](IO& o) {
            const bool body = o.present(c.has_compression || !c.data.empty(), 1);
            if constexpr (IO::reading) c.has_compression = body;
            if (!body) return;
            o.u16(c.compression);
            o.rest(c.data);
        });
    }
};

// A mask record: its id and version, the channels in a length of their
// own, then a flag byte and, when it is set, the extra plane.
template <>
struct detail::Layout<FilterEffectMask> {
    template <class IO>
    static void fields(IO& io, Ref<IO, FilterEffectMask> m) {
        io.pascal(m.id, 1, "filter effect mask's id");
        io.u32(m.version);
        io.template sized<std::uint64_t>(1, "a mask record", [&](IO& o) {
            o.rect(m.rect);
            o.u32(m.depth);
            o.u32(m.max_channels);
            // Every channel takes at least its four-byte flag.
            o.listed(m.channels, std::uint64_t(m.max_channels) + 2, 4, "channels",
                     [](IO& e, auto& channel) { e.record(channel); });
            o.rest(m.tail);
        });
        const bool has_flag = io.present(m.has_flag || m.has_extra, 1);
        if constexpr (IO::reading) m.has_flag = has_flag;
        if (!has_flag) return;
        std::uint8_t flag = m.has_extra ? (m.extra_flag ? m.extra_flag : 1) : 0;
        io.u8(flag);
        if constexpr (IO::reading) {
            m.has_extra = flag != 0;
            m.extra_flag = flag;
        }
        if (!flag) return;
        io.rect(m.extra_rect);
        io.template sized<std::uint64_t>(1, "the extra plane", [&](IO& o) {
            if constexpr (IO::reading) m.extra.written = m.extra.has_compression = true;
            o.u16(m.extra.compression);
            o.rest(m.extra.data);
        });
    }
};

template <>
struct detail::Layout<FilterEffectsBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, FilterEffectsBlock> b) {
        io.u32(b.version);
        io.require(b.version >= 1 && b.version <= 3,
                   [&] { return "version " + std::to_string(b.version) + " is not 1 to 3"; });
        // The records are read from the body alone: none may reach into the
        // bytes after the length the block states.
        io.template sized<std::uint64_t>(1, "the 'FXid' layer resource body", [&](IO& o) {
            o.repeated(b.masks, 1, [](IO& e, auto& mask) { e.record(mask); });
        });
        io.rest(b.tail);
    }
};

template <>
struct detail::Layout<GradientMapBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, GradientMapBlock> g) {
        io.u16(g.version);
        io.require(g.version >= 1 && g.version <= 3,
                   [&] { return "version " + std::to_string(g.version) + " is not 1 to 3"; });
        io.u8(g.reversed);
        io.u8(g.dithered);
        if (g.version >= 3) io.u32(g.interpolation_method);
        io.unicode(g.name);
        io.template counted<std::uint16_t>(g.color_stops, 20, "colour stops", [](IO& o, auto& s) {
            o.u32(s.location);
            o.u32(s.midpoint);
            o.u16(s.color_space);
            o(s.color);
            o.u16(s.reserved);
        });
        io.template counted<std::uint16_t>(g.transparency_stops, 10, "transparency stops", [](IO& o, auto& s) {
            o.u32(s.location);
            o.u32(s.midpoint);
            o.u16(s.opacity);
        });
        io.u16(g.expansion_count);
        io.u16(g.interpolation);
        io.u16(g.length);
        io.u16(g.mode);
        io.u32(g.random_seed);
        io.u16(g.show_transparency);
        io.u16(g.use_vector_color);
        io.u32(g.roughness);
        io.u16(g.color_model);
        io(g.minimum_color);
        io(g.maximum_color);
        io.u16(g.reserved);
        io.rest(g.tail);
    }
};

template <>
struct detail::Layout<DescriptorBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, DescriptorBlock> b) {
        io.u32(b.version);
        io.require(b.version == 16, [&] { return "descriptor version " + std::to_string(b.version) + " is not 16"; });
        io.descriptor(b.body);
        io.rest(b.tail);
    }
};

template <>
struct detail::Layout<EffectsBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, EffectsBlock> b) {
        io.u32(b.version);
        io.u32(b.descriptor_version);
        io.require(b.descriptor_version == 16,
                   [&] { return "descriptor version " + std::to_string(b.descriptor_version) + " is not 16"; });
        io.descriptor(b.body);
        io.rest(b.tail);
    }
};

namespace {

// A layout read from the bytes of the block named by `key`; the
// descriptor parser's errors are reported as the block's.
template <class T, class... A>
T parse_layout(std::span<const std::uint8_t> bytes, const char* key, const A&... a) {
    try {
        return layout::read<T>(bytes, block_name(key), a...);
    } catch (const ImageLoadException&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageLoadException("Cannot read " + block_name(key) + ": " + error_report(e).message);
    }
}

}  // namespace

// ------------------------------------------------------------ descriptors

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, const char* key) {
    return parse_layout<DescriptorBlock>(bytes, key);
}

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, FourCC key) {
    return parse_descriptor_block(bytes, fourcc_string(key).c_str());
}

std::vector<std::uint8_t> encode(const DescriptorBlock& block) {
    return layout::write(block);
}

EffectsBlock parse_effects_block(std::span<const std::uint8_t> bytes, const char* key) {
    return parse_layout<EffectsBlock>(bytes, key);
}

std::vector<std::uint8_t> encode(const EffectsBlock& block) {
    return layout::write(block);
}

// ------------------------------------------------------------ gradient map

GradientMapBlock parse_gradient_map(std::span<const std::uint8_t> bytes) {
    return parse_layout<GradientMapBlock>(bytes, "grdm");
}

std::vector<std::uint8_t> encode(const GradientMapBlock& g) {
    return layout::write(g);
}

// ------------------------------------------------------------ filter effects

FilterEffectsBlock parse_filter_effects(std::span<const std::uint8_t> bytes) {
    return parse_layout<FilterEffectsBlock>(bytes, "FXid");
}

std::uint64_t encoded_length(const FilterEffectMask& mask) {
    // The record without its id, version and length word.
    return layout::write(mask).size() - (1 + mask.id.size()) - 4 - 8;
}

std::vector<std::uint8_t> encode(const FilterEffectsBlock& block) {
    return layout::write(block);
}

bool plane_fits(const PlaneFormat& format, std::uint64_t limit) {
    if (format.width < 0 || format.height < 0) return false;
    if (format.width == 0 || format.height == 0) return true;
    // The rows are counted against the limit before they are multiplied,
    // so no product can wrap.
    const std::uint64_t row = static_cast<std::uint64_t>(format.row_bytes());
    return static_cast<std::uint64_t>(format.height) <= limit / row;
}

namespace {

// Whether a record's id, as stored, is `id`: bytes and characters alike
// compare as unsigned.
bool same_id(std::span<const std::uint8_t> stored, std::string_view id) {
    return std::equal(stored.begin(), stored.end(), id.begin(), id.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// A plane of a record as a channel over the stored bytes, decoded when
// asked.
Channel plane_channel(std::uint16_t compression, std::shared_ptr<const std::vector<std::uint8_t>> data,
                      const PlaneFormat& format) {
    if (compression > 3) throw FormatException("The filter effects channel has an unknown compression.");
    if (!plane_fits(format, max_plane_bytes)) throw FormatException("The filter effects plane is too large.");
    StoredLayout stored;
    stored.compression = static_cast<Compression>(compression);
    stored.bytes.length = data->size();
    stored.bytes.memory = std::move(data);
    stored.count_width = 4;
    if (stored.compression == Compression::RLE) stored.rows_offset = static_cast<std::uint64_t>(format.height) * 4;
    return Channel(0, format, std::move(stored));
}

}  // namespace

std::vector<std::uint8_t> decode_plane(const FilterEffectChannel& channel, const PlaneFormat& format) {
    if (!channel.written || !channel.has_compression)
        throw FormatException("The filter effects channel holds no pixels.");
    return plane_channel(channel.compression, std::make_shared<const std::vector<std::uint8_t>>(channel.data), format)
        .pixels();
}

std::optional<FilterEffectPlane> find_filter_effect_plane(std::span<const std::uint8_t> bytes, std::string_view id) {
    // The walk reads the heads the record layout above reads (the id, the
    // version, the record's length, the flag byte and the plane's bounds
    // and length) and steps over the rest.
    try {
        ByteReader block(bytes, block_name("FXid"));
        const std::uint32_t version = block.u32();
        if (version < 1 || version > 3) return std::nullopt;
        const std::uint64_t length = block.u64();
        ByteReader in(block.ahead().first(static_cast<std::size_t>(std::min<std::uint64_t>(length, block.remaining()))),
                      block_name("FXid"));
        while (!in.done()) {
            const std::size_t n = in.u8();
            const std::span<const std::uint8_t> name = in.ahead().first(std::min(n, in.remaining()));
            in.skip(n);
            in.u32();
            const std::uint64_t size = in.u64();
            if (size > in.remaining()) return std::nullopt;
            const std::span<const std::uint8_t> record = in.ahead().first(static_cast<std::size_t>(size));
            in.skip(static_cast<std::size_t>(size));
            if (in.done()) break;
            if (!in.u8()) continue;
            FilterEffectPlane plane;
            plane.rect = in.rect();
            const std::uint64_t extra = in.u64();
            if (extra < 2 || extra > in.remaining()) return std::nullopt;
            const std::span<const std::uint8_t> stored = in.ahead().first(static_cast<std::size_t>(extra));
            in.skip(static_cast<std::size_t>(extra));
            if (!same_id(name, id)) continue;
            // The record's body: its bounds (16 bytes), then the depth.
            if (record.size() < 20) throw FormatException("The filter effects record is too short for its depth.");
            plane.depth = (std::uint32_t(record[16]) << 24) | (std::uint32_t(record[17]) << 16) |
                          (std::uint32_t(record[18]) << 8) | record[19];
            plane.compression = static_cast<std::uint16_t>((stored[0] << 8) | stored[1]);
            plane.data = std::make_shared<const std::vector<std::uint8_t>>(stored.begin() + 2, stored.end());
            return plane;
        }
    } catch (const ByteOverrun&) {
    }
    return std::nullopt;
}

bool move_filter_effect_record(std::span<std::uint8_t> bytes, std::string_view id, std::int32_t dx, std::int32_t dy) {
    // The walk of find_filter_effect_plane: each record of that id gives
    // where its bounds and its extra plane's lie; nothing else is read or
    // written. A record of that id that cannot be read whole fails the
    // move; another one ends the walk.
    std::vector<std::size_t> rects;
    bool named = false;
    try {
        ByteReader block(bytes, block_name("FXid"));
        const std::uint32_t version = block.u32();
        if (version < 1 || version > 3) return false;
        const std::uint64_t length = block.u64();
        ByteReader in(block.ahead().first(static_cast<std::size_t>(std::min<std::uint64_t>(length, block.remaining()))),
                      block_name("FXid"));
        const auto at = [&] { return static_cast<std::size_t>(in.ahead().data() - bytes.data()); };
        while (!in.done()) {
            const std::size_t n = in.u8();
            named = n <= in.remaining() && same_id(in.ahead().first(n), id);
            in.skip(n);
            in.u32();
            const std::uint64_t size = in.u64();
            // The record's body starts with its bounds.
            if (size > in.remaining() || (named && size < 16)) break;
            const std::size_t record = at();
            in.skip(static_cast<std::size_t>(size));
            std::optional<std::size_t> extra;
            if (!in.done() && in.u8()) {
                extra = at();
                in.skip(16);
                const std::uint64_t stored = in.u64();
                if (stored > in.remaining()) break;
                in.skip(static_cast<std::size_t>(stored));
            }
            if (!named) continue;
            rects.push_back(record);
            if (extra) rects.push_back(*extra);
            named = false;
        }
    } catch (const ByteOverrun&) {
    }
    if (named || rects.empty()) return false;
    // Every edge is checked before any is written, so that a move that
    // cannot be made leaves the block as it was.
    const auto edge = [&](std::size_t at) {
        return static_cast<std::int32_t>((std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
                                         (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]);
    };
    // Top, left, bottom, right: y, x, y, x.
    const auto by = [&](int i) { return std::int64_t(i % 2 ? dx : dy); };
    for (std::size_t r : rects)
        for (int i = 0; i < 4; ++i) {
            const std::int64_t e = std::int64_t(edge(r + 4 * static_cast<std::size_t>(i))) + by(i);
            if (e < std::numeric_limits<std::int32_t>::min() || e > std::numeric_limits<std::int32_t>::max())
                return false;
        }
    for (std::size_t r : rects)
        for (int i = 0; i < 4; ++i) {
            const std::size_t at = r + 4 * static_cast<std::size_t>(i);
            const auto e = static_cast<std::uint32_t>(static_cast<std::int32_t>(edge(at) + by(i)));
            for (int k = 0; k < 4; ++k)
                bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(e >> (24 - 8 * k));
        }
    return true;
}

std::unique_ptr<ChannelRowReader> plane_rows(const FilterEffectPlane& plane, const PlaneFormat& format) {
    return plane_channel(plane.compression, plane.data, format).row_reader();
}

// ------------------------------------------------------------ lrFX

namespace {

// A record's signature, key and size.
constexpr std::size_t kLegacyRecordHead = 12;

// A record that runs past the block: the compositor's walk ends the list
// there and keeps it, with what follows, as bytes; the block to be edited
// and written back refuses it.
enum class CutRecord { kept, refused };

}  // namespace

template <>
struct detail::Layout<LegacyEffectsBlock::Record> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyEffectsBlock::Record> r) {
        io.chars(r.signature, 4, "legacy effect's signature");
        io.chars(r.key, 4, "legacy effect's key");
        io.sized_bytes(r.body);
    }
};

template <>
struct detail::Layout<LegacyEffectsBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyEffectsBlock> b, CutRecord cut = CutRecord::kept) {
        io.u16(b.version);
        io.u16(b.count);
        const bool cut_short = io.fitting(b.records, kLegacyRecordHead, [](IO& o, auto& r) { o.record(r); });
        io.require(!cut_short || cut == CutRecord::kept, [] { return std::string("a record runs past the block"); });
        io.rest(b.tail);
    }
};

std::vector<LegacyEffectRecord> legacy_effect_records(std::span<const std::uint8_t> bytes) {
    std::vector<LegacyEffectRecord> out;
    if (bytes.size() < 4) return out;
    LegacyEffectsBlock block = layout::read<LegacyEffectsBlock>(bytes, block_name("lrFX"));
    std::size_t at = 4;
    for (LegacyEffectsBlock::Record& r : block.records) {
        out.push_back({std::move(r.key), at + kLegacyRecordHead, r.body.size()});
        at += kLegacyRecordHead + r.body.size();
    }
    return out;
}

LegacyEffectsBlock parse_legacy_effects(std::span<const std::uint8_t> bytes) {
    return layout::read<LegacyEffectsBlock>(bytes, block_name("lrFX"), CutRecord::refused);
}

std::vector<std::uint8_t> encode(const LegacyEffectsBlock& block) {
    return layout::write(block);
}

}  // namespace vemora::engine::psd

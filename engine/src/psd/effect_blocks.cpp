#include "vemora/engine/psd/effect_blocks.hpp"

#include "descriptor_reader.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <optional>
#include <string>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;
using detail::LayoutReader;
using detail::LayoutWriter;
using detail::Ref;

namespace {

std::string block_name(const char* key) {
    return std::string("the '") + key + "' layer resource";
}

// A channel of a mask record: whether it is written (the word as
// stored), then its length and, when that is not zero, its compression
// word and data.
template <class IO>
void fields(IO& io, Ref<IO, FilterEffectChannel> c) {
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

// A mask record: its id and version, the channels in a length of their
// own, then a flag byte and, when it is set, the extra plane.
template <class IO>
void fields(IO& io, Ref<IO, FilterEffectMask> m) {
    io.pascal(m.id, 1, "filter effect mask's id");
    io.u32(m.version);
    io.template sized<std::uint64_t>(1, "a mask record", [&](IO& o) {
        o.rect(m.rect);
        o.u32(m.depth);
        o.u32(m.max_channels);
        // Every channel takes at least its four-byte flag.
        o.listed(m.channels, std::uint64_t(m.max_channels) + 2, 4, "channels",
                 [](IO& e, auto& channel) { fields<IO>(e, channel); });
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

template <class IO>
void fields(IO& io, Ref<IO, FilterEffectsBlock> b) {
    io.u32(b.version);
    io.require(b.version >= 1 && b.version <= 3,
               [&] { return "version " + std::to_string(b.version) + " is not 1 to 3"; });
    // The records are read from the body alone: none may reach into the
    // bytes after the length the block states.
    io.template sized<std::uint64_t>(1, "the 'FXid' layer resource body", [&](IO& o) {
        o.repeated(b.masks, 1, [](IO& e, auto& mask) { fields<IO>(e, mask); });
    });
    io.rest(b.tail);
}

template <class IO>
void fields(IO& io, Ref<IO, GradientMapBlock> g) {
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

template <class IO>
void fields(IO& io, Ref<IO, DescriptorBlock> b) {
    io.u32(b.version);
    io.require(b.version == 16, [&] { return "descriptor version " + std::to_string(b.version) + " is not 16"; });
    io.descriptor(b.body);
    io.rest(b.tail);
}

template <class IO>
void fields(IO& io, Ref<IO, EffectsBlock> b) {
    io.u32(b.version);
    io.u32(b.descriptor_version);
    io.require(b.descriptor_version == 16,
               [&] { return "descriptor version " + std::to_string(b.descriptor_version) + " is not 16"; });
    io.descriptor(b.body);
    io.rest(b.tail);
}

// A layout read from the bytes of the block named by `key`; the
// descriptor parser's errors are reported as the block's.
template <class T>
T parse_layout(std::span<const std::uint8_t> bytes, const char* key) {
    ByteReader r(bytes, block_name(key));
    LayoutReader io(r);
    T record;
    try {
        fields<LayoutReader>(io, record);
    } catch (const ImageLoadException&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageLoadException("Cannot read " + block_name(key) + ": " + error_report(e).message);
    }
    return record;
}

template <class T>
std::vector<std::uint8_t> encode_layout(const T& record) {
    ByteWriter w;
    LayoutWriter io(w);
    fields<LayoutWriter>(io, record);
    return std::move(w.bytes());
}

}  // namespace

// ------------------------------------------------------------ descriptors

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, const char* key) {
    return parse_layout<DescriptorBlock>(bytes, key);
}

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, FourCC key) {
    return parse_descriptor_block(bytes, fourcc_string(key).c_str());
}

std::vector<std::uint8_t> encode(const DescriptorBlock& block) { return encode_layout(block); }

EffectsBlock parse_effects_block(std::span<const std::uint8_t> bytes, const char* key) {
    return parse_layout<EffectsBlock>(bytes, key);
}

std::vector<std::uint8_t> encode(const EffectsBlock& block) { return encode_layout(block); }

// ------------------------------------------------------------ gradient map

GradientMapBlock parse_gradient_map(std::span<const std::uint8_t> bytes) {
    return parse_layout<GradientMapBlock>(bytes, "grdm");
}

std::vector<std::uint8_t> encode(const GradientMapBlock& g) { return encode_layout(g); }

// ------------------------------------------------------------ filter effects

FilterEffectsBlock parse_filter_effects(std::span<const std::uint8_t> bytes) {
    return parse_layout<FilterEffectsBlock>(bytes, "FXid");
}

std::uint64_t encoded_length(const FilterEffectMask& mask) {
    // The record without its id, version and length word.
    return encode_layout(mask).size() - (1 + mask.id.size()) - 4 - 8;
}

std::vector<std::uint8_t> encode(const FilterEffectsBlock& block) { return encode_layout(block); }

namespace {

// The records of a legacy block, after its version and count, up to the
// first that runs past the block (whose start `cut_at` then gives).
std::vector<LegacyEffectRecord> walk_legacy_records(std::span<const std::uint8_t> bytes,
                                                    std::optional<std::size_t>* cut_at = nullptr) {
    std::vector<LegacyEffectRecord> out;
    std::size_t at = 4;
    while (at + 12 <= bytes.size()) {
        const std::size_t size = (std::size_t(bytes[at + 8]) << 24) | (std::size_t(bytes[at + 9]) << 16) |
                                 (std::size_t(bytes[at + 10]) << 8) | bytes[at + 11];
        const std::size_t body = at + 12;
        if (size > bytes.size() - body) {
            if (cut_at) *cut_at = at;
            break;
        }
        out.push_back({std::string(reinterpret_cast<const char*>(bytes.data() + at + 4), 4), body, size});
        at = body + size;
    }
    return out;
}

}  // namespace

std::vector<LegacyEffectRecord> legacy_effect_records(std::span<const std::uint8_t> bytes) {
    return walk_legacy_records(bytes);
}

LegacyEffectsBlock parse_legacy_effects(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes, block_name("lrFX"));
    LegacyEffectsBlock b;
    b.version = in.u16();
    b.count = in.u16();
    std::optional<std::size_t> cut;
    std::size_t end = 4;
    for (const LegacyEffectRecord& r : walk_legacy_records(bytes, &cut)) {
        const std::size_t at = r.offset - 12;
        b.records.push_back({std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), r.key,
                             std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size))});
        end = r.offset + r.size;
    }
    in.skip(end - 4);
    if (cut) {
        in.skip(8);
        in.fail("a record of " + std::to_string(in.u32()) + " bytes does not fit");
    }
    b.tail = in.rest();
    return b;
}

std::vector<std::uint8_t> encode(const LegacyEffectsBlock& block) {
    ByteWriter out;
    out.u16(block.version);
    out.u16(block.count);
    for (const LegacyEffectsBlock::Record& r : block.records) {
        out.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.signature.data()), 4));
        out.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.key.data()), 4));
        out.u32(static_cast<std::uint32_t>(r.body.size()));
        out.bytes(r.body);
    }
    out.bytes(block.tail);
    return std::move(out.bytes());
}

}  // namespace vemora::engine::psd

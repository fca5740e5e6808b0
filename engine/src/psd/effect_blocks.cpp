#include "vemora/engine/psd/effect_blocks.hpp"

#include "descriptor_reader.hpp"
#include "io.hpp"
#include "vemora/engine/error.hpp"

#include <optional>
#include <string>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

namespace {

std::string block_name(const char* key) {
    return std::string("the '") + key + "' layer resource";
}

// The descriptor at the reader's position, through the one descriptor
// parser; its errors are reported as the block's.
descriptor::Descriptor read_body(ByteReader& in, const char* key) {
    try {
        return detail::read_descriptor(in);
    } catch (const ImageLoadException&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageLoadException("Cannot read " + block_name(key) + ": " + error_report(e).message);
    }
}

FilterEffectChannel read_channel(ByteReader& in) {
    FilterEffectChannel c;
    const std::uint32_t flag = in.u32();
    c.written = flag != 0;
    if (!c.written) return c;
    c.written_flag = flag;
    const std::uint64_t length = in.u64();
    if (length == 0) return c;
    if (length < 2 || length > in.remaining())
        in.fail("a channel of " + std::to_string(length) + " bytes does not fit");
    c.has_compression = true;
    c.compression = in.u16();
    c.data = in.bytes(static_cast<std::size_t>(length - 2));
    return c;
}

void write_channel(ByteWriter& out, const FilterEffectChannel& c) {
    out.u32(c.written ? (c.written_flag ? c.written_flag : 1) : 0);
    if (!c.written) return;
    if (!c.has_compression && c.data.empty()) {
        out.u64(0);
        return;
    }
    out.u64(c.data.size() + 2);
    out.u16(c.compression);
    out.bytes(c.data);
}

void write_mask_body(ByteWriter& out, const FilterEffectMask& m) {
    out.rect(m.rect);
    out.u32(m.depth);
    out.u32(m.max_channels);
    for (const FilterEffectChannel& c : m.channels) write_channel(out, c);
    out.bytes(m.tail);
}

void write_extra(ByteWriter& out, const FilterEffectMask& m) {
    if (!m.has_flag && !m.has_extra) return;
    out.u8(m.has_extra ? (m.extra_flag ? m.extra_flag : 1) : 0);
    if (!m.has_extra) return;
    out.rect(m.extra_rect);
    out.u64(m.extra.data.size() + 2);
    out.u16(m.extra.compression);
    out.bytes(m.extra.data);
}

}  // namespace

// ------------------------------------------------------------ descriptors

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, const char* key) {
    ByteReader in(bytes, block_name(key));
    DescriptorBlock b;
    b.version = in.u32();
    if (b.version != 16) in.fail("descriptor version " + std::to_string(b.version) + " is not 16");
    b.body = read_body(in, key);
    b.tail = in.rest();
    return b;
}

DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, FourCC key) {
    return parse_descriptor_block(bytes, fourcc_string(key).c_str());
}

std::vector<std::uint8_t> encode(const DescriptorBlock& block) {
    ByteWriter out;
    out.u32(block.version);
    descriptor::write(block.body, out.bytes());
    out.bytes(block.tail);
    return std::move(out.bytes());
}

EffectsBlock parse_effects_block(std::span<const std::uint8_t> bytes, const char* key) {
    ByteReader in(bytes, block_name(key));
    EffectsBlock b;
    b.version = in.u32();
    b.descriptor_version = in.u32();
    if (b.descriptor_version != 16)
        in.fail("descriptor version " + std::to_string(b.descriptor_version) + " is not 16");
    b.body = read_body(in, key);
    b.tail = in.rest();
    return b;
}

std::vector<std::uint8_t> encode(const EffectsBlock& block) {
    ByteWriter out;
    out.u32(block.version);
    out.u32(block.descriptor_version);
    descriptor::write(block.body, out.bytes());
    out.bytes(block.tail);
    return std::move(out.bytes());
}

// ------------------------------------------------------------ gradient map

GradientMapBlock parse_gradient_map(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes, block_name("grdm"));
    GradientMapBlock g;
    g.version = in.u16();
    if (g.version < 1 || g.version > 3) in.fail("version " + std::to_string(g.version) + " is not 1 to 3");
    g.reversed = in.u8();
    g.dithered = in.u8();
    if (g.version >= 3) g.interpolation_method = in.u32();
    g.name = in.unicode();
    const std::uint16_t colors = in.u16();
    if (colors * std::size_t(20) > in.remaining()) in.fail(std::to_string(colors) + " colour stops do not fit");
    for (std::uint16_t i = 0; i < colors; ++i) {
        GradientMapBlock::ColorStop s;
        s.location = in.u32();
        s.midpoint = in.u32();
        s.color_space = in.u16();
        for (auto& c : s.color) c = in.u16();
        s.reserved = in.u16();
        g.color_stops.push_back(s);
    }
    const std::uint16_t alphas = in.u16();
    if (alphas * std::size_t(10) > in.remaining()) in.fail(std::to_string(alphas) + " transparency stops do not fit");
    for (std::uint16_t i = 0; i < alphas; ++i) {
        GradientMapBlock::TransparencyStop s;
        s.location = in.u32();
        s.midpoint = in.u32();
        s.opacity = in.u16();
        g.transparency_stops.push_back(s);
    }
    g.expansion_count = in.u16();
    g.interpolation = in.u16();
    g.length = in.u16();
    g.mode = in.u16();
    g.random_seed = in.u32();
    g.show_transparency = in.u16();
    g.use_vector_color = in.u16();
    g.roughness = in.u32();
    g.color_model = in.u16();
    for (auto& c : g.minimum_color) c = in.u16();
    for (auto& c : g.maximum_color) c = in.u16();
    g.reserved = in.u16();
    g.tail = in.rest();
    return g;
}

std::vector<std::uint8_t> encode(const GradientMapBlock& g) {
    if (g.color_stops.size() > 0xFFFF || g.transparency_stops.size() > 0xFFFF)
        throw ArgumentException("A gradient holds at most 65535 stops of each kind.");
    ByteWriter out;
    out.u16(g.version);
    out.u8(g.reversed);
    out.u8(g.dithered);
    if (g.version >= 3) out.u32(g.interpolation_method);
    out.unicode(g.name);
    out.u16(static_cast<std::uint16_t>(g.color_stops.size()));
    for (const auto& s : g.color_stops) {
        out.u32(s.location);
        out.u32(s.midpoint);
        out.u16(s.color_space);
        for (auto c : s.color) out.u16(c);
        out.u16(s.reserved);
    }
    out.u16(static_cast<std::uint16_t>(g.transparency_stops.size()));
    for (const auto& s : g.transparency_stops) {
        out.u32(s.location);
        out.u32(s.midpoint);
        out.u16(s.opacity);
    }
    out.u16(g.expansion_count);
    out.u16(g.interpolation);
    out.u16(g.length);
    out.u16(g.mode);
    out.u32(g.random_seed);
    out.u16(g.show_transparency);
    out.u16(g.use_vector_color);
    out.u32(g.roughness);
    out.u16(g.color_model);
    for (auto c : g.minimum_color) out.u16(c);
    for (auto c : g.maximum_color) out.u16(c);
    out.u16(g.reserved);
    out.bytes(g.tail);
    return std::move(out.bytes());
}

// ------------------------------------------------------------ filter effects

FilterEffectsBlock parse_filter_effects(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes, block_name("FXid"));
    FilterEffectsBlock b;
    b.version = in.u32();
    if (b.version < 1 || b.version > 3) in.fail("version " + std::to_string(b.version) + " is not 1 to 3");
    const std::uint64_t length = in.u64();
    if (length > in.remaining()) in.fail("a body of " + std::to_string(length) + " bytes does not fit");
    // The records are read from the body alone: none may reach into the
    // bytes after the length the block states.
    ByteReader body(in.ahead().first(static_cast<std::size_t>(length)), block_name("FXid") + " body");
    in.skip(static_cast<std::size_t>(length));
    while (!body.done()) {
        FilterEffectMask m;
        const std::vector<std::uint8_t> id = body.pascal(1);
        m.id.assign(id.begin(), id.end());
        m.version = body.u32();
        const std::uint64_t record = body.u64();
        if (record > body.remaining())
            body.fail("a mask record of " + std::to_string(record) + " bytes does not fit");
        ByteReader r(body.ahead().first(static_cast<std::size_t>(record)), block_name("FXid") + " mask record");
        body.skip(static_cast<std::size_t>(record));
        m.rect = r.rect();
        m.depth = r.u32();
        m.max_channels = r.u32();
        // Every channel takes at least its four-byte flag.
        if (m.max_channels > r.remaining() / 4) r.fail(std::to_string(m.max_channels) + " channels do not fit");
        for (std::uint32_t i = 0; i < m.max_channels + 2; ++i) m.channels.push_back(read_channel(r));
        m.tail = r.rest();
        // After the record the body counts a flag byte and, when it is set,
        // the extra plane (bounds, length, compression, data).
        m.has_flag = !body.done();
        if (m.has_flag) {
            m.extra_flag = body.u8();
            if (m.extra_flag != 0) {
                m.has_extra = true;
                m.extra_rect = body.rect();
                const std::uint64_t n = body.u64();
                if (n < 2 || n > body.remaining())
                    body.fail("the extra plane of " + std::to_string(n) + " bytes does not fit");
                m.extra.written = true;
                m.extra.has_compression = true;
                m.extra.compression = body.u16();
                m.extra.data = body.bytes(static_cast<std::size_t>(n - 2));
            }
        }
        b.masks.push_back(std::move(m));
    }
    b.tail = in.rest();
    return b;
}

std::uint64_t encoded_length(const FilterEffectMask& mask) {
    ByteWriter out;
    write_mask_body(out, mask);
    write_extra(out, mask);
    return out.size();
}

std::vector<std::uint8_t> encode(const FilterEffectsBlock& block) {
    ByteWriter out;
    out.u32(block.version);
    const std::size_t length_at = out.placeholder(true);
    const std::size_t start = out.size();
    for (const FilterEffectMask& m : block.masks) {
        out.pascal(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m.id.data()), m.id.size()), 1);
        out.u32(m.version);
        ByteWriter body;
        write_mask_body(body, m);
        out.u64(body.size());
        out.bytes(body.bytes());
        write_extra(out, m);
    }
    out.patch(length_at, out.size() - start, true);
    out.bytes(block.tail);
    return std::move(out.bytes());
}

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

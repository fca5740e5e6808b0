#include "vemora/engine/psd/adjustment_blocks.hpp"

#include "io.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <string>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

namespace {

ByteReader reader(std::span<const std::uint8_t> data, const char* key) {
    return ByteReader(data, std::string("the '") + key + "' adjustment record");
}

// A record's fixed fields are listed once, in file order, by a function
// of a direction and the record (layout.hpp): the reader fills them, the
// writer writes them, so parse and encode cannot disagree on the layout.
using Reading = detail::LayoutReader;
using Writing = detail::LayoutWriter;

// A record of fixed fields followed by padding or bytes of a later
// version, kept as they came.
template <class Block, class Fields>
Block parse_fixed(std::span<const std::uint8_t> data, const char* key, Fields fields) {
    ByteReader r = reader(data, key);
    Block b;
    Reading in(r);
    fields(in, b);
    b.tail = r.rest();
    return b;
}

template <class Block, class Fields>
Bytes encode_fixed(const Block& b, Fields fields) {
    ByteWriter w;
    Writing out(w);
    fields(out, b);
    w.bytes(b.tail);
    return std::move(w.bytes());
}

void write_rest(ByteWriter& w, const Bytes& tail) {
    w.bytes(tail);
}

}  // namespace

// ------------------------------------------------------------ blnc

constexpr auto color_balance_fields = [](auto& io, auto& b) {
    io(b.ranges);
    io(b.preserve_luminosity);
};

ColorBalanceBlock parse_color_balance(std::span<const std::uint8_t> data) {
    return parse_fixed<ColorBalanceBlock>(data, "blnc", color_balance_fields);
}

Bytes encode(const ColorBalanceBlock& b) {
    return encode_fixed(b, color_balance_fields);
}

// ------------------------------------------------------------ brit

constexpr auto brightness_contrast_fields = [](auto& io, auto& b) {
    io(b.brightness);
    io(b.contrast);
    io(b.mean);
    io(b.lab);
};

BrightnessContrastBlock parse_brightness_contrast(std::span<const std::uint8_t> data) {
    return parse_fixed<BrightnessContrastBlock>(data, "brit", brightness_contrast_fields);
}

Bytes encode(const BrightnessContrastBlock& b) {
    return encode_fixed(b, brightness_contrast_fields);
}

// ------------------------------------------------------------ expA

constexpr auto exposure_fields = [](auto& io, auto& b) {
    io(b.version);
    io(b.exposure);
    io(b.offset);
    io(b.gamma);
};

ExposureBlock parse_exposure(std::span<const std::uint8_t> data) {
    return parse_fixed<ExposureBlock>(data, "expA", exposure_fields);
}

Bytes encode(const ExposureBlock& b) {
    return encode_fixed(b, exposure_fields);
}

// ------------------------------------------------------------ hue2

std::vector<HueRange> default_hue_ranges() {
    std::vector<HueRange> out;
    for (int i = 0; i < 6; ++i) {
        HueRange h;
        const int centre = 60 * i;  // reds at 0, yellows at 60, ...
        const int b[4] = {centre - 45, centre - 15, centre + 15, centre + 45};
        for (int k = 0; k < 4; ++k)
            h.borders[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((b[k] + 360) % 360);
        out.push_back(h);
    }
    return out;
}

namespace {
constexpr auto hue_range_fields = [](auto& io, auto& h) {
    io(h.borders);
    io(h.hue);
    io(h.saturation);
    io(h.lightness);
};

constexpr auto hue_saturation_fields = [](auto& io, auto& b) {
    io(b.version);
    io(b.colorize);
    io(b.reserved);
    io(b.colorization);
    io(b.master);
};
}  // namespace

HueSaturationBlock parse_hue_saturation(std::span<const std::uint8_t> data) {
    ByteReader r = reader(data, "hue2");
    Reading in(r);
    HueSaturationBlock b;
    hue_saturation_fields(in, b);
    b.ranges.resize(6);
    for (HueRange& h : b.ranges) hue_range_fields(in, h);
    b.tail = r.rest();
    return b;
}

Bytes encode(const HueSaturationBlock& b) {
    ByteWriter w;
    Writing out(w);
    hue_saturation_fields(out, b);
    for (const HueRange& h : b.ranges) hue_range_fields(out, h);
    write_rest(w, b.tail);
    return std::move(w.bytes());
}

HueRange parse_hue_range(std::span<const std::uint8_t> data) {
    ByteReader r(data, "a hue range");
    if (data.size() != 14) throw ArgumentException("A hue range is 14 bytes, not " + std::to_string(data.size()) + ".");
    Reading in(r);
    HueRange h;
    hue_range_fields(in, h);
    return h;
}

Bytes encode(const HueRange& h) {
    ByteWriter w;
    Writing out(w);
    hue_range_fields(out, h);
    return std::move(w.bytes());
}

// ------------------------------------------------------------ curv

void CurvesBlock::set_channel(std::size_t index, const CurveChannel& channel) {
    std::vector<CurveChannel>& all = extra_version ? extra : first;
    if (index > all.size()) throw ArgumentOutOfRangeException("No curve channel " + std::to_string(index) + ".");
    if (index == all.size())
        all.push_back(channel);
    else
        all[index] = channel;
    if (!extra_version) {
        if (version == 4) channel_bits = static_cast<std::uint32_t>(first.size());
        return;
    }
    // Keep the first list in step: the channel where it lists the id, else
    // added there when its bit set can name it.
    auto at = std::find_if(first.begin(), first.end(), [&](const CurveChannel& c) { return c.id == channel.id; });
    if (at != first.end()) {
        *at = channel;
    } else if (version == 1 && channel.id < 32) {
        channel_bits |= 1u << channel.id;
        auto pos = std::find_if(first.begin(), first.end(), [&](const CurveChannel& c) { return c.id > channel.id; });
        first.insert(pos, channel);
    }
}

CurvesBlock new_curves(std::size_t count, bool discrete) {
    CurvesBlock b;
    b.discrete = discrete ? 1 : 0;
    b.version = 1;
    b.extra_version = 4;
    for (std::size_t i = 0; i < count; ++i) {
        CurveChannel c;
        c.id = static_cast<std::uint16_t>(i);
        c.points = {{0, 0}, {255, 255}};
        for (int k = 0; k < 256; ++k) c.table[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        b.extra.push_back(c);
        if (i < 32) {
            b.first.push_back(c);
            b.channel_bits |= 1u << i;
        }
    }
    return b;
}

namespace {

void read_curve(ByteReader& r, CurveChannel& c, bool discrete) {
    if (discrete) {
        for (auto& v : c.table) v = r.u8();
        return;
    }
    const std::uint16_t n = r.u16();
    if (n > 64) r.fail("holds " + std::to_string(n) + " curve points");
    for (std::uint16_t i = 0; i < n; ++i) {
        CurvePoint p;
        p.y = r.u16();  // output first
        p.x = r.u16();
        c.points.push_back(p);
    }
}

void write_curve(ByteWriter& w, const CurveChannel& c, bool discrete) {
    if (discrete) {
        w.bytes(c.table);
        return;
    }
    w.u16(static_cast<std::uint16_t>(c.points.size()));
    for (const CurvePoint& p : c.points) {
        w.u16(p.y);
        w.u16(p.x);
    }
}

}  // namespace

CurvesBlock parse_curves(std::span<const std::uint8_t> data) {
    ByteReader r = reader(data, "curv");
    CurvesBlock b;
    b.discrete = r.u8();
    b.version = r.u16();
    b.channel_bits = r.u32();
    if (b.version != 1 && b.version != 4) r.fail("has version " + std::to_string(b.version));
    const bool discrete = b.discrete != 0;
    if (b.version == 1) {
        for (std::uint16_t id = 0; id < 32; ++id) {
            if (!(b.channel_bits & (1u << id))) continue;
            CurveChannel c;
            c.id = id;
            read_curve(r, c, discrete);
            b.first.push_back(std::move(c));
        }
    } else {
        if (b.channel_bits > 64) r.fail("holds " + std::to_string(b.channel_bits) + " channels");
        for (std::uint32_t i = 0; i < b.channel_bits; ++i) {
            CurveChannel c;
            c.id = static_cast<std::uint16_t>(i);
            read_curve(r, c, discrete);
            b.first.push_back(std::move(c));
        }
    }
    // The 'Crv ' section, when its marker follows.
    if (r.remaining() >= 10) {
        const std::size_t mark = r.pos();
        if (r.u32() == fourcc("Crv ")) {
            b.extra_version = r.u16();
            const std::uint32_t count = r.u32();
            if (count > 64) r.fail("holds " + std::to_string(count) + " channels");
            for (std::uint32_t i = 0; i < count; ++i) {
                CurveChannel c;
                c.id = r.u16();
                read_curve(r, c, discrete);
                b.extra.push_back(std::move(c));
            }
        } else {
            ByteReader again(data, "");
            again.skip(mark);
            b.tail = again.rest();
            return b;
        }
    }
    b.tail = r.rest();
    return b;
}

Bytes encode(const CurvesBlock& b) {
    ByteWriter w;
    const bool discrete = b.discrete != 0;
    w.u8(b.discrete);
    w.u16(b.version);
    w.u32(b.channel_bits);
    for (const CurveChannel& c : b.first) write_curve(w, c, discrete);
    if (b.extra_version) {
        w.u32(fourcc("Crv "));
        w.u16(*b.extra_version);
        w.u32(static_cast<std::uint32_t>(b.extra.size()));
        for (const CurveChannel& c : b.extra) {
            w.u16(c.id);
            write_curve(w, c, discrete);
        }
    }
    write_rest(w, b.tail);
    return std::move(w.bytes());
}

// ------------------------------------------------------------ levl

namespace {
LevelRecord read_level(ByteReader& r) {
    LevelRecord l;
    l.input_floor = r.i16();
    l.input_ceiling = r.i16();
    l.output_floor = r.i16();
    l.output_ceiling = r.i16();
    l.gamma = r.i16();
    return l;
}
void write_level(ByteWriter& w, const LevelRecord& l) {
    w.i16(l.input_floor);
    w.i16(l.input_ceiling);
    w.i16(l.output_floor);
    w.i16(l.output_ceiling);
    w.i16(l.gamma);
}
}  // namespace

LevelsBlock parse_levels(std::span<const std::uint8_t> data) {
    ByteReader r = reader(data, "levl");
    LevelsBlock b;
    b.version = r.u16();
    b.records.clear();
    for (int i = 0; i < 29; ++i) b.records.push_back(read_level(r));
    if (r.remaining() >= 8) {
        const std::size_t mark = r.pos();
        if (r.u32() == fourcc("Lvls")) {
            b.extra_version = r.u16();
            const std::uint16_t count = r.u16();
            if (count < 29) b.short_count = count;
            for (int i = 29; i < count; ++i) b.records.push_back(read_level(r));
        } else {
            ByteReader again(data, "");
            again.skip(mark);
            b.tail = again.rest();
            return b;
        }
    }
    b.tail = r.rest();
    return b;
}

Bytes encode(const LevelsBlock& b) {
    if (b.records.size() < 29 || (!b.extra_version && b.records.size() != 29) || b.records.size() > 0xFFFF)
        throw ArgumentException("A levels record holds 29 channel records, more only with its extra section.");
    ByteWriter w;
    w.u16(b.version);
    for (std::size_t i = 0; i < 29; ++i) write_level(w, b.records[i]);
    if (b.extra_version) {
        w.u32(fourcc("Lvls"));
        w.u16(*b.extra_version);
        w.u16(b.short_count && b.records.size() == 29 ? *b.short_count : static_cast<std::uint16_t>(b.records.size()));
        for (std::size_t i = 29; i < b.records.size(); ++i) write_level(w, b.records[i]);
    }
    write_rest(w, b.tail);
    return std::move(w.bytes());
}

// ------------------------------------------------------------ mixr

ChannelMixerBlock parse_channel_mixer(std::span<const std::uint8_t> data) {
    ByteReader r = reader(data, "mixr");
    ChannelMixerBlock b;
    b.version = r.u16();
    b.monochrome = r.u16();
    // Photoshop writes four channel records (red, green, blue, and a
    // fourth for CMYK), then padding.
    while (r.remaining() >= kMixerChannelSize && b.channels.size() < 4) {
        std::array<std::uint8_t, 10> c{};
        const Bytes raw = r.bytes(kMixerChannelSize);
        std::copy(raw.begin(), raw.end(), c.begin());
        b.channels.push_back(c);
    }
    b.tail = r.rest();
    return b;
}

Bytes encode(const ChannelMixerBlock& b) {
    ByteWriter w;
    w.u16(b.version);
    w.u16(b.monochrome);
    for (const auto& c : b.channels) w.bytes(c);
    write_rest(w, b.tail);
    return std::move(w.bytes());
}

// ------------------------------------------------------------ post

constexpr auto posterize_fields = [](auto& io, auto& b) { io(b.levels); };

PosterizeBlock parse_posterize(std::span<const std::uint8_t> data) {
    return parse_fixed<PosterizeBlock>(data, "post", posterize_fields);
}

Bytes encode(const PosterizeBlock& b) {
    return encode_fixed(b, posterize_fields);
}

// ------------------------------------------------------------ thrs

constexpr auto threshold_fields = [](auto& io, auto& b) { io(b.level); };

ThresholdBlock parse_threshold(std::span<const std::uint8_t> data) {
    return parse_fixed<ThresholdBlock>(data, "thrs", threshold_fields);
}

Bytes encode(const ThresholdBlock& b) {
    return encode_fixed(b, threshold_fields);
}

// ------------------------------------------------------------ selc

constexpr auto selective_color_fields = [](auto& io, auto& b) {
    io(b.version);
    io(b.method);
    io(b.corrections);
};

SelectiveColorBlock parse_selective_color(std::span<const std::uint8_t> data) {
    return parse_fixed<SelectiveColorBlock>(data, "selc", selective_color_fields);
}

Bytes encode(const SelectiveColorBlock& b) {
    return encode_fixed(b, selective_color_fields);
}

// ------------------------------------------------------------ phfl

PhotoFilterBlock parse_photo_filter(std::span<const std::uint8_t> data) {
    ByteReader r = reader(data, "phfl");
    PhotoFilterBlock b;
    b.version = r.u16();
    if (b.version == 3) {
        for (auto& v : b.xyz) v = r.i32();
    } else if (b.version == 2) {
        b.color_space = r.i16();
        for (auto& v : b.components) v = r.i16();
    } else {
        r.fail("has version " + std::to_string(b.version));
    }
    b.density = r.i32();
    b.preserve_luminosity = r.u8();
    b.tail = r.rest();
    return b;
}

Bytes encode(const PhotoFilterBlock& b) {
    ByteWriter w;
    w.u16(b.version);
    if (b.version == 3) {
        for (std::int32_t v : b.xyz) w.i32(v);
    } else {
        w.i16(b.color_space);
        for (std::int16_t v : b.components) w.i16(v);
    }
    w.i32(b.density);
    w.u8(b.preserve_luminosity);
    write_rest(w, b.tail);
    return std::move(w.bytes());
}

// ------------------------------------------------------------ descriptor records

DescriptorBlock new_descriptor_block(FourCC key) {
    using descriptor::Value;
    DescriptorBlock b;
    descriptor::Descriptor& d = b.body;
    if (key == fourcc("CgEd")) {
        d.set("Vrsn", Value::of_integer(1));
        d.set("Brgh", Value::of_integer(0));
        d.set("Cntr", Value::of_integer(0));
        d.set(descriptor::Identifier::string("means"), Value::of_integer(127));
        d.set("Lab ", Value::of_bool(false));
        d.set(descriptor::Identifier::string("useLegacy"), Value::of_bool(false));
        d.set("Auto", Value::of_bool(false));
    } else if (key == fourcc("blwh")) {
        d.set("Rd  ", Value::of_integer(40));
        d.set("Yllw", Value::of_integer(60));
        d.set("Grn ", Value::of_integer(40));
        d.set("Cyn ", Value::of_integer(60));
        d.set("Bl  ", Value::of_integer(20));
        d.set("Mgnt", Value::of_integer(80));
        d.set(descriptor::Identifier::string("useTint"), Value::of_bool(false));
        descriptor::Descriptor tint;
        tint.class_id = "RGBC";
        tint.set("Rd  ", Value::of_double(225));
        tint.set("Grn ", Value::of_double(211));
        tint.set("Bl  ", Value::of_double(179));
        d.set(descriptor::Identifier::string("tintColor"), Value::of_object(std::move(tint)));
        d.set(descriptor::Identifier::string("bwPresetKind"), Value::of_integer(1));
        d.set(descriptor::Identifier::string("blackAndWhitePresetFileName"), Value::of_text(u"Default"));
    } else if (key == fourcc("vibA")) {
        d.set(descriptor::Identifier::string("vibrance"), Value::of_integer(0));
        d.set("Strt", Value::of_integer(0));
    } else {
        throw ArgumentException("No descriptor record of key '" + fourcc_string(key) + "'.");
    }
    b.tail = {};
    const std::size_t size = encode(b).size();
    b.tail.assign((4 - size % 4) % 4, 0);
    return b;
}

}  // namespace vemora::engine::psd

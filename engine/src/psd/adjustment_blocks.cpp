/*
 * Translates Photoshop adjustment-layer records between their stored bytes and editable structs. A
 * single Layout::fields function per record serves both directions: layout::read runs it to fill a
 * struct and layout::write runs it to produce bytes, so the order of its calls is the byte order
 * for parsing and encoding alike. Where the two directions differ, as with the lists of curves and
 * levels, the code branches on IO::reading. Besides the converters there are builders for default
 * hue ranges, identity curves and descriptor-based records, and an editing method that keeps the
 * two channel lists of a curves record in agreement.
 */
#include "vemora/engine/psd/adjustment_blocks.hpp"

#include "io.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace vemora::engine::psd {

using detail::Ref;

namespace {

// A record's name in errors.
std::string record_name(const char* key) {
    return std::string("the '") + key + "' adjustment record";
}

}  // namespace

// A record's fixed fields are listed once, in file order, by its layout
// (layout.hpp); what follows them, padding or the bytes of a later
// version, is kept as it came.

// ------------------------------------------------------------ blnc

template <>
struct detail::Layout<ColorBalanceBlock> {
    // Changing, adding or reordering a call in here alters the parser and the encoder together, so
    // records already stored would be read differently too.
    template <class IO>
    static void fields(IO& io, Ref<IO, ColorBalanceBlock> b) {
        io(b.ranges);
        io(b.preserve_luminosity);
        io.rest(b.tail);
    }
};

ColorBalanceBlock parse_color_balance(std::span<const std::uint8_t> data) {
    return layout::read<ColorBalanceBlock>(data, record_name("blnc"));
}

Bytes encode(const ColorBalanceBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ brit

template <>
struct detail::Layout<BrightnessContrastBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, BrightnessContrastBlock> b) {
        io(b.brightness);
        io(b.contrast);
        io(b.mean);
        io(b.lab);
        io.rest(b.tail);
    }
};

BrightnessContrastBlock parse_brightness_contrast(std::span<const std::uint8_t> data) {
    return layout::read<BrightnessContrastBlock>(data, record_name("brit"));
}

Bytes encode(const BrightnessContrastBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ expA

template <>
struct detail::Layout<ExposureBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ExposureBlock> b) {
        io(b.version);
        io(b.exposure);
        io(b.offset);
        io(b.gamma);
        io.rest(b.tail);
    }
};

ExposureBlock parse_exposure(std::span<const std::uint8_t> data) {
    return layout::read<ExposureBlock>(data, record_name("expA"));
}

Bytes encode(const ExposureBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ hue2

std::vector<HueRange> default_hue_ranges() {
    std::vector<HueRange> out;
    for (int i = 0; i < 6; ++i) {
        HueRange h;
        const int centre = 60 * i;  // reds at 0, yellows at 60, ...
        const int b[4] = {centre - 45, centre - 15, centre + 15, centre + 45};
        // Adding 360 before the remainder matters because % keeps the sign of a negative number.
        // Reds centred at 0 give -45, -15, 15, 45, which become 315, 345, 15, 45; yellows give 15,
        // 45, 75, 105. The last two borders of a range are the first two of the next, so
        // neighbours overlap by 30 degrees, and the wrap at 360 means borders need not ascend.
        for (int k = 0; k < 4; ++k)
            h.borders[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((b[k] + 360) % 360);
        out.push_back(h);
    }
    return out;
}

template <>
struct detail::Layout<HueRange> {
    template <class IO>
    static void fields(IO& io, Ref<IO, HueRange> h) {
        io(h.borders);
        io(h.hue);
        io(h.saturation);
        io(h.lightness);
    }
};

// The master settings, then the six ranges (reds, yellows, ...).
template <>
struct detail::Layout<HueSaturationBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, HueSaturationBlock> b) {
        io(b.version);
        io(b.colorize);
        // Carried through without being interpreted, so that a record that was read is written
        // back with the same value here.
        io(b.reserved);
        io(b.colorization);
        io(b.master);
        // The 14 is the byte size of one range, the same length parse_hue_range insists on.
        io.listed(b.ranges, 6, 14, "hue ranges", [](IO& o, auto& h) { o.record(h); });
        io.rest(b.tail);
    }
};

HueSaturationBlock parse_hue_saturation(std::span<const std::uint8_t> data) {
    return layout::read<HueSaturationBlock>(data, record_name("hue2"));
}

Bytes encode(const HueSaturationBlock& b) {
    return layout::write(b);
}

HueRange parse_hue_range(std::span<const std::uint8_t> data) {
    // The length must match exactly because the layout of a single range has no tail that could
    // hold surplus bytes.
    if (data.size() != 14) throw ArgumentException("A hue range is 14 bytes, not " + std::to_string(data.size()) + ".");
    return layout::read<HueRange>(data, "a hue range");
}

Bytes encode(const HueRange& h) {
    return layout::write(h);
}

// ------------------------------------------------------------ curv

void CurvesBlock::set_channel(std::size_t index, const CurveChannel& channel) {
    // With the extra section present, index refers to the second list and the first list is then
    // updated by channel id; without it, index refers to the first list itself. An index equal to
    // the list's size appends, and a larger one throws before anything is changed.
    std::vector<CurveChannel>& all = extra_version ? extra : first;
    if (index > all.size()) throw ArgumentOutOfRangeException("No curve channel " + std::to_string(index) + ".");
    if (index == all.size())
        all.push_back(channel);
    else
        all[index] = channel;
    if (!extra_version) {
        // In version 4 this field is a plain count, so it has to follow the list's size or a later
        // read would take the wrong number of channels.
        if (version == 4) channel_bits = static_cast<std::uint32_t>(first.size());
        return;
    }
    // Keep the first list in step: the channel where it lists the id, else
    // added there when its bit set can name it.
    auto at = std::find_if(first.begin(), first.end(), [&](const CurveChannel& c) { return c.id == channel.id; });
    if (at != first.end()) {
        *at = channel;
    } else if (version == 1 && channel.id < 32) {
        // The bit set has 32 bits, so an id of 32 or more stays in the extra list alone; shifting
        // by it would be undefined.
        channel_bits |= 1u << channel.id;
        // The list must stay sorted by id, because the file stores no ids here and the reader
        // hands them out in ascending bit order. Adding id 2 to ids 0, 1, 3 turns the bits from
        // 1011 into 1111 and inserts before 3; placed at the end, its curve would be read back as
        // that of id 3. When no larger id exists, the position is the end.
        auto pos = std::find_if(first.begin(), first.end(), [&](const CurveChannel& c) { return c.id > channel.id; });
        first.insert(pos, channel);
    }
}

CurvesBlock new_curves(std::size_t count, bool discrete) {
    CurvesBlock b;
    b.discrete = discrete ? 1 : 0;
    b.version = 1;
    // Having a value here is what makes the layout write the 'Crv ' section and set_channel edit
    // the extra list.
    b.extra_version = 4;
    for (std::size_t i = 0; i < count; ++i) {
        CurveChannel c;
        c.id = static_cast<std::uint16_t>(i);
        // Both forms get the identity curve, since the layout writes only the points or only the
        // table, depending on the discrete flag.
        c.points = {{0, 0}, {255, 255}};
        for (int k = 0; k < 256; ++k) c.table[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        b.extra.push_back(c);
        // The first list can name only ids 0 to 31. A count of 4 gives channel_bits 15 and four
        // entries in both lists; a count of 40 gives 32 entries in the first list and 40 in the
        // extra one. The layout requires at most 64 in the extra list, so count should not exceed
        // that.
        if (i < 32) {
            b.first.push_back(c);
            b.channel_bits |= 1u << i;
        }
    }
    return b;
}

// One channel's curve: 256 output levels in the discrete form, else a
// count and that many points (output first).
template <>
struct detail::Layout<CurveChannel> {
    template <class IO>
    static void fields(IO& io, Ref<IO, CurveChannel> c, bool discrete) {
        // The flag comes from the enclosing curves record, as the channel itself does not store
        // its form. The form not in use is neither read nor written.
        if (discrete) {
            io(c.table);
            return;
        }
        // On writing, n carries the list's size out; on reading, io.u16 replaces it with the
        // stored count, which the check and the list below then use.
        std::uint16_t n = static_cast<std::uint16_t>(c.points.size());
        io.u16(n);
        io.require(n <= 64, [&] { return "holds " + std::to_string(n) + " curve points"; });
        io.listed(c.points, n, 4, "curve points", [](IO& o, auto& p) {
            o.u16(p.y);
            o.u16(p.x);
        });
    }
};

// The channels of the first list: version 1 names them by the bits of
// channel_bits, version 4 counts them there.
template <>
struct detail::Layout<CurvesBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, CurvesBlock> b) {
        io.u8(b.discrete);
        io.u16(b.version);
        io.u32(b.channel_bits);
        io.require(b.version == 1 || b.version == 4, [&] { return "has version " + std::to_string(b.version); });
        const bool discrete = b.discrete != 0;
        // The limit applies to version 4 alone, where the field is a count. In version 1 it is a
        // bit set, whose value may be huge while naming at most 32 channels.
        io.require(b.version == 1 || b.channel_bits <= 64,
                   [&] { return "holds " + std::to_string(b.channel_bits) + " channels"; });
        // The same three channels appear as bits 1011 in version 1 and as the number 3 in version
        // 4.
        const std::size_t listed = b.version == 1 ? std::popcount(b.channel_bits) : b.channel_bits;
        // Writing goes by the list's real size while channel_bits was already written as it
        // stands, so code that edits the first list must keep the two in step. The smallest
        // channel is a 256-byte table, or a 2-byte count with no points.
        io.listed(b.first, IO::reading ? listed : b.first.size(), discrete ? 256 : 2, "curve channels",
                  [&](IO& o, auto& c) { o.record(c, discrete); });
        if constexpr (IO::reading) {
            // Version 1 skips clear bits, so 1011 yields ids 0, 1 and 3; version 4 simply numbers
            // the channels from 0. The version 1 search ends in time because the list has one
            // entry per set bit.
            std::uint16_t id = 0;
            for (CurveChannel& c : b.first) {
                while (b.version == 1 && !(b.channel_bits & (1u << id))) ++id;
                c.id = id++;
            }
        }
        // The 'Crv ' section, when its marker follows.
        io.marked(fourcc("Crv "), b.extra_version.has_value(), 10, [&](IO& o) {
            o.optional(b.extra_version, 4, [](IO& v, auto& version) { v.u16(version); });
            std::uint32_t count = static_cast<std::uint32_t>(b.extra.size());
            o.u32(count);
            o.require(count <= 64, [&] { return "holds " + std::to_string(count) + " channels"; });
            // Here each channel stores its own id, so ids need not be consecutive or below 32. The
            // id adds 2 bytes to the smallest sizes used for the first list: 258 and 4.
            o.listed(b.extra, count, discrete ? 258 : 4, "curve channels", [&](IO& e, auto& c) {
                e.u16(c.id);
                e.record(c, discrete);
            });
        });
        io.rest(b.tail);
    }
};

CurvesBlock parse_curves(std::span<const std::uint8_t> data) {
    return layout::read<CurvesBlock>(data, record_name("curv"));
}

Bytes encode(const CurvesBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ levl

namespace {

constexpr std::size_t kLevelRecords = 29;

}  // namespace

// The 29 records of the first list, then the 'Lvls' section with its count
// of all records and those past the 29 (a count below 29 is kept as
// stored).
template <>
struct detail::Layout<LevelsBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LevelsBlock> b) {
        auto level = [](IO& o, auto& l) {
            o.i16(l.input_floor);
            o.i16(l.input_ceiling);
            o.i16(l.output_floor);
            o.i16(l.output_ceiling);
            o.i16(l.gamma);
        };
        io.u16(b.version);
        // The loop below fills existing elements, so they have to be created first when reading.
        // When writing, it indexes without checking the size and relies on encode having refused a
        // shorter list.
        if constexpr (IO::reading) b.records.resize(kLevelRecords);
        for (std::size_t i = 0; i < kLevelRecords; ++i) level(io, b.records[i]);
        io.marked(fourcc("Lvls"), b.extra_version.has_value(), 8, [&](IO& o) {
            o.optional(b.extra_version, 0, [](IO& v, auto& version) { v.u16(version); });
            // A stored count below 29 is repeated only while the list still has exactly 29
            // records. If 12 was read, 12 is written back; once a thirtieth record is added, 30 is
            // written instead.
            std::uint16_t count = b.short_count && b.records.size() == kLevelRecords
                                      ? *b.short_count
                                      : static_cast<std::uint16_t>(b.records.size());
            o.u16(count);
            if constexpr (IO::reading) {
                if (count < kLevelRecords) b.short_count = count;
                std::vector<LevelRecord> more;
                // A count of 33 reads 4 more records of five 16-bit values each. The test against
                // 29 keeps the unsigned subtraction from wrapping to a huge number for a smaller
                // count.
                o.listed(more, count > kLevelRecords ? count - kLevelRecords : 0, 10, "level records", level);
                b.records.insert(b.records.end(), more.begin(), more.end());
            } else {
                for (std::size_t i = kLevelRecords; i < b.records.size(); ++i) level(o, b.records[i]);
            }
        });
        io.rest(b.tail);
    }
};

LevelsBlock parse_levels(std::span<const std::uint8_t> data) {
    return layout::read<LevelsBlock>(data, record_name("levl"));
}

Bytes encode(const LevelsBlock& b) {
    // Fewer than 29 records would make the layout index past the end of the list. Records beyond
    // 29 have a place only in the 'Lvls' section, whose 16-bit count sets the upper limit.
    if (b.records.size() < kLevelRecords || (!b.extra_version && b.records.size() != kLevelRecords) ||
        b.records.size() > 0xFFFF)
        throw ArgumentException("A levels record holds 29 channel records, more only with its extra section.");
    return layout::write(b);
}

// ------------------------------------------------------------ mixr

// Photoshop writes four channel records (red, green, blue, and a fourth
// for CMYK), then padding.
template <>
struct detail::Layout<ChannelMixerBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ChannelMixerBlock> b) {
        io(b.version);
        io(b.monochrome);
        io.repeated(
            b.channels, kMixerChannelSize, [](auto& o, auto& c) { o(c); }, 4);
        io.rest(b.tail);
    }
};

ChannelMixerBlock parse_channel_mixer(std::span<const std::uint8_t> data) {
    return layout::read<ChannelMixerBlock>(data, record_name("mixr"));
}

Bytes encode(const ChannelMixerBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ post

template <>
struct detail::Layout<PosterizeBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PosterizeBlock> b) {
        io(b.levels);
        io.rest(b.tail);
    }
};

PosterizeBlock parse_posterize(std::span<const std::uint8_t> data) {
    return layout::read<PosterizeBlock>(data, record_name("post"));
}

Bytes encode(const PosterizeBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ thrs

template <>
struct detail::Layout<ThresholdBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ThresholdBlock> b) {
        io(b.level);
        io.rest(b.tail);
    }
};

ThresholdBlock parse_threshold(std::span<const std::uint8_t> data) {
    return layout::read<ThresholdBlock>(data, record_name("thrs"));
}

Bytes encode(const ThresholdBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ selc

template <>
struct detail::Layout<SelectiveColorBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, SelectiveColorBlock> b) {
        io(b.version);
        io(b.method);
        io(b.corrections);
        io.rest(b.tail);
    }
};

SelectiveColorBlock parse_selective_color(std::span<const std::uint8_t> data) {
    return layout::read<SelectiveColorBlock>(data, record_name("selc"));
}

Bytes encode(const SelectiveColorBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ phfl

// Version 3 holds the colour as XYZ, version 2 as a colour space and
// its components.
template <>
struct detail::Layout<PhotoFilterBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PhotoFilterBlock> b) {
        io(b.version);
        // Checked before the colour is touched, because the version decides which fields come next
        // and therefore where the density starts.
        io.require(b.version == 2 || b.version == 3, [&] { return "has version " + std::to_string(b.version); });
        // Only the form that matches the version is transferred. Code that changes the version of
        // a record has to fill in the other form's fields itself.
        if (b.version == 3) {
            io(b.xyz);
        } else {
            io(b.color_space);
            io(b.components);
        }
        io(b.density);
        io(b.preserve_luminosity);
        io.rest(b.tail);
    }
};

PhotoFilterBlock parse_photo_filter(std::span<const std::uint8_t> data) {
    return layout::read<PhotoFilterBlock>(data, record_name("phfl"));
}

Bytes encode(const PhotoFilterBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ descriptor records

DescriptorBlock new_descriptor_block(FourCC key) {
    using descriptor::Value;
    // Builds a record with starting values for one of three keys, and throws for any other key.
    // Four-character codes are padded with spaces, as in "Lab ", while longer names go through
    // Identifier::string.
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
        // The tint colour is stored even though useTint starts as false, so a colour is already
        // present when the tint is switched on.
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
    // Zero bytes bring the record, measured with an empty tail, up to a multiple of four. A size
    // of 46 gets 2 bytes; for a size of 48 the outer remainder turns 4 into 0, so nothing is
    // added.
    b.tail.assign((4 - size % 4) % 4, 0);
    return b;
}

}  // namespace vemora::engine::psd

/*
 * Moves rectangles of a raster to and from raw bytes in a layout given by settings: channel order,
 * bit depths, line size and palette. A layout is worked out once, and a line packer then carries
 * each line through 16-bit component rows, or through ARGB pixels for indexed formats and custom
 * converters. Loads exist as one whole array, as bands handed to a loader, and as default lines
 * for areas without a raster. Sizes, rectangles and settings are checked before any pixel is
 * written. Packing needs zeroed target lines, which each caller has to provide.
 */
#include "vemora/engine/imaging/raw_data.hpp"

#include "drawing/text.hpp"
#include "imaging/samples.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace vemora::engine::imaging {

using drawing::PixelDataFormat;
using drawing::detail::with_parameter;
namespace dp = drawing;

// ------------------------------------------------------------ formats

PixelDataFormat::Ptr raw_format_of(PixelFormat f) {
    // Float samples count as wide along with 16-bit ones, so they are described by 16-bit
    // channels. For Lab the alpha channel is left out of the description.
    const bool wide = f.type != SampleType::UInt8;
    switch (f.model) {
        case ColorModel::Gray:
            if (!wide) return f.alpha ? PixelDataFormat::grayscale_alpha() : PixelDataFormat::grayscale();
            return f.alpha ? PixelDataFormat::get_grayscale_alpha(16) : PixelDataFormat::get_grayscale(16);
        case ColorModel::RGB:
            if (!wide) return f.alpha ? PixelDataFormat::rgba_32_bpp() : PixelDataFormat::rgb_24_bpp();
            return f.alpha ? PixelDataFormat::rgba_64_bpp() : PixelDataFormat::get_bgr(16);
        case ColorModel::CMYK:
            if (!wide) return f.alpha ? PixelDataFormat::cmyka() : PixelDataFormat::cmyk();
            return f.alpha ? PixelDataFormat::get_cmyka(16, 16, 16, 16, 16) : PixelDataFormat::get_cmyk(16);
        case ColorModel::Lab:
            return wide ? PixelDataFormat::get_cie_lab(16, 16, 16) : PixelDataFormat::get_cie_lab(8, 8, 8);
    }
    return PixelDataFormat::rgba_32_bpp();
}

RawDataSettings raw_settings_of(const Raster& raster) {
    RawDataSettings s;
    s.pixel_data_format = raw_format_of(raster.format());
    // The line size is the least possible, without padding.
    s.line_size = static_cast<std::int32_t>(raw_line_bytes(*s.pixel_data_format, raster.width()));
    return s;
}

std::size_t raw_line_bytes(const PixelDataFormat& format, std::int32_t width) {
    // Pixels are packed without gaps and the line is rounded up to whole bytes: 3 pixels of 5 bits
    // are 15 bits, (15 + 7) / 8 = 2 bytes. A negative width counts as 0.
    return (static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(format.bits_per_pixel()) + 7) / 8;
}

namespace {

const PixelDataFormat& format_of(const RawDataSettings& s) {
    if (!s.pixel_data_format)
        throw ArgumentNullException(
            with_parameter("The raw data settings name no pixel data format.", "rawDataSettings"));
    return *s.pixel_data_format;
}

}  // namespace

std::size_t raw_line_size(const RawDataSettings& s, std::int32_t width) {
    const std::size_t least = raw_line_bytes(format_of(s), width);
    // A line size of zero or less asks for the least size. 10 pixels of 24 bits need 30 bytes: a
    // setting of 32 is used with 2 bytes of padding, and 20 throws.
    if (s.line_size <= 0) return least;
    if (static_cast<std::size_t>(s.line_size) < least)
        throw ArgumentOutOfRangeException(with_parameter("The line size of " + std::to_string(s.line_size) +
                                                             " bytes cannot hold " + std::to_string(width) +
                                                             " pixels of " + std::to_string(least) + " bytes.",
                                                         "rawDataSettings.LineSize"));
    return static_cast<std::size_t>(s.line_size);
}

// --------------------------------------------------------- component rows

namespace {

using detail::from16;
using detail::luma;
using detail::to16;

constexpr std::uint32_t kMax16 = 65535u;

// Rows of 16-bit components in a colour model, alpha last (always present).
int component_count(ColorModel m) {
    return color_channels(m) + 1;
}

template <class T>
void read_direct(const std::uint8_t* row, std::size_t n, PixelFormat f, int out_colors, std::uint16_t* out) {
    // Reads a row whose samples are of type T, in the raster's own model or grey to be widened to
    // RGB.
    const T* p = reinterpret_cast<const T*>(row);
    const int in_colors = color_channels(f.model), step = f.channels();
    for (std::size_t i = 0; i < n; ++i, p += step, out += out_colors + 1) {
        // A grey source repeats its one sample in each colour: grey with alpha (g, a) becomes (g,
        // g, g, a) for RGB rows.
        for (int c = 0; c < out_colors; ++c) out[c] = static_cast<std::uint16_t>(to16(p[in_colors == 1 ? 0 : c]));
        // Component rows always carry alpha, so a format without it is filled in as opaque.
        out[out_colors] = static_cast<std::uint16_t>(f.alpha ? to16(p[in_colors]) : kMax16);
    }
}

template <class T>
void write_direct(const std::uint16_t* in, std::size_t n, int in_colors, PixelFormat f, std::uint8_t* row) {
    // The reverse of read_direct. Alpha is dropped without blending when the raster has none.
    T* p = reinterpret_cast<T*>(row);
    const int out_colors = color_channels(f.model), step = f.channels();
    for (std::size_t i = 0; i < n; ++i, p += step, in += in_colors + 1) {
        // RGB components going into a grey raster are weighed into one luma value; otherwise the
        // channels match one to one.
        if (out_colors == 1 && in_colors == 3)
            p[0] = from16<T>(luma(in[0], in[1], in[2]));
        else
            for (int c = 0; c < out_colors; ++c) p[c] = from16<T>(in[c]);
        if (f.alpha) p[out_colors] = from16<T>(in[in_colors]);
    }
}

// Calls f with a zero of the sample's type. The value is of no interest: callers take its type
// with decltype to pick the template.
template <class F>
void by_sample_type(SampleType t, F&& f) {
    switch (t) {
        case SampleType::UInt8:
            f(std::uint8_t{});
            break;
        case SampleType::UInt16:
            f(std::uint16_t{});
            break;
        case SampleType::Float32:
            f(float{});
            break;
    }
}

// Describes the component rows as a pixel format, so that a colour converter can read and write
// them directly.
PixelFormat components_format(ColorModel m) {
    return {m, true, SampleType::UInt16};
}

void read_components(const Raster& raster, const Rectangle& line, ColorModel model, const PixelColors& colors,
                     std::uint16_t* out) {
    const PixelFormat f = raster.format();
    const std::uint8_t* row = raster.row(line.y()) + static_cast<std::size_t>(line.x()) * f.pixel_size();
    const auto n = static_cast<std::size_t>(line.width());
    // The same model, or grey widened to RGB, needs plain sample scaling. layout_of does not ask
    // for grey components, so a grey raster is read as RGB here. Other pairs go through a
    // converter.
    if (f.model == model || (f.model == ColorModel::Gray && model == ColorModel::RGB)) {
        by_sample_type(f.type, [&](auto t) { read_direct<decltype(t)>(row, n, f, color_channels(model), out); });
        return;
    }
    colors.converter(f, components_format(model)).convert(row, reinterpret_cast<std::uint8_t*>(out), n);
}

void write_components(Raster& raster, const Rectangle& line, ColorModel model, const PixelColors& colors,
                      const std::uint16_t* in) {
    const PixelFormat f = raster.format();
    std::uint8_t* row = raster.row(line.y()) + static_cast<std::size_t>(line.x()) * f.pixel_size();
    const auto n = static_cast<std::size_t>(line.width());
    // The condition mirrors read_components: RGB rows go into a grey raster through the luma in
    // write_direct.
    if (f.model == model || (f.model == ColorModel::Gray && model == ColorModel::RGB)) {
        by_sample_type(f.type, [&](auto t) { write_direct<decltype(t)>(in, n, color_channels(model), f, row); });
        return;
    }
    colors.converter(components_format(model), f).convert(reinterpret_cast<const std::uint8_t*>(in), row, n);
}

// ------------------------------------------------------------ the layout

enum class Kind { Gray, Bgr, Rgb, YCbCr, Cmyk, Ycck, Lab, Indexed };

// Describes how one pixel lies in the raw data. bits and offsets have one item per channel in
// storage order, with alpha last. Word treats the pixel as one little-endian integer of up to 64
// bits, Bytes stores each channel as whole little-endian bytes, and Bits is a stream filled from
// the highest bit of each byte.
struct Layout {
    Kind kind = Kind::Rgb;
    ColorModel components = ColorModel::RGB;  // the component rows it is made from
    bool alpha = false;
    std::vector<int> bits;
    std::vector<int> offsets;  // bit offset of each channel within the pixel
    int bpp = 0;
    enum class Packing { Word, Bytes, Bits } packing = Packing::Word;
};

int colour_channels_of(Kind k) {
    switch (k) {
        case Kind::Gray:
        case Kind::Indexed:
            return 1;
        case Kind::Cmyk:
        case Kind::Ycck:
            return 4;
        default:
            return 3;
    }
}

Layout layout_of(const PixelDataFormat& f) {
    Layout l;
    if (f.is_indexed()) {
        l.kind = Kind::Indexed;
    } else {
        switch (f.pixel_format()) {
            case dp::PixelFormat::Grayscale:
                l.kind = Kind::Gray;
                break;
            case dp::PixelFormat::Bgr:
                l.kind = Kind::Bgr;
                break;
            case dp::PixelFormat::Rgb:
                l.kind = Kind::Rgb;
                break;
            case dp::PixelFormat::YCbCr:
                l.kind = Kind::YCbCr;
                break;
            case dp::PixelFormat::Cmyk:
                l.kind = Kind::Cmyk;
                break;
            case dp::PixelFormat::Ycck:
                l.kind = Kind::Ycck;
                break;
            case dp::PixelFormat::CieLab:
                l.kind = Kind::Lab;
                break;
        }
    }
    // Grey, indexed and YCbCr layouts are made from RGB rows, and YCCK from CMYK rows. The packer
    // does the remaining step for each pixel.
    l.components = l.kind == Kind::Cmyk || l.kind == Kind::Ycck ? ColorModel::CMYK
                   : l.kind == Kind::Lab                        ? ColorModel::Lab
                                                                : ColorModel::RGB;
    // For indexed formats transparency belongs to the palette entry, so there is no alpha channel
    // to pack.
    l.alpha = f.has_alpha() && !f.is_indexed();
    l.bits = {f.channel_bits().begin(), f.channel_bits().end()};
    l.bpp = f.bits_per_pixel();
    // This check also bounds the packer's arrays: at most 4 colours and alpha make 5 channels, the
    // size of ch and v there.
    const int expected = colour_channels_of(l.kind) + (l.alpha ? 1 : 0);
    if (static_cast<int>(l.bits.size()) != expected)
        throw NotSupportedException("The pixel data format '" + f.caption() + "' has " + std::to_string(l.bits.size()) +
                                    " channels where its colour model has " + std::to_string(expected) + ".");
    int offset = 0, sum = 0;
    bool whole_bytes = true;
    // Each channel starts where the one before it ends: 5, 6 and 5 bits give offsets 0, 5 and 11.
    for (int b : l.bits) {
        l.offsets.push_back(offset);
        offset += b;
        sum += b;
        whole_bytes = whole_bytes && b % 8 == 0;
    }
    // Word is tried first, as it covers split bytes such as 5-6-5 as well as 48 or 64 bits. Five
    // 16-bit channels make 80 bits and go to Bytes; a 1-bit pixel goes to Bits.
    if (l.bpp % 8 == 0 && l.bpp <= 64)
        l.packing = Layout::Packing::Word;
    else if (whole_bytes && l.bpp % 8 == 0)
        l.packing = Layout::Packing::Bytes;
    else
        l.packing = Layout::Packing::Bits;
    (void)sum;
    return l;
}

std::uint64_t channel_max(int bits) {
    // A shift by 64 is undefined for a 64-bit integer, so full width is handled on its own.
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// 16-bit value to `bits` and back, rounded.
std::uint64_t scale_from16(std::uint32_t v, int bits) {
    if (bits == 16) return v;
    const std::uint64_t mx = channel_max(bits);
    // Half the divisor is added to round to nearest: 32896 to 8 bits is (32896 * 255 + 32767) /
    // 65535 = 128. Beyond 32 bits the scaling is done in double, since the integer product could
    // overflow for the widest channels.
    return bits <= 32 ? (v * mx + kMax16 / 2) / kMax16 : static_cast<std::uint64_t>(v / double(kMax16) * double(mx));
}
std::uint32_t scale_to16(std::uint64_t v, int bits) {
    if (bits == 16) return static_cast<std::uint32_t>(v);
    const std::uint64_t mx = channel_max(bits);
    // The value is capped at the channel's maximum before scaling. A 5-bit 16 becomes (16 * 65535
    // + 15) / 31 = 33825.
    if (bits <= 32) return static_cast<std::uint32_t>((std::min(v, mx) * kMax16 + mx / 2) / mx);
    return static_cast<std::uint32_t>(std::min(1.0, double(v) / double(mx)) * kMax16 + 0.5);
}

// Rounds first and then limits to 0 to 65535. Chroma needs the limit: pure blue gives 32896 +
// 32767.5, which is cut to 65535.
std::uint32_t clamp16(double v) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, long(kMax16)));
}

// Half the 16-bit range, where 8 bits put 128.
constexpr double kChromaZero = 128.0 * 257.0;

// Components go in and out on the 16-bit scale. The chroma weights add up to 0, so any grey gives
// the neutral 32896 in both chroma channels, which is 128 at 8 bits.
void rgb_to_ycc(double r, double g, double b, std::uint32_t* out) {
    out[0] = clamp16(0.299 * r + 0.587 * g + 0.114 * b);
    out[1] = clamp16(kChromaZero - 0.168736 * r - 0.331264 * g + 0.5 * b);
    out[2] = clamp16(kChromaZero + 0.5 * r - 0.418688 * g - 0.081312 * b);
}
// The inverse of rgb_to_ycc. Combinations that lie outside RGB are limited per channel.
void ycc_to_rgb(double y, double cb, double cr, std::uint32_t* out) {
    cb -= kChromaZero;
    cr -= kChromaZero;
    out[0] = clamp16(y + 1.402 * cr);
    out[1] = clamp16(y - 0.344136 * cb - 0.714136 * cr);
    out[2] = clamp16(y + 1.772 * cb);
}

// ------------------------------------------------------------- bit access

void put_bits(std::uint8_t* line, std::size_t bit, int count, std::uint64_t v) {
    for (int i = count - 1; i >= 0; --i, ++bit)
        if ((v >> i) & 1u) line[bit >> 3] |= static_cast<std::uint8_t>(0x80u >> (bit & 7));
}
// Reads in the same order as put_bits, highest bit first.
std::uint64_t get_bits(const std::uint8_t* line, std::size_t bit, int count) {
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i, ++bit) v = v << 1 | ((line[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return v;
}

void put_pixel(const Layout& l, std::uint8_t* line, std::size_t x, const std::uint64_t* ch) {
    const int n = static_cast<int>(l.bits.size());
    switch (l.packing) {
        case Layout::Packing::Word: {
            std::uint64_t w = 0;
            // Values must fit their channel's width, or they would spill into the next one;
            // scale_from16 and the index capacity see to that. In 5-6-5, channels (31, 0, 0) make
            // 0x001F, stored as bytes 1F 00.
            for (int c = 0; c < n; ++c) w |= ch[c] << l.offsets[c];
            std::uint8_t* p = line + x * static_cast<std::size_t>(l.bpp / 8);
            for (int b = 0; b < l.bpp / 8; ++b) p[b] = static_cast<std::uint8_t>(w >> (8 * b));
            break;
        }
        case Layout::Packing::Bytes: {
            std::uint8_t* p = line + x * static_cast<std::size_t>(l.bpp / 8);
            // Each channel is written lowest byte first, so 0x1234 becomes 34 12. A channel wider
            // than 64 bits gets zeros in the bytes above the eighth.
            for (int c = 0; c < n; ++c)
                for (int b = 0; b < l.bits[c] / 8; ++b)
                    p[l.offsets[c] / 8 + b] = static_cast<std::uint8_t>(b < 8 ? ch[c] >> (8 * b) : 0);
            break;
        }
        case Layout::Packing::Bits: {
            std::size_t bit = x * static_cast<std::size_t>(l.bpp);
            for (int c = 0; c < n; ++c) put_bits(line, bit + l.offsets[c], l.bits[c], ch[c]);
            break;
        }
    }
}

// The mirror of put_pixel for each packing; the two must change together.
void get_pixel(const Layout& l, const std::uint8_t* line, std::size_t x, std::uint64_t* ch) {
    const int n = static_cast<int>(l.bits.size());
    switch (l.packing) {
        case Layout::Packing::Word: {
            const std::uint8_t* p = line + x * static_cast<std::size_t>(l.bpp / 8);
            std::uint64_t w = 0;
            for (int b = 0; b < l.bpp / 8; ++b) w |= std::uint64_t(p[b]) << (8 * b);
            // The mask removes the higher channels that remain after the shift.
            for (int c = 0; c < n; ++c) ch[c] = (w >> l.offsets[c]) & channel_max(l.bits[c]);
            break;
        }
        case Layout::Packing::Bytes: {
            const std::uint8_t* p = line + x * static_cast<std::size_t>(l.bpp / 8);
            for (int c = 0; c < n; ++c) {
                ch[c] = 0;
                // Bytes of a channel above the eighth are not read, as they do not fit the 64-bit
                // value.
                for (int b = 0; b < l.bits[c] / 8 && b < 8; ++b)
                    ch[c] |= std::uint64_t(p[l.offsets[c] / 8 + b]) << (8 * b);
            }
            break;
        }
        case Layout::Packing::Bits: {
            const std::size_t bit = x * static_cast<std::size_t>(l.bpp);
            for (int c = 0; c < n; ++c) ch[c] = get_bits(line, bit + l.offsets[c], l.bits[c]);
            break;
        }
    }
}

// ------------------------------------------------------------ palettes

class IndexMap {
public:
    // layout_of has made sure that an indexed layout has exactly one channel, so bits[0] exists.
    // Its maximum is the highest index that can be stored: 15 for 4 bits.
    IndexMap(const RawDataSettings& s, const Layout& l) : settings_(s), capacity_(channel_max(l.bits[0])) {
        if (!s.color_palette)
            throw ArgumentException(
                with_parameter("An indexed pixel data format needs a colour palette.", "rawDataSettings"));
        entries_ = s.color_palette->argb_32_entries();
        if (entries_.empty())
            throw ArgumentException(with_parameter("The colour palette has no entries.", "rawDataSettings"));
        // The fallback must be storable and name an entry. With 4 bits the last allowed index is
        // 15 for a palette of 256 entries, but 9 for one of 10.
        const std::uint64_t last = std::min<std::uint64_t>(capacity_, entries_.size() - 1);
        if (s.fallback_index < 0 || static_cast<std::uint64_t>(s.fallback_index) > last)
            throw ArgumentOutOfRangeException(with_parameter("The fallback index must be from 0 to " +
                                                                 std::to_string(last) + "; got " +
                                                                 std::to_string(s.fallback_index) + ".",
                                                             "rawDataSettings.FallbackIndex"));
    }

    // The result is remembered per colour, so repeated pixels skip the palette search.
    std::uint64_t index_of(std::int32_t argb) {
        auto found = cache_.find(argb);
        if (found != cache_.end()) return found->second;
        std::int64_t index = -1;
        if (settings_.dithering_method == dp::DitheringMethods::PaletteConversion) {
            index = settings_.color_palette->get_nearest_color_index(argb);
        } else {
            // Without PaletteConversion a colour has to match an entry exactly, and the first
            // match counts.
            auto it = std::find(entries_.begin(), entries_.end(), argb);
            if (it != entries_.end()) index = it - entries_.begin();
        }
        // Catches a colour that was not found as well as one whose entry cannot be stored: with 4
        // bits, a match at entry 20 becomes the fallback index.
        if (index < 0 || static_cast<std::uint64_t>(index) > capacity_) index = settings_.fallback_index;
        return cache_[argb] = static_cast<std::uint64_t>(index);
    }

    std::int32_t argb_of(std::uint64_t index) const {
        // Raw data may hold indices past the end of a short palette; they are shown as the
        // fallback entry, which the constructor has checked.
        return entries_[index < entries_.size() ? index : static_cast<std::size_t>(settings_.fallback_index)];
    }

private:
    const RawDataSettings& settings_;
    std::uint64_t capacity_;
    std::vector<std::int32_t> entries_;
    std::unordered_map<std::int32_t, std::uint64_t> cache_;
};

// Tells whether a custom converter does the work, and throws if that method is chosen without one.
bool custom(const RawDataSettings& s) {
    if (s.dithering_method != dp::DitheringMethods::CustomConverter) return false;
    if (!s.custom_color_converter)
        throw ArgumentException(
            with_parameter("The CustomConverter method needs a custom colour converter.", "rawDataSettings"));
    return true;
}

// ------------------------------------------------------------ one line

// Packs one line of a rectangle into `line` (zeroed, line-size bytes).
class LinePacker {
public:
    LinePacker(const RawDataSettings& s, const PixelColors& colors)
        : settings_(s), colors_(colors), layout_(layout_of(format_of(s))), custom_(custom(s)) {
        // A custom converter takes over palette handling, so an indexed format needs no palette in
        // that case. The layout is worked out regardless, which checks the channel count.
        if (layout_.kind == Kind::Indexed && !custom_) indices_.emplace(s, layout_);
    }

    void pack(const Raster& raster, const Rectangle& line, std::uint8_t* out) {
        const auto n = static_cast<std::size_t>(line.width());
        if (custom_) {
            // The ARGB integers are handed to the converter as their bytes, four per pixel.
            argb_.resize(n);
            read_argb32(raster, line, colors_, argb_.data());
            const std::span<const std::uint8_t> bgra(reinterpret_cast<const std::uint8_t*>(argb_.data()), n * 4);
            // The converter is given the line's least size, not its padding, which therefore stays
            // zero.
            settings_.custom_color_converter->convert(*PixelDataFormat::rgba_32_bpp(), bgra, 0, 0, line.width(), 1,
                                                      format_of(settings_),
                                                      std::span<std::uint8_t>(out, line_bytes_of(n)), 0);
            return;
        }
        std::uint64_t ch[5];
        if (indices_) {
            argb_.resize(n);
            read_argb32(raster, line, colors_, argb_.data());
            for (std::size_t x = 0; x < n; ++x) {
                // The index already fits the channel, so it is stored without scaling.
                ch[0] = indices_->index_of(argb_[x]);
                put_pixel(layout_, out, x, ch);
            }
            return;
        }
        const int cc = component_count(layout_.components);
        components_.resize(n * static_cast<std::size_t>(cc));
        // Fetches the whole line at once; the loop then rearranges each pixel's components into
        // the channel order of the layout.
        read_components(raster, line, layout_.components, colors_, components_.data());
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint16_t* c = components_.data() + x * static_cast<std::size_t>(cc);
            std::uint32_t v[5];
            int count = 0;
            switch (layout_.kind) {
                case Kind::Gray:
                    // Grey layouts are read as RGB rows, which are reduced to one value here.
                    v[count++] = luma(c[0], c[1], c[2]);
                    break;
                case Kind::Bgr:
                    // Component rows hold red first, while the first channel of this layout is
                    // blue.
                    v[0] = c[2], v[1] = c[1], v[2] = c[0], count = 3;
                    break;
                case Kind::Rgb:
                case Kind::Lab:
                    v[0] = c[0], v[1] = c[1], v[2] = c[2], count = 3;
                    break;
                case Kind::YCbCr:
                    rgb_to_ycc(c[0], c[1], c[2], v);
                    count = 3;
                    break;
                case Kind::Cmyk:
                    v[0] = c[0], v[1] = c[1], v[2] = c[2], v[3] = c[3], count = 4;
                    break;
                case Kind::Ycck:
                    // Cyan, magenta and yellow are inverted into RGB before the transform, and
                    // black passes unchanged. No ink at all is white, so the first three channels
                    // become 65535, 32896 and 32896.
                    rgb_to_ycc(kMax16 - c[0], kMax16 - c[1], kMax16 - c[2], v);
                    v[3] = c[3];
                    count = 4;
                    break;
                case Kind::Indexed:
                    break;
            }
            // Alpha is the last component of the row and follows the colours in the layout:
            // channel 1 for grey, channel 4 for CMYK.
            if (layout_.alpha) v[count++] = c[cc - 1];
            for (int i = 0; i < count; ++i) ch[i] = scale_from16(v[i], layout_.bits[i]);
            put_pixel(layout_, out, x, ch);
        }
    }

    // The reverse of pack: raw pixels become ARGB or component rows, and the line is written to
    // the raster once it is complete.
    void unpack(Raster& raster, const Rectangle& line, const std::uint8_t* in) {
        const auto n = static_cast<std::size_t>(line.width());
        if (custom_) {
            argb_.resize(n);
            const std::span<std::uint8_t> bgra(reinterpret_cast<std::uint8_t*>(argb_.data()), n * 4);
            settings_.custom_color_converter->convert(format_of(settings_),
                                                      std::span<const std::uint8_t>(in, line_bytes_of(n)), 0, 0,
                                                      line.width(), 1, *PixelDataFormat::rgba_32_bpp(), bgra, 0);
            save_argb32(raster, line, argb_, colors_);
            return;
        }
        std::uint64_t ch[5];
        if (indices_) {
            argb_.resize(n);
            for (std::size_t x = 0; x < n; ++x) {
                get_pixel(layout_, in, x, ch);
                argb_[x] = indices_->argb_of(ch[0]);
            }
            save_argb32(raster, line, argb_, colors_);
            return;
        }
        const int cc = component_count(layout_.components);
        components_.resize(n * static_cast<std::size_t>(cc));
        for (std::size_t x = 0; x < n; ++x) {
            get_pixel(layout_, in, x, ch);
            std::uint32_t v[5];
            // Includes alpha if the layout has it, which makes v[count - 1] the alpha value
            // further down.
            const int count = static_cast<int>(layout_.bits.size());
            for (int i = 0; i < count; ++i) v[i] = scale_to16(ch[i], layout_.bits[i]);
            std::uint16_t* c = components_.data() + x * static_cast<std::size_t>(cc);
            // Holds the colours in the order of the component rows: RGB and Lab use three of the
            // places, CMYK all four.
            std::uint32_t out[4] = {0, 0, 0, 0};
            switch (layout_.kind) {
                case Kind::Gray:
                    out[0] = out[1] = out[2] = v[0];
                    break;
                case Kind::Bgr:
                    out[0] = v[2], out[1] = v[1], out[2] = v[0];
                    break;
                case Kind::Rgb:
                case Kind::Lab:
                    out[0] = v[0], out[1] = v[1], out[2] = v[2];
                    break;
                case Kind::YCbCr:
                    ycc_to_rgb(v[0], v[1], v[2], out);
                    break;
                case Kind::Cmyk:
                    out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3];
                    break;
                case Kind::Ycck:
                    ycc_to_rgb(v[0], v[1], v[2], out);
                    // Undoes the inversion made when packing, turning RGB back into cyan, magenta
                    // and yellow.
                    for (int i = 0; i < 3; ++i) out[i] = kMax16 - out[i];
                    out[3] = v[3];
                    break;
                case Kind::Indexed:
                    break;
            }
            for (int i = 0; i < cc - 1; ++i) c[i] = static_cast<std::uint16_t>(out[i]);
            // A layout without alpha yields opaque pixels.
            c[cc - 1] = static_cast<std::uint16_t>(layout_.alpha ? v[count - 1] : kMax16);
        }
        write_components(raster, line, layout_.components, colors_, components_.data());
    }

private:
    std::size_t line_bytes_of(std::size_t n) const {
        return raw_line_bytes(format_of(settings_), static_cast<std::int32_t>(n));
    }

    // Settings and colours are held by reference, so both must outlive the packer.
    const RawDataSettings& settings_;
    const PixelColors& colors_;
    Layout layout_;
    bool custom_;
    std::optional<IndexMap> indices_;
    // Work rows for one line, kept between calls so that their memory is reused.
    std::vector<std::int32_t> argb_;
    std::vector<std::uint16_t> components_;
};

void pack_lines(const Raster& raster, const Rectangle& r, LinePacker& packer, std::size_t line_size,
                std::uint8_t* out) {
    // Each line starts line_size bytes after the one before, and out must hold zeros for the whole
    // height. One packer serves all lines, so its index cache carries over from line to line.
    for (int y = 0; y < r.height(); ++y)
        packer.pack(raster, Rectangle(r.x(), r.y() + y, r.width(), 1), out + static_cast<std::size_t>(y) * line_size);
}

std::size_t checked_size(std::size_t line_size, std::int32_t height) {
    // The line size is checked on its own before it is multiplied, and the product again before
    // callers allocate it.
    check_array_length(line_size);
    const std::size_t total = line_size * static_cast<std::size_t>(height);
    check_array_length(total);
    return total;
}

}  // namespace

// ------------------------------------------------------------ whole loads

std::vector<std::uint8_t> load_raw(const Raster& raster, const Rectangle& r, const RawDataSettings& settings,
                                   const PixelColors& colors) {
    // The rectangle comes first, since the sizes below are worked out from it. The packer is built
    // before the array is allocated, so bad settings are reported without that cost.
    check_rectangle(raster, r);
    const std::size_t line_size = raw_line_size(settings, r.width());
    LinePacker packer(settings, colors);
    // The vector starts out as zeros, which put_bits relies on and which also fills the padding.
    std::vector<std::uint8_t> out(checked_size(line_size, r.height()));
    pack_lines(raster, r, packer, line_size, out.data());
    return out;
}

void check_raw_save(const Raster& raster, std::span<const std::uint8_t> data, std::int32_t data_offset,
                    const Rectangle& r, const RawDataSettings& settings) {
    check_rectangle(raster, r);
    const std::size_t line_size = raw_line_size(settings, r.width());
    const std::size_t least = raw_line_bytes(format_of(settings), r.width());
    // The test for a negative offset must come before the cast, which would turn it into a huge
    // number. It also keeps the subtraction further down from wrapping.
    if (data_offset < 0 || static_cast<std::size_t>(data_offset) > data.size())
        throw ArgumentOutOfRangeException(with_parameter("The data offset must be from 0 to " +
                                                             std::to_string(data.size()) + "; got " +
                                                             std::to_string(data_offset) + ".",
                                                         "dataOffset"));
    // The last line may come without its padding: 4 lines of 30 bytes at a line size of 32 need 3
    // * 32 + 30 = 126 bytes, not 128. An empty rectangle needs none.
    const std::size_t needed =
        r.height() > 0 ? line_size * static_cast<std::size_t>(r.height() - 1) + least : std::size_t(0);
    if (data.size() - static_cast<std::size_t>(data_offset) < needed)
        throw ArgumentException(
            with_parameter("The data holds " + std::to_string(data.size() - static_cast<std::size_t>(data_offset)) +
                               " bytes after the offset; the rectangle needs " + std::to_string(needed) + ".",
                           "data"));
    // The settings themselves: a palette for indexed formats, a converter
    // for the custom method, a channel count the colour model has.
    const PixelColors unused;
    // Built just for the exceptions its constructor throws; no line is packed, so the empty
    // colours are not used.
    LinePacker probe(settings, unused);
}

void save_raw(Raster& raster, std::span<const std::uint8_t> data, std::int32_t data_offset, const Rectangle& r,
              const RawDataSettings& settings, const PixelColors& colors) {
    // Runs all checks before the first line is written, so a call refused here leaves the raster
    // unchanged.
    check_raw_save(raster, data, data_offset, r, settings);
    const std::size_t line_size = raw_line_size(settings, r.width());
    LinePacker packer(settings, colors);
    const std::uint8_t* base = data.data() + data_offset;
    // The span for each line begins at the full line size, while unpack reads the pixels' bytes
    // alone. That is why the last line can lack its padding.
    for (int y = 0; y < r.height(); ++y)
        packer.unpack(raster, Rectangle(r.x(), r.y() + y, r.width(), 1),
                      base + static_cast<std::size_t>(y) * line_size);
}

namespace {

// There is no raster to compare with, so the position is free and just the size is checked.
void check_default_rectangle(const Rectangle& r) {
    if (r.width() < 0 || r.height() < 0)
        throw ArgumentOutOfRangeException(
            with_parameter("The rectangle's width and height must not be negative.", "rectangle"));
    check_image_size(r.width(), r.height(), "rectangle");
}

// One line of transparent black in the settings' layout.
std::vector<std::uint8_t> default_line(std::int32_t width, const RawDataSettings& settings, std::size_t line_size) {
    check_array_length(line_size);
    // The line is packed from a line of ARGB pixels, which must be an array
    // of its own.
    check_array_length(static_cast<std::size_t>(width) * 4);
    std::vector<std::uint8_t> line(line_size);
    // A raster of no width is not needed: the line is returned as zeros, at whatever size the
    // settings ask for.
    if (width == 0) return line;
    const Raster blank(width, 1, PixelFormat::rgba8());
    PixelColors colors;
    LinePacker packer(settings, colors);
    // Black is packed like any other pixel because its bytes need not be zero: in 8-bit YCbCr it
    // has 128 in both chroma channels.
    packer.pack(blank, Rectangle(0, 0, width, 1), line.data());
    return line;
}

}  // namespace

std::vector<std::uint8_t> default_raw(const Rectangle& r, const RawDataSettings& settings) {
    check_default_rectangle(r);
    const std::size_t line_size = raw_line_size(settings, r.width());
    const std::vector<std::uint8_t> line = default_line(r.width(), settings, line_size);
    std::vector<std::uint8_t> out(checked_size(line_size, r.height()));
    // All lines are equal, so one is packed and then copied with its padding.
    for (int y = 0; y < r.height(); ++y) std::copy(line.begin(), line.end(), out.begin() + y * line_size);
    return out;
}

// ---------------------------------------------------------- partial loads

RawDataCollector::RawDataCollector(const Rectangle& bounds, const RawDataSettings& settings)
    : bounds_(bounds), line_size_(raw_line_size(settings, bounds.width())) {
    // The line size is worked out earlier, in the initialiser list, where a negative width counts
    // as 0; such bounds are refused here before memory is allocated.
    check_default_rectangle(bounds);
    // The whole area starts as zeros, so lines that have not been delivered read as zero.
    data_.assign(checked_size(line_size_, bounds.height()), 0);
}

void RawDataCollector::process(const Rectangle& part, std::span<const std::uint8_t> data, const Point&, const Point&) {
    // Parts are whole-width bands of the bounds: their lines have the
    // collector's line size.
    if (part.x() != bounds_.x() || part.width() != bounds_.width() || part.height() < 0 || part.y() < bounds_.y() ||
        std::int64_t(part.y()) + part.height() > std::int64_t(bounds_.y()) + bounds_.height())
        throw ArgumentOutOfRangeException(with_parameter("The part is no band of whole lines of the bounds.", "part"));
    // A part must use the collector's line size, with padding, for every line including its last.
    const std::size_t bytes = line_size_ * static_cast<std::size_t>(part.height());
    check_count(data.size(), bytes, "data", true);
    // Places the band by its distance from the top of the bounds: with bounds at y 10 and a line
    // size of 32, a part at y 14 goes to byte 4 * 32 = 128. Parts may arrive in any order, and a
    // repeated one replaces the earlier bytes.
    std::copy_n(data.data(), bytes, data_.data() + static_cast<std::size_t>(part.y() - bounds_.y()) * line_size_);
    ++parts_;
}

namespace {

void require_loader(const PartialRawDataLoader* loader) {
    if (!loader) drawing::detail::throw_argument_null("rawDataLoader");
}

// The corner just past the rectangle: one at (2, 3) of size 4 by 5 ends at (6, 8).
Point end_of(const Rectangle& r) {
    return {r.x() + r.width(), r.y() + r.height()};
}

}  // namespace

// Like load_raw, but holds one band in memory at a time. Bands reach the loader in the order
// bands_of lists them.
void load_partial_raw(const Raster& raster, const Rectangle& r, const RawDataSettings& settings,
                      const PixelColors& colors, PartialRawDataLoader* loader) {
    check_rectangle(raster, r);
    require_loader(loader);
    const std::size_t line_size = raw_line_size(settings, r.width());
    LinePacker packer(settings, colors);
    std::vector<std::uint8_t> buffer;
    for (const Rectangle& band : bands_of(r)) {
        // Clears the reused buffer for each band, as bits left from the band before would mix into
        // the new ones through put_bits.
        buffer.assign(line_size * static_cast<std::size_t>(band.height()), 0);
        pack_lines(raster, band, packer, line_size, buffer.data());
        // The buffer is overwritten by the next band, so a loader that wants to keep the data has
        // to copy it during the call.
        loader->process(band, buffer, band.location(), end_of(band));
    }
}

// Delivers the same bytes as default_raw, split into bands.
void load_default_raw(const Rectangle& r, const RawDataSettings& settings, PartialRawDataLoader* loader) {
    check_default_rectangle(r);
    require_loader(loader);
    const std::size_t line_size = raw_line_size(settings, r.width());
    const std::vector<std::uint8_t> line = default_line(r.width(), settings, line_size);
    std::vector<std::uint8_t> buffer;
    for (const Rectangle& band : bands_of(r)) {
        // Resizing without clearing is enough here, unlike in load_partial_raw: each line is
        // copied at full line size and covers every byte.
        buffer.resize(line_size * static_cast<std::size_t>(band.height()));
        for (int y = 0; y < band.height(); ++y) std::copy(line.begin(), line.end(), buffer.begin() + y * line_size);
        loader->process(band, buffer, band.location(), end_of(band));
    }
}

}  // namespace vemora::engine::imaging

// Pattern blocks: the list of patterns, each pattern's header and its
// virtual memory array list, and the pixels of the arrays.
#include "vemora/engine/psd/pattern_blocks.hpp"

#include "layout.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/channel.hpp"
#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;
using detail::Ref;

namespace {

// That is 772 bytes, of which the pixel code below reads the first 768 (256 entries of three
// bytes). The last four travel with the table, so they are there to be written back.
constexpr std::size_t color_table_bytes = 256 * 3 + 4;

}  // namespace

// An array: whether it is written, then its length and, when that is not
// zero, its body.
template <>
struct detail::Layout<PatternArray> {
    // One description serves both directions: `io` reads or writes each field in turn, so moving a
    // line changes the parser and the writer together.
    template <class IO>
    static void fields(IO& io, Ref<IO, PatternArray> a) {
        io.u32(a.is_written);
        // An unwritten array is the four bytes of this flag alone, with no length after it.
        if (a.is_written == 0) return;
        io.template sized<std::uint32_t>(1, "an array", [&](IO& o) {
            const bool body = o.present(a.has_body, 1);
            // Only reading sets the flag. When writing, the flag the array already has decides
            // whether a body goes out.
            if constexpr (IO::reading) a.has_body = body;
            if (!body) return;
            o.u32(a.depth);
            o.rect(a.rect);
            o.u16(a.pixel_depth);
            o.u8(a.compression);
            // The data has no length of its own: it is whatever the array's length leaves after
            // the fixed fields, so it must stay last.
            o.rest(a.data);
        });
    }
};

// A pattern record: its length, its header, its array list (the count
// leaves out the two masks' arrays) and the padding to four bytes.
template <>
struct detail::Layout<Pattern> {
    template <class IO>
    static void fields(IO& io, Ref<IO, Pattern> p) {
        io.template sized<std::uint32_t>(4, "a pattern", [&](IO& o) {
            o.u32(p.version);
            o.u32(p.image_mode);
            o.i16(p.height);
            o.i16(p.width);
            o.unicode(p.name);
            o.pascal(p.id, 1, "pattern's id");
            // Indexed patterns hold their colour table; the writer writes the
            // one the pattern has.
            const bool has_table = IO::reading ? p.image_mode == static_cast<std::uint32_t>(ColorMode::Indexed)
                                               : p.color_table.has_value();
            // Reading goes by the mode, writing by the table. Code that moves a pattern off
            // Indexed must therefore drop its table, or the written table would be read back as
            // the list's version and what follows it.
            if (has_table)
                o.optional(p.color_table, std::vector<std::uint8_t>{},
                           [](IO& t, auto& table) { t.bytes(table, color_table_bytes, "the colour table"); });
            o.u32(p.list_version);
            o.template sized<std::uint32_t>(1, "an array list", [&](IO& l) {
                l.rect(p.rect);
                // The trailing 2 is the difference between the arrays held and the count stored: a
                // list of 26 arrays stores 24.
                l.template counted<std::uint32_t>(
                    p.arrays, 4, "channels", [](IO& e, auto& array) { e.record(array); }, 2);
                // Bytes left over inside the list stay with the list, and those left over in the
                // record go to `tail`, so each is written back in its own place.
                l.rest(p.list_tail);
            });
            o.rest(p.tail);
        });
    }
};

template <>
struct detail::Layout<PatternsBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PatternsBlock> block) {
        io.repeated(block.patterns, 4, [](IO& o, auto& p) { o.record(p); });
        io.rest(block.tail);
    }
};

namespace {

// The colour arrays a pattern of the mode holds: `slots` is the number of
// channel arrays its list names (multichannel patterns count the written
// ones); zero for a mode a pattern cannot have.
int mode_channels(std::uint32_t mode, const Pattern& p) {
    // The mode is a raw number from the record. A value the enum does not name matches no case and
    // falls through to the zero at the end.
    switch (static_cast<ColorMode>(mode)) {
        case ColorMode::Bitmap:
        case ColorMode::Grayscale:
        case ColorMode::Duotone:
        case ColorMode::Indexed:
            return 1;
        case ColorMode::RGB:
        case ColorMode::Lab:
            return 3;
        case ColorMode::CMYK:
            return 4;
        case ColorMode::Multichannel: {
            // The last two arrays are the masks' and are no colour slots. The test keeps the
            // unsigned subtraction from wrapping when there are fewer than two.
            const std::size_t slots = p.arrays.size() >= 2 ? p.arrays.size() - 2 : 0;
            const auto written = std::count_if(p.arrays.begin(), p.arrays.begin() + static_cast<std::ptrdiff_t>(slots),
                                               [](const PatternArray& a) { return a.written(); });
            // At least one, because zero would mean a mode that cannot be decoded. A multichannel
            // pattern with a size but no written arrays then fails in `native_planes` for its
            // missing channel instead.
            return static_cast<int>(std::max<std::ptrdiff_t>(written, 1));
        }
    }
    return 0;
}

// The native samples of one array of width x height pixels, at its own
// depth (1, 8, 16 or 32 bits), rows as channel planes keep them.
std::vector<std::uint8_t> array_plane(const PatternArray& a, std::int64_t width, std::int64_t height) {
    // Only the sizes are compared, so an array whose rectangle is offset from the pattern's still
    // fits. Callers index each plane by the pattern's width and height and depend on this check.
    if (a.rect.width() != width || a.rect.height() != height)
        throw ImageLoadException("A pattern array of " + std::to_string(a.rect.width()) + "x" +
                                 std::to_string(a.rect.height()) + " pixels does not fit the pattern's " +
                                 std::to_string(width) + "x" + std::to_string(height) + ".");
    const int depth = static_cast<int>(a.pixel_depth);
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        throw ImageLoadException("A pattern array names a depth of " + std::to_string(depth) + " bits.");
    if (a.compression > 3)
        throw ImageLoadException("A pattern array names compression " + std::to_string(a.compression) + ".");
    // The depth and compression are checked before this point because the format's sizes and the
    // enum cast below are built from them.
    const PlaneFormat format{width, height, depth};
    if (format.plane_bytes() > max_plane_bytes) throw ImageLoadException("A pattern array is too large.");
    StoredLayout stored;
    stored.compression = static_cast<Compression>(a.compression);
    // The array's bytes are copied into memory the layout shares ownership of, so the channel does
    // not depend on the pattern staying alive.
    stored.bytes.memory = std::make_shared<const std::vector<std::uint8_t>>(a.data);
    stored.bytes.length = a.data.size();
    stored.count_width = 2;
    stored.counts_offset = 0;
    // Packed data opens with one two-byte count for each row, and the rows follow: an array 100
    // pixels high has its first row at byte 200.
    stored.rows_offset = static_cast<std::uint64_t>(height) * 2;
    if (stored.compression == Compression::RLE && stored.rows_offset > a.data.size())
        throw ImageLoadException("A pattern array's row counts do not fit its data.");
    if (stored.compression == Compression::Raw && a.data.size() < format.plane_bytes())
        throw ImageLoadException("A pattern array holds fewer bytes than its pixels.");
    // Packed rows give at most 128 bytes for two, deflated data about a
    // thousand for one: larger planes are refused before they are made.
    const std::uint64_t most = (stored.compression == Compression::RLE ? 64u : 1032u) * (a.data.size() + 1);
    if (format.plane_bytes() > most) throw ImageLoadException("A pattern array's data cannot hold its pixels.");
    const Channel channel(0, format, std::move(stored));
    return channel.pixels();
}

// One sample of a native plane as a float: integers over 0..1, 32-bit
// samples as stored, bits as 0 or 1.
float sample_at(const std::vector<std::uint8_t>& plane, int depth, std::int64_t width, std::int64_t x, std::int64_t y) {
    // The stride is that of a single row at this depth, so `plane` must have been decoded with the
    // same width and depth as are passed here.
    const std::size_t row = PlaneFormat{width, 1, depth}.row_bytes() * static_cast<std::size_t>(y);
    const std::size_t i = static_cast<std::size_t>(x);
    switch (depth) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row, shifted right
            // by 5.
            return (plane[row + i / 8] >> (7 - i % 8)) & 1 ? 1.0f : 0.0f;
        case 8:
            return plane[row + i] / 255.0f;
        case 16: {
            std::uint16_t v;
            // Copied rather than read through a cast pointer, since a byte buffer is no array of
            // 16-bit values. The sample is taken in the machine's own byte order.
            std::memcpy(&v, plane.data() + row + 2 * i, 2);
            return v / 65535.0f;
        }
        default: {
            float v;
            std::memcpy(&v, plane.data() + row + 4 * i, 4);
            // NaN and infinities become 0, so that later clamping and rounding get a real number.
            // Finite values outside 0..1 are returned unchanged.
            return std::isfinite(v) ? v : 0.0f;
        }
    }
}

// The 8-bit samples of one array (16-bit ones by their high byte).
std::vector<std::uint8_t> array_samples(const PatternArray& a, std::int64_t width, std::int64_t height) {
    std::vector<std::uint8_t> plane = array_plane(a, width, height);
    if (a.pixel_depth == 8) return plane;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height));
    if (a.pixel_depth == 16) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::uint16_t v;
            std::memcpy(&v, plane.data() + 2 * i, 2);
            // This cuts off and does not round: 0x12FF gives 0x12, though it lies nearer to 0x13.
            out[i] = static_cast<std::uint8_t>(v >> 8);  // the high byte of each sample
        }
        return out;
    }
    // Only 1-bit and 32-bit arrays get here. Samples are clamped first, so the cast cannot
    // overflow, then rounded: 0.5 gives 128, and a set bit gives 255.
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(
                std::clamp(sample_at(plane, a.pixel_depth, width, x, y), 0.0f, 1.0f) * 255.0f + 0.5f);
    return out;
}

// A pattern's colour arrays and its alpha array (the first written one
// after them), decoded at their depths.
struct NativePlanes {
    // When `native_planes` returns, there are exactly `colors` planes, all of one depth. The alpha
    // plane has the same size, but may have another depth.
    int colors = 0;
    std::int64_t width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> planes;
    std::vector<int> depths;  // of each plane
    std::vector<std::uint8_t> alpha;
    int alpha_depth = 0;  // zero: opaque
};

// Turns the zero of `mode_channels` into an exception, so callers can count on at least one colour
// channel.
int colors_of(const Pattern& p) {
    const int colors = mode_channels(p.image_mode, p);
    if (colors == 0)
        throw NotImplementedException("The pixels of a pattern in colour mode " + std::to_string(p.image_mode) +
                                      " are not decoded.");
    return colors;
}

// A pattern of no pixels and no arrays, as one made and not yet given
// pixels: it has none to give, rather than missing its channels.
bool blank(const Pattern& p) {
    // Both conditions are needed. A pattern that has a size but no arrays is not blank, and is
    // reported as missing its channels.
    return p.rect.empty() &&
           std::none_of(p.arrays.begin(), p.arrays.end(), [](const PatternArray& a) { return a.written(); });
}

NativePlanes native_planes(const Pattern& p) {
    NativePlanes n;
    n.colors = colors_of(p);
    n.width = p.rect.width(), n.height = p.rect.height();
    // `at` runs on from the colour loop into the alpha loop, and unwritten slots are skipped in
    // both. An RGB pattern with arrays 0, 1, 2 and 25 written takes its colours from the first
    // three and its alpha from 25; one written at 3 would be taken before it.
    std::size_t at = 0;
    for (; at < p.arrays.size() && static_cast<int>(n.planes.size()) < n.colors; ++at)
        if (p.arrays[at].written()) {
            n.planes.push_back(array_plane(p.arrays[at], n.width, n.height));
            n.depths.push_back(p.arrays[at].pixel_depth);
        }
    // Past this check there is at least one plane, which the calls to `depths.front()` below and
    // in the callers rely on.
    if (static_cast<int>(n.planes.size()) < n.colors)
        throw ImageLoadException("A pattern in colour mode " + std::to_string(p.image_mode) + " holds " +
                                 std::to_string(n.planes.size()) + " of its " + std::to_string(n.colors) +
                                 " channels.");
    if (std::adjacent_find(n.depths.begin(), n.depths.end(), std::not_equal_to<>()) != n.depths.end())
        throw ImageLoadException("A pattern's colour arrays differ in depth.");
    // Bits are bitmap colour only, and linear samples grey or RGB.
    const auto mode = static_cast<ColorMode>(p.image_mode);
    // Bitmap patterns may also have 8-bit or 16-bit arrays; `pattern_rgba` then treats them as
    // grey.
    if ((n.depths.front() == 1 && mode != ColorMode::Bitmap) ||
        (n.depths.front() == 32 && mode != ColorMode::Grayscale && mode != ColorMode::RGB))
        throw ImageLoadException("A pattern in colour mode " + std::to_string(p.image_mode) + " has " +
                                 std::to_string(n.depths.front()) + "-bit arrays.");
    // Depth zero can stand for "none found yet" because `array_plane` throws on an array of that
    // depth. Written arrays after the first one found are ignored.
    for (; at < p.arrays.size() && n.alpha_depth == 0; ++at)
        if (p.arrays[at].written()) {
            n.alpha = array_plane(p.arrays[at], n.width, n.height);
            n.alpha_depth = p.arrays[at].pixel_depth;
        }
    // A parsed table has its full length, but `color_table` is a plain vector that a caller may
    // fill with fewer bytes. Code that looks up colours indexes it up to byte 767.
    if (p.color_table && p.color_table->size() < 768) throw ImageLoadException("A pattern's colour table is short.");
    return n;
}

}  // namespace

PatternsBlock parse_patterns(std::span<const std::uint8_t> bytes, FourCC key) {
    PatternsBlock block;
    block.key = key;
    // The key is kept in the block and also names it in the reader's errors.
    ByteReader r(bytes, "the '" + fourcc_string(key) + "' block");
    layout::read_into(r, block);
    return block;
}

std::vector<std::uint8_t> encode(const PatternsBlock& block) {
    return layout::write(block);
}

Pattern parse_pattern(std::span<const std::uint8_t> record) {
    return layout::read<Pattern>(record, "a pattern");
}

std::vector<std::uint8_t> encode(const Pattern& pattern) {
    return layout::write(pattern);
}

std::u16string pattern_name(const Pattern& pattern) {
    std::u16string name = pattern.name;
    // One terminator at most is removed, the one `set_pattern_name` adds. A name stored without a
    // terminator comes back whole.
    if (!name.empty() && name.back() == u'\0') name.pop_back();
    return name;
}

void set_pattern_name(Pattern& pattern, std::u16string_view name) {
    pattern.name.assign(name);
    pattern.name.push_back(u'\0');
}

int pattern_depth(const Pattern& p) {
    // Takes the first written array, whichever slot it is in, without decoding it or checking its
    // depth. Zero means that none is written.
    for (const PatternArray& a : p.arrays)
        if (a.written()) return a.pixel_depth;
    return 0;
}

// Tells `pattern_argb` whether it may copy 8-bit samples or table entries straight into the
// result. Other modes and depths go through the colour converter.
bool pattern_argb_exact(const Pattern& p) {
    switch (static_cast<ColorMode>(p.image_mode)) {
        case ColorMode::Grayscale:
        case ColorMode::Duotone:
        case ColorMode::Indexed:
        case ColorMode::RGB:
            break;
        default:
            return false;
    }
    const int depth = pattern_depth(p);
    return depth == 8 || depth == 16;
}

PatternSamples pattern_samples(const Pattern& p) {
    PatternSamples out;
    // A blank pattern still reports its mode and channel count, with no values, and a mode that
    // cannot be decoded still throws.
    if (blank(p)) {
        out.mode = static_cast<ColorMode>(p.image_mode);
        out.colors = colors_of(p);
        return out;
    }
    const NativePlanes n = native_planes(p);
    out.mode = static_cast<ColorMode>(p.image_mode);
    out.depth = n.depths.front();
    out.width = n.width, out.height = n.height;
    out.colors = n.colors;
    const std::size_t count = static_cast<std::size_t>(n.width * n.height);
    // Values are interleaved, colours first and alpha last. For RGB the stride is 4, so the second
    // pixel starts at value 4 and has its alpha at 7.
    const std::size_t stride = static_cast<std::size_t>(n.colors) + 1;
    out.values.resize(count * stride);
    for (std::int64_t y = 0; y < n.height; ++y)
        for (std::int64_t x = 0; x < n.width; ++x) {
            float* v = out.values.data() + (static_cast<std::size_t>(y * n.width + x)) * stride;
            // Colours are not clamped, so 32-bit samples may lie outside 0..1, while alpha is held
            // to that range. Indexed patterns give the index as a scaled sample, not the colour it
            // selects.
            for (int c = 0; c < n.colors; ++c) v[c] = sample_at(n.planes[static_cast<std::size_t>(c)], out.depth, n.width, x, y);
            v[n.colors] =
                n.alpha_depth ? std::clamp(sample_at(n.alpha, n.alpha_depth, n.width, x, y), 0.0f, 1.0f) : 1.0f;
        }
    return out;
}

std::vector<std::uint8_t> pattern_rgba(const Pattern& p, SampleType type) {
    if (blank(p)) {
        colors_of(p);  // a mode a pattern cannot have is refused all the same
        return {};
    }
    const NativePlanes n = native_planes(p);
    color::SourceFormat f;
    f.model = source_model(static_cast<ColorMode>(p.image_mode));
    f.depth = n.depths.front();
    f.color_channels = n.colors;
    if (f.model == color::SourceModel::Indexed) {
        if (!p.color_table) throw ImageLoadException("An indexed pattern has no colour table.");
        // Only the 256 entries are passed on. `native_planes` has already refused a table too
        // short for this range.
        f.palette.assign(p.color_table->begin(), p.color_table->begin() + 768);
    }
    if (f.model == color::SourceModel::Bitmap && f.depth != 1) f.model = color::SourceModel::Gray;
    const color::Converter converter(std::move(f));
    const std::size_t size = sample_size(type);
    // The depth comes from `n`, since `f` has been moved into the converter by now.
    const std::size_t row_bytes = PlaneFormat{n.width, 1, n.depths.front()}.row_bytes();
    const std::size_t out_row = static_cast<std::size_t>(n.width) * 4 * size;
    std::vector<std::uint8_t> out(out_row * static_cast<std::size_t>(n.height));
    std::vector<const std::uint8_t*> rows(n.planes.size());
    for (std::int64_t y = 0; y < n.height; ++y) {
        for (std::size_t c = 0; c < rows.size(); ++c) rows[c] = n.planes[c].data() + row_bytes * static_cast<std::size_t>(y);
        std::uint8_t* dst = out.data() + out_row * static_cast<std::size_t>(y);
        converter.convert_row(rows.data(), nullptr, static_cast<std::size_t>(n.width), dst, type);
        // Without an alpha array the fourth sample stays as it is after `convert_row`.
        if (!n.alpha_depth) continue;
        // The alpha array may differ in depth from the colour ones: it is
        // scaled on its own.
        for (std::int64_t x = 0; x < n.width; ++x) {
            const float a = std::clamp(sample_at(n.alpha, n.alpha_depth, n.width, x, y), 0.0f, 1.0f);
            // Alpha is the fourth sample of each pixel: with 16-bit output, x = 2 puts it at byte
            // (2 * 4 + 3) * 2 = 22.
            std::uint8_t* px = dst + (static_cast<std::size_t>(x) * 4 + 3) * size;
            if (type == SampleType::UInt8) {
                *px = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
            } else if (type == SampleType::UInt16) {
                const auto v = static_cast<std::uint16_t>(a * 65535.0f + 0.5f);
                std::memcpy(px, &v, 2);
            } else {
                std::memcpy(px, &a, 4);
            }
        }
    }
    return out;
}

std::vector<std::uint32_t> pattern_argb(const Pattern& p) {
    // Called before the blank test so that an unsupported mode throws even when there are no
    // pixels.
    const int colors = colors_of(p);
    if (blank(p)) return {};
    const std::int64_t width = p.rect.width(), height = p.rect.height();
    const std::size_t count = static_cast<std::size_t>(width * height);
    if (!pattern_argb_exact(p)) {
        const std::vector<std::uint8_t> rgba = pattern_rgba(p, SampleType::UInt8);
        std::vector<std::uint32_t> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* px = rgba.data() + 4 * i;
            // Reorders R, G, B, A bytes into one value with alpha on top: 255, 128, 0, 255 becomes
            // 0xFFFF8000.
            out[i] = (std::uint32_t(px[3]) << 24) | (std::uint32_t(px[0]) << 16) | (std::uint32_t(px[1]) << 8) | px[2];
        }
        return out;
    }
    std::vector<std::vector<std::uint8_t>> planes;
    std::size_t at = 0;
    // The same walk over the slots as in `native_planes`, but each array is reduced to 8 bits by
    // its own depth.
    for (; at < p.arrays.size() && static_cast<int>(planes.size()) < colors; ++at)
        if (p.arrays[at].written()) planes.push_back(array_samples(p.arrays[at], width, height));
    if (static_cast<int>(planes.size()) < colors)
        throw ImageLoadException("A pattern in colour mode " + std::to_string(p.image_mode) + " holds " +
                                 std::to_string(planes.size()) + " of its " + std::to_string(colors) + " channels.");
    std::vector<std::uint8_t> alpha;
    for (; at < p.arrays.size() && alpha.empty(); ++at)
        if (p.arrays[at].written()) alpha = array_samples(p.arrays[at], width, height);
    if (p.color_table && p.color_table->size() < 768) throw ImageLoadException("A pattern's colour table is short.");
    std::vector<std::uint32_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t r, g, b;
        // Three colours can only mean RGB here, as Lab has gone through the converter above.
        if (colors == 3) {
            r = planes[0][i], g = planes[1][i], b = planes[2][i];
        } else if (p.color_table) {
            // Table entries are three bytes side by side: index 5 reads bytes 15, 16 and 17. An
            // index of 255 ends at byte 767, within the length checked above.
            const std::size_t c = planes[0][i] * 3u;
            r = (*p.color_table)[c], g = (*p.color_table)[c + 1], b = (*p.color_table)[c + 2];
        } else {
            r = g = b = planes[0][i];
        }
        const std::uint32_t a = alpha.empty() ? 255u : alpha[i];
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return out;
}

void set_pattern_argb(Pattern& p, std::span<const std::uint32_t> argb, std::int32_t width, std::int32_t height) {
    // The header stores both sizes as signed 16-bit numbers, hence the upper limit. This check and
    // the next come before `p` is touched, so a refused call leaves the pattern as it was.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        throw ArgumentOutOfRangeException("A pattern is 1 to 32767 pixels wide and high, not " + std::to_string(width) +
                                          "x" + std::to_string(height) + ". (Parameter 'bounds')");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (argb.size() != count)
        throw ArgumentException("A pattern of " + std::to_string(width) + "x" + std::to_string(height) + " takes " +
                                std::to_string(count) + " pixels, not " + std::to_string(argb.size()) +
                                ". (Parameter 'pixels')");
    const PlaneFormat format{width, height, 8};
    const Rect rect{0, 0, height, width};
    auto make_array = [&](int shift) {
        std::vector<std::uint8_t> plane(count);
        // The cast keeps the low eight bits after the shift: 0xFF336699 with shift 16 gives 0x33,
        // the red.
        for (std::size_t i = 0; i < count; ++i) plane[i] = static_cast<std::uint8_t>(argb[i] >> shift);
        PatternArray a;
        a.is_written = 1;
        a.has_body = true;
        a.depth = 8;
        a.rect = rect;
        a.pixel_depth = 8;
        a.compression = static_cast<std::uint8_t>(Compression::RLE);
        // The 2 is the width in bytes of the row counts and must agree with `count_width` in
        // `array_plane`.
        a.data = encode_plane(format, plane.data(), Compression::RLE, 2);
        return a;
    };
    // Alpha is stored only if some pixel is not fully opaque; a missing alpha array reads back as
    // 255.
    const bool opaque = std::all_of(argb.begin(), argb.end(), [](std::uint32_t v) { return (v >> 24) == 255; });
    p.image_mode = static_cast<std::uint32_t>(ColorMode::RGB);
    // A table left here would still be written into the record, although the mode is now RGB, and
    // `pattern_argb_exact` would not notice it.
    p.color_table.reset();
    p.width = static_cast<std::int16_t>(width);
    p.height = static_cast<std::int16_t>(height);
    p.rect = rect;
    // The list keeps its length if it is longer than 26, and otherwise grows to 26, which is
    // stored as a count of 24.
    const std::size_t slots = std::max<std::size_t>(p.arrays.size(), 24 + 2);
    // Clears every old array, the masks' included, so that no earlier array can be taken for the
    // new pixels' alpha.
    p.arrays.assign(slots, PatternArray{});
    p.arrays[0] = make_array(16);
    p.arrays[1] = make_array(8);
    p.arrays[2] = make_array(0);
    // Slot 3 is the first after the three colours, so the readers above find it as the alpha
    // array.
    if (!opaque) p.arrays[3] = make_array(24);
}

}  // namespace vemora::engine::psd

/*
 * Holds colour palettes as lists of ARGB values and finds the entry nearest to a colour. A compact
 * palette drops repeated values when it is built. PsdColorPalette adds a transparent index and
 * keeps a second, uncompacted list beside the one it inherits. The index and the raw byte export
 * refer to that full list, while lookups inherited from ColorPalette use the possibly shorter one.
 */
#include "vemora/engine/drawing/color_palette.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <unordered_set>

namespace vemora::engine::drawing {

namespace {

// Turns either kind of entry into ARGB values through `get`, and reports a null array under the
// caller's parameter name.
template <class T, class Get>
std::vector<std::uint32_t> argb_of(ArrayArg<T> entries, std::string_view parameter, Get get) {
    if (!entries) detail::throw_argument_null(parameter);
    std::vector<std::uint32_t> out;
    out.reserve(entries->size());
    for (const T& e : *entries) out.push_back(get(e));
    return out;
}

}  // namespace

ColorPalette::ColorPalette(std::vector<std::uint32_t> argb, bool compact) : argb_(std::move(argb)), compact_(compact) {
    if (!compact_) return;
    std::unordered_set<std::uint32_t> seen;
    // The first of equal values stays and the order is kept, so later indices move down: A, B, A,
    // C becomes A, B, C, and C goes from 3 to 2. The set is captured by reference because the
    // algorithm may copy the predicate.
    std::erase_if(argb_, [&](std::uint32_t v) { return !seen.insert(v).second; });
}

ColorPalette::ColorPalette(ArrayArg<std::int32_t> argb_32_entries, bool is_compact_palette)
    : ColorPalette(
          argb_of(argb_32_entries, "argb32Entries", [](std::int32_t v) { return static_cast<std::uint32_t>(v); }),
          is_compact_palette) {}

ColorPalette::ColorPalette(ArrayArg<Color> entries, bool is_compact_palette)
    : ColorPalette(argb_of(entries, "entries", [](const Color& c) { return static_cast<std::uint32_t>(c.to_argb()); }),
                   is_compact_palette) {}

ColorPalette::Ptr ColorPalette::copy_palette(const IColorPalette* color_palette, bool use_compact_palette) {
    if (!color_palette) detail::throw_argument_null("colorPalette");
    // The entries are taken as the source reports them, and a transparent index on the source is
    // not carried over.
    auto entries = color_palette->argb_32_entries();
    return std::make_shared<ColorPalette>(ArrayArg<std::int32_t>(entries), use_compact_palette);
}

ColorPalette::Ptr ColorPalette::copy_palette(const IColorPalette* color_palette) {
    // The check is needed here as well, since the palette is dereferenced before the other
    // overload is entered.
    if (!color_palette) detail::throw_argument_null("colorPalette");
    return copy_palette(color_palette, color_palette->is_compact_palette());
}

std::vector<std::int32_t> ColorPalette::argb_32_entries() const {
    return {argb_.begin(), argb_.end()};
}

std::vector<Color> ColorPalette::entries() const {
    std::vector<Color> out;
    out.reserve(argb_.size());
    for (std::uint32_t v : argb_) out.push_back(Color::from_argb(static_cast<std::int32_t>(v)));
    return out;
}

// Returns the entry with the smallest sum of squared differences over all four bytes, alpha
// included. For 0xFF404040 against opaque black and white the sums are 12288 and 109443, so black
// is chosen. On a tie the lower index wins, and an exact match ends the search.
std::int32_t ColorPalette::get_nearest_color_index(std::int32_t argb_32_color) const {
    if (argb_.empty()) throw InvalidOperationException("The palette has no entries.");
    auto target = static_cast<std::uint32_t>(argb_32_color);
    std::size_t best = 0;
    // Each sum is at most 4 * 255 * 255 = 260100, so it cannot overflow and the first entry always
    // replaces this start value.
    std::uint32_t best_distance = UINT32_MAX;
    for (std::size_t i = 0; i < argb_.size() && best_distance != 0; ++i) {
        std::uint32_t d = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int diff = int(argb_[i] >> shift & 0xFF) - int(target >> shift & 0xFF);
            d += static_cast<std::uint32_t>(diff * diff);
        }
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<std::int32_t>(best);
}

std::int32_t ColorPalette::get_nearest_color_index(const Color& color) const {
    return get_nearest_color_index(color.to_argb());
}

std::int32_t ColorPalette::get_argb_32_color(std::int32_t index) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<std::size_t>(index) >= argb_.size())
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    return static_cast<std::int32_t>(argb_[static_cast<std::size_t>(index)]);
}

Color ColorPalette::get_color(std::int32_t index) const {
    return Color::from_argb(get_argb_32_color(index));
}

// --------------------------------------------------------- PsdColorPalette

namespace {

std::vector<std::uint32_t> argb_entries_of(const IColorPalette* palette) {
    if (!palette) detail::throw_argument_null("colorPalette");
    // A PsdColorPalette hands over its uncompacted entries, because its transparent index counts
    // in those.
    if (auto* psd = dynamic_cast<const PsdColorPalette*>(palette)) return psd->raw_argb();
    auto entries = palette->argb_32_entries();
    return {entries.begin(), entries.end()};
}

// Each argument of a delegating constructor checks for null itself: their
// order of evaluation is unspecified.
bool is_compact_of(const IColorPalette* palette) {
    if (!palette) detail::throw_argument_null("colorPalette");
    return palette->is_compact_palette();
}

// Palettes without a transparent index give -1, meaning none. A null pointer also gives -1, as the
// cast of null is null, so reporting null is left to the other helpers.
std::int16_t transparent_index_of(const IColorPalette* palette) {
    auto* psd = dynamic_cast<const IPsdColorPalette*>(palette);
    return psd ? psd->transparent_index() : std::int16_t(-1);
}

}  // namespace

// Clears the alpha of the transparent entry and keeps its RGB. An index that is negative or past
// the end changes nothing.
std::vector<std::uint32_t> PsdColorPalette::with_transparency(std::vector<std::uint32_t> raw, std::int16_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < raw.size()) raw[static_cast<std::size_t>(index)] &= 0x00FFFFFF;
    return raw;
}

// The base is initialised before the members, so it copies `raw` before raw_ moves it away.
// Transparency is applied ahead of compaction: with 0xFFFF0000 twice and index 1, the second
// becomes 0x00FF0000 and is no longer dropped as a repeat.
PsdColorPalette::PsdColorPalette(std::vector<std::uint32_t> raw, std::int16_t transparent_index, bool compact)
    : ColorPalette(with_transparency(raw, transparent_index), compact),
      raw_(with_transparency(std::move(raw), transparent_index)),
      transparent_index_(transparent_index) {}

PsdColorPalette::PsdColorPalette(const IColorPalette* color_palette)
    : PsdColorPalette(argb_entries_of(color_palette), transparent_index_of(color_palette),
                      is_compact_of(color_palette)) {}

// The given index replaces whatever transparent index the source has.
PsdColorPalette::PsdColorPalette(const IColorPalette* color_palette, std::int16_t transparent_index)
    : PsdColorPalette(argb_entries_of(color_palette), transparent_index, is_compact_of(color_palette)) {}

PsdColorPalette::PsdColorPalette(ArrayArg<std::int32_t> argb_32_entries, std::int16_t transparent_index,
                                 bool is_compact_palette)
    : PsdColorPalette(argb_of(argb_32_entries, "colorPaletteArgb32Entries",
                              [](std::int32_t v) { return static_cast<std::uint32_t>(v); }),
                      transparent_index, is_compact_palette) {}

PsdColorPalette::PsdColorPalette(ArrayArg<Color> entries, std::int16_t transparent_index, bool is_compact_palette)
    : PsdColorPalette(argb_of(entries, "colorPaletteEntries",
                              [](const Color& c) { return static_cast<std::uint32_t>(c.to_argb()); }),
                      transparent_index, is_compact_palette) {}

PsdColorPalette::Ptr PsdColorPalette::from_raw_entries(ArrayArg<std::uint8_t> raw_entries_data,
                                                       std::int16_t transparent_index, bool is_compact_palette) {
    if (!raw_entries_data) detail::throw_argument_null("rawEntriesData");
    const auto bytes = *raw_entries_data;
    // Three planes of equal length: anything else would read one plane into
    // the next, or past the end.
    if (bytes.size() % 3 != 0)
        throw ArgumentException("Raw palette entries are three planes of one byte per entry; " +
                                std::to_string(bytes.size()) + " bytes are not.");
    // The planes are red, green and blue in turn. With six bytes n is 2, and entry 0 is made of
    // bytes 0, 2 and 4. Each entry starts opaque; the constructor then clears the alpha of the
    // transparent one.
    const std::size_t n = bytes.size() / 3;
    std::vector<std::uint32_t> raw(n);
    for (std::size_t i = 0; i < n; ++i)
        raw[i] = 0xFF000000u | std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[n + i]) << 8 | bytes[2 * n + i];
    return Ptr(new PsdColorPalette(std::move(raw), transparent_index, is_compact_palette));
}

PsdColorPalette::Ptr PsdColorPalette::copy_palette(const IColorPalette* color_palette, bool use_compact_palette) {
    // This call also rejects a null palette before its transparent index is asked for.
    auto raw = argb_entries_of(color_palette);
    return Ptr(new PsdColorPalette(std::move(raw), transparent_index_of(color_palette), use_compact_palette));
}

PsdColorPalette::Ptr PsdColorPalette::copy_palette(const IColorPalette* color_palette) {
    if (!color_palette) detail::throw_argument_null("colorPalette");
    return copy_palette(color_palette, color_palette->is_compact_palette());
}

// The index is measured against the full list, so compaction cannot make it invalid.
bool PsdColorPalette::has_transparent_color() const {
    return transparent_index_ >= 0 && static_cast<std::size_t>(transparent_index_) < raw_.size();
}

Color PsdColorPalette::transparent_color() const {
    if (!has_transparent_color()) return Color::empty();
    // The stored entry already has zero alpha, so the colour returned is transparent but still
    // carries its RGB.
    return Color::from_argb(static_cast<std::int32_t>(raw_[static_cast<std::size_t>(transparent_index_)]));
}

// Writes the planes in the layout from_raw_entries() reads, so 256 entries give 768 bytes.
// Repeated entries are included even for a compact palette. Alpha is not written, so the
// transparent index has to be kept separately.
std::vector<std::uint8_t> PsdColorPalette::raw_entries() const {
    const std::size_t n = raw_.size();
    std::vector<std::uint8_t> out(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::uint8_t(raw_[i] >> 16);
        out[n + i] = std::uint8_t(raw_[i] >> 8);
        out[2 * n + i] = std::uint8_t(raw_[i]);
    }
    return out;
}

}  // namespace vemora::engine::drawing

#include "vemora/engine/drawing/color_palette.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <unordered_set>

namespace vemora::engine::drawing {

namespace {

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
    auto entries = color_palette->argb_32_entries();
    return std::make_shared<ColorPalette>(ArrayArg<std::int32_t>(entries), use_compact_palette);
}

ColorPalette::Ptr ColorPalette::copy_palette(const IColorPalette* color_palette) {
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

std::int32_t ColorPalette::get_nearest_color_index(std::int32_t argb_32_color) const {
    if (argb_.empty()) throw InvalidOperationException("The palette has no entries.");
    auto target = static_cast<std::uint32_t>(argb_32_color);
    std::size_t best = 0;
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
    if (index < 0 || static_cast<std::size_t>(index) >= argb_.size())
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    return static_cast<std::int32_t>(argb_[static_cast<std::size_t>(index)]);
}

Color ColorPalette::get_color(std::int32_t index) const {
    return Color::from_argb(get_argb_32_color(index));
}

}  // namespace vemora::engine::drawing

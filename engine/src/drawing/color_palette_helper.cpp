/*
 * Builds colour palettes, either fixed ones computed from formulas or ones fitted to the pixels of
 * a grey or RGB image. For a fitted palette, for_each_pixel turns samples into 32-bit ARGB values
 * and feeds them to a Census, whose totals are read only after the whole pass. When there are too
 * many colours to keep, get_close_image_palette cuts the histogram with median_cut, while
 * get_downscale_palette lowers the bits per channel until the colours fit. Fitted colours come out
 * opaque and most used first, and an entry of 0 for transparent pixels goes last.
 */
#include "vemora/engine/drawing/color_palette_helper.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/raster.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace vemora::engine::drawing {

namespace {

using Entries = std::vector<std::int32_t>;

std::shared_ptr<ColorPalette> palette_of(const Entries& argb) {
    return std::make_shared<ColorPalette>(ArrayArg<std::int32_t>(argb));
}

std::int32_t opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // Each channel must already be 0..255: a larger value would spill into the bits of the next
    // channel.
    return static_cast<std::int32_t>(0xFF000000u | r << 16 | g << 8 | b);
}

Entries greys(int levels, bool min_is_white) {
    Entries out;
    for (int i = 0; i < levels; ++i) {
        // Needs at least two levels, since the step divides by levels - 1. Sixteen levels give 0,
        // 17, 34 and so on up to 255.
        auto v = static_cast<std::uint32_t>(i * 255 / (levels - 1));
        out.push_back(opaque(v, v, v));
    }
    if (min_is_white) std::reverse(out.begin(), out.end());
    return out;
}

const Raster& checked_image(const Raster* image) {
    // The null test comes first because the format is read next; callers go on with the returned
    // reference.
    if (!image) detail::throw_argument_null("image");
    if (image->format().model == ColorModel::CMYK || image->format().model == ColorModel::Lab)
        throw NotSupportedException("Palettes are made from grey and RGB images only; convert the image to RGB first.");
    return *image;
}

std::uint32_t to_byte(const std::uint8_t* sample, SampleType type) {
    switch (type) {
        case SampleType::UInt8:
            return *sample;
        case SampleType::UInt16: {
            std::uint16_t v;
            // The sample is only a byte pointer, so memcpy reads it without relying on its
            // alignment.
            std::memcpy(&v, sample, sizeof v);
            // Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives
            // 255.
            return (std::uint32_t(v) * 255u + 32767u) / 65535u;
        }
        case SampleType::Float32: {
            float v;
            std::memcpy(&v, sample, sizeof v);
            if (!(v > 0.0f)) return 0;  // NaN too
            // Values from 1 up, infinity included, become 255 before the cast, which would be
            // undefined for a float out of range; 0.5 gives 128.
            return v >= 1.0f ? 255u : static_cast<std::uint32_t>(v * 255.0f + 0.5f);
        }
    }
    return 0;
}

// Calls visit(argb) for every pixel of area, alpha included.
template <class Visit>
void for_each_pixel(const Raster& image, const Rectangle& area, Visit visit) {
    PixelFormat f = image.format();
    std::size_t sample = sample_size(f.type), pixel = f.pixel_size();
    bool grey = f.model == ColorModel::Gray;
    for (int y = area.y(); y < area.bottom(); ++y) {
        // The area must already lie inside the image, because neither the row nor the offset is
        // checked here.
        const std::uint8_t* p = image.row(y) + static_cast<std::size_t>(area.x()) * pixel;
        for (int x = 0; x < area.width(); ++x, p += pixel) {
            std::uint32_t r = to_byte(p, f.type);
            // A grey pixel repeats its one sample in all three channels, and its alpha is the
            // second sample instead of the fourth.
            std::uint32_t g = grey ? r : to_byte(p + sample, f.type);
            std::uint32_t b = grey ? r : to_byte(p + 2 * sample, f.type);
            std::uint32_t a = f.alpha ? to_byte(p + (grey ? 1 : 3) * sample, f.type) : 255u;
            visit(a << 24 | r << 16 | g << 8 | b);
        }
    }
}

Rectangle image_area(const Raster& image, const Rectangle& bounds) {
    Rectangle area = Rectangle::intersect(bounds, Rectangle(0, 0, image.width(), image.height()));
    // Clipping may leave nothing. Refusing that here means the census that follows sees at least
    // one pixel.
    if (area.width() <= 0 || area.height() <= 0)
        throw ArgumentException(detail::with_parameter("The area holds no pixels of the image.", "destBounds"));
    return area;
}

// Colour statistics of an area: the distinct opaque colours while there are
// few, and a histogram of 6 bits per channel with colour sums.
struct Census {
    static constexpr int kBits = 6;
    static constexpr std::size_t kBins = std::size_t(1) << (3 * kBits);

    std::size_t exact_limit;
    std::unordered_map<std::uint32_t, std::uint64_t> exact;  // RGB -> count
    // Once set it stays set: exact then stops growing, holds only part of the colours and must not
    // be used as a palette.
    bool exact_overflowed = false;
    bool transparent = false;
    std::vector<std::uint64_t> count = std::vector<std::uint64_t>(kBins);
    // Sums take the full 8-bit channel values, so the mean of a bin is finer than its 6-bit index.
    std::vector<std::array<std::uint64_t, 3>> sum = std::vector<std::array<std::uint64_t, 3>>(kBins);

    // Keeps up to limit distinct colours exactly (none for 0).
    explicit Census(std::size_t limit) : exact_limit(limit), exact_overflowed(limit == 0) {}

    void add(std::uint32_t argb) {
        // A pixel with alpha 0 leaves only the flag, so its hidden RGB takes no place. Any other
        // alpha is dropped and the pixel counts by its RGB alone.
        if ((argb >> 24) == 0) {
            transparent = true;
            return;
        }
        std::uint32_t rgb = argb & 0xFFFFFFu;
        if (!exact_overflowed) {
            ++exact[rgb];
            if (exact.size() > exact_limit) exact_overflowed = true;
        }
        std::uint32_t r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        // The top six bits of each channel form the index, red highest: 200, 100, 50 become 50,
        // 25, 12 and bin 50 * 4096 + 25 * 64 + 12 = 206412.
        std::size_t bin = (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2);
        ++count[bin];
        sum[bin][0] += r;
        sum[bin][1] += g;
        sum[bin][2] += b;
    }
};

struct WeightedColor {
    std::uint64_t count;
    std::int32_t argb;
};

Entries most_used_first(std::vector<WeightedColor> colors) {
    // Ties are broken by the unsigned colour value. Colours may come from a hash map with no fixed
    // order, so without this, equal counts could change the order of the palette.
    std::sort(colors.begin(), colors.end(), [](const WeightedColor& a, const WeightedColor& b) {
        return a.count != b.count ? a.count > b.count
                                  : static_cast<std::uint32_t>(a.argb) < static_cast<std::uint32_t>(b.argb);
    });
    Entries out;
    for (const auto& c : colors) out.push_back(c.argb);
    return out;
}

WeightedColor mean_of(std::uint64_t count, const std::array<std::uint64_t, 3>& sum) {
    auto mean = [&](int c) {
        // The count must not be zero. Half of it is added to round to nearest: a sum of 5 over 2
        // pixels gives 3.
        return static_cast<std::uint32_t>((sum[static_cast<std::size_t>(c)] + count / 2) / count);
    };
    return {count, opaque(mean(0), mean(1), mean(2))};
}

Entries exact_colors(const Census& census) {
    std::vector<WeightedColor> colors;
    for (const auto& [rgb, n] : census.exact) colors.push_back({n, static_cast<std::int32_t>(0xFF000000u | rgb)});
    return most_used_first(std::move(colors));
}

// Median cut over the histogram bins: the box whose longest side times its
// pixel count is largest is split at the weighted median of that side.
Entries median_cut(const Census& census, std::size_t wanted) {
    struct Bin {
        std::uint64_t count;
        std::array<std::uint64_t, 3> sum;
        std::array<std::uint32_t, 3> mean;
    };
    // Empty bins are left out, so a box always holds pixels. At least one bin must remain; the
    // caller ensures this by coming here only when the census found more colours than it wants.
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < Census::kBins; ++i) {
        if (!census.count[i]) continue;
        Bin b{census.count[i], census.sum[i], {}};
        for (int c = 0; c < 3; ++c)
            b.mean[static_cast<std::size_t>(c)] =
                static_cast<std::uint32_t>(b.sum[static_cast<std::size_t>(c)] / b.count);
        bins.push_back(b);
    }
    // Splitting a box reorders bins only inside its own run, so the positions held by the other
    // boxes stay valid.
    struct Box {
        std::size_t begin, end;  // into bins
        std::uint64_t count;
        int axis;
        std::uint32_t range;
    };
    auto make_box = [&](std::size_t begin, std::size_t end) {
        Box box{begin, end, 0, 0, 0};
        std::array<std::uint32_t, 3> lo{255, 255, 255}, hi{0, 0, 0};
        for (std::size_t i = begin; i < end; ++i) {
            box.count += bins[i].count;
            for (std::size_t c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], bins[i].mean[c]);
                hi[c] = std::max(hi[c], bins[i].mean[c]);
            }
        }
        for (int c = 0; c < 3; ++c) {
            std::uint32_t r = hi[static_cast<std::size_t>(c)] - lo[static_cast<std::size_t>(c)];
            if (r > box.range) {
                box.range = r;
                box.axis = c;
            }
        }
        return box;
    };
    std::vector<Box> boxes{make_box(0, bins.size())};
    while (boxes.size() < wanted) {
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return static_cast<double>(a.range) * static_cast<double>(a.count) <
                   static_cast<double>(b.range) * static_cast<double>(b.count);
        });
        // Two different bins differ in the mean of some channel, so range 0 marks a box with a
        // single bin. If even the largest product has range 0, nothing is left to split and the
        // palette stays shorter than wanted.
        if (it->range == 0) break;
        // A copy, because the element is overwritten below while its old end is still needed.
        Box box = *it;
        auto first = bins.begin() + static_cast<std::ptrdiff_t>(box.begin);
        auto last = bins.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [axis = static_cast<std::size_t>(box.axis)](const Bin& a, const Bin& b) {
            return a.mean[axis] < b.mean[axis];
        });
        // Bins go left while their total stays within half the pixels: counts 5, 3, 2 have half 5,
        // so only the first goes left. The loop stops before the last bin, which keeps the right
        // box from being empty.
        std::uint64_t half = box.count / 2, seen = 0;
        std::size_t split = box.begin;
        while (split < box.end - 1 && seen + bins[split].count <= half) seen += bins[split++].count;
        // A first bin heavier than half, as with counts 9 and 1, would leave the left box empty,
        // so it is taken anyway.
        if (split == box.begin) ++split;
        *it = make_box(box.begin, split);
        // The left part has to be stored through the iterator before this call, which may
        // reallocate boxes and invalidate it.
        boxes.push_back(make_box(split, box.end));
    }
    std::vector<WeightedColor> colors;
    for (const Box& box : boxes) {
        std::array<std::uint64_t, 3> sum{};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (std::size_t c = 0; c < 3; ++c) sum[c] += bins[i].sum[c];
        colors.push_back(mean_of(box.count, sum));
    }
    return most_used_first(std::move(colors));
}

Entries with_transparent(Entries colors, bool transparent) {
    if (transparent) colors.push_back(0);
    return colors;
}

}  // namespace

std::shared_ptr<IColorPalette> ColorPaletteHelper::get_close_image_palette(const Raster* image,
                                                                           std::int32_t entries_count) {
    // The image is checked here because its size is read next; the entry count and the area are
    // checked in the last overload.
    const Raster& img = checked_image(image);
    return get_close_image_palette(image, Rectangle(0, 0, img.width(), img.height()), entries_count);
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::get_close_image_palette(const Raster* image,
                                                                           const Rectangle& dest_bounds,
                                                                           std::int32_t entries_count) {
    return get_close_image_palette(image, dest_bounds, entries_count, false);
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::get_close_image_palette(const Raster* image,
                                                                           const Rectangle& dest_bounds,
                                                                           std::int32_t entries_count,
                                                                           bool use_image_palette,
                                                                           const IColorPalette* image_palette) {
    const Raster& img = checked_image(image);
    if (entries_count < 1)
        throw ArgumentOutOfRangeException(
            detail::with_parameter("The palette needs at least one entry.", "entriesCount"));
    // A given palette that is small enough is copied before the area is looked at, so dest_bounds
    // does not matter on this path. A larger one is ignored and the pixels are counted.
    if (use_image_palette && image_palette && image_palette->entries_count() <= entries_count)
        return ColorPalette::copy_palette(image_palette);
    Rectangle area = image_area(img, dest_bounds);
    auto wanted = static_cast<std::size_t>(entries_count);
    // The limit is the full count, since only the pass shows whether a transparent entry is
    // needed. With 4 entries, 4 colours and a transparent pixel, the census does not overflow but
    // only 3 places remain, so the size is tested again below.
    Census census(wanted);
    for_each_pixel(img, area, [&](std::uint32_t argb) { census.add(argb); });
    // The transparent entry takes one place when there is room for a colour too.
    bool transparent = census.transparent && wanted > 1;
    std::size_t colors = wanted - (transparent ? 1 : 0);
    Entries entries =
        !census.exact_overflowed && census.exact.size() <= colors ? exact_colors(census) : median_cut(census, colors);
    return palette_of(with_transparent(std::move(entries), transparent));
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::create_monochrome() {
    return palette_of(greys(2, false));
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::create_4_bit() {
    static const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    Entries out;
    for (std::uint32_t rgb : vga) out.push_back(static_cast<std::int32_t>(0xFF000000u | rgb));
    return palette_of(out);
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::create_4_bit_grayscale(bool min_is_white) {
    return palette_of(greys(16, min_is_white));
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::create_8_bit_grayscale(bool min_is_white) {
    return palette_of(greys(256, min_is_white));
}

std::shared_ptr<IColorPalette> ColorPaletteHelper::create_8_bit() {
    // The cube fills the first 216 entries, with r, g, b at index 36r + 6g + b, and the greys
    // bring the total to 256.
    Entries out;
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t g = 0; g < 6; ++g)
            for (std::uint32_t b = 0; b < 6; ++b) out.push_back(opaque(r * 51, g * 51, b * 51));
    // 40 greys at 255 * k / 41: none of them is one of the cube's six.
    for (std::uint32_t k = 1; k <= 40; ++k) {
        // Rounds to nearest by doubling both parts of the fraction: k = 8 gives 4121 / 82 = 50,
        // just below the cube's 51.
        std::uint32_t v = (255 * k * 2 + 41) / 82;
        out.push_back(opaque(v, v, v));
    }
    return palette_of(out);
}

ColorPalette::Ptr ColorPaletteHelper::get_uniform_color_palette(const Raster* image) {
    const Raster& img = checked_image(image);
    if (img.format().model == ColorModel::Gray) return palette_of(greys(256, false));
    // The index holds three bits of red, three of green and two of blue, each stretched to 0..255:
    // 74 is 010 010 10 and gives 72, 72, 170.
    Entries out;
    for (std::uint32_t i = 0; i < 256; ++i)
        out.push_back(opaque(((i >> 5) & 7) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3));
    return palette_of(out);
}

ColorPalette::Ptr ColorPaletteHelper::get_downscale_palette(const Raster* image) {
    const Raster& img = checked_image(image);
    Rectangle all(0, 0, img.width(), img.height());
    if (img.width() == 0 || img.height() == 0) return palette_of({});
    constexpr std::size_t kMax = 256;
    // 8 and 7 bits per channel are counted exactly; 6 bits and fewer come
    // from merging the histogram's bins.
    std::array<std::unordered_map<std::uint32_t, std::pair<std::uint64_t, std::array<std::uint64_t, 3>>>, 2> fine;
    std::array<bool, 2> overflowed{false, false};
    // A limit of 0 switches off the exact map, because fine does that counting; the histogram and
    // the transparent flag are still needed.
    Census census(0);
    for_each_pixel(img, all, [&](std::uint32_t argb) {
        census.add(argb);
        if ((argb >> 24) == 0) return;
        // The levels overflow separately: the 7-bit map can still fit after the 8-bit one has
        // passed 256 colours.
        for (std::size_t level = 0; level < 2; ++level) {
            if (overflowed[level]) continue;
            std::uint32_t drop = static_cast<std::uint32_t>(level);
            std::uint32_t key =
                ((argb >> 16 & 0xFF) >> drop) << 16 | ((argb >> 8 & 0xFF) >> drop) << 8 | ((argb & 0xFF) >> drop);
            auto& cell = fine[level][key];
            ++cell.first;
            cell.second[0] += argb >> 16 & 0xFF;
            cell.second[1] += argb >> 8 & 0xFF;
            cell.second[2] += argb & 0xFF;
            if (fine[level].size() > kMax) overflowed[level] = true;
        }
    });
    bool transparent = census.transparent;
    std::size_t room = kMax - (transparent ? 1 : 0);
    std::vector<WeightedColor> colors;
    // The first level that fits wins. With 256 colours and a transparent pixel, level 0 has not
    // overflowed but exceeds the room of 255, so 7 bits are tried.
    for (std::size_t level = 0; level < 2 && colors.empty(); ++level)
        if (!overflowed[level] && fine[level].size() <= room)
            for (const auto& [key, cell] : fine[level]) colors.push_back(mean_of(cell.first, cell.second));
    // At 1 bit at most 8 cells remain, so a fit is certain by then. If every pixel is transparent,
    // nothing is ever added and the palette holds the transparent entry alone.
    for (int bits = Census::kBits; bits >= 1 && colors.empty(); --bits) {
        std::unordered_map<std::size_t, std::pair<std::uint64_t, std::array<std::uint64_t, 3>>> merged;
        int drop = Census::kBits - bits;
        for (std::size_t i = 0; i < Census::kBins; ++i) {
            if (!census.count[i]) continue;
            std::size_t r = (i >> 12) >> drop, g = ((i >> 6) & 63) >> drop, b = (i & 63) >> drop;
            auto& cell = merged[r << 16 | g << 8 | b];
            cell.first += census.count[i];
            for (std::size_t c = 0; c < 3; ++c) cell.second[c] += census.sum[i][c];
        }
        if (merged.size() <= room)
            for (const auto& [key, cell] : merged) colors.push_back(mean_of(cell.first, cell.second));
    }
    return palette_of(with_transparent(most_used_first(std::move(colors)), transparent));
}

bool ColorPaletteHelper::has_transparent_colors(const IColorPalette* palette) {
    if (!palette) detail::throw_argument_null("palette");
    auto entries = palette->argb_32_entries();
    // Partly transparent entries count too, and an empty palette gives false. The unsigned cast
    // matters because opaque entries are negative and a signed shift would not give 0xFF.
    return std::any_of(entries.begin(), entries.end(),
                       [](std::int32_t v) { return (static_cast<std::uint32_t>(v) >> 24) != 0xFF; });
}

}  // namespace vemora::engine::drawing

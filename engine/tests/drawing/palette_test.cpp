/*
 * Checks palettes from several sides: nearest-colour lookup, removal of duplicates, the standard
 * tables, palettes derived from an image's pixels, and PSD palettes stored as colour planes.
 * Colours travel as signed 32-bit ARGB values, which is why opaque white appears as -1. The image
 * tests draw a small raster from a formula, ask the helper for a palette, and compare its entries
 * with colours that follow from that formula. Null, empty and unsupported inputs are matched to
 * their exception types.
 */
#include "vemora/engine/drawing/color_palette_helper.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/raster.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

// Literals with a high alpha byte do not fit a signed 32-bit integer, so the cast keeps their bit
// pattern: 0xFFFFFFFF becomes -1.
std::int32_t argb(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// An 8-bit RGBA raster whose pixels come from fill(x, y) as 0xAARRGGBB.
template <class Fill>
Raster rgba_raster(int width, int height, Fill fill) {
    Raster r(width, height, vemora::engine::PixelFormat::rgba8());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Turns the packed value into bytes in R, G, B, A order: 0xFF123456 is stored as 12 34
            // 56 FF. The last shift leaves just eight bits and needs no mask.
            std::uint32_t v = fill(x, y);
            std::uint8_t* p = r.row(y) + 4 * x;
            p[0] = v >> 16 & 0xFF;
            p[1] = v >> 8 & 0xFF;
            p[2] = v & 0xFF;
            p[3] = v >> 24;
        }
    return r;
}

}  // namespace

TEST(ColorPalette, NearestColorIndex) {
    const std::vector<std::int32_t> entries = {argb(0xFF000000), argb(0xFFFFFFFF), argb(0xFFFF0000), argb(0x00000000),
                                               argb(0xFFFF0000)};
    ColorPalette palette(entries);
    struct Case {
        std::uint32_t color;
        int index;
    };
    const Case cases[] = {
        {0xFF000000, 0}, {0xFF101010, 0}, {0xFFF0F0F0, 1}, {0xFFC00000, 2},  // duplicates: the first wins
        {0x00000000, 3}, {0x10000000, 3},                                    // alpha counts in the distance
        {0xFF808080, 1},                                                     // 3*127^2 < 3*128^2
    };
    // Distances are squared differences over the four channels. For 0x10000000 the transparent
    // entry is 16^2 = 256 away, opaque black 239^2 = 57121. Both overloads must agree on the
    // index.
    for (const auto& c : cases) {
        EXPECT_EQ(palette.get_nearest_color_index(argb(c.color)), c.index) << std::hex << c.color;
        EXPECT_EQ(palette.get_nearest_color_index(Color::from_argb(argb(c.color))), c.index);
    }
    EXPECT_EQ(palette.entries_count(), 5);
    EXPECT_EQ(palette.get_argb_32_color(1), -1);
    EXPECT_EQ(palette.get_color(2), Color::from_argb(argb(0xFFFF0000)));
    // The palette has five entries, so 5 is the first index past the end; an index below zero
    // fails the same way.
    EXPECT_THROW(palette.get_argb_32_color(5), IndexOutOfRangeException);
    EXPECT_THROW(palette.get_color(-1), IndexOutOfRangeException);
    // An empty list and a null one are different errors: looking up a colour among no entries is
    // an invalid operation, while a missing array is a null argument.
    EXPECT_THROW(ColorPalette(std::vector<std::int32_t>{}).get_nearest_color_index(0), InvalidOperationException);
    EXPECT_THROW(ColorPalette(ArrayArg<std::int32_t>()), ArgumentNullException);
}

TEST(ColorPalette, CompactPalettesDropDuplicates) {
    // Red comes in three times, once built from its channels. Duplicates are matched by colour
    // value, and the survivors keep the order of their first appearance.
    std::vector<Color> colors = {Color::red(), Color::from_argb(255, 255, 0, 0), Color::blue(), Color::red()};
    ColorPalette full(colors);
    ColorPalette compact(colors, true);
    EXPECT_FALSE(full.is_compact_palette());
    EXPECT_EQ(full.entries_count(), 4);
    EXPECT_TRUE(compact.is_compact_palette());
    EXPECT_EQ(compact.argb_32_entries(), (std::vector<std::int32_t>{argb(0xFFFF0000), argb(0xFF0000FF)}));
    // Lookup returns positions in the shortened list: blue was third among the inputs and is now
    // at index 1.
    EXPECT_EQ(compact.get_nearest_color_index(Color::blue()), 1);
    // Entries come back as plain ARGB colours.
    EXPECT_EQ(full.entries()[0], Color::from_argb(argb(0xFFFF0000)));

    // A copy without the second argument stays non-compact like its source; passing true drops the
    // duplicates during the copy, from 4 entries to 2.
    auto copy = ColorPalette::copy_palette(&full);
    EXPECT_EQ(copy->argb_32_entries(), full.argb_32_entries());
    EXPECT_FALSE(copy->is_compact_palette());
    EXPECT_EQ(ColorPalette::copy_palette(&full, true)->entries_count(), 2);
    EXPECT_THROW(ColorPalette::copy_palette(nullptr), ArgumentNullException);
}

TEST(ColorPaletteHelper, StandardPalettes) {
    auto mono = ColorPaletteHelper::create_monochrome();
    EXPECT_EQ(mono->argb_32_entries(), (std::vector<std::int32_t>{argb(0xFF000000), -1}));
    auto vga = ColorPaletteHelper::create_4_bit();
    ASSERT_EQ(vga->entries_count(), 16);
    EXPECT_EQ(vga->get_argb_32_color(1), argb(0xFF800000));
    EXPECT_EQ(vga->get_argb_32_color(9), argb(0xFFFF0000));
    EXPECT_EQ(vga->get_argb_32_color(15), -1);
    auto g4 = ColorPaletteHelper::create_4_bit_grayscale(false);
    ASSERT_EQ(g4->entries_count(), 16);
    // Sixteen greys from 0 to 255 are 17 apart, so entry 1 is 0x11. Passing true reverses the ramp
    // and puts white at index 0.
    EXPECT_EQ(g4->get_argb_32_color(1), argb(0xFF111111));
    EXPECT_EQ(ColorPaletteHelper::create_4_bit_grayscale(true)->get_argb_32_color(0), -1);
    auto g8 = ColorPaletteHelper::create_8_bit_grayscale(true);
    ASSERT_EQ(g8->entries_count(), 256);
    EXPECT_EQ(g8->get_argb_32_color(255), argb(0xFF000000));
    EXPECT_EQ(g8->get_argb_32_color(1), argb(0xFFFEFEFE));
    auto web = ColorPaletteHelper::create_8_bit();
    auto entries = web->argb_32_entries();
    ASSERT_EQ(entries.size(), 256u);
    // The first 216 entries are a 6 * 6 * 6 cube in steps of 0x33 with blue changing fastest, so
    // index 215 is white. The 40 after it start at 0x060606, and the set proves that none repeats
    // a cube colour.
    EXPECT_EQ(std::set<std::int32_t>(entries.begin(), entries.end()).size(), 256u);
    EXPECT_EQ(entries[0], argb(0xFF000000));
    EXPECT_EQ(entries[1], argb(0xFF000033));
    EXPECT_EQ(entries[215], -1);
    EXPECT_EQ(entries[216], argb(0xFF060606));
    EXPECT_NE(std::dynamic_pointer_cast<ColorPalette>(web), nullptr);

    EXPECT_FALSE(ColorPaletteHelper::has_transparent_colors(web.get()));
    // An alpha of 0xFE is enough: one level below opaque already counts as transparent.
    ColorPalette with_clear(std::vector<std::int32_t>{-1, argb(0xFE000000)});
    EXPECT_TRUE(ColorPaletteHelper::has_transparent_colors(&with_clear));
    EXPECT_THROW(ColorPaletteHelper::has_transparent_colors(nullptr), ArgumentNullException);
}

TEST(ColorPaletteHelper, CloseImagePalette) {
    // Few colours come back exactly, most used first.
    Raster three =
        rgba_raster(4, 4, [](int x, int y) { return y < 2 ? 0xFFFF0000u : (x < 3 ? 0xFF00FF00u : 0xFF0000FFu); });
    auto exact = ColorPaletteHelper::get_close_image_palette(&three, 256);
    EXPECT_EQ(exact->argb_32_entries(),
              (std::vector<std::int32_t>{argb(0xFFFF0000), argb(0xFF00FF00), argb(0xFF0000FF)}));
    // A region sees its own colours only.
    auto region = ColorPaletteHelper::get_close_image_palette(&three, Rectangle(0, 2, 3, 2), 16);
    EXPECT_EQ(region->argb_32_entries(), (std::vector<std::int32_t>{argb(0xFF00FF00)}));

    // A gradient with more colours than entries: a median cut whose entries
    // spread over the range, so every pixel has an entry near it.
    Raster ramp = rgba_raster(256, 4, [](int x, int) { return 0xFF000000u | std::uint32_t(x) << 16 | 0x40u; });
    auto cut = ColorPaletteHelper::get_close_image_palette(&ramp, 8);
    ASSERT_EQ(cut->entries_count(), 8);
    for (int x = 0; x < 256; ++x) {
        Color pixel = Color::from_argb(255, x, 0, 0x40);
        Color nearest = cut->get_color(cut->get_nearest_color_index(pixel));
        // Eight even slices of 256 reds are 32 levels wide, with a mean about 16 from either end;
        // 24 leaves room for uneven cuts. Blue is the same in every pixel, so averaging must
        // return it unchanged.
        EXPECT_LE(std::abs(nearest.r() - x), 24) << x;
        EXPECT_EQ(nearest.b(), 0x40);
    }

    // Transparent pixels give one transparent entry at the end.
    Raster holes = rgba_raster(2, 2, [](int x, int) { return x ? 0x00000000u : 0xFF123456u; });
    EXPECT_EQ(ColorPaletteHelper::get_close_image_palette(&holes, 4)->argb_32_entries(),
              (std::vector<std::int32_t>{argb(0xFF123456), 0}));

    // The image's own palette, when asked for and small enough.
    ColorPalette own(std::vector<std::int32_t>{1, 2, 3});
    auto used = ColorPaletteHelper::get_close_image_palette(&three, Rectangle(0, 0, 4, 4), 4, true, &own);
    EXPECT_EQ(used->argb_32_entries(), own.argb_32_entries());

    EXPECT_THROW(ColorPaletteHelper::get_close_image_palette(nullptr, 4), ArgumentNullException);
    EXPECT_THROW(ColorPaletteHelper::get_close_image_palette(&three, 0), ArgumentOutOfRangeException);
    // The image is 4 by 4, so a region starting at 10, 10 shares no pixel with it.
    EXPECT_THROW(ColorPaletteHelper::get_close_image_palette(&three, Rectangle(10, 10, 5, 5), 4), ArgumentException);
    Raster cmyk(2, 2, {ColorModel::CMYK, false, SampleType::UInt8});
    EXPECT_THROW(ColorPaletteHelper::get_close_image_palette(&cmyk, 4), NotSupportedException);
}

TEST(ColorPaletteHelper, SixteenBitAndGreyImages) {
    Raster grey16(3, 1, {ColorModel::Gray, false, SampleType::UInt16});
    // A 16-bit sample is 257 times its 8-bit level: 32896 = 128 * 257 gives 0x80, and 65535 = 255
    // * 257 gives 0xFF.
    const std::uint16_t samples[] = {0, 32896, 65535};
    // Copies bytes, because a row is addressed as 8-bit data while the samples are 16 bits wide in
    // native byte order.
    std::memcpy(grey16.row(0), samples, sizeof samples);
    EXPECT_EQ(ColorPaletteHelper::get_close_image_palette(&grey16, 8)->argb_32_entries(),
              (std::vector<std::int32_t>{argb(0xFF000000), argb(0xFF808080), -1}));
    auto uniform = ColorPaletteHelper::get_uniform_color_palette(&grey16);
    EXPECT_EQ(uniform->get_argb_32_color(128), argb(0xFF808080));
    Raster rgb(1, 1, vemora::engine::PixelFormat::rgba8());
    auto cube = ColorPaletteHelper::get_uniform_color_palette(&rgb);
    ASSERT_EQ(cube->entries_count(), 256);
    // The index packs three bits of red, three of green and two of blue, highest first. 111 000 11
    // is full red, no green and full blue.
    EXPECT_EQ(cube->get_argb_32_color(0b11100011), argb(0xFFFF00FF));
    EXPECT_THROW(ColorPaletteHelper::get_uniform_color_palette(nullptr), ArgumentNullException);
}

TEST(ColorPaletteHelper, DownscalePalette) {
    // 200 colours fit at 8 bits: kept exactly.
    Raster few = rgba_raster(200, 1, [](int x, int) { return 0xFF000000u | std::uint32_t(x); });
    EXPECT_EQ(ColorPaletteHelper::get_downscale_palette(&few)->entries_count(), 200);
    // 64 levels of red times 64 of green: 4 bits per channel leave 16 x 16
    // cells, each entry the mean of the pixels in its cell.
    Raster many = rgba_raster(64, 64, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | 0x80u;
    });
    auto palette = ColorPaletteHelper::get_downscale_palette(&many);
    ASSERT_EQ(palette->entries_count(), 256);
    std::set<int> reds;
    for (int i = 0; i < 256; ++i) reds.insert(palette->get_color(i).r());
    // Sixteen different reds over 256 entries mean that each red mean is shared by the cells that
    // differ in green alone.
    EXPECT_EQ(reds.size(), 16u);
    EXPECT_EQ(*reds.begin(), 6);  // the mean of 0, 4, 8 and 12
    for (int i = 0; i < palette->entries_count(); ++i) EXPECT_EQ(palette->get_color(i).b(), 0x80);
}

// The palette of indexed PSD documents.
TEST(PsdColorPalette, RawEntriesArePlanes) {
    // Red plane 10 20 30, green 11 21 31, blue 12 22 32.
    const std::vector<std::uint8_t> raw = {10, 20, 30, 11, 21, 31, 12, 22, 32};
    auto p = PsdColorPalette::from_raw_entries(raw, -1, false);
    EXPECT_EQ(p->entries_count(), 3);
    EXPECT_EQ(p->raw_entries_count(), 3);
    // Entry i takes byte i of each plane. With three entries, entry 1 reads bytes 1, 4 and 7: 20,
    // 21, 22, or 0x141516. The -1 above means that no entry is transparent.
    EXPECT_EQ(static_cast<std::uint32_t>(p->get_argb_32_color(1)), 0xFF141516u);
    EXPECT_EQ(p->raw_entries(), raw);
    EXPECT_FALSE(p->has_transparent_color());
    EXPECT_EQ(p->transparent_color(), Color::empty());

    auto t = PsdColorPalette::from_raw_entries(raw, 2, false);
    EXPECT_TRUE(t->has_transparent_color());
    // Being transparent clears the alpha of entry 2 but keeps its colour 30, 31, 32, both in the
    // entry and in transparent_color.
    EXPECT_EQ(static_cast<std::uint32_t>(t->transparent_color().to_argb()), 0x001E1F20u);
    EXPECT_EQ(static_cast<std::uint32_t>(t->get_argb_32_color(2)), 0x001E1F20u);
    EXPECT_EQ(t->raw_entries(), raw);  // the bytes keep no alpha

    // Three equal planes need a length divisible by 3. 767 is 3 * 255 + 2, one byte short of a
    // full 256-entry table.
    for (std::size_t n : {1u, 2u, 4u, 767u}) {
        std::vector<std::uint8_t> bad(n, 0);
        EXPECT_THROW(PsdColorPalette::from_raw_entries(bad, -1, false), ArgumentException) << n;
    }
    EXPECT_THROW(PsdColorPalette::from_raw_entries(std::nullopt, -1, false), ArgumentNullException);
}

TEST(PsdColorPalette, CompactAndCopies) {
    // This vector hides the argb function inside the test, even within its own initialiser, so the
    // casts are written out.
    const std::vector<std::int32_t> argb = {static_cast<std::int32_t>(0xFF0000FF),
                                            static_cast<std::int32_t>(0xFF00FF00),
                                            static_cast<std::int32_t>(0xFF0000FF)};
    PsdColorPalette compact(argb, -1, true);
    EXPECT_EQ(compact.entries_count(), 2);
    // Compacting shortens the list used for lookups but not the raw table, which still has three
    // entries per plane, the repeated blue included.
    EXPECT_EQ(compact.raw_entries_count(), 3);
    EXPECT_EQ(compact.raw_entries(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF}));
    // A PSD palette copies with its raw entries and transparent index.
    PsdColorPalette with_t(argb, 1, false);
    auto copy = PsdColorPalette::copy_palette(&with_t);
    EXPECT_EQ(copy->transparent_index(), 1);
    EXPECT_EQ(copy->argb_32_entries(), with_t.argb_32_entries());
    // Asking for a non-compact copy brings back the third entry, which the compact source still
    // holds in its raw bytes.
    auto compact_copy = PsdColorPalette::copy_palette(&compact, false);
    EXPECT_EQ(compact_copy->entries_count(), 3);
    // Another palette copies its entries.
    ColorPalette plain(argb, false);
    // A plain palette has no transparent index of its own, so it is given here; entry 0 changes
    // from 0xFF0000FF to 0x000000FF.
    PsdColorPalette of_plain(&plain, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(of_plain.transparent_color().to_argb()), 0x000000FFu);
    EXPECT_THROW(PsdColorPalette(nullptr), ArgumentNullException);
    EXPECT_THROW(PsdColorPalette::copy_palette(nullptr), ArgumentNullException);
}

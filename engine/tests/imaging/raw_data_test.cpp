/*
 * Checks the conversion between rasters and raw byte layouts described by RawDataSettings: a pixel
 * format, an optional palette with its matching rule and fallback index, and an optional line
 * size. Loading is compared with bytes worked out by hand, saving is checked by reading the raster
 * back, and partial loading must add up to the same bytes as one whole load. Other tests cover
 * refused arguments, custom converters and default data. Settings are checked before pixels are
 * touched, so a refused save must leave the raster as it was.
 */
#include "vemora/engine/imaging/raw_data.hpp"

#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::imaging;
using drawing::ColorPalette;
using drawing::DitheringMethods;
using drawing::PixelDataFormat;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two pixels: (R 10, G 20, B 30, A 40) and opaque orange (255, 128, 0).
Raster two_pixels() {
    Raster r(2, 1, PixelFormat::rgba8());
    const std::uint8_t samples[] = {10, 20, 30, 40, 255, 128, 0, 255};
    std::memcpy(r.row(0), samples, sizeof samples);
    return r;
}

// An empty palette leaves the pointer null, which is how the tests ask for an indexed format
// without a palette. By default only equal palette entries match, and other colours take the
// fallback index.
RawDataSettings settings_of(PixelDataFormat::Ptr format, std::vector<std::int32_t> palette = {},
                            DitheringMethods method = DitheringMethods::PaletteIgnore, std::int32_t fallback = 0) {
    RawDataSettings s;
    s.pixel_data_format = std::move(format);
    if (!palette.empty()) s.color_palette = std::make_shared<ColorPalette>(palette);
    s.dithering_method = method;
    s.fallback_index = fallback;
    return s;
}

constexpr std::int32_t kBlack = static_cast<std::int32_t>(0xFF000000u);
constexpr std::int32_t kWhite = -1;
// This is exactly the second pixel of the sample raster, so it matches its palette entry even when
// only equal entries count.
constexpr std::int32_t kOrange = static_cast<std::int32_t>(0xFFFF8000u);

}  // namespace

TEST(RawData, KnownLayoutsOfEveryKindOfFormat) {
    struct Case {
        const char* name;
        RawDataSettings settings;
        Bytes want;
    };
    // Words are stored low byte first: in 565, (1 << 11) | (5 << 5) | 4 = 0x08A4 gives A4 08.
    // Formats below a byte fill from the high bits: gray 4 has 18.15 / 17 = 1 and 151.4 / 17 = 9,
    // hence 0x19, and the 2-bit indices 3 and 2 are 11 10, hence 0xE0. In the nearest case orange
    // is only just closer to white, differing by 127 and 255 against 255 and 128 from black, so
    // the bits are 01 and the byte 0x40.
    const Case cases[] = {
        {"rgba 32", settings_of(PixelDataFormat::rgba_32_bpp()), {30, 20, 10, 40, 0, 128, 255, 255}},
        {"rgb 24", settings_of(PixelDataFormat::rgb_24_bpp()), {30, 20, 10, 0, 128, 255}},
        {"rgb 32 (padding)", settings_of(PixelDataFormat::rgb_32_bpp()), {30, 20, 10, 0, 0, 128, 255, 0}},
        {"rgb 24 png order", settings_of(PixelDataFormat::rgb_24_bpp_png()), {10, 20, 30, 255, 128, 0}},
        // 565 words, blue lowest: (1, 5, 4) and (31, 32, 0).
        {"rgb 565", settings_of(PixelDataFormat::rgb_16_bpp_565()), {0xA4, 0x08, 0x00, 0xFC}},
        // 555 words: (1, 2, 4) and (31, 16, 0); the top bit is padding.
        {"rgb 555", settings_of(PixelDataFormat::rgb_16_bpp_555()), {0x44, 0x04, 0x00, 0x7E}},
        {"rgba 64",
         settings_of(PixelDataFormat::rgba_64_bpp()),
         {0x1E, 0x1E, 0x14, 0x14, 0x0A, 0x0A, 0x28, 0x28, 0, 0, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Rec. 601 luma: 18.15 and 151.4.
        {"gray 8", settings_of(PixelDataFormat::grayscale()), {18, 151}},
        {"gray alpha", settings_of(PixelDataFormat::grayscale_alpha()), {18, 40, 151, 255}},
        {"gray 16", settings_of(PixelDataFormat::get_grayscale(16)), {0x39, 0x12, 0xF9, 0x97}},
        {"gray 4", settings_of(PixelDataFormat::get_grayscale(4)), {0x19}},
        // Nearest entries: black, then white (alpha counts in the distance).
        {"indexed 1, nearest",
         settings_of(PixelDataFormat::rgb_indexed_1_bpp(), {kBlack, kWhite}, DitheringMethods::PaletteConversion),
         {0x40}},
        // Only equal entries: both fall back to index 1.
        {"indexed 1, equal only",
         settings_of(PixelDataFormat::rgb_indexed_1_bpp(), {kBlack, kWhite}, DitheringMethods::PaletteIgnore, 1),
         {0xC0}},
        {"indexed 2",
         settings_of(PixelDataFormat::rgb_indexed_2_bpp(), {kBlack, kWhite, kOrange, kBlack},
                     DitheringMethods::PaletteIgnore, 3),
         {0xE0}},
        {"indexed 8",
         settings_of(PixelDataFormat::rgb_indexed_8_bpp(), {kBlack, kWhite, kOrange}, DitheringMethods::PaletteIgnore,
                     0),
         {0, 2}},
    };
    const Raster r = two_pixels();
    PixelColors colors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line size is in whole bytes, so two 1-bit pixels still take one byte.
        EXPECT_EQ(raw_line_size(c.settings, 2), c.want.size());
        EXPECT_EQ(load_raw(r, Rectangle(0, 0, 2, 1), c.settings, colors), c.want);
    }
}

TEST(RawData, ColourModelsThroughTheirConversions) {
    PixelColors colors;
    Raster gray(1, 1, PixelFormat::rgba8());
    const std::uint8_t mid[] = {128, 128, 128, 255};
    std::memcpy(gray.row(0), mid, 4);
    // A neutral grey has centred chroma; its inverse in YCCK likewise.
    EXPECT_EQ(load_raw(gray, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::y_cb_cr()), colors),
              (Bytes{128, 128, 128}));
    // A CMYK raster gives its inks as they are.
    Raster cmyk(1, 1, {ColorModel::CMYK, false, SampleType::UInt8});
    const std::uint8_t inks[] = {1, 2, 3, 4};
    std::memcpy(cmyk.row(0), inks, 4);
    // The inks come through untouched, where a detour over RGB would not in general return the
    // same four values.
    EXPECT_EQ(load_raw(cmyk, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::cmyk()), colors), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(load_raw(cmyk, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::cmyka()), colors),
              (Bytes{1, 2, 3, 4, 255}));
    // White in Lab: L at the top, a and b centred (within one step).
    Raster white(1, 1, PixelFormat::rgba8());
    // Sets alpha as well as the colours, which makes the pixel opaque white.
    std::memset(white.row(0), 255, 4);
    const Bytes lab =
        load_raw(white, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::get_cie_lab(8, 8, 8)), colors);
    // Stops the test here if the size is wrong, because the next lines index into the result.
    ASSERT_EQ(lab.size(), 3u);
    EXPECT_EQ(lab[0], 255);
    EXPECT_NEAR(lab[1], 128, 1);
    EXPECT_NEAR(lab[2], 128, 1);
}

TEST(RawData, SavedDataReadsBack) {
    PixelColors colors;
    const Raster source = two_pixels();
    // These formats have at least 8 bits for each channel and carry alpha, so the trip out and
    // back must lose nothing.
    for (auto format : {PixelDataFormat::rgba_32_bpp(), PixelDataFormat::rgba_64_bpp(), PixelDataFormat::get_rgba(8),
                        PixelDataFormat::get_bgra(16)}) {
        SCOPED_TRACE(format->caption());
        const RawDataSettings s = settings_of(format);
        const Bytes raw = load_raw(source, Rectangle(0, 0, 2, 1), s, colors);
        Raster target(2, 1, PixelFormat::rgba8());
        save_raw(target, raw, 0, Rectangle(0, 0, 2, 1), s, colors);
        EXPECT_TRUE(std::equal(target.bytes().begin(), target.bytes().end(), source.bytes().begin()));
    }
    // Indices read back as their palette entries; those past the end as the
    // fallback entry. The data starts at an offset, lines are padded.
    RawDataSettings s = settings_of(PixelDataFormat::rgb_indexed_8_bpp(), {kBlack, kWhite, kOrange},
                                    DitheringMethods::PaletteIgnore, 1);
    s.line_size = 4;
    // Traced with offset 2 and 4 bytes per line: 99 99 is skipped, 2 and 0 give orange and black,
    // AA AA is padding, 7 lies past the three entries and falls back to entry 1, white, and 1 is
    // white too. Reading padding as indices would shift the second row.
    const Bytes data = {99, 99, 2, 0, 0xAA, 0xAA, 7, 1, 0xAA, 0xAA};
    Raster target(2, 2, PixelFormat::rgba8());
    save_raw(target, data, 2, Rectangle(0, 0, 2, 2), s, colors);
    EXPECT_EQ(load_argb32(target, Rectangle(0, 0, 2, 2), colors),
              (std::vector<std::int32_t>{kOrange, kBlack, kWhite, kWhite}));
    // Into a 16-bit gray raster through YCbCr.
    Raster gray(1, 1, {ColorModel::Gray, false, SampleType::UInt16});
    save_raw(gray, Bytes{200, 128, 128}, 0, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::y_cb_cr()), colors);
    // Centred chroma leaves the luma alone, so 200 becomes gray 200 and widens to 16 bits by 257,
    // giving 51400.
    EXPECT_EQ(gray.row_as<std::uint16_t>(0)[0], 200 * 257);
}

TEST(RawData, LineSizeOffsetsAndBoundsAreChecked) {
    PixelColors colors;
    Raster r(2, 2, PixelFormat::rgba8());
    RawDataSettings s = settings_of(PixelDataFormat::rgb_24_bpp());
    s.line_size = 10;
    const Bytes padded = load_raw(r, Rectangle(0, 0, 2, 2), s, colors);
    // Two lines of 10 bytes: on loading, the last line is padded as well.
    EXPECT_EQ(padded.size(), 20u);
    s.line_size = 5;  // less than two pixels of three bytes
    EXPECT_THROW(load_raw(r, Rectangle(0, 0, 2, 2), s, colors), ArgumentOutOfRangeException);
    // Zero asks for lines without padding, here as long as their pixels need, so the next refusal
    // is about the rectangle and not the line size.
    s.line_size = 0;
    EXPECT_THROW(load_raw(r, Rectangle(1, 1, 2, 1), s, colors), ArgumentOutOfRangeException);
    EXPECT_THROW(load_raw(r, Rectangle(0, 0, 1, 1), RawDataSettings{}, colors), ArgumentNullException);

    // The last line needs only its pixels, not the padding.
    s.line_size = 8;
    // One full line of 8 bytes plus the 6 bytes of two 24-bit pixels.
    const Bytes data(8 + 6, 0xFF);
    save_raw(r, data, 0, Rectangle(0, 0, 2, 2), s, colors);
    EXPECT_EQ(load_argb32(r, Rectangle(1, 1, 1, 1), colors).at(0), -1);
    // A fresh zeroed raster replaces the one just filled with 0xFF, so that the byte check below
    // can reveal a refused save that wrote anything.
    r = Raster(2, 2, PixelFormat::rgba8());
    // Starting at 1 leaves 13 of the 14 bytes, one too few for the last pixel.
    EXPECT_THROW(save_raw(r, data, 1, Rectangle(0, 0, 2, 2), s, colors), ArgumentException);
    EXPECT_THROW(save_raw(r, data, -1, Rectangle(0, 0, 1, 1), s, colors), ArgumentOutOfRangeException);
    // An offset beyond the 14 bytes is an error of the offset itself, reported differently from
    // data that merely runs short.
    EXPECT_THROW(save_raw(r, data, 15, Rectangle(0, 0, 1, 1), s, colors), ArgumentOutOfRangeException);
    EXPECT_THROW(save_raw(r, data, 0, Rectangle(0, 0, 3, 1), s, colors), ArgumentOutOfRangeException);
    // Settings that cannot be read are refused before the first line too.
    EXPECT_THROW(save_raw(r, data, 0, Rectangle(0, 0, 2, 2), settings_of(PixelDataFormat::rgb_indexed_8_bpp()), colors),
                 ArgumentException);
    for (std::uint8_t b : r.bytes()) ASSERT_EQ(b, 0);

    // Indexed formats need a palette and a fallback index within it.
    EXPECT_THROW(load_raw(r, Rectangle(0, 0, 1, 1), settings_of(PixelDataFormat::rgb_indexed_8_bpp()), colors),
                 ArgumentException);
    // With a single entry the only valid fallback index is 0.
    EXPECT_THROW(
        load_raw(r, Rectangle(0, 0, 1, 1),
                 settings_of(PixelDataFormat::rgb_indexed_8_bpp(), {kBlack}, DitheringMethods::PaletteIgnore, 1),
                 colors),
        ArgumentOutOfRangeException);
    RawDataSettings custom = settings_of(PixelDataFormat::rgb_24_bpp());
    // Choosing the custom method without supplying a converter is refused, since there is nothing
    // to call.
    custom.dithering_method = DitheringMethods::CustomConverter;
    EXPECT_THROW(load_raw(r, Rectangle(0, 0, 1, 1), custom, colors), ArgumentException);
}

namespace {

// Drops alpha and reverses the bytes of each pixel: B, G, R, A to R, G, B.
class ReverseConverter final : public drawing::IColorConverter {
public:
    // The raster's pixels arrive as 32-bit B, G, R, A whatever the target is, and the converter
    // has to write the target layout itself. The two checks fix that contract for the formats used
    // here.
    std::int32_t convert(const PixelDataFormat& source_format, std::span<const std::uint8_t> data, std::int32_t offset,
                         std::int32_t, std::int32_t samples_count, std::int32_t, const PixelDataFormat& dest_format,
                         std::span<std::uint8_t> output_data, std::int32_t output_offset) override {
        EXPECT_TRUE(source_format.equals(*PixelDataFormat::rgba_32_bpp()));
        EXPECT_TRUE(dest_format.equals(*PixelDataFormat::rgb_24_bpp_png()));
        // Byte 2 - c of each source pixel picks red, green and blue in turn from B, G, R, A. Both
        // offsets are added because the spans need not begin at the first pixel.
        for (std::int32_t i = 0; i < samples_count; ++i)
            for (int c = 0; c < 3; ++c) output_data[output_offset + 3 * i + c] = data[offset + 4 * i + 2 - c];
        // The result is the number of bytes written, not of pixels.
        return samples_count * 3;
    }
};

}  // namespace

TEST(RawData, CustomConvertersDefaultsAndPartialLoads) {
    PixelColors colors;
    const Raster r = two_pixels();
    RawDataSettings custom = settings_of(PixelDataFormat::rgb_24_bpp_png());
    custom.dithering_method = DitheringMethods::CustomConverter;
    custom.custom_color_converter = std::make_shared<ReverseConverter>();
    EXPECT_EQ(load_raw(r, Rectangle(0, 0, 2, 1), custom, colors), (Bytes{10, 20, 30, 255, 128, 0}));

    // Transparent black: zeros, or the palette's index of it.
    EXPECT_EQ(default_raw(Rectangle(-3, 7, 2, 2), settings_of(PixelDataFormat::rgba_32_bpp())), Bytes(16, 0));
    // Transparent black is entry 1 of this palette, so three 4-bit pixels pack as 0x11 and 0x10,
    // where the last half byte is unused and stays zero.
    EXPECT_EQ(default_raw(Rectangle(0, 0, 3, 1), settings_of(PixelDataFormat::rgb_indexed_4_bpp(), {kWhite, 0},
                                                             DitheringMethods::PaletteIgnore)),
              (Bytes{0x11, 0x10}));
    EXPECT_THROW(default_raw(Rectangle(0, 0, -1, 1), settings_of(PixelDataFormat::grayscale())),
                 ArgumentOutOfRangeException);
    // More pixels than an image holds, or more bytes than an array holds,
    // is refused before anything is allocated.
    EXPECT_THROW(default_raw(Rectangle(0, 0, 100000, 100000), settings_of(PixelDataFormat::grayscale())),
                 ArgumentOutOfRangeException);
    // The pixel count fits in 32 bits here, but a single line of 8-byte pixels does not.
    EXPECT_THROW(default_raw(Rectangle(0, 0, INT32_MAX, 1), settings_of(PixelDataFormat::rgba_64_bpp())),
                 ArgumentOutOfRangeException);
    // 2^30 pixels and a line of 2^18 bytes are both within range; only the total of 2^33 bytes is
    // too large, which is why the error is a different one.
    EXPECT_THROW(default_raw(Rectangle(0, 0, 1 << 15, 1 << 15), settings_of(PixelDataFormat::rgba_64_bpp())),
                 OutOfMemoryException);

    Raster big(1500, 800, PixelFormat::rgba8());
    // A mark in the very last pixel shows whether the final band arrives in its place, since the
    // rest of the raster is zero.
    big.row(799)[1499 * 4] = 9;
    const RawDataSettings s = settings_of(PixelDataFormat::rgb_24_bpp_png());
    RawDataCollector collector(Rectangle(0, 0, 1500, 800), s);
    load_partial_raw(big, Rectangle(0, 0, 1500, 800), s, colors, &collector);
    // 1500 * 800 is 1,200,000 pixels, which takes two bands.
    EXPECT_EQ(collector.parts(), 2);
    EXPECT_EQ(collector.data(), load_raw(big, Rectangle(0, 0, 1500, 800), s, colors));
    EXPECT_THROW(load_partial_raw(big, Rectangle(0, 0, 1, 1), s, colors, nullptr), ArgumentNullException);
    RawDataCollector defaults(Rectangle(0, 0, 2, 1), s);
    load_default_raw(Rectangle(0, 0, 2, 1), s, &defaults);
    EXPECT_EQ(defaults.data(), Bytes(6, 0));
}

TEST(RawData, RasterFormatsHaveTheirOwnRawFormat) {
    EXPECT_TRUE(raw_format_of(PixelFormat::rgba8())->equals(*PixelDataFormat::rgba_32_bpp()));
    EXPECT_TRUE(raw_format_of({ColorModel::CMYK, false, SampleType::UInt8})->equals(*PixelDataFormat::cmyk()));
    EXPECT_TRUE(
        raw_format_of({ColorModel::Gray, false, SampleType::UInt16})->equals(*PixelDataFormat::get_grayscale(16)));
    const RawDataSettings s = raw_settings_of(Raster(5, 1, {ColorModel::RGB, false, SampleType::UInt8}));
    // Five pixels of three bytes: the line size is filled in explicitly and without padding.
    EXPECT_EQ(s.line_size, 15);
    EXPECT_TRUE(s.pixel_data_format->equals(*PixelDataFormat::rgb_24_bpp()));
}

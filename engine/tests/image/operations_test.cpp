/*
 * Runs image operations such as crop, resize, dither and rotate on small synthetic rasters and
 * checks size, colours and alpha afterwards. The editing operations change the RasterImage they
 * are given, so a test that needs the earlier pixels takes them into a Raster before the call.
 * Crops are compared sample by sample with the plain raster crop, while resizing and dithering are
 * judged by the colours that remain. The tests share palette_of but no state.
 */
#include "../formats/tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/operations.hpp"

#include <cmath>
#include <cstring>
#include <set>

using namespace vemora::engine;
using namespace vemora::engine::image;

namespace {

// Entries are signed 32-bit ARGB with alpha in the top byte, so opaque colours are negative:
// -65536 is 0xFFFF0000, opaque red, and -16711936 is 0xFF00FF00, opaque green.
std::shared_ptr<drawing::ColorPalette> palette_of(std::vector<std::int32_t> argb) {
    return std::make_shared<drawing::ColorPalette>(
        drawing::ArrayArg<std::int32_t>(std::span<const std::int32_t>(argb)));
}

TEST(ImageOperations, ArgbValues) {
    EXPECT_EQ(rgba_of_argb(-16777216), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgba_of_argb(0x7F102030), (Rgba{0x10, 0x20, 0x30, 0x7F}));
    EXPECT_EQ(rgba_of_argb(-1), (Rgba{255, 255, 255, 255}));
}

// A refused argument or rectangle changes nothing.
TEST(ImageOperations, FailuresLeaveTheImageAsItWas) {
    RasterImage image(test::sample_image(20, 10, PixelFormat::rgba8()));
    const Raster before = image.pixels();
    EXPECT_THROW(adjust_contrast(image, 200), ArgumentOutOfRangeException);
    EXPECT_THROW(adjust_gamma(image, 1, 0, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(binarize_bradley(image, -0.5), ArgumentOutOfRangeException);
    // The right edge would fall at 15 + 10 = 25 on an image 20 wide. The margins below fail
    // likewise: 12 + 12 is more than the width.
    EXPECT_THROW(crop(image, drawing::Rectangle(15, 0, 10, 10)), ArgumentOutOfRangeException);
    EXPECT_THROW(crop(image, 12, 12, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(dither(image, static_cast<imaging::DitheringMethod>(7), 1), ArgumentException);
    EXPECT_THROW(dither(image, imaging::DitheringMethod::ThresholdDithering, 9), ArgumentOutOfRangeException);
    // Writing equal values back would pass the sample comparison, so the modified flag is checked
    // as well.
    EXPECT_FALSE(image.pixels_modified());
    EXPECT_EQ(test::differing_samples(image.pixels(), before), 0u);
}

TEST(ImageOperations, CropBothWays) {
    RasterImage image(test::sample_image(20, 10, PixelFormat::rgba8()));
    const Raster before = image.pixels();
    crop(image, 2, 3, 1, 4);  // left, right, top, bottom
    EXPECT_EQ(image.width(), 15);
    EXPECT_EQ(image.height(), 5);
    EXPECT_EQ(test::differing_samples(image.pixels(), imaging::crop(before, 2, 1, 15, 5)), 0u);
    crop(image, drawing::Rectangle(1, 1, 4, 3));
    // The second rectangle counts from the image already cropped: 2 + 1 = 3 across and 1 + 1 = 2
    // down in the first one.
    EXPECT_EQ(test::differing_samples(image.pixels(), imaging::crop(before, 3, 2, 4, 3)), 0u);
}

TEST(ImageOperations, PaletteImagesResizeBackToTheirEntries) {
    // Four 3 x 3 quadrants give exactly four colours, the number set in entries_count.
    Raster src(6, 6, PixelFormat::rgba8());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            std::uint8_t* p = src.row(y) + x * 4;
            p[0] = x < 3 ? 255 : 0, p[1] = y < 3 ? 255 : 0, p[2] = 40, p[3] = 255;
        }
    imaging::ResizeSettings settings;
    settings.mode = imaging::ResizeType::BilinearResample;
    settings.entries_count = 4;
    // The braces matter: with parentheses this would declare a function. This image has no palette
    // and shows that the same settings alone let blending add colours.
    RasterImage plain{Raster(src)};
    resize(plain, 17, 13, settings);
    EXPECT_GT(test::distinct_colors(plain.pixels()), 4u);
    RasterImage indexed{Raster(src)};
    indexed.set_palette(palette_of({-65536, -16711936}), false);
    Image& base = indexed;  // as the base image's resize hands it over
    resize(base, 17, 13, settings);
    EXPECT_EQ(indexed.width(), 17);
    EXPECT_EQ(indexed.height(), 13);
    EXPECT_LE(test::distinct_colors(indexed.pixels()), 4u);
}

TEST(ImageOperations, DitherOntoAPalette) {
    RasterImage image(test::smooth_image(30, 20, PixelFormat::rgba8()));
    auto palette = palette_of({-16777216, -1, -65536});  // black, white, red
    dither(image, imaging::DitheringMethod::FloydSteinbergDithering, 8, palette.get());
    const Raster& px = image.pixels();
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x) {
            const std::uint8_t* p = px.row(y) + x * 4;
            const bool black = !p[0] && !p[1] && !p[2], white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            // The match is exact, with no tolerance: a pixel between two entries fails.
            EXPECT_TRUE(black || white || (p[0] == 255 && !p[1] && !p[2])) << x << "," << y;
        }
    EXPECT_THROW(dither(image, imaging::DitheringMethod::ThresholdDithering, 1, palette_of({}).get()),
                 ArgumentException);
}

TEST(ImageOperations, RotationDefaults) {
    RasterImage image(Raster(40, 20, test::kRgb8));
    rotate(image, 90);
    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.height(), 40);
    EXPECT_FALSE(image.has_alpha());  // a quarter turn uncovers nothing
    rotate(image, 45);
    EXPECT_TRUE(image.has_alpha());  // the new corners are transparent
    // The raster now has four bytes a pixel, so byte 3 is the top left pixel's alpha.
    EXPECT_EQ(image.pixels().row(0)[3], 0);
    RasterImage page(Raster(60, 40, test::kGray8));
    normalize_angle(page);  // nothing to straighten: a blank page stays as it is
    EXPECT_EQ(page.width(), 60);
    EXPECT_EQ(page.pixel_format(), test::kGray8);
    EXPECT_EQ(skew_angle(page), 0.0f);
}

}  // namespace

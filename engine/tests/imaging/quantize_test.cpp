/*
 * Checks palette building, remapping to palette indices, and dithering down to a bit count. Images
 * with few colours must survive exactly, while images with many are judged by looking the indices
 * up again and measuring the distance to the source. The remaining tests pin edge cases: a very
 * uneven colour distribution, transparency, and limits on the bit count.
 */
#include "../formats/tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <set>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

TEST(Quantize, FewColoursAreKeptExactly) {
    Raster r(10, 10, PixelFormat::rgba8());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* p = r.row(y) + x * 4;
            // Red takes ten values and green ten, giving 100 distinct colours that fit the 256
            // allowed. The greens are only 3 apart, so merging near neighbours would be caught.
            p[0] = static_cast<std::uint8_t>(x * 20), p[1] = static_cast<std::uint8_t>(y * 3), p[2] = 7, p[3] = 255;
        }
    // With an exact entry for each pixel there is no error to diffuse, so dithering must change
    // nothing.
    IndexedImage q = quantize(r, 256, DitheringMethod::FloydSteinbergDithering);
    EXPECT_EQ(q.palette.size(), 100u);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const Rgba& c = q.palette[q.indices[static_cast<std::size_t>(y * 10 + x)]];
            EXPECT_EQ(c, (Rgba{std::uint8_t(x * 20), std::uint8_t(y * 3), 7, 255}));
        }
}

// A photo-like image reduced to 256 colours stays close to the source, and
// error diffusion keeps the local mean (a blurred comparison) closer still.
TEST(Quantize, MedianCutApproximatesManyColours) {
    Raster src = test::sample_image(200, 150, PixelFormat::rgba8());
    // Alpha is forced opaque so that the palette and the score depend on colour alone.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) src.row(y)[x * 4 + 3] = 255;
    for (auto method : {ColorQuantizationMethod::None, ColorQuantizationMethod::Popularity}) {
        auto palette = build_palette(src, 256, method);
        EXPECT_LE(palette.size(), 256u);
        for (auto dithering : {DitheringMethod::ThresholdDithering, DitheringMethod::FloydSteinbergDithering}) {
            IndexedImage q = remap(src, palette, dithering);
            Raster back(src.width(), src.height(), PixelFormat::rgba8());
            for (std::size_t i = 0; i < q.indices.size(); ++i) {
                const Rgba& c = q.palette[q.indices[i]];
                // Indices are row-major without padding, so index i belongs to the four bytes at i
                // * 4.
                std::uint8_t* p = back.bytes().data() + i * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
            double db = test::psnr(back, src);
            // Popularity gets the lower bar, 15 dB against 28, since it may leave rarer colours
            // without a close entry.
            EXPECT_GT(db, method == ColorQuantizationMethod::None ? 28.0 : 15.0)
                << int(method) << " " << int(dithering);
        }
    }
}

// A box whose heaviest colour sorts last splits with that colour alone in
// its second half; an empty half used to divide by its zero count.
TEST(Quantize, MedianCutSplitsWhenTheLastColourOutweighsTheRest) {
    Raster src(12, 10, PixelFormat::rgba8());
    for (int i = 0; i < 120; ++i) {
        std::uint8_t* p = src.bytes().data() + i * 4;
        // Two light pixels of distinct bins, then 118 of one dark red.
        std::uint8_t red = i == 0 ? 8 : i == 1 ? 40 : 250;
        p[0] = red, p[1] = 0, p[2] = 0, p[3] = 255;
    }
    // Two entries allow one split. Of 120 pixels the halfway count, 60, is reached only inside the
    // last colour, so the cut has to be placed before it.
    auto palette = build_palette(src, 2, ColorQuantizationMethod::None);
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_EQ(palette[1], (Rgba{250, 0, 0, 255}));
    EXPECT_EQ(palette[0].g, 0);
    // Any blend of the reds 8 and 40 stays below 41; a share of the 250 pixels would push it
    // higher.
    EXPECT_LT(palette[0].r, 41);
}

TEST(Quantize, TransparencyGetsOneEntry) {
    Raster src = test::sample_image(64, 64, PixelFormat::rgba8());
    auto palette = build_palette(src, 16, ColorQuantizationMethod::None, /*binary_alpha=*/true);
    EXPECT_LE(palette.size(), 16u);
    int transparent = 0;
    for (const Rgba& c : palette) {
        EXPECT_TRUE(c.a == 0 || c.a == 255);
        // The comparison adds 1 for each fully transparent entry.
        transparent += c.a == 0;
    }
    EXPECT_EQ(transparent, 1);
}

TEST(Quantize, DitherReducesToTheBitCount) {
    Raster src = test::sample_image(50, 40, PixelFormat::rgba8());
    Raster out = dither(src, DitheringMethod::FloydSteinbergDithering, 2);
    std::set<std::uint32_t> colors;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const std::uint8_t* p = out.row(y) + x * 4;
            // Packing three channels into one key counts distinct colours, with alpha left out; 2
            // bits allow at most 4.
            colors.insert(p[0] | p[1] << 8 | p[2] << 16);
        }
    EXPECT_LE(colors.size(), 4u);
    auto bw = gray_palette(1);
    Raster mono = dither(src, DitheringMethod::ThresholdDithering, 1, &bw);
    for (int x = 0; x < mono.width(); ++x) EXPECT_TRUE(mono.row(0)[x * 4] == 0 || mono.row(0)[x * 4] == 255);
    // Nine bits is one more than an 8-bit index can address.
    EXPECT_THROW(dither(src, DitheringMethod::ThresholdDithering, 9), ArgumentOutOfRangeException);
}

}  // namespace

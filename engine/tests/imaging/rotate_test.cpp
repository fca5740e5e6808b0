#include "../formats/tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/geometry.hpp"

#include <cmath>
#include <cstring>
#include <set>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

// Quarter turns by the general path move every sample exactly, also the
// colour of fully transparent pixels.
TEST(Rotate, QuarterTurnsEqualRotateFlip) {
    const Raster src = test::sample_image(13, 7, PixelFormat::rgba16(), 3);
    struct Case {
        float angle;
        RotateFlipType same;
    };
    const Case cases[] = {
        {0, RotateFlipType::RotateNoneFlipNone},    {90, RotateFlipType::Rotate90FlipNone},
        {180, RotateFlipType::Rotate180FlipNone},   {270, RotateFlipType::Rotate270FlipNone},
        {-90, RotateFlipType::Rotate270FlipNone},   {450, RotateFlipType::Rotate90FlipNone},
        {-360, RotateFlipType::RotateNoneFlipNone},
    };
    for (const Case& c : cases)
        for (bool grow : {true, false}) {
            if (!grow && static_cast<int>(c.same) % 2) continue;  // a 13x7 canvas cannot hold it turned
            Raster turned = rotate(src, c.angle, grow, Rgba{1, 2, 3, 255});
            Raster expected = rotate_flip(src, c.same);
            ASSERT_EQ(turned.width(), expected.width()) << c.angle;
            ASSERT_EQ(turned.height(), expected.height()) << c.angle;
            EXPECT_EQ(turned.format(), src.format());
            EXPECT_EQ(test::differing_samples(turned, expected), 0u) << c.angle << " grow " << grow;
        }
}

TEST(Rotate, CanvasAndBackground) {
    Raster src(100, 50, test::kRgb8);
    for (int y = 0; y < 50; ++y) std::memset(src.row(y), 200, 300);
    Raster grown = rotate(src, 45, true, Rgba{0, 0, 255, 255});
    EXPECT_EQ(grown.width(), 107);  // ceil(150 / sqrt 2)
    EXPECT_EQ(grown.height(), 107);
    EXPECT_EQ(grown.format(), test::kRgb8);
    const std::uint8_t* corner = grown.row(0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
    const std::uint8_t* centre = grown.row(53) + 53 * 3;
    EXPECT_EQ(centre[0], 200);
    EXPECT_EQ(centre[2], 200);
    // Keeping the canvas cuts the corners; a transparent background needs alpha.
    Raster kept = rotate(src, 30, false, Rgba{0, 0, 0, 0});
    EXPECT_EQ(kept.width(), 100);
    EXPECT_EQ(kept.height(), 50);
    EXPECT_EQ(kept.format(), PixelFormat::rgba8());
    EXPECT_EQ(kept.row(0)[3], 0);
    EXPECT_EQ(kept.row(25)[50 * 4 + 3], 255);
    // Ink and Lab images take the background through the colour module.
    Raster ink(20, 10, test::kCmyk8);
    for (int y = 0; y < 10; ++y) std::memset(ink.row(y), 200, 80);
    Raster turned = rotate(ink, 30, true, Rgba{255, 255, 255, 255});
    EXPECT_EQ(turned.format(), test::kCmyk8);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(turned.row(0)[c], 0) << c;  // white paper: no ink
    Raster lab = rotate(Raster(20, 10, test::kLab8), 30, true, Rgba{255, 255, 255, 255});
    EXPECT_EQ(lab.row(0)[0], 255);  // L = 100
    EXPECT_NEAR(lab.row(0)[1], 128, 1);
    // A grey image on a coloured background turns RGB.
    Raster gray(10, 10, test::kGray8);
    EXPECT_EQ(rotate(gray, 10, true, Rgba{255, 0, 0, 255}).format(), test::kRgb8);
    EXPECT_THROW(rotate(gray, std::nanf(""), true, Rgba{}), ArgumentOutOfRangeException);
}

// An edge between two flat halves, turned half a pixel's worth: bilinear
// sampling gives the mean of both sides on the edge and keeps the flats.
TEST(Rotate, BilinearAcrossAnEdgeAndStraightAlpha) {
    Raster src(40, 40, PixelFormat::rgba8());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = src.row(y) + x * 4;
            // Right half: transparent with a loud colour that must not bleed.
            if (x < 20)
                p[0] = 100, p[1] = 100, p[2] = 100, p[3] = 255;
            else
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
        }
    Raster r = rotate(src, 5, false, Rgba{0, 0, 0, 0});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t* p = r.row(y) + x * 4;
            if (p[3] > 0) {
                EXPECT_EQ(p[0], 100) << x << "," << y;
                EXPECT_EQ(p[1], 100) << x << "," << y;
            }
        }
}

TEST(Rotate, TurningBackRestoresASmoothImage) {
    const Raster src = test::smooth_image(60, 40, test::kRgb8);
    Raster there = rotate(src, 17.5f, true, Rgba{0, 0, 0, 255});
    Raster back = rotate(there, -17.5f, false, Rgba{0, 0, 0, 255});
    // The middle of the twice turned canvas is the original middle.
    const int ox = (back.width() - 60) / 2, oy = (back.height() - 40) / 2;
    Raster middle = crop(back, ox + 10, oy + 10, 40, 20);
    EXPECT_GT(test::psnr(middle, crop(src, 10, 10, 40, 20)), 30.0);
}

// Lines of "words" drawn straight in a page turned clockwise by `angle`.
Raster text_page(double angle, int w = 640, int h = 480) {
    Raster page(w, h, test::kGray8);
    const double r = angle * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const double u = dx * c + dy * s + w / 2.0, v = -dx * s + dy * c + h / 2.0;
            const bool inside = u > 60 && u < w - 60 && v > 60 && v < h - 60;
            const int line = static_cast<int>(v) % 28, column = static_cast<int>(u * 7) % 300;
            const bool ink = inside && line < 9 && column < 230 && static_cast<int>(u / 43) % 5 != 3;
            page.row(y)[x] = ink ? 20 : 235;
        }
    return page;
}

TEST(Deskew, FindsTheAngleOfTextLines) {
    for (double angle : {0.0, 3.0, -7.5, 12.3, -0.6}) {
        const Raster page = text_page(angle);
        EXPECT_NEAR(get_skew_angle(page), angle, 0.2) << angle;
        const Raster level = normalize_angle(page, false, Rgba{255, 255, 255, 255});
        EXPECT_NEAR(get_skew_angle(level), 0.0, 0.2) << angle;
    }
    Raster blank(50, 30, test::kGray8);
    EXPECT_EQ(get_skew_angle(blank), 0.0f);
    // A page larger than the search works on is averaged down first.
    EXPECT_NEAR(get_skew_angle(text_page(2.5, 4500, 1100)), 2.5, 0.2);
}

TEST(ResizeSettings, RectangularSmoothingPasses) {
    Raster dot(5, 5, test::kGray8);
    dot.row(2)[2] = 255;
    ResizeSettings small;
    small.mode = ResizeType::NearestNeighbourResample;
    small.filter_type = ImageFilterType::SmallRectangular;
    Raster s = resize(dot, 5, 5, small);
    EXPECT_EQ(s.row(2)[2], 28);  // 255 / 9
    EXPECT_EQ(s.row(1)[3], 28);
    EXPECT_EQ(s.row(0)[2], 0);
    ResizeSettings big = small;
    big.filter_type = ImageFilterType::BigRectangular;
    Raster b = resize(dot, 5, 5, big);
    EXPECT_EQ(b.row(2)[2], 10);  // 255 / 25
    EXPECT_EQ(b.row(0)[0], 28);  // the corner's window is clipped to 3 by 3
    EXPECT_EQ(b.row(1)[1], 16);  // 4 by 4
    ResizeSettings none = small;
    none.filter_type = ImageFilterType::None;
    EXPECT_EQ(test::differing_samples(resize(dot, 5, 5, none), dot), 0u);
}

TEST(ResizeSettings, PaletteImagesComeBackToTheirColourCount) {
    Raster src(8, 8, PixelFormat::rgba8());
    const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {250, 250, 250, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgba& c = colours[(x / 4) + 2 * (y / 4)];
            std::uint8_t* p = src.row(y) + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    ResizeSettings settings;
    settings.mode = ResizeType::BilinearResample;
    settings.entries_count = 4;
    EXPECT_GT(test::distinct_colors(resize(src, 21, 21, settings)), 4u);
    EXPECT_LE(test::distinct_colors(resize(src, 21, 21, settings, true)), 4u);
    settings.entries_count = 0;
    EXPECT_THROW(resize(src, 21, 21, settings, true), ArgumentOutOfRangeException);
}

}  // namespace

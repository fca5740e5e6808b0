/*
 * Runs the filters through apply_filter on small rasters and compares the outcome with a slow
 * reference, with numbers worked by hand, or with a bound on the remaining error. The usual path
 * is a source raster from a seeded generator, a copy filtered in place, and a comparison with the
 * untouched source or a separately computed expectation. Medians are held to exact bytes, while
 * the restoring filters must gain a set number of decibels over the blurred image. The last two
 * tests go below the filters, to the box passes and the feather blur that work on plain float
 * planes. Nothing is shared between tests but the constants and helpers at the top.
 */
#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/imaging/feather.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

constexpr PixelFormat kGray8{ColorModel::Gray, false, SampleType::UInt8};
constexpr PixelFormat kGray16{ColorModel::Gray, false, SampleType::UInt16};

// Takes the samples row after row, so v needs at least w * h entries; pixel (x, y) comes from v[y
// * w + x]. Values are cut to 8 bits, so they should stay within 0 to 255.
Raster gray(int w, int h, const std::vector<int>& v) {
    Raster r(w, h, kGray8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.row(y)[x] = static_cast<std::uint8_t>(v[static_cast<std::size_t>(y * w + x)]);
    return r;
}

// Fills all bytes, alpha included, from the low 8 bits of successive generator outputs. The
// standard fixes the sequence of mt19937 for a given seed, so a failure repeats with the same
// pixels.
Raster noise(int w, int h, PixelFormat f, unsigned seed) {
    Raster r(w, h, f);
    std::mt19937 rng(seed);
    for (auto& b : r.bytes()) b = static_cast<std::uint8_t>(rng());
    return r;
}

// Indexes bytes, so x is a pixel position for rasters of one 8-bit channel alone. Returning int
// lets tests compare with signed arithmetic.
int at(const Raster& r, int x, int y) {
    return r.row(y)[x];
}

// The median of each 8-bit sample's window, by sorting: the reference.
Raster median_by_sorting(const Raster& r, int size) {
    // The copy gives the output its size and format, while the windows read from r; reading from
    // out would feed medians already written into later windows.
    Raster out = r;
    const int rad = size / 2, n = r.format().channels();
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            for (int c = 0; c < n; ++c) {
                // Gathers size * size samples of one channel. Coordinates are clamped, so at x = 0
                // with rad = 2 the offsets -2, -1 and 0 all read column 0, and an edge sample
                // counts several times.
                std::vector<int> v;
                for (int j = -rad; j <= rad; ++j)
                    for (int i = -rad; i <= rad; ++i)
                        v.push_back(
                            r.row(std::clamp(y + j, 0, r.height() - 1))[std::clamp(x + i, 0, r.width() - 1) * n + c]);
                // For an odd size the count is odd and the middle is unique: size 5 gives 25
                // samples and index 12, with twelve at or below it and twelve at or above.
                std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
                out.row(y)[x * n + c] = static_cast<std::uint8_t>(v[v.size() / 2]);
            }
    return out;
}

// Peak signal-to-noise ratio in decibels over all bytes, for two rasters of the same size and
// 8-bit samples. A mean squared error of 25 gives 10 * log10(65025 / 25), about 34.2; a higher
// result means a closer match.
double psnr(const Raster& a, const Raster& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.bytes().size(); ++i) {
        const double d = a.bytes()[i] - b.bytes()[i];
        se += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(a.bytes().size())));
}

}  // namespace

TEST(Filters, MedianMatchesSortingAtEverySize) {
    const Raster src = noise(37, 23, PixelFormat::rgba8(), 7);
    // Size 1 has to return the image unchanged. Size 31 is taller than the 23 rows, so a window in
    // the middle row runs past the top and the bottom at once.
    for (int size : {1, 3, 5, 15, 31}) {
        SCOPED_TRACE(size);
        Raster r = src;
        apply_filter(r, {0, 0, r.width(), r.height()}, MedianFilter{size});
        const Raster want = median_by_sorting(src, size);
        EXPECT_TRUE(std::equal(r.bytes().begin(), r.bytes().end(), want.bytes().begin()));
    }
}

// The median of each window of a deep raster's samples, by sorting each
// window on its own; beyond the edges the edge samples repeat. `less` is the
// order of the values.
template <class T, class Less = std::less<T>>
Raster deep_median_by_sorting(const Raster& r, int size, Less less = {}) {
    Raster out = r;
    const int rad = size / 2, n = r.format().channels();
    std::vector<T> v;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            for (int c = 0; c < n; ++c) {
                v.clear();
                for (int j = -rad; j <= rad; ++j)
                    for (int i = -rad; i <= rad; ++i)
                        v.push_back(r.row_as<T>(
                            std::clamp(y + j, 0, r.height() - 1))[std::clamp(x + i, 0, r.width() - 1) * n + c]);
                // The order has to be a strict weak one, which NaN would break with the default
                // less; the callers' samples hold none. A full sort of the window is slow but
                // leaves little room for error in a reference.
                std::sort(v.begin(), v.end(), less);
                out.row_as<T>(y)[x * n + c] = v[v.size() / 2];
            }
    return out;
}

// Noise of 16-bit samples: spread over the whole range, or in a few clusters
// of close values (ties, and medians that move between and within the
// histograms' coarse bins).
Raster deep_noise(int w, int h, PixelFormat f, unsigned seed, bool clustered) {
    Raster r(w, h, f);
    std::mt19937 rng(seed);
    // All samples are written through the pointer to row 0, which relies on the rows following one
    // another without padding.
    const int n = w * h * f.channels();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t u = rng();
        // Clustered values lie in 0..299 above 0, 9000, 18000 or 27000, so many are equal or
        // close. Spread ones take the low 16 bits. As floats, spread values run from about -2.0 to
        // 4.55 and clustered ones from about -2.0 to 0.73.
        const int v = clustered ? static_cast<int>((u % 4) * 9000 + (u >> 8) % 300) : static_cast<int>(u & 0xFFFF);
        if (f.type == SampleType::UInt16)
            r.row_as<std::uint16_t>(0)[i] = static_cast<std::uint16_t>(v);
        else
            r.row_as<float>(0)[i] = (v - 20000) / 9999.0f;  // beyond full scale on both sides
    }
    return r;
}

bool same_bits(const Raster& a, const Raster& b) {
    // Sizes are compared first so that the three-iterator equal cannot run past the end of b.
    // Comparing bytes also tells -0 from +0, which comparing floats with == would not.
    return a.bytes().size() == b.bytes().size() && std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin());
}

TEST(Filters, DeepMedianMatchesSortingAtEverySize) {
    // Two channels, so the windows must step by whole pixels and keep grey and alpha apart; the
    // reference takes the median of alpha just as it does of grey.
    const PixelFormat gray_a16{ColorModel::Gray, true, SampleType::UInt16};
    const PixelFormat rgb_f{ColorModel::RGB, false, SampleType::Float32};
    // Wider than a strip of columns and taller than a run of rows, so
    // regions meet inside the image.
    for (bool clustered : {false, true})
        for (int size : {1, 3, 5, 15, 31}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (clustered ? " clustered" : " spread"));
            // The seed changes with the size, so different window sizes do not all meet the same
            // pattern of ties.
            const Raster src16 = deep_noise(150, 140, gray_a16, 11 + size, clustered);
            Raster r = src16;
            apply_filter(r, {0, 0, r.width(), r.height()}, MedianFilter{size});
            EXPECT_TRUE(same_bits(r, deep_median_by_sorting<std::uint16_t>(src16, size)));
            const Raster srcf = deep_noise(140, 60, rgb_f, 5 + size, clustered);
            Raster f = srcf;
            apply_filter(f, {0, 0, f.width(), f.height()}, MedianFilter{size});
            EXPECT_TRUE(same_bits(f, deep_median_by_sorting<float>(srcf, size)));
        }
}

TEST(Filters, FloatMedianAcrossTilesAndSpecialValues) {
    // Taller and wider than one tile of ranks at size 3.
    Raster src = deep_noise(300, 520, {ColorModel::Gray, false, SampleType::Float32}, 3, true);
    const float specials[] = {
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -0.0f, 0.0f, 1e30f, -1e-30f};
    // Replaces every seventh sample, going through the six specials in turn: sample 0 becomes
    // +infinity, sample 7 -infinity, sample 14 -0, and sample 42 +infinity again. NaN is left out
    // because it has no place in the order.
    for (int i = 0; i < 300 * 520; i += 7) src.row_as<float>(0)[i] = specials[(i / 7) % 6];
    Raster r = src;
    apply_filter(r, {0, 0, r.width(), r.height()}, MedianFilter{3});
    // -0 orders below +0.
    auto less = [](float a, float b) { return a < b || (a == 0 && b == 0 && std::signbit(a) && !std::signbit(b)); };
    // With a plain < the two zeros would tie and either could end up in the middle of the sorted
    // window. The comparison is by bits, so the reference needs an order that settles which one is
    // the median.
    EXPECT_TRUE(same_bits(r, deep_median_by_sorting<float>(src, 3, less)));
}

TEST(Filters, DeepMedianBeyondTheHistogramsAndInsideAnArea) {
    // Sizes past what the histograms count select per window, with the same
    // results.
    for (SampleType t : {SampleType::UInt16, SampleType::Float32}) {
        const PixelFormat f{ColorModel::Gray, false, t};
        // These windows are far larger than the 14 x 11 raster, so most of their samples are
        // repeated edges. At size 257 a window counts 66049 samples, more than a 16-bit counter
        // can hold.
        for (int size : {129, 131, 257}) {
            SCOPED_TRACE(size);
            const Raster src = deep_noise(14, 11, f, 2, false);
            Raster r = src;
            apply_filter(r, {0, 0, r.width(), r.height()}, MedianFilter{size});
            EXPECT_TRUE(t == SampleType::UInt16 ? same_bits(r, deep_median_by_sorting<std::uint16_t>(src, size))
                                                : same_bits(r, deep_median_by_sorting<float>(src, size)));
        }
        // An area gives inside what the whole image gives there, and
        // leaves the rest.
        const Raster src = deep_noise(90, 40, f, 9, false);
        // Both start from the same pixels, so a difference inside the area can come only from how
        // the area limits the work, for instance from repeating the area's border where the real
        // neighbours should be read.
        Raster whole = src, part = src;
        apply_filter(whole, {0, 0, 90, 40}, MedianFilter{7});
        apply_filter(part, {20, 5, 61, 30}, MedianFilter{7});
        const std::size_t s = sample_size(t);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 90; ++x) {
                // An area is given as x, y, width and height, and its far ends are exclusive: 20 +
                // 61 = 81 and 5 + 30 = 35. The format has one channel, so x * s is the byte offset
                // of a pixel.
                const bool inside = x >= 20 && x < 81 && y >= 5 && y < 35;
                const Raster& want = inside ? whole : src;
                ASSERT_EQ(std::memcmp(part.row(y) + x * s, want.row(y) + x * s, s), 0) << x << "," << y;
            }
    }
}

TEST(Filters, MedianOfDeepSamplesRemovesAnOutlier) {
    Raster r(3, 3, kGray16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) r.row_as<std::uint16_t>(y)[x] = 1000;
    r.row_as<std::uint16_t>(1)[1] = 65535;
    // The centre window holds eight samples of 1000 and one of 65535; the fifth in order is 1000.
    // A mean would have given about 8170.
    apply_filter(r, {0, 0, 3, 3}, MedianFilter{3});
    EXPECT_EQ(r.row_as<std::uint16_t>(1)[1], 1000);
}

TEST(Filters, BoxMeansOfAKnownImage) {
    // A single bright pixel spreads into a 3 x 3 mean of 9 / 9 levels.
    Raster r = gray(5, 5, std::vector<int>(25, 0));
    r.row(2)[2] = 90;
    apply_filter(r, {0, 0, 5, 5}, BoxFilter{3});
    // The nine pixels whose window contains the centre get 90 / 9 = 10. At the borders the
    // repeated samples are zeros, so the rest stays 0.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(r, x, y), (std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1) ? 10 : 0);
}

TEST(Filters, KernelWithFactorAndBias) {
    Raster r = gray(3, 1, {10, 20, 30});
    KernelFilter k;
    // The first weight belongs to the left neighbour. The middle pixel gives 2 * (10 - 30) + 100 =
    // 60; a kernel applied mirrored would give 140 instead. The bias also keeps the negative
    // differences within 8 bits.
    k.width = 3, k.height = 1, k.weights = {1, 0, -1}, k.factor = 2, k.bias = 100;
    apply_filter(r, {0, 0, 3, 1}, k);
    // 2 * (left - right) + 100, the edges repeated.
    EXPECT_EQ(at(r, 0, 0), 2 * (10 - 20) + 100);
    EXPECT_EQ(at(r, 1, 0), 2 * (10 - 30) + 100);
    EXPECT_EQ(at(r, 2, 0), 2 * (20 - 30) + 100);
}

TEST(Filters, GaussianKernelIsNormalisedAndSymmetric) {
    // Radius 3 gives 2 * 3 + 1 = 7 weights with the centre at index 3, which is why k[0] pairs
    // with k[6] and k[4] is the nearest neighbour.
    const std::vector<float> k = gaussian_kernel(3, 1.0);
    ASSERT_EQ(k.size(), 7u);
    double sum = 0;
    for (float v : k) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(k[0], k[6]);
    // exp(-1/2) between the centre and its neighbour.
    EXPECT_NEAR(k[4] / k[3], std::exp(-0.5), 1e-6);
}

TEST(Filters, ATinySigmaKeepsThePixelsAsTheyAre) {
    // Its square is 0 in a double: the centre takes the whole weight.
    const std::vector<float> k = gaussian_kernel(2, 1e-300);
    // Dividing by that squared sigma would be 0 / 0 at the centre, and a NaN there would spread to
    // all weights through the normalising sum.
    EXPECT_EQ(k, (std::vector<float>{0, 0, 1, 0, 0}));
    const Raster src = noise(9, 5, PixelFormat::rgba8(), 5);
    Raster blurred = src;
    apply_filter(blurred, {0, 0, 9, 5}, GaussianBlurFilter{{}, 2, 1e-300});
    // All 36 bytes of a row must return, including the colours of pixels with a low alpha, where
    // weighting by alpha and dividing again could lose levels to rounding.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(blurred.row(y), src.row(y), 9 * 4), 0) << y;
}

TEST(Filters, TheAreaIsHonouredAndReadsItsSurroundings) {
    const Raster src = noise(40, 30, PixelFormat::rgba8(), 3);
    Raster whole = src, part = src;
    const GaussianBlurFilter blur{{}, 4, 2.0};
    apply_filter(whole, {0, 0, 40, 30}, blur);
    // The blur reaches 4 pixels and the area starts at (5, 7), so the pixels along its border need
    // samples that lie outside it. Those have to be the original ones, as in the run over the
    // whole image.
    apply_filter(part, {5, 7, 12, 9}, blur);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 17 && y >= 7 && y < 16;
            const Raster& want = inside ? whole : src;
            ASSERT_EQ(0, std::memcmp(part.row(y) + x * 4, want.row(y) + x * 4, 4)) << x << "," << y;
        }
}

TEST(Filters, SharpenOfAFlatImageKeepsIt) {
    Raster r = gray(6, 6, std::vector<int>(36, 77));
    // A flat image has no difference between neighbours to strengthen. Weights that did not add up
    // to 1, or edges treated as dark, would show as a departure from 77.
    apply_filter(r, {0, 0, 6, 6}, SharpenFilter{{}, 5, 1.5});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(at(r, x, y), 77);
}

TEST(Filters, BilateralKeepsAnEdgeAndSmoothsNoise) {
    // A step from about 40 to about 200 between columns 9 and 10, with noise of -3 to 3 on both
    // sides.
    std::vector<int> v(20 * 10);
    std::mt19937 rng(5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) v[static_cast<std::size_t>(y * 20 + x)] = (x < 10 ? 40 : 200) + int(rng() % 7) - 3;
    Raster r = gray(20, 10, v);
    apply_filter(r, {0, 0, 20, 10}, BilateralFilter{7, 1.0, 2.0, 30.0, 1.0});
    for (int y = 0; y < 10; ++y) {
        // Columns 9 and 10 touch the step. A plain mean over 7 columns would take three from the
        // bright side at x = 9 and give about 40 + 160 * 3 / 7, near 109, so the tolerance of 3
        // holds only if the far side counts for almost nothing.
        EXPECT_NEAR(at(r, 9, y), 40, 3);
        EXPECT_NEAR(at(r, 10, y), 200, 3);
    }
}

TEST(Filters, WienerRestoresAGaussianBlur) {
    // Bars of several widths, blurred, then restored.
    Raster sharp(64, 64, kGray8);
    // The bars widen by one pixel every 16 rows, from 3 at the top to 6 at the bottom, so the
    // filter has to restore several spatial frequencies at once.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) sharp.row(y)[x] = ((x / (3 + y / 16)) % 2) ? 220 : 30;
    Raster blurred = sharp;
    apply_filter(blurred, {0, 0, 64, 64}, GaussianBlurFilter{{}, 3, 1.0});
    Raster restored = blurred;
    GaussWienerFilter w;
    // Radius and smooth repeat those of the blur above, since the restoration inverts the blur
    // that these values describe.
    w.radius = 3, w.smooth = 1.0, w.snr = 10000;
    apply_filter(restored, {0, 0, 64, 64}, w);
    // Six decibels more means that the squared error falls to about a quarter, as 10^(-0.6) is
    // 0.25.
    EXPECT_GT(psnr(restored, sharp), psnr(blurred, sharp) + 6.0);
}

TEST(Filters, WienerRestoresAMotionBlur) {
    // Colour bars whose channels differ restore channel by channel; grey
    // ones restore through their luminance alone as well.
    for (bool luminance : {false, true}) {
        SCOPED_TRACE(luminance);
        // Without luminance the channel index shifts the pattern, so green is bright where red and
        // blue are dark. With it the three channels are equal, and a single restored channel can
        // stand for all.
        Raster sharp(64, 64, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    sharp.row(y)[x * 3 + c] = ((x / 3 + y / 5 + (luminance ? 0 : c)) % 2) ? 200 : 40;
        // A horizontal motion of 7 pixels: the mean of 7 along rows.
        Raster blurred = sharp;
        KernelFilter line;
        line.width = 7, line.height = 1, line.weights.assign(7, 1.0 / 7);
        apply_filter(blurred, {0, 0, 64, 64}, line);
        MotionWienerFilter m;
        // Length 7 at angle 0 describes the same horizontal line as the kernel above.
        m.length = 7, m.smooth = 0.3, m.angle = 0, m.snr = 1000, m.grayscale = luminance;
        Raster restored = blurred;
        apply_filter(restored, {0, 0, 64, 64}, m);
        EXPECT_GT(psnr(restored, sharp), psnr(blurred, sharp) + 6.0);
    }
}

TEST(Filters, OutOfRangeValuesAreRefusedBeforeAnyPixelChanges) {
    // The square of 46341 is 2147488281, just over the largest 32-bit int, 2147483647; the huge
    // radii would overflow in the same way when doubled for a width. The last entry has a radius
    // and smooth that are accepted elsewhere, so its refusal rests on the values in its inner
    // braces.
    const Filter bad[] = {
        MedianFilter{0},
        MedianFilter{-3},
        MedianFilter{46341},  // its square overflows 32 bits
        BoxFilter{0},
        BilateralFilter{0},
        BilateralFilter{5, -1.0},
        GaussianBlurFilter{{}, 0, 1.0},
        GaussianBlurFilter{{}, 3, 0.0},
        GaussianBlurFilter{{}, 3, -1.0},
        GaussianBlurFilter{{}, 3, std::nan("")},
        GaussianBlurFilter{{}, 1 << 30, 1.0},
        SharpenFilter{{}, 0, 1.0},
        SharpenFilter{{}, 3, 0.0},
        GaussWienerFilter{{}, 0, 1.0},
        GaussWienerFilter{{}, 3, 0.0},
        MotionWienerFilter{{}, 0, 1.0, 0.0},
        MotionWienerFilter{{}, 2147483647, 1.0, 0.0},
        GaussWienerFilter{{0.0, 1.0, false}, 3, 1.0},
    };
    for (const Filter& f : bad) {
        // The index names the kind of filter, not the entry, so several entries share one number
        // in the trace.
        SCOPED_TRACE(f.index());
        Raster r = gray(4, 4, std::vector<int>(16, 9));
        // One bright pixel on a flat ground is what a filter would alter first; a median of size 3
        // would turn it into 9. Finding 200 after the exception shows that the check came before
        // the work.
        r.row(1)[1] = 200;
        EXPECT_THROW(apply_filter(r, {0, 0, 4, 4}, f), ArgumentOutOfRangeException);
        EXPECT_EQ(at(r, 1, 1), 200);
    }
}

TEST(Filters, AreaOutsideTheRasterChangesNothing) {
    Raster r = noise(8, 8, kGray8, 1);
    const Raster before = r;
    // The first area lies wholly beyond the 8 x 8 raster and the second has no width. Both count
    // as nothing to do, not as errors, so no exception is expected.
    apply_filter(r, {20, 20, 5, 5}, MedianFilter{3});
    apply_filter(r, {0, 0, 0, 5}, MedianFilter{3});
    EXPECT_TRUE(std::equal(r.bytes().begin(), r.bytes().end(), before.bytes().begin()));
}

TEST(Filters, TransparentPixelsLendNoColour) {
    // A red opaque pixel beside transparent green ones: blurred, the
    // colour stays red wherever anything shows.
    Raster r(5, 1, PixelFormat::rgba8());
    for (int x = 0; x < 5; ++x) {
        std::uint8_t* p = r.row(0) + x * 4;
        p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
    }
    std::uint8_t* mid = r.row(0) + 8;
    mid[0] = 255, mid[1] = 0, mid[2] = 0, mid[3] = 255;
    // The window around pixels 1 to 3 holds the red pixel once, so alpha becomes 255 / 3 = 85.
    // Colour is weighted by alpha, which leaves pure red; a plain mean would have given red 85 and
    // green 170.
    apply_filter(r, {0, 0, 5, 1}, BoxFilter{3});
    // Pixels 0 and 4 see transparent neighbours alone and have no visible colour to check.
    for (int x = 1; x <= 3; ++x) {
        const std::uint8_t* p = r.row(0) + x * 4;
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[3], 85);
    }
}

TEST(BoxPass, LinesAndColumnsWeighWhatTheBoxCoversBeyondTheEnds) {
    // Each value is its neighbours' sum weighed as the pass says (a lead
    // taking more before it, or after it), over the pass's weight; beyond
    // the ends the end values held, or nothing. Down the columns, over rows
    // [from, to) of a plane read from a window of its rows, the same.
    const std::vector<float> values{1, 7, -2, 4, 0.5f, 9, 3, -6, 2};
    const BoxPass passes[] = {{1, 0, 0}, {1, 0.5, 1}, {2, 0.25, -1}, {0, 0.5, 1}, {3, 0.75, 0}};
    for (const BoxEnds ends : {BoxEnds::held, BoxEnds::zero})
        for (const BoxPass& b : passes)
            for (const int n : {1, 4, 9}) {
                SCOPED_TRACE(std::string(ends == BoxEnds::held ? "held" : "zero") + " full " + std::to_string(b.full) +
                             " edge " + std::to_string(b.edge) + " lead " + std::to_string(b.lead) + " length " +
                             std::to_string(n));
                // Reads the line at any index, including those beyond its ends: held repeats the
                // nearest end value, zero gives 0. With n = 1 all neighbours of the one value are
                // such reads.
                auto at = [&](int i) -> double {
                    if (i < 0 || i >= n) {
                        if (ends == BoxEnds::zero) return 0;
                        i = std::clamp(i, 0, n - 1);
                    }
                    return values[static_cast<std::size_t>(i)];
                };
                std::vector<double> expected(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) {
                    // The sample just outside the fully weighted run on either side counts by the
                    // fraction edge. The sum is divided by the whole weight even near the ends, so
                    // with zero ends the values fade there.
                    double v = b.edge * (at(i - b.before() - 1) + at(i + b.after() + 1));
                    for (int k = -b.before(); k <= b.after(); ++k) v += at(i + k);
                    expected[static_cast<std::size_t>(i)] = v / b.weight();
                }
                std::vector<float> line(values.begin(), values.begin() + n);
                std::vector<double> scratch;
                // Input and output are the same array, so the pass must not depend on samples it
                // has already overwritten.
                box_line(line.data(), line.data(), n, b, ends, scratch);
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR(line[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-5) << i;
                // Columns each a multiple of the line, more than a few.
                const int w = 7;
                std::vector<float> plane(static_cast<std::size_t>(n) * w);
                // Column x holds the line times x + 1. The pass is linear, so the expected result
                // scales by the same factor, and a mix-up between columns shows up as a wrong
                // multiple.
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < w; ++x)
                        plane[static_cast<std::size_t>(y) * w + x] = values[static_cast<std::size_t>(y)] * (x + 1);
                // Kept across the three row ranges, so sums left over from one call must not leak
                // into the next.
                std::vector<double> sum;
                for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, n}, {n / 2, n}, {n / 3, n / 3 + 1}}) {
                    SCOPED_TRACE("rows " + std::to_string(from) + " to " + std::to_string(to));
                    // The window holds just the rows that the range needs: half() more on both
                    // sides, cut at the plane's ends. Its row 0 is row first of the plane, which
                    // box_columns is told, while out is indexed by plane rows.
                    const int first = std::max(0, from - b.half()), last = std::min(n, to + b.half());
                    const std::vector<float> window(plane.begin() + first * w, plane.begin() + last * w);
                    // The filler -100 reveals writes outside [from, to).
                    std::vector<float> out(plane.size(), -100.0f);
                    box_columns(window.data(), first, out.data(), w, n, w, b, ends, from, to, sum);
                    for (int y = 0; y < n; ++y)
                        for (int x = 0; x < w; ++x) {
                            const float v = out[static_cast<std::size_t>(y) * w + x];
                            if (y < from || y >= to)
                                EXPECT_EQ(v, -100.0f) << y;
                            else
                                EXPECT_NEAR(v, expected[static_cast<std::size_t>(y)] * (x + 1), 1e-5 * (x + 1)) << y << " " << x;
                        }
                }
            }
}

TEST(Feather, BlursAsThreeBoxesTwiceTheRadiusWide) {
    // A point's spread along rows: whole, symmetric, within the reach, and
    // of variance 3 ((2r)^2 - 1) / 12 = r^2 - 1/4, as Photoshop's feather
    // (a Gaussian of that radius would be r^2).
    for (const double radius : {1.0, 2.0, 2.6, 3.0, 6.0, 10.5}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        const int reach = feather_reach(radius);
        ASSERT_GT(reach, 0);
        // The input plane has a margin of reach on all sides of the w x w output. Its point at 2 *
        // reach therefore lands on output pixel reach, the centre.
        const int w = 2 * reach + 1, pw = w + 2 * reach;
        std::vector<float> plane(static_cast<std::size_t>(pw) * pw, 0.0f), out;
        plane[static_cast<std::size_t>(2 * reach) * pw + 2 * reach] = 1;
        feather_blur(plane, w, w, reach, radius, out);
        std::vector<double> along(static_cast<std::size_t>(w), 0.0);
        // Adding up the rows leaves the spread along x alone, which can be compared with the
        // variance of a one-dimensional blur.
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) along[static_cast<std::size_t>(x)] += out[static_cast<std::size_t>(y) * w + x];
        double sum = 0, variance = 0;
        for (int x = 0; x < w; ++x) {
            sum += along[static_cast<std::size_t>(x)];
            variance += along[static_cast<std::size_t>(x)] * (x - reach) * (x - reach);
            EXPECT_NEAR(along[static_cast<std::size_t>(x)], along[static_cast<std::size_t>(w - 1 - x)], 1e-6);
        }
        // A sum of 1 shows that no weight falls beyond the reach; it also allows the variance to
        // be used without dividing by the sum.
        EXPECT_NEAR(sum, 1.0, 1e-5);
        // Radius 2 means boxes 4 wide, each of variance (16 - 1) / 12 = 1.25. Variances of
        // successive blurs add, so three give 3.75 = 4 - 0.25.
        EXPECT_NEAR(variance, radius * radius - 0.25, 2e-3);
        EXPECT_GT(along[static_cast<std::size_t>(reach)], along[static_cast<std::size_t>(reach + 1)]);
    }
    // Under half a pixel the boxes are one pixel wide: no blur.
    EXPECT_EQ(feather_reach(0.3), 0);
    EXPECT_EQ(feather_reach(0.0), 0);
}

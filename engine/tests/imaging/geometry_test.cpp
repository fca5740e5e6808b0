/*
 * Tests resizing, rotation with flips, and cropping against published values, hand-worked pixels,
 * brute-force sums and, for three kernels, the output of Pillow. The resize tests build on one
 * another: first the kernel weights alone, then flat and tiny images, then large noise images read
 * in bands, and finally an independent implementation. A forward-only row source stands in for an
 * image that is still being drawn, and records how the resizer reads it. Exact equality is asked
 * where rounding cannot differ, and one level is allowed where two computations round separately.
 */
#include "../formats/tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

struct KernelValue {
    ResizeType type;
    double x;
    double expected;
};

// Published values of each kernel (Mitchell-Netravali, Keys, Lanczos, ...).
TEST(ResizeKernels, MatchKnownValues) {
    const double pi = 3.14159265358979323846;
    // Two cubics differ by one parameter: at 0.5, (a + 2) x^3 - (a + 3) x^2 + 1 gives 0.5625 for a
    // = -0.5 (CatmullRom) and 0.59375 for a = -0.75 (CubicConvolution). The Lanczos entries are
    // sinc(x) times sinc(x / n), with n = 3 for LanczosResample and n = 4 for HighQualityResample.
    const KernelValue table[] = {
        {ResizeType::BilinearResample, 0.25, 0.75},
        {ResizeType::BilinearResample, 1.0, 0.0},
        {ResizeType::Mitchell, 0.0, 8.0 / 9.0},
        {ResizeType::Mitchell, 1.0, 1.0 / 18.0},
        {ResizeType::Mitchell, 2.0, 0.0},
        {ResizeType::CatmullRom, 0.0, 1.0},
        {ResizeType::CatmullRom, 0.5, 0.5625},
        {ResizeType::CatmullRom, 1.5, -0.0625},
        {ResizeType::CubicBSpline, 0.0, 2.0 / 3.0},
        {ResizeType::CubicBSpline, 1.0, 1.0 / 6.0},
        {ResizeType::CubicConvolution, 0.5, 0.59375},
        {ResizeType::CubicConvolution, 1.5, -0.09375},
        {ResizeType::LanczosResample, 0.5, (2 / pi) * (std::sin(pi / 6) / (pi / 6))},
        {ResizeType::LanczosResample, 1.0, 0.0},
        {ResizeType::LanczosResample, 3.5, 0.0},
        {ResizeType::HighQualityResample, 0.5, (2 / pi) * (std::sin(pi / 8) / (pi / 8))},
        {ResizeType::SinC, 0.5, 2 / pi},
        {ResizeType::SinC, 1.5, -2 / (3 * pi)},
        {ResizeType::Bell, 0.0, 0.75},
        {ResizeType::Bell, 1.0, 0.125},
        {ResizeType::Bell, 1.5, 0.0},
    };
    for (const auto& v : table) {
        ResampleKernel k = kernel_of(v.type);
        EXPECT_NEAR(k.weight(v.x), v.expected, 1e-9) << int(v.type) << " at " << v.x;
        EXPECT_NEAR(k.weight(-v.x), v.expected, 1e-9) << "symmetry " << int(v.type);
        // Just past the support the weight must be exactly 0, or a resizer that stops gathering
        // samples there would cut off part of the kernel.
        EXPECT_EQ(k.weight(k.support + 0.01), 0.0);
    }
    // CenterToCenter places the image on a canvas and has no kernel; 17 is one past the last type.
    EXPECT_THROW(kernel_of(ResizeType::CenterToCenter), ArgumentException);
    EXPECT_THROW(kernel_of(static_cast<ResizeType>(17)), ArgumentException);
}

TEST(Resize, EveryTypeKeepsAFlatImageFlat) {
    Raster flat(13, 9, PixelFormat::rgba16());
    // Each channel has its own constant, 30000, 30001, 30002 and an opaque 65535, so swapped
    // channels or an error of a single level would show.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13 * 4; ++x)
            flat.row_as<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(x % 4 == 3 ? 65535 : 30000 + x % 4);
    for (int t = 0; t <= 16; ++t) {
        const auto type = static_cast<ResizeType>(t);
        // One target enlarges and the other shrinks, since a kernel is widened for shrinking and
        // its weights have to be normalised anew.
        for (auto [w, h] : {std::pair{29, 20}, std::pair{5, 4}}) {
            Raster r = resize(flat, w, h, type);
            ASSERT_EQ(r.width(), w);
            // Canvas types do not scale; the larger target has pixels that the image does not
            // cover, so flatness cannot be asked of them.
            if (is_canvas_resize(type)) continue;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w * 4; ++x)
                    ASSERT_EQ(r.row_as<std::uint16_t>(y)[x], flat.row_as<std::uint16_t>(0)[x % 4]) << t << " " << w;
        }
    }
}

TEST(Resize, NearestAndAreaAverageAreExact) {
    Raster src(2, 2, {ColorModel::Gray, false, SampleType::UInt8});
    src.row(0)[0] = 10, src.row(0)[1] = 20, src.row(1)[0] = 30, src.row(1)[1] = 40;
    // Doubling turns each source pixel into a 2 x 2 block: row 1, column 2 comes from source row
    // 0, column 1, which is 20. Averaging those blocks must then return the source exactly, and
    // the mean of all four pixels is 100 / 4 = 25.
    Raster up = resize(src, 4, 4, ResizeType::NearestNeighbourResample);
    EXPECT_EQ(up.row(0)[1], 10);
    EXPECT_EQ(up.row(3)[2], 40);
    EXPECT_EQ(up.row(1)[2], 20);
    Raster down = resize(up, 2, 2, ResizeType::AdaptiveResample);
    EXPECT_EQ(test::differing_samples(down, src), 0u);
    Raster one = resize(src, 1, 1, ResizeType::AdaptiveResample);
    EXPECT_EQ(one.row(0)[0], 25);
}

TEST(Resize, TransparentPixelsLendNoColour) {
    Raster src(2, 1, PixelFormat::rgba8());
    std::uint8_t px[8] = {255, 0, 0, 255, 0, 255, 0, 0};  // red, transparent green
    std::memcpy(src.row(0), px, 8);
    Raster r = resize(src, 4, 1, ResizeType::BilinearResample);
    // Pixels with no alpha are passed over, as their colour cannot be seen. Output pixel 1 lies a
    // quarter of the way towards the green one, so without weighting by alpha its green would be
    // about 64 instead of 0.
    for (int x = 0; x < 4; ++x)
        if (r.row(0)[x * 4 + 3]) {
            EXPECT_EQ(r.row(0)[x * 4 + 1], 0) << x;
        }
}

// Rows handed over only forward, as a composite being drawn hands them;
// notes the most rows asked for at once.
class ForwardRows final : public RowSource {
public:
    // Keeps a reference, so the raster has to outlive this object.
    explicit ForwardRows(const Raster& r) : r_(r) {}
    int width() const override { return r_.width(); }
    int height() const override { return r_.height(); }
    PixelFormat format() const override { return r_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        // A request may skip rows but not return to them. After rows 0 to 63 next is 64, so a
        // request from row 60 throws even though it overlaps only in part.
        if (y < next) throw InvalidOperationException("The rows were asked for again.");
        // Copies row by row because the caller's stride may be larger than the bytes of a row.
        for (int i = 0; i < count; ++i)
            std::memcpy(dst + static_cast<std::size_t>(i) * stride, r_.row(y + i),
                        r_.format().pixel_size() * static_cast<std::size_t>(r_.width()));
        next = y + count;
        most = std::max(most, count);
    }
    int next = 0, most = 0;

private:
    const Raster& r_;
};

Raster noise(int w, int h, PixelFormat f, unsigned seed) {
    Raster r(w, h, f);
    std::uint32_t v = seed;
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(f.channels()); ++i) {
            // The unsigned product wraps at 32 bits by design. The samples are taken from the top
            // bits, since the low bits of such a generator repeat after short periods. Floats use
            // 12 bits over 4095 and so lie within 0 to 1.
            v = v * 1664525u + 1013904223u;
            if (f.type == SampleType::Float32)
                r.row_as<float>(y)[i] = static_cast<float>(v >> 20) / 4095.0f;
            else if (f.type == SampleType::UInt16)
                r.row_as<std::uint16_t>(y)[i] = static_cast<std::uint16_t>(v >> 16);
            else
                r.row(y)[i] = static_cast<std::uint8_t>(v >> 24);
        }
    return r;
}

// Read band by band from rows that only go forward, a resize gives what it
// gives from the whole raster, also where the result is too large for one
// band (tall sources into wide results) and along a single row or column.
TEST(Resize, FromRowsReadOnceInBandsAsFromTheRaster) {
    struct Case {
        int w, h, nw, nh;
        PixelFormat format;
        ResizeType type;
    };
    // The cases mix strong shrinking, enlarging, single rows and columns, and several channel
    // counts and sample types, since the size of a band depends on the bytes that a row takes.
    const Case table[] = {
        {600, 3000, 600, 100, PixelFormat::rgba8(), ResizeType::AdaptiveResample},
        {2000, 1500, 160, 120, PixelFormat::rgba8(), ResizeType::AdaptiveResample},
        {1, 500, 1, 160, {ColorModel::Gray, false, SampleType::UInt8}, ResizeType::AdaptiveResample},
        {500, 1, 160, 1, PixelFormat::rgba8(), ResizeType::AdaptiveResample},
        {700, 2500, 650, 2600, {ColorModel::RGB, false, SampleType::UInt16}, ResizeType::LanczosResample},
        {300, 2000, 900, 2300, {ColorModel::Gray, true, SampleType::Float32}, ResizeType::CatmullRom},
        {640, 2400, 641, 479, {ColorModel::CMYK, false, SampleType::UInt8}, ResizeType::Mitchell},
        {30, 20, 70, 10, PixelFormat::rgba8(), ResizeType::NearestNeighbourResample},
    };
    for (const Case& c : table) {
        const Raster src = noise(c.w, c.h, c.format, static_cast<unsigned>(c.w + c.h));
        ForwardRows rows(src);
        const Raster banded = resize(rows, c.nw, c.nh, c.type);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.nw) + "x" +
                                 std::to_string(c.nh);
        // The last row handed over must be the last of the source, so no rows are left unread at
        // the end.
        EXPECT_EQ(rows.next, c.h) << what;
        // The limit of 64 rows per request shows that a tall source is not pulled in whole.
        // Nearest neighbour is not held to it.
        if (c.type != ResizeType::NearestNeighbourResample) {
            EXPECT_LE(rows.most, 64) << what;
        }
        EXPECT_EQ(test::differing_samples(banded, resize(src, c.nw, c.nh, c.type)), 0u) << what;
    }
    Raster empty(4, 4, PixelFormat::rgba8());
    ForwardRows rows(empty);
    // A width of 0 must be refused before the source is touched, because rows read from a
    // forward-only source could not be read again.
    EXPECT_THROW((void)resize(rows, 0, 2, ResizeType::Bell), ArgumentOutOfRangeException);
    EXPECT_EQ(rows.next, 0);
}

// The area average of a source several bands tall, against the plain sum
// of each output pixel's box of source pixels (premultiplied, in double).
TEST(Resize, AreaAverageOverManyBands) {
    const int w = 900, h = 4000, nw = 700, nh = 130;
    const Raster src = noise(w, h, PixelFormat::rgba8(), 7);
    const Raster ours = resize(src, nw, nh, ResizeType::AdaptiveResample);
    const double sx = static_cast<double>(w) / nw, sy = static_cast<double>(h) / nh;
    int worst = 0;
    for (int y = 0; y < nh; y += 3)
        for (int x = 0; x < nw; x += 7) {
            // Centre of the output pixel in source coordinates. Here sx is about 1.286 and sy
            // about 30.77, so a box takes one or two columns and 30 or 31 rows.
            const double cx = (x + 0.5) * sx, cy = (y + 0.5) * sy;
            double sum[4] = {}, count = 0;
            // The loop bounds are deliberately generous; the test on the pixel centre below
            // decides which rows count, and likewise for columns. For x = 0 the centre is about
            // 0.643, so column 0 at 0.5 is inside and column 1 at 1.5 is not.
            for (int j = std::max(0, static_cast<int>(cy - sy)); j < std::min(h, static_cast<int>(cy + sy) + 1); ++j) {
                if (std::fabs(j + 0.5 - cy) > sy / 2) continue;
                for (int i = std::max(0, static_cast<int>(cx - sx)); i < std::min(w, static_cast<int>(cx + sx) + 1);
                     ++i) {
                    if (std::fabs(i + 0.5 - cx) > sx / 2) continue;
                    const std::uint8_t* p = src.row(j) + i * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * (p[3] / 255.0);
                    sum[3] += p[3];
                    ++count;
                }
            }
            const double a = sum[3] / count;
            for (int c = 0; c < 4; ++c) {
                // Dividing by the mean alpha undoes the premultiplication. A pixel of 200 at full
                // alpha beside a clear one gives a = 127.5 and 200 / 2 / 0.5 = 200. With a = 0
                // there is no colour to recover, so 0 is expected.
                const double expected = c == 3 ? a : a > 0 ? sum[c] / count / (a / 255.0) : 0;
                worst = std::max(worst, std::abs(ours.row(y)[x * 4 + c] - static_cast<int>(std::lround(expected))));
            }
        }
    EXPECT_LE(worst, 1);
}

// Pillow resamples with the same support-scaled convolution; 8-bit rounding
// between its passes allows a difference of one level (its clipping between
// passes would differ more, so the image stays clear of 0 and 255).
TEST(Resize, AgreesWithPillow) {
    VEMORA_REQUIRE_PILLOW();
    test::TempDir dir;
    Raster src(64, 48, {ColorModel::RGB, false, SampleType::UInt8});
    // The wave stays within 128 - 80 = 48 and 128 + 80 = 208, which leaves room for the overshoot
    // of kernels with negative lobes.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            src.row(y)[x] =
                static_cast<std::uint8_t>(128 + 80 * std::sin(x * 0.37 + y * 0.21) * std::cos(y * 0.5 - x % 3));
    auto file = dir / "src.png";
    formats::PngOptions rgb;
    rgb.color_type = formats::PngColorType::Truecolor;
    formats::save(src, file.string(), rgb);
    struct Case {
        ResizeType type;
        const char* pillow;
        int w, h;
    };
    // The targets shrink one axis while enlarging the other, or shrink both. Pillow's BICUBIC uses
    // the cubic with a = -0.5, which is why it is paired with CatmullRom.
    for (const Case& c :
         {Case{ResizeType::BilinearResample, "BILINEAR", 37, 90}, Case{ResizeType::LanczosResample, "LANCZOS", 23, 17},
          Case{ResizeType::CatmullRom, "BICUBIC", 101, 30}}) {
        auto out = dir / (std::string(c.pillow) + ".png");
        // The command must succeed before the decode below, which reads the file it writes; hence
        // an assertion that ends the test.
        ASSERT_EQ(std::system(test::bounded("/usr/bin/python3 -c \"from PIL import Image; Image.open('" +
                                            file.string() + "').resize((" + std::to_string(c.w) + "," +
                                            std::to_string(c.h) + "), Image." + c.pillow + ").save('" +
                                            out.string() + "')\"")
                                  .c_str()),
                  0);
        Raster theirs = test::pillow_decode(out, "RGB");
        Raster ours = resize(src, c.w, c.h, c.type);
        int worst = 0;
        for (std::size_t i = 0; i < ours.bytes().size(); ++i)
            worst = std::max(worst, std::abs(int(ours.bytes()[i]) - int(theirs.bytes()[i])));
        EXPECT_LE(worst, 1) << c.pillow;
    }
}

TEST(Resize, CanvasTypesAnchorTheImage) {
    Raster src(2, 2, {ColorModel::Gray, false, SampleType::UInt8});
    src.row(0)[0] = 1, src.row(0)[1] = 2, src.row(1)[0] = 3, src.row(1)[1] = 4;
    // The 2 x 2 image keeps its size and moves to the named corner. In a 4 x 3 canvas, right top
    // puts its 1 at column 2 and right bottom puts its 4 at row 2, column 3.
    EXPECT_EQ(resize(src, 4, 3, ResizeType::LeftTopToLeftTop).row(0)[0], 1);
    EXPECT_EQ(resize(src, 4, 3, ResizeType::RightTopToRightTop).row(0)[2], 1);
    EXPECT_EQ(resize(src, 4, 3, ResizeType::RightBottomToRightBottom).row(2)[3], 4);
    EXPECT_EQ(resize(src, 4, 3, ResizeType::LeftBottomToLeftBottom).row(1)[0], 1);
    // Centring leaves (4 - 2) / 2 = 1 pixel on each side. On a canvas smaller than the image the
    // anchor decides what is kept, so right bottom leaves the 4.
    EXPECT_EQ(resize(src, 4, 4, ResizeType::CenterToCenter).row(1)[1], 1);
    EXPECT_EQ(resize(src, 1, 1, ResizeType::RightBottomToRightBottom).row(0)[0], 4);
    EXPECT_THROW(resize(src, 0, 3, ResizeType::Bell), ArgumentOutOfRangeException);
}

// The 16 values against rotations and flips spelled out on a 3x2 image:
//   a b c
//   d e f
TEST(RotateFlip, AllSixteenValues) {
    Raster src(3, 2, {ColorModel::Gray, false, SampleType::UInt8});
    const char* text = "abcdef";
    for (int i = 0; i < 6; ++i) src.row(i / 3)[i % 3] = static_cast<std::uint8_t>(text[i]);
    auto as_text = [](const Raster& r) {
        std::string s;
        for (int y = 0; y < r.height(); ++y) {
            if (y) s += '/';
            for (int x = 0; x < r.width(); ++x) s += static_cast<char>(r.row(y)[x]);
        }
        return s;
    };
    // The index is four times the flip plus the number of clockwise quarter turns. Value 5 turns
    // to da/eb/fc and then mirrors each row to ad/be/cf. The last eight entries repeat results of
    // the first eight, since a half turn equals both flips: value 8 matches value 6.
    const char* expected[16] = {
        "abc/def", "da/eb/fc", "fed/cba", "cf/be/ad",  // rotations
        "cba/fed", "ad/be/cf", "def/abc", "fc/eb/da",  // then flip X
        "def/abc", "fc/eb/da", "cba/fed", "ad/be/cf",  // then flip Y
        "fed/cba", "cf/be/ad", "abc/def", "da/eb/fc",  // then both
    };
    for (int t = 0; t < 16; ++t) EXPECT_EQ(as_text(rotate_flip(src, static_cast<RotateFlipType>(t))), expected[t]) << t;
    EXPECT_THROW(rotate_flip(src, static_cast<RotateFlipType>(16)), ArgumentException);
}

TEST(Crop, RectangleAndEdges) {
    Raster src = test::sample_image(10, 8, PixelFormat::rgba8());
    Raster c = crop(src, 2, 3, 5, 4);
    // Two pixels of 4 bytes make the offset 8, and five make the 20 bytes compared.
    EXPECT_EQ(std::memcmp(c.row(0), src.row(3) + 8, 20), 0);
    // The edges are given as left, right, top, bottom: 10 - 2 - 3 = 5 columns and 8 - 3 - 1 = 4
    // rows remain, the same rectangle as above.
    Raster e = crop_edges(src, 2, 3, 3, 1);
    EXPECT_EQ(test::differing_samples(e, c), 0u);
    // Column 6 plus a width of 5 passes the 10 columns; below, cutting 5 from the left and 5 from
    // the right leaves none. Both are refused instead of being clipped.
    EXPECT_THROW(crop(src, 6, 0, 5, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(crop_edges(src, 5, 5, 0, 0), ArgumentOutOfRangeException);
}

}  // namespace

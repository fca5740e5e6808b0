#include "../formats/tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/resample.hpp"

#include <cmath>
#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

// Opaque grey squares of `side` pixels, 0 and 255 in turn.
Raster checkerboard(int width, int height, int side) {
    Raster r(width, height, {ColorModel::Gray, false, SampleType::UInt8});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) r.row(y)[x] = ((x / side + y / side) % 2) ? 255 : 0;
    return r;
}

const Interpolation kAll[] = {Interpolation::Nearest, Interpolation::Bilinear, Interpolation::Bicubic};

// Every interpolation at the identity gives back every sample, also the
// colour under partial alpha and in 16 bits.
TEST(Resample, IdentityKeepsEverySample) {
    for (PixelFormat f : {PixelFormat::rgba8(), PixelFormat::rgba16()}) {
        Raster src = test::sample_image(17, 9, f, 5);
        // Fully transparent pixels carry no colour once premultiplied.
        if (f.type == SampleType::UInt8)
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x)
                    if (src.row(y)[x * 4 + 3] == 0) std::memset(src.row(y) + x * 4, 0, 4);
        for (Interpolation i : kAll) {
            SCOPED_TRACE(static_cast<int>(i));
            ResampleOptions o;
            o.interpolation = i;
            const Raster out = resample(src, SourceMap::affine({}), 0, 0, src.width(), src.height(), o);
            if (f.type == SampleType::UInt8) {
                EXPECT_TRUE(same_pixels(out, src));
            } else {
                // Compare only where there is alpha (transparent colour is lost).
                for (int y = 0; y < src.height(); ++y)
                    for (int x = 0; x < src.width(); ++x) {
                        const auto* a = src.row_as<std::uint16_t>(y) + x * 4;
                        const auto* b = out.row_as<std::uint16_t>(y) + x * 4;
                        EXPECT_EQ(a[3], b[3]);
                        if (a[3] > 0) {
                            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1);
                        }
                    }
            }
        }
    }
}

// Known values half way between two pixel centres, and the edges.
TEST(Resample, NearestAndBilinearKnownValues) {
    Raster src(2, 1, {ColorModel::Gray, false, SampleType::UInt8});
    src.row(0)[0] = 0;
    src.row(0)[1] = 200;
    struct Case {
        Interpolation interpolation;
        EdgeMode edge;
        double shift;  // destination x = source x + shift
        int expected[3];
    };
    const Case cases[] = {
        // Centres land on source x 0.0, 1.0, 2.0 (the pixel edges).
        {Interpolation::Bilinear, EdgeMode::Clamp, 0.5, {0, 100, 200}},
        {Interpolation::Nearest, EdgeMode::Clamp, 0.5, {0, 200, 200}},
        {Interpolation::Bilinear, EdgeMode::Transparent, 0.5, {0, 100, 100}},
        {Interpolation::Bilinear, EdgeMode::Wrap, 0.5, {100, 100, 100}},
        // A quarter pixel: 0.75 of the way from centre 0.5 to 1.5 at x 1.25.
        {Interpolation::Bilinear, EdgeMode::Clamp, -0.25, {50, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        ResampleOptions o;
        o.interpolation = c.interpolation;
        o.edge = c.edge;
        const Raster out = resample(src, SourceMap::forward_affine(Affine::translation(c.shift, 0)), 0, 0, 3, 1, o);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.row(0)[x], c.expected[x]) << x;
    }
}

// A rotated and scaled checkerboard, nearest, against the square each
// destination centre falls in by the rotation worked out here.
TEST(Resample, AffineCheckerboardAtAnalyticPositions) {
    const Raster src = checkerboard(64, 64, 8);
    const double degrees = 30, scale = 1.5;
    const Affine forward =
        Affine::scaling(scale, scale).then(Affine::rotation(degrees)).then(Affine::translation(40, 10));
    ResampleOptions o;
    o.interpolation = Interpolation::Nearest;
    o.antialias = false;
    const Raster out = resample(src, SourceMap::forward_affine(forward), 0, 0, 120, 120, o);
    const double r = degrees * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r);
    int checked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            // Clockwise on a y-down raster: (x, y) -> (x c - y s, x s + y c).
            const double dx = x + 0.5 - 40, dy = y + 0.5 - 10;
            const double sx = (dx * c + dy * s) / scale, sy = (-dx * s + dy * c) / scale;
            if (sx < 0 || sy < 0 || sx >= 64 || sy >= 64) {
                if (sx < -0.01 || sy < -0.01 || sx > 64.01 || sy > 64.01) {
                    EXPECT_EQ(out.row(y)[x], 0);
                }
                continue;
            }
            const double fx = std::fmod(sx, 8), fy = std::fmod(sy, 8);
            if (fx < 0.01 || fx > 7.99 || fy < 0.01 || fy > 7.99) continue;  // on a square's edge
            const int square = (static_cast<int>(sx) / 8 + static_cast<int>(sy) / 8) % 2;
            EXPECT_EQ(out.row(y)[x], square ? 255 : 0) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 3000);
}

// The rectangle's corners land on the quadrilateral's, and its centre on
// the crossing of the quadrilateral's diagonals, as in any perspective.
TEST(Resample, ProjectiveFromFourCorners) {
    const std::array<Vec2, 4> quad{{{10, 5}, {90, 20}, {70, 80}, {0, 60}}};
    const Projective p = Projective::rect_to_quad(0, 0, 40, 30, quad);
    const Vec2 corners[4] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    for (int k = 0; k < 4; ++k) {
        const Vec2 q = p.apply(corners[k]);
        EXPECT_NEAR(q.x, quad[k].x, 1e-9);
        EXPECT_NEAR(q.y, quad[k].y, 1e-9);
    }
    // Diagonals (10,5)-(70,80) and (90,20)-(0,60) cross at t = 91/183 of the first.
    const Vec2 centre = p.apply({20, 15});
    EXPECT_NEAR(centre.x, 10 + 60.0 * 91 / 183, 1e-9);
    EXPECT_NEAR(centre.y, 5 + 75.0 * 91 / 183, 1e-9);
    const Vec2 back = p.inverse().apply(centre);
    EXPECT_NEAR(back.x, 20, 1e-9);
    EXPECT_NEAR(back.y, 15, 1e-9);

    // Rendered, the pixel over each square's centre shows that square.
    const Raster src = checkerboard(40, 30, 10);
    ResampleOptions o;
    o.interpolation = Interpolation::Nearest;
    const auto b = forward_bounds(p, 40, 30);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 90);
    EXPECT_EQ(b[3], 75);
    const Raster out = resample(src, SourceMap::onto_quad(40, 30, quad), b[0], b[1], b[2], b[3], o);
    for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const Vec2 q = p.apply({sx * 10 + 5.0, sy * 10 + 5.0});
            EXPECT_EQ(out.row(static_cast<int>(q.y) - b[1])[static_cast<int>(q.x) - b[0]], (sx + sy) % 2 ? 255 : 0)
                << sx << "," << sy;
        }

    EXPECT_THROW(Projective::rect_to_quad(0, 0, 10, 10, {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}), ArgumentException);
    EXPECT_THROW(Projective::rect_to_quad(0, 0, 0, 10, quad), ArgumentException);
}

// Shrinking a one-pixel checkerboard by four averages it to mid grey;
// one sample a pixel would alias it to one of the two colours.
TEST(Resample, MinifyingAveragesTheFootprint) {
    const Raster src = checkerboard(64, 64, 1);
    const SourceMap quarter = SourceMap::forward_affine(Affine::scaling(0.25, 0.25));
    ResampleOptions o;
    o.interpolation = Interpolation::Nearest;
    const Raster smooth = resample(src, quarter, 0, 0, 16, 16, o);
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) EXPECT_NEAR(smooth.row(y)[x], 127.5, 2) << x << "," << y;
    o.antialias = false;
    const Raster aliased = resample(src, quarter, 0, 0, 16, 16, o);
    int far = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) far += std::abs(aliased.row(y)[x] - 127.5) > 60;
    EXPECT_GT(far, 150);
}

// Wrap tiles the source; transparent edges leave nothing outside.
TEST(Resample, EdgesOutsideTheSource) {
    const Raster src = test::sample_image(8, 6, PixelFormat::rgba8(), 2);
    ResampleOptions o;
    o.interpolation = Interpolation::Nearest;
    o.edge = EdgeMode::Wrap;
    const Raster tiled = resample(src, SourceMap::affine({}), 8, 6, 8, 6, o);  // the next tile down-right
    Raster opaque = src;
    EXPECT_TRUE(same_pixels(tiled, opaque));
    o.edge = EdgeMode::Transparent;
    const Raster outside = resample(src, SourceMap::affine({}), 8, 0, 4, 4, o);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4 * 4; ++x) EXPECT_EQ(outside.row(y)[x], 0);
    EXPECT_THROW(resample(src, SourceMap::affine({}), 0, 0, 0, 4, o), ArgumentException);
}

// Mirrored tiles: the tile to the right is the source flipped across, the
// one below flipped down, the one down-right both; the other way tiles
// plainly.
TEST(Resample, MirroredTiles) {
    const Raster src = test::sample_image(5, 3, PixelFormat::rgba8(), 4);
    ResampleOptions o;
    o.interpolation = Interpolation::Nearest;
    struct Case {
        EdgeMode edge;
        bool flip_x, flip_y;
    } cases[] = {{EdgeMode::MirrorX, true, false}, {EdgeMode::MirrorY, false, true}, {EdgeMode::MirrorXY, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        o.edge = c.edge;
        const Raster next = resample(src, SourceMap::affine({}), 5, 3, 5, 3, o);  // the tile down-right
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const int sx = c.flip_x ? 4 - x : x, sy = c.flip_y ? 2 - y : y;
                const std::uint8_t* want = src.row(sy) + sx * 4;
                const std::uint8_t* got = next.row(y) + x * 4;
                EXPECT_EQ(got[3], want[3]) << x << "," << y;
                if (want[3] == 0) continue;  // colours of clear pixels carry nothing
                for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(got[ch], want[ch]) << x << "," << y;
            }
    }
}

// Maps that throw positions past any plane (a mesh point or a transform of
// 1e20) draw what lies out there under each edge mode, and the window's
// part that they do not cover stays empty, without stepping out of range.
TEST(Resample, PositionsFarPastThePlane) {
    const Raster src = test::sample_image(10, 10, PixelFormat::rgba8(), 3);
    BezierMesh wild = BezierMesh::identity(0, 0, 10, 10);
    wild.points[5] = {1e20, -1e20};
    wild.points[0] = {-3e12, 4e11};
    const SourceMap mesh = SourceMap::mesh(wild, 0, 0, 10, 10, nullptr, 4, 0, 0, 16, 16);
    Vec2 s;
    EXPECT_FALSE(mesh.map({1e30, -1e30}, s));
    EXPECT_FALSE(mesh.map({std::nan(""), 3}, s));
    Projective thrown;
    thrown.m = {1e200, 3, 0, 0, -1e200, 0, 0, 0, 1};
    for (EdgeMode edge : {EdgeMode::Transparent, EdgeMode::Clamp, EdgeMode::Wrap, EdgeMode::MirrorXY})
        for (Interpolation in : kAll) {
            ResampleOptions o;
            o.edge = edge;
            o.interpolation = in;
            EXPECT_EQ(resample(src, mesh, 0, 0, 16, 16, o).width(), 16);
            const Raster far = resample(src, SourceMap::projective(thrown), 0, 0, 4, 4, o);
            if (edge == EdgeMode::Transparent) {
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4 * 4; ++x) EXPECT_EQ(far.row(y)[x], 0);
            }
        }
}

// The identity mesh renders the source exactly, and through a
// quadrilateral that only moves it, the placement lands where it moved.
TEST(Resample, IdentityMeshAndPlacement) {
    Raster src = test::sample_image(23, 14, PixelFormat::rgba8(), 7);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (src.row(y)[x * 4 + 3] == 0) std::memset(src.row(y) + x * 4, 0, 4);
    const BezierMesh identity = BezierMesh::identity(0, 0, 23, 14);
    EXPECT_TRUE(identity.valid());
    ResampleOptions o;
    o.interpolation = Interpolation::Bicubic;
    for (int sub : {1, 5, 16}) {
        const SourceMap m = SourceMap::mesh(identity, 0, 0, 23, 14, nullptr, sub, 0, 0, 23, 14);
        EXPECT_TRUE(same_pixels(resample(src, m, 0, 0, 23, 14, o), src)) << sub;
    }
    const BezierMesh two_by_two = BezierMesh::identity(0, 0, 23, 14, 2, 2);
    EXPECT_EQ(two_by_two.columns, 7);
    EXPECT_TRUE(same_pixels(
        resample(src, SourceMap::mesh(two_by_two, 0, 0, 23, 14, nullptr, 4, 0, 0, 23, 14), 0, 0, 23, 14, o), src));

    const std::array<Vec2, 4> moved{{{10, 20}, {33, 20}, {33, 34}, {10, 34}}};
    for (const BezierMesh* warp : {static_cast<const BezierMesh*>(nullptr), &identity}) {
        const Placed p = place_contents(src, moved, warp);
        EXPECT_EQ(p.left, 10);
        EXPECT_EQ(p.top, 20);
        EXPECT_TRUE(same_pixels(p.pixels, src));
    }
    BezierMesh broken = identity;
    broken.points.pop_back();
    EXPECT_THROW(place_contents(src, moved, &broken), ArgumentException);
    const std::array<Vec2, 4> far{{{0, 0}, {1e12, 0}, {1e12, 1e12}, {0, 1e12}}};
    EXPECT_THROW(place_contents(src, far), ArgumentException);
}

}  // namespace

namespace {

Raster opaque(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Raster out(width, height, PixelFormat::rgba8());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = out.row(y) + 4 * x;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return out;
}

// Placed contents end where the quadrilateral ends: a pixel keeps the
// share of it the outline covers as its alpha, and the colour of the
// contents' edge. Opaque contents scaled into a box of whole pixels stay
// opaque to the last pixel, whatever the interpolation; an edge through
// the middle of a pixel leaves it half covered; and the alpha over the
// window adds up to the outline's area, also rotated, in perspective and
// through a warp.
TEST(Resample, PlacementCutsAtTheOutline) {
    const Raster src = opaque(10, 6, 200, 100, 50);
    const BezierMesh mesh = BezierMesh::identity(0, 0, 10, 6);
    struct Case {
        const char* name;
        std::array<Vec2, 4> quad;
        bool warped;
        double area;
    };
    const double c = std::cos(0.5), s = std::sin(0.5);
    const Case cases[] = {
        {"enlarged", {{{0, 0}, {32, 0}, {32, 32}, {0, 32}}}, false, 32 * 32},
        {"enlarged, warped", {{{3, 4}, {35, 4}, {35, 36}, {3, 36}}}, true, 32 * 32},
        {"reduced", {{{1, 1}, {4, 1}, {4, 3}, {1, 3}}}, false, 3 * 2},
        {"half pixel", {{{0, 0}, {10.5, 0}, {10.5, 6}, {0, 6}}}, false, 10.5 * 6},
        {"half pixel, warped", {{{0, 0}, {10.5, 0}, {10.5, 6}, {0, 6}}}, true, 10.5 * 6},
        {"rotated",
         {{{20, 5}, {20 + 20 * c, 5 + 20 * s}, {20 + 20 * c - 12 * s, 5 + 20 * s + 12 * c}, {20 - 12 * s, 5 + 12 * c}}},
         false,
         20 * 12},
        {"perspective", {{{0, 0}, {30, 0}, {25, 20}, {5, 20}}}, false, 25 * 20},
    };
    for (const Case& k : cases)
        for (Interpolation i : kAll) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(static_cast<int>(i));
            const Placed p = place_contents(src, k.quad, k.warped ? &mesh : nullptr, 0, {i});
            double sum = 0;
            for (int y = 0; y < p.pixels.height(); ++y)
                for (int x = 0; x < p.pixels.width(); ++x) {
                    const std::uint8_t* q = p.pixels.row(y) + 4 * x;
                    sum += q[3];
                    if (q[3] == 0) continue;
                    // The colour is the contents' own, even where little is covered.
                    EXPECT_NEAR(q[0], 200, 1);
                    EXPECT_NEAR(q[1], 100, 1);
                    EXPECT_NEAR(q[2], 50, 1);
                }
            EXPECT_NEAR(sum / 255, k.area, 0.01 * k.area);
            if (k.area == 32 * 32) {
                for (int y = 0; y < p.pixels.height(); ++y)
                    for (int x = 0; x < p.pixels.width(); ++x) ASSERT_EQ(p.pixels.row(y)[4 * x + 3], 255);
            }
            if (k.area == 10.5 * 6) {
                ASSERT_EQ(p.pixels.width(), 11);
                for (int y = 0; y < 6; ++y) {
                    EXPECT_EQ(p.pixels.row(y)[4 * 9 + 3], 255);
                    EXPECT_NEAR(p.pixels.row(y)[4 * 10 + 3], 128, 1);
                }
            }
        }
    // Edges that repeat or tile are no cut: the window is full.
    ResampleOptions tiled{Interpolation::Bilinear, EdgeMode::Wrap};
    const Placed w = place_contents(src, cases[5].quad, nullptr, 0, tiled);
    EXPECT_EQ(w.pixels.row(0)[3], 255);
}

// A mesh whose right half folds back over its left covers the left half
// twice: the cut there is the cells' union, not sides that cancel.
TEST(Resample, AFoldedMeshCoversWhereItLies) {
    const Raster src = opaque(30, 30, 200, 100, 50);
    BezierMesh m = BezierMesh::identity(0, 0, 30, 30);
    for (int r = 0; r < m.rows; ++r) {
        m.points[static_cast<std::size_t>(r * m.columns + 1)].x = 30;
        m.points[static_cast<std::size_t>(r * m.columns + 2)].x = 30;
        m.points[static_cast<std::size_t>(r * m.columns + 3)].x = 0;
    }
    const Placed p = place_contents(src, {{{0, 0}, {30, 0}, {30, 30}, {0, 30}}}, &m, 0, {Interpolation::Bilinear});
    int opaque_pixels = 0, seen = 0;
    for (int y = 0; y < p.pixels.height(); ++y)
        for (int x = 0; x < p.pixels.width(); ++x) {
            const int a = p.pixels.row(y)[4 * x + 3];
            opaque_pixels += a == 255, seen += a > 0;
        }
    EXPECT_GT(seen, 0);
    EXPECT_GE(opaque_pixels, seen * 9 / 10);
}

}  // namespace

namespace {

// Opaque smooth and sharp detail: a ramp with a checkerboard over it.
Raster opaque_pattern() {
    Raster r(45, 42, PixelFormat::rgba8());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            std::uint8_t* p = r.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(5 * x);
            p[1] = static_cast<std::uint8_t>(6 * y);
            p[2] = ((x / 3 + y / 3) % 2) ? 230 : 20;
            p[3] = 255;
        }
    return r;
}

// Reduced, the bicubic placement filters every destination pixel with the
// cubic stretched over its footprint, as a plain resize with the same
// kernel does: upright, the two agree, whatever the factor.
TEST(Resample, ReducingStretchesTheCubicOverTheFootprint) {
    const Raster src = opaque_pattern();
    for (const auto& [w, h] : {std::pair{20, 15}, std::pair{13, 21}, std::pair{9, 9}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Placed p = place_contents(src, {{{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}}});
        const Raster r = resize(src, w, h, ResizeType::CatmullRom);
        ASSERT_EQ(p.pixels.width(), w);
        ASSERT_EQ(p.pixels.height(), h);
        int worst = 0;
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 4 * w; ++x) {
                const int d = std::abs(p.pixels.row(y)[x] - r.row(y)[x]);
                worst = std::max(worst, d), sum += d;
            }
        EXPECT_LE(worst, 3);
        EXPECT_LE(sum / (4 * w * h), 0.5);
    }
}

// The stretched cubic's negative lobes ring at a step; float samples, which
// keep light past white, still never go below black nor their alpha past
// full coverage, with alpha or without.
TEST(Resample, ReducedFloatStepsStayWithinTheirRange) {
    for (const bool alpha : {true, false}) {
        const PixelFormat f{ColorModel::Gray, alpha, SampleType::Float32};
        const int n = alpha ? 2 : 1;
        Raster src(60, 4, f);
        for (int y = 0; y < 4; ++y) {
            auto* row = reinterpret_cast<float*>(src.row(y));
            for (int x = 0; x < 60; ++x) {
                row[x * n] = x < 30 ? 0.0f : 1.0f;
                if (alpha) row[x * n + 1] = 1.0f;
            }
        }
        for (const double factor : {2.5, 3.0, 5.0, 7.0}) {
            SCOPED_TRACE(std::to_string(factor) + (alpha ? " with alpha" : ""));
            ResampleOptions o;
            o.interpolation = Interpolation::Bicubic;
            o.edge = EdgeMode::Clamp;
            const int w = static_cast<int>(60 / factor);
            const Raster r =
                resample(src, SourceMap::forward_affine(Affine::scaling(1 / factor, 1)), 0, 0, w, 4, o);
            float low = 1, high = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < w * n; ++x) {
                    const float v = reinterpret_cast<const float*>(r.row(y))[x];
                    low = std::min(low, v), high = std::max(high, v);
                    if (alpha && x % 2) {
                        EXPECT_LE(v, 1.0f);
                    }
                }
            EXPECT_GE(low, 0.0f);
            EXPECT_GE(high, 1.0f);  // the white side stays white, or past it
        }
    }
}

}  // namespace

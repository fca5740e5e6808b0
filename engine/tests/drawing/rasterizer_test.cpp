#include "vemora/engine/drawing/rasterizer.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

using namespace vemora::engine::drawing;

namespace {

struct Coverage {
    int width, height;
    std::vector<float> v;
    float at(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
    double sum() const { return std::accumulate(v.begin(), v.end(), 0.0); }
};

Coverage fill(const Path& path, int w, int h, FillRule rule = FillRule::NonZero, bool antialias = true) {
    Coverage c{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, -1.0f)};
    const std::vector<Edge> edges = edges_of(path, 0.01);
    rasterize(edges, rule, {0, 0, w, h}, c.v.data(), w, antialias);
    return c;
}

Path rectangle(double x, double y, double w, double h) {
    Path p;
    p.add_rectangle(x, y, w, h);
    return p;
}

// Coverage that cairo gives the same geometry (its default antialiasing),
// as an outside reference for shapes whose exact area is not simple.
Coverage cairo_fill(const std::function<void(cairo_t*)>& draw, int w, int h, bool even_odd = false) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    draw(cr);
    cairo_surface_flush(s);
    Coverage c{w, h, std::vector<float>(static_cast<std::size_t>(w) * h)};
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.v[static_cast<std::size_t>(y) * w + x] = d[y * stride + x] / 255.0f;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return c;
}

// Mean difference in 8-bit levels, and the share of pixels more than 16
// levels apart.
void expect_close_to_cairo(const Coverage& ours, const Coverage& ref, const char* what) {
    double total = 0;
    int far = 0;
    for (std::size_t i = 0; i < ours.v.size(); ++i) {
        const double d = std::fabs(ours.v[i] - ref.v[i]) * 255;
        total += d;
        if (d > 16) ++far;
    }
    EXPECT_LT(total / ours.v.size(), 1.0) << what;
    EXPECT_LT(static_cast<double>(far) / ours.v.size(), 0.02) << what;
}

}  // namespace

TEST(Rasterizer, AxisAlignedRectanglesAreExact) {
    // On whole pixels: exactly the 100 pixels inside, each full.
    const Coverage whole = fill(rectangle(3, 4, 10, 10), 20, 20);
    EXPECT_DOUBLE_EQ(whole.sum(), 100.0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(whole.at(x, y), (x >= 3 && x < 13 && y >= 4 && y < 14) ? 1.0f : 0.0f) << x << "," << y;
    // Half a pixel off: edges half covered, corners a quarter.
    const Coverage half = fill(rectangle(3.5, 4.5, 10, 10), 20, 20);
    EXPECT_NEAR(half.sum(), 100.0, 1e-4);
    EXPECT_FLOAT_EQ(half.at(3, 4), 0.25f);
    EXPECT_FLOAT_EQ(half.at(3, 8), 0.5f);
    EXPECT_FLOAT_EQ(half.at(8, 14), 0.5f);
    EXPECT_FLOAT_EQ(half.at(13, 14), 0.25f);
    EXPECT_FLOAT_EQ(half.at(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(half.at(2, 8), 0.0f);
}

TEST(Rasterizer, CircleAreaAndCairo) {
    for (double r : {3.0, 10.0, 37.5}) {
        Path p;
        p.add_ellipse(50 - r, 50 - r, 2 * r, 2 * r);
        const Coverage c = fill(p, 100, 100);
        const double area = std::numbers::pi * r * r;
        EXPECT_NEAR(c.sum(), area, area * 0.005) << r;
        expect_close_to_cairo(c,
                              cairo_fill(
                                  [&](cairo_t* cr) {
                                      cairo_arc(cr, 50, 50, r, 0, 2 * std::numbers::pi);
                                      cairo_fill(cr);
                                  },
                                  100, 100),
                              "circle");
    }
}

TEST(Rasterizer, FillRules) {
    // Two squares one inside the other, both wound the same way: the
    // non-zero rule fills the inner one, even-odd leaves a hole.
    Path p = rectangle(0, 0, 20, 20);
    p.add_path(rectangle(5, 5, 10, 10));
    EXPECT_DOUBLE_EQ(fill(p, 20, 20, FillRule::NonZero).sum(), 400.0);
    EXPECT_DOUBLE_EQ(fill(p, 20, 20, FillRule::EvenOdd).sum(), 300.0);
    // A five-pointed star crossing itself, against cairo under both rules.
    Path star;
    std::vector<Vec2> pts;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        pts.push_back({40 + 35 * std::cos(a), 40 + 35 * std::sin(a)});
    }
    star.move_to(pts[0]);
    for (int i = 1; i < 5; ++i) star.line_to(pts[i]);
    star.close();
    for (bool eo : {false, true}) {
        const Coverage ours = fill(star, 80, 80, eo ? FillRule::EvenOdd : FillRule::NonZero);
        const Coverage ref = cairo_fill(
            [&](cairo_t* cr) {
                cairo_move_to(cr, pts[0].x, pts[0].y);
                for (int i = 1; i < 5; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
                cairo_close_path(cr);
                cairo_fill(cr);
            },
            80, 80, eo);
        expect_close_to_cairo(ours, ref, eo ? "star even-odd" : "star non-zero");
    }
}

namespace {

// The share of pixel (x, y) that the rule covers, measured along 1024
// lines across it, each exactly with the winding of every stretch between
// the edges it meets.
double measured_coverage(const std::vector<Edge>& edges, FillRule rule, int x, int y) {
    constexpr int lines = 1024;
    double covered = 0;
    for (int l = 0; l < lines; ++l) {
        const double at = y + (l + 0.5) / lines;
        std::vector<std::pair<double, int>> xs;
        for (const Edge& e : edges) {
            const bool down = e.y1 > e.y0;
            if (at >= std::min(e.y0, e.y1) && at < std::max(e.y0, e.y1))
                xs.emplace_back(e.x0 + (at - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), down ? 1 : -1);
        }
        std::sort(xs.begin(), xs.end());
        int w = 0;
        double from = x;
        auto in = [&] { return rule == FillRule::NonZero ? w != 0 : (w & 1) != 0; };
        for (const auto& [cx, turn] : xs) {
            const double c = std::clamp(cx, double(x), x + 1.0);
            if (in()) covered += c - from;
            from = c, w += turn;
        }
        if (in()) covered += x + 1.0 - from;
    }
    return covered / lines;
}

// Tiles of 7 by 5 pixels give the pixels of `whole` (size by size).
void expect_tiles_match(const std::vector<Edge>& edges, FillRule rule, const std::vector<float>& whole, int size,
                        const std::string& what) {
    std::vector<float> tile(7 * 5);
    for (int ty = 0; ty < size; ty += 5)
        for (int tx = 0; tx < size; tx += 7) {
            const PixelRect r{tx, ty, std::min(tx + 7, size), std::min(ty + 5, size)};
            rasterize(edges, rule, r, tile.data(), 7);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ASSERT_NEAR(tile[(y - ty) * 7 + (x - tx)], whole[y * size + x], 1e-5)
                        << what << " at " << x << "," << y;
        }
}

}  // namespace

TEST(Rasterizer, OutlinesWoundMoreThanOnceCoverTheirArea) {
    // Where an outline winds twice over part of a pixel, that part counts
    // once (non-zero) or not at all (even-odd), not twice.
    Path squares = rectangle(2.3, 2.3, 9, 9);
    squares.add_path(rectangle(2.7, 2.6, 9.1, 8.8));
    Path triangles;
    triangles.add_polygon({{3, 3}, {20, 5.2}, {8, 19}});
    triangles.add_polygon({{3.4, 3.3}, {20.4, 5.5}, {8.3, 18.6}});
    Path back;  // out and back again, a little apart
    back.move_to({5.3, 2});
    back.line_to({9.4, 21});
    back.line_to({5.7, 3});
    StrokeStyle pen;
    pen.width = 1.5;
    StrokeStyle wide = pen;
    wide.width = 3.5, wide.join = JoinStyle::Round;
    Path scribble;
    scribble.move_to({4, 4});
    scribble.cubic_to({22, 9}, {1, 16}, {18, 3.5});
    scribble.cubic_to({6, 21}, {21, 20}, {5.5, 12});
    // Outlines that begin or end within an eighth of a pixel row leave the
    // pixels beside and between them wound unevenly down that eighth.
    Path twice = rectangle(2.3, 3.04, 9.2, 6.5);  // the same outline twice
    twice.add_path(rectangle(2.3, 3.04, 9.2, 6.5));
    Path steps = rectangle(2.3, 3.03, 5, 6);  // tops within one eighth
    steps.add_path(rectangle(4.6, 3.09, 6, 6));
    Path opposed = rectangle(2.3, 3.06, 9, 6);  // one ends where the other, reversed, begins
    opposed.add_path(rectangle(3.1, 0.5, 8, 2.56).reversed());
    Path bases;  // crossing triangles on one level base
    bases.add_polygon({{2, 2.06}, {12, 12.06}, {2, 12.06}});
    bases.add_polygon({{12, 2.06}, {12, 12.06}, {2, 12.06}});
    const struct {
        const char* what;
        std::vector<Edge> edges;
    } cases[] = {
        {"two squares wound alike", edges_of(squares, 0.01)},
        {"one rectangle twice, its top within a thin row", edges_of(twice, 0.01)},
        {"rectangles whose tops lie within one thin row", edges_of(steps, 0.01)},
        {"a rectangle ending within a thin row where a reversed one begins", edges_of(opposed, 0.01)},
        {"triangles whose bases lie along one thin row", edges_of(bases, 0.01)},
        {"two triangles wound alike", edges_of(triangles, 0.01)},
        {"a stroke that doubles back", stroke_edges(back, pen)},
        {"a scribble under a wide pen", stroke_edges(scribble, wide)},
    };
    constexpr int size = 24;
    for (const auto& c : cases)
        for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
            const char* name = rule == FillRule::NonZero ? "non-zero" : "even-odd";
            std::vector<float> whole(size * size);
            rasterize(c.edges, rule, {0, 0, size, size}, whole.data(), size);
            double worst = 0;
            int at_x = 0, at_y = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const double d = std::fabs(whole[y * size + x] - measured_coverage(c.edges, rule, x, y));
                    if (d > worst) worst = d, at_x = x, at_y = y;
                }
            EXPECT_LT(worst * 255, 1.0) << c.what << ", " << name << " at " << at_x << "," << at_y;
            // Tiles that start in the middle of the doubly wound parts give
            // the same pixels.
            expect_tiles_match(c.edges, rule, whole, size, std::string(c.what) + ", " + name);
        }
}

namespace {

// The share of pixel (x, y) that the rule covers, exactly: the pixel is cut
// into upright slabs wherever an edge ends, meets another or crosses the
// pixel's top or bottom, so that within a slab no two edges cross and each
// lies wholly within the pixel's height or beyond it; the stretches
// between neighbouring edges are then trapezoids of a known winding.
// `edges` are all sides of closed outlines, level ones too.
double exact_coverage(const std::vector<Edge>& edges, FillRule rule, int x, int y) {
    const double left = x, right = x + 1.0, top = y, bottom = y + 1.0;
    std::vector<double> cuts{left, right};
    auto cut = [&](double at) {
        if (at > left && at < right) cuts.push_back(at);
    };
    for (const Edge& e : edges) {
        cut(e.x0), cut(e.x1);
        for (const double level : {top, bottom})
            if ((e.y0 - level) * (e.y1 - level) < 0) cut(e.x0 + (level - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    }
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const Edge &a = edges[i], &b = edges[j];
            const double dax = a.x1 - a.x0, day = a.y1 - a.y0, dbx = b.x1 - b.x0, dby = b.y1 - b.y0;
            const double det = dax * dby - day * dbx;
            if (det == 0) continue;
            const double t = ((b.x0 - a.x0) * dby - (b.y0 - a.y0) * dbx) / det;
            cut(a.x0 + t * dax);
        }
    std::sort(cuts.begin(), cuts.end());
    auto in = [rule](int w) { return rule == FillRule::NonZero ? w != 0 : (w & 1) != 0; };
    auto held = [&](double v) { return std::clamp(v, top, bottom); };
    double area = 0;
    for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
        const double a = cuts[s], b = cuts[s + 1], mid = 0.5 * (a + b);
        if (!(b > a)) continue;
        struct Across {
            double mid, at_a, at_b;
            int turn;
        };
        std::vector<Across> across;
        for (const Edge& e : edges) {
            if (!(std::min(e.x0, e.x1) <= a && std::max(e.x0, e.x1) >= b)) continue;
            auto at = [&](double v) { return e.y0 + (v - e.x0) * (e.y1 - e.y0) / (e.x1 - e.x0); };
            across.push_back({at(mid), at(a), at(b), e.x1 > e.x0 ? 1 : -1});
        }
        std::sort(across.begin(), across.end(), [](const Across& p, const Across& q) { return p.mid < q.mid; });
        int w = 0;
        for (std::size_t i = 0; i + 1 < across.size(); ++i) {
            w += across[i].turn;
            if (!in(w)) continue;
            const Across &p = across[i], &q = across[i + 1];
            area += 0.5 * ((held(q.at_a) - held(p.at_a)) + (held(q.at_b) - held(p.at_b))) * (b - a);
        }
    }
    return area;
}

}  // namespace

TEST(Rasterizer, EdgesCrossingWithinAThinRowCoverTheirArea) {
    // A rising and a falling edge that cross within an eighth of a pixel
    // row wind it one more between them on one side of the crossing and one
    // less on the other: both stretches are covered, not set against each
    // other.
    auto hourglass = [](double cx, double cy, double w, double h) {
        Path p;  // two triangles tip to tip, wound opposite ways
        p.add_polygon(
            {{cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}, {cx - w / 2, cy + h / 2}, {cx + w / 2, cy + h / 2}});
        return p.flatten(0.01);
    };
    Path star;
    for (int i = 0; i < 5; ++i) {
        const double a = 0.13 + i * 4 * std::numbers::pi / 5;  // no side level
        const Vec2 at{12.3 + 10.6 * std::cos(a), 12.1 + 10.6 * std::sin(a)};
        i == 0 ? star.move_to(at) : star.line_to(at);
    }
    star.close();
    auto bar = [](Vec2 from, Vec2 to, double width) {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        const Vec2 n{-(to.y - from.y) / len * width / 2, (to.x - from.x) / len * width / 2};
        Path p;
        p.add_polygon({{from.x + n.x, from.y + n.y},
                       {to.x + n.x, to.y + n.y},
                       {to.x - n.x, to.y - n.y},
                       {from.x - n.x, from.y - n.y}});
        return p;
    };
    Path x_steep = bar({3, 2.2}, {20, 21.7}, 0.7);
    x_steep.add_path(bar({20.4, 2.1}, {3.3, 21.3}, 0.5));
    Path x_wide = bar({1.2, 4.9}, {22.5, 18.6}, 0.45);
    x_wide.add_path(bar({1.5, 19.4}, {22.7, 4.7}, 0.6));
    struct Case {
        std::string what;
        std::vector<Polyline> outline;
    };
    std::vector<Case> cases;
    // The crossing at several heights within a thin row, and in several of
    // them, under steep and shallow edges.
    for (const int k : {0, 3, 7})
        for (const double within : {0.5, 0.3, 0.76}) {
            const double cy = 11 + (k + within) / 8;
            cases.push_back({"hourglass crossing at " + std::to_string(cy), hourglass(11.37, cy, 12, 6.4)});
            cases.push_back({"flat hourglass crossing at " + std::to_string(cy), hourglass(11.61, cy, 19, 3.3)});
        }
    // Shallow edges crossing near a cell's side: the stretches between them
    // reach into the next cell.
    for (const double cx : {11.9, 11.97, 12.03, 12.1})
        cases.push_back({"flat hourglass crossing near x " + std::to_string(cx), hourglass(cx, 11 + 3.5 / 8, 19, 3.3)});
    cases.push_back({"a five-pointed star", star.flatten(0.01)});
    cases.push_back({"thin bars crossing steeply", x_steep.flatten(0.01)});
    cases.push_back({"thin bars crossing widely", x_wide.flatten(0.01)});
    constexpr int size = 24;
    for (const Case& c : cases) {
        std::vector<Edge> sides;
        for (const Polyline& l : c.outline)
            for (std::size_t i = 0; i < l.points.size(); ++i) {
                const Vec2 a = l.points[i], b = l.points[(i + 1) % l.points.size()];
                sides.push_back({a.x, a.y, b.x, b.y});
            }
        const std::vector<Edge> edges = edges_of(c.outline);
        for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
            std::vector<float> got(size * size);
            rasterize(edges, rule, {0, 0, size, size}, got.data(), size);
            double worst = 0;
            int at_x = 0, at_y = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const double d = std::fabs(got[y * size + x] - exact_coverage(sides, rule, x, y));
                    if (d > worst) worst = d, at_x = x, at_y = y;
                }
            const std::string what = c.what + (rule == FillRule::NonZero ? ", non-zero" : ", even-odd");
            EXPECT_LE(worst * 255, 1.0) << what << " at " << at_x << "," << at_y;
            expect_tiles_match(edges, rule, got, size, what);
        }
    }
}

TEST(Rasterizer, RowsAloneMatchTheirPass) {
    // A pixel row drawn alone looks over every edge for those that cross
    // it; within a taller area its rows share the work of finding them.
    // Both must give the same values, bit for bit, wherever rows are
    // measured: crossings, outlines wound twice, turns and thin strokes.
    struct Case {
        std::string what;
        std::vector<Edge> edges;
    };
    std::vector<Case> cases;
    StrokeStyle hair;
    for (const double w : {0.5, 1.3}) {
        hair.width = w;
        Path curve;
        curve.move_to({2.3, 3.1});
        curve.cubic_to({60, 5}, {-20, 50}, {45.5, 61.7});
        cases.push_back({"a stroke " + std::to_string(w) + " px wide", stroke_edges(curve, hair)});
    }
    Path star;
    for (int i = 0; i < 7; ++i) {
        const double a = 0.21 + i * 6 * std::numbers::pi / 7;
        const Vec2 at{32.2 + 29.6 * std::cos(a), 31.7 + 29.6 * std::sin(a)};
        i == 0 ? star.move_to(at) : star.line_to(at);
    }
    star.close();
    cases.push_back({"a seven-pointed star", edges_of(star, 0.01)});
    Path twice;  // one ellipse drawn twice over, the second shifted
    twice.add_ellipse(5.2, 4.9, 40.3, 50.1);
    twice.add_ellipse(7.7, 9.4, 40.3, 50.1);
    cases.push_back({"two ellipses over one another", edges_of(twice, 0.05)});
    std::vector<Polyline> gons;
    for (int k = 0; k < 40; ++k) {
        Polyline g;
        const double cx = 3 + (k % 8) * 7.7, cy = 3.4 + (k / 8) * 12.3 + (k % 3) * 0.37, r = 1.2 + (k % 5) * 0.9;
        for (int i = 0; i < 12; ++i) {
            const double a = 0.1 * k + i * std::numbers::pi / 6;
            g.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        gons.push_back(g);
    }
    cases.push_back({"small 12-gons", edges_of(gons)});
    constexpr int size = 64;
    for (const Case& c : cases)
        for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
            const std::string what = c.what + (rule == FillRule::NonZero ? ", non-zero" : ", even-odd");
            std::vector<float> whole(size * size), row(size);
            rasterize(c.edges, rule, {0, 0, size, size}, whole.data(), size);
            for (int y = 0; y < size; ++y) {
                rasterize(c.edges, rule, {0, y, size, y + 1}, row.data(), size);
                for (int x = 0; x < size; ++x)
                    ASSERT_EQ(row[x], whole[y * size + x]) << what << " at " << x << "," << y;
            }
        }
}

TEST(Rasterizer, TilesMatchTheWhole) {
    Path p;
    p.add_ellipse(3.3, 7.1, 51.7, 40.2);
    p.move_to({0, 60});
    p.cubic_to({20, -10}, {40, 90}, {64, 5});
    p.close();
    const Coverage whole = fill(p, 64, 64, FillRule::EvenOdd);
    const std::vector<Edge> edges = edges_of(p, 0.01);
    std::vector<float> tile(17 * 23);
    for (int ty = 0; ty < 64; ty += 23)
        for (int tx = 0; tx < 64; tx += 17) {
            const PixelRect r{tx, ty, std::min(tx + 17, 64), std::min(ty + 23, 64)};
            rasterize(edges, FillRule::EvenOdd, r, tile.data(), 17);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ASSERT_NEAR(tile[(y - ty) * 17 + (x - tx)], whole.at(x, y), 1e-5) << x << "," << y;
        }
}

namespace {

// Collects spans into a coverage image, counting the pixels handed over.
class Collect final : public CoverageSink {
public:
    explicit Collect(int w, int h) : c{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)} {}
    void cells(int y, int x, int count, const float* coverage) override {
        order(y, x, count);
        for (int i = 0; i < count; ++i) c.v[static_cast<std::size_t>(y) * c.width + x + i] = coverage[i];
    }
    void run(int y, int x, int count, float coverage) override {
        order(y, x, count);
        EXPECT_GT(coverage, 0.0f);
        for (int i = 0; i < count; ++i) c.v[static_cast<std::size_t>(y) * c.width + x + i] = coverage;
    }
    Coverage c;
    long handed = 0;

private:
    // Rows come top to bottom, spans left to right without overlapping.
    void order(int y, int x, int count) {
        EXPECT_GT(count, 0);
        EXPECT_TRUE(y > y_ || (y == y_ && x >= next_)) << x << "," << y;
        y_ = y, next_ = x + count;
        handed += count;
    }
    int y_ = -1, next_ = 0;
};

}  // namespace

TEST(Rasterizer, SpansGiveTheSameCoverageOnlyWhereTheOutlineIs) {
    // A thin ring, a looping stroke and a star: shapes whose boxes are
    // mostly empty, in both fill rules, antialiased or not.
    Path ring;
    ring.add_ellipse(4.2, 5.7, 100.3, 90.1);
    ring.add_ellipse(7.2, 8.7, 94.3, 84.1);
    Path loop;
    loop.move_to({10, 100});
    loop.cubic_to({150, -60}, {-40, -40}, {100, 100});
    StrokeStyle st;
    st.width = 3;
    st.start_cap = st.end_cap = CapStyle::Round;
    st.join = JoinStyle::Round;
    const Path stroke = stroke_outline(loop, st);
    Path star;
    star.add_polygon({{55, 2}, {85, 105}, {3, 40}, {107, 40}, {25, 105}});
    for (const Path* p : {static_cast<const Path*>(&ring), &stroke, static_cast<const Path*>(&star)})
        for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd})
            for (bool aa : {true, false}) {
                const Coverage dense = fill(*p, 110, 110, rule, aa);
                Collect spans(110, 110);
                rasterize(edges_of(*p, 0.01), rule, {0, 0, 110, 110}, spans, aa);
                long covered = 0;
                for (std::size_t i = 0; i < dense.v.size(); ++i) {
                    ASSERT_EQ(spans.c.v[i], dense.v[i]) << i;
                    covered += dense.v[i] > 0;
                }
                // Inside the ring and beside the outline nothing is handed
                // over, not even a residue of the float sums: the ring
                // (even-odd: the two ellipses wind the same way) covers
                // some 900 pixels of its 110x110 box.
                if (p == &ring && rule == FillRule::EvenOdd) {
                    EXPECT_EQ(dense.at(55, 50), 0.0f);
                    EXPECT_LT(spans.handed, 2000);
                }
                EXPECT_GT(covered, 0);
            }
}

TEST(Rasterizer, WithoutAntialiasingPixelsAreInOrOut) {
    Path p;
    p.add_ellipse(10.3, 10.6, 40, 30);
    const Coverage c = fill(p, 64, 64, FillRule::NonZero, false);
    for (float v : c.v) ASSERT_TRUE(v == 0.0f || v == 1.0f);
    EXPECT_NEAR(c.sum(), std::numbers::pi * 20 * 15, std::numbers::pi * 20 * 15 * 0.02);
}

TEST(Rasterizer, BadPointsAreDropped) {
    Path p;
    p.move_to({1, 1});
    p.line_to({NAN, 5});
    p.line_to({1e300, -1e300});
    p.line_to({5, 9});
    p.close();
    const Coverage c = fill(p, 16, 16);
    for (float v : c.v) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST(Rasterizer, ACellCrowdedWithEdgesIsMeasuredInItsBands) {
    // Tens of thousands of edges of one winding within one cell (their
    // partners far right): the crowded cell is measured in a bounded set of
    // bands, not with room for every pair of its edges (some 14 GB here),
    // and past the row's work budget its value is an estimate in range.
    std::vector<Edge> edges;
    for (int i = 0; i < 60000; ++i) {
        const double x = 50.2 + i * 1e-5;
        edges.push_back({x, 9.5, x + 0.3, 11.5});
        edges.push_back({150, 11.5, 150, 9.5});
    }
    std::vector<float> got(200 * 24, -1.0f);
    rasterize(edges, FillRule::NonZero, {0, 0, 200, 24}, got.data(), 200);
    EXPECT_TRUE(got[10 * 200 + 50] >= 0.0f && got[10 * 200 + 50] <= 1.0f);
    EXPECT_EQ(got[10 * 200 + 49], 0.0f);
    EXPECT_EQ(got[10 * 200 + 100], 1.0f);
}

namespace {

Coverage stroke(const Path& path, const StrokeStyle& st, int w, int h) {
    Coverage c{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, -1.0f)};
    stroke_coverage(path, st, FillRule::NonZero, {0, 0, w, h}, c.v.data(), w);
    return c;
}

Path polyline(std::initializer_list<Vec2> pts, bool closed = false) {
    Path p;
    bool first = true;
    for (Vec2 v : pts) first ? p.move_to(v) : p.line_to(v), first = false;
    if (closed) p.close();
    return p;
}

}  // namespace

TEST(Rasterizer, CrossedPixelsCombineAsAreas) {
    // In pixel (4, 4) the diagonal y = x bounds a triangle (half the pixel
    // above it) and x = 4.4 a bar (0.4 of the pixel left of it, around a
    // second bar to x = 4.2: a strip of 0.2 by the even-odd rule). They
    // share 0.08 of the pixel, not the 0.2 their coverages' product says.
    // Measured again as parts, every rule gives the areas within a part of
    // the pixel.
    const std::vector<Edge> triangle = edges_of(polyline({{0, 0}, {10, 0}, {10, 10}}, true));
    const std::vector<Edge> bar = [] {
        std::vector<Edge> e = edges_of(rectangle(0, 0, 4.4, 10)), inner = edges_of(rectangle(0, 0, 4.2, 10));
        e.insert(e.end(), inner.begin(), inner.end());
        return e;
    }();
    auto multiply = [](std::size_t, float* into, const float* part, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) into[k] *= part[k];
    };
    auto add = [](std::size_t, float* into, const float* part, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) into[k] = into[k] + part[k] - into[k] * part[k];
    };
    auto exclude = [](std::size_t, float* into, const float* part, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) into[k] = into[k] + part[k] - 2 * into[k] * part[k];
    };
    // The first outline less the second.
    auto subtract = [](std::size_t i, float* into, const float* part, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) into[k] = i == 0 ? part[k] : std::max(0.0f, into[k] - part[k]);
    };
    struct Case {
        const char* name;
        FillRule bar;
        float start;
        CombineParts combine;
        float want;
    } cases[] = {
        {"intersected", FillRule::NonZero, 1.0f, multiply, 0.08f},
        {"added", FillRule::NonZero, 0.0f, add, 0.82f},
        {"excluded", FillRule::NonZero, 0.0f, exclude, 0.74f},
        {"subtracted", FillRule::NonZero, 0.0f, subtract, 0.42f},
        {"added, the bar even-odd", FillRule::EvenOdd, 0.0f, add, 0.64f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outline outlines[] = {{triangle, FillRule::NonZero}, {bar, c.bar}};
        std::vector<std::uint8_t> crossed(10 * 10, 1);
        crossed[4 * 10 + 4] = 2;
        std::vector<float> out(10 * 10, -1.0f);
        remeasure_crossings(outlines, c.start, c.combine, {0, 0, 10, 10}, crossed.data(), 10, out.data(), 10);
        const float got = out[4 * 10 + 4];
        EXPECT_NEAR(got, c.want, 1.0 / 64);
        // Pixels fewer than two outlines cross keep what they hold.
        out[4 * 10 + 4] = -1.0f;
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], -1.0f) << i;
        // A tile of the pixel alone gives it the same value.
        float alone = -1.0f;
        const std::uint8_t two = 2;
        remeasure_crossings(outlines, c.start, c.combine, {4, 4, 5, 5}, &two, 1, &alone, 1);
        EXPECT_EQ(alone, got);
    }
}

TEST(Stroker, LineAreasByCap) {
    // A line of length 50 and width 4: w*L, plus what each cap adds.
    struct Case {
        CapStyle cap;
        double extra;
    } cases[] = {{CapStyle::Flat, 0},
                 {CapStyle::Square, 2 * 4 * 2},
                 {CapStyle::Round, std::numbers::pi * 4},
                 {CapStyle::Triangle, 2 * 4}};
    for (const Case& c : cases) {
        StrokeStyle st;
        st.width = 4;
        st.start_cap = st.end_cap = c.cap;
        const double want = 200 + c.extra;
        const Coverage h = stroke(polyline({{10, 10}, {60, 10}}), st, 80, 30);
        EXPECT_NEAR(h.sum(), want, want * 0.002) << static_cast<int>(c.cap);
        // At any angle the same.
        const double a = 0.4;
        const Coverage d = stroke(polyline({{10, 10}, {10 + 50 * std::cos(a), 10 + 50 * std::sin(a)}}), st, 80, 80);
        EXPECT_NEAR(d.sum(), want, want * 0.005) << static_cast<int>(c.cap);
    }
    StrokeStyle st;
    st.width = 4;
    const Coverage h = stroke(polyline({{10, 10}, {60, 10}}), st, 80, 30);
    EXPECT_FLOAT_EQ(h.at(30, 8), 1.0f);
    EXPECT_FLOAT_EQ(h.at(30, 11), 1.0f);
    EXPECT_FLOAT_EQ(h.at(30, 12), 0.0f);
    EXPECT_FLOAT_EQ(h.at(9, 10), 0.0f);
}

TEST(Stroker, JoinsAtARightAngle) {
    // Two arms of 30 and width 4 meeting at (40, 10): their union is 236,
    // and the outer corner adds a 2x2 square (miter), half of it (bevel) or
    // a quarter disc (round).
    struct Case {
        JoinStyle join;
        double miter_limit, area;
    } cases[] = {{JoinStyle::Miter, 10, 240},
                 {JoinStyle::Miter, 1.2, 238},
                 {JoinStyle::Bevel, 10, 238},
                 {JoinStyle::Round, 10, 236 + std::numbers::pi},
                 {JoinStyle::MiterClipped, 10, 240}};
    for (const Case& c : cases) {
        StrokeStyle st;
        st.width = 4;
        st.join = c.join;
        st.miter_limit = c.miter_limit;
        const Coverage cov = stroke(polyline({{10, 10}, {40, 10}, {40, 40}}), st, 50, 50);
        EXPECT_NEAR(cov.sum(), c.area, 0.05) << static_cast<int>(c.join) << " " << c.miter_limit;
    }
}

TEST(Stroker, DashesCompoundAndAlignment) {
    // Dashes of 2 widths and gaps of 2 over 40 pixels at width 2: five
    // dashes of 4x2.
    StrokeStyle st;
    st.width = 2;
    st.dashes = {2, 2};
    Coverage c = stroke(polyline({{5, 10}, {45, 10}}), st, 50, 20);
    EXPECT_NEAR(c.sum(), 40, 1e-3);
    EXPECT_FLOAT_EQ(c.at(6, 9), 1.0f);
    EXPECT_FLOAT_EQ(c.at(10, 9), 0.0f);
    // Offset by one width: the first dash is half as long.
    st.dash_offset = 1;
    c = stroke(polyline({{5, 10}, {45, 10}}), st, 50, 20);
    EXPECT_NEAR(c.sum(), 40, 1e-3);
    EXPECT_FLOAT_EQ(c.at(7, 9), 0.0f);
    EXPECT_FLOAT_EQ(c.at(5, 9), 1.0f);

    // Two bands, each a quarter of the width.
    StrokeStyle bands;
    bands.width = 8;
    bands.compound = {0, 0.25, 0.75, 1};
    c = stroke(polyline({{10, 20}, {50, 20}}), bands, 60, 40);
    EXPECT_NEAR(c.sum(), 40 * 4, 1e-3);
    EXPECT_FLOAT_EQ(c.at(30, 20), 0.0f);
    EXPECT_FLOAT_EQ(c.at(30, 16), 1.0f);

    // A 20x20 square stroked 4 wide: centred, inside and outside.
    struct Case {
        StrokeAlignment a;
        double area;
    } cases[] = {{StrokeAlignment::Center, 24 * 24 - 16 * 16},
                 {StrokeAlignment::Inside, 20 * 20 - 12 * 12},
                 {StrokeAlignment::Outside, 28 * 28 - 20 * 20}};
    for (const Case& k : cases) {
        StrokeStyle sq;
        sq.width = 4;
        sq.alignment = k.a;
        c = stroke(rectangle(10, 10, 20, 20), sq, 40, 40);
        EXPECT_NEAR(c.sum(), k.area, 1e-3) << static_cast<int>(k.a);
    }
}

TEST(Stroker, CurvesAgainstCairo) {
    // Round-capped, round-joined Beziers and an arc.
    StrokeStyle st;
    st.width = 4;
    st.start_cap = st.end_cap = CapStyle::Round;
    st.join = JoinStyle::Round;
    st.tolerance = 0.05;
    Path p;
    p.move_to({10, 70});
    p.cubic_to({20, 0}, {60, 120}, {90, 20});
    p.line_to({60, 10});
    p.add_arc(20, 20, 50, 30, 30, 200, false);
    const Coverage ours = stroke(p, st, 100, 100);
    const Coverage ref = cairo_fill(
        [&](cairo_t* cr) {
            cairo_set_line_width(cr, 4);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, 10, 70);
            cairo_curve_to(cr, 20, 0, 60, 120, 90, 20);
            cairo_line_to(cr, 60, 10);
            cairo_new_sub_path(cr);
            cairo_save(cr);
            cairo_translate(cr, 45, 35);
            cairo_scale(cr, 25, 15);
            // The arc's angles are those of rays; cairo's of the unit circle.
            const double deg = std::numbers::pi / 180;
            auto param = [&](double a) { return std::atan2(25 * std::sin(a * deg), 15 * std::cos(a * deg)); };
            double t1 = param(230);
            if (t1 < param(30)) t1 += 2 * std::numbers::pi;
            cairo_arc(cr, 0, 0, 1, param(30), t1);
            cairo_restore(cr);
            cairo_stroke(cr);
        },
        100, 100);
    expect_close_to_cairo(ours, ref, "curves");
}

TEST(Stroker, DegenerateInputIsQuiet) {
    StrokeStyle st;
    st.width = 3;
    st.start_cap = st.end_cap = CapStyle::Round;
    // A point: a round dot; NaN points and a zero width: nothing.
    EXPECT_NEAR(stroke(polyline({{10, 10}, {10, 10}}), st, 20, 20).sum(), std::numbers::pi * 2.25, 0.05);
    EXPECT_EQ(stroke(polyline({{NAN, 1}, {NAN, 2}}), st, 20, 20).sum(), 0.0);
    st.width = 0;
    EXPECT_EQ(stroke(polyline({{1, 1}, {15, 15}}), st, 20, 20).sum(), 0.0);
    st.width = 2;
    st.dashes = {1e-300, 1e-300};
    stroke(polyline({{1, 1}, {15, 15}}), st, 20, 20);
}

TEST(Stroker, CrossingsAndClosedRingsStayFilled) {
    // A line that crosses itself covers the crossing; a closed ring leaves
    // its middle empty, whichever way it winds.
    StrokeStyle st;
    st.width = 4;
    const Coverage x = stroke(polyline({{10, 10}, {40, 40}, {40, 10}, {10, 40}}), st, 50, 50);
    EXPECT_FLOAT_EQ(x.at(25, 25), 1.0f);
    EXPECT_NEAR(x.at(25, 35), 0.0f, 1e-6);
    for (bool reversed : {false, true}) {
        const Coverage ring = stroke(reversed ? polyline({{10, 10}, {10, 30}, {30, 30}, {30, 10}}, true)
                                              : polyline({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, true),
                                     st, 40, 40);
        EXPECT_NEAR(ring.at(20, 20), 0.0f, 1e-6);
        EXPECT_FLOAT_EQ(ring.at(20, 10), 1.0f);
        EXPECT_NEAR(ring.sum(), 24 * 24 - 16 * 16, 1e-3);
    }
}

namespace {

// A named run of straight lines, open or closed: a case of the stroke
// tables below.
struct Lines {
    const char* what;
    std::vector<Vec2> pts;
    bool closed;
    Path path() const {
        Path p;
        for (std::size_t i = 0; i < pts.size(); ++i) i == 0 ? p.move_to(pts[i]) : p.line_to(pts[i]);
        if (closed) p.close();
        return p;
    }
};

}  // namespace

TEST(Stroker, InnerCornersOfManyChords) {
    // Half a circle of radius 30 as 60 chords, 4 wide with bevels: the
    // chords' rectangles, less their overlap inside each turn of phi
    // (h^2 tan(phi / 2)), plus the bevel outside (h^2 sin(phi) / 2).
    const int n = 60;
    const double r = 30, h = 2, phi = std::numbers::pi / n;
    Path arc;
    for (int i = 0; i <= n; ++i) {
        const Vec2 p{50 + r * std::cos(i * phi), 50 + r * std::sin(i * phi)};
        i == 0 ? arc.move_to(p) : arc.line_to(p);
    }
    StrokeStyle st;
    st.width = 2 * h;
    st.join = JoinStyle::Bevel;
    const double want = 2 * h * n * 2 * r * std::sin(phi / 2) +
                        (n - 1) * (h * h * std::sin(phi) / 2 - h * h * std::tan(phi / 2));
    EXPECT_NEAR(stroke(arc, st, 100, 100).sum(), want, want * 1e-4);

    // Turns whose inner offsets meet beyond the chords (short zigzags, a
    // ring smaller than the width, chords of mixed lengths) against cairo.
    std::vector<Lines> cases;
    Lines zigzag{"zigzag", {}, false};
    for (int i = 0; i <= 40; ++i) zigzag.pts.push_back({10.0 + i, i % 2 ? 21.5 : 20.0});
    cases.push_back(zigzag);
    Lines ring{"small ring", {}, true};
    for (int i = 0; i < 24; ++i) ring.pts.push_back({30 + std::cos(i * std::numbers::pi / 12), 30 + std::sin(i * std::numbers::pi / 12)});
    cases.push_back(ring);
    Lines spiral{"spiral", {}, false};
    for (int i = 0; i <= 80; ++i) {
        const double a = i * 0.35, rr = 2 + i * 0.3;
        spiral.pts.push_back({50 + rr * std::cos(a), 50 + rr * std::sin(a)});
    }
    cases.push_back(spiral);
    for (const Lines& c : cases) {
        StrokeStyle round;
        round.width = 4;
        round.join = JoinStyle::Round;
        const Path p = c.path();
        const Coverage ours = stroke(p, round, 100, 100);
        const Coverage ref = cairo_fill(
            [&](cairo_t* cr) {
                cairo_set_line_width(cr, 4);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                for (std::size_t i = 0; i < c.pts.size(); ++i)
                    i == 0 ? cairo_move_to(cr, c.pts[i].x, c.pts[i].y) : cairo_line_to(cr, c.pts[i].x, c.pts[i].y);
                if (c.closed) cairo_close_path(cr);
                cairo_stroke(cr);
            },
            100, 100);
        expect_close_to_cairo(ours, ref, c.what);
        // Nothing inside the stroke is left out: pixels well within it
        // (full in cairo's drawing) are full in ours.
        for (std::size_t i = 0; i < ours.v.size(); ++i)
            if (ref.v[i] == 1.0f) {
                EXPECT_GT(ours.v[i], 0.99f) << c.what << " at " << i;
            }
    }
}

TEST(Stroker, SharpInnerCornersCoverTheAreaWithinHalfTheWidth) {
    // Corners whose inner offsets meet beyond the chords about them (a
    // half disc's arc of short chords meeting its diameter, a closed
    // triangle starting at a sharp corner, an open turn of 150 degrees),
    // stroked 2 wide with round joins and caps: each pixel is covered as
    // far as it lies within 1 of the line, measured by 32 x 32 samples.
    std::vector<Lines> cases;
    Lines half{"half disc", {}, true};
    for (int i = 0; i <= 24; ++i)
        half.pts.push_back({20 + 6 * std::cos(i * std::numbers::pi / 24), 24 - 6 * std::sin(i * std::numbers::pi / 24)});
    cases.push_back(half);
    cases.push_back({"triangle", {{6, 30}, {34, 24}, {28, 6}}, true});
    cases.push_back({"open turn", {{4, 8}, {36, 16}, {6, 24}}, false});
    for (const Lines& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeStyle st;
        st.width = 2;
        st.join = JoinStyle::Round;
        st.start_cap = st.end_cap = CapStyle::Round;
        const Path p = c.path();
        const Coverage ours = stroke(p, st, 40, 40);
        const std::size_t n = c.pts.size(), chords = c.closed ? n : n - 1;
        auto distance = [&](double x, double y) {
            double best = INFINITY;
            for (std::size_t i = 0; i < chords; ++i) {
                const Vec2 a = c.pts[i], b = c.pts[(i + 1) % n];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
            }
            return best;
        };
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // A pixel whose middle lies further than its half diagonal
                // from the stroke's edge is whole or empty.
                const double middle = distance(x + 0.5, y + 0.5);
                double want = middle < 0.29 ? 1 : middle > 1.71 ? 0 : -1;
                if (want < 0) {
                    int in = 0;
                    for (int j = 0; j < 32; ++j)
                        for (int i = 0; i < 32; ++i) in += distance(x + (i + 0.5) / 32, y + (j + 0.5) / 32) <= 1;
                    want = in / 1024.0;
                }
                EXPECT_NEAR(ours.at(x, y) * 255, want * 255, 6) << x << "," << y;
            }
    }
}

TEST(Path, FiguresAndCurves) {
    // A pie of a quarter of a circle of radius 20: a quarter of its area.
    Path pie;
    pie.add_pie(10, 10, 40, 40, 0, 90);
    EXPECT_NEAR(fill(pie, 60, 60).sum(), std::numbers::pi * 100, std::numbers::pi * 100 * 0.005);
    // A triangle as a polygon: half of its box.
    Path tri;
    tri.add_polygon({{0, 0}, {20, 0}, {0, 20}});
    EXPECT_NEAR(fill(tri, 20, 20).sum(), 200, 1e-3);
    // A cardinal spline of tension 0 is the polygon itself; with tension it
    // passes through every point.
    const std::vector<Vec2> pts = {{2, 2}, {30, 4}, {28, 30}, {4, 26}};
    Path flat;
    flat.add_curve(pts, 0, true);
    Path poly;
    poly.add_polygon(pts);
    EXPECT_NEAR(fill(flat, 32, 32).sum(), fill(poly, 32, 32).sum(), 1e-3);
    Path curve;
    curve.add_curve(pts, 0.5, false);
    const std::vector<Polyline> lines = curve.flatten(0.01);
    ASSERT_EQ(lines.size(), 1u);
    for (const Vec2& p : pts) {
        double best = 1e9;
        for (const Vec2& q : lines[0].points) best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        EXPECT_LT(best, 1e-9);
    }
    // Only the segments asked for, and only those that exist.
    Path part;
    part.add_curve(pts, 0.5, false, 1, 1);
    EXPECT_EQ(part.verbs().size(), 2u);
    for (auto [offset, count] : {std::pair<std::size_t, std::size_t>{3, 1}, {1, 3}, {0, 0}}) {
        Path bad;
        EXPECT_THROW(bad.add_curve(pts, 0.5, false, offset, count), vemora::engine::ArgumentException);
    }
    // Rotations by quarter turns are exact.
    const Affine r = Affine::rotation(90);
    EXPECT_EQ(r.apply({1, 0}).x, 0.0);
    EXPECT_EQ(r.apply({1, 0}).y, 1.0);
    const Affine m = Affine::scaling(2, 3).then(Affine::translation(5, 7));
    const Vec2 back = m.inverse().apply(m.apply({1.5, -2}));
    EXPECT_NEAR(back.x, 1.5, 1e-12);
    EXPECT_NEAR(back.y, -2, 1e-12);
    EXPECT_THROW(Affine::scaling(0, 1).inverse(), vemora::engine::ArgumentException);
}

TEST(Path, CurveBoundsReachWhereTheCurveTurnsBack) {
    // An arch whose controls stand above it: the control points' box is
    // 10 high, the curve's 7.5.
    Path p;
    p.move_to({0, 0});
    p.cubic_to({0, 10}, {10, 10}, {10, 0});
    double l, t, r, b;
    p.bounds(l, t, r, b);
    EXPECT_EQ(b, 10);
    p.curve_bounds(l, t, r, b);
    EXPECT_DOUBLE_EQ(l, 0);
    EXPECT_DOUBLE_EQ(t, 0);
    EXPECT_DOUBLE_EQ(r, 10);
    EXPECT_DOUBLE_EQ(b, 7.5);
    Path none;
    none.curve_bounds(l, t, r, b);
    EXPECT_EQ(l + t + r + b, 0);
}

TEST(Stroker, TheStrokesShareWithinTheFill) {
    // A square from 2 to 9.75 stroked 1 wide: the right edge's pixel 9 holds
    // 0.75 of fill and 0.75 of band; which part of the band lies within
    // the fill depends on the alignment.
    const Path square = polyline({{2, 2}, {9.75, 2}, {9.75, 12}, {2, 12}}, true);
    struct Case {
        StrokeAlignment alignment;
        float cover, within;  // at pixel (9, 6)
    } cases[] = {{StrokeAlignment::Center, 0.75f, 0.5f},
                 {StrokeAlignment::Inside, 0.75f, 0.75f},
                 {StrokeAlignment::Outside, 0.25f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        StrokeStyle st;
        st.alignment = c.alignment;
        std::vector<float> cover(16 * 16, -1.0f), within(16 * 16, -1.0f);
        stroke_coverage(square, st, FillRule::NonZero, {0, 0, 16, 16}, cover.data(), 16, true, within.data());
        EXPECT_NEAR(cover[6 * 16 + 9], c.cover, 0.01);
        EXPECT_NEAR(within[6 * 16 + 9], c.within, 0.01);
        for (std::size_t i = 0; i < cover.size(); ++i) ASSERT_LE(within[i], cover[i] + 1e-6f) << i;
    }
}
// A dash pattern on many long subpaths makes no more pieces than one
// stroke's budget holds, where each subpath alone stays within its own.
TEST(Stroker, DashesOfManySubpathsAreBounded) {
    auto edges = [](int subpaths) {
        Path p;
        for (int i = 0; i < subpaths; ++i) {
            p.move_to({0, double(i)});
            p.line_to({1e5, double(i)});
        }
        StrokeStyle st;
        st.dashes = {1, 1};
        return stroke_edges(p, st).size();
    };
    const std::size_t one = edges(1), four = edges(4);
    EXPECT_GE(one, 2u * 50000u);  // the sides of each of a subpath's dashes
    EXPECT_EQ(four, 4 * one);
    EXPECT_LT(edges(64), 8 * four);
}

// Every subpath starts the dash pattern afresh at the offset: a path's
// stroke is its subpaths' strokes drawn one after another.
TEST(Stroker, EachSubpathStartsThePattern) {
    StrokeStyle st;
    st.width = 2;
    st.dashes = {3, 1, 0.5};  // odd: it repeats twice over
    st.dash_offset = 1.25;
    const std::vector<std::pair<Vec2, Vec2>> lines = {{{0, 0}, {40, 0}}, {{0, 10}, {37, 12}}, {{5, 20}, {5, 60}}};
    Path all;
    std::vector<Edge> each;
    for (const auto& [a, b] : lines) {
        all.move_to(a), all.line_to(b);
        Path one;
        one.move_to(a), one.line_to(b);
        const std::vector<Edge> e = stroke_edges(one, st);
        each.insert(each.end(), e.begin(), e.end());
    }
    const std::vector<Edge> together = stroke_edges(all, st);
    ASSERT_EQ(together.size(), each.size());
    ASSERT_GT(each.size(), 3u * 8);  // several dashes a line
    for (std::size_t i = 0; i < each.size(); ++i) {
        EXPECT_EQ(together[i].x0, each[i].x0) << i;
        EXPECT_EQ(together[i].y0, each[i].y0) << i;
        EXPECT_EQ(together[i].x1, each[i].x1) << i;
        EXPECT_EQ(together[i].y1, each[i].y1) << i;
    }
}

// Warps: descriptors read and written in place, envelopes with known
// answers, the corpus's warped placed layers rendered again from their
// contents against the pixels the file stores, and text drawn through a
// warp.
#include "vemora/engine/psd/warp.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include "support/compare.hpp"
#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
namespace d = vemora::engine::psd::descriptor;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

void expect_identity_grid(const imaging::BezierMesh& mesh, double x, double y, double w, double h) {
    ASSERT_EQ(mesh.columns, 4);
    ASSERT_EQ(mesh.rows, 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const auto& p = mesh.points[static_cast<std::size_t>(j * 4 + i)];
            EXPECT_NEAR(p.x, x + w * i / 3, 1e-9);
            EXPECT_NEAR(p.y, y + h * j / 3, 1e-9);
        }
}

// Every field set goes into the descriptor, survives its bytes and reads
// back; items the warp does not know stay where they were.
TEST(Warp, DescriptorFieldsRoundTrip) {
    d::Descriptor w = warp::make(warp::Style::Custom, {0, 0, 162, 358});
    w.items.insert(w.items.begin(), {d::Identifier::string("unknownKey"), d::Value::of_integer(7)});
    warp::set_value(w, 37.5);
    warp::set_perspective(w, -20);
    warp::set_perspective_other(w, 12);
    warp::set_rotate(w, warp::Rotate::Vertical);
    warp::set_bounds(w, {1, 2, 30, 40});
    std::vector<drawing::Vec2> points;
    for (int k = 0; k < 16; ++k) points.push_back({k * 1.5, k * -2.25});
    warp::set_mesh_points(w, points);

    const d::Descriptor back = d::parse(d::write(w));
    EXPECT_EQ(warp::style(back), warp::Style::Custom);
    EXPECT_EQ(warp::style_name(back), "warpCustom");
    EXPECT_EQ(warp::value(back), 37.5);
    EXPECT_EQ(warp::perspective(back), -20);
    EXPECT_EQ(warp::perspective_other(back), 12);
    EXPECT_EQ(warp::rotate(back), warp::Rotate::Vertical);
    const auto b = warp::bounds(back);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->top, 1);
    EXPECT_EQ(b->left, 2);
    EXPECT_EQ(b->bottom, 30);
    EXPECT_EQ(b->right, 40);
    EXPECT_EQ(warp::u_order(back), 4);
    EXPECT_EQ(warp::v_order(back), 4);
    const auto mesh = warp::mesh_points(back);
    ASSERT_EQ(mesh.size(), 16u);
    EXPECT_EQ(mesh[5].x, 7.5);
    EXPECT_EQ(mesh[5].y, -11.25);
    EXPECT_EQ(back.items.front().key.text, "unknownKey");
    EXPECT_EQ(back.items.front().value.integer, 7);

    // Setting again replaces in place: no second item of a key.
    warp::set_style(w, warp::Style::Arc);
    std::size_t styles = 0;
    for (const d::Item& item : w.items) styles += item.key.text == "warpStyle";
    EXPECT_EQ(styles, 1u);
    EXPECT_EQ(warp::style(w), warp::Style::Arc);
}

// The text layer's default warp (no bounds, no items beyond the style)
// reads as no warp; unknown styles keep their name.
TEST(Warp, DefaultsAndUnknownStyles) {
    d::Descriptor empty;
    EXPECT_EQ(warp::style(empty), warp::Style::None);
    EXPECT_EQ(warp::rotate(empty), warp::Rotate::Horizontal);
    EXPECT_FALSE(warp::bounds(empty));
    EXPECT_TRUE(warp::mesh_points(empty).empty());
    EXPECT_THROW(warp::envelope(empty), ArgumentException);

    d::Descriptor shell = warp::make(warp::Style::None, {0, 0, 10, 10});
    shell.set(d::Identifier::string("warpStyle"),
              d::Value::of_enum(d::Identifier::string("warpStyle"), d::Identifier::string("warpShellLower")));
    EXPECT_FALSE(warp::style(shell));
    EXPECT_EQ(warp::style_name(shell), "warpShellLower");

    d::Descriptor bad = warp::make(warp::Style::Custom, {0, 0, 10, 10}, std::vector<drawing::Vec2>(5));
    EXPECT_THROW(warp::envelope(bad), FormatException);
    // Orders and grid sizes far past any whole number are refused as well.
    for (const char* key : {"uOrder", "vOrder", "deformNumCols", "deformNumRows"})
        for (double v : {1e30, -1e30, std::nan("")}) {
            d::Descriptor huge = warp::make(warp::Style::Custom, {0, 0, 10, 10},
                                            imaging::BezierMesh::identity(0, 0, 10, 10, 1, 1).points);
            huge.set(d::Identifier::string(key), d::Value::of_double(v));
            EXPECT_THROW(warp::envelope(huge), FormatException) << key << " " << v;
        }
}

// No style, and a style bent by nothing, leave the grid at thirds of the
// bounds; a bent style the engine cannot shape says so.
TEST(Warp, IdentityEnvelopes) {
    struct Case {
        warp::Style style;
        double value;
    };
    const Case cases[] = {{warp::Style::None, 0},
                          {warp::Style::None, 50},
                          {warp::Style::Arc, 0},
                          {warp::Style::Flag, 0},
                          {warp::Style::Inflate, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        d::Descriptor w = warp::make(c.style, {10, 20, 110, 320});
        warp::set_value(w, c.value);
        EXPECT_TRUE(warp::is_identity(w));
        expect_identity_grid(warp::envelope(w), 20, 10, 300, 100);
    }
    d::Descriptor arc = warp::make(warp::Style::Arc, {0, 0, 10, 10});
    warp::set_value(arc, 50);
    EXPECT_FALSE(warp::is_identity(arc));
    d::Descriptor unknown = arc;
    unknown.set(d::Identifier::string("warpStyle"),
                d::Value::of_enum(d::Identifier::string("warpStyle"), d::Identifier::string("warpSpiral")));
    EXPECT_THROW(warp::envelope(unknown), NotImplementedException);
}

// The bent styles, by the descriptor's names (the shells and the fisheye
// have no member in the object model).
const char* const kBentStyles[] = {"warpArc",        "warpArcLower", "warpArcUpper", "warpArch", "warpBulge",
                                   "warpShellLower", "warpShellUpper", "warpFlag",   "warpWave", "warpFish",
                                   "warpRise",       "warpFisheye",  "warpInflate",  "warpSqueeze", "warpTwist"};

d::Descriptor bent(const char* style, double bend, const warp::Bounds& over, warp::Rotate rotate = warp::Rotate::Horizontal,
                   double across = 0, double down = 0) {
    d::Descriptor w = warp::make(warp::Style::None, over);
    w.set(d::Identifier::string("warpStyle"),
          d::Value::of_enum(d::Identifier::string("warpStyle"), d::Identifier::string(style)));
    warp::set_value(w, bend);
    warp::set_rotate(w, rotate);
    warp::set_perspective(w, across);
    warp::set_perspective_other(w, down);
    return w;
}

const imaging::Vec2& at(const imaging::BezierMesh& m, int i, int j) {
    return m.points[static_cast<std::size_t>(4 * j + i)];
}

// Every bent style is one cubic patch over its bounds; bent by almost
// nothing it is the grid at thirds.
TEST(Warp, BentStylesAlmostUnbentAreTheGrid) {
    for (const char* style : kBentStyles) {
        SCOPED_TRACE(style);
        const imaging::BezierMesh m = warp::envelope(bent(style, 1e-9, {10, 20, 110, 320}));
        ASSERT_TRUE(m.valid());
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(at(m, i, j).x, 20 + 100.0 * i, 1e-5);
                EXPECT_NEAR(at(m, i, j).y, 10 + 100.0 * j / 3, 1e-5);
            }
    }
}

// Left and right mirror each other in the symmetric styles; the flag and
// the rise move the two halves oppositely; the twist turns the frame about
// its centre, so opposite points stand opposite.
TEST(Warp, BentStylesKeepTheirSymmetry) {
    enum Kind { Mirror, Opposite, Central };
    const std::pair<const char*, Kind> cases[] = {
        {"warpArc", Mirror},        {"warpArcLower", Mirror},   {"warpArcUpper", Mirror}, {"warpArch", Mirror},
        {"warpBulge", Mirror},      {"warpShellLower", Mirror}, {"warpShellUpper", Mirror}, {"warpFisheye", Mirror},
        {"warpInflate", Mirror},    {"warpSqueeze", Mirror},    {"warpFlag", Opposite},   {"warpRise", Opposite},
        {"warpTwist", Central}};
    const double w = 300, h = 100;
    for (const auto& [style, kind] : cases)
        for (double bend : {-70.0, 40.0}) {
            SCOPED_TRACE(std::string(style) + " " + std::to_string(bend));
            const imaging::BezierMesh m = warp::envelope(bent(style, bend, {0, 0, h, w}));
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const imaging::Vec2 p = at(m, i, j);
                    const imaging::Vec2 q = kind == Central ? at(m, 3 - i, 3 - j) : at(m, 3 - i, j);
                    EXPECT_NEAR(p.x, w - q.x, 1e-6);
                    if (kind == Mirror) { EXPECT_NEAR(p.y, q.y, 1e-6); }
                    if (kind == Opposite) { EXPECT_NEAR(p.y - 100.0 * j / 3, 100.0 * j / 3 - q.y, 1e-6); }
                    if (kind == Central) { EXPECT_NEAR(p.y, h - q.y, 1e-6); }
                }
        }
}

// The bows are arcs of circles through the edge's corners, turned by the
// bend times half a turn: at 50% a 300-wide edge bows by 150 tan(22.5°).
// The arch lifts both edges so, the bulge parts them, the lower and upper
// arcs move one edge only; the inflate and the squeeze are quadratic and
// met exactly by their patch. The corners stay.
TEST(Warp, BentStylesKnownPoints) {
    const double bow = 150 * std::tan(kPi / 8);
    struct Case {
        const char* style;
        double top_middle, bottom_middle, within;
    };
    const Case cases[] = {{"warpArch", -bow, 100 - bow, 0.2},       {"warpBulge", -bow, 100 + bow, 0.2},
                          {"warpArcLower", 0, 100 + bow, 0.2},       {"warpArcUpper", -bow, 100, 0.2},
                          {"warpInflate", -12.5, 112.5, 1e-9},       {"warpSqueeze", -12.5, 112.5, 1e-9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const imaging::BezierMesh m = warp::envelope(bent(c.style, 50, {0, 0, 100, 300}));
        EXPECT_NEAR(m.evaluate(0.5, 0).x, 150, 1e-9);
        EXPECT_NEAR(m.evaluate(0.5, 0).y, c.top_middle, c.within);
        EXPECT_NEAR(m.evaluate(0.5, 1).y, c.bottom_middle, c.within);
        for (auto [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
            EXPECT_NEAR(m.evaluate(u, v).x, 300 * u, c.within);
            EXPECT_NEAR(m.evaluate(u, v).y, 100 * v, c.within);
        }
    }
    // The squeeze draws the sides in where the inflate pushes them out.
    EXPECT_NEAR(warp::envelope(bent("warpInflate", 50, {0, 0, 100, 300})).evaluate(0, 0.5).x, -37.5, 1e-9);
    EXPECT_NEAR(warp::envelope(bent("warpSqueeze", 50, {0, 0, 100, 300})).evaluate(0, 0.5).x, 37.5, 1e-9);
    // The distortions: a horizontal one of 50% halves the left edge and
    // grows the right by half; a vertical one does so to the top and bottom.
    const imaging::BezierMesh across = warp::envelope(bent("warpArch", 0, {0, 0, 100, 300}, warp::Rotate::Horizontal, 50));
    EXPECT_NEAR(at(across, 0, 0).y, 25, 1e-9);
    EXPECT_NEAR(at(across, 0, 3).y, 75, 1e-9);
    EXPECT_NEAR(at(across, 3, 0).y, -25, 1e-9);
    EXPECT_NEAR(at(across, 3, 3).y, 125, 1e-9);
    const imaging::BezierMesh down = warp::envelope(bent("warpArch", 0, {0, 0, 100, 300}, warp::Rotate::Horizontal, 0, -50));
    EXPECT_NEAR(at(down, 0, 0).x, -75, 1e-9);
    EXPECT_NEAR(at(down, 3, 3).x, 225, 1e-9);
}

// The arc bends the frame into a ring's sector of the bend times half a
// turn: the edge below (above, bent down) keeps its corners and becomes an
// arc through them, the other edge the arc as far out as the frame was
// high, about one centre; the columns are its radii. Photoshop's arc of
// 50% over a 146 x 147 frame spans 337 x 137 pixels of ink, as this does.
TEST(Warp, ArcBendsRoundACircle) {
    const double w = 300, h = 100;
    for (double bend : {30.0, 50.0, 100.0, -60.0}) {
        SCOPED_TRACE(bend);
        const imaging::BezierMesh m = warp::envelope(bent("warpArc", bend, {0, 0, h, w}));
        const double turn = std::abs(bend) / 100 * kPi;
        const double inner = (w / 2) / std::sin(turn / 2), outer = inner + h;
        // The centre, below the frame for an upward bend.
        const double cy = bend > 0 ? h + inner * std::cos(turn / 2) : -inner * std::cos(turn / 2);
        const double kept = bend > 0 ? 1 : 0, far = 1 - kept;  // the v of the edge that keeps its corners
        const double within = (bend == 100 ? 0.02 : 0.002) * outer;
        for (double u : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0}) {
            const imaging::Vec2 p = m.evaluate(u, kept), q = m.evaluate(u, far);
            EXPECT_NEAR(std::hypot(p.x - w / 2, p.y - cy), inner, within);
            EXPECT_NEAR(std::hypot(q.x - w / 2, q.y - cy), outer, within);
            // Along one radius, near evenly in angle.
            const double phi = (u - 0.5) * turn, even = 0.03 * turn;
            EXPECT_NEAR(std::atan2(p.x - w / 2, std::abs(cy - p.y)), phi, even);
            EXPECT_NEAR(std::atan2(q.x - w / 2, std::abs(cy - q.y)), phi, even);
        }
        EXPECT_NEAR(m.evaluate(0, kept).x, 0, within);
        EXPECT_NEAR(m.evaluate(0, kept).y, h * kept, within);
        EXPECT_NEAR(m.evaluate(1, kept).x, w, within);
    }
    // The corpus layer's frame (its record's bounds), bent by 50%: the
    // sector spans what Photoshop's ink spans, less the glyphs' own
    // margins (its ink: -75 to 262 across, 50 to 187 down).
    const imaging::BezierMesh m = warp::envelope(bent("warpArc", 50, {72.07, 25.11, 219.12, 170.89}));
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int k = 0; k <= 100; ++k)
        for (double v : {0.0, 1.0}) {
            const imaging::Vec2 p = m.evaluate(k / 100.0, v);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    EXPECT_NEAR(x0, -78.9, 0.5);
    EXPECT_NEAR(x1, 274.9, 0.5);
    EXPECT_NEAR(y0, 41.8, 0.5);
    EXPECT_NEAR(y1, 219.1, 0.5);
}

// A frame wider than the warp's own: the envelope over it carries every
// point of the frame where the envelope on the frame does, and runs on
// past it.
TEST(Warp, EnvelopeOverAWiderRectangle) {
    const warp::Bounds frame{10, 20, 110, 320}, wider{0, 0, 130, 340};
    for (const char* style : kBentStyles) {
        SCOPED_TRACE(style);
        const d::Descriptor w = bent(style, 40, frame);
        const imaging::BezierMesh own = warp::envelope(w, frame, frame), over = warp::envelope(w, frame, wider);
        for (double u : {0.0, 0.3, 0.5, 1.0})
            for (double v : {0.0, 0.6, 1.0}) {
                const imaging::Vec2 p = own.evaluate(u, v);
                const imaging::Vec2 q = over.evaluate((20 + u * 300) / 340, (10 + v * 100) / 130);
                EXPECT_NEAR(p.x, q.x, 1e-6);
                EXPECT_NEAR(p.y, q.y, 1e-6);
            }
    }
    // A custom patch is the same polynomial over any rectangle; a grid of
    // several holds over its own only.
    std::vector<drawing::Vec2> points;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) points.push_back({20 + 100.0 * i + 7 * j * j, 10 + 33.0 * j + 5 * i});
    const d::Descriptor custom = warp::make(warp::Style::Custom, frame, points);
    const imaging::BezierMesh own = warp::envelope(custom, frame, frame), over = warp::envelope(custom, frame, wider);
    for (double u : {0.0, 0.5, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            const imaging::Vec2 p = own.evaluate(u, v);
            const imaging::Vec2 q = over.evaluate((20 + u * 300) / 340, (10 + v * 100) / 130);
            EXPECT_NEAR(p.x, q.x, 1e-6);
            EXPECT_NEAR(p.y, q.y, 1e-6);
        }
    d::Descriptor grid = warp::make(warp::Style::Custom, frame,
                                    imaging::BezierMesh::identity(20, 10, 300, 100, 2, 1).points);
    grid.set(d::Identifier::string("deformNumCols"), d::Value::of_integer(7));
    grid.set(d::Identifier::string("deformNumRows"), d::Value::of_integer(4));
    EXPECT_NO_THROW(warp::envelope(grid, frame, frame));
    EXPECT_THROW(warp::envelope(grid, frame, wider), ArgumentException);
}

// Bends and distortions past 100% shape as 100% does; values that are no
// number are refused.
TEST(Warp, BentStylesOutOfRange) {
    const warp::Bounds over{0, 0, 100, 300};
    const imaging::BezierMesh full = warp::envelope(bent("warpBulge", 100, over, warp::Rotate::Horizontal, -100, 100));
    const imaging::BezierMesh past = warp::envelope(bent("warpBulge", 1e300, over, warp::Rotate::Horizontal, -1e9, 250));
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_DOUBLE_EQ(full.points[k].x, past.points[k].x);
        EXPECT_DOUBLE_EQ(full.points[k].y, past.points[k].y);
    }
    const double nan = std::nan("");
    EXPECT_THROW(warp::envelope(bent("warpBulge", nan, over)), FormatException);
    EXPECT_THROW(warp::envelope(bent("warpBulge", 10, over, warp::Rotate::Horizontal, nan)), FormatException);
    EXPECT_THROW(warp::envelope(bent("warpBulge", 10, over, warp::Rotate::Horizontal, 0, INFINITY)), FormatException);
}

// Turned vertical, a style is the horizontal one on the frame turned a
// quarter: its points are those of the transposed frame, axes swapped.
TEST(Warp, VerticalStylesSwapTheAxes) {
    for (const char* style : kBentStyles) {
        SCOPED_TRACE(style);
        const imaging::BezierMesh v = warp::envelope(bent(style, 45, {0, 0, 100, 300}, warp::Rotate::Vertical));
        const imaging::BezierMesh h = warp::envelope(bent(style, 45, {0, 0, 300, 100}));
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(at(v, i, j).x, at(h, j, i).y, 1e-9);
                EXPECT_NEAR(at(v, i, j).y, at(h, j, i).x, 1e-9);
            }
    }
}

// A flag drawn: a white frame placed through the warp waves, its top edge
// up by a quarter of the height times the bend over the first quarter and
// down as much over the third.
TEST(Warp, FlagDrawn) {
    const int w = 240, h = 80;
    Raster white(w, h, PixelFormat::rgba8());
    std::fill(white.bytes().begin(), white.bytes().end(), std::uint8_t{255});
    const imaging::BezierMesh m = warp::envelope(bent("warpFlag", 40, {0, 0, double(h), double(w)}));
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const imaging::Vec2& p : m.points)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    const imaging::Placed placed = imaging::place_contents(white, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, &m);
    // The first row of the column at x whose alpha is at least half.
    auto top_edge = [&](int x) {
        for (int y = 0; y < placed.pixels.height(); ++y)
            if (placed.pixels.row(y)[4 * (x - placed.left) + 3] >= 128) return y + placed.top;
        return 1 << 20;
    };
    const double lift = 0.4 * h / 4;  // the sine's height at a quarter of the way
    EXPECT_NEAR(top_edge(w / 4), -lift, 2.5);
    EXPECT_NEAR(top_edge(3 * w / 4), lift, 2.5);
    EXPECT_NEAR(top_edge(w / 2), 0, 1.5);
    EXPECT_NEAR(top_edge(2), 0, 1.5);
}

// The placed layer's block: its descriptor after the 'soLD' key and version.
std::optional<d::Descriptor> placed_descriptor(const Layer& layer) {
    for (const char* key : {"SoLd", "SoLE"}) {
        const TaggedBlock* b = layer.blocks().find(fourcc(key));
        if (b && b->data.size() > 8) return d::parse_versioned(std::span<const std::uint8_t>(b->data).subspan(8));
    }
    return std::nullopt;
}

std::array<drawing::Vec2, 4> quad_of(const d::Descriptor& placed) {
    const d::Value* q = placed.find("nonAffineTransform");
    if (!q) q = placed.find("Trnf");
    if (!q || q->list.size() != 8) throw FormatException("no transform");
    std::array<drawing::Vec2, 4> quad;
    for (int k = 0; k < 4; ++k)
        quad[static_cast<std::size_t>(k)] = {q->list[static_cast<std::size_t>(2 * k)].number,
                                             q->list[static_cast<std::size_t>(2 * k + 1)].number};
    return quad;
}

// The warped and the perspective placed layers of the corpus, rendered
// again from the contents beside them (the file each embeds), come out as
// the layer pixels Photoshop stored. Both contents are one opaque white
// layer, so this checks the outline the warp and the quadrilateral give,
// edges included. Listed per layer.
TEST(Warp, CorpusPlacedLayersRenderAgain) {
    struct Case {
        const char* folder;
        double most;  // mean error allowed, in levels
    };
    const Case cases[] = {{"agpsd/mesh-transform", 6}, {"agpsd/placed-transform", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path dir = corpus_root() / c.folder;
        if (!fs::exists(dir / "src.psd")) GTEST_SKIP() << "corpus not found";
        const Document doc = Document::open((dir / "src.psd").string());
        const Document contents_doc = Document::open((dir / "Layer 1.psd").string());
        // The contents' merged image is not stored (black): their layers
        // composited are what Photoshop placed.
        const Raster contents = composite::Compositor(contents_doc).render();
        int checked = 0;
        for (const Layer& layer : doc.layers()) {
            const auto placed = placed_descriptor(layer);
            if (!placed) continue;
            const d::Descriptor* w = placed->object("warp");
            ASSERT_TRUE(w);
            const auto quad = quad_of(*placed);
            imaging::Placed out;
            if (warp::is_identity(*w)) {
                out = imaging::place_contents(contents, quad);
            } else {
                const imaging::BezierMesh mesh = warp::envelope(*w);
                out = imaging::place_contents(contents, quad, &mesh);
            }
            const Raster stored = doc.layer_rgba(layer);
            const double error = vemora::engine::testing::mean_placed_error(out.pixels, out.left, out.top, stored,
                                                                            layer.bounds().left, layer.bounds().top);
            std::printf("%s '%s': mean error %.3f levels\n", c.folder, layer.name().c_str(), error);
            EXPECT_LE(error, c.most) << layer.name();
            ++checked;
        }
        EXPECT_EQ(checked, 1);
    }
}

// The alpha of a raster placed at (left, top) in document pixels, at a
// document pixel; 0 outside.
int alpha_at(const Raster& r, long left, long top, long x, long y) {
    if (x < left || y < top || x >= left + r.width() || y >= top + r.height()) return 0;
    return r.row(static_cast<int>(y - top))[4 * (x - left) + 3];
}

// A warped text is drawn flat and then through its warp: a custom mesh that
// moves or stretches the flat ink's box moves or stretches the ink (the
// overlap of the coverage with the flat ink carried so, bilinear);
// a style bent by nothing leaves the flat pixels; a bent style the engine
// cannot shape says so.
TEST(Warp, TextDrawnThroughItsWarp) {
    const fs::path path = corpus_root() / "psdtools/layers-minimal/type-layer.psd";
    if (!fs::exists(path)) GTEST_SKIP() << "corpus not found";
    const Document doc = Document::open(path.string());
    std::optional<TypeToolBlock> found;
    for (const Layer& l : doc.layers())
        if (const TaggedBlock* b = l.blocks().find(fourcc("TySh"))) found = parse_type_tool(b->data);
    ASSERT_TRUE(found);
    TypeToolBlock block = *found;
    ASSERT_TRUE(warp::is_identity(block.warp));
    const text::TextDocument td(text::parse(*block.engine_data()));
    const int W = static_cast<int>(doc.width()), H = static_cast<int>(doc.height());
    const text::RenderedText flat = text::render(block, td, W, H);
    ASSERT_FALSE(flat.bounds.empty());
    const double l = flat.bounds.left, t = flat.bounds.top, w = flat.rgba.width(), h = flat.rgba.height();

    struct Case {
        double dx, dy, sx, sy;  // the mesh: the ink's box moved, then scaled about its corner
        double least_iou;
    };
    const Case cases[] = {{0, 0, 1, 1, 0.999}, {15, -7, 1, 1, 0.999}, {4, 3, 2, 1, 0.95}, {0, 0, 1.5, 0.75, 0.95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " x" << c.sx << "," << c.sy);
        TypeToolBlock warped = block;
        const imaging::BezierMesh grid = imaging::BezierMesh::identity(l + c.dx, t + c.dy, w * c.sx, h * c.sy);
        warped.warp = warp::make(warp::Style::Custom, {t, l, t + h, l + w}, grid.points);
        const text::RenderedText r = text::render(warped, td, W, H);
        ASSERT_FALSE(r.bounds.empty());
        EXPECT_NEAR(r.bounds.left, l + c.dx, 1);
        EXPECT_NEAR(r.bounds.top, t + c.dy, 1);
        EXPECT_NEAR(r.bounds.right, l + c.dx + w * c.sx, 1);
        EXPECT_NEAR(r.bounds.bottom, t + c.dy + h * c.sy, 1);
        double inter = 0, uni = 0;
        for (long y = r.bounds.top - 2; y < r.bounds.bottom + 2; ++y)
            for (long x = r.bounds.left - 2; x < r.bounds.right + 2; ++x) {
                // The flat alpha, bilinear between pixel centres.
                const double fx = l + (x + 0.5 - l - c.dx) / c.sx - 0.5, fy = t + (y + 0.5 - t - c.dy) / c.sy - 0.5;
                const long ix = static_cast<long>(std::floor(fx)), iy = static_cast<long>(std::floor(fy));
                const double ax = fx - ix, ay = fy - iy;
                auto at = [&](long px, long py) {
                    return alpha_at(flat.rgba, flat.bounds.left, flat.bounds.top, px, py);
                };
                const double want = (1 - ay) * ((1 - ax) * at(ix, iy) + ax * at(ix + 1, iy)) +
                                    ay * ((1 - ax) * at(ix, iy + 1) + ax * at(ix + 1, iy + 1));
                const int got = alpha_at(r.rgba, r.bounds.left, r.bounds.top, x, y);
                inter += std::min<double>(want, got), uni += std::max<double>(want, got);
            }
        ASSERT_GT(uni, 0);
        EXPECT_GE(inter / uni, c.least_iou);
    }

    TypeToolBlock unbent = block;
    unbent.warp = warp::make(warp::Style::Flag, {0, 0, 1, 1});
    const text::RenderedText same = text::render(unbent, td, W, H);
    EXPECT_EQ(same.bounds, flat.bounds);
    EXPECT_TRUE(std::ranges::equal(same.rgba.bytes(), flat.rgba.bytes()));

    // A bent style is drawn: the flag moves the text, within its width.
    TypeToolBlock flag = block;
    flag.warp = warp::make(warp::Style::Flag, {double(flat.bounds.top), double(flat.bounds.left),
                                               double(flat.bounds.bottom), double(flat.bounds.right)});
    warp::set_value(flag.warp, 30);
    const text::RenderedText waved = text::render(flag, td, W, H);
    EXPECT_FALSE(waved.bounds == flat.bounds && std::ranges::equal(waved.rgba.bytes(), flat.rgba.bytes()));
    EXPECT_LE(std::abs((waved.bounds.right - waved.bounds.left) - (flat.bounds.right - flat.bounds.left)), 2);
}

}  // namespace

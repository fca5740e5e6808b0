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
    EXPECT_THROW(warp::envelope(arc), NotImplementedException);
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

    TypeToolBlock bent = block;
    bent.warp = warp::make(warp::Style::Flag, {0, 0, 1, 1});
    warp::set_value(bent.warp, 30);
    EXPECT_THROW(text::render(bent, td, W, H), NotImplementedException);
}

}  // namespace

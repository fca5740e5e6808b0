// Warps: descriptors read and written in place, envelopes with known
// answers, and the corpus's warped placed layers rendered again from their
// contents against the pixels the file stores.
#include "vemora/engine/psd/warp.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/compare.hpp"
#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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

}  // namespace

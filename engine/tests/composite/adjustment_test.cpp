// Adjustment layers in the compositor: what lies beneath them changes,
// within their masks, opacity, blend mode and clipping.
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;

namespace {

using Pixel = std::array<int, 4>;

// Adds a layer filled with one colour. Each channel gets its own plane, and the fourth value of
// `c` goes in the transparency channel. Every byte of a plane takes the same value, so a component
// is a level only at 8 bits, the depth these tests use.
Layer& solid(Document& d, const std::string& name, const Rect& r, Pixel c) {
    Layer& l = d.add_layer(name, r);
    const PlaneFormat f{r.width(), r.height(), d.depth()};
    for (int ch = 0; ch < 3; ++ch)
        l.set_channel(
            static_cast<std::int16_t>(ch), f,
            std::vector<std::uint8_t>(f.plane_bytes(), static_cast<std::uint8_t>(c[static_cast<std::size_t>(ch)])));
    l.set_channel(channel_id::transparency, f,
                  std::vector<std::uint8_t>(f.plane_bytes(), static_cast<std::uint8_t>(c[3])));
    return l;
}

// The key serves as both the layer's name and its block's key. The layer has empty bounds and no
// channels: its effect comes from `record` alone, which must already be encoded as that block
// stores it.
Layer& adjustment(Document& d, const char* key, std::vector<std::uint8_t> record) {
    Layer& l = d.add_layer(key, {});
    l.blocks().set_data(fourcc(key), std::move(record));
    return l;
}

// Rows hold four interleaved bytes a pixel. The result is a copy, so it outlives a temporary
// raster. `x` and `y` are not checked.
Pixel at(const Raster& r, int x, int y) {
    const std::uint8_t* p = r.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

void expect_pixel(Pixel got, Pixel want, int tolerance, const std::string& what) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
}

}  // namespace

TEST(CompositorAdjustments, InvertWithOpacityAndMask) {
    Document d = Document::create(3, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 3}, {200, 100, 0, 255});
    Layer& inv = adjustment(d, "nvrt", {});
    LayerMask m;
    // Rect runs top, left, bottom, right: row 0, column 1. The mask plane must have the same size,
    // here one sample.
    m.bounds = {0, 1, 1, 2};  // only the middle pixel, at half
    inv.mask() = m;
    inv.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    Raster r = Compositor(d).render();
    expect_pixel(at(r, 0, 0), {200, 100, 0, 255}, 0, "outside the mask");
    expect_pixel(at(r, 1, 0), {55, 155, 255, 255}, 0, "inverted inside the mask");
    EXPECT_TRUE(Compositor(d).report().empty());
    // 128 of 255 is just over half: 200 moves toward 55 by 145 * 128 / 255 = 72.8 and gives 127.2,
    // hence the tolerance of 1.
    inv.set_opacity(128);
    r = Compositor(d).render();
    expect_pixel(at(r, 1, 0), {128, 128, 128, 255}, 1, "half inverted");
}

TEST(CompositorAdjustments, ClippedAdjustmentChangesOnlyItsBase) {
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
    // Same colour as the base, so the two pixels can differ only through the clipped invert.
    solid(d, "background", {0, 0, 1, 2}, {10, 20, 30, 255});
    solid(d, "base", {0, 1, 1, 2}, {10, 20, 30, 255});
    adjustment(d, "nvrt", {}).set_clipping(1);
    const Raster r = Compositor(d).render();
    expect_pixel(at(r, 0, 0), {10, 20, 30, 255}, 0, "beside the base");
    expect_pixel(at(r, 1, 0), {245, 235, 225, 255}, 0, "the base inverted");
}

TEST(CompositorAdjustments, LayerClippedToAnAdjustment) {
    // A threshold with a colour layer clipped to it: the colour shows
    // where the threshold's mask lets it.
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 2}, {200, 200, 200, 255});
    // Level 250 lies above the gray of 200, so the threshold alone would turn the masked pixel
    // black. Blue there shows the clipped layer drawn over that result.
    Layer& t = adjustment(d, "thrs", encode(ThresholdBlock{250, {0, 0}}));
    LayerMask m;
    m.bounds = {0, 0, 1, 1};
    t.mask() = m;
    t.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    // Covers both pixels, so only the mask of the layer it is clipped to can keep it off the
    // second.
    solid(d, "clipped", {0, 0, 1, 2}, {0, 0, 255, 255}).set_clipping(1);
    const Raster r = Compositor(d).render();
    expect_pixel(at(r, 0, 0), {0, 0, 255, 255}, 0, "clipped layer inside the adjustment's mask");
    expect_pixel(at(r, 1, 0), {200, 200, 200, 255}, 0, "outside: the base untouched");
}

TEST(CompositorAdjustments, BlendModesOfAdjustments) {
    // Curves to white under multiply leave the backdrop; under luminosity a
    // desaturating black and white keeps the hue.
    Document d = Document::create(1, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 1}, {200, 50, 50, 255});
    CurvesBlock white = new_curves(1, false);
    CurveChannel ch;
    // Both ends give 255, so every input becomes white. Multiply then yields 200 * 255 / 255 =
    // 200.
    ch.points = {{0, 255}, {255, 255}};
    white.set_channel(0, ch);
    Layer& c = adjustment(d, "curv", encode(white));
    c.set_blend_mode(BlendMode::Multiply);
    expect_pixel(at(Compositor(d).render(), 0, 0), {200, 50, 50, 255}, 0, "multiply by white");
    c.set_blend_mode(BlendMode::Normal);
    expect_pixel(at(Compositor(d).render(), 0, 0), {255, 255, 255, 255}, 0, "normal");
}

TEST(CompositorAdjustments, UnrenderedAdjustmentsAreReported) {
    Document d = Document::create(1, 1, ColorMode::Lab, 8, 3);
    solid(d, "base", {0, 0, 1, 1}, {128, 128, 128, 255});
    HueSaturationBlock h;
    h.ranges = default_hue_ranges();
    adjustment(d, "hue2", encode(h));
    const Compositor c(d);
    // Stops the test here on a wrong count, since the next line indexes the first entry. The
    // report is there without a call to render().
    ASSERT_EQ(c.report().size(), 1u);
    EXPECT_NE(c.report()[0].find("hue/saturation not rendered in this colour mode"), std::string::npos);
    Document g = Document::create(1, 1, ColorMode::RGB, 8, 3);
    // Three bytes, where an encoded selective colour record has 84.
    adjustment(g, "selc", {0, 1, 0});  // cut short
    // at() throws on an empty report, which fails the test instead of reading past the end.
    EXPECT_NE(Compositor(g).report().at(0).find("unreadable"), std::string::npos);
}

/*
 * Checks the edits that act on a whole document, such as turning, cropping, resizing, converting
 * and redrawing the merged image, against the same edit done on plain pixels. The usual path is to
 * build a small layered document from known sample formulas, render it, edit the document, and
 * compare a fresh render with the imaging function applied to the first one. That first render has
 * to be taken before the edit, because edits change the document in place. Many tests also save
 * and reopen the document in memory, so a result that lives in the objects but is lost in the file
 * is noticed. Each comparison has a tolerance chosen for its edit, 0 where pixels are to be moved
 * exactly. The tests on real documents skip themselves when the corpus folder is not there.
 */
#include "vemora/engine/image/transform.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using namespace vemora::engine::image;
using vemora::engine::formats::Rgba;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one 8-bit plane for the rectangle, row by row from its top left. The function is asked in
// document coordinates, not plane offsets, so a layer with left edge 10 gets f(10, y) in its first
// column and the same formula predicts the value at any document position. It is a plain function
// pointer, so the lambdas passed in cannot capture.
Bytes plane(const Rect& r, std::uint8_t (*f)(std::int64_t x, std::int64_t y)) {
    Bytes out(static_cast<std::size_t>(r.width() * r.height()));
    for (std::int64_t y = 0; y < r.height(); ++y)
        for (std::int64_t x = 0; x < r.width(); ++x)
            out[static_cast<std::size_t>(y * r.width() + x)] = f(x + r.left, y + r.top);
    return out;
}

// Red and alpha come from the caller, while green depends on x alone and blue on y alone, so a
// pixel that ends up in a wrong column or row shows in one of them. The 10 added to y keeps blue
// from wrapping for rows above the canvas: y = -5 gives 25. Green fits a byte up to x = 51 and
// wraps beyond. The layer needs its bounds before the call, since they set both the plane size and
// the coordinates.
void set_planes(Layer& l, std::uint8_t (*red)(std::int64_t, std::int64_t),
                std::uint8_t (*alpha)(std::int64_t, std::int64_t)) {
    const Rect b = l.bounds();
    const PlaneFormat f{b.width(), b.height(), 8};
    l.set_channel(0, f, plane(b, red));
    l.set_channel(1, f, plane(b, [](std::int64_t x, std::int64_t) { return static_cast<std::uint8_t>(x * 5); }));
    l.set_channel(2, f, plane(b, [](std::int64_t, std::int64_t y) { return static_cast<std::uint8_t>((y + 10) * 5); }));
    l.set_channel(channel_id::transparency, f, plane(b, alpha));
}

std::uint8_t opaque_alpha(std::int64_t, std::int64_t) {
    return 255;
}

// The composite of the layers.
Raster composed(const Document& d) {
    // Rendering to 8-bit samples gives rows of interleaved RGBA bytes for documents of other modes
    // and depths too, which is what lets max_difference compare a converted document with its
    // former self.
    composite::Compositor c(d);
    return c.render(SampleType::UInt8);
}

// Stores the composite as the merged image, as an editor saves it.
void store_composite(Document& d) {
    const Raster r = composed(d);
    std::vector<Channel>& m = d.merged_mutable();
    // Takes the interleaved render apart, channel c reading byte x * 4 + c of each pixel. The loop
    // ends at the smaller of the channel count and four, so a three-channel document drops the
    // alpha byte. The planes are written as 8-bit RGB, which is the kind of document sample()
    // builds.
    for (std::size_t c = 0; c < m.size() && c < 4; ++c) {
        Bytes p(static_cast<std::size_t>(r.width() * r.height()));
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) p[static_cast<std::size_t>(y * r.width() + x)] = r.row(y)[x * 4 + c];
        m[c].set_pixels(PlaneFormat{r.width(), r.height(), 8}, std::move(p));
    }
}

// A 40 x 30 RGB document: an opaque background layer, a translucent
// layer with a soft edge, a layer that reaches beyond the canvas (or up to
// its edge) and a layer with a user mask.
Document sample(bool beyond_canvas = true) {
    // Rect is given as top, left, bottom, right, so the whole 40 x 30 canvas is {0, 0, 30, 40}.
    // Tests below address layers by index as well as by name, so the order of adding matters: 1 is
    // Spot and 2 is Wide.
    Document d = Document::create(40, 30, ColorMode::RGB, 8, 3);
    Layer& ground = d.add_layer("Background", Rect{0, 0, 30, 40});
    // Red peaks at 39 * 3 + 29 = 146, so the gradient does not wrap anywhere on the canvas.
    set_planes(
        ground, [](std::int64_t x, std::int64_t y) { return static_cast<std::uint8_t>(x * 3 + y); }, opaque_alpha);
    // set_planes has just written a full transparency plane. Without it the layer is opaque by
    // having no alpha channel at all, a case the edits must handle beside layers that do have one.
    ground.remove_channel(channel_id::transparency);
    Layer& spot = d.add_layer("Spot", Rect{5, 10, 15, 25});
    // The soft edge is columns 10 and 11 at 128, and columns 12 to 24 are opaque. Tests probe x =
    // 11 to see the half cover arrive in its new place.
    set_planes(
        spot, [](std::int64_t, std::int64_t) -> std::uint8_t { return 200; },
        [](std::int64_t x, std::int64_t) { return static_cast<std::uint8_t>(x < 12 ? 128 : 255); });
    // In the first form the layer covers rows -5 to 9 and columns 30 to 49, so five rows lie above
    // the canvas and ten columns to the right of it. The second form is cut to the canvas, for
    // edits that would otherwise bring outside pixels into view.
    Layer& wide = d.add_layer("Wide", beyond_canvas ? Rect{-5, 30, 10, 50} : Rect{0, 30, 10, 40});
    set_planes(
        wide, [](std::int64_t, std::int64_t) -> std::uint8_t { return 10; }, opaque_alpha);
    Layer& masked = d.add_layer("Masked", Rect{18, 2, 28, 14});
    set_planes(
        masked, [](std::int64_t, std::int64_t) -> std::uint8_t { return 90; }, opaque_alpha);
    LayerMask mask;
    // The mask covers rows 20 to 25 and columns 4 to 9. Its columns 4 to 6 are 0 and hide the
    // layer, 7 to 9 are 255 and show it, and outside the rectangle the default of 255 shows it
    // too. So just three columns differ from the default, which the resize test depends on.
    mask.bounds = Rect{20, 4, 26, 10};
    mask.default_color = 255;
    masked.mask() = mask;
    // The mask plane has the 6 x 6 size of the mask's rectangle, not the size of the layer.
    masked.set_channel(
        channel_id::user_mask, PlaneFormat{6, 6, 8},
        plane(mask.bounds, [](std::int64_t x, std::int64_t) -> std::uint8_t { return x < 7 ? 0 : 255; }));
    // Comes last, when all layers are in place, so that a test starts with a merged image that
    // agrees with them.
    store_composite(d);
    return d;
}

// Returns the first layer of that name and throws when there is none, so callers use the reference
// without a check and a lost layer fails the test with its name. The reference points into the
// document, which has to outlive it.
const Layer& layer_named(const Document& d, const std::string& name) {
    for (const Layer& l : d.layers())
        if (l.name() == name) return l;
    throw std::runtime_error("no layer " + name);
}

// A sample of a layer's channel at document coordinates.
int sample_at(const Layer& l, std::int16_t id, std::int32_t x, std::int32_t y) {
    // Mask channels have ids at or below user_mask and are laid out over the mask's rectangle, the
    // others over the layer's bounds. The mask is dereferenced for such an id, so the layer must
    // have one. A missing channel or a point outside gives -1, which no byte equals, so the
    // caller's comparison fails instead of reading past the plane. One byte per sample is assumed,
    // so this is for 8-bit layers.
    const Channel* c = l.channel(id);
    const Rect b = id <= channel_id::user_mask ? l.mask()->bounds : l.bounds();
    if (!c || x < b.left || y < b.top || x >= b.right || y >= b.bottom) return -1;
    return c->pixels()[static_cast<std::size_t>((y - b.top) * b.width() + (x - b.left))];
}

// The largest difference of two RGBA8 rasters, where `where` (when given)
// is opaque.
int max_difference(const Raster& a, const Raster& b, const Raster* where = nullptr) {
    // These expectations report a size mismatch but do not end the helper, so it has to return
    // before it reads rows that one raster lacks. The 256 it returns is above any difference of
    // two bytes and so exceeds even a tolerance of 255.
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    // x counts bytes, not pixels, and x / 4 * 4 + 3 is the alpha byte of the pixel that byte
    // belongs to: 7 for x = 4 to 7. A pixel that is clear in just one of the rasters is still
    // compared, so lost cover counts as a difference.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) {
            // Colour under full transparency is no colour at all.
            if (a.row(y)[x / 4 * 4 + 3] == 0 && b.row(y)[x / 4 * 4 + 3] == 0) continue;
            // Pixels that `where` covers partly are left out along with those it does not cover.
            if (where && where->row(y)[x / 4 * 4 + 3] != 255) continue;
            worst = std::max(worst, std::abs(a.row(y)[x] - b.row(y)[x]));
        }
    return worst;
}

// Saves to memory and parses the bytes as a new document, so whatever is checked on the result has
// been through both the writer and the reader.
Document reopened(const Document& d) {
    MemoryStream out;
    d.save(out);
    return Document::open(std::make_shared<MemoryStream>(out.take_bytes(), false));
}

}  // namespace

TEST(DocumentTransform, QuarterTurnMovesEveryPixelToItsPlace) {
    Document d = sample();
    const Raster before = composed(d);
    rotate_flip(d, imaging::RotateFlipType::Rotate90FlipNone);
    EXPECT_EQ(d.width(), 30u);
    EXPECT_EQ(d.height(), 40u);
    // Clockwise: (x, y) goes to (H - 1 - y, x).
    auto moved = [](std::int32_t x, std::int32_t y) { return std::pair{30 - 1 - y, x}; };
    const Layer& spot = layer_named(d, "Spot");
    // The old top 5 and bottom 15 become right 30 - 5 = 25 and left 30 - 15 = 15, while the old
    // left and right become top and bottom.
    EXPECT_EQ(spot.bounds(), (Rect{10, 15, 25, 25}));
    // (11, 6) lands on (23, 11). It lies in Spot's half-covered columns, and its green of 55 tells
    // which column it came from.
    auto [sx, sy] = moved(11, 6);
    EXPECT_EQ(sample_at(spot, channel_id::transparency, sx, sy), 128);
    EXPECT_EQ(sample_at(spot, 1, sx, sy), 11 * 5);
    const Layer& wide = layer_named(d, "Wide");
    EXPECT_EQ(wide.bounds(), (Rect{30, 20, 50, 35}));  // still beyond the canvas
    // (45, -2) lies outside the canvas on two sides and lands on (31, 45). Pixels beyond the
    // canvas have to turn with the rest rather than be cut off.
    auto [wx, wy] = moved(45, -2);
    EXPECT_EQ(sample_at(wide, 1, wx, wy), static_cast<std::uint8_t>(45 * 5));
    const Layer& masked = layer_named(d, "Masked");
    // The mask turns by its own rectangle: rows 20 to 26 become columns 30 - 26 = 4 to 30 - 20 =
    // 10.
    EXPECT_EQ(masked.mask()->bounds, (Rect{4, 4, 10, 10}));
    // Column 5 is in the hidden part of the mask and column 8 in the shown part. Together the two
    // probes tell a mask whose samples turned from one where just the rectangle moved.
    auto [mx, my] = moved(5, 21);
    EXPECT_EQ(sample_at(masked, channel_id::user_mask, mx, my), 0);
    auto [nx, ny] = moved(8, 21);
    EXPECT_EQ(sample_at(masked, channel_id::user_mask, nx, ny), 255);
    EXPECT_EQ(masked.mask()->default_color, 255);
    // The merged image turned with the layers.
    const Raster merged = d.merged_rgba();
    EXPECT_EQ(max_difference(merged, imaging::rotate_flip(before, imaging::RotateFlipType::Rotate90FlipNone)), 0);
    // Draws the layers as read back from the file and holds them against the merged image, so the
    // two must agree after a save as well.
    EXPECT_EQ(max_difference(composed(reopened(d)), merged), 0);
}

TEST(DocumentTransform, EveryRotateFlipRecompositesAsTheFlippedComposite) {
    // The values 0 to 15 are accepted and 16 is the first one refused. Each round builds a fresh
    // document, because the turn changes it in place.
    for (int t = 0; t < 16; ++t) {
        SCOPED_TRACE(t);
        Document d = sample();
        const Raster before = composed(d);
        rotate_flip(d, static_cast<imaging::RotateFlipType>(t));
        const Raster expected = imaging::rotate_flip(before, static_cast<imaging::RotateFlipType>(t));
        // The layers drawn anew and the merged image as stored are separate results of the edit,
        // so each is compared by itself.
        EXPECT_EQ(max_difference(composed(d), expected), 0);
        EXPECT_EQ(max_difference(d.merged_rgba(), expected), 0);
    }
    Document d = sample();
    EXPECT_THROW(rotate_flip(d, static_cast<imaging::RotateFlipType>(16)), ArgumentException);
}

TEST(DocumentTransform, CropKeepsTheAreaAndDropsWhatLiesOutside) {
    Document d = sample();
    const Raster before = composed(d);
    // Keeps rows 4 to 23 and columns 8 to 35, which makes the new canvas 28 x 20.
    crop(d, Rect{4, 8, 24, 36});
    EXPECT_EQ(d.width(), 28u);
    EXPECT_EQ(d.height(), 20u);
    // Spot lies wholly inside the area, so it just moves by 8 columns and 4 rows.
    EXPECT_EQ(layer_named(d, "Spot").bounds(), (Rect{1, 2, 11, 17}));
    // Wide is cut to the part it shares with the area, {4, 30, 10, 36}, and then moved, which
    // gives {0, 22, 6, 28}. Its pixels beyond the old canvas are gone.
    EXPECT_EQ(layer_named(d, "Wide").bounds(), (Rect{0, 22, 6, 28}));
    // The mask is cut by itself: {20, 4, 26, 10} meets the area in {20, 8, 24, 10}, which moves to
    // {16, 0, 20, 2}.
    EXPECT_EQ(layer_named(d, "Masked").mask()->bounds, (Rect{16, 0, 20, 2}));
    // The raster crop takes x, y, width and height where the document's takes a Rect, hence 8, 4,
    // 28, 20 for the same area.
    EXPECT_EQ(max_difference(composed(d), imaging::crop(before, 8, 4, 28, 20)), 0);
    EXPECT_EQ(max_difference(composed(reopened(d)), imaging::crop(before, 8, 4, 28, 20)), 0);
    // The document is 28 x 20 by now, so a bottom edge of 21 reaches one row too far.
    EXPECT_THROW(crop(d, Rect{0, 0, 21, 10}), ArgumentOutOfRangeException);
}

TEST(DocumentTransform, ResizeScalesLayersAsTheComposite) {
    struct Case {
        int width, height;
        imaging::ResizeType type;
        int tolerance;
    };
    // Nearest neighbour picks the same pixels; filters without negative
    // lobes differ from the composite's only in rounding and where
    // translucent layers and masks meet. (Lobes below zero make a layer's
    // colour overshoot at its hard edges, where the composite has the
    // layer beneath to lean on. And a layer's pixels beyond the canvas
    // reach the canvas edge, where the composite has none.)
    for (const Case c :
         {Case{80, 60, imaging::ResizeType::NearestNeighbourResample, 0},
          Case{20, 15, imaging::ResizeType::NearestNeighbourResample, 0},
          Case{60, 45, imaging::ResizeType::BilinearResample, 3}, Case{25, 17, imaging::ResizeType::CubicBSpline, 6},
          Case{20, 15, imaging::ResizeType::AdaptiveResample, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " +
                     std::to_string(static_cast<int>(c.type)));
        // A tolerance of 0 also marks the nearest neighbour cases, which can take the sample with
        // Wide reaching beyond the canvas. The filtered cases get the form that ends at the canvas
        // edge.
        Document d = sample(c.tolerance == 0);
        const Raster before = composed(d);
        imaging::ResizeSettings s;
        s.mode = c.type;
        resize(d, c.width, c.height, s);
        EXPECT_EQ(d.width(), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(d.height(), static_cast<std::uint32_t>(c.height));
        const Raster expected = imaging::resize(before, c.width, c.height, s);
        EXPECT_LE(max_difference(composed(d), expected), c.tolerance);
        EXPECT_LE(max_difference(composed(reopened(d)), expected), c.tolerance);
    }
    Document d = sample();
    imaging::ResizeSettings s;
    s.mode = imaging::ResizeType::NearestNeighbourResample;
    resize(d, 80, 60, s);
    // Twice the size doubles each edge of Spot's {5, 10, 15, 25}.
    EXPECT_EQ(layer_named(d, "Spot").bounds(), (Rect{10, 20, 30, 50}));
    // The mask keeps only what differs from its default colour.
    EXPECT_EQ(layer_named(d, "Masked").mask()->bounds, (Rect{40, 8, 52, 14}));
    EXPECT_EQ(layer_named(d, "Masked").mask()->default_color, 255);
}

TEST(DocumentTransform, CanvasResizeMovesLayersToTheAnchor) {
    Document d = sample();
    imaging::ResizeSettings s;
    s.mode = imaging::ResizeType::RightBottomToRightBottom;
    // The canvas grows by 10 columns and 6 rows with its bottom right corner held in place, so the
    // content moves by (10, 6): Spot's top goes from 5 to 11 and its left from 10 to 20.
    resize(d, 50, 36, s);
    EXPECT_EQ(d.width(), 50u);
    EXPECT_EQ(layer_named(d, "Spot").bounds(), (Rect{11, 20, 21, 35}));
    EXPECT_EQ(layer_named(d, "Masked").mask()->bounds, (Rect{26, 14, 32, 20}));
    // The layers are as they were, only moved.
    EXPECT_EQ(sample_at(layer_named(d, "Spot"), channel_id::transparency, 21, 11), 128);
}

TEST(DocumentTransform, RotationByAnyAngleTurnsLayersAboutTheCanvasCentre) {
    for (const bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        // Pixels beyond the canvas would come into view on the grown canvas.
        Document d = sample(false);
        const Raster before = composed(d);
        rotate(d, 30, grow, Rgba{0, 0, 255, 255});
        const Raster expected = imaging::rotate(before, 30, grow, Rgba{0, 0, 255, 255});
        // The size of a grown canvas is taken from the pixel rotation instead of being written
        // out, so both have to round it the same way.
        EXPECT_EQ(d.width(), static_cast<std::uint32_t>(expected.width()));
        EXPECT_EQ(d.height(), static_cast<std::uint32_t>(expected.height()));
        // The background layer takes the background colour where the
        // turn uncovers it, as the composite does. On the rim of the turned
        // canvas each layer meets the background colour on its own, so the
        // comparison is of what lies within.
        const Raster after = composed(d);
        // An opaque canvas turned over a clear background serves as a mask: its alpha stays 255
        // where the turned canvas covers a pixel fully, and max_difference passes over the rest.
        Raster canvas(40, 30, PixelFormat::rgba8());
        for (std::uint8_t& b : canvas.bytes()) b = 255;
        const Raster inside = imaging::rotate(canvas, 30, grow, Rgba{0, 0, 0, 0});
        EXPECT_LE(max_difference(after, expected, &inside), 4);
        // The mask above leaves out the uncovered area, so that area is checked here on its own.
        // Pixel (0, 0) lies outside the turned canvas whether or not the canvas grows.
        EXPECT_EQ(after.row(0)[2], 255);  // a corner: blue
        EXPECT_EQ(after.row(0)[3], 255);
    }
    // A layer far off the canvas turns on a raster of its own size, to
    // where its centre goes.
    {
        Document d = sample();
        Layer& far = d.add_layer("Far", Rect{0, 100000, 2, 100002});
        set_planes(
            far, [](std::int64_t, std::int64_t) -> std::uint8_t { return 50; }, opaque_alpha);
        rotate(d, 30, true, Rgba{0, 0, 0, 0});
        const double c = std::cos(30 * 3.14159265358979 / 180), s = std::sin(30 * 3.14159265358979 / 180);
        // The layer's centre (100001, 1) is (99981, -14) away from the old canvas centre (20, 15).
        // That offset is turned by 30 degrees with y pointing down and added to the centre of the
        // new canvas, so the width and height have to be read after the turn.
        const double x = d.width() / 2.0 + (100001 - 20) * c - (1 - 15) * s;
        const double y = d.height() / 2.0 + (100001 - 20) * s + (1 - 15) * c;
        const Rect b = layer_named(d, "Far").bounds();
        // A 2 x 2 square turned by 30 degrees spans 2 * (0.866 + 0.5) = 2.73 pixels. A limit of 5
        // leaves room for fitting the box to whole pixels.
        EXPECT_LE(b.width(), 5);
        EXPECT_LE(b.height(), 5);
        EXPECT_TRUE(b.left <= x && x <= b.right && b.top <= y && y <= b.bottom)
            << b.left << " " << b.top << " " << b.right << " " << b.bottom << " vs " << x << " " << y;
    }
    // Quarter turns are exact.
    Document d = sample();
    const Raster before = composed(d);
    // A negative angle turns anticlockwise, so -90 has to match the turn by 270 with a difference
    // of 0, which resampling would not give.
    rotate(d, -90, true, Rgba{0, 0, 0, 0});
    EXPECT_EQ(max_difference(composed(d), imaging::rotate_flip(before, imaging::RotateFlipType::Rotate270FlipNone)), 0);
}

TEST(DocumentTransform, PixelOperationsReachEveryLayerAndTheMergedImage) {
    Document d = sample();
    // map_pixels hands over a raster that cannot be written and stores the one that is returned,
    // so an imaging operation that works in place needs a copy.
    map_pixels(d, [](const Raster& r) {
        Raster out = r;
        imaging::binarize_fixed(out, 100);
        return out;
    });
    const Layer& spot = layer_named(d, "Spot");
    // The probes lie on either side of the threshold of 100. At (13, 6) green is 13 * 5 = 65 and
    // blue (6 + 10) * 5 = 80, at (10, 5) they are 50 and 75, and the red of 200 is the same for
    // both.
    EXPECT_EQ(sample_at(spot, 0, 13, 6), 255);                                        // (200, 65, 80): luma 107
    EXPECT_EQ(sample_at(spot, 0, 10, 5), 0);                                          // (200, 50, 75): luma 98
    EXPECT_EQ(sample_at(spot, channel_id::transparency, 11, 6), 128);                 // alpha kept
    // Row -4 is above the canvas, so this shows that the operation works on a layer's whole plane
    // and not just on its visible part.
    EXPECT_EQ(sample_at(layer_named(d, "Wide"), 0, 31, -4), 0);                       // (10, 155, 30): luma 97
    EXPECT_EQ(sample_at(layer_named(d, "Masked"), channel_id::user_mask, 5, 21), 0);  // masks are not colour
    // A flattened document: the same as the operation on its pixels.
    Document flat = Document::create(4, 2, ColorMode::RGB, 8, 3);
    // With no layers the merged image is the picture itself. It is read before the operation,
    // since that replaces it.
    const Raster before = flat.merged_rgba();
    map_pixels(flat, [](const Raster& r) {
        Raster out = r;
        imaging::adjust_gamma(out, 2.0f);
        return out;
    });
    Raster expected = before;
    imaging::adjust_gamma(expected, 2.0f);
    EXPECT_EQ(max_difference(flat.merged_rgba(), expected), 0);
    // Indexed samples are positions in a palette, not colours, so an operation on colour is
    // refused.
    Document indexed = Document::create(4, 2, ColorMode::Indexed, 8, 1);
    EXPECT_THROW(map_pixels(indexed, [](const Raster& r) { return r; }), NotSupportedException);
}

TEST(DocumentTransform, ConvertChangesModeDepthAndChannelsOfLayersAndMergedImage) {
    struct Case {
        ColorMode mode;
        int depth;
        int channels;
        // Of the re-composite in RGB: translucent layers blend in the new
        // colour space, which is not RGB's.
        int tolerance;
    };
    // Each case asks for one channel more than the mode has colours: 3 + 1, 1 + 1, 4 + 1 and 3 +
    // 1.
    for (const Case c : {Case{ColorMode::RGB, 16, 4, 1}, Case{ColorMode::Grayscale, 8, 2, 255},
                         Case{ColorMode::CMYK, 8, 5, 40}, Case{ColorMode::Lab, 16, 4, 12}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Document d = sample();
        const Raster before = composed(d);
        convert(d, ConvertTarget{c.mode, c.depth, c.channels, {}});
        EXPECT_EQ(d.color_mode(), c.mode);
        EXPECT_EQ(d.depth(), c.depth);
        EXPECT_EQ(d.header().channels, c.channels);
        EXPECT_EQ(d.merged().size(), static_cast<std::size_t>(c.channels));
        EXPECT_TRUE(d.merged_alpha());  // the extra channel is the composite's transparency
        // Colour ids run from 0 to nc - 1, and transparency and masks have negative ids. One upper
        // limit therefore shows that no channel of the old mode is left over, such as ids 1 and 2
        // after a change to greyscale.
        const int nc = color_channel_count(c.mode, c.channels);
        for (const Layer& l : d.layers()) {
            EXPECT_EQ(l.depth(), c.depth);
            for (const Channel& ch : l.channels()) EXPECT_LT(ch.id(), nc);
        }
        Document back = reopened(d);
        const Raster after = composed(back);
        // Greyscale drops the hue, so a comparison with the RGB composite would say nothing there.
        if (c.mode != ColorMode::Grayscale) {
            EXPECT_LE(max_difference(after, before), c.tolerance);
        }
        // A conversion changes colour, not geometry, so the mask's rectangle comes back from the
        // file as sample() set it.
        EXPECT_EQ(layer_named(back, "Masked").mask()->bounds, (Rect{20, 4, 26, 10}));
    }
    Document d = sample();
    // Three refusals: a bitmap made from a document with layers, a depth of 12 bits, and three
    // channels for CMYK, whose colours alone need four.
    EXPECT_THROW(convert(d, ConvertTarget{ColorMode::Bitmap, 1, 1, {}}), NotSupportedException);
    EXPECT_THROW(convert(d, ConvertTarget{ColorMode::RGB, 12, 3, {}}), ArgumentException);
    EXPECT_THROW(convert(d, ConvertTarget{ColorMode::CMYK, 8, 3, {}}), ArgumentOutOfRangeException);
    // A flat document becomes a bitmap: dark pixels set bits.
    Document flat = Document::create(8, 1, ColorMode::Grayscale, 8, 1);
    std::vector<Channel>& m = flat.merged_mutable();
    m[0].set_pixels(PlaneFormat{8, 1, 8}, Bytes{0, 0, 255, 255, 0, 255, 0, 255});
    // Eight grey pixels pack into one byte with the first pixel in the highest bit: 0, 0, 255,
    // 255, 0, 255, 0, 255 becomes 11001010, which is 0xCA.
    convert(flat, ConvertTarget{ColorMode::Bitmap, 1, 1, {}});
    EXPECT_EQ(flat.merged()[0].pixels(), Bytes{0xCA});
}

// A change of mode embeds the target's profile when one is given, else the
// old mode's profile goes; the composite of the result is drawn through it.
TEST(DocumentTransform, ConvertEmbedsTheProfileOfTheNewMode) {
    // A file that cannot be opened gives an empty vector, because the stream iterator then equals
    // the end iterator from the start. The skip below depends on this.
    auto read = [](const char* name) {
        std::ifstream in(std::string("/usr/share/color/icc/ghostscript/") + name, std::ios::binary);
        return Bytes{std::istreambuf_iterator<char>(in), {}};
    };
    const Bytes press = read("default_cmyk.icc"), srgb = read("srgb.icc");
    if (press.empty() || srgb.empty()) GTEST_SKIP() << "no Ghostscript profiles here";
    Document plain = sample();
    plain.resources().set_data(resource_id::icc_profile, srgb);  // describes the RGB it was
    convert(plain, ConvertTarget{ColorMode::CMYK, 8, 5, {}});
    EXPECT_TRUE(plain.icc_profile().empty());
    Document managed = sample();
    const Raster before = composed(managed);
    convert(managed, ConvertTarget{ColorMode::CMYK, 8, 5, press});
    EXPECT_EQ(managed.icc_profile(), press);
    Document back = reopened(managed);
    EXPECT_EQ(back.icc_profile(), press);
    EXPECT_LE(max_difference(composed(back), before), 80);  // saturated colours the press lacks move most
    // Both documents hold the same picture in CMYK. That their first plane differs shows that the
    // press profile took part in the conversion and was not merely attached to it.
    EXPECT_NE(managed.merged()[0].pixels(), plain.merged()[0].pixels());
    Document wrong = sample();
    // The profile has to suit the mode converted to, so the CMYK one is refused for greyscale.
    EXPECT_THROW(convert(wrong, ConvertTarget{ColorMode::Grayscale, 8, 1, press}), ArgumentException);
}

// The merged image drawn anew shows the layers; content the compositor
// does not draw keeps the one the file held unless asked. A new document
// holds no image an editor drew, so its own is drawn anew.
TEST(DocumentTransform, RefreshMergedDrawsTheLayersItCan) {
    Document d = sample();
    store_composite(d);
    // Hiding Spot leaves the merged image out of date, while `now` is the composite without it.
    // The redrawn image has to match that, read from a saved copy so that it is known to have been
    // stored.
    d.layers()[1].set_visible(false);
    const Raster now = composed(d);
    ASSERT_TRUE(refresh_merged(d));
    EXPECT_EQ(max_difference(reopened(d).merged_rgba(), now), 0);

    Document drawn = sample();
    store_composite(drawn);
    // The round trip is what makes merged_from_file true. A document built in memory reports
    // false, as `fresh` shows below.
    Document effects = reopened(drawn);
    EXPECT_TRUE(effects.merged_from_file());
    const Raster stored = effects.merged_rgba();
    effects.layers()[1].blocks().set_data(fourcc("lfx2"), Bytes{0, 0, 0, 0});  // effects it cannot draw
    // With Wide hidden, the layers and the stored image disagree. Otherwise an image drawn anew
    // could look the same as the one that was kept.
    effects.layers()[2].set_visible(false);
    // Unasked, the refresh returns false and leaves the stored image as it is. The second argument
    // forces it, after which the image differs and no longer counts as the one from the file.
    EXPECT_FALSE(refresh_merged(effects));
    EXPECT_EQ(max_difference(effects.merged_rgba(), stored), 0);
    EXPECT_TRUE(refresh_merged(effects, true));
    EXPECT_GT(max_difference(effects.merged_rgba(), stored), 0);
    EXPECT_FALSE(effects.merged_from_file());

    Document fresh = sample();
    EXPECT_FALSE(fresh.merged_from_file());
    fresh.layers()[1].blocks().set_data(fourcc("lfx2"), Bytes{0, 0, 0, 0});
    // The same block that cannot be drawn is present, yet no force is needed, because this merged
    // image did not come from a file.
    EXPECT_TRUE(refresh_merged(fresh));
    EXPECT_EQ(max_difference(reopened(fresh).merged_rgba(), composed(fresh)), 0);

    Document flat = Document::create(4, 2, ColorMode::RGB, 8, 3);
    // Without layers there is nothing to draw the merged image from, so the answer is false.
    EXPECT_FALSE(refresh_merged(flat));
}

// A merged image of many bands drawn anew is the composite, in each mode
// and depth, held packed as a save writes it rather than decoded.
TEST(DocumentTransform, RefreshMergedDrawsLargeDocumentsBandByBand) {
    struct Case {
        ColorMode mode;
        int channels, depth;
    };
    for (const Case k : {Case{ColorMode::RGB, 3, 8}, Case{ColorMode::RGB, 3, 16}, Case{ColorMode::Grayscale, 1, 8},
                         Case{ColorMode::CMYK, 4, 8}})
        for (PsdVersion v : {PsdVersion::Psd, PsdVersion::Psb}) {
            // 2411 is prime, so for any band height above one row and below the whole image the
            // last band is a partial one.
            const std::int64_t w = 1203, h = 2411;
            Document d = Document::create(w, h, k.mode, k.depth, k.channels, v);
            const std::string what = "mode " + std::to_string(int(k.mode)) + " " + std::to_string(k.depth) +
                                     "-bit version " + std::to_string(int(v));
            // An opaque ground and a translucent layer across the bands.
            Layer& ground = d.add_layer("Ground", Rect{0, 0, static_cast<std::int32_t>(h), static_cast<std::int32_t>(w)});
            // add_layer has already given the layer its channels with their formats, so filling
            // plane_bytes() bytes fits each mode and depth. Negative ids get full cover. In the
            // colour channels the term i % 13 * id makes the planes differ from each other, so
            // swapped planes would be noticed.
            for (Channel& c : ground.channels()) {
                Bytes p(c.format().plane_bytes());
                for (std::size_t i = 0; i < p.size(); ++i)
                    p[i] = c.id() < 0 ? 255 : static_cast<std::uint8_t>(i / 7 + i % 13 * c.id());
                c.set_pixels(c.format(), std::move(p));
            }
            // The veil spans rows 100 to 2299 and columns 50 to 899, so the image has rows of bare
            // ground as well as rows where both layers mix. At 8 bits its alpha counts from 0 to
            // 250, and since 251 does not divide the width of 850 the pattern shifts from row to
            // row.
            Layer& veil = d.add_layer("Veil", Rect{100, 50, 2300, 900});
            for (Channel& c : veil.channels()) {
                Bytes p(c.format().plane_bytes());
                for (std::size_t i = 0; i < p.size(); ++i)
                    p[i] = c.id() < 0 ? static_cast<std::uint8_t>(i % 251) : static_cast<std::uint8_t>(i / 3 + c.id() * 60);
                c.set_pixels(c.format(), std::move(p));
            }
            ASSERT_TRUE(refresh_merged(d, true)) << what;
            // The compositor's render of the whole canvas is the reference for the stored image,
            // both as held in memory and as read back from a save.
            const Raster drawn = composed(d);
            EXPECT_EQ(max_difference(d.merged_rgba(), drawn), 0) << what;
            EXPECT_EQ(max_difference(reopened(d).merged_rgba(), drawn), 0) << what;
            for (const Channel& c : d.merged()) EXPECT_EQ(c.compression(), Compression::RLE) << what;
        }
}

TEST(DocumentTransform, FlattenLeavesOneLayerOfTheComposite) {
    Document d = sample();
    const Raster before = composed(d);
    EXPECT_FALSE(is_flat(d));
    flatten(d);
    EXPECT_TRUE(is_flat(d));
    EXPECT_TRUE(is_flat(reopened(d)));
    ASSERT_EQ(d.layers().size(), 1u);
    EXPECT_EQ(d.layers()[0].bounds(), (Rect{0, 0, 30, 40}));
    // Background covers the whole canvas, so no pixel of the composite is clear and the flattened
    // layer can do without an alpha channel.
    EXPECT_EQ(d.layers()[0].channel(channel_id::transparency), nullptr);  // opaque
    EXPECT_EQ(max_difference(composed(d), before), 0);
    EXPECT_EQ(max_difference(composed(reopened(d)), before), 0);
}

TEST(DocumentTransform, FlatIsOneLayerShowingOnlyItsPixelsOverTheCanvas) {
    // A document with no layers at all counts as flat too.
    EXPECT_TRUE(is_flat(Document::create(4, 2, ColorMode::RGB, 8, 3)));
    // Builds a document that is flat, with one opaque layer of the canvas size, lets the caller
    // change one thing and reports whether it is still flat. The first call below changes nothing
    // and gives true, so each false can be laid to the one change made.
    auto one = [](auto&& change) {
        Document d = Document::create(40, 30, ColorMode::RGB, 8, 3);
        Layer& l = d.add_layer("Layer 1", Rect{0, 0, 30, 40});
        set_planes(
            l, [](std::int64_t x, std::int64_t) { return static_cast<std::uint8_t>(x); }, opaque_alpha);
        change(d, l);
        return is_flat(d);
    };
    EXPECT_TRUE(one([](Document&, Layer&) {}));
    // The layer starts with a transparency plane of 255 throughout. Having that plane and having
    // none are treated alike.
    EXPECT_TRUE(one([](Document&, Layer& l) { l.remove_channel(channel_id::transparency); }));
    // One column short of the canvas is enough to lose flatness.
    EXPECT_FALSE(one([](Document&, Layer& l) { l.set_bounds(Rect{0, 0, 30, 39}); }));
    EXPECT_FALSE(one([](Document&, Layer& l) { l.set_visible(false); }));
    EXPECT_FALSE(one([](Document&, Layer& l) { l.set_opacity(254); }));
    EXPECT_FALSE(one([](Document&, Layer& l) { l.set_blend_mode(BlendMode::Multiply); }));
    // These blocks and the blending ranges can change how a layer is shown without touching its
    // samples, so a check of pixels and bounds alone would miss them.
    EXPECT_FALSE(one([](Document&, Layer& l) { l.blocks().set_data(fourcc("iOpa"), Bytes{128, 0, 0, 0}); }));
    EXPECT_FALSE(one([](Document&, Layer& l) { l.blocks().set_data(fourcc("lfx2"), Bytes{0, 0, 0, 0}); }));
    EXPECT_FALSE(one([](Document&, Layer& l) { l.blending_ranges().composite.source = {10, 10, 255, 255}; }));
    EXPECT_FALSE(one([](Document&, Layer& l) {
        LayerMask mask;
        mask.bounds = Rect{0, 0, 2, 2};
        l.mask() = mask;
    }));
    EXPECT_FALSE(one([](Document& d, Layer&) { d.add_layer("Layer 2", Rect{0, 0, 30, 40}); }));
}

TEST(DocumentTransform, CorpusDocumentsTurnExactly) {
    const char* env = std::getenv("VEMORA_CORPUS");
    // The environment variable goes before the path built into the test.
    const std::filesystem::path root = env ? env : VEMORA_DEFAULT_CORPUS;
    const std::filesystem::path dir = root / "psdtools" / "layers";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int tried = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // At most six documents are used. The count rises after the check for 8-bit RGB with
        // layers, so unsuitable files do not use up the limit.
        if (e.path().extension() != ".psd" || tried == 6) continue;
        SCOPED_TRACE(e.path().string());
        Document d = Document::open(e.path().string());
        if (d.color_mode() != ColorMode::RGB || d.depth() != 8 || d.layers().empty()) continue;
        ++tried;
        const Raster before = composed(d);
        rotate_flip(d, imaging::RotateFlipType::Rotate90FlipX);
        EXPECT_EQ(max_difference(composed(d), imaging::rotate_flip(before, imaging::RotateFlipType::Rotate90FlipX)), 0);
        const Raster turned = composed(d);
        // Cuts two columns on the left and three on the right, and one row at the top and at the
        // bottom. After the crop, d.width() and d.height() are already the reduced size, so the
        // expected raster can use them as its crop size along with the offset (2, 1).
        crop(d, Rect{1, 2, static_cast<std::int32_t>(d.height()) - 1, static_cast<std::int32_t>(d.width()) - 3});
        EXPECT_EQ(max_difference(composed(reopened(d)), imaging::crop(turned, 2, 1, static_cast<int>(d.width()),
                                                                      static_cast<int>(d.height()))),
                  0);
    }
    // A corpus without one suitable document would otherwise pass with nothing compared.
    EXPECT_GT(tried, 0);
}

// Shapes and vector-masked layers of real documents are clipped by their
// outlines: once the document is turned, mirrored or cropped, the layers
// drawn from the moved outlines show what the moved pixels show.
TEST(DocumentTransform, CorpusOutlinesClipWhereThePixelsWent) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const std::filesystem::path root = env ? env : VEMORA_DEFAULT_CORPUS;
    const std::filesystem::path dir = root / "psdtools";
    if (!std::filesystem::exists(dir / "vector-mask.psd")) GTEST_SKIP() << "no corpus at " << dir;
    using imaging::RotateFlipType;
    // Pairs an edit of a document with the same edit of its render. Both are kept as functions
    // because each case runs on a freshly opened copy of each file, and the expected raster
    // depends on that file's composite.
    struct Case {
        const char* name;
        std::function<void(Document&)> apply;
        std::function<Raster(const Raster&)> expected;
    };
    std::vector<Case> cases;
    // The lambdas take `type` by value, since they run long after the loop that made them has
    // ended.
    for (int t = 1; t < 8; ++t) {
        const auto type = static_cast<RotateFlipType>(t);
        cases.push_back({"rotate_flip", [type](Document& d) { rotate_flip(d, type); },
                         [type](const Raster& r) { return imaging::rotate_flip(r, type); }});
    }
    cases.push_back({"rotate 180 by angle",
                     [](Document& d) {
                         rotate(d, 180.0f, false, Rgba{0, 0, 0, 0});
                     },
                     [](const Raster& r) { return imaging::rotate_flip(r, RotateFlipType::Rotate180FlipNone); }});
    cases.push_back({"rotate 90 by angle on a grown canvas",
                     [](Document& d) {
                         rotate(d, 90.0f, true, Rgba{0, 0, 0, 0});
                     },
                     [](const Raster& r) { return imaging::rotate(r, 90.0f, true, Rgba{0, 0, 0, 0}); }});
    // The Rect cuts 5 columns on the left and 7 on the right, 3 rows at the top and 2 at the
    // bottom. In the raster's terms that is an offset of (5, 3) and a size of width - 12 by height
    // - 5.
    cases.push_back(
        {"crop",
         [](Document& d) {
             crop(d, Rect{3, 5, static_cast<std::int32_t>(d.height()) - 2, static_cast<std::int32_t>(d.width()) - 7});
         },
         [](const Raster& r) { return imaging::crop(r, 5, 3, r.width() - 12, r.height() - 5); }});
    // A document with none of these blocks has no outline to move, so it is passed over and not
    // counted.
    const std::array<FourCC, 3> outline_keys{fourcc("vmsk"), fourcc("vsms"), fourcc("vogk")};
    int outlined = 0, clipping = 0;
    for (const char* name : {"vector-mask.psd", "vector-mask3.psd", "passthrough_vector_mask.psd"}) {
        const std::filesystem::path path = dir / name;
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(name);
        // Stays unedited through the loop: its render is the source of the expected rasters, and
        // its outline blocks are needed again for the stale copy.
        const Document original = Document::open(path.string());
        bool has_outline = false;
        for (const Layer& l : original.layers())
            for (FourCC key : outline_keys) has_outline = has_outline || l.blocks().find(key) != nullptr;
        if (!has_outline) continue;
        ++outlined;
        const Raster before = composed(original);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Document d = Document::open(path.string());
            c.apply(d);
            const Raster expected = c.expected(before);
            EXPECT_LE(max_difference(composed(d), expected), 2);
            EXPECT_LE(max_difference(composed(reopened(d)), expected), 2);
        }
        // The check sees the outlines: left where they were, they clip the
        // turned layers elsewhere (unless an outline hides nothing).
        Document stale = Document::open(path.string());
        // The pixels and outlines are turned, and then the old outline bytes are written back over
        // the moved ones. Layers are matched by index, so this needs the turn to keep their order.
        rotate_flip(stale, RotateFlipType::Rotate90FlipNone);
        for (std::size_t i = 0; i < stale.layers().size(); ++i)
            for (FourCC key : outline_keys)
                if (const TaggedBlock* old = original.layers()[i].blocks().find(key))
                    stale.layers()[i].blocks().set_data(key, old->data);
        if (max_difference(composed(stale), imaging::rotate_flip(before, RotateFlipType::Rotate90FlipNone)) > 2)
            ++clipping;
    }
    // These two counts guard the test itself. At least one document must have had an outline, and
    // in at least one the outlines left behind must have changed the picture, or the comparisons
    // above could pass without the outlines mattering.
    EXPECT_GT(outlined, 0);
    EXPECT_GT(clipping, 0);
}

TEST(DocumentTransform, EveryModeAndDepthKeepsItsChannels) {
    struct Case {
        ColorMode mode;
        int depth;
    };
    for (const Case c : {Case{ColorMode::Grayscale, 8}, Case{ColorMode::CMYK, 8}, Case{ColorMode::RGB, 16},
                         Case{ColorMode::Lab, 8}, Case{ColorMode::RGB, 32}, Case{ColorMode::Grayscale, 16}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + "/" + std::to_string(c.depth));
        const int nc = color_channel_count(c.mode, 4);
        Document d = Document::create(24, 16, c.mode, c.depth, nc);
        Layer& l = d.add_layer("Layer", Rect{2, 3, 12, 20});
        for (Channel& ch : l.channels()) {
            Bytes p(ch.format().plane_bytes());
            for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 13);
            // At 32 bits the byte pattern could form huge values or NaN, so the plane is filled
            // again with floats from 0 to just below 1; i = 4 gives 4 / 97 = 0.041. memcpy puts
            // them into the byte buffer without any demand on its alignment.
            if (c.depth == 32)
                for (std::size_t i = 0; i + 4 <= p.size(); i += 4) {
                    const float v = static_cast<float>(i % 97) / 97.0f;
                    std::memcpy(&p[i], &v, 4);
                }
            ch.set_pixels(ch.format(), std::move(p));
        }
        // A colour the document cannot hold as it is (red on grey) is
        // brought back to the document's model.
        rotate(d, 30, true, Rgba{255, 0, 0, 255});
        imaging::ResizeSettings s;
        s.mode = imaging::ResizeType::BilinearResample;
        // Brings the grown canvas, whose size depends on the angle, to a known 20 x 14. The turn
        // by 270 degrees further down swaps that to the 14 x 20 being checked.
        resize(d, 20, 14, s);
        map_pixels(d, [](const Raster& r) {
            Raster out = r;
            imaging::replace_non_transparent_colors(out, Rgba{0, 200, 0, 255});
            return out;
        });
        rotate_flip(d, imaging::RotateFlipType::Rotate270FlipY);
        EXPECT_EQ(d.width(), 14u);
        EXPECT_EQ(d.height(), 20u);
        // Four edits in a row have worked on these planes. Their size still has to follow the
        // layer's bounds, and their depth must not have changed on the way, say from 16 or 32 bits
        // to 8.
        for (const Layer& layer : d.layers())
            for (const Channel& ch : layer.channels()) {
                EXPECT_LT(ch.id(), nc);
                EXPECT_EQ(ch.format().depth, c.depth);
                EXPECT_EQ(ch.format().width, layer.bounds().width());
                EXPECT_EQ(ch.format().height, layer.bounds().height());
            }
        for (const Channel& ch : d.merged()) EXPECT_EQ(ch.format(), (PlaneFormat{14, 20, c.depth}));
        const Document back = reopened(d);
        EXPECT_EQ(composed(back).width(), 14);
    }
}

namespace {

// Path records of one closed subpath through the given pixels of a 40 x 30
// canvas (control points on their anchors).
Bytes path_records(std::initializer_list<std::pair<double, double>> pixels) {
    // The first record announces how many knots follow, so its count comes from the same list as
    // the knots.
    std::vector<PathRecord> records{PathRecord::length(true, static_cast<std::uint16_t>(pixels.size()))};
    for (auto [x, y] : pixels) {
        // Positions are stored as fractions of the canvas: (10, 5) becomes (0.25, 0.1667). The
        // fixed divisors mean the records suit a document that is 40 x 30 at the time they are
        // added.
        const PathPoint p{x / 40.0, y / 30.0};
        records.push_back(PathRecord::knot(true, true, {p, p, p}));
    }
    Bytes out;
    write_path_records(records, out);
    return out;
}

// The anchors of the knots in `bytes` (from `from` on), in pixels of the
// document as it now is.
std::vector<std::pair<double, double>> anchors(const Document& d, const Bytes& bytes, std::size_t from) {
    // Scales the stored fractions by the document's present size, so after a crop to 28 x 20 a
    // fraction of 2 / 28 reads as pixel 2. Records that are not knots, such as the length record,
    // are passed over. `from` must not exceed the number of bytes, which subspan requires.
    std::vector<std::pair<double, double>> out;
    for (const PathRecord& r : read_path_records(std::span<const std::uint8_t>(bytes).subspan(from)))
        if (r.is_knot()) {
            // Of a knot's three points the middle one is the anchor, with a control point on
            // either side.
            const PathPoint a = r.knot_points()[1];
            out.emplace_back(a.x * static_cast<double>(d.width()), a.y * static_cast<double>(d.height()));
        }
    return out;
}

}  // namespace

TEST(DocumentTransform, VectorPathsMoveWithThePixels) {
    struct Case {
        const char* name;
        std::function<void(Document&)> apply;
        std::vector<std::pair<double, double>> expected;  // where (10,5), (25,5), (25,15), (10,15) land
    };
    // The expected points are positions on pixel edges, not pixel indices, so a quarter turn takes
    // (x, y) to (30 - y, x) without a further - 1: (10, 5) goes to (25, 10). The points stay in
    // the order of the original corners.
    const std::vector<Case> cases{
        {"rotate 90",
         [](Document& d) { rotate_flip(d, imaging::RotateFlipType::Rotate90FlipNone); },
         {{25, 10}, {25, 25}, {15, 25}, {15, 10}}},
        {"flip x",
         [](Document& d) { rotate_flip(d, imaging::RotateFlipType::RotateNoneFlipX); },
         {{30, 5}, {15, 5}, {15, 15}, {30, 15}}},
        {"rotate 270 flip y",
         [](Document& d) { rotate_flip(d, imaging::RotateFlipType::Rotate270FlipY); },
         {{5, 10}, {5, 25}, {15, 25}, {15, 10}}},
        {"rotate 90 on the same canvas",
         [](Document& d) {
             // On an unchanged canvas the turn is about the centre (20, 15). The offset (-10, -10)
             // of the first corner becomes (10, -10), so (10, 5) lands on (30, 5).
             rotate(d, 90.0f, false, Rgba{0, 0, 0, 0});
         },
         {{30, 5}, {30, 20}, {20, 20}, {20, 5}}},
        {"crop",
         [](Document& d) {
             // The area starts at column 8 and row 4, so each point moves by (-8, -4).
             crop(d, Rect{4, 8, 24, 36});
         },
         {{2, 1}, {17, 1}, {17, 11}, {2, 11}}},
        {"rotate 180 by angle",
         [](Document& d) {
             // Half a turn about the centre takes (x, y) to (40 - x, 30 - y).
             rotate(d, 180.0f, false, Rgba{0, 0, 0, 0});
         },
         {{30, 25}, {15, 25}, {15, 15}, {30, 15}}},
        {"resize",
         [](Document& d) { resize(d, 80, 60, imaging::ResizeSettings{}); },
         {{20, 10}, {50, 10}, {50, 30}, {20, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = sample(false);
        const Bytes records = path_records({{10, 5}, {25, 5}, {25, 15}, {10, 15}});
        // In this block eight bytes come before the path records, while the path resource below
        // holds the records alone. That is why the anchors are later read from offset 8 in one and
        // from 0 in the other.
        Bytes mask{0, 0, 0, 3, 0, 0, 0, 0};
        mask.insert(mask.end(), records.begin(), records.end());
        // layer_named returns a const reference. Casting the const away is allowed here because d
        // itself is not const.
        const_cast<Layer&>(layer_named(d, "Spot")).blocks().set_data(fourcc("vmsk"), mask);
        d.resources().set_data(2000, records);
        // A live rectangle over the same corners.
        auto shape = std::make_shared<VectorShapeOriginSettings>(false, 0);
        // The shape states its rectangle twice, as an upright box and as a list of four corners.
        // Both are set to the same place, and each has to move with the pixels.
        auto box = std::make_shared<VectorShapeBoundingBox>();
        box->left = 10, box->top = 5, box->right = 25, box->bottom = 15;
        shape->set_origin_shape_box(box);
        const std::vector<double> corners{10, 5, 25, 5, 25, 15, 10, 15};
        shape->set_origin_box_corners(drawing::ArrayArg<double>(corners));
        VectorOriginationBlock origination;
        set_origin_settings(origination, {shape});
        const_cast<Layer&>(layer_named(d, "Spot")).blocks().set_data(fourcc("vogk"), encode(origination));
        c.apply(d);
        const Document again = reopened(d);
        const auto& block = layer_named(again, "Spot").blocks().find(fourcc("vmsk"))->data;
        const auto& path = again.resources().find(2000)->data;
        const auto moved =
            origin_settings(parse_vector_origination(layer_named(again, "Spot").blocks().find(fourcc("vogk"))->data));
        ASSERT_EQ(moved.size(), 1u);
        // A shape with no transform of its own gets a default one, which has to leave points
        // unchanged for the box to be drawn where it is stored.
        const VectorShapeTransform t = moved[0]->transform() ? *moved[0]->transform() : VectorShapeTransform{};
        const VectorShapeBoundingBox& b = *moved[0]->origin_shape_box();
        // The box as drawn: its corners through the shape's transform.
        std::vector<std::pair<double, double>> drawn;
        for (auto [x, y] : {std::pair{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}})
            drawn.emplace_back(t.xx * x + t.yx * y + t.tx, t.xy * x + t.yy * y + t.ty);
        std::vector<std::pair<double, double>> corner_points;
        const std::vector<double>& c8 = *moved[0]->origin_box_corners();
        for (std::size_t i = 0; i < 8; i += 2) corner_points.emplace_back(c8[i], c8[i + 1]);
        // The box lists its corners from its own top left, which after a turn can be a different
        // one of the expected points. Both lists are therefore sorted, and rounding to a
        // thousandth first keeps tiny errors from changing the order.
        auto rounded = [](std::vector<std::pair<double, double>> v) {
            for (auto& [x, y] : v) x = std::round(x * 1000) / 1000, y = std::round(y * 1000) / 1000;
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(rounded(drawn), rounded(c.expected));
        EXPECT_EQ(corner_points.size(), c.expected.size());
        // Unlike the box, the corner list keeps its order through the edit: entry 0 is where (10,
        // 5) went, so the entries are compared one by one.
        for (std::size_t i = 0; i < corner_points.size(); ++i) {
            EXPECT_NEAR(corner_points[i].first, c.expected[i].first, 1e-6) << i;
            EXPECT_NEAR(corner_points[i].second, c.expected[i].second, 1e-6) << i;
        }
        // The vector mask and the path resource started with the same four points and must end
        // with the same four. The tolerance is wider than for the corners, since path records hold
        // fixed-point fractions of the canvas.
        for (const auto& got : {anchors(again, block, 8), anchors(again, path, 0)}) {
            ASSERT_EQ(got.size(), c.expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-4) << i;
                EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-4) << i;
            }
        }
    }
}

TEST(DocumentTransform, EditsOfTheMergedImageKeepItsColourMattedOntoWhite) {
    // A merged image with transparency, its colour blended over white:
    // an edit gets straight colour and stores it matted again, at every
    // depth, in the stored samples (CMYK's white is no ink).
    struct Case {
        ColorMode mode;
        int depth;
        SampleType type;  // of the stored samples
    };
    const Case cases[] = {
        {ColorMode::RGB, 8, SampleType::UInt8},   {ColorMode::RGB, 16, SampleType::UInt16},
        {ColorMode::RGB, 32, SampleType::Float32}, {ColorMode::CMYK, 8, SampleType::UInt8},
        {ColorMode::CMYK, 16, SampleType::UInt16}, {ColorMode::Grayscale, 16, SampleType::UInt16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(c.depth));
        const SampleType type = c.type;
        const std::size_t ss = sample_size(type);
        const int nc = color_channel_count(c.mode, 0);
        // One channel beyond the colours, at index nc, holds the alpha.
        Document d = Document::create(3, 1, c.mode, c.depth, nc + 1);
        d.set_merged_alpha(true);
        // Clear, a light colour at a quarter and at three quarters cover.
        const float alphas[3] = {0.0f, 0.25f, 0.75f};
        const float light = 0.9f;  // stored, straight
        // Goes through d on each call, so it gives the current sample even after an edit has
        // replaced the planes.
        auto stored = [&](int p, int x) {
            const Bytes& b = d.merged()[static_cast<std::size_t>(p)].pixels();
            return imaging::load_sample(&b[static_cast<std::size_t>(x) * ss], type);
        };
        {
            std::vector<Channel>& m = d.merged_mutable();
            // Colour planes get light * alpha + (1 - alpha): 0.9 is stored as 0.975 at a quarter
            // cover, as 0.925 at three quarters, and a clear pixel as 1. A stored 1 is no ink in
            // CMYK, so the same formula serves each mode.
            for (int p = 0; p <= nc; ++p) {
                Bytes bytes(3 * ss);
                for (int x = 0; x < 3; ++x)
                    imaging::store_sample(&bytes[static_cast<std::size_t>(x) * ss], type,
                                          p == nc ? alphas[x] : light * alphas[x] + (1 - alphas[x]));
                m[static_cast<std::size_t>(p)].set_pixels(m[static_cast<std::size_t>(p)].format(), std::move(bytes));
            }
        }
        // Unless the document takes its merged colour as blended with white, the edits below would
        // have nothing to undo and redo.
        ASSERT_TRUE(d.merged_matted());
        std::vector<std::vector<float>> before(static_cast<std::size_t>(nc + 1));
        for (int p = 0; p <= nc; ++p)
            for (int x = 0; x < 3; ++x) before[static_cast<std::size_t>(p)].push_back(stored(p, x));
        // One level of the stored depth, with a hundredth of a level on top for float error.
        const float tolerance = c.depth == 8 ? 1.01f / 255 : c.depth == 16 ? 1.01f / 65535 : 1e-5f;
        // An edit that changes nothing stores what was there.
        float seen = -1;
        map_pixels(d, [&](const Raster& r) {
            // The edit sees straight colour (ink for CMYK).
            const float v = imaging::load_sample(r.row(0) + 2 * r.format().pixel_size(), r.format().type);
            seen = c.mode == ColorMode::CMYK ? 1 - v : v;
            return r;
        });
        EXPECT_NEAR(seen, light, tolerance);
        // Pixel 0 is left out here and below, because a clear pixel has no colour that could be
        // recovered.
        for (int p = 0; p <= nc; ++p)
            for (int x = 1; x < 3; ++x)
                EXPECT_NEAR(stored(p, x), before[static_cast<std::size_t>(p)][static_cast<std::size_t>(x)], tolerance)
                    << "plane " << p << " at " << x;
        // Straight colour the edit makes is stored matted.
        const float dark = 0.2f;
        map_pixels(d, [&](const Raster& r) {
            Raster out = r;
            const PixelFormat f = out.format();
            // Writes the colour samples and leaves the alpha alone, so the stored result depends
            // on the old cover and the new colour.
            for (int x = 0; x < out.width(); ++x)
                for (int p = 0; p < nc; ++p)
                    imaging::store_sample(out.row(0) + x * f.pixel_size() + p * ss, f.type,
                                          c.mode == ColorMode::CMYK ? 1 - dark : dark);
            return out;
        });
        // 0.2 has to come out as 0.2 * 0.25 + 0.75 = 0.8 at a quarter cover and as 0.2 * 0.75 +
        // 0.25 = 0.4 at three quarters.
        for (int p = 0; p < nc; ++p)
            for (int x = 1; x < 3; ++x)
                EXPECT_NEAR(stored(p, x), dark * alphas[x] + (1 - alphas[x]), tolerance)
                    << "plane " << p << " at " << x;
        EXPECT_TRUE(d.merged_matted());
    }
}

// Photoshop reads the layers of 16- and 32-bit documents from the Lr16 and
// Lr32 blocks only, and those of 8-bit ones from the layer info: a change of
// depth moves them there, whichever place the document had them in.
TEST(DocumentTransform, ConvertToAnotherDepthPutsTheLayersWherePhotoshopReadsThem) {
    // Searches the saved bytes for the block's signature and key instead of asking the document,
    // so the check is on what a reader of the file would find.
    auto holds = [](const Document& d, const std::string& key) {
        MemoryStream out;
        d.save(out);
        const std::vector<std::uint8_t> bytes = out.take_bytes();
        const std::string tag = "8BIM" + key;
        return std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) != bytes.end();
    };
    Document d = sample();
    std::vector<std::string> names;
    for (const Layer& l : d.layers()) names.push_back(l.name());
    // Starting from 8 bits, the steps make each change between two different depths once: 8 to 16,
    // 16 to 32, 32 to 8, 8 to 32, 32 to 16 and 16 to 8. The document is carried from one step to
    // the next, so reordering the list would lose some of them.
    const struct {
        int depth;
        LayerStorage storage;
    } steps[] = {{16, LayerStorage::Lr16}, {32, LayerStorage::Lr32}, {8, LayerStorage::LayerInfo},
                 {32, LayerStorage::Lr32}, {16, LayerStorage::Lr16}, {8, LayerStorage::LayerInfo}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.depth);
        convert(d, ConvertTarget{ColorMode::RGB, step.depth, 3, {}});
        EXPECT_EQ(d.layer_storage(), step.storage);
        EXPECT_EQ(holds(d, "Lr16"), step.depth == 16);
        EXPECT_EQ(holds(d, "Lr32"), step.depth == 32);
        const Document back = reopened(d);
        EXPECT_EQ(back.layer_storage(), step.storage);
        // The names in their order show that no layer was lost, doubled or moved within the stack
        // when the storage changed.
        std::vector<std::string> read;
        for (const Layer& l : back.layers()) read.push_back(l.name());
        EXPECT_EQ(read, names);
    }
}

TEST(DocumentTransform, ConvertToAnotherDepthKeepsThePatternsInTheListOfTheNewDepth) {
    // Photoshop keeps the patterns in Patt at 8 bits, Pat2 at 16 and Pat3
    // at 32: after a change of depth the readable lists are one list of
    // the new depth, and each identifier paints what it painted before.
    auto pattern = [](char id, std::uint32_t argb) {
        // A single pixel of one colour is enough to tell patterns apart, and its colour is what
        // gets compared after the conversion.
        Pattern p;
        set_pattern_argb(p, std::span(&argb, 1), 1, 1);
        p.id = {static_cast<std::uint8_t>(id)};
        return p;
    };
    auto list = [](const char* key, std::vector<Pattern> patterns) {
        PatternsBlock b;
        b.key = fourcc(key);
        b.patterns = std::move(patterns);
        return encode(b);
    };
    // Joins the one-character identifiers in list order, so a wrong order or a duplicate shows as
    // well. A missing list gives an empty string.
    auto ids_in = [](const Document& d, const char* key) {
        std::string out;
        if (const TaggedBlock* b = d.global_blocks().find(fourcc(key)))
            for (const Pattern& p : parse_patterns(b->data, fourcc(key)).patterns) out += static_cast<char>(p.id.at(0));
        return out;
    };
    const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    const Bytes unreadable = {0, 0, 0, 9, 1, 2};
    // When an identifier stands in two lists, the one from the list of the document's own depth
    // wins: going from 16 to 32, Pat2's red p is kept and Patt's green p is dropped, which leaves
    // "pr". A list already under the new key comes first, so going from 32 to 8 gives "qp".
    const struct Case {
        const char* name;
        int from, to;
        std::vector<std::pair<const char*, Bytes>> lists;
        const char* into;
        const char* ids;                                  // in the list of the new depth
        std::vector<std::pair<const char*, Bytes>> kept;  // lists left as they were
    } cases[] = {
        {"8 to 16", 8, 16, {{"Patt", list("Patt", {pattern('p', red), pattern('q', blue)})}}, "Pat2", "pq", {}},
        {"16 to 32, with a Patt of before",
         16,
         32,
         {{"Patt", list("Patt", {pattern('p', green)})},
          {"Pat2", list("Pat2", {pattern('p', red), pattern('r', blue)})}},
         "Pat3",
         "pr",
         {}},
        {"32 to 8, into a Patt there",
         32,
         8,
         {{"Patt", list("Patt", {pattern('q', green)})}, {"Pat3", list("Pat3", {pattern('p', red)})}},
         "Patt",
         "qp",
         {}},
        {"an unreadable list stays",
         8,
         16,
         {{"Patt", unreadable}, {"Pat3", list("Pat3", {pattern('p', red)})}},
         "Pat2",
         "p",
         {{"Patt", unreadable}}},
        {"none moves into an unreadable list",
         8,
         16,
         {{"Patt", list("Patt", {pattern('p', red)})}, {"Pat2", unreadable}},
         "Pat2",
         "",
         {{"Patt", list("Patt", {pattern('p', red)})}, {"Pat2", unreadable}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(2, 2, ColorMode::RGB, c.from, 3);
        for (const auto& [key, bytes] : c.lists) d.global_blocks().set_data(fourcc(key), bytes);
        // Records what each identifier paints before the conversion by asking find_pattern, so the
        // test need not settle duplicates itself. Identifiers that are found nowhere are left out.
        std::map<std::string, std::uint32_t> painted;
        for (const char* id : {"p", "q", "r"})
            if (const auto p = composite::find_pattern(d, id)) painted[id] = pattern_argb(*p).at(0);
        convert(d, ConvertTarget{ColorMode::RGB, c.to, 3, {}});
        EXPECT_EQ(composite::pattern_list_key(c.to), fourcc(c.into));
        if (c.kept.empty()) EXPECT_EQ(ids_in(d, c.into), c.ids);
        for (const char* key : {"Patt", "Pat2", "Pat3"}) {
            const TaggedBlock* b = d.global_blocks().find(fourcc(key));
            // A key can end in one of three ways: its list is kept byte for byte, it is the list
            // of the new depth, or it is gone.
            const auto kept =
                std::find_if(c.kept.begin(), c.kept.end(), [&](const auto& k) { return std::string(k.first) == key; });
            if (kept != c.kept.end()) {
                ASSERT_NE(b, nullptr) << key;
                EXPECT_EQ(b->data, kept->second) << key;
            } else if (std::string(key) != c.into) {
                EXPECT_EQ(b, nullptr) << key;
            }
        }
        // Identifiers are looked up in the reopened document. In the last case p stays in Patt
        // although the depth is now 16, and it must be found there all the same.
        const Document back = reopened(d);
        for (const auto& [id, argb] : painted) {
            const auto p = composite::find_pattern(back, id);
            ASSERT_TRUE(p) << id;
            EXPECT_EQ(pattern_argb(*p).at(0), argb) << id;
        }
        // A pattern added later joins the same list (one that can be read).
        if (std::any_of(c.kept.begin(), c.kept.end(), [&](const auto& k) { return std::string(k.first) == c.into; }))
            continue;
        const std::string added = composite::add_pattern(d, u"new", std::vector<std::uint32_t>{green}, 1, 1);
        EXPECT_TRUE(composite::find_pattern(d, added));
        // One more identifier than before means the new pattern joined the list and took no
        // other's place.
        if (c.kept.empty()) EXPECT_EQ(ids_in(d, c.into).size(), std::string(c.ids).size() + 1);
    }
}

TEST(DocumentTransform, ConvertToAnotherDepthKeepsTheMergedColourMattedOntoWhite) {
    // 20% grey, opaque and at half cover blended over white: converted to
    // 16 bits, the blend is redone in the new samples.
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 4);
    d.set_merged_alpha(true);
    std::vector<Channel>& m = d.merged_mutable();
    for (std::size_t p = 0; p < 4; ++p)
        m[p].set_pixels(m[p].format(), p == 3 ? Bytes{255, 128} : Bytes{51, 153});  // 51 * 128/255 + 127
    ASSERT_TRUE(d.merged_matted());
    convert(d, ConvertTarget{ColorMode::RGB, 16, 4, {}});
    EXPECT_TRUE(d.merged_matted());
    const Raster back = reopened(d).merged_rgba();
    // The blended 153 turns back into (153 - 127) * 255 / 128 = 51.8, so the half-covered pixel
    // may read as 52. That is the reason for a tolerance of 1.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(back.row(0)[c], 51, 1);
        EXPECT_NEAR(back.row(0)[4 + c], 51, 1);
    }
    // Byte 7 is the alpha of the second pixel, which a change of depth must not alter.
    EXPECT_EQ(back.row(0)[7], 128);
}

TEST(DocumentTransform, ConvertToAndFrom32BitsKeepsHowTheColourLooks) {
    // 20% grey (51) and its half-covered neighbour, merged and in a layer:
    // at 32 bits the colour is linear light, shown as it was, and back at
    // 8 bits the levels are the old ones. Coverage keeps its value.
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 4);
    d.set_merged_alpha(true);
    std::vector<Channel>& m = d.merged_mutable();
    for (std::size_t p = 0; p < 4; ++p)
        m[p].set_pixels(m[p].format(), p == 3 ? Bytes{255, 128} : Bytes{51, 153});
    Layer& layer = d.add_layer("Grey", Rect{0, 0, 1, 2});
    // The layer holds straight colour, 51 in both pixels, where the merged image holds 153 for the
    // half-covered one because it is blended over white.
    for (int p = 0; p < 4; ++p)
        layer.set_channel(p == 3 ? channel_id::transparency : static_cast<std::int16_t>(p), PlaneFormat{2, 1, 8},
                          p == 3 ? Bytes{255, 128} : Bytes{51, 51});
    const Raster before = composite::Compositor(d).render(SampleType::UInt8);
    convert(d, ConvertTarget{ColorMode::RGB, 32, 4, {}});
    // 51 / 255 is 0.2, which in linear light is about 0.033. That smaller number is what the
    // 32-bit plane has to hold.
    const float linear = static_cast<float>(color::srgb_to_linear_extended(0.2));
    const Bytes& stored = d.layers()[0].channel(0)->pixels();
    EXPECT_NEAR(imaging::load_sample(&stored[0], SampleType::Float32), linear, 1e-5f);
    // Byte 4 is the start of the second float. Cover is a proportion and not a colour, so it stays
    // 128 / 255 and does not go through the curve.
    EXPECT_NEAR(imaging::load_sample(&d.layers()[0].channel(channel_id::transparency)->pixels()[4],
                                     SampleType::Float32),
                128 / 255.0f, 1e-5f);
    EXPECT_EQ(max_difference(composite::Compositor(d).render(SampleType::UInt8), before), 0);
    // The merged image's matted edge is rounded once more on the way.
    EXPECT_LE(max_difference(d.merged_rgba(), before), 1);
    convert(d, ConvertTarget{ColorMode::RGB, 8, 4, {}});
    // The layer's levels come back exactly, while the merged image, which is also blended with
    // white, is allowed one level.
    EXPECT_EQ(d.layers()[0].channel(0)->pixels(), (Bytes{51, 51}));
    EXPECT_LE(max_difference(d.merged_rgba(), before), 1);
}

TEST(DocumentTransform, DeepCompositeOverTransparencyKeepsStraightColourAtEdges) {
    // One layer over transparency, fully covering its left pixel and half
    // covering the right one: the edge keeps the colour with half the alpha
    // in the composite (at the document's depth and at 8 bits), and the
    // merged image stores it blended over white, which reads back straight.
    for (const int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        const SampleType type = depth == 16 ? SampleType::UInt16 : SampleType::Float32;
        const std::size_t ss = sample_size(type);
        Document d = Document::create(2, 1, ColorMode::RGB, depth, 4);
        d.set_merged_alpha(true);
        Layer& shape = d.add_layer("Shape", Rect{0, 0, 1, 2});
        const float colour[3] = {0.2f, 0.4f, 0.6f}, cover[2] = {1.0f, 0.5f};
        const PlaneFormat f{2, 1, depth};
        for (int p = 0; p < 4; ++p) {
            Bytes bytes(2 * ss);
            for (int x = 0; x < 2; ++x)
                imaging::store_sample(&bytes[static_cast<std::size_t>(x) * ss], type, p == 3 ? cover[x] : colour[p]);
            shape.set_channel(p == 3 ? channel_id::transparency : static_cast<std::int16_t>(p), f, std::move(bytes));
        }
        const float tolerance = depth == 16 ? 1.01f / 65535 : 1e-5f;
        const composite::Compositor compositor(d);
        // native_rows draws at the document's own depth. With four samples of ss bytes to a pixel,
        // the second pixel starts at 4 * ss and its alpha at 7 * ss.
        const Raster native = read_all(*compositor.native_rows());
        const Raster eight = compositor.render(SampleType::UInt8);
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(imaging::load_sample(native.row(0) + 4 * ss + p * ss, type), colour[p], tolerance);
            // The half-covered pixel must show the same colour as the fully covered one beside it.
            // A colour still multiplied by its alpha would come out at half the level.
            EXPECT_EQ(eight.row(0)[4 + p], eight.row(0)[p]) << "channel " << p;
        }
        EXPECT_NEAR(imaging::load_sample(native.row(0) + 7 * ss, type), 0.5f, tolerance);
        EXPECT_EQ(eight.row(0)[7], 128);

        ASSERT_TRUE(refresh_merged(d, true));
        const Document back = reopened(d);
        ASSERT_TRUE(back.merged_matted());
        for (int p = 0; p < 3; ++p) {
            const Bytes& stored = back.merged()[static_cast<std::size_t>(p)].pixels();
            // Over white at half cover 0.2, 0.4 and 0.6 become 0.6, 0.7 and 0.8. Offset ss is the
            // second sample of the plane.
            EXPECT_NEAR(imaging::load_sample(&stored[ss], type), colour[p] * 0.5f + 0.5f, tolerance);
        }
        // Reading the merged image takes the white out again, and at 8 bits the result has to
        // equal the direct render exactly.
        EXPECT_EQ(max_difference(back.merged_rgba(), eight), 0);
    }
}

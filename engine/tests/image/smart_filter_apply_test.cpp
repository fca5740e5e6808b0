#include "vemora/engine/image/smart_filter_apply.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/smart_filter_schema.hpp"

#include "psd/support/compare.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace vemora::engine::image {
namespace {

namespace d = psd::descriptor;

imaging::Placed flat(int w, int h, std::uint8_t v, std::uint8_t a = 255) {
    imaging::Placed p;
    p.pixels = Raster(w, h, PixelFormat::rgba8());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.pixels.row(y) + 4 * x;
            px[0] = px[1] = px[2] = v;
            px[3] = a;
        }
    p.left = 10;
    p.top = 20;
    return p;
}

d::Value point(double x, double y) {
    d::Descriptor p;
    p.class_id = "Pnt ";
    p.set("Hrzn", d::Value::of_double(x));
    p.set("Vrtc", d::Value::of_double(y));
    return d::Value::of_object(p);
}

d::Value composite_channel() {
    d::Value v;
    v.type = d::type::reference;
    d::ReferenceItem r;
    r.form = psd::fourcc("Enmr");
    r.class_id = "Chnl";
    r.key = "Chnl";
    r.value = "Cmps";
    v.reference.push_back(r);
    return v;
}

// One entry of a filter list: the filter's settings, its opacity and mode.
d::Value entry(d::Descriptor settings, double opacity = 100, const char* mode = "Nrml") {
    d::Descriptor f;
    f.class_id = "filterFX";
    f.set("Nm  ", d::Value::of_text(u"A filter"));
    d::Descriptor blend;
    blend.class_id = "blendOptions";
    blend.set("Opct", d::Value::of_unit_float(psd::fourcc("#Prc"), opacity));
    blend.set("Md  ", d::Value::of_enum("BlnM", mode));
    f.set("blendOptions", d::Value::of_object(blend));
    f.set("enab", d::Value::of_bool(true));
    f.set("Fltr", d::Value::of_object(std::move(settings)));
    return d::Value::of_object(f);
}

d::Descriptor curves(std::vector<d::Value> points) {
    d::Descriptor adj;
    adj.class_id = "CrvA";
    adj.set("Chnl", d::Value::of_list({composite_channel()}));
    adj.set("Crv ", d::Value::of_list(std::move(points)));
    d::Descriptor c;
    c.class_id = "Crvs";
    c.set("Adjs", d::Value::of_list({d::Value::of_object(adj)}));
    return c;
}

d::Descriptor blur(double radius) {
    d::Descriptor b;
    b.class_id = "GsnB";
    b.set("Rds ", d::Value::of_unit_float(psd::fourcc("#Pxl"), radius));
    return b;
}

d::Descriptor list_of(std::vector<d::Value> entries, bool enabled = true) {
    d::Descriptor fx;
    fx.class_id = "filterFXStyle";
    fx.set("enab", d::Value::of_bool(enabled));
    fx.set("filterFXList", d::Value::of_list(std::move(entries)));
    return fx;
}

// The curves of the filter map each colour level through the curve; alpha
// and the position stay. A point of the curve maps exactly; half opacity
// lands halfway.
TEST(SmartFilters, CurvesMapColourThroughTheCurve) {
    const auto fx = list_of({entry(curves({point(0, 0), point(132, 196), point(255, 255)}))});
    struct Case {
        double opacity;
        int want;
    };
    for (const Case c : {Case{100, 196}, Case{50, 164}}) {
        SCOPED_TRACE(c.opacity);
        const auto half = list_of({entry(curves({point(0, 0), point(132, 196), point(255, 255)}), c.opacity)});
        imaging::Placed p = flat(3, 2, 132, 200);
        apply_smart_filters(c.opacity == 100 ? fx : half, p);
        EXPECT_EQ(p.pixels.width(), 3);
        EXPECT_EQ(p.left, 10);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p.pixels.row(1)[4 + ch], c.want, 1);
        EXPECT_EQ(p.pixels.row(1)[7], 200);
    }
}

// A blur spreads the pixels over the reach of its kernel: the raster grows
// on every side, the coverage is kept, and the centre stays the most
// opaque.
TEST(SmartFilters, BlurGrowsThePixelsAndKeepsTheirCoverage) {
    imaging::Placed p = flat(5, 5, 255);
    apply_smart_filters(list_of({entry(blur(2.0))}), p);
    ASSERT_EQ(p.pixels.width(), 17);  // 6 pixels more on each side: three deviations
    ASSERT_EQ(p.pixels.height(), 17);
    EXPECT_EQ(p.left, 4);
    EXPECT_EQ(p.top, 14);
    double total = 0;
    int most = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            total += p.pixels.row(y)[4 * x + 3];
            most = std::max<int>(most, p.pixels.row(y)[4 * x + 3]);
        }
    EXPECT_NEAR(total, 25 * 255, 25 * 255 * 0.02);  // what 8-bit rounding loses at the rim
    EXPECT_EQ(most, p.pixels.row(8)[4 * 8 + 3]);
    EXPECT_EQ(p.pixels.row(8)[4 * 2], 255);  // transparent neighbours lend no colour
}

TEST(SmartFilters, UnknownFiltersAndModesRaiseAndChangeNothing) {
    d::Descriptor other;
    other.class_id = "Mtnb";  // motion blur
    const d::Descriptor cases[] = {list_of({entry(blur(1)), entry(other)}),
                                   list_of({entry(curves({point(0, 0), point(255, 128)}), 100, "passThrough")}),
                                   list_of({entry(curves({point(0, 0), point(255, 128)}), 100, "Bogs")})};
    for (const d::Descriptor& fx : cases) {
        imaging::Placed p = flat(2, 2, 100);
        EXPECT_THROW(apply_smart_filters(fx, p), NotImplementedException);
        EXPECT_EQ(p.pixels.width(), 2);
        EXPECT_EQ(p.pixels.row(0)[0], 100);
    }
    // A list switched off draws nothing.
    imaging::Placed p = flat(2, 2, 100);
    apply_smart_filters(list_of({entry(other)}, false), p);
    EXPECT_EQ(p.pixels.row(0)[0], 100);
}

using testing::embedded_contents;

// Each filter blends its result over its input in its own mode, as the
// compositor blends a layer over its backdrop, then mixes by its opacity.
// The input is (200, 100, 50); the curve halves every level, so the
// filter's result is (100, 50, 25).
TEST(SmartFilters, EachFilterBlendsInItsOwnMode) {
    struct Case {
        const char* mode;
        double opacity;
        int r, g, b;
    };
    const Case cases[] = {
        {"Nrml", 100, 100, 50, 25},    {"Mltp", 100, 78, 20, 5},
        {"Mltp", 50, 139, 60, 27},     {"Scrn", 100, 222, 130, 70},
        {"Dfrn", 100, 100, 50, 25},    {"Lghn", 100, 200, 100, 50},
        {"linearBurn", 100, 45, 0, 0}, {"Lmns", 100, 125, 42, 0},
        {"Clr ", 100, 162, 112, 87},   {"blendSubtraction", 100, 100, 50, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.opacity);
        imaging::Placed p = flat(4, 2, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* px = p.pixels.row(y) + 4 * x;
                px[0] = 200, px[1] = 100, px[2] = 50;
            }
        apply_smart_filters(list_of({entry(curves({point(0, 0), point(255, 128)}), c.opacity, c.mode)}), p);
        const std::uint8_t* px = p.pixels.row(1) + 4;
        EXPECT_NEAR(px[0], c.r, 1);
        EXPECT_NEAR(px[1], c.g, 1);
        EXPECT_NEAR(px[2], c.b, 1);
        EXPECT_EQ(px[3], 255);
    }
    // The filters blend in their order: a multiply over the curve's result,
    // not over the contents.
    imaging::Placed p = flat(2, 2, 200);
    apply_smart_filters(list_of({entry(curves({point(0, 0), point(255, 128)})),
                                 entry(curves({point(0, 0), point(255, 128)}), 100, "Mltp")}),
                        p);
    EXPECT_NEAR(p.pixels.row(0)[0], 20, 1);  // 100 * 50 / 255
    // Where the input is transparent the filter's result shows as itself.
    imaging::Placed spread = flat(1, 1, 255);
    apply_smart_filters(list_of({entry(blur(1.0), 100, "Mltp")}), spread);
    ASSERT_EQ(spread.pixels.width(), 7);
    const std::uint8_t* beside = spread.pixels.row(2) + 4 * 3;
    EXPECT_EQ(beside[0], 255);  // not multiplied by the transparent input's black
    EXPECT_GT(beside[3], 0);
    // Dissolve takes the result whole in about as many pixels as its
    // opacity says, and nowhere a mixture.
    imaging::Placed d = flat(64, 64, 200);
    apply_smart_filters(list_of({entry(curves({point(0, 0), point(255, 128)}), 25, "Dslv")}), d);
    int taken = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = d.pixels.row(y)[4 * x];
            EXPECT_TRUE(v == 200 || std::abs(v - 100) <= 1) << v;
            taken += v != 200;
        }
    EXPECT_NEAR(taken, 64 * 64 / 4, 64 * 64 / 20);
}

// The filter mask weighs the filters' result against the contents: where
// it is white the filtered pixels show, where black the unfiltered ones,
// halfway at mid-grey; beyond its plane it takes its outside level.
TEST(SmartFilters, TheFilterMaskLimitsWhereTheFiltersShow) {
    // The pixels span x 10 to 17 of the document; the mask's plane is one
    // row tall, repeated by the cases' bounds.
    struct Case {
        int left, right;  // the plane's columns in the document
        float level;      // over the plane
        float outside;
        int left_half, right_half;  // the results at x 11 and x 15
    };
    const Case cases[] = {
        {10, 14, 1.0f, 0.0f, 196, 132},  // a plane over the left half, black beyond: the left filtered
        {14, 18, 0.0f, 1.0f, 196, 132},  // a black plane over the right half, white beyond
        {10, 18, 0.5f, 0.0f, 164, 164},  // mid-grey everywhere: halfway
        {30, 40, 0.0f, 1.0f, 196, 196},  // a plane elsewhere, extended with white
        {30, 40, 0.0f, 0.0f, 132, 132},  // a plane elsewhere, black beyond
    };
    const auto fx = list_of({entry(curves({point(0, 0), point(132, 196), point(255, 255)}))});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << ".." << c.right << " level " << c.level);
        SmartFilterMask mask;
        mask.bounds = psd::Rect{0, c.left, 100, c.right};
        mask.levels.assign(static_cast<std::size_t>(100 * (c.right - c.left)), c.level);
        mask.outside = c.outside;
        imaging::Placed p = flat(8, 2, 132);
        apply_smart_filters(fx, p, &mask);
        EXPECT_NEAR(p.pixels.row(1)[4 * 1], c.left_half, 1);
        EXPECT_NEAR(p.pixels.row(1)[4 * 5], c.right_half, 1);
        EXPECT_EQ(p.pixels.row(1)[4 * 5 + 3], 255);
    }
    // A blur's spread beyond the contents is hidden where the mask is black.
    SmartFilterMask black;
    black.outside = 0;
    imaging::Placed p = flat(3, 3, 255);
    apply_smart_filters(list_of({entry(blur(1.0))}), p, &black);
    EXPECT_EQ(p.pixels.width(), 9);
    EXPECT_EQ(p.pixels.row(0)[3], 0);
    EXPECT_EQ(p.pixels.row(4)[4 * 4 + 3], 255);
}

// A stored plane is read only where it meets the area asked for, row by
// row, whatever its compression and depth; one wider than any document is
// refused before a row is decoded.
TEST(SmartFilters, TheFilterMaskPlaneIsReadOverItsOverlap) {
    const psd::Rect at{5, 10, 9, 16};  // 6 x 4 at (10, 5)
    struct Case {
        psd::Compression compression;
        int depth;
    };
    for (const Case c : {Case{psd::Compression::Raw, 8}, Case{psd::Compression::RLE, 8},
                         Case{psd::Compression::Zip, 16}, Case{psd::Compression::ZipPrediction, 16}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.compression) << " " << c.depth);
        const psd::PlaneFormat format{6, 4, c.depth};
        std::vector<std::uint8_t> pixels(format.plane_bytes());
        for (int i = 0; i < 24; ++i) {
            const std::uint16_t v = static_cast<std::uint16_t>(10 * (i / 6) + i % 6);  // 10 x row + column
            if (c.depth == 8)
                pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
            else
                std::memcpy(pixels.data() + 2 * i, &v, 2);
        }
        SmartFilterMask mask;
        mask.outside = 0.5f;
        auto plane = std::make_shared<psd::FilterEffectPlane>();
        plane->depth = static_cast<std::uint32_t>(c.depth);
        plane->rect = at;
        plane->compression = static_cast<std::uint16_t>(c.compression);
        plane->data = std::make_shared<const std::vector<std::uint8_t>>(
            psd::encode_plane(format, pixels.data(), c.compression, 4));
        mask.plane = plane;
        const SmartFilterMask read = mask.over(psd::Rect{6, 12, 100, 14});
        EXPECT_EQ(read.bounds, (psd::Rect{6, 12, 9, 14}));
        EXPECT_EQ(read.levels.size(), 6u);
        const float scale = c.depth == 8 ? 255.0f : 65535.0f;
        EXPECT_FLOAT_EQ(read.at(13, 7), 23 / scale);
        EXPECT_FLOAT_EQ(read.at(12, 8), 32 / scale);
        EXPECT_EQ(read.at(11, 7), 0.5f);
    }
    SmartFilterMask wide;
    auto plane = std::make_shared<psd::FilterEffectPlane>();
    plane->rect = psd::Rect{0, 0, 1, 300001};
    plane->data = std::make_shared<const std::vector<std::uint8_t>>();
    wide.plane = plane;
    EXPECT_THROW(wide.over(psd::Rect{0, 0, 1, 1}), FormatException);
}

// The pixels of `r` (placed at `left`) outside the document columns
// [from, to) made transparent.
void keep_columns(Raster& r, int left, int from, int to) {
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (x + left < from || x + left >= to) std::memset(r.row(y) + 4 * x, 0, 4);
}

// The one filter mask of the document made black over the columns from
// document x `from` on, stored raw.
void black_mask_from(psd::Document& doc, int from) {
    psd::TaggedBlock* fe = doc.global_blocks().find(psd::fourcc("FEid"));
    ASSERT_TRUE(fe);
    psd::FilterEffectsBlock block = psd::parse_filter_effects(fe->data);
    ASSERT_EQ(block.masks.size(), 1u);
    psd::FilterEffectMask& m = block.masks[0];
    const psd::Rect r = m.extra_rect;
    ASSERT_TRUE(r.left <= from && from < r.right);
    std::vector<std::uint8_t> half(static_cast<std::size_t>(r.width() * r.height()), 255);
    for (int y = 0; y < r.height(); ++y) std::fill_n(half.begin() + y * r.width() + (from - r.left), r.right - from, 0);
    m.extra.compression = 0;
    m.extra.data = half;
    fe->data = psd::encode(block);
}

// The corpus's blurred smart object keeps its filter mask, white over the
// canvas, and the unfiltered pixels beside it. Drawn anew with the mask
// black over the right half, the left half is Photoshop's filtered layer
// and the right half its unfiltered contents.
TEST(SmartFilters, CorpusFilterMaskHidesTheFilters) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const auto path =
        std::filesystem::path(env ? env : VEMORA_DEFAULT_CORPUS) / "agpsd" / "smart-filter-blur" / "src.psd";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not found";
    psd::Document doc = psd::Document::open(path.string());
    std::size_t at = doc.layers().size();
    for (std::size_t i = 0; i < doc.layers().size(); ++i)
        if (doc.layers()[i].blocks().find(psd::fourcc("SoLd"))) at = i;
    ASSERT_LT(at, doc.layers().size());
    const psd::Layer& layer = doc.layers()[at];
    const psd::SmartObjectRecord s = psd::parse_smart_object(layer.blocks().find(psd::fourcc("SoLd"))->data);
    const std::optional<SmartFilterMask> stored = smart_filter_mask_of(doc, s.descriptor);
    ASSERT_TRUE(stored && stored->plane);
    EXPECT_EQ(stored->plane->rect, (psd::Rect{0, 0, 500, 500}));
    EXPECT_EQ(stored->outside, 1.0f);
    // Read over an area, the plane gives its levels where the two meet.
    for (const psd::Rect& area : {psd::Rect{-100, -100, 1000, 1000}, psd::Rect{10, 20, 30, 60}}) {
        const SmartFilterMask read = stored->over(area);
        const psd::Rect meet{std::max(area.top, 0), std::max(area.left, 0), std::min(area.bottom, 500),
                             std::min(area.right, 500)};
        EXPECT_EQ(read.bounds, meet);
        ASSERT_EQ(read.levels.size(), static_cast<std::size_t>(meet.width() * meet.height()));
        EXPECT_EQ(*std::min_element(read.levels.begin(), read.levels.end()), 1.0f);
        EXPECT_EQ(read.outside, 1.0f);
    }
    EXPECT_TRUE(stored->over(psd::Rect{600, 600, 700, 700}).levels.empty());
    // Switched off, or kept under another id, there is no mask; not
    // extended with white, it is black beyond its plane.
    namespace sf = psd::smart_filters;
    d::Descriptor changed = s.descriptor;
    d::Descriptor* style = changed.find("filterFX")->object.get();
    sf::writer(*style, sf::Kind::Style).set_flag(sf::Item::MaskExtendWithWhite, false);
    EXPECT_EQ(smart_filter_mask_of(doc, changed)->outside, 0.0f);
    sf::writer(*style, sf::Kind::Style).set_flag(sf::Item::MaskEnabled, false);
    EXPECT_FALSE(smart_filter_mask_of(doc, changed));
    changed = s.descriptor;
    changed.set("placed", d::Value::of_text(u"another"));
    EXPECT_FALSE(smart_filter_mask_of(doc, changed));

    const std::vector<std::uint8_t> contents = embedded_contents(doc, s.descriptor);
    ASSERT_FALSE(contents.empty());

    // The mask made black over x 250 and on, stored raw.
    ASSERT_NO_FATAL_FAILURE(black_mask_from(doc, 250));
    const psd::FilterEffectsBlock block =
        psd::parse_filter_effects(doc.global_blocks().find(psd::fourcc("FEid"))->data);
    const psd::FilterEffectMask& m = block.masks[0];

    // Photoshop's unfiltered pixels: the record's colour channels and its
    // transparency, the last channel.
    const psd::PlaneFormat format{m.rect.width(), m.rect.height(), 8};
    Raster unfiltered(static_cast<int>(format.width), static_cast<int>(format.height), PixelFormat::rgba8());
    const std::vector<std::uint8_t> planes[4] = {
        psd::decode_plane(m.channels[0], format), psd::decode_plane(m.channels[1], format),
        psd::decode_plane(m.channels[2], format), psd::decode_plane(m.channels.back(), format)};
    for (int y = 0; y < unfiltered.height(); ++y)
        for (int x = 0; x < unfiltered.width(); ++x)
            for (int c = 0; c < 4; ++c)
                unfiltered.row(y)[4 * x + c] = planes[c][static_cast<std::size_t>(y * unfiltered.width() + x)];

    psd::Layer again = layer;
    render_smart_object(doc, again, contents);
    const int ax = again.bounds().left, ay = again.bounds().top;
    Raster left = doc.layer_rgba(again), right = left;
    keep_columns(left, ax, 0, 250);
    keep_columns(right, ax, 250, 500);
    Raster filtered_left = doc.layer_rgba(layer);
    keep_columns(filtered_left, layer.bounds().left, 0, 250);
    keep_columns(unfiltered, m.rect.left, 250, 500);
    const double shown =
        testing::mean_placed_error(left, ax, ay, filtered_left, layer.bounds().left, layer.bounds().top);
    const double hidden = testing::mean_placed_error(right, ax, ay, unfiltered, m.rect.left, m.rect.top);
    std::printf("filter mask: filtered half %.3f, unfiltered half %.3f levels\n", shown, hidden);
    EXPECT_LE(shown, 2.0);
    EXPECT_LE(hidden, 2.0);
}

// A frame's offset moves a smart object, and with it the placement and
// the filter mask it is drawn anew from: drawn after the move, the layer is
// the one drawn before, moved, the half its mask hides included.
TEST(SmartFilters, AMovedSmartObjectIsDrawnWhereItWasMoved) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const auto path =
        std::filesystem::path(env ? env : VEMORA_DEFAULT_CORPUS) / "agpsd" / "smart-filter-blur" / "src.psd";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not found";
    psd::Document doc = psd::Document::open(path.string());
    ASSERT_NO_FATAL_FAILURE(black_mask_from(doc, 250));
    std::size_t at = doc.layers().size();
    for (std::size_t i = 0; i < doc.layers().size(); ++i)
        if (doc.layers()[i].blocks().find(psd::fourcc("SoLd"))) at = i;
    ASSERT_LT(at, doc.layers().size());
    psd::Layer& layer = doc.layers()[at];
    ASSERT_TRUE(layer.layer_id());
    auto smart = [&] { return psd::parse_smart_object(layer.blocks().find(psd::fourcc("SoLd"))->data).descriptor; };
    const d::Descriptor before = smart();
    const std::vector<std::uint8_t> contents = embedded_contents(doc, before);
    ASSERT_FALSE(contents.empty());
    const psd::Rect mask_before = smart_filter_mask_of(doc, before)->plane->rect;
    psd::Layer drawn = layer;
    render_smart_object(doc, drawn, contents);

    const int dx = 40, dy = -30;
    psd::animation::Frame frame;
    psd::animation::LayerState state;
    state.layer_id = static_cast<std::int32_t>(*layer.layer_id());
    state.set_offset(dx, dy);
    frame.layer_states.push_back(state);
    const psd::Rect bounds = layer.bounds();
    psd::animation::apply_frame(doc, frame, nullptr);
    EXPECT_EQ(layer.bounds(), (psd::Rect{bounds.top + dy, bounds.left + dx, bounds.bottom + dy, bounds.right + dx}));

    const d::Descriptor after = smart();
    for (const char* key : {"Trnf", "nonAffineTransform"}) {
        SCOPED_TRACE(key);
        const auto was = psd::corners_of(before, key), is = psd::corners_of(after, key);
        ASSERT_TRUE(was && is);
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((*is)[i], (*was)[i] + (i % 2 ? dy : dx));
    }
    if (const psd::TaggedBlock* placed = layer.blocks().find(psd::fourcc("PlLd"))) {
        const psd::Corners t = psd::parse_placed_layer(placed->data).transform;
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(t[i], (*psd::corners_of(before, "Trnf"))[i] + (i % 2 ? dy : dx));
    }
    const psd::Rect mask_after = smart_filter_mask_of(doc, after)->plane->rect;
    EXPECT_EQ(mask_after, (psd::Rect{mask_before.top + dy, mask_before.left + dx, mask_before.bottom + dy,
                                     mask_before.right + dx}));

    render_smart_object(doc, layer, contents);
    EXPECT_EQ(layer.bounds(), (psd::Rect{drawn.bounds().top + dy, drawn.bounds().left + dx, drawn.bounds().bottom + dy,
                                         drawn.bounds().right + dx}));
    EXPECT_EQ(testing::mean_placed_error(doc.layer_rgba(layer), drawn.bounds().left, drawn.bounds().top,
                                         doc.layer_rgba(drawn), drawn.bounds().left, drawn.bounds().top),
              0.0);
}

// Layers made into a smart object: one record whose contents are their
// appearance, placed on the box of their extents.
TEST(SmartFilters, LayersBecomeOneSmartObject) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const std::filesystem::path path =
        std::filesystem::path(env ? env : VEMORA_DEFAULT_CORPUS) / "agpsd" / "smart-object-curves" / "src.psd";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not found";
    psd::Document doc = psd::Document::open(path.string());
    std::vector<std::size_t> pixel_layers;
    for (std::size_t i = 0; i < doc.layers().size(); ++i)
        if (!doc.layers()[i].is_group() && !doc.layers()[i].is_section_divider()) pixel_layers.push_back(i);
    ASSERT_FALSE(pixel_layers.empty());
    const std::size_t count = doc.layers().size();
    const psd::Layer made = smart_object_of_layers(doc, {pixel_layers.data(), 1});
    EXPECT_EQ(doc.layers().size(), count);  // not inserted
    const psd::TaggedBlock* so = made.blocks().find(psd::fourcc("SoLd"));
    ASSERT_TRUE(so);
    const psd::SmartObjectRecord r = psd::parse_smart_object(so->data);
    const auto corners = psd::corners_of(r.descriptor, "Trnf");
    ASSERT_TRUE(corners);
    EXPECT_EQ(made.bounds().left, static_cast<int>((*corners)[0]));
    EXPECT_EQ(made.bounds().right, static_cast<int>((*corners)[2]));
    EXPECT_THROW(smart_object_of_layers(doc, {}), ArgumentException);
    const std::size_t past = count;
    EXPECT_THROW(smart_object_of_layers(doc, {&past, 1}), ArgumentException);
}

// Smart objects of the corpus drawn anew from their embedded contents come
// out as the pixels Photoshop stored: a perspective placement, a Gaussian
// blur filter and a curves filter over the contents. Listed per layer.
TEST(SmartFilters, CorpusSmartObjectsDrawAgain) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const std::filesystem::path root = env ? env : VEMORA_DEFAULT_CORPUS;
    int checked = 0;
    for (const char* folder : {"agpsd/placed-transform", "agpsd/smart-filter-blur", "agpsd/smart-object-curves"}) {
        SCOPED_TRACE(folder);
        const auto path = root / folder / "src.psd";
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not found";
        const psd::Document doc = psd::Document::open(path.string());
        for (const psd::Layer& layer : doc.layers()) {
            const psd::TaggedBlock* b = layer.blocks().find(psd::fourcc("SoLd"));
            if (!b) continue;
            const psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
            const std::vector<std::uint8_t> contents = embedded_contents(doc, s.descriptor);
            ASSERT_FALSE(contents.empty());
            psd::Layer again = layer;
            render_smart_object(doc, again, contents);
            const double error =
                testing::mean_placed_error(doc.layer_rgba(again), again.bounds().left, again.bounds().top,
                                           doc.layer_rgba(layer), layer.bounds().left, layer.bounds().top);
            std::printf("%s '%s': mean error %.3f levels\n", folder, layer.name().c_str(), error);
            EXPECT_LE(error, 2.0) << layer.name();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

// ------------------------------------------------------------ noise, sharpen, displace

bool same(const Raster& a, const Raster& b) {
    return a.bytes().size() == b.bytes().size() && std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin());
}

d::Descriptor noise(double amount, bool gaussian, bool mono, std::int32_t seed) {
    d::Descriptor n;
    n.class_id = "AdNs";
    n.set("Dstr", d::Value::of_enum("Dstr", gaussian ? "Gsn " : "Unfr"));
    n.set("Nose", d::Value::of_unit_float(psd::fourcc("#Prc"), amount));
    n.set("Mnch", d::Value::of_bool(mono));
    n.set("FlRs", d::Value::of_integer(seed));
    return n;
}

// The same entry with its kind named only by its id, as Photoshop writes
// filters whose settings' class is not the kind.
d::Descriptor by_id(d::Value e, const char* kind) {
    d::Descriptor f = *e.object;
    f.set("filterID", d::Value::of_integer(static_cast<std::int32_t>(psd::fourcc(kind))));
    return f;
}

// Noise moves colour within its reach (100 % is half the scale, so 10 %
// moves by at most 12.8 levels), is the same for the same seed and the
// same document position whatever part is drawn, differs for another
// seed, moves the three channels together when monochromatic, and leaves
// transparent pixels and alpha alone.
TEST(SmartFilters, NoiseIsBoundedRepeatableAndKeyedByPosition) {
    struct Case {
        bool gaussian, mono;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "gaussian " << c.gaussian << " mono " << c.mono);
        const d::Descriptor f = by_id(entry(noise(10, c.gaussian, c.mono, 7)), "AdNs");
        Raster a = flat(32, 16, 128).pixels;
        a.row(3)[4 * 5 + 3] = 0;  // one transparent pixel
        a.row(3)[4 * 5] = 9;
        Raster b = a;
        apply_smart_filter(f, a, 10, 20);
        apply_smart_filter(f, b, 10, 20);
        EXPECT_TRUE(same(a, b));
        int moved = 0, widest = 0;
        double sum = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint8_t* p = a.row(y) + 4 * x;
                EXPECT_EQ(p[3], y == 3 && x == 5 ? 0 : 255);
                if (p[3] == 0) continue;
                if (c.mono) {
                    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const int off = p[ch] - 128;
                    moved += off != 0;
                    widest = std::max(widest, std::abs(off));
                    sum += off;
                }
            }
        EXPECT_EQ(a.row(3)[4 * 5], 9);
        EXPECT_GT(moved, 32 * 16 * 3 / 2);
        if (!c.gaussian) {
            EXPECT_LE(widest, 13);
        }
        EXPECT_GE(widest, 6);
        EXPECT_LT(std::abs(sum / (32 * 16 * 3)), 1.5);  // centred on the colour

        // The right half drawn on its own at its own position matches.
        Raster half(16, 16, PixelFormat::rgba8());
        for (int y = 0; y < 16; ++y) std::memcpy(half.row(y), flat(32, 16, 128).pixels.row(y) + 64, 64);
        apply_smart_filter(f, half, 26, 20);
        EXPECT_EQ(std::memcmp(half.row(9), a.row(9) + 64, 64), 0);

        Raster other = flat(32, 16, 128).pixels;
        apply_smart_filter(by_id(entry(noise(10, c.gaussian, c.mono, 8)), "AdNs"), other, 10, 20);
        EXPECT_FALSE(same(other, b));
    }
    Raster r = flat(2, 2, 1).pixels;
    EXPECT_THROW(apply_smart_filter(by_id(entry(noise(401, false, false, 1)), "AdNs"), r), FormatException);
}

// Sharpen keeps flat colour and steepens an edge: the dark side darker, the
// bright side brighter, right at the edge only.
TEST(SmartFilters, SharpenSteepensEdges) {
    d::Descriptor none;
    const d::Descriptor f = by_id(entry(none), "Shrp");
    Raster r = flat(8, 3, 100).pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 8; ++x) r.row(y)[4 * x] = r.row(y)[4 * x + 1] = r.row(y)[4 * x + 2] = 200;
    apply_smart_filter(f, r);
    EXPECT_EQ(r.row(1)[4 * 0], 100);
    EXPECT_EQ(r.row(1)[4 * 7], 200);
    EXPECT_LT(r.row(1)[4 * 3], 95);
    EXPECT_GT(r.row(1)[4 * 4], 205);
    EXPECT_EQ(r.width(), 8);  // no growth outside a list drawn over contents
}

d::Descriptor displace_settings(double h, double v, bool tile, bool wrap, std::vector<std::uint8_t> map) {
    d::Descriptor s;
    s.class_id = "Dspl";
    s.set("HrzS", d::Value::of_integer(static_cast<std::int32_t>(h)));
    s.set("VrtS", d::Value::of_integer(static_cast<std::int32_t>(v)));
    s.set("DspM", d::Value::of_enum("DspM", tile ? "Tile" : "StrF"));
    s.set("UndA", d::Value::of_enum("UndA", wrap ? "WrpA" : "RptE"));
    d::Value data;
    data.type = d::type::raw_data;
    data.raw = std::move(map);
    s.set(kDisplacementMapKey, std::move(data));
    return s;
}

// A two-pixel map, white-red on the left and black on the right, with
// mid-grey green: at 10 % the left half takes the pixel 13 to its right and
// the right half the one 13 to its left; tiled, the map alternates pixel by
// pixel. Beyond the edge the pixels repeat the edge, or wrap around.
TEST(SmartFilters, DisplaceMovesPixelsByTheMap) {
    Raster map(2, 1, PixelFormat::rgba8());
    const std::uint8_t m[8] = {255, 128, 128, 255, 0, 128, 128, 255};
    std::memcpy(map.row(0), m, 8);
    const std::vector<std::uint8_t> png = embedded_png(map);
    Raster ramp(40, 1, PixelFormat::rgba8());
    for (int x = 0; x < 40; ++x) {
        std::uint8_t* p = ramp.row(0) + 4 * x;
        p[0] = static_cast<std::uint8_t>(x * 5), p[1] = 0, p[2] = 0, p[3] = 255;
    }
    struct Case {
        bool tile, wrap;
        int x, from;
    };
    for (const Case c : {Case{false, false, 2, 15}, Case{false, false, 30, 17}, Case{false, false, 35, 22},
                         Case{false, false, 30, 17}, Case{true, false, 30, 39}, Case{true, true, 30, 3},
                         Case{true, false, 31, 18}, Case{true, false, 5, 0}, Case{true, true, 5, 32}}) {
        SCOPED_TRACE(::testing::Message() << "tile " << c.tile << " wrap " << c.wrap << " x " << c.x);
        Raster r = ramp;
        apply_smart_filter(by_id(entry(displace_settings(10, 10, c.tile, c.wrap, png)), "Dspl"), r);
        EXPECT_EQ(r.row(0)[4 * c.x], c.from * 5);
    }
    // Displacement needs a map it can read.
    Raster r = ramp;
    EXPECT_THROW(apply_smart_filter(by_id(entry(displace_settings(10, 10, false, false, {1, 2, 3})), "Dspl"), r),
                 Exception);
    EXPECT_THROW(apply_smart_filter(by_id(entry(displace_settings(10, 10, false, false, {})), "Dspl"), r),
                 InvalidOperationException);
    EXPECT_EQ(r.row(0)[4 * 3], 15);
}

// One filter drawn over an image keeps its size and mixes by its opacity.
TEST(SmartFilters, OneFilterKeepsTheSizeAndMixesByOpacity) {
    Raster r = flat(9, 9, 0).pixels;
    r.row(4)[4 * 4] = 255;
    apply_smart_filter(*entry(blur(1.0)).object, r);
    EXPECT_EQ(r.width(), 9);
    EXPECT_NEAR(r.row(4)[4 * 4], 40.6, 1.5);  // 255 / (2 pi): the centre of a unit Gaussian
    Raster half = flat(2, 2, 100).pixels;
    apply_smart_filter(*entry(curves({point(0, 0), point(100, 200), point(255, 255)}), 50).object, half);
    EXPECT_NEAR(half.row(0)[0], 150, 1);
}

// A stored opacity that is no finite number reads as the default, full;
// one past either end is held at it. The modes that mix by opacity and
// dissolve alike keep the layer's coverage.
TEST(SmartFilters, AnOpacityOutOfRangeOrNoNumber) {
    struct Case {
        double opacity;
        const char* mode;
        int level;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {std::nan(""), "Nrml", 200}, {std::nan(""), "Dslv", 200}, {std::nan(""), "Mltp", 78}, {inf, "Nrml", 200},
        {-inf, "Nrml", 200},         {250, "Nrml", 200},          {-20, "Nrml", 100},         {-20, "Dslv", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.opacity << " " << c.mode);
        imaging::Placed p = flat(4, 4, 100);
        apply_smart_filters(
            list_of({entry(curves({point(0, 0), point(100, 200), point(255, 255)}), c.opacity, c.mode)}), p);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_NEAR(p.pixels.row(y)[4 * x], c.level, 1);
                EXPECT_EQ(p.pixels.row(y)[4 * x + 3], 255);
            }
    }
}

// Over a layer's user mask the filter sees the mask's levels as an opaque
// grey image; a layer without a mask is refused.
TEST(SmartFilters, OneFilterOverTheUserMask) {
    psd::Layer layer;
    EXPECT_THROW(apply_smart_filter_to_mask(*entry(blur(1.0)).object, layer), InvalidOperationException);
    psd::LayerMask mask;
    mask.bounds = psd::Rect{5, 6, 7, 8};  // top, left, bottom, right: 2 x 2 at (6, 5)
    layer.mask() = mask;
    layer.set_channel(psd::channel_id::user_mask, psd::PlaneFormat{2, 2, 8}, {100, 100, 100, 100});
    apply_smart_filter_to_mask(*entry(curves({point(0, 0), point(100, 200), point(255, 255)}), 50).object, layer);
    for (std::uint8_t v : layer.channel(psd::channel_id::user_mask)->pixels()) EXPECT_NEAR(v, 150, 1);
}

// Every number, switch and enumeration of the noise and displacement
// tables against the settings they are drawn with: an absent item as the
// table reads it, a written one as written.
TEST(SmartFilterSchema, SettingsAreDrawnAsTheTablesReadThem) {
    namespace sf = psd::smart_filters;
    using SI = sf::Item;
    auto noise = [](const d::Descriptor& s, SI item) -> double {
        const NoiseSettings n = noise_settings_of(s);
        return item == SI::Amount ? n.amount : item == SI::Monochromatic ? n.monochromatic : n.gaussian;
    };
    auto displaced = [](const d::Descriptor& s, SI item) -> double {
        const DisplaceSettings v = displace_settings_of(s);
        return item == SI::HorizontalScale ? v.horizontal_scale
               : item == SI::VerticalScale ? v.vertical_scale
               : item == SI::Method        ? (v.tile ? 0 : 1)
                                           : (v.wrap ? 1 : 0);
    };
    std::size_t walked = 0;
    for (const auto& [kind, drawn] :
         {std::pair{sf::Kind::AddNoise, std::function<double(const d::Descriptor&, SI)>(noise)},
          std::pair{sf::Kind::Displace, std::function<double(const d::Descriptor&, SI)>(displaced)}}) {
        for (const sf::Spec& row : sf::table(kind)) {
            SCOPED_TRACE(row.key);
            d::Descriptor s;
            const sf::Settings read(s, kind);
            switch (row.type) {
                case sf::Type::Number:
                case sf::Type::Integer:
                case sf::Type::Boolean:
                    if (row.item == SI::Seed) continue;  // drawn as the noise it seeds
                    EXPECT_EQ(drawn(s, row.item), row.number);
                    EXPECT_EQ(read.number(row.item), row.number);
                    if (row.type == sf::Type::Boolean) {
                        sf::writer(s, kind).set_flag(row.item, true);
                        EXPECT_EQ(drawn(s, row.item), 1);
                    } else {
                        sf::writer(s, kind).set_number(row.item, 37);
                        EXPECT_EQ(drawn(s, row.item), 37);
                    }
                    break;
                case sf::Type::Enumeration:
                    EXPECT_EQ(drawn(s, row.item), static_cast<double>(read.index(row.item)));
                    for (std::size_t i = 0; i < row.values.size(); ++i) {
                        sf::writer(s, kind).set_enumeration(row.item, row.values[i]);
                        EXPECT_EQ(drawn(s, row.item), static_cast<double>(i)) << row.values[i];
                    }
                    break;
                default:
                    continue;  // the map, walked by the displacement tests
            }
            ++walked;
        }
    }
    EXPECT_EQ(walked, 7u);
    // An entry's switch and opacity, and the style's switch.
    d::Descriptor blur;
    blur.class_id = sf::gaussian_blur;
    sf::writer(blur, sf::Kind::GaussianBlur).set_number(SI::Radius, 2);
    d::Descriptor entry = sf::new_entry(sf::gaussian_blur, u"Blur", blur);
    d::Descriptor style = sf::new_style();
    auto with = [&](const d::Descriptor& e) {
        d::Descriptor fx = style;
        sf::writer(fx, sf::Kind::Style).set_list(SI::List, {d::Value::of_object(e)});
        imaging::Placed p = flat(8, 8, 0);
        for (int x = 0; x < 8; ++x) p.pixels.row(4)[4 * x] = 255;
        apply_smart_filters(fx, p);
        // The pixels the line colours: 8 unless blurred.
        int lit = 0;
        for (int y = 0; y < p.pixels.height(); ++y)
            for (int x = 0; x < p.pixels.width(); ++x) lit += p.pixels.row(y)[4 * x] > 0;
        return lit;
    };
    const int blurred = with(entry);
    EXPECT_GT(blurred, 8);
    d::Descriptor off = entry;
    off.remove(sf::spec(sf::Kind::Entry, SI::Enabled)->key);
    EXPECT_EQ(with(off), blurred) << "an entry without its switch is drawn";
    sf::writer(off, sf::Kind::Entry).set_flag(SI::Enabled, false);
    EXPECT_EQ(with(off), 8);
    sf::writer(style, sf::Kind::Style).set_flag(SI::Enabled, false);
    EXPECT_EQ(with(entry), 8);
    style.remove(sf::spec(sf::Kind::Style, SI::Enabled)->key);
    EXPECT_EQ(with(entry), blurred) << "a style without its switch is drawn";
}

}  // namespace
}  // namespace vemora::engine::image

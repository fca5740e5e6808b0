#include "vemora/engine/image/smart_filter_apply.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include "psd/support/compare.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
                                   list_of({entry(curves({point(0, 0), point(255, 128)}), 100, "Mltp")})};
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
            std::string id;
            for (char16_t c : s.descriptor.find("Idnt")->plain_text()) id += static_cast<char>(c);
            std::vector<std::uint8_t> contents;
            for (const psd::TaggedBlock& g : doc.global_blocks().items())
                if (psd::is_linked_files_key(g.key))
                    for (const psd::LinkedFile& f : psd::parse_linked_files(g.data).files)
                        if (f.unique_id == id) contents = f.data;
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

}  // namespace
}  // namespace vemora::engine::image

#include "vemora/engine/image/layer_image.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_hash.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

#include "composite/support/layers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemora::engine::image {
namespace {

std::filesystem::path corpus() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env ? env : VEMORA_DEFAULT_CORPUS;
}

std::shared_ptr<PsdImage> open_case(const char* name) {
    const auto path = corpus() / "agpsd" / name / "src.psd";
    if (!std::filesystem::exists(path)) return nullptr;
    return std::make_shared<PsdImage>(std::make_shared<psd::Document>(psd::Document::open(path.string())));
}

// Saved and opened again.
std::shared_ptr<PsdImage> reopened(const PsdImage& image) {
    MemoryStream out;
    image.save(out);
    auto doc = psd::Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
    return std::make_shared<PsdImage>(std::make_shared<psd::Document>(std::move(doc)));
}

Raster composite_of(const psd::Document& doc) {
    return composite::Compositor(doc).render();
}

void expect_same(const Raster& a, const Raster& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_TRUE(std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin()));
}

psd::Layer solid(const psd::Rect& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    psd::Layer l;
    l.set_bounds(r);
    const psd::PlaneFormat f{r.width(), r.height(), 8};
    const auto n = static_cast<std::size_t>(r.width() * r.height());
    l.set_channel(psd::channel_id::transparency, f, std::vector<std::uint8_t>(n, 255));
    l.set_channel(0, f, std::vector<std::uint8_t>(n, red));
    l.set_channel(1, f, std::vector<std::uint8_t>(n, green));
    l.set_channel(2, f, std::vector<std::uint8_t>(n, blue));
    return l;
}

// Each edit made through the layer images is saved, read back and
// composited; the engine's own composite of the same edit made on the
// records of a copy is the reference.
TEST(LayerImage, EditsSaveAndCompositeAsTheSameEditOfTheRecords) {
    struct Edit {
        const char* name;
        void (*through_images)(PsdImage&);
        void (*on_records)(psd::Document&);
    };
    const Edit edits[] = {
        {"hide", [](PsdImage& p) { p.layer(p.document()->layers().share(0))->record().set_visible(false); },
         [](psd::Document& d) { d.layers()[0].set_visible(false); }},
        {"rename", [](PsdImage& p) { p.layer(p.document()->layers().share(0))->record().set_name("Renamed"); },
         [](psd::Document& d) { d.layers()[0].set_name("Renamed"); }},
        {"move",
         [](PsdImage& p) {
             auto l = p.layer(p.document()->layers().share(0));
             psd::Rect b = l->record().bounds();
             b.left += 10;
             l->record().set_bounds(b);
             l->record_changed();
         },
         [](psd::Document& d) {
             psd::Rect b = d.layers()[0].bounds();
             b.left += 10;
             d.layers()[0].set_bounds(b);
         }},
        {"reorder",
         [](PsdImage& p) {
             std::vector<std::shared_ptr<LayerImage>> v;
             for (std::size_t i = p.document()->layers().size(); i-- > 0;)
                 v.push_back(p.layer(p.document()->layers().share(i)));
             p.set_layers(v);
         },
         [](psd::Document& d) {
             psd::LayerList reversed;
             for (std::size_t i = d.layers().size(); i-- > 0;) reversed.push_back(d.layers().share(i));
             d.layers() = std::move(reversed);
         }},
        {"pixels",
         [](PsdImage& p) {
             auto l = p.layer(p.document()->layers().share(0));
             Raster& px = l->edit_pixels();
             if (!px.empty()) px.row(0)[0] = static_cast<std::uint8_t>(px.row(0)[0] ^ 0xFF);
         },
         [](psd::Document& d) {
             Raster px = d.layer_rgba(d.layers()[0]);
             if (!px.empty()) px.row(0)[0] = static_cast<std::uint8_t>(px.row(0)[0] ^ 0xFF);
             write_layer_pixels(d, d.layers()[0], px);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        auto image = open_case("layers");
        if (!image) GTEST_SKIP() << "corpus not found";
        auto reference = open_case("layers");
        e.through_images(*image);
        e.on_records(*reference->document());
        auto again = reopened(*image);
        expect_same(composite_of(*again->document()), composite_of(*reference->document()));
        // The document image's own composite follows the edit too.
        expect_same(imaging::convert(image->pixels(), PixelFormat::rgba8()), composite_of(*reference->document()));
        EXPECT_EQ(again->document()->layers()[0].name(), reference->document()->layers()[0].name());
    }
}

TEST(LayerImage, MergeBlendsIntoTheTargetAndGrowsIt) {
    auto doc = std::make_shared<psd::Document>(psd::Document::create(4, 4, psd::ColorMode::RGB, 8, 4));
    doc->layers().push_back(solid({0, 0, 2, 2}, 0, 0, 255));
    doc->layers().push_back(solid({2, 2, 4, 4}, 255, 0, 0));
    auto image = std::make_shared<PsdImage>(doc);
    auto below = image->layer(doc->layers().share(0));
    auto above = image->layer(doc->layers().share(1));
    above->record().set_opacity(128);
    above->merge_into(*below);
    EXPECT_EQ(below->record().bounds(), (psd::Rect{0, 0, 4, 4}));
    const Raster px = below->pixels();
    const std::uint8_t* blue = px.row(0);
    EXPECT_EQ((std::array<int, 4>{blue[0], blue[1], blue[2], blue[3]}), (std::array<int, 4>{0, 0, 255, 255}));
    const std::uint8_t* red = px.row(3) + 3 * 4;
    EXPECT_NEAR(red[0], 255, 1);
    EXPECT_NEAR(red[3], 128, 1);
    const std::uint8_t* empty = px.row(0) + 3 * 4;
    EXPECT_EQ(empty[3], 0);
}

TEST(LayerImage, AdoptingMovesAStandaloneLayerAndCopiesOneOfAnotherDocument) {
    auto first = std::make_shared<PsdImage>(
        std::make_shared<psd::Document>(psd::Document::create(4, 4, psd::ColorMode::RGB, 8, 4)));
    auto second = std::make_shared<PsdImage>(
        std::make_shared<psd::Document>(psd::Document::create(4, 4, psd::ColorMode::Grayscale, 16, 2)));
    auto layer = LayerImage::standalone(solid({0, 0, 2, 2}, 10, 20, 30));
    auto in_first = first->add_layer(layer);
    EXPECT_EQ(in_first, layer);
    EXPECT_FALSE(layer->is_standalone());
    auto in_second = second->add_layer(layer);
    EXPECT_NE(in_second->record_ref(), layer->record_ref());
    EXPECT_EQ(first->document()->layers().size(), 1u);
    EXPECT_EQ(second->document()->layers().size(), 1u);
    // The copy is in the second document's mode and depth.
    EXPECT_EQ(in_second->record().channel(0)->format().depth, 16);
    EXPECT_EQ(in_second->record().channel(1), nullptr);
    // A layer left out of the list goes on by itself.
    first->set_layers({});
    EXPECT_TRUE(layer->is_standalone());
    EXPECT_EQ(layer->record().name(), "");
    EXPECT_EQ(layer->pixels().width(), 2);
}

TEST(LayerImage, ARefusedListLeavesTheDocumentAndItsLayersAsTheyWere) {
    // A layer of its own that paints with a pattern its document keeps,
    // listed twice or beside a null one: nothing moves, and the patterns
    // it would bring stay out of the document.
    const std::uint32_t red = 0xFFFF0000u;
    for (const bool twice : {true, false}) {
        SCOPED_TRACE(twice ? "twice" : "beside a null layer");
        auto source = std::make_shared<PsdImage>(
            std::make_shared<psd::Document>(psd::Document::create(4, 4, psd::ColorMode::RGB, 8, 4)));
        psd::Layer filled = solid({0, 0, 2, 2}, 0, 0, 0);
        psd::descriptor::Descriptor fill;
        psd::fills::set_pattern(fill, u"red", [&] {
            const std::string id = composite::add_pattern(*source->document(), u"red", std::span(&red, 1), 1, 1);
            return std::u16string(id.begin(), id.end());
        }());
        filled.blocks().set_data(psd::fourcc("PtFl"), psd::descriptor::write_versioned(fill));
        source->document()->layers().push_back(std::move(filled));
        auto layer = source->layer(source->document()->layers().share(0));
        source->set_layers({});
        ASSERT_TRUE(layer->is_standalone());
        auto target = std::make_shared<PsdImage>(
            std::make_shared<psd::Document>(psd::Document::create(4, 4, psd::ColorMode::RGB, 8, 4)));
        target->document()->layers().push_back(solid({0, 0, 4, 4}, 1, 2, 3));
        auto kept = target->layer(target->document()->layers().share(0));
        const std::vector<std::shared_ptr<LayerImage>> list =
            twice ? std::vector<std::shared_ptr<LayerImage>>{kept, layer, layer}
                  : std::vector<std::shared_ptr<LayerImage>>{kept, layer, nullptr};
        EXPECT_THROW(target->set_layers(list), ArgumentException);
        EXPECT_EQ(target->document()->global_blocks().find(psd::fourcc("Patt")), nullptr);
        EXPECT_EQ(target->document()->layers().size(), 1u);
        EXPECT_TRUE(layer->is_standalone());
        EXPECT_NE(layer->document(), target->document());
        // Listed once, it moves in with its pattern.
        target->set_layers({kept, layer});
        EXPECT_EQ(layer->document(), target->document());
        EXPECT_EQ(composite::document_patterns(*target->document()).size(), 1u);
    }
}

namespace {

// The identifier of the pattern a layer's fill names.
std::string fill_pattern(const psd::Layer& l) {
    const auto fb = psd::fill_block(l);
    if (!fb) return {};
    const psd::TaggedBlock* b = l.blocks().find(fb->key);
    return psd::fills::pattern_id(psd::descriptor::parse_versioned(std::span(b->data).subspan(fb->offset)));
}

// A layer of its own, in a document of `mode`, whose fill names pattern
// "p" of that document, of one pixel `argb`.
std::shared_ptr<LayerImage> standalone_filled(psd::ColorMode mode, std::uint32_t argb) {
    const int color = psd::color_channel_count(mode, 3);
    auto source =
        std::make_shared<PsdImage>(std::make_shared<psd::Document>(psd::Document::create(4, 4, mode, 8, color + 1)));
    psd::PatternsBlock list;
    psd::Pattern p;
    psd::set_pattern_argb(p, std::span(&argb, 1), 1, 1);
    p.id = {'p'};
    list.patterns = {p};
    source->document()->global_blocks().set_data(psd::fourcc("Patt"), psd::encode(list));
    psd::Layer filled;
    filled.set_bounds({0, 0, 2, 2});
    const psd::PlaneFormat f{2, 2, 8};
    filled.set_channel(psd::channel_id::transparency, f, std::vector<std::uint8_t>(4, 255));
    for (int c = 0; c < color; ++c)
        filled.set_channel(static_cast<std::int16_t>(c), f, std::vector<std::uint8_t>(4, 9));
    psd::descriptor::Descriptor fill;
    psd::fills::set_pattern(fill, u"p", u"p");
    filled.blocks().set_data(psd::fourcc("PtFl"), psd::descriptor::write_versioned(fill));
    source->document()->layers().push_back(std::move(filled));
    auto layer = source->layer(source->document()->layers().share(0));
    source->set_layers({});
    return layer;
}

std::vector<std::uint8_t> saved_bytes(const PsdImage& image) {
    MemoryStream out;
    image.save(out);
    return out.take_bytes();
}

}  // namespace

TEST(LayerImage, AMoveTheTargetsModeCannotTakeChangesNeitherDocument) {
    // An RGB layer of its own painting a red "p" goes to a document whose
    // colour mode layer pixels cannot be written in, and which paints a
    // green "p" (so that the layer would come to name its pattern anew).
    // Alone, or after a layer of the target's mode that would move in
    // with its own pattern: the move is refused, the target saves as it
    // did, and each layer is still on its own, painting its pattern.
    using M = psd::ColorMode;
    for (const M mode : {M::Duotone, M::Multichannel, M::Indexed}) {
        for (const bool after_another : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (after_another ? " after another" : ""));
            const int color = psd::color_channel_count(mode, 3);
            auto target = std::make_shared<PsdImage>(
                std::make_shared<psd::Document>(psd::Document::create(4, 4, mode, 8, color)));
            psd::PatternsBlock green;
            psd::Pattern g;
            const std::uint32_t green_argb = 0xFF00FF00u;
            psd::set_pattern_argb(g, std::span(&green_argb, 1), 1, 1);
            g.id = {'p'};
            green.patterns = {g};
            target->document()->global_blocks().set_data(psd::fourcc("Patt"), psd::encode(green));
            const std::vector<std::uint8_t> before = saved_bytes(*target);
            auto red = standalone_filled(M::RGB, 0xFFFF0000u);
            auto same_mode = standalone_filled(mode, 0xFF0000FFu);
            if (after_another)
                EXPECT_THROW(target->set_layers({same_mode, red}), NotSupportedException);
            else
                EXPECT_THROW(target->add_layer(red), NotSupportedException);
            EXPECT_TRUE(saved_bytes(*target) == before) << "the target saves other bytes";
            for (const auto& [layer, argb] : {std::pair{red, 0xFFFF0000u}, std::pair{same_mode, 0xFF0000FFu}}) {
                EXPECT_TRUE(layer->is_standalone());
                EXPECT_NE(layer->document(), target->document());
                EXPECT_EQ(fill_pattern(layer->record()), "p");
                const auto own = composite::find_pattern(*layer->document(), layer->record(), "p");
                ASSERT_TRUE(own);
                EXPECT_EQ(psd::pattern_argb(*own).at(0), argb);
            }
            // The layer of the target's mode then moves in alone, its
            // pattern under a new identifier.
            target->set_layers({same_mode});
            EXPECT_EQ(same_mode->document(), target->document());
            const std::string id = fill_pattern(same_mode->record());
            EXPECT_NE(id, "p");
            const auto carried = composite::find_pattern(*target->document(), id);
            ASSERT_TRUE(carried);
            EXPECT_EQ(psd::pattern_argb(*carried).at(0), 0xFF0000FFu);
        }
    }
}

// A 4x4 layer at (2, 2) of an 8x8 canvas whose user mask shows its top
// left quarter (2x2 of white, black around) and whose vector mask is a
// square over the same quarter.
std::shared_ptr<PsdImage> masked_document(bool vector) {
    auto doc = std::make_shared<psd::Document>(psd::Document::create(8, 8, psd::ColorMode::RGB, 8, 4));
    doc->layers().push_back(solid({2, 2, 6, 6}, 200, 100, 50));
    psd::Layer& l = doc->layers()[0];
    psd::LayerMask m;
    m.bounds = {2, 2, 4, 4};
    m.default_color = 0;
    l.mask() = m;
    l.set_channel(psd::channel_id::user_mask, {2, 2, 8}, std::vector<std::uint8_t>(4, 255));
    if (vector) {
        auto knot = [](double x, double y) {
            return psd::PathRecord::knot(true, true, {{{x / 8, y / 8}, {x / 8, y / 8}, {x / 8, y / 8}}});
        };
        psd::VectorMaskBlock v;
        v.records = {psd::PathRecord::path_fill_rule(),
                     psd::PathRecord::length(true, 4),
                     knot(2, 2),
                     knot(4, 2),
                     knot(4, 4),
                     knot(2, 4)};
        l.blocks().set(v);
    }
    return std::make_shared<PsdImage>(doc);
}

int alpha_at(const Raster& r, int x, int y) {
    return r.row(y)[4 * x + 3];
}

TEST(LayerImage, ResizeAndCropOfOneLayerCarryItsMasks) {
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "user and vector mask" : "user mask");
        {
            auto image = masked_document(vector);
            auto layer = image->layer(image->document()->layers().share(0));
            imaging::ResizeSettings nearest;
            nearest.mode = imaging::ResizeType::NearestNeighbourResample;
            layer->resize(8, 8, nearest);
            const psd::Layer& l = layer->record();
            EXPECT_EQ(l.bounds(), (psd::Rect{2, 2, 10, 10}));
            ASSERT_TRUE(l.mask());
            EXPECT_EQ(l.mask()->bounds, (psd::Rect{2, 2, 6, 6})) << "the mask doubles about the layer's corner";
            EXPECT_EQ(l.channel(psd::channel_id::user_mask)->pixels(), std::vector<std::uint8_t>(16, 255));
            const Raster c = composite_of(*reopened(*image)->document());
            EXPECT_EQ(alpha_at(c, 5, 5), 255) << "inside the doubled quarter";
            EXPECT_EQ(alpha_at(c, 6, 6), 0) << "beyond it";
            EXPECT_EQ(alpha_at(c, 7, 2), 0);
        }
        {
            auto image = masked_document(vector);
            const Raster before = composite_of(*image->document());
            auto layer = image->layer(image->document()->layers().share(0));
            layer->crop(1, 1, imaging::crop(layer->pixels(), 1, 1, 2, 3));
            const psd::Layer& l = layer->record();
            EXPECT_EQ(l.bounds(), (psd::Rect{3, 3, 6, 5})) << "what is kept stays in place";
            EXPECT_EQ(l.mask()->bounds, (psd::Rect{3, 3, 4, 4})) << "the mask is cut with the pixels";
            const Raster after = composite_of(*reopened(*image)->document());
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool kept = x >= 3 && x < 5 && y >= 3 && y < 6;
                    EXPECT_EQ(alpha_at(after, x, y), kept ? alpha_at(before, x, y) : 0) << x << "," << y;
                }
        }
    }
}

TEST(LayerImage, PixelsWrittenIntoCmykAndLabLayersReadBackAsGiven) {
    struct Case {
        const char* what;
        psd::ColorMode mode;
        int depth, channels;
    };
    const Case cases[] = {
        {"CMYK 8", psd::ColorMode::CMYK, 8, 5},
        {"CMYK 16", psd::ColorMode::CMYK, 16, 5},
        {"Lab 8", psd::ColorMode::Lab, 8, 4},
        {"Lab 16", psd::ColorMode::Lab, 16, 4},
    };
    // Red, a half-transparent grey and blue.
    const std::uint8_t given[3][4] = {{255, 0, 0, 255}, {128, 128, 128, 128}, {0, 0, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = std::make_shared<psd::Document>(psd::Document::create(3, 1, c.mode, c.depth, c.channels));
        auto image = std::make_shared<PsdImage>(doc);
        Raster rgba(3, 1, PixelFormat{ColorModel::RGB, true, SampleType::UInt8});
        std::memcpy(rgba.row(0), given, sizeof given);
        auto layer = image->add_layer(LayerImage::of_raster(RasterImage(std::move(rgba), std::nullopt)));
        const psd::Layer& record = layer->record();
        ASSERT_NE(record.channel(c.mode == psd::ColorMode::CMYK ? 3 : 2), nullptr) << "the mode's channels";
        EXPECT_EQ(record.channel(c.mode == psd::ColorMode::CMYK ? 4 : 3), nullptr);
        const Raster back =
            reopened(*image)->document()->layer_rgba(reopened(*image)->document()->layers()[0], SampleType::UInt8);
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(back.row(0)[4 * x + k], given[x][k], c.mode == psd::ColorMode::CMYK ? 3 : 6)
                    << "pixel " << x << ", sample " << k;
        // An edit through the layer's pixels is written back the same way.
        // Red of the first pixel to none, in a sample of the document's depth.
        std::memset(layer->edit_pixels().row(0), 0, static_cast<std::size_t>(c.depth / 8));
        layer->sync();
        EXPECT_NEAR(doc->layer_rgba(doc->layers()[0], SampleType::UInt8).row(0)[0], 0, 3);
    }
}

TEST(LayerImage, PlanesMustFitTheBounds) {
    std::vector<std::uint8_t> four(4, 1), three(3, 1);
    EXPECT_THROW(LayerImage::of_planes({0, 0, 2, 2}, four, three, four, "x"), ArgumentException);
    auto ok = LayerImage::of_planes({0, 0, 2, 2}, four, four, four, "x");
    EXPECT_EQ(ok->width(), 2);
}

TEST(TextLayers, TextTheDefaultFontStoodInForIsDrawnAgainWithAReplacement) {
    // Myriad, the font of this text, has no free family with its metrics.
    const auto image = open_case("text-simple2");
    if (!image) GTEST_SKIP() << "no corpus";
    psd::Document& doc = *image->document();
    psd::Layer* text = nullptr;
    for (psd::Layer& l : doc.layers())
        if (l.blocks().find(psd::fourcc("TySh"))) text = &l;
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->text_fallback());
    // Photoshop's pixels are never drawn again.
    EXPECT_FALSE(redraw_fallback_text(doc, "DejaVu Serif"));
    ASSERT_TRUE(draw_text_layer(doc, *text, true));
    ASSERT_TRUE(text->text_fallback());
    const std::uint32_t drawn = psd::layer_content_hash(*text);
    psd::Document copy = doc;
    ASSERT_TRUE(redraw_fallback_text(copy, "DejaVu Serif"));
    psd::Layer* serif = nullptr;
    for (psd::Layer& l : copy.layers())
        if (l.blocks().find(psd::fourcc("TySh"))) serif = &l;
    EXPECT_NE(psd::layer_content_hash(*serif), drawn);
    EXPECT_EQ(psd::layer_content_hash(*text), drawn);
    // Drawn again it is the replacement's: a second pass changes nothing.
    const std::uint32_t once = psd::layer_content_hash(*serif);
    ASSERT_TRUE(redraw_fallback_text(copy, "DejaVu Serif"));
    EXPECT_EQ(psd::layer_content_hash(*serif), once);
    // Pixels changed since the text was drawn are kept.
    const psd::Channel* alpha = text->channel(psd::channel_id::transparency);
    ASSERT_TRUE(alpha);
    std::vector<std::uint8_t> cleared(alpha->pixels().size(), 0);
    text->set_channel(psd::channel_id::transparency, alpha->format(), cleared);
    EXPECT_FALSE(redraw_fallback_text(doc, "DejaVu Serif"));
}

// A text layer drawn anew (at load, or again with a replacement font)
// runs along the path the document's text engine data gives its object, as
// an edit of its text draws it; without the block it is drawn flat, and
// with bytes that are no engine data it keeps its pixels.
TEST(TextLayers, TextOnAPathIsDrawnAgainAlongItsPath) {
    namespace tx = psd::text;
    const auto data = tx::default_engine_data(u"Hi there", u"DejaVuSans", 20, {1, 1, 0, 0});
    const psd::TypeToolBlock block = psd::make_type_tool(data, u"Hi there", {1, 0, 0, 1, 10, 30}, {0, -16, 80, 4});
    const std::string down =
        " /DocumentResources << /TextFrameSet << /Resources [ << /Resource << /Bezier << /Points [ 0.0 0.0 0.0 "
        "60.0 0.0 120.0 0.0 180.0 ] >> /Data << /Type 2 >> >> >> ] >> >> /DocumentObjects << /TextObjects [ << "
        "/View << /Frames [ << /Resource 0 >> ] >> >> ] >>";
    psd::Document doc = psd::Document::create(200, 200);
    psd::Layer& layer = doc.add_layer("text", psd::Rect{0, 0, 1, 1});
    layer.blocks().set_data(psd::fourcc("TySh"), psd::encode(block));
    ASSERT_TRUE(draw_text_layer(doc, layer, true));
    const psd::Rect flat = layer.bounds();
    EXPECT_GT(flat.width(), flat.height());

    doc.global_blocks().set_data(psd::fourcc("Txt2"), std::vector<std::uint8_t>(down.begin(), down.end()));
    ASSERT_TRUE(draw_text_layer(doc, layer, true));
    const psd::Rect along = layer.bounds();
    EXPECT_GT(along.height(), along.width());
    EXPECT_GT(along.height(), flat.width() / 2);
    // A path the options give stands over the document's.
    tx::RenderOptions straight;
    straight.path = tx::TextPath{{{0, 0, 60, 0, 120, 0, 180, 0}}, 0, 1};
    ASSERT_TRUE(draw_text_layer(doc, layer, true, straight));
    EXPECT_GT(layer.bounds().width(), layer.bounds().height());

    ASSERT_TRUE(draw_text_layer(doc, layer, true));
    const std::uint32_t drawn = psd::layer_content_hash(layer);
    const std::string bad = " /DocumentObjects << /TextObjects [ ";
    doc.global_blocks().set_data(psd::fourcc("Txt2"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
    EXPECT_FALSE(draw_text_layer(doc, layer, true));
    EXPECT_EQ(psd::layer_content_hash(layer), drawn);
    EXPECT_EQ(layer.bounds(), along);
}

TEST(LayerImage, AFillLayerThatKeepsPixelsIsRepaintedFromItsSettings) {
    // Blue pixels a red colour fill no longer shows, over 2..6 of 8 x 8.
    psd::Document d = psd::Document::create(8, 8, psd::ColorMode::RGB, 8, 3);
    psd::Layer& fill = d.add_layer("fill", {});
    psd::descriptor::Descriptor red;
    red.class_id = "RGBC";
    red.set("Rd  ", psd::descriptor::Value::of_double(255));
    red.set("Grn ", psd::descriptor::Value::of_double(0));
    red.set("Bl  ", psd::descriptor::Value::of_double(0));
    psd::descriptor::Descriptor soco;
    soco.set("Clr ", psd::descriptor::Value::of_object(red));
    fill.blocks().set_data(psd::fourcc("SoCo"), psd::descriptor::write_versioned(soco));
    Raster blue(4, 4, PixelFormat{ColorModel::RGB, true, SampleType::UInt8});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memcpy(blue.row(y) + 4 * x, "\x00\x00\xff\xff", 4);
    write_layer_pixels(d, fill, blue, psd::Rect{2, 2, 6, 6});
    psd::Layer& plain = d.add_layer("plain", {});
    EXPECT_FALSE(repaint_fill_pixels(d, plain));
    ASSERT_TRUE(repaint_fill_pixels(d, d.layers()[0]));
    EXPECT_EQ(d.layers()[0].bounds(), (psd::Rect{2, 2, 6, 6}));
    const Raster px = d.layer_rgba(d.layers()[0], SampleType::UInt8);
    ASSERT_EQ(px.width(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = px.row(y) + 4 * x;
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{255, 0, 0, 255}));
        }
}

TEST(LayerImage, AShapeLayerGetsThePixelsItsOutlinePaints) {
    // A black square over 3..7 of 10 x 10, drawn from its settings: the
    // pixels it paints, and a transparent pixel around them.
    psd::Document d = psd::Document::create(10, 10, psd::ColorMode::RGB, 8, 3);
    d.layers().push_back(std::make_shared<psd::Layer>(psd::make_shape_layer(8, psd::Rect{3, 3, 7, 7}, 10, 10)));
    psd::Layer& shape = d.layers()[0];
    EXPECT_TRUE(shape.bounds().empty());
    const Raster drawn = composite_of(d);
    ASSERT_TRUE(paint_shape_pixels(d, shape));
    EXPECT_EQ(shape.bounds(), (psd::Rect{2, 2, 8, 8}));
    const Raster px = d.layer_rgba(shape, SampleType::UInt8);
    ASSERT_EQ(px.width(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x > 0 && x < 5 && y > 0 && y < 5;
            EXPECT_EQ(px.row(y)[4 * x + 3], inside ? 255 : 0) << x << "," << y;
            if (inside) {
                EXPECT_EQ(px.row(y)[4 * x], 0);
            }
        }
    // Stored, the pixels show as the settings did.
    expect_same(composite_of(d), drawn);
    // An outline without subpaths paints nothing; a plain layer is no shape.
    d.layers().push_back(std::make_shared<psd::Layer>(psd::make_shape_layer(8)));
    EXPECT_FALSE(paint_shape_pixels(d, d.layers()[1]));
    EXPECT_TRUE(d.layers()[1].bounds().empty());
    psd::Layer& plain = d.add_layer("plain", {});
    EXPECT_FALSE(paint_shape_pixels(d, plain));
}

}  // namespace
}  // namespace vemora::engine::image

namespace vemora::engine::image {
namespace {

TEST(LayerImage, AGroupsPixelsSpanItsLayersAndAnArtboardsItsRectangle) {
    // On a 12 x 6 canvas: a plain group and an artboard (4 x 4 at 6..10,
    // with a background colour), each holding a red layer; the board's
    // layer reaches two pixels left of it. The group's pixels are its
    // layer's, over its layer's bounds; the board's are drawn as the
    // canvas draws it: its background under its layer, held to its
    // rectangle, whatever its layers cover.
    using testing::at;
    using testing::Pixel;
    psd::Document d = testing::rgb_document(12, 6);
    const std::size_t group = d.add_group("group");
    testing::solid(d, "red", {1, 1, 3, 4}, {255, 0, 0, 255}, group);
    const std::size_t board = d.add_group("board");
    testing::solid(d, "red", {1, 4, 3, 8}, {255, 0, 0, 255}, board);
    psd::Artboard a;
    a.left = 6, a.right = 10, a.top = 0, a.bottom = 4;
    a.background = psd::Artboard::Background::Other;
    a.color = {18, 108, 200};
    psd::write_artboard(d.layers()[board + 1], a);
    auto doc = std::make_shared<psd::Document>(std::move(d));
    auto image = std::make_shared<PsdImage>(doc);
    struct Case {
        const char* name;
        std::size_t record;  // the group's own record, above its layers
        int width, height;
        std::vector<std::pair<std::array<int, 2>, Pixel>> pixels;
    };
    const Pixel red{255, 0, 0, 255}, background{18, 108, 200, 255};
    const Case cases[] = {
        {"group", group + 1, 3, 2, {{{0, 0}, red}, {{2, 1}, red}}},
        {"board",
         board + 1,
         4,
         4,
         {{{0, 1}, red}, {{1, 2}, red}, {{2, 1}, background}, {{0, 0}, background}, {{3, 3}, background}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layer = image->layer(doc->layers().share(c.record));
        EXPECT_EQ(layer->width(), c.width);
        EXPECT_EQ(layer->height(), c.height);
        const Raster px = imaging::convert(layer->pixels(), PixelFormat::rgba8());
        ASSERT_EQ(px.width(), c.width);
        ASSERT_EQ(px.height(), c.height);
        for (const auto& [xy, want] : c.pixels) EXPECT_EQ(at(px, xy[0], xy[1]), want) << xy[0] << "," << xy[1];
    }
}

// A group's size is its layers' as they are when it is asked, before or
// after edits to them: their bounds changed, layers moved in or out,
// removed, and records added beneath that move the group's own.
TEST(LayerImage, AGroupsSizeFollowsEditsOfItsLayers) {
    psd::Document d = testing::rgb_document(64, 64);
    const std::size_t first = d.add_group("outer");
    testing::solid(d, "in", {1, 1, 3, 4}, {255, 0, 0, 255}, first);
    const std::size_t second = d.add_group("inner", first + 1);  // inside the outer group
    testing::solid(d, "deep", {2, 2, 4, 4}, {0, 255, 0, 255}, second);
    testing::solid(d, "out", {10, 10, 20, 30}, {0, 0, 255, 255});
    auto doc = std::make_shared<psd::Document>(std::move(d));
    auto image = std::make_shared<PsdImage>(doc);
    auto find = [&](const char* name) {
        for (std::size_t i = 0; i < doc->layers().size(); ++i)
            if (doc->layers()[i].name() == name) return i;
        throw std::runtime_error(name);
    };
    auto view = [&](const char* name) { return image->layer(doc->layers().share(find(name))); };
    auto outer = view("outer"), inner = view("inner");
    ASSERT_EQ(psd::parent_group(doc->layers(), find("inner")), find("outer"));
    auto size = [](const std::shared_ptr<LayerImage>& l) { return std::array<int, 2>{l->width(), l->height()}; };
    EXPECT_EQ(size(outer), (std::array<int, 2>{3, 3}));
    // The inner group's size is first asked after the edits.
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::array<int, 2> outer, inner;
    };
    const Step steps[] = {
        {"a layer's bounds changed",
         [&] {
             auto deep = view("deep");
             deep->record().set_bounds({2, 2, 8, 12});
             deep->record_changed();
         },
         {11, 7}, {10, 6}},
        {"a layer moved in",
         [&] {
             psd::move_into_group(doc->layers(), find("out"), find("inner"), 0);
             image->layers_changed();
         },
         {29, 19}, {28, 18}},
        {"records added beneath",
         [&] {
             for (int i = 0; i < 40; ++i) testing::solid(*doc, "below", {0, 0, 1, 1}, {0, 0, 0, 255}, 0);
             image->layers_changed();
         },
         {29, 19}, {28, 18}},
        {"a layer removed",
         [&] {
             psd::remove_layer(doc->layers(), find("out"));
             image->layers_changed();
         },
         {11, 7}, {10, 6}},
        {"the inner group moved out",
         [&] {
             psd::move_layer(doc->layers(), find("inner"), doc->layers().size());
             image->layers_changed();
         },
         {3, 2}, {10, 6}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        EXPECT_EQ(size(outer), step.outer);
        EXPECT_EQ(size(inner), step.inner);
        EXPECT_EQ(outer->index(), find("outer"));
        EXPECT_EQ(inner->index(), find("inner"));
    }
    const Raster px = inner->pixels();
    EXPECT_EQ(px.width(), 10);
    EXPECT_EQ(px.height(), 6);
}

}  // namespace
}  // namespace vemora::engine::image

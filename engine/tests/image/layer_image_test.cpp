#include "vemora/engine/image/layer_image.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

TEST(LayerImage, PlanesMustFitTheBounds) {
    std::vector<std::uint8_t> four(4, 1), three(3, 1);
    EXPECT_THROW(LayerImage::of_planes({0, 0, 2, 2}, four, three, four, "x"), ArgumentException);
    auto ok = LayerImage::of_planes({0, 0, 2, 2}, four, four, four, "x");
    EXPECT_EQ(ok->width(), 2);
}

}  // namespace
}  // namespace vemora::engine::image

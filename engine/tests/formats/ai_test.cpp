#include "vemora/engine/formats/ai.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vemora::engine;
using namespace vemora::engine::formats::ai;

namespace {

// A page of 20x10 points: a layer with a red square on its left half, a
// hidden layer with a blue one on its right half holding a 2x1 raster.
constexpr std::string_view kDocument =
    "%!PS-Adobe-3.0\r\n%%Creator: Adobe Illustrator(R) 8.0\r\n%%Title: (t.ai)\r\n%%BoundingBox: 0 0 20 10\r\n"
    "%%EndComments\r\n%%BeginProlog\r\n/m {moveto} def\r\n%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n"
    "%%Page: 1 1\r\n"
    "%AI5_BeginLayer\r\n1 1 1 1 0 0 3 10 20 30 0 50 Lb\r\n(Red \\(one\\)) Ln\r\n1 0 0 Xa\r\n0 0 m 10 0 l 10 10 l 0 10 "
    "l f\r\n"
    "%AI5_EndLayer--\r\n"
    "%AI5_BeginLayer\r\n0 1 0 1 0 0 4 0 0 0 1 60 Lb\r\n(Blue) Ln\r\n0 0 1 Xa\r\n10 0 m 20 0 l 20 10 l 10 10 l f\r\n"
    "%AI5_BeginRaster\r\n[1 0 0 1 12 8] 0 0 2 1 2 1 8 3 0 0 0 0 XI\r\n%00FF00FFFFFF\r\n%AI5_EndRaster\r\n"
    "%AI5_EndLayer--\r\n"
    "%%PageTrailer\r\n%%Trailer\r\n%%EOF\r\n";

Document parsed(std::string_view text) {
    return Document::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string text_of(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

}  // namespace

TEST(AiDocument, SectionsLayersAndRasters) {
    Document doc = parsed(kDocument);
    EXPECT_EQ(doc.version, Version::PsAdobe30);
    EXPECT_EQ(doc.header.title, "t.ai");
    EXPECT_EQ(doc.header.bounding_box, (std::array<int, 4>{0, 0, 20, 10}));
    EXPECT_EQ(doc.setup, "%%BeginSetup\r\n%%EndSetup\r\n");
    EXPECT_TRUE(doc.trailer.starts_with("%%PageTrailer"));
    ASSERT_EQ(doc.layers.size(), 2u);
    const Layer& red = *doc.layers[0];
    EXPECT_EQ(red.name, "Red (one)");
    EXPECT_TRUE(red.shown);
    EXPECT_EQ(red.color_index, 3);
    EXPECT_EQ((std::array<int, 3>{red.red, red.green, red.blue}), (std::array<int, 3>{10, 20, 30}));
    const Layer& blue = *doc.layers[1];
    EXPECT_FALSE(blue.shown);
    EXPECT_FALSE(blue.enabled);
    EXPECT_TRUE(blue.is_template);
    EXPECT_EQ(blue.dim_value, 60);
    ASSERT_EQ(blue.rasters.size(), 1u);
    const PlacedRaster& r = *blue.rasters[0];
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 1);
    EXPECT_EQ(r.argb, (std::vector<std::uint32_t>{0xFF00FF00u, 0xFFFFFFFFu}));
    EXPECT_EQ(r.offset_x(), 12);
    EXPECT_EQ(doc.page_count, 1);
}

TEST(AiDocument, WritesBackUnchangedAndEdited) {
    Document doc = parsed(kDocument);
    EXPECT_EQ(text_of(doc.write()), std::string(kDocument));

    doc.layers[0]->name = "Renamed";
    doc.layers[0]->shown = false;
    doc.layers[0]->changed = true;
    doc.header.title = "new.ai";
    doc.header_changed = true;
    doc.add_layer(*doc.layers[1]);
    Document back = parsed(text_of(doc.write()));
    EXPECT_EQ(back.header.title, "new.ai");
    ASSERT_EQ(back.layers.size(), 3u);
    EXPECT_EQ(back.layers[0]->name, "Renamed");
    EXPECT_FALSE(back.layers[0]->shown);
    EXPECT_EQ(back.layers[2]->name, "Blue");
    EXPECT_EQ(back.layers[2]->rasters.size(), 1u);
    EXPECT_TRUE(back.trailer.starts_with("%%PageTrailer"));
}

TEST(AiDocument, DrawsShownLayers) {
    Document doc = parsed(kDocument);
    Raster page = render(doc);
    ASSERT_EQ(page.width(), 20);
    ASSERT_EQ(page.height(), 10);
    const std::uint8_t* left = page.row(5) + 5 * 4;
    EXPECT_EQ((std::array<int, 4>{left[0], left[1], left[2], left[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    const std::uint8_t* right = page.row(5) + 15 * 4;
    EXPECT_EQ(right[3], 0);  // the blue layer is hidden

    doc.layers[1]->shown = true;
    page = render(doc);
    right = page.row(5) + 15 * 4;
    EXPECT_EQ((std::array<int, 4>{right[0], right[1], right[2], right[3]}), (std::array<int, 4>{0, 0, 255, 255}));
    // The raster's first pixel stands at (12, 8) down to (13, 7): row 2.
    const std::uint8_t* chip = page.row(2) + 12 * 4;
    EXPECT_EQ((std::array<int, 3>{chip[0], chip[1], chip[2]}), (std::array<int, 3>{0, 255, 0}));
}

TEST(AiDocument, MalformedFilesAreRefused) {
    const std::string base(kDocument);
    auto without = [&](std::string_view part) {
        std::string s = base;
        s.erase(s.find(part), part.size());
        return s;
    };
    const std::string cases[] = {
        "not postscript",
        without("%%EndSetup\r\n"),
        without("%AI5_EndRaster\r\n"),
        without("%AI5_EndLayer--\r\n%%PageTrailer"),
        std::string(base).replace(base.find("%00FF00FFFFFF"), 13, "%00FF"),
        std::string(base).replace(base.find("2 1 2 1 8 3"), 11, "2 1 99999 99999 8 3"),
        "%PDF-1.5\n%AIPrivateData\n",
    };
    for (const std::string& c : cases) EXPECT_THROW(parsed(c), ImageLoadException) << c;
}

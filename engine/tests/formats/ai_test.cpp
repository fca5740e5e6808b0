#include "vemora/engine/formats/ai.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <string>

#include <zlib.h>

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

TEST(AiDocument, OutOfRangeLayerNumbersSaturate) {
    // Numbers no int holds (and the dim value a fuzzer found at 5e33) read
    // as the nearest int instead of being converted out of range.
    std::string text(kDocument);
    text.replace(text.find("3 10 20 30 0 50 Lb"), 18, "-1e300 10 20 3e12 0 5.04444e+33 Lb");
    const Document doc = parsed(text);
    const Layer& red = *doc.layers[0];
    EXPECT_EQ(red.color_index, std::numeric_limits<int>::min());
    EXPECT_EQ(red.blue, std::numeric_limits<int>::max());
    EXPECT_EQ(red.dim_value, std::numeric_limits<int>::max());
}

TEST(AiDocument, RasterLeftBottomShiftFollowsThePlacement) {
    // A 4x2 image: the lower left corner is the upper left one moved by
    // -2 * (c, d); the shift is that move along the width (a, b).
    struct Case {
        std::array<double, 6> matrix;
        double shift;
    } cases[] = {
        {{1, 0, 0, 1, 5, 5}, 0},     // square
        {{1, 0, -0.5, 1, 5, 5}, 1},  // slanted: the bottom stands one point right
        {{1, 0, 0.5, 1, 5, 5}, -1},  // and one point left
        {{0, 2, -3, 0, 5, 5}, 0},    // turned a quarter, still square
        {{0, 2, 1, 1, 5, 5}, -2},    // turned and slanted: -2 * (0,2).(1,1) / 2
        {{0, 0, 1, 1, 5, 5}, 0},     // no width: no direction to measure along
    };
    for (const Case& c : cases) {
        PlacedRaster r;
        r.width = 4;
        r.height = 2;
        r.matrix = c.matrix;
        EXPECT_DOUBLE_EQ(r.left_bottom_shift(), c.shift) << c.matrix[0] << " " << c.matrix[2];
    }
    std::string text(kDocument);
    text.replace(text.find("[1 0 0 1 12 8]"), 14, "[1 0 -2 1 12 8]");
    EXPECT_DOUBLE_EQ(parsed(text).layers[1]->rasters[0]->left_bottom_shift(), 2);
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

TEST(AiDocument, ArtworkBoundsAndTheRegionDrawn) {
    Document doc = parsed(kDocument);
    // The hidden layer paints nothing.
    EXPECT_EQ(artwork_bounds(doc), (std::array<double, 4>{0, 0, 10, 10}));
    doc.layers[1]->shown = true;
    EXPECT_EQ(artwork_bounds(doc), (std::array<double, 4>{0, 0, 20, 10}));
    // Only the right half, stretched over the raster.
    RenderOptions o;
    o.width = 10;
    o.height = 10;
    o.region = std::array<double, 4>{10, 0, 20, 10};
    Raster page = render(doc, o);
    const std::uint8_t* px = page.row(5) + 5 * 4;
    EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{0, 0, 255}));
    const std::uint8_t* chip = page.row(2) + 2 * 4;
    EXPECT_EQ((std::array<int, 3>{chip[0], chip[1], chip[2]}), (std::array<int, 3>{0, 255, 0}));
    // An empty region is the page.
    o.region = std::array<double, 4>{5, 5, 5, 9};
    o.width = 20;
    page = render(doc, o);
    px = page.row(5) + 5 * 4;
    EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{255, 0, 0}));
}

TEST(AiDocument, GradientFillsOfTheSetup) {
    // A 20x10 page filled by a gradient instance; "Ramp" runs from black
    // to white across the page, "Dot" from white in its centre to black.
    const std::string setup =
        "%%BeginSetup\r\n%AI5_BeginGradient: (Ramp)\r\n(Ramp) 0 2 Bd\r\n[\r\n1 0 50 100 %_Bs\r\n0 0 50 0 %_Bs\r\n"
        "BD\r\n%AI5_EndGradient\r\n%AI5_BeginGradient: (Dot)\r\n(Dot) 1 2 Bd\r\n[\r\n0 0 50 100 %_Bs\r\n"
        "0 0 0 0 1 1 1 3 50 0 %_Bs\r\nBD\r\n%AI5_EndGradient\r\n%%EndSetup\r\n";
    const std::string page = "0 0 m 20 0 l 20 10 l 0 10 l";
    struct Case {
        const char* name;
        std::string script;
        int left, right;  // gray at (2, 5) and (17, 5)
    } cases[] = {
        {"path before its gradient", "1 Bb\r\n" + page + " f\r\n(Ramp) 0 5 0 20 1 0 0 1 0 0 Bg\r\n0 BB\r\n", 32, 223},
        {"gradient before its path", "1 Bb\r\n(Ramp) 0 5 0 20 1 0 0 1 0 0 Bg\r\n" + page + " f\r\n0 BB\r\n", 32, 223},
        {"turned by its angle", "1 Bb\r\n" + page + " f\r\n(Ramp) 20 5 180 20 1 0 0 1 0 0 Bg\r\n0 BB\r\n", 223, 32},
        {"scaled by its matrix", "1 Bb\r\n" + page + " f\r\n(Ramp) 0 5 0 40 0.5 0 0 1 0 0 Bg\r\n0 BB\r\n", 32, 223},
        // Radius 5 about (10, 5): (2, 5) and (17, 5) lie beyond it.
        {"radial", "1 Bb\r\n" + page + " f\r\n(Dot) 10 5 0 5 1 0 0 1 0 0 Bg\r\n0 BB\r\n", 0, 0},
        {"unknown gradient", "0.5 g\r\n1 Bb\r\n" + page + " f\r\n(None) 0 5 0 20 1 0 0 1 0 0 Bg\r\n0 BB\r\n", 128, 128},
        {"colour after the instance", "1 Bb\r\n(Ramp) 0 5 0 20 1 0 0 1 0 0 Bg\r\n0 BB\r\n0.5 g\r\n" + page + " f\r\n",
         128, 128},
        {"no length", "0.5 g\r\n1 Bb\r\n" + page + " f\r\n(Ramp) 0 5 0 0 1 0 0 1 0 0 Bg\r\n0 BB\r\n", 128, 128},
    };
    for (const Case& c : cases) {
        std::string text(kDocument);
        text.replace(text.find("%%BeginSetup\r\n%%EndSetup\r\n"), 26, setup);
        const std::size_t body = text.find("1 0 0 Xa");
        text.replace(body, text.find("%AI5_EndLayer", body) - body, c.script);
        const Raster out = render(parsed(text));
        EXPECT_NEAR(out.row(5)[2 * 4], c.left, 2) << c.name;
        EXPECT_NEAR(out.row(5)[17 * 4], c.right, 2) << c.name;
        EXPECT_EQ(out.row(5)[17 * 4 + 3], 255) << c.name;
        if (std::string(c.name) == "radial") {
            // Pixel (10, 4) has its centre 0.707 from the gradient's:
            // a seventh of the way out to black.
            EXPECT_NEAR(out.row(4)[10 * 4], 219, 2) << c.name;
        }
    }
    // Broken gradient blocks draw as if absent.
    for (const char* broken : {"%AI5_BeginGradient: (Ramp)\r\n(Ramp) 0 2 Bd\r\n[\r\n",
                               "%AI5_BeginGradient: (Ramp)\r\n[\r\n1 0 50 100 %_Bs\r\nBD\r\n",
                               "%AI5_BeginGradient: (Ramp)\r\n(Ramp) 0 2 Bd\r\n[\r\n1e400 9 -1e300 %_Bs\r\n%_Bs\r\n"}) {
        std::string text(kDocument);
        text.replace(text.find("%%EndSetup"), 0, broken);
        const std::size_t body = text.find("1 0 0 Xa");
        text.replace(body, text.find("%AI5_EndLayer", body) - body,
                     "0.5 g\r\n1 Bb\r\n" + page + " f\r\n(Ramp) 0 5 0 20 1 0 0 1 0 0 Bg\r\n0 BB\r\n");
        const Raster out = render(parsed(text));
        EXPECT_NEAR(out.row(5)[2 * 4], 128, 2) << broken;
    }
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

namespace {

// A PDF of `pages` pages of 20x10 points; the first holds `content` and,
// unless `blocks` is empty, Illustrator's private data in those blocks
// (with the header comments in a block of their own when `meta` is given).
// `resources` is the first page's resource dictionary, and `more` objects
// follow the others (numbered from 6 in a one-page file without private
// data).
std::string pdf_of(const std::string& content, const std::vector<std::string>& blocks, const std::string& meta,
                   int pages = 1, const std::string& resources = "", const std::vector<std::string>& more = {}) {
    std::vector<std::string> objects;
    auto stream = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    std::string priv;
    std::vector<std::string> extra;
    int next = 5 + pages;
    if (!meta.empty()) {
        priv += "/AIMetaData " + std::to_string(next++) + " 0 R ";
        extra.push_back(stream(meta));
    }
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        priv += "/AIPrivateData" + std::to_string(k + 1) + " " + std::to_string(next++) + " 0 R ";
        extra.push_back(stream(blocks[k]));
    }
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(4 + p) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back(stream(content));
    for (int p = 0; p < pages; ++p) {
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10]";
        if (p == 0) {
            page += " /Contents 3 0 R";
            if (!resources.empty()) page += " /Resources " + resources;
            if (!blocks.empty())
                page += " /PieceInfo << /Illustrator << /Private << " + priv + "/NumBlock " +
                        std::to_string(blocks.size()) + " >> >> >>";
        }
        objects.push_back(page + " >>");
    }
    objects.push_back("<< /Creator (Adobe Illustrator 24.0) /Title (t.pdf) >>");
    for (auto& e : extra) objects.push_back(e);
    for (auto& e : more) objects.push_back(e);
    std::string out = "%PDF-1.6\n";
    std::vector<std::size_t> offsets;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        offsets.push_back(out.size());
        out += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " +
           std::to_string(5 + pages - 1) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string_view head_of(std::string_view doc) {
    return doc.substr(0, doc.find("%%BeginProlog"));
}
std::string_view body_of(std::string_view doc) {
    return doc.substr(doc.find("%%BeginProlog"));
}

std::array<std::uint8_t, 4> pixel(const vemora::engine::Raster& r, int x, int y) {
    const std::uint8_t* p = r.row(y) + std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(AiDocument, PdfPrivateDataGivesTheSections) {
    const std::string body(body_of(kDocument));
    // One block, three blocks, and the private data deflated as Illustrator
    // writes it ("%AI12_CompressedData" before a zlib stream).
    std::string deflated(compressBound(body.size()), '\0');
    uLongf size = deflated.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                        body.size(), 9),
              Z_OK);
    deflated = "%AI12_CompressedData" + deflated.substr(0, size);
    const std::vector<std::vector<std::string>> cases = {
        {body},
        {body.substr(0, 40), body.substr(40, 100), body.substr(140)},
        {deflated.substr(0, 30), deflated.substr(30)},
    };
    for (const auto& blocks : cases) {
        SCOPED_TRACE(blocks.size());
        const std::string file = pdf_of("", blocks, std::string(head_of(kDocument)), 2);
        Document doc = parsed(file);
        EXPECT_EQ(doc.version, Version::Pdf16);
        EXPECT_EQ(doc.page_count, 2);
        EXPECT_EQ(doc.header.title, "t.ai");
        EXPECT_EQ(doc.pixel_width(), 20);
        ASSERT_EQ(doc.layers.size(), 2u);
        EXPECT_EQ(doc.layers[0]->name, "Red (one)");
        ASSERT_EQ(doc.layers[1]->rasters.size(), 1u);
        // Unchanged, the file writes back as it is.
        EXPECT_EQ(text_of(doc.write()), file);
        Raster page = render(doc);
        EXPECT_EQ(pixel(page, 5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
        EXPECT_EQ(pixel(page, 15, 5)[3], 0);  // the hidden layer

        // An edit writes the private data anew, in one block.
        doc.layers[0]->name = "Renamed";
        doc.layers[0]->changed = true;
        Document back = Document::parse(doc.write());
        EXPECT_EQ(back.version, Version::Pdf16);
        EXPECT_EQ(back.page_count, 2);
        ASSERT_EQ(back.layers.size(), 2u);
        EXPECT_EQ(back.layers[0]->name, "Renamed");
        EXPECT_EQ(back.layers[1]->name, "Blue");
    }
}

TEST(AiDocument, PdfPageWithoutPrivateDataIsDrawnFromItsContent) {
    // Page operators: a rectangle through a scaling matrix, clipped; and
    // an even-odd frame.
    const std::string content =
        "q 0 0 10 10 re W n 2 0 0 2 0 0 cm 1 0 0 rg 0 0 10 5 re f Q\n"
        "0 0 1 rg 12 1 m 19 1 l 19 9 l 12 9 l h 14 3 m 17 3 l 17 7 l 14 7 l h f*\n";
    Document doc = parsed(pdf_of(content, {}, ""));
    EXPECT_FALSE(doc.has_script);
    EXPECT_TRUE(doc.layers.empty());
    EXPECT_EQ(doc.header.creator, "Adobe Illustrator 24.0");
    EXPECT_EQ(doc.header.bounding_box, (std::array<int, 4>{0, 0, 20, 10}));
    Raster page = render(doc);
    EXPECT_EQ(pixel(page, 5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(page, 11, 5)[3], 0);  // clipped away
    EXPECT_EQ(pixel(page, 13, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(page, 15, 5)[3], 0);  // the hole
}

TEST(AiDocument, PdfPageImagesAndForms) {
    using namespace std::string_literals;
    // A 2x1 image (red, green) with a soft mask that hides its second
    // pixel, drawn over the page's left half; a form drawing a 2x1 blue and
    // white image, placed by its matrix on the right half.
    const std::string image =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/SMask 7 0 R /Length 6 >>\nstream\n\xFF\x00\x00\x00\xFF\x00\nendstream"s;
    const std::string mask =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Length 2 >>\nstream\n\xFF\x00\nendstream"s;
    const std::string form_content = "q 4 0 0 10 0 0 cm /Px Do Q";
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 4 10] /Matrix [1 0 0 1 12 0] "
        "/Resources << /XObject << /Px 9 0 R >> >> /Length " +
        std::to_string(form_content.size()) + " >>\nstream\n" + form_content + "\nendstream";
    const std::string pixels =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Length 2 >>\nstream\n\x00\xFF\nendstream"s;
    const std::string content = "q 10 0 0 10 0 0 cm /Im1 Do Q /Fm1 Do /Unknown Do";
    Document doc =
        parsed(pdf_of(content, {}, "", 1, "<< /XObject << /Im1 6 0 R /Fm1 8 0 R >> >>", {image, mask, form, pixels}));
    ASSERT_EQ(doc.page_objects.size(), 2u);
    Raster page = render(doc);
    EXPECT_EQ(pixel(page, 2, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(page, 7, 5)[3], 0);  // masked out
    EXPECT_EQ(pixel(page, 13, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(page, 15, 5), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(page, 18, 5)[3], 0);  // beyond the form's image

    // Image data that ends early is refused; a filter qpdf cannot undo
    // leaves the image out.
    std::string short_image = image;
    short_image.replace(short_image.find("/Length 6"), 9, "/Length 3");
    short_image.replace(short_image.find("\x00\xFF\x00\nendstream"s), 3, "");
    EXPECT_THROW(parsed(pdf_of(content, {}, "", 1, "<< /XObject << /Im1 6 0 R >> >>", {short_image, mask})),
                 ImageLoadException);
    std::string jpx = image;
    jpx.replace(jpx.find("/Length 6"), 9, "/Filter /JPXDecode /Length 6");
    EXPECT_TRUE(
        parsed(pdf_of(content, {}, "", 1, "<< /XObject << /Im1 6 0 R >> >>", {jpx, mask})).page_objects.empty());
}

TEST(AiDocument, PdfShadingsPaintStrokesAndClips) {
    // An axial pattern from red (x = 0) to blue (x = 20) strokes a line
    // across the page's top half; a gray shading fills a clip below it.
    const std::string ramp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
    const std::string pattern =
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 20 0] /Function " + ramp +
        " >> >>";
    const std::string shading =
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 20 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>";
    const std::string content = "q 4 w /Pattern CS /P1 SCN 0 7 m 20 7 l S Q q 0 0 20 3 re W n /Sh1 sh Q";
    Document doc = parsed(
        pdf_of(content, {}, "", 1, "<< /Pattern << /P1 6 0 R >> /Shading << /Sh1 7 0 R >> >>", {pattern, shading}));
    ASSERT_EQ(doc.page_patterns.size(), 1u);
    ASSERT_EQ(doc.page_shadings.size(), 1u);
    Raster page = render(doc);
    const auto left = pixel(page, 1, 3), right = pixel(page, 18, 3);
    EXPECT_GT(left[0], 220);
    EXPECT_LT(left[2], 35);
    EXPECT_GT(right[2], 220);
    EXPECT_LT(right[0], 35);
    EXPECT_EQ(pixel(page, 10, 5)[3], 0);  // between the stroke and the clip
    const auto light = pixel(page, 1, 8), dark = pixel(page, 18, 8);
    EXPECT_GT(light[0], 220);
    EXPECT_LT(dark[0], 35);
    EXPECT_EQ(light[3], 255);
    // A function the engine does not evaluate (a calculator) leaves the
    // shading out.
    std::string calculator = shading;
    calculator.replace(calculator.find("<< /FunctionType 2"), std::string::npos, "7 0 R >>");
    EXPECT_TRUE(parsed(pdf_of(content, {}, "", 1, "<< /Shading << /Sh1 6 0 R >> >>",
                              {calculator,
                               "<< /FunctionType 4 /Domain [0 1] /Range [0 1] /Length 5 >>\nstream\n{pop}\nendstream"}))
                    .page_shadings.empty());
}

TEST(AiDocument, PdfGradientMeshes) {
    // A Coons patch over the left half, red on its left side and blue on
    // its right; a second patch (flag 2) takes over that right side and
    // turns green at the page's right edge. Points 16-bit over 0..20 and
    // 0..10, colours 8-bit.
    std::string data;
    auto put16 = [&](double v, double range) {
        const auto raw = static_cast<unsigned>(std::lround(v / range * 65535));
        data += static_cast<char>(raw >> 8);
        data += static_cast<char>(raw & 0xFF);
    };
    auto points = [&](std::initializer_list<std::pair<double, double>> list) {
        for (auto [x, y] : list) put16(x, 20), put16(y, 10);
    };
    auto color = [&](int r, int g, int b) {
        data += static_cast<char>(r);
        data += static_cast<char>(g);
        data += static_cast<char>(b);
    };
    data += '\0';
    points({{0, 0},
            {0, 10.0 / 3},
            {0, 20.0 / 3},
            {0, 10},
            {10.0 / 3, 10},
            {20.0 / 3, 10},
            {10, 10},
            {10, 20.0 / 3},
            {10, 10.0 / 3},
            {10, 0},
            {20.0 / 3, 0},
            {10.0 / 3, 0}});
    color(255, 0, 0), color(255, 0, 0), color(0, 0, 255), color(0, 0, 255);
    data += '\2';
    points({{40.0 / 3, 0},
            {50.0 / 3, 0},
            {20, 0},
            {20, 10.0 / 3},
            {20, 20.0 / 3},
            {20, 10},
            {50.0 / 3, 10},
            {40.0 / 3, 10}});
    color(0, 255, 0), color(0, 255, 0);
    const std::string mesh =
        "<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
        "/BitsPerFlag 8 /Decode [0 20 0 10 0 1 0 1 0 1] /Length " +
        std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    Document doc = parsed(pdf_of("/Sh1 sh", {}, "", 1, "<< /Shading << /Sh1 6 0 R >> >>", {mesh}));
    ASSERT_EQ(doc.page_shadings.size(), 1u);
    EXPECT_TRUE(doc.page_shadings[0].mesh);
    EXPECT_EQ(doc.page_shadings[0].patch_colors.size(), 8u);
    Raster page = render(doc);
    const auto red = pixel(page, 0, 5), middle = pixel(page, 5, 5), blue = pixel(page, 10, 5),
               green = pixel(page, 19, 5);
    EXPECT_GT(red[0], 220);
    EXPECT_LT(red[2], 35);
    EXPECT_NEAR(middle[0], 115, 10);  // the pixel centre x = 5.5 is 55% across
    EXPECT_NEAR(middle[2], 140, 10);
    EXPECT_GT(blue[2], 200);
    EXPECT_GT(green[1], 220);
    EXPECT_LT(green[2], 35);
    EXPECT_EQ(middle[3], 255);
    // As a pattern, the mesh paints what is filled.
    Document filled = parsed(pdf_of("/Pattern cs /P1 scn 0 0 5 10 re f", {}, "", 1,
                                    "<< /Pattern << /P1 << /PatternType 2 /Shading 6 0 R >> >> >>", {mesh}));
    page = render(filled);
    EXPECT_GT(pixel(page, 1, 5)[0], 200);
    EXPECT_EQ(pixel(page, 1, 5)[3], 255);
    EXPECT_EQ(pixel(page, 8, 5)[3], 0);
    // A continuing patch before any whole one is refused with the mesh.
    std::string orphan = mesh;
    orphan[orphan.find("stream\n") + 7] = '\1';
    EXPECT_TRUE(
        parsed(pdf_of("/Sh1 sh", {}, "", 1, "<< /Shading << /Sh1 6 0 R >> >>", {orphan})).page_shadings.empty());
}

TEST(AiDocument, ClipsAndCompoundPathsOfAScript) {
    // A clip group keeps a page-wide fill to its square; an even-odd
    // compound path paints its two parts as one, with a hole.
    std::string text(kDocument);
    const std::string square = "1 0 0 Xa\r\n0 0 m 10 0 l 10 10 l 0 10 l f\r\n";
    ASSERT_NE(text.find(square), std::string::npos);
    text.replace(text.find(square), square.size(),
                 "q\r\n0 0 m 5 0 l 5 10 l 0 10 l h W n\r\n1 0 0 Xa\r\n0 0 m 20 0 l 20 10 l 0 10 l f\r\nQ\r\n"
                 "*u\r\n0 1 0 Xa\r\n1 XR\r\n6 1 m 10 1 l 10 9 l 6 9 l f\r\n7 3 m 9 3 l 9 7 l 7 7 l f\r\n*U\r\n");
    Document doc = parsed(text);
    Raster page = render(doc);
    EXPECT_EQ(pixel(page, 2, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(page, 15, 2)[3], 0);  // outside the clip; the blue layer is hidden
    EXPECT_EQ(pixel(page, 6, 8), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(page, 8, 5)[3], 0);  // the hole
}

TEST(AiDocument, MalformedPdfRaises) {
    const std::string body(body_of(kDocument));
    const std::vector<std::string> files = {
        "%PDF-1.6\nnothing here\n",
        // Deflated private data that breaks off.
        pdf_of("", {"%AI12_CompressedData\x78\x9c\x01\x02"}, std::string(head_of(kDocument))),
        // Private data that is no script.
        pdf_of("", {"just words"}, ""),
        // Private data whose script breaks (a layer without its end).
        pdf_of("", {body.substr(0, body.find("%AI5_EndLayer"))}, std::string(head_of(kDocument))),
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f.substr(0, 60));
        try {
            (void)parsed(f);
            ADD_FAILURE() << "parsed";
        } catch (const ImageLoadException& e) {
            EXPECT_NE(std::string(e.what()).find("Illustrator"), std::string::npos) << e.what();
        }
    }
}

namespace {

// A 200x40 page of one layer holding `body`.
Document text_page(const std::string& body) {
    return parsed(
        "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 200 40\n%%EndComments\n%%BeginProlog\n%%EndProlog\n"
        "%%BeginSetup\n%%EndSetup\n%AI5_BeginLayer\n1 1 1 1 0 0 0 0 0 0 0 50 Lb\n(Text) Ln\n" +
        body + "%AI5_EndLayer--\n%%PageTrailer\n%%Trailer\n%%EOF\n");
}

// The columns and rows (left, top, right, bottom; right and bottom past
// the last) of what has ink, or all zero.
std::array<int, 4> ink_box(const Raster& page) {
    std::array<int, 4> box{page.width(), page.height(), 0, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.row(y)[x * 4 + 3] > 0)
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    return box[2] > 0 ? box : std::array<int, 4>{};
}

}  // namespace

TEST(AiDocument, ArtworkBoundsOfStrokesImagesAndNothing) {
    // (script, bounds; none when nothing is painted)
    const std::pair<std::string, std::optional<std::array<double, 4>>> cases[] = {
        {"0 0 1 XA\n4 w 0 J\n20 20 m 60 20 l S\n", std::array<double, 4>{20, 18, 60, 22}},
        {"0 0 1 XA\n4 w 2 J\n20 20 m 60 20 l S\n", std::array<double, 4>{18, 18, 62, 22}},
        {"%AI5_BeginRaster\n[2 0 0 2 30 25] 0 0 2 1 2 1 8 3 0 0 0 0 XI\n%00FF00FFFFFF\n%AI5_EndRaster\n",
         std::array<double, 4>{30, 23, 34, 25}},
        {"10 10 m 20 10 l 20 20 l n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [script, bounds] : cases) {
        SCOPED_TRACE(script);
        const auto got = artwork_bounds(text_page(script));
        ASSERT_EQ(got.has_value(), bounds.has_value());
        if (!bounds) continue;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR((*got)[k], (*bounds)[k], 0.01) << k;
    }
}

TEST(AiDocument, AreaTextIsSetIntoLinesWithinItsArea) {
    // Liberation Sans at 10 points: "HH HH HH" is 48.9 points wide, a
    // further " HH" would reach 66.1, past the area's 60: two lines, their
    // baselines 10 and 22 points below the area's top (page rows 12, 24).
    auto text = [](const std::string& area, const std::string& attributes) {
        return "1 To\n1 0 0 1 0 0 0 Tp\n" + area + " N\nTP\n0 g\n/_LiberationSans 10 Tf\n12 0 Tl\n" + attributes +
               "(HH HH HH HH) Tx\nTO\n";
    };
    const std::string area = "20 2 m 80 2 L 80 38 L 20 38 L";
    struct Case {
        const char* name;
        std::string area, attributes;
        std::array<double, 4> box;  // left, top, right, bottom of the ink
    } cases[] = {
        {"left", area, "", {21, 4.8, 68, 24}},
        {"centred", area, "1 Ta\n", {26.5, 4.8, 73.5, 24}},
        {"right", area, "2 Ta\n", {32, 4.8, 79, 24}},
        {"justified", area, "4 Ta\n", {21, 4.8, 79, 24}},
        {"second line below the area", "20 20 m 80 20 L 80 38 L 20 38 L", "", {21, 4.8, 68, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = ink_box(render(text_page(text(c.area, c.attributes))));
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.box[k], 1.5) << k;
    }
    // Without an area the text draws nothing; a paragraph break starts a
    // line, the paragraph leading further down.
    EXPECT_EQ(ink_box(render(text_page("1 To\n1 0 0 1 0 0 0 Tp\nTP\n/_LiberationSans 10 Tf\n(HH) Tx\nTO\n"))),
              (std::array<int, 4>{}));
    const auto paragraphs = ink_box(render(text_page("1 To\n1 0 0 1 0 0 0 Tp\n" + area +
                                                     " N\nTP\n/_LiberationSans 10 Tf\n12 4 Tl\n(HH\rHH) Tx\nTO\n")));
    EXPECT_EQ(paragraphs[3], 28);
}

TEST(AiDocument, TextOnAPathFollowsThePath) {
    auto on = [](const std::string& path, const std::string& text) {
        return text_page("2 To\n1 0 0 1 20 10 0 Tp\n" + path + " N\nTP\n0 g\n/_LiberationSans 20 Tf\n(" + text +
                         ") Tx\nTO\n");
    };
    // Along a level path the glyphs stand as point text at its start does.
    const auto point = ink_box(render(text_page("0 To\n1 0 0 1 20 10 0 Tp\nTP\n0 g\n/_LiberationSans 20 Tf\n(HH) Tx\nTO\n")));
    const auto level = ink_box(render(on("20 10 m 120 10 L", "HH")));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(level[k], point[k], 1) << k;
    // Up a vertical path (started from its point nearest the text's
    // origin) the glyphs are turned a quarter: their tops point left.
    const auto up = ink_box(render(on("100 2 m 100 40 L", "HH")));
    EXPECT_NEAR(up[0], 100 - 14.3, 1.5);
    EXPECT_NEAR(up[2], 100, 1.5);
    EXPECT_NEAR(up[3], 40 - 10, 1.5);
    EXPECT_NEAR(up[1], 40 - 10 - 2 * 20.0 * 1479 / 2048, 2);
    // What passes the end of the path is not drawn: one H of four.
    const auto short_path = ink_box(render(on("20 10 m 30 10 L", "HHHH")));
    EXPECT_NEAR(short_path[2] - short_path[0], (point[2] - point[0]) / 2.0, 2);
}

TEST(AiDocument, PointTextThroughTheTextShaper) {
    // "HH" in Liberation Sans at 20 points: 'H' advances 1479/2048 em.
    const double h = 20.0 * 1479 / 2048;
    auto text = [](const std::string& attributes) {
        return "0 To\n1 0 0 1 100 10 0 Tp\nTP\n0 g\n/_LiberationSans 20 Tf\n" + attributes + "(HH) Tx\nTO\n";
    };
    const std::array<int, 4> plain = ink_box(render(text_page(text(""))));
    ASSERT_GT(plain[2], plain[0]);
    // The baseline is 10 points up; capitals stand about 14 points tall.
    EXPECT_EQ(plain[3], 30);
    EXPECT_NEAR(plain[1], 30 - 14.3, 1.5);
    EXPECT_NEAR(plain[0], 101, 1.5);
    struct Case {
        const char* name;
        std::string attributes;
        double left_shift, width_factor;
    } cases[] = {
        {"centred", "1 Ta\n", -h, 1},
        {"right", "2 Ta\n", -2 * h, 1},
        {"half width", "50 Tz\n", 0, 0.5},
        {"spaced", "10 Tc\n", 0, -1},
    };
    const int plain_width = plain[2] - plain[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = ink_box(render(text_page(text(c.attributes))));
        EXPECT_NEAR(box[0] - plain[0], c.left_shift * (c.width_factor > 0 ? c.width_factor : 1), 1.5);
        if (c.width_factor > 0)
            EXPECT_NEAR(box[2] - box[0], plain_width * c.width_factor, 1.5);
        else
            EXPECT_NEAR(box[2] - box[0], plain_width + 10, 1.5);  // one gap between the two letters
    }
    // A second line one leading lower; rise lifts a run.
    const auto lines = ink_box(
        render(text_page("0 To\n1 0 0 1 100 24 0 Tp\nTP\n/_LiberationSans 20 Tf\n20 0 Tl\n(HH) Tj\n(HH) Tx\nTO\n")));
    EXPECT_EQ(lines[3], 36);
    EXPECT_NEAR(lines[1], 16 - 14.3, 1.5);
    const auto raised = ink_box(render(text_page(text("5 Ts\n"))));
    EXPECT_EQ(raised[3], 25);
    // Out-of-range numbers for the text's type, render mode and alignment
    // (and a raster placed beyond any int) are taken at their limits.
    EXPECT_NO_THROW(
        render(text_page("5e180 To\n1 0 0 1 100 10 0 Tp\nTP\n-1e300 Tr\n1e300 Ta\n(HH) Tx\nTO\n"
                         "%AI5_BeginRaster\n[1e300 0 0 1e300 -1e300 1e300] 0 0 1 1 1 1 8 3 0 0 0 0 XI\n"
                         "%FF0000\n%AI5_EndRaster\n")));
    // Area and path text are not laid out, so not drawn.
    for (const char* type : {"1 To", "2 To"}) {
        std::string other = text("");
        other.replace(0, 4, type);
        EXPECT_EQ(ink_box(render(text_page(other))), (std::array<int, 4>{})) << type;
    }
    // Invisible text draws nothing; clipping text (7) keeps a later fill
    // to its glyphs.
    EXPECT_EQ(ink_box(render(text_page(text("3 Tr\n")))), (std::array<int, 4>{}));
    const auto clipped = ink_box(render(text_page(text("7 Tr\n") + "1 0 0 Xa\n0 0 m 200 0 l 200 40 l 0 40 l f\n")));
    EXPECT_EQ(clipped, plain);
    // The fill colour of the moment paints a run.
    const Raster red = render(text_page(text("1 0 0 Xa\n")));
    const std::uint8_t* stem = red.row(20) + (plain[0] + 1) * 4;
    EXPECT_EQ((std::array<int, 4>{stem[0], stem[1], stem[2], stem[3]}), (std::array<int, 4>{255, 0, 0, 255}));
}

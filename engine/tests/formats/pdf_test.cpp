/*
 * Encodes rasters to PDF and checks the result in two ways: Ghostscript renders the pages to
 * images whose pixels are compared with the source, and the raw file bytes are searched for the
 * dictionary keys a feature must leave behind. The rendering tests go through save, render and a
 * decoder in a temporary directory, and skip themselves where an outside tool they ask for is
 * missing. The remaining tests encode to memory and need no outside tool. The searches see just
 * what the writer leaves uncompressed, so a change to how objects are stored can break them while
 * the pages still look right.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/pdf.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <unistd.h>
#include <cstdlib>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

const PixelFormat kRgb = kRgb8;
const PixelFormat kGray = kGray8;
const PixelFormat kCmyk = kCmyk8;

// Tests execute permission on the same absolute path that render() runs, so PATH plays no part.
bool have_ghostscript() {
    return ::access("/usr/bin/gs", X_OK) == 0;
}
// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would run on.
#define REQUIRE_GHOSTSCRIPT() \
    if (!have_ghostscript()) GTEST_SKIP() << "Ghostscript (/usr/bin/gs) is not installed"

// Ghostscript renders every page at 72 dpi, where a page pixel is an image pixel.
void render(const std::filesystem::path& pdf, const std::filesystem::path& pattern, const char* device = "png16m") {
    // Ghostscript replaces %d in the pattern with the page number, counted from 1, so "p%d.png"
    // gives p1.png for the first page.
    const std::string cmd = std::string("/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=") + device +
                            " -r72 -sOutputFile=" + pattern.string() + " " + pdf.string() + " 2>&1";
    // A fatal assertion needs a void function and leaves render() alone: after a failure the
    // caller still goes on to its next line.
    ASSERT_EQ(std::system(test::bounded(cmd).c_str()), 0) << cmd;
}

// Copies byte for byte, zero bytes included, so a position found in the string is also an offset
// in the file.
std::string text_of(const std::filesystem::path& p) {
    auto b = read_file(p);
    return {b.begin(), b.end()};
}

// Gives the expected pixels for an image with alpha, whose rendered page shows white through the
// transparent parts.
Raster on_white(const Raster& rgba) {
    return imaging::convert(rgba, kRgb, 1.0f);
}

TEST(PdfEncode, LosslessPagesRenderToTheSourcePixels) {
    REQUIRE_GHOSTSCRIPT();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    // Three sizes and three formats, so swapped pages or a wrong colour space cannot pass
    // unnoticed.
    Raster a = sample_image(61, 37, kRgb, 1), b = sample_image(40, 52, PixelFormat::rgba8(), 2),
           c = sample_image(33, 20, kGray, 3);
    // The pages hold the addresses of these sources, which therefore have to live until save()
    // returns.
    RasterRowSource ra = borrow_rows(a), rb = borrow_rows(b), rc = borrow_rows(c);
    const PdfPage pages[] = {{&ra, "First", {}}, {&rb, "Second", {}}, {&rc, "Third", {}}};
    PdfOptions o;
    // Filled by position: keywords come first, then title, author and subject, as the searches
    // below confirm.
    o.pdf_document_info = {"k1 k2", "A title", "An author", "A subject"};
    o.pdf_core_options.bookmarks_outline_level = 1;
    auto file = dir / "doc.pdf";
    save(std::span<const PdfPage>(pages), file.string(), o);
    render(file, dir / "p%d.png");
    EXPECT_EQ(differing_samples(pillow_decode(dir / "p1.png", "RGB"), a), 0u);
    // Soft-masked over ghostscript's white page; blending rounds its own way.
    EXPECT_GT(psnr(pillow_decode(dir / "p2.png", "RGB"), on_white(b)), 45.0);
    EXPECT_EQ(differing_samples(pillow_decode(dir / "p3.png", "L"), c), 0u);
    // "/Title (Second)" is the bookmark made from the second page's name, and "/SMask" carries
    // that page's alpha channel.
    const std::string text = text_of(file);
    for (const char* s : {"/Title (A title)", "/Author (An author)", "/Subject (A subject)", "/Keywords (k1 k2)",
                          "/Outlines", "/Title (Second)", "/SMask"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

TEST(PdfEncode, JpegPagesStayWithinTheBound) {
    REQUIRE_GHOSTSCRIPT();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster src = smooth_image(80, 48, kRgb);
    PdfOptions o;
    o.pdf_core_options.jpeg_quality = 90;
    auto file = dir / "jpeg.pdf";
    save(src, file.string(), o);
    render(file, dir / "p%d.png");
    // For 8-bit samples 36 dB is a root mean square error of about 4 levels: 255 / 10^(36/20) =
    // 4.04.
    EXPECT_GT(psnr(pillow_decode(dir / "p1.png", "RGB"), src), 36.0);
    // DCTDecode is PDF's JPEG filter. Without this check a lossless page would pass too, since it
    // meets the error bound easily.
    EXPECT_NE(text_of(file).find("/DCTDecode"), std::string::npos);
}

TEST(PdfEncode, CmykPagesLosslessAndJpeg) {
    REQUIRE_GHOSTSCRIPT();
    TempDir dir;
    Raster src = smooth_image(50, 30, kCmyk);
    // Quality 0 has to come back exact, so it stands for lossless storage here; 92 is held to a
    // bound.
    for (int quality : {0, 92}) {
        PdfOptions o;
        o.pdf_core_options.jpeg_quality = quality;
        auto file = dir / "cmyk.pdf";
        save(src, file.string(), o);
        // PNG has no CMYK, so the page is rendered to a 32-bit CMYK TIFF and read by the engine's
        // own decoder, which is why Pillow is not required.
        render(file, dir / "c%d.tif", "tiff32nc");
        FileStream in((dir / "c1.tif").string(), FileMode::Read);
        auto pages = decode_tiff(in);
        ASSERT_EQ(pages.size(), 1u);
        if (quality == 0)
            EXPECT_EQ(differing_samples(pages[0].raster, src), 0u);
        else
            EXPECT_GT(psnr(pages[0].raster, src), 34.0);
    }
}

TEST(PdfEncode, PageSizeFitsTheImage) {
    REQUIRE_GHOSTSCRIPT();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    PdfOptions o;
    // Page sizes are in points, 72 to the inch, so at 72 dpi this page renders to 595 x 842 pixels
    // whatever the image measures.
    o.page_size = {595, 842};
    auto file = dir / "a4.pdf";
    save(sample_image(100, 50, kRgb), file.string(), o);
    render(file, dir / "p%d.png");
    Raster page = pillow_decode(dir / "p1.png", "RGB");
    EXPECT_EQ(page.width(), 595);
    EXPECT_EQ(page.height(), 842);
    // Resolution sets the natural size: 144 dpi halves it.
    PdfOptions r;
    r.resolution_settings = {144, 144};
    save(sample_image(100, 50, kRgb), file.string(), r);
    // 100 pixels at 144 dpi are 100 / 144 * 72 = 50 points wide. The new pattern keeps p1.png of
    // the first render out of the check.
    render(file, dir / "r%d.png");
    EXPECT_EQ(pillow_decode(dir / "r1.png", "RGB").width(), 50);
}

TEST(PdfEncode, PdfAConformanceParts) {
    REQUIRE_GHOSTSCRIPT();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster src = sample_image(30, 30, PixelFormat::rgba8());
    for (auto level : {PdfComplianceVersion::PdfA1b, PdfComplianceVersion::PdfA1a}) {
        PdfOptions o;
        o.pdf_core_options.pdf_compliance = level;
        // The literal is split because a hex escape takes in every hex digit that follows: "\x9f"
        // joined to "e" would be read as one escape. The UTF-8 title must appear as UTF-16 with a
        // byte order mark, so c3 bc becomes 00FC.
        o.pdf_document_info.title =
            "Gr\xc3\xbc\xc3\x9f"
            "e";
        auto file = dir / "a.pdf";
        save(src, file.string(), o);
        const std::string text = text_of(file);
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(text.rfind("%PDF-1.4", 0), 0u);
        for (const char* s :
             {"/OutputIntents", "/GTS_PDFA1", "pdfaid:part>1<", "/Metadata", "/ID [<", "<FEFF0047007200FC00DF0065>"})
            EXPECT_NE(text.find(s), std::string::npos) << s;
        // PDF/A-1 forbids transparency, so the alpha has to be flattened before writing.
        // Ghostscript then blends nothing, and the render below can be held to an exact match.
        EXPECT_EQ(text.find("/SMask"), std::string::npos);
        if (level == PdfComplianceVersion::PdfA1a) {
            // Level A adds tagged structure to what level B asks for, hence the two extra keys.
            EXPECT_NE(text.find("/StructTreeRoot"), std::string::npos);
            EXPECT_NE(text.find("/Marked true"), std::string::npos);
        }
        render(file, dir / "p%d.png");
        EXPECT_LE(differing_samples(pillow_decode(dir / "p1.png", "RGB"), on_white(src)), 0u);
    }
}

// PDF/A-1 is PDF 1.4: 16-bit pages are written with 8 bits, and the output
// intent's profile is an ICC version 2 profile; plain PDF keeps 16 bits.
TEST(PdfEncode, PdfAKeepsToPdf14) {
    Raster deep = sample_image(8, 8, kRgb16);
    for (auto level : {PdfComplianceVersion::Pdf15, PdfComplianceVersion::PdfA1b}) {
        MemoryStream out;
        encode(deep, out, with(PdfOptions{}, [&](auto& o) { o.pdf_core_options.pdf_compliance = level; }));
        const std::vector<std::uint8_t> bytes = out.take_bytes();
        const std::string text(bytes.begin(), bytes.end());
        const bool pdfa = level != PdfComplianceVersion::Pdf15;
        EXPECT_NE(text.find(pdfa ? "/BitsPerComponent 8" : "/BitsPerComponent 16"), std::string::npos);
        if (!pdfa) continue;
        // Finds the dictionary of the three-component ICC profile. Its data starts 7 bytes after
        // the match for "stream\n"; in an ICC header the signature "acsp" sits at offset 36 and
        // the major version at byte 8.
        const std::size_t at = text.find("<< /N 3 /Length ");
        ASSERT_NE(at, std::string::npos);
        const std::size_t profile = text.find("stream\n", at) + 7;
        EXPECT_EQ(text.substr(profile + 36, 4), "acsp");
        EXPECT_EQ(static_cast<int>(bytes[profile + 8]), 2);
    }
}

TEST(PdfEncode, RefusesInvalidOptions) {
    Raster rgb = sample_image(4, 4, kRgb);
    MemoryStream out;
    // 101 is the first value above the JPEG quality range, so an off-by-one in the check would
    // show.
    EXPECT_THROW(encode(rgb, out, with(PdfOptions{}, [](auto& o) { o.pdf_core_options.jpeg_quality = 101; })),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(
        encode(rgb, out,
               with(PdfOptions{},
                    [](auto& o) { o.pdf_core_options.pdf_compliance = static_cast<PdfComplianceVersion>(3); })),
        ArgumentException);
    EXPECT_THROW(encode(rgb, out, with(PdfOptions{}, [](auto& o) { o.page_size = {100, 0}; })), ArgumentException);
    EXPECT_THROW(encode(rgb, out, with(PdfOptions{}, [](auto& o) { o.pdf_core_options.bookmarks_outline_level = -1; })),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(
        encode(sample_image(4, 4, kCmyk), out,
               with(PdfOptions{}, [](auto& o) { o.pdf_core_options.pdf_compliance = PdfComplianceVersion::PdfA1b; })),
        NotSupportedException);
    // The comma operator puts both settings in one expression: PDF/A together with caller-supplied
    // XMP is what must be refused.
    EXPECT_THROW(encode(rgb, out,
                        with(PdfOptions{},
                             [](auto& o) {
                                 o.pdf_core_options.pdf_compliance = PdfComplianceVersion::PdfA1b, o.xmp_data = {'x'};
                             })),
                 NotSupportedException);
    EXPECT_THROW(encode(std::span<const PdfPage>(), out, PdfOptions{}), ArgumentException);
}

}  // namespace

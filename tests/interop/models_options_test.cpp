// The save options' models: every field a Python program sets reaches the
// encoder. The options are set through their model members, the engine
// options they give are encoded, and Pillow (Debian's python3) reads the
// files back.
#include "models_fixture.hpp"

#include "gen/interop/image/resolution_setting_model.hpp"
#include "gen/interop/imageoptions/imageoptions/bmp_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/gif_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_2000_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/pdf_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/png_options_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"
#include "vemora/engine/image/image.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vemora::interop::tests {
namespace {

namespace io = api::imageoptions;
namespace png = api::fileformats::png;
namespace jpeg = api::fileformats::jpeg;
namespace ei = engine::image;

// A 16x8 image with a gradient and an alpha ramp.
engine::Raster sample() {
    // The sizes keep the arithmetic within a byte: x * 16 peaks at 240, y * 32 at 224, x * y * 2
    // at 210. Alpha falls from 255 in column 0 to 135 in column 15 and never reaches zero, so a
    // blended pixel keeps part of its own colour. A larger raster would wrap in the casts.
    engine::Raster r(16, 8, engine::PixelFormat::rgba8());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            // Rows are addressed in bytes, four to a pixel in R, G, B, A order.
            std::uint8_t* p = r.row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 16), p[1] = static_cast<std::uint8_t>(y * 32),
            p[2] = static_cast<std::uint8_t>((x * y) * 2), p[3] = static_cast<std::uint8_t>(255 - x * 8);
        }
    return r;
}

// The tests set fields on a model, save() encodes the sample with the engine options the model
// yields, and pillow() has a separate program read the file back. A field lost on the way to the
// encoder therefore shows up in what Pillow prints.
class OptionModels : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's files.
        // Tests in one process share the name, which works because TearDown removes the directory
        // before the next SetUp.
        dir_ = std::filesystem::temp_directory_path() / ("vemora-options-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Saves the sample with the model's engine options; the file's path.
    std::string save(const api::ImageOptionsBaseModel& options, const char* name) {
        // A new image is built for each save, so one encoding can't affect the next. The same name
        // may come again: the PNG loop saves a.png five times and needs the newest file there.
        ei::RasterImage image(sample());
        std::string path = (dir_ / name).string();
        image.save(path, options.engine_save_options());
        return path;
    }

    // Runs a Pillow script over `path` (bound as `path`); its printed line.
    static std::string pillow(const std::string& path, const std::string& code) {
        // The script travels inside single quotes on a shell command line, so `code` must not
        // contain a single quote; the probes use double quotes throughout. With -c, sys.argv[0] is
        // "-c" and the path is argv[1].
        std::string script = "import sys, zlib\nfrom PIL import Image\npath = sys.argv[1]\n" + code;
        // print ends its line with a newline but the expected strings have none, so the tests
        // count on command_output returning the text without it.
        return command_output("/usr/bin/python3 -c '" + script + "' '" + path + "'");
    }

    std::filesystem::path dir_;
};

// The header probe reads fixed offsets: 8 signature bytes, 8 of chunk length and type, and 8 of
// width and height put the bit depth at byte 24, the colour type at 25 and the interlace method at
// 28. The dpi is rounded because PNG stores whole pixels per metre: 300 dpi becomes 11811, which
// reads back as 299.9994.
TEST_F(OptionModels, EveryPngFieldReachesTheFile) {
    // Colour type and bit depth as the header stores them, interlacing, the
    // filter of every row, the resolution and the XMP packet.
    const std::string header =
        "d = open(path, \"rb\").read()\n"
        "im = Image.open(path)\n"
        "print(d[24], d[25], d[28], round(im.info.get(\"dpi\", (0, 0))[0]), im.info.get(\"XML:com.adobe.xmp\", "
        "\"\"))\n";
    // `expected` holds depth, colour type and interlace flag as the probe prints them: "4 0 1" is
    // 4-bit grayscale, interlaced. It also labels the case in a failure.
    struct Case {
        png::PngColorType color;
        std::uint8_t depth;
        bool progressive;
        std::string expected;
    } cases[] = {
        {png::PngColorType::TRUECOLOR_WITH_ALPHA, 8, false, "8 6 0"},
        {png::PngColorType::TRUECOLOR, 16, false, "16 2 0"},
        {png::PngColorType::GRAYSCALE, 4, true, "4 0 1"},
        {png::PngColorType::GRAYSCALE_WITH_ALPHA, 8, false, "8 4 0"},
        {png::PngColorType::INDEXED_COLOR, 2, false, "2 3 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Options are made anew for each case so that no field set for an earlier one carries
        // over.
        io::PngOptions o;
        o.set_ColorType(c.color);
        o.set_BitDepth(c.depth);
        o.set_Progressive(c.progressive);
        o.set_ResolutionSettings(std::make_shared<api::ResolutionSetting>(
            std::make_shared<engine::formats::ResolutionSetting>(engine::formats::ResolutionSetting{300, 300})));
        // The packet has no line break and no character outside ASCII, so Pillow prints it
        // unchanged on the same line as the numbers.
        std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
        o.set_XmpData(
            std::make_shared<api::xmp::XmpPacketWrapper>(std::vector<std::uint8_t>(packet.begin(), packet.end())));
        EXPECT_EQ(pillow(save(o, "a.png"), header), c.expected + " 300 " + packet);
    }

    // The filter of each row, read from the inflated image data.
    const std::string filters =
        "d = open(path, \"rb\").read()\n"
        "i, idat = 8, b\"\"\n"
        "while i < len(d):\n"
        "    n = int.from_bytes(d[i:i+4], \"big\")\n"
        "    if d[i+4:i+8] == b\"IDAT\": idat += d[i+8:i+8+n]\n"
        "    i += 12 + n\n"
        "raw = zlib.decompress(idat)\n"
        "print(sorted(set(raw[y * (16 * 3 + 1)] for y in range(8))))\n";
    // The script walks the chunks from byte 8 in steps of 12 + n, joins the IDAT data and inflates
    // it. A row is 16 * 3 + 1 = 49 bytes with its filter type in front, so rows start at 0, 49, 98
    // and so on. The set collapses eight equal filters to one number: "[1]" means that all eight
    // rows used SUB.
    for (auto [filter, expected] :
         {std::pair{png::PngFilterType::NONE, "[0]"}, std::pair{png::PngFilterType::SUB, "[1]"},
          std::pair{png::PngFilterType::PAETH, "[4]"}}) {
        io::PngOptions o;
        // Three bytes a pixel is what the script's row length of 49 assumes. Depth and interlacing
        // stay at their defaults, which must be 8 bits and no interlacing for the offsets to hold.
        o.set_ColorType(png::PngColorType::TRUECOLOR);
        o.set_FilterType(filter);
        EXPECT_EQ(pillow(save(o, "f.png"), filters), expected);
    }

    // The compression level: stored data is larger than deflated.
    io::PngOptions stored, packed;
    stored.set_CompressionLevel(0);
    packed.set_CompressionLevel(9);
    // The two differ in nothing but the level, so the size gap can come from nowhere else.
    EXPECT_GT(std::filesystem::file_size(save(stored, "s.png")), std::filesystem::file_size(save(packed, "p.png")));
}

TEST_F(OptionModels, APaletteGivenIsThePaletteWritten) {
    // The literals exceed the int32 range, so they are written unsigned and cast; the packed ARGB
    // bits stay the same though the numbers turn negative.
    const std::vector<std::int32_t> colours{static_cast<std::int32_t>(0xFF102030u),
                                            static_cast<std::int32_t>(0xFFF0E0D0u)};
    // The span only views `colours`, so the vector has to outlive the use of the span.
    const std::span<const std::int32_t> kTwoColours(colours);
    io::PngOptions o;
    o.set_ColorType(png::PngColorType::INDEXED_COLOR);
    o.set_Palette(api::ColorPaletteModel::of(std::make_shared<engine::drawing::ColorPalette>(kTwoColours)));
    // getpalette() gives a flat R, G, B list, so two colours fill the first six numbers: 0x10,
    // 0x20, 0x30 are 16, 32, 48. The alpha byte doesn't appear in it.
    EXPECT_EQ(pillow(save(o, "i.png"), "print(Image.open(path).getpalette()[:6])\n"), "[16, 32, 48, 240, 224, 208]");
}

TEST_F(OptionModels, EveryJpegFieldReachesTheFile) {
    // max(q) is the largest divisor in the first quantisation table, and l[1:3] takes the
    // horizontal and vertical sampling factors out of a component's tuple.
    const std::string probe =
        "im = Image.open(path)\n"
        "q = im.quantization[0]\n"
        "print(im.mode, bool(im.info.get(\"progressive\")), im.info.get(\"dpi\"), max(q), "
        "[l[1:3] for l in im.layer], im.info.get(\"comment\", b\"\").decode(), \"jfif\" in im.info)\n";
    {
        io::JpegOptions o;
        // Divisors can't be zero, so a maximum of 1 in the probe means the whole table is ones,
        // the finest quantisation.
        o.set_Quality(100);
        o.set_CompressionType(jpeg::JpegCompressionMode::PROGRESSIVE);
        o.set_Comment(std::string("made here"));
        // One factor per component, with the length given explicitly. Three times 1 by 1 leaves
        // the chroma at full resolution, printed as (1, 1) for the three layers.
        o.set_HorizontalSampling(Bytes{reinterpret_cast<const std::uint8_t*>("\x01\x01\x01"), 3});
        o.set_VerticalSampling(Bytes{reinterpret_cast<const std::uint8_t*>("\x01\x01\x01"), 3});
        auto jfif = jpeg::JFIFData::ctor_000_JFIFData();
        // With inches as the unit, Pillow reports the two densities directly as dpi, hence (150,
        // 150).
        jfif->set_DensityUnits(jpeg::JfifDensityUnits::PIXELS_PER_INCH);
        jfif->set_XDensity(150);
        jfif->set_YDensity(150);
        o.set_Jfif(jfif);
        EXPECT_EQ(pillow(save(o, "a.jpg"), probe), "RGB True (150, 150) 1 [(1, 1), (1, 1), (1, 1)] made here True");
    }
    {
        io::JpegOptions o;
        o.set_Quality(10);
        o.set_ColorType(jpeg::JpegCompressionColorMode::GRAYSCALE);
        o.set_ResolutionSettings(std::make_shared<api::ResolutionSetting>(
            std::make_shared<engine::formats::ResolutionSetting>(engine::formats::ResolutionSetting{72, 72})));
        // "L False (72, 72) " is exactly 17 characters: mode, progressive flag and dpi with the
        // blank after them. The rest of the line is left out of the comparison.
        EXPECT_EQ(pillow(save(o, "g.jpg"), probe).substr(0, 17), "L False (72, 72) ");
    }
    {
        // CMYK output of RGB pixels: plain ink without a CMYK profile.
        io::JpegOptions o;
        o.set_ColorType(jpeg::JpegCompressionColorMode::CMYK);
        EXPECT_EQ(pillow(save(o, "c.jpg"), "print(Image.open(path).mode)\n"), "CMYK");
    }
    // Alpha blended onto white: the most transparent column comes out lighter.
    {
        // Pixel (15, 0) is (240, 0, 0) with alpha 135. Without blending its luma is about 72; over
        // white it becomes roughly (247, 120, 120), a luma near 158. That gap is far wider than
        // JPEG's losses, so a plain greater-than is enough.
        io::JpegOptions dropped, blended;
        blended.set_PreblendAlphaIfPresent(true);
        const std::string corner = "print(Image.open(path).convert(\"L\").getpixel((15, 0)))\n";
        // stoi throws when the script printed no number, so a failed Pillow run fails the test
        // too.
        EXPECT_GT(std::stoi(pillow(save(blended, "b.jpg"), corner)), std::stoi(pillow(save(dropped, "d.jpg"), corner)));
    }
}

// The opposite direction: options_model turns engine options into a model, and the dynamic casts
// check that it is of the format's own class. No file is written here.
TEST_F(OptionModels, EngineOptionsComeBackAsTheirFormatsClass) {
    engine::formats::PngOptions png;
    png.color_type = engine::formats::PngColorType::Grayscale;
    png.bit_depth = 4;
    // Two different numbers, so a swap of horizontal and vertical would be caught by the 48 read
    // back below.
    png.resolution_settings = {96, 48};
    auto model = std::dynamic_pointer_cast<io::PngOptions>(api::options_model(png));
    // Fatal on purpose, as the next lines dereference the model.
    ASSERT_TRUE(model);
    // The local variable `png` doesn't get in the way: lookup of a name before :: considers only
    // namespaces, types and templates, so this still finds the namespace alias.
    EXPECT_EQ(model->get_ColorType(), png::PngColorType::GRAYSCALE);
    EXPECT_EQ(model->get_BitDepth(), 4);
    EXPECT_EQ(model->get_ResolutionSettings()->get_VerticalResolution(), 48);
    engine::formats::JpegOptions jpg;
    // The JFIF block needs a value before the next line can reach through it.
    jpg.jfif = engine::formats::JfifData{};
    jpg.jfif->x_density = 7;
    auto jmodel = std::dynamic_pointer_cast<io::JpegOptions>(api::options_model(jpg));
    ASSERT_TRUE(jmodel);
    EXPECT_EQ(jmodel->get_Jfif()->get_XDensity(), 7);
    engine::formats::BmpOptions bmp;
    bmp.bits_per_pixel = 4;
    bmp.compression = engine::formats::BitmapCompression::Rle4;
    auto bmodel = std::dynamic_pointer_cast<io::BmpOptions>(api::options_model(bmp));
    ASSERT_TRUE(bmodel);
    EXPECT_EQ(bmodel->get_BitsPerPixel(), 4);
    EXPECT_EQ(bmodel->get_Compression(), api::fileformats::bmp::BitmapCompression::RLE4);
    engine::formats::GifOptions gif;
    gif.interlaced = true;
    gif.background_color_index = 9;
    auto gmodel = std::dynamic_pointer_cast<io::GifOptions>(api::options_model(gif));
    ASSERT_TRUE(gmodel);
    EXPECT_TRUE(gmodel->get_Interlaced());
    EXPECT_EQ(gmodel->get_BackgroundColorIndex(), 9);
    engine::formats::Jpeg2000Options j2k;
    j2k.codec = engine::formats::Jpeg2000Codec::Jp2;
    j2k.comments = {"c"};
    auto kmodel = std::dynamic_pointer_cast<io::Jpeg2000Options>(api::options_model(j2k));
    ASSERT_TRUE(kmodel);
    EXPECT_EQ(kmodel->get_Codec(), api::fileformats::jpeg2000::Jpeg2000Codec::JP2);
    EXPECT_EQ(kmodel->get_Comments()->items, std::vector<String>{"c"});
    engine::formats::PdfOptions pdf;
    pdf.pdf_document_info.title = "t";
    auto pmodel = std::dynamic_pointer_cast<io::PdfOptions>(api::options_model(pdf));
    ASSERT_TRUE(pmodel);
    // Text members are nullable strings, so the expected title is wrapped in a String rather than
    // compared as a bare literal.
    EXPECT_EQ(pmodel->get_PdfDocumentInfo()->get_Title(), String("t"));
}

}  // namespace
}  // namespace vemora::interop::tests

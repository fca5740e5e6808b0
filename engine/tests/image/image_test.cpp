/*
 * Runs images through encode, load and save in memory or in temporary files and checks pixels,
 * formats, metadata, warnings and refusals. The small helpers at the top turn a raster into file
 * bytes and bytes back into an image, so that a typical test encodes a generated raster, loads it,
 * acts on it and inspects what a further save wrote. Colour conversion is measured against
 * ImageMagick's output, and the PSD tests look at planes through psd::Document rather than at the
 * flattened picture. Tests that need installed profiles or corpus files skip themselves when those
 * are absent. Comparisons are exact where the format is lossless and carry a tolerance where it is
 * not.
 */
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/color/icc.hpp"

#include "formats/tools.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vemora::engine::image {
namespace {

using test::TempDir;

// The image is built on a copy of the raster, so the caller's pixels can serve afterwards as the
// expected values. The same options go to the constructor and to the save.
std::vector<std::uint8_t> encoded(const Raster& raster, const SaveOptions& options) {
    RasterImage image(raster.width() ? Raster(raster) : raster, options);
    MemoryStream out;
    image.save(out, options);
    return out.take_bytes();
}

// The stream is handed over as a shared pointer because an image can go on using its container
// after loading, as the save without arguments does.
std::shared_ptr<Image> load_bytes(std::vector<std::uint8_t> bytes) {
    return load(std::make_shared<MemoryStream>(std::move(bytes)));
}

// Bringing both sides of a comparison to four 8-bit channels lets a 24-bit decode be compared with
// a 32-bit one sample by sample.
Raster rgba(const Raster& r) {
    return imaging::convert(r, PixelFormat::rgba8());
}

// The environment variable wins over the path compiled in. Nothing here checks that the directory
// exists, so each test using it has to look for its file and skip.
std::filesystem::path corpus() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env ? env : VEMORA_DEFAULT_CORPUS;
}

// Every format is recognised by its bytes, decoded to the same pixels, and
// written back in its own format by a save without options.
TEST(ImageLoad, DispatchesOnTheFirstBytesAndKeepsTheFormat) {
    // Neither side is a multiple of 4 or 8, so padding and partial blocks are exercised: a 24-bit
    // BMP row of 23 pixels has 69 bytes padded to 72, and a JPEG's last block column holds only 7
    // real pixels.
    Raster source = test::sample_image(23, 17, PixelFormat::rgba8());
    Raster opaque = test::sample_image(23, 17, test::kRgb8);
    struct Case {
        const char* name;
        SaveOptions options;
        // A reference, not a copy: the two rasters above must outlive the table of cases.
        const Raster& pixels;
        FileFormat format;
        // Decides whether pixels are compared at all. For JPEG and GIF only the format, size,
        // depth and options are checked, since their encoders may change the samples.
        bool lossless;
        // Depth expected after loading, not the depth of the source: the 24-bit raster comes back
        // from GIF as 8 bits per pixel, being palette indices.
        int bits;
    };
    formats::TiffOptions tiff;
    tiff.compression = formats::TiffCompressions::Deflate;
    const Case cases[] = {
        {"png", formats::PngOptions{}, source, FileFormat::Png, true, 32},
        {"jpeg", formats::JpegOptions{}, opaque, FileFormat::Jpeg, false, 24},
        {"tiff", tiff, source, FileFormat::Tiff, true, 32},
        {"bmp", formats::BmpOptions{}, opaque, FileFormat::Bmp, true, 24},
        {"gif", formats::GifOptions{}, opaque, FileFormat::Gif, false, 8},
        {"jpeg2000", formats::Jpeg2000Options{}, opaque, FileFormat::Jpeg2000, true, 24},
        {"psd", PsdOptions{}, source, FileFormat::Psd, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = encoded(c.pixels, c.options);
        auto image = load_bytes(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->file_format(), c.format);
        EXPECT_EQ(image->width(), 23);
        EXPECT_EQ(image->height(), 17);
        EXPECT_EQ(image->bits_per_pixel(), c.bits);
        // The pointer form of the cast gives null on a wrong type, which the assertion below
        // reports; the pointer stays owned by the shared image.
        auto* raster = dynamic_cast<RasterImage*>(image.get());
        ASSERT_NE(raster, nullptr);
        if (c.lossless) {
            EXPECT_EQ(test::differing_samples(rgba(raster->pixels()), rgba(c.pixels)), 0u);
        }
        // Fatal on failure, because the next line dereferences the options.
        ASSERT_TRUE(image->original_options());
        EXPECT_EQ(format_of(*image->original_options()), c.format);
        // A save without options writes the same format again.
        MemoryStream again;
        image->save(again);
        EXPECT_EQ(formats::detect_format(again.bytes()), c.format);
        auto reloaded = load_bytes(again.take_bytes());
        if (c.lossless) {
            EXPECT_EQ(test::differing_samples(rgba(dynamic_cast<RasterImage&>(*reloaded).pixels()), rgba(c.pixels)),
                      0u);
        }
    }
}

// Flat patches of the given samples (one per 8x8 block, so that a JPEG
// keeps them nearly exact), in a row.
template <class T>
Raster patches(PixelFormat format, const std::vector<std::vector<T>>& colours) {
    // T must be the sample type of the format, and each colour needs at least as many values as
    // the format has channels. Seven colours give a raster of 56 by 8 pixels, where pixel x takes
    // colour x / 8, so x = 17 belongs to colour 2.
    Raster r(8 * static_cast<int>(colours.size()), 8, format);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < r.width(); ++x)
            for (int c = 0; c < format.channels(); ++c)
                r.row_as<T>(y)[x * format.channels() + c] = colours[static_cast<std::size_t>(x / 8)][c];
    return r;
}

// Callers take an empty result to mean that the profile is not installed, and skip.
std::vector<std::uint8_t> profile_file(const char* name) {
    return test::read_file(std::filesystem::path("/usr/share/color/icc/ghostscript") / name);
}

// The largest difference of the samples at the middle of each patch.
template <class T>
int patch_difference(const Raster& a, const Raster& b) {
    // A mismatch here is recorded without stopping the function, so the loop is bounded by both
    // widths.
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(a.width(), b.width());
    int worst = 0;
    // Samples row 4 at x = 4, 12, 20 and so on, well inside each patch, where the ringing and
    // chroma blending of a JPEG block edge matter least.
    for (int x = 4; x < a.width() && x < b.width(); x += 8)
        for (int c = 0; c < a.format().channels(); ++c)
            worst = std::max(worst, std::abs(int(a.row_as<T>(4)[x * a.format().channels() + c]) -
                                             int(b.row_as<T>(4)[x * b.format().channels() + c])));
    // The subtraction is done in int, so a difference of two unsigned samples cannot wrap.
    return worst;
}

// With the option, pixels with an embedded profile come as sRGB, as
// ImageMagick's conversion through LittleCMS (perceptual, black point
// compensation) gives them; without it they stay as stored.
TEST(ImageLoad, ConvertsThroughTheEmbeddedProfileWhenAsked) {
    VEMORA_REQUIRE_MAGICK();
    const std::vector<std::uint8_t> cmyk = profile_file("default_cmyk.icc"), a98 = profile_file("a98.icc");
    if (cmyk.empty() || a98.empty()) GTEST_SKIP() << "Ghostscript's colour profiles are not installed";
    TempDir dir;
    // ImageMagick applies settings to the operators that follow them, so the intent and the black
    // point compensation must stand before the -profile that triggers the conversion.
    const std::string srgb_args = "-intent Perceptual -black-point-compensation -profile " +
                                  (std::filesystem::path("/usr/share/color/icc/ghostscript") / "srgb.icc").string();
    // Used for the second load of each file; the first load takes the default options and shows
    // the pixels as stored.
    LoadOptions managed;
    managed.use_icc_profile_conversion = true;

    // A CMYK JPEG (inks; 255 is full ink) with the press profile embedded.
    {
        SCOPED_TRACE("cmyk jpeg");
        const PixelFormat cmyk8{ColorModel::CMYK, false, SampleType::UInt8};
        // Paper white comes first, then each ink alone, then two mixtures. The order matters, as
        // the checks below address patch 0 at x = 4 and patch 1 at x = 12.
        Raster inks = patches<std::uint8_t>(cmyk8, {{0, 0, 0, 0},
                                                    {255, 0, 0, 0},
                                                    {0, 255, 0, 0},
                                                    {0, 0, 255, 0},
                                                    {0, 0, 0, 255},
                                                    {128, 64, 32, 16},
                                                    {40, 200, 90, 60}});
        formats::JpegOptions o;
        o.color_type = formats::JpegCompressionColorMode::Cmyk;
        // Highest quality keeps the coding error within the tolerance of 2 demanded of the stored
        // pixels below.
        o.quality = 100;
        o.cmyk_color_profile = cmyk;
        const auto file = dir / "cmyk.jpg";
        // Written to disk rather than kept in memory because ImageMagick has to read the very same
        // file.
        test::write_file(file, encoded(inks, o));

        auto stored = std::dynamic_pointer_cast<RasterImage>(load(file.string()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->pixels().format(), cmyk8);
        EXPECT_EQ(stored->metadata().icc_profile, cmyk);
        EXPECT_LE(patch_difference<std::uint8_t>(stored->pixels(), inks), 2);

        auto image = std::dynamic_pointer_cast<RasterImage>(load(file.string(), managed));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels().format(), (PixelFormat{ColorModel::RGB, false, SampleType::UInt8}));
        // The pixels are sRGB now; a press profile left on them would describe them wrongly and
        // invite a second conversion.
        EXPECT_TRUE(image->metadata().icc_profile.empty());
        // A conversion that could not be done would also return an image, so the absence of
        // warnings is part of the proof that it took place.
        EXPECT_TRUE(image->load_warnings().empty());
        Raster theirs = test::magick_decode(file, "rgb", 8, 0, srgb_args);
        EXPECT_LE(patch_difference<std::uint8_t>(image->pixels(), theirs), 3);
        // Paper white stays white, full cyan is far from the naive (0, 255, 255).
        EXPECT_GE(image->pixels().row(4)[4 * 3 + 0], 250);
        // Byte 12 * 3 + 1 is the green sample at x = 12, the middle of the full cyan patch.
        EXPECT_LT(image->pixels().row(4)[12 * 3 + 1], 200);
    }

    // A 16-bit RGBA PNG in the Adobe RGB (1998) space: alpha and 16 bits kept.
    {
        SCOPED_TRACE("a98 png");
        const PixelFormat rgba16 = PixelFormat::rgba16();
        // The alphas of 40000 and 20000 are neither opaque nor empty and are no multiples of 257,
        // so a detour through 8 bits would alter them.
        Raster colours = patches<std::uint16_t>(rgba16, {{65535, 0, 0, 65535},
                                                         {0, 65535, 0, 40000},
                                                         {0, 0, 65535, 65535},
                                                         {30000, 20000, 10000, 20000},
                                                         {65535, 65535, 65535, 65535},
                                                         {0, 0, 0, 65535}});
        formats::PngOptions o;
        o.bit_depth = 16;
        const auto plain = dir / "plain.png", file = dir / "a98.png";
        test::write_file(plain, encoded(colours, o));
        // An untagged image takes the first profile it is given as it is.
        ASSERT_EQ(test::magick(plain.string() + " -profile " +
                               (std::filesystem::path("/usr/share/color/icc/ghostscript") / "a98.icc").string() + " " +
                               file.string()),
                  0);

        auto stored = std::dynamic_pointer_cast<RasterImage>(load(file.string()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->metadata().icc_profile, a98);
        // PNG is lossless at 16 bits, so without conversion not one sample may differ.
        EXPECT_EQ(patch_difference<std::uint16_t>(stored->pixels(), colours), 0);

        auto image = std::dynamic_pointer_cast<RasterImage>(load(file.string(), managed));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels().format(), rgba16);
        EXPECT_TRUE(image->metadata().icc_profile.empty());
        Raster theirs = test::magick_decode(file, "rgba", 16, 0, srgb_args);
        // One step of 8 bits is 65535 / 255 = 257 steps of 16 bits, so this is the same tolerance
        // of 3 as for the JPEG, here 771.
        EXPECT_LE(patch_difference<std::uint16_t>(image->pixels(), theirs), 3 * 257);
        // Adobe RGB's green lies outside sRGB: the conversion changes it.
        EXPECT_GT(patch_difference<std::uint16_t>(image->pixels(), colours), 10 * 257);
    }
}

// A profile that does not describe the pixels (a grey one on RGB) leaves
// them as stored, says so, and the load still succeeds.
TEST(ImageLoad, AProfileThatCannotServeLeavesThePixelsWithAWarning) {
    const std::vector<std::uint8_t> gray = profile_file("sgray.icc");
    if (gray.empty()) GTEST_SKIP() << "Ghostscript's colour profiles are not installed";
    // The second entry is no profile at all: eight bytes fall far short of the 128-byte header of
    // an ICC file. Both kinds of failure must end the same way.
    std::vector<std::vector<std::uint8_t>> profiles = {gray, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.size());
        formats::JpegOptions o;
        o.rgb_color_profile = profile;
        // The encoder embeds the bytes as given, which is how an unusable profile gets into the
        // file.
        const std::vector<std::uint8_t> bytes = encoded(test::sample_image(16, 8, test::kRgb8), o);
        auto stored = std::dynamic_pointer_cast<RasterImage>(load_bytes(bytes));
        LoadOptions managed;
        managed.use_icc_profile_conversion = true;
        auto image = std::dynamic_pointer_cast<RasterImage>(load(std::make_shared<MemoryStream>(bytes), managed));
        ASSERT_TRUE(stored && image);
        // The pixels were not converted, so the profile stays with them.
        EXPECT_EQ(image->metadata().icc_profile, profile);
        // Compared with a plain load of the same bytes and not with the source raster, because
        // JPEG coding has already changed the samples.
        EXPECT_EQ(test::differing_samples(image->pixels(), stored->pixels()), 0u);
        // Must be fatal, since the next line reads the first warning.
        ASSERT_EQ(image->load_warnings().size(), 1u);
        EXPECT_NE(image->load_warnings()[0].find("colour profile"), std::string::npos);
    }
}

TEST(ImageLoad, RefusesWhatHasNoDecoderNamingTheFormat) {
    try {
        // A RIFF container with the WEBP tag and no picture data: enough for the format to be
        // recognised, so the message can name it.
        load_bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '});
        // Reached only if the load returns. An exception of another type is not caught below and
        // fails the test too.
        FAIL() << "no exception";
    } catch (const ImageLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("Webp"), std::string::npos) << e.what();
    }
    try {
        // Plain text matching no signature, which calls for the general message instead of a
        // format's name.
        load_bytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
        FAIL() << "no exception";
    } catch (const ImageLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("not a PSD, PSB or other image file"), std::string::npos) << e.what();
    }
    MemoryStream empty;
    EXPECT_FALSE(can_load(empty));
    MemoryStream png(encoded(test::sample_image(2, 2, PixelFormat::rgba8()), formats::PngOptions{}));
    EXPECT_TRUE(can_load(png));
    // Probing has to put the stream back, or a load right after it would begin in the middle of
    // the file.
    EXPECT_EQ(png.position(), 0);
}

TEST(ImageSave, WritesTheBoundsAndConvertsBetweenFormats) {
    Raster source = test::sample_image(40, 30, PixelFormat::rgba8());
    auto image = load_bytes(encoded(source, formats::PngOptions{}));
    MemoryStream out;
    // The rectangle is x, y, width, height: columns 5 to 14 and rows 6 to 12 of the 40 by 30
    // source.
    image->save(out, formats::TiffOptions{}, drawing::Rectangle(5, 6, 10, 7));
    auto part = load_bytes(out.take_bytes());
    EXPECT_EQ(part->file_format(), FileFormat::Tiff);
    ASSERT_EQ(part->width(), 10);
    ASSERT_EQ(part->height(), 7);
    Raster expected = rgba(source);
    const Raster& got = dynamic_cast<RasterImage&>(*part).pixels();
    // Row y of the part is row y + 6 of the source, starting 5 * 4 = 20 bytes in and running for
    // 40 bytes.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(0, std::memcmp(got.row(y), expected.row(y + 6) + 5 * 4, 10 * 4)) << "row " << y;
    // The empty rectangle stands for the whole image.
    MemoryStream whole;
    image->save(whole, formats::PngOptions{}, drawing::Rectangle());
    EXPECT_EQ(load_bytes(whole.take_bytes())->size(), image->size());
    for (drawing::Rectangle bad :
         {drawing::Rectangle(0, 0, 0, 5), drawing::Rectangle(35, 0, 10, 5), drawing::Rectangle(-1, 0, 5, 5)}) {
        // The three rectangles fail for different reasons: no width but a height, so it is not the
        // empty rectangle above; a right edge at 35 + 10 = 45, past 40; and a negative left edge.
        // Each must be refused before a byte reaches the target.
        MemoryStream target;
        EXPECT_THROW(image->save(target, formats::PngOptions{}, bad), ArgumentException);
        EXPECT_EQ(target.length(), 0);
    }
}

// What the image carries goes only where the format holds it: a source with
// a resolution and an XMP packet still saves as GIF, JPEG 2000 and BMP.
TEST(ImageSave, CarriesOverOnlyWhatTheFormatHolds) {
    formats::PngOptions png;
    png.resolution_settings = {300, 300};
    png.xmp_data = {'<', 'x', '/', '>'};
    // Saving and loading once makes the resolution and the packet part of the loaded image, as
    // opposed to options of the saves that follow.
    auto image = load_bytes(encoded(test::sample_image(8, 6, PixelFormat::rgba8()), png));
    const SaveOptions targets[] = {formats::GifOptions{}, formats::Jpeg2000Options{}, formats::BmpOptions{}};
    for (const SaveOptions& options : targets) {
        MemoryStream out;
        image->save(out, options);
        EXPECT_EQ(load_bytes(out.take_bytes())->size(), image->size()) << format_name(format_of(options));
    }
    // A resolution set in the options is a request, unlike one the image merely carries, and a
    // request the format cannot hold is refused instead of dropped.
    formats::GifOptions gif;
    gif.resolution_settings = {72, 72};
    MemoryStream refused;
    EXPECT_THROW(image->save(refused, gif), NotSupportedException);
}

// Ink pixels saved as a PSD of RGB are converted through their profile,
// which then describes them no more: it is not written with them.
TEST(ImageSave, InksSavedAsRgbLeaveTheirProfileBehind) {
    RasterImage image(test::smooth_image(16, 8, PixelFormat{ColorModel::CMYK, false, SampleType::UInt8}));
    const auto profile = color::default_cmyk_profile();
    // The raster was generated and not loaded, so its profile has to be attached by hand.
    image.edit_metadata().icc_profile.assign(profile.begin(), profile.end());
    MemoryStream out;
    image.save(out, PsdOptions{});
    // Opened as a document and not as an image, to see the colour mode and profile that the file
    // itself holds.
    const psd::Document back = psd::Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
    EXPECT_EQ(back.color_mode(), psd::ColorMode::RGB);
    EXPECT_TRUE(back.icc_profile().empty());
}

// A multi-page selection of a raster image: its one page, as often as
// asked, within the export area; other pages are refused.
TEST(ImageSave, MultiPageSelectionOfARasterImage) {
    auto image = load_bytes(encoded(test::sample_image(8, 6, PixelFormat::rgba8()), formats::PngOptions{}));
    formats::GifOptions gif;
    gif.multi_page = formats::MultiPageSelection{};
    gif.multi_page->mode = formats::MultiPageSelection::Mode::Pages;
    // Page indexes count from 0 and may repeat, so the same page gives two frames.
    gif.multi_page->pages = {0, 0};
    // Again x, y, width, height: columns 2 to 5 and rows 1 to 3 of the 8 by 6 page.
    gif.multi_page->export_area = {2, 1, 4, 3};
    MemoryStream out;
    image->save(out, gif);
    MemoryStream in(out.take_bytes());
    auto frames = formats::decode_gif(in);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].raster.width(), 4);
    EXPECT_EQ(frames[1].raster.height(), 3);
    // A raster image has page 0 alone, so index 1 is already out of range.
    gif.multi_page->pages = {1};
    MemoryStream refused;
    EXPECT_THROW(image->save(refused, gif), ArgumentOutOfRangeException);
    formats::PngOptions png;
    // A selection left at its defaults, with no pages and no area named, gives the whole picture.
    png.multi_page = formats::MultiPageSelection{};
    MemoryStream one;
    image->save(one, png);
    EXPECT_EQ(load_bytes(one.take_bytes())->size(), drawing::Size(8, 6));
}

TEST(ImageSave, AFailedSaveLeavesTheTargetAsItWas) {
    TempDir dir;
    auto path = (dir / "kept.png").string();
    test::write_file(path, {1, 2, 3});
    // The image comes from memory and has no tie to the path, whose three bytes stand in for a
    // file that must survive.
    auto image = load_bytes(encoded(test::sample_image(8, 8, PixelFormat::rgba8()), formats::PngOptions{}));
    formats::JpegOptions refused;
    refused.bits_per_channel = 12;  // the encoder refuses it
    EXPECT_ANY_THROW(image->save(path, SaveOptions(refused)));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    MemoryStream stream;
    // Leaves three bytes in the stream with the position behind them; a failed save must neither
    // append to them nor cut them.
    stream.write("abc", 3);
    EXPECT_ANY_THROW(image->save(stream, SaveOptions(refused)));
    EXPECT_EQ(stream.length(), 3);
    // Not overwriting an existing file is refused before anything is written.
    EXPECT_THROW(image->save(path, false), IOException);
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // With overwriting allowed the same call succeeds, which shows that the refusal above came
    // from the flag alone.
    image->save(path, true);
    EXPECT_EQ(load(path)->file_format(), FileFormat::Png);
}

TEST(ImageSave, SaveWithoutArgumentsWritesBackToTheContainer) {
    TempDir dir;
    auto path = (dir / "a.bmp").string();
    test::write_file(path, encoded(test::sample_image(6, 4, test::kRgb8), formats::BmpOptions{}));
    auto image = load(path);
    EXPECT_EQ(image->source_path(), path);
    // Changing the size makes the rewrite visible: an untouched file would still load, but with a
    // width of 6.
    image->resize(3, 2, imaging::ResizeType::NearestNeighbourResample);
    image->save();
    auto again = load(path);
    EXPECT_EQ(again->file_format(), FileFormat::Bmp);
    EXPECT_EQ(again->width(), 3);

    // A stream container is rewritten from its start and cut to the output.
    auto stream =
        std::make_shared<MemoryStream>(encoded(test::sample_image(50, 50, test::kRgb8), formats::BmpOptions{}));
    auto from_stream = load(stream);
    // The output is much shorter than the input: rows take 50 * 152 = 7600 bytes before and 5 * 16
    // = 80 after. Without the cut, the old tail would remain behind the new image.
    from_stream->resize(5, 5, imaging::ResizeType::NearestNeighbourResample);
    from_stream->save();
    // The save leaves the position elsewhere, so the stream is rewound before it is read again.
    stream->seek(0, SeekOrigin::Begin);
    auto back = load(stream);
    EXPECT_EQ(back->width(), 5);
    // Loading has read up to the end of the new image; equality means that nothing old follows it.
    EXPECT_EQ(stream->length(), stream->position());

    // A created image was loaded from nowhere, so there is no container to write back to.
    auto created = create(formats::PngOptions{}, 4, 4);
    EXPECT_THROW(created->save(), InvalidOperationException);
}

TEST(ImageCreate, MakesATransparentImageOfTheOptionsFormat) {
    auto image = create(formats::GifOptions{}, 7, 3);
    EXPECT_EQ(image->file_format(), FileFormat::Gif);
    EXPECT_EQ(image->size(), drawing::Size(7, 3));
    EXPECT_FLOAT_EQ(image->image_opacity(), 0.0f);
    EXPECT_THROW(create(formats::PngOptions{}, 0, 3), ArgumentOutOfRangeException);
    // 2^20 by 2^20 is 2^40 pixels. Each side is a valid number by itself, so this fails as a
    // creation and not as an argument out of range.
    EXPECT_THROW(create(formats::PngOptions{}, 1 << 20, 1 << 20), ImageCreateException);
}

TEST(RasterImage, EditsGoThroughTheStoreAndMarkTheImage) {
    auto image = create(formats::PngOptions{}, 4, 4);
    EXPECT_FALSE(image->pixels_modified());
    EXPECT_FALSE(image->modify_date(false));
    // Byte 3 of row 0 is the alpha of the top left pixel. Making that one pixel of 16 opaque gives
    // the opacity of 1/16 expected below.
    image->edit_pixels().row(0)[3] = 255;
    EXPECT_TRUE(image->pixels_modified());
    EXPECT_TRUE(image->modify_date(false));
    EXPECT_FLOAT_EQ(image->image_opacity(), 1.0f / 16);
    image->rotate_flip(imaging::RotateFlipType::Rotate90FlipNone);
    // A clockwise quarter turn takes the top left pixel to the top right, column 3, whose alpha is
    // byte 4 * 3 + 3 = 15.
    EXPECT_EQ(image->pixels().row(0)[4 * 3 + 3], 255);
    EXPECT_THROW(image->set_resolution(0, 72), ArgumentOutOfRangeException);
    image->set_resolution(300, 150);
    MemoryStream out;
    image->save(out, formats::PngOptions{});
    auto back = load_bytes(out.take_bytes());
    auto res = dynamic_cast<RasterImage&>(*back).resolution();
    // PNG stores whole pixels per metre, so the value returns rounded: 300 per inch is about 11811
    // per metre, which reads back as 299.9994.
    EXPECT_NEAR(res.horizontal_resolution, 300, 0.1);
    EXPECT_NEAR(res.vertical_resolution, 150, 0.1);
}

TEST(PixelStore, ComputesThePixelsOnceOnFirstUse) {
    int calls = 0;
    // The size and format are given up front, so the store can answer for them without running the
    // function. The lambda holds the counter by reference and must not outlive it.
    PixelStore store(3, 2, PixelFormat::rgba8(), [&] {
        ++calls;
        return Raster(3, 2, PixelFormat::rgba8());
    });
    EXPECT_FALSE(store.loaded());
    EXPECT_EQ(store.width(), 3);
    EXPECT_EQ(calls, 0);
    (void)store.get();
    (void)store.get();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(store.modified());
    // The function returns two rows where three were promised. That can only show when it runs, so
    // the constructor succeeds and the first get throws.
    PixelStore wrong(3, 3, PixelFormat::rgba8(), [] { return Raster(3, 2, PixelFormat::rgba8()); });
    EXPECT_THROW((void)wrong.get(), InvalidOperationException);
}

// A save in another mode or depth converts a copy of the document: what it
// writes does not hang on which planes the document had decoded, and the
// document keeps its own.
TEST(PsdImage, ASaveInAnotherModeOrDepthWritesTheSameWhateverWasDecoded) {
    const auto file = corpus() / "psdtools" / "adjustments" / "adjustment_nested_composition_4.psd";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    struct Case {
        psd::ColorMode mode;
        // Grey with 2 channels and CMYK with 5 ask for one more than the colours of the mode, RGB
        // with 3 for none.
        int depth, channels;
    };
    for (const Case& c :
         {Case{psd::ColorMode::RGB, 16, 3}, Case{psd::ColorMode::Grayscale, 16, 2}, Case{psd::ColorMode::CMYK, 8, 5}}) {
        SCOPED_TRACE(c.depth);
        PsdOptions o;
        o.color_mode = c.mode;
        o.channel_bits_count = c.depth;
        o.channels_count = c.channels;
        MemoryStream fresh, decoded;
        // A freshly loaded image saved at once, with no plane decoded by the test beforehand.
        load(file.string())->save(fresh, o);
        auto image = load(file.string());
        // The document belongs to the image, which must stay alive as long as this reference is
        // used.
        const psd::Document& doc = *dynamic_cast<PsdImage&>(*image).document();
        for (const psd::Layer& layer : doc.layers())
            for (const psd::Channel& ch : layer.channels()) ch.decode();
        image->save(decoded, o);
        EXPECT_EQ(fresh.take_bytes(), decoded.take_bytes());
        EXPECT_EQ(doc.depth(), 8);
        // The planes decoded above must still be there: the save may neither convert them nor drop
        // them.
        for (const psd::Layer& layer : doc.layers())
            for (const psd::Channel& ch : layer.channels()) EXPECT_TRUE(ch.decoded());
    }
}

// Saved in another depth, in every compression and version, the layers
// hold the planes of the document converted in place.
TEST(PsdImage, ASaveInAnotherDepthHoldsTheConvertedPlanesInEveryCompressionAndVersion) {
    for (const char* name : {"psdtools/adjustments/adjustment_nested_composition_4.psd", "agpsd/psb-test/src.psb"}) {
        const auto file = corpus() / name;
        // A skip leaves the whole test, not just this round of the loop.
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
        SCOPED_TRACE(name);
        // The reference result: this document is converted in place once, and each saved
        // combination is compared with it.
        psd::Document expected = psd::Document::open(file.string());
        ASSERT_EQ(expected.depth(), 8);
        ASSERT_FALSE(expected.layers().empty());
        // Mode and channel count are read before the conversion and passed on unchanged, so that
        // the depth is the only thing that differs.
        const psd::ColorMode mode = expected.color_mode();
        const int channels = expected.header().channels;
        convert(expected, ConvertTarget{mode, 16, channels, {}});
        for (const psd::Compression compression :
             {psd::Compression::Raw, psd::Compression::RLE, psd::Compression::Zip, psd::Compression::ZipPrediction})
            for (const psd::PsdVersion version : {psd::PsdVersion::Psd, psd::PsdVersion::Psb}) {
                // Packs two enum values into one number for the trace: compression value 3 with
                // version value 2 reads as 32.
                SCOPED_TRACE(static_cast<int>(compression) * 10 + static_cast<int>(version));
                PsdOptions o;
                o.color_mode = mode;
                o.channel_bits_count = 16;
                o.channels_count = channels;
                o.compression = compression;
                o.version = version;
                MemoryStream out;
                // Loaded anew for each combination, so no save can profit from planes an earlier
                // one decoded.
                load(file.string())->save(out, o);
                const psd::Document back = psd::Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
                EXPECT_EQ(back.depth(), 16);
                ASSERT_EQ(back.layers().size(), expected.layers().size());
                for (std::size_t i = 0; i < back.layers().size(); ++i) {
                    const auto& got = back.layers()[i].channels();
                    const auto& want = expected.layers()[i].channels();
                    ASSERT_EQ(got.size(), want.size()) << i;
                    for (std::size_t c = 0; c < got.size(); ++c) {
                        EXPECT_EQ(got[c].id(), want[c].id());
                        // Compares unpacked samples, which makes the result independent of the
                        // compression under test.
                        EXPECT_EQ(got[c].pixels(), want[c].pixels()) << "layer " << i << ", channel " << got[c].id();
                    }
                }
            }
    }
}

// Rows of 32-bit samples too long for the two-byte counts of a PSD are
// packed with the four-byte ones of the PSB that the options ask for.
TEST(PsdImage, ASaveInAnotherDepthAsPsbTakesRowsTooLongForPsd) {
    // At 32 bits a row takes 16400 * 4 = 65600 bytes, just above the 65535 that a two-byte count
    // can hold.
    const std::uint32_t width = 16400;
    auto doc = std::make_shared<psd::Document>(psd::Document::create(width, 2, psd::ColorMode::RGB, 8, 3));
    // The rectangle is given as top, left, bottom, right, so the height of 2 comes before the
    // width.
    psd::Layer& layer = doc->add_layer("noise", psd::Rect{0, 0, 2, static_cast<std::int32_t>(width)});
    std::uint32_t seed = 1;
    for (psd::Channel& c : layer.channels()) {
        std::vector<std::uint8_t> plane(c.format().plane_bytes());
        // A fixed seed gives the same noise on each run, and unsigned arithmetic wraps by
        // definition. Bits 16 to 23 are taken because the low bits of such a generator repeat
        // quickly. Noise offers the run-length packing few runs to shorten.
        for (std::uint8_t& v : plane) v = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        c.set_pixels(c.format(), std::move(plane));
    }
    PsdImage image(doc);
    PsdOptions o;
    o.color_mode = psd::ColorMode::RGB;
    o.channel_bits_count = 32;
    o.channels_count = 3;
    o.compression = psd::Compression::RLE;
    o.version = psd::PsdVersion::Psb;
    MemoryStream out;
    image.save(out, o);
    const psd::Document back = psd::Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
    EXPECT_EQ(back.header().version, psd::PsdVersion::Psb);
    EXPECT_EQ(back.depth(), 32);
    ASSERT_EQ(back.layers().size(), 1u);
    // Two rows of 16400 samples at 4 bytes each, 131200 bytes in all.
    EXPECT_EQ(back.layers()[0].channels()[0].pixels().size(), std::size_t(width) * 2 * 4);
}

// A document converted by a save in bands of rows (several bands here)
// holds, in every compression and version, the samples a conversion of
// each one gives: 8-bit grey v becomes 257 v, a layer's transparency too,
// and the merged image has none to matte.
TEST(PsdImage, ASaveInAnotherDepthConvertsEveryBandOfRows) {
    const int w = 4096, h = 2100;
    psd::Document made = psd::Document::create(w, h, psd::ColorMode::Grayscale, 8, 1);
    // Each row is the one above shifted by 3 in value (modulo 253), so a row written twice or in
    // the wrong neighbouring place shows up.
    auto grey = [](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3) % 253); };
    // The division and the remainder are added before the comparison. In rows with y % 5 = 0 the
    // columns 48 to 63 are fully transparent, with y % 5 = 3 the columns 0 to 15, and with y % 5 =
    // 4 none.
    auto alpha = [](int x, int y) { return static_cast<std::uint8_t>(x / 16 + y % 5 == 3 ? 0 : (x + y * 11) % 256); };
    auto plane = [&](auto sample) {
        std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = sample(x, y);
        return p;
    };
    // Width comes first here, whereas the layer's rectangle below ends with height and then width.
    const psd::PlaneFormat f{w, h, 8};
    made.merged_mutable()[0].set_pixels(f, plane(grey));
    psd::Layer& layer = made.add_layer("Layer 1", psd::Rect{0, 0, h, w});
    layer.set_channel(0, f, plane(grey));
    layer.set_channel(psd::channel_id::transparency, f, plane(alpha));
    // The document is serialised once, and each combination loads those bytes afresh, so the
    // conversions cannot influence each other.
    MemoryStream file;
    made.save(file);
    const std::vector<std::uint8_t> bytes = file.take_bytes();
    for (const psd::Compression compression : {psd::Compression::Raw, psd::Compression::RLE, psd::Compression::Zip})
        for (const psd::PsdVersion version : {psd::PsdVersion::Psd, psd::PsdVersion::Psb}) {
            SCOPED_TRACE(static_cast<int>(compression) * 10 + static_cast<int>(version));
            PsdOptions o;
            o.color_mode = psd::ColorMode::Grayscale;
            o.channel_bits_count = 16;
            o.channels_count = 1;
            o.compression = compression;
            o.version = version;
            MemoryStream out;
            load_bytes(bytes)->save(out, o);
            const psd::Document back = psd::Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
            ASSERT_EQ(back.depth(), 16);
            ASSERT_EQ(back.layers().size(), 1u);
            const psd::Channel* colour = back.layers()[0].channel(0);
            const psd::Channel* transparency = back.layers()[0].channel(psd::channel_id::transparency);
            ASSERT_TRUE(colour && transparency);
            // Pairs a plane with the function that made it. The two lambdas have different types,
            // but they capture nothing, so the unary plus below turns both into plain function
            // pointers of one type.
            struct Plane {
                const psd::Channel* channel;
                std::uint8_t (*sample)(int, int);
            };
            for (const Plane& p : {Plane{colour, +grey}, Plane{transparency, +alpha}, Plane{&back.merged()[0], +grey}}) {
                const std::vector<std::uint8_t>& got = p.channel->pixels();
                ASSERT_EQ(got.size(), static_cast<std::size_t>(w) * h * 2);
                // Mismatches are counted and checked once per plane; an expectation for each of
                // the 8.6 million samples would be slow and could flood the log.
                std::size_t wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        std::uint16_t v;
                        // Copied out because the plane is a vector of bytes: reading it through a
                        // 16-bit pointer would break the aliasing rules.
                        std::memcpy(&v, &got[(static_cast<std::size_t>(y) * w + x) * 2], 2);
                        // The comparison adds 0 or 1. Multiplying by 257 maps the full 8-bit range
                        // onto the 16-bit one: 200 becomes 51400 and 255 becomes 65535.
                        wrong += v != 257 * p.sample(x, y);
                    }
                EXPECT_EQ(wrong, 0u) << "channel " << p.channel->id();
            }
        }
}

// A document opens as its composite; unchanged, it saves as itself.
TEST(PsdImage, OpensAsItsCompositeAndSavesTheDocumentUnchanged) {
    auto dir = corpus() / "psdtools";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    // A small document with layers.
    std::filesystem::path file;
    // Takes the first match in whatever order the directory yields. The size is tested before the
    // document is opened, so large files are passed over without being parsed.
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".psd" && std::filesystem::file_size(e.path()) < 200000 &&
            !psd::Document::open(e.path().string()).layers().empty()) {
            file = e.path();
            break;
        }
    ASSERT_FALSE(file.empty());
    auto image = load(file.string());
    auto* psd = dynamic_cast<PsdImage*>(image.get());
    ASSERT_NE(psd, nullptr) << file;
    // Has to be checked before anything asks for pixels: opening alone must not have computed the
    // composite.
    EXPECT_FALSE(psd->is_cached());
    EXPECT_EQ(psd->width(), static_cast<int>(psd->document()->width()));
    MemoryStream out;
    image->save(out);
    EXPECT_EQ(out.bytes().size(), std::filesystem::file_size(file)) << file;
    // Byte for byte equal, so an unchanged document is not merely equivalent after a save.
    EXPECT_EQ(test::read_file(file), std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end()));
    MemoryStream png;
    image->save(png, formats::PngOptions{});
    auto flat = load_bytes(png.take_bytes());
    EXPECT_EQ(flat->size(), image->size());
    // Its layers follow a resize and a turn, and the composite follows them.
    const int layers = static_cast<int>(psd->document()->layers().size());
    // Kept from before the resize: a height of 30 becomes 60, and after the quarter turn 60 is the
    // width.
    const int height = image->height();
    image->resize(image->width() * 2, height * 2, imaging::ResizeType::NearestNeighbourResample);
    EXPECT_EQ(psd->document()->height(), static_cast<std::uint32_t>(height * 2));
    image->rotate_flip(imaging::RotateFlipType::Rotate90FlipNone);
    EXPECT_EQ(image->width(), height * 2);
    EXPECT_EQ(psd->pixels().width(), height * 2);
    EXPECT_EQ(static_cast<int>(psd->document()->layers().size()), layers);
    // Resizing and turning act on the document, from which the composite is derived, so they do
    // not count as edits of its pixels.
    EXPECT_FALSE(psd->pixels_modified());
    // Pixels edited through the composite alone would lose the layers.
    psd->edit_pixels();
    MemoryStream refused;
    EXPECT_THROW(image->save(refused), NotImplementedException);
    // The refusal has to come before any output, so the target stays empty.
    EXPECT_EQ(refused.length(), 0);
}

}  // namespace
}  // namespace vemora::engine::image

#include "vemora/engine/image/image.hpp"

#include "formats/tools.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vemora::engine::image {
namespace {

using test::TempDir;

std::vector<std::uint8_t> encoded(const Raster& raster, const SaveOptions& options) {
    RasterImage image(raster.width() ? Raster(raster) : raster, options);
    MemoryStream out;
    image.save(out, options);
    return out.take_bytes();
}

std::shared_ptr<Image> load_bytes(std::vector<std::uint8_t> bytes) {
    return load(std::make_shared<MemoryStream>(std::move(bytes)));
}

Raster rgba(const Raster& r) {
    return imaging::convert(r, PixelFormat::rgba8());
}

std::filesystem::path corpus() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env ? env : VEMORA_DEFAULT_CORPUS;
}

// Every format is recognised by its bytes, decoded to the same pixels, and
// written back in its own format by a save without options.
TEST(ImageLoad, DispatchesOnTheFirstBytesAndKeepsTheFormat) {
    Raster source = test::sample_image(23, 17, PixelFormat::rgba8());
    Raster opaque = test::sample_image(23, 17, test::kRgb8);
    struct Case {
        const char* name;
        SaveOptions options;
        const Raster& pixels;
        FileFormat format;
        bool lossless;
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
        auto* raster = dynamic_cast<RasterImage*>(image.get());
        ASSERT_NE(raster, nullptr);
        if (c.lossless) {
            EXPECT_EQ(test::differing_samples(rgba(raster->pixels()), rgba(c.pixels)), 0u);
        }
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

TEST(ImageLoad, RefusesWhatHasNoDecoderNamingTheFormat) {
    try {
        load_bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '});
        FAIL() << "no exception";
    } catch (const ImageLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("Webp"), std::string::npos) << e.what();
    }
    try {
        load_bytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
        FAIL() << "no exception";
    } catch (const ImageLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("Undefined"), std::string::npos) << e.what();
    }
    MemoryStream empty;
    EXPECT_FALSE(can_load(empty));
    MemoryStream png(encoded(test::sample_image(2, 2, PixelFormat::rgba8()), formats::PngOptions{}));
    EXPECT_TRUE(can_load(png));
    EXPECT_EQ(png.position(), 0);
}

TEST(ImageSave, WritesTheBoundsAndConvertsBetweenFormats) {
    Raster source = test::sample_image(40, 30, PixelFormat::rgba8());
    auto image = load_bytes(encoded(source, formats::PngOptions{}));
    MemoryStream out;
    image->save(out, formats::TiffOptions{}, drawing::Rectangle(5, 6, 10, 7));
    auto part = load_bytes(out.take_bytes());
    EXPECT_EQ(part->file_format(), FileFormat::Tiff);
    ASSERT_EQ(part->width(), 10);
    ASSERT_EQ(part->height(), 7);
    Raster expected = rgba(source);
    const Raster& got = dynamic_cast<RasterImage&>(*part).pixels();
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(0, std::memcmp(got.row(y), expected.row(y + 6) + 5 * 4, 10 * 4)) << "row " << y;
    // The empty rectangle stands for the whole image.
    MemoryStream whole;
    image->save(whole, formats::PngOptions{}, drawing::Rectangle());
    EXPECT_EQ(load_bytes(whole.take_bytes())->size(), image->size());
    for (drawing::Rectangle bad :
         {drawing::Rectangle(0, 0, 0, 5), drawing::Rectangle(35, 0, 10, 5), drawing::Rectangle(-1, 0, 5, 5)}) {
        MemoryStream target;
        EXPECT_THROW(image->save(target, formats::PngOptions{}, bad), ArgumentException);
        EXPECT_EQ(target.length(), 0);
    }
}

TEST(ImageSave, AFailedSaveLeavesTheTargetAsItWas) {
    TempDir dir;
    auto path = (dir / "kept.png").string();
    test::write_file(path, {1, 2, 3});
    auto image = load_bytes(encoded(test::sample_image(8, 8, PixelFormat::rgba8()), formats::PngOptions{}));
    formats::JpegOptions refused;
    refused.compression_type = formats::JpegCompressionMode::Lossless;  // the encoder refuses it
    EXPECT_ANY_THROW(image->save(path, SaveOptions(refused)));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    MemoryStream stream;
    stream.write("abc", 3);
    EXPECT_ANY_THROW(image->save(stream, SaveOptions(refused)));
    EXPECT_EQ(stream.length(), 3);
    // Not overwriting an existing file is refused before anything is written.
    EXPECT_THROW(image->save(path, false), IOException);
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    image->save(path, true);
    EXPECT_EQ(load(path)->file_format(), FileFormat::Png);
}

TEST(ImageSave, SaveWithoutArgumentsWritesBackToTheContainer) {
    TempDir dir;
    auto path = (dir / "a.bmp").string();
    test::write_file(path, encoded(test::sample_image(6, 4, test::kRgb8), formats::BmpOptions{}));
    auto image = load(path);
    EXPECT_EQ(image->source_path(), path);
    image->resize(3, 2, imaging::ResizeType::NearestNeighbourResample);
    image->save();
    auto again = load(path);
    EXPECT_EQ(again->file_format(), FileFormat::Bmp);
    EXPECT_EQ(again->width(), 3);

    // A stream container is rewritten from its start and cut to the output.
    auto stream =
        std::make_shared<MemoryStream>(encoded(test::sample_image(50, 50, test::kRgb8), formats::BmpOptions{}));
    auto from_stream = load(stream);
    from_stream->resize(5, 5, imaging::ResizeType::NearestNeighbourResample);
    from_stream->save();
    stream->seek(0, SeekOrigin::Begin);
    auto back = load(stream);
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(stream->length(), stream->position());

    auto created = create(formats::PngOptions{}, 4, 4);
    EXPECT_THROW(created->save(), InvalidOperationException);
}

TEST(ImageCreate, MakesATransparentImageOfTheOptionsFormat) {
    auto image = create(formats::GifOptions{}, 7, 3);
    EXPECT_EQ(image->file_format(), FileFormat::Gif);
    EXPECT_EQ(image->size(), drawing::Size(7, 3));
    EXPECT_FLOAT_EQ(image->image_opacity(), 0.0f);
    EXPECT_THROW(create(formats::PngOptions{}, 0, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(create(formats::PngOptions{}, 1 << 20, 1 << 20), ImageCreateException);
}

TEST(RasterImage, EditsGoThroughTheStoreAndMarkTheImage) {
    auto image = create(formats::PngOptions{}, 4, 4);
    EXPECT_FALSE(image->pixels_modified());
    EXPECT_FALSE(image->modify_date(false));
    image->edit_pixels().row(0)[3] = 255;
    EXPECT_TRUE(image->pixels_modified());
    EXPECT_TRUE(image->modify_date(false));
    EXPECT_FLOAT_EQ(image->image_opacity(), 1.0f / 16);
    image->rotate_flip(imaging::RotateFlipType::Rotate90FlipNone);
    EXPECT_EQ(image->pixels().row(0)[4 * 3 + 3], 255);
    EXPECT_THROW(image->set_resolution(0, 72), ArgumentOutOfRangeException);
    image->set_resolution(300, 150);
    MemoryStream out;
    image->save(out, formats::PngOptions{});
    auto back = load_bytes(out.take_bytes());
    auto res = dynamic_cast<RasterImage&>(*back).resolution();
    EXPECT_NEAR(res.horizontal_resolution, 300, 0.1);
    EXPECT_NEAR(res.vertical_resolution, 150, 0.1);
}

TEST(PixelStore, ComputesThePixelsOnceOnFirstUse) {
    int calls = 0;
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
    PixelStore wrong(3, 3, PixelFormat::rgba8(), [] { return Raster(3, 2, PixelFormat::rgba8()); });
    EXPECT_THROW((void)wrong.get(), InvalidOperationException);
}

// A document opens as its composite; unchanged, it saves as itself.
TEST(PsdImage, OpensAsItsCompositeAndSavesTheDocumentUnchanged) {
    auto dir = corpus() / "psdtools";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    // A small document with layers.
    std::filesystem::path file;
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
    EXPECT_FALSE(psd->is_cached());
    EXPECT_EQ(psd->width(), static_cast<int>(psd->document()->width()));
    MemoryStream out;
    image->save(out);
    EXPECT_EQ(out.bytes().size(), std::filesystem::file_size(file)) << file;
    EXPECT_EQ(test::read_file(file), std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end()));
    MemoryStream png;
    image->save(png, formats::PngOptions{});
    auto flat = load_bytes(png.take_bytes());
    EXPECT_EQ(flat->size(), image->size());
    // Its layers would not follow a resize, so it is refused, not flattened.
    EXPECT_THROW(image->resize(2, 2, imaging::ResizeType::NearestNeighbourResample), NotImplementedException);
    EXPECT_THROW(image->rotate_flip(imaging::RotateFlipType::Rotate90FlipNone), NotImplementedException);
    psd->edit_pixels();
    MemoryStream refused;
    EXPECT_THROW(image->save(refused), NotImplementedException);
    EXPECT_EQ(refused.length(), 0);
}

}  // namespace
}  // namespace vemora::engine::image

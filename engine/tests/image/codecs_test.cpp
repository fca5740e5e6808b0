// The engine's codecs in the registries: which plug-ins exist, that load,
// save and create find theirs there, and what the plug-ins do themselves.
#include "vemora/engine/image/codecs.hpp"

#include "formats/tools.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <gtest/gtest.h>

#include "core/temp_files.hpp"

#include <algorithm>
#include <fstream>
#include <functional>

namespace vemora::engine::image {
namespace {

// Puts a registry back as it was when the test began.
template <class Registry>
class Restore {
public:
    // Copies the references and not just the list, so descriptors that a test removes can be added
    // back.
    explicit Restore(Registry& registry) : registry_(registry), saved_(registry.descriptors()) {}
    // Empties the registry before refilling it: adding the saved ones to what is left could change
    // their order, and the order decides which descriptor is found first.
    ~Restore() {
        for (const auto& d : registry_.descriptors()) registry_.remove(d.get());
        for (const auto& d : saved_) registry_.add(d);
    }

private:
    Registry& registry_;
    std::vector<typename Registry::Ref> saved_;
};

// Lists type names in registry order, so a comparison with a fixed list checks the order as well
// as the members.
template <class Registry>
std::vector<std::string> names(const Registry& registry) {
    std::vector<std::string> out;
    for (const auto& d : registry.descriptors()) out.push_back(d->type_name());
    return out;
}

// The image takes its pixels by move, hence the explicit copy, which leaves the caller's raster
// usable for the next case. The options serve both as the image's own and as those of the save.
std::vector<std::uint8_t> encoded(const Raster& raster, const SaveOptions& options) {
    RasterImage image{Raster(raster), options};
    MemoryStream out;
    image.save(out, options);
    return out.take_bytes();
}

std::shared_ptr<MemoryStream> stream_of(std::vector<std::uint8_t> bytes) {
    return std::make_shared<MemoryStream>(std::move(bytes), false);
}

// The cast throws if load returned another kind of image. The result refers into the image, so the
// image has to outlive its use; a temporary lasts to the end of the full expression.
const Raster& rgba_of(const Image& image) {
    return dynamic_cast<const RasterImage&>(image).pixels();
}

TEST(EngineCodecs, EveryFormatHasItsPlugIns) {
    EXPECT_EQ(
        names(image_loaders()),
        (std::vector<std::string>{"PsdImageLoaderDescriptor", "PngImageLoaderDescriptor", "JpegImageLoaderDescriptor",
                                  "TiffImageLoaderDescriptor", "BmpImageLoaderDescriptor", "GifImageLoaderDescriptor",
                                  "Jpeg2000ImageLoaderDescriptor", "AiImageLoaderDescriptor"}));
    EXPECT_EQ(names(image_exporters()),
              (std::vector<std::string>{"PsdImageExporterDescriptor", "PngImageExporterDescriptor",
                                        "JpegImageExporterDescriptor", "TiffImageExporterDescriptor",
                                        "BmpImageExporterDescriptor", "GifImageExporterDescriptor",
                                        "Jpeg2000ImageExporterDescriptor", "PdfImageExporterDescriptor"}));
    EXPECT_EQ(names(image_creators()),
              (std::vector<std::string>{"PsdImageCreatorDescriptor", "PngImageCreatorDescriptor",
                                        "JpegImageCreatorDescriptor", "TiffImageCreatorDescriptor",
                                        "BmpImageCreatorDescriptor", "GifImageCreatorDescriptor",
                                        "Jpeg2000ImageCreatorDescriptor"}));
    // BMP 2, GIF 4, JPEG 8, PNG 16, TIFF 32, PSD 64, JPEG 2000 512, AI
    // 4194304 (read only); PDF writes as Custom (1).
    EXPECT_EQ(static_cast<std::uint64_t>(image_loaders().formats()), 638u + 4194304u);
    // 2 + 4 + 8 + 16 + 32 + 64 + 512 = 638, and the exporters add 1 for Custom. Creators have
    // neither Custom nor AI.
    EXPECT_EQ(static_cast<std::uint64_t>(image_exporters().formats()), 639u);
    EXPECT_EQ(static_cast<std::uint64_t>(image_creators().formats()), 638u);
    // The lookup goes by the last part of a dotted name, so the qualifiers in front need not
    // match.
    EXPECT_EQ(image_loaders().by_type_name("Vemora.PSD.Somewhere.GifImageLoaderDescriptor")->supported_format(),
              FileFormat::Gif);
    EXPECT_EQ(image_exporters().by_format(FileFormat::Custom)->type_name(), "PdfImageExporterDescriptor");
}

// The options, pixels and format of each case, for the tables below.
struct FormatCase {
    const char* name;
    SaveOptions options;
    FileFormat format;
};

// PDF is left out because it has an exporter but no loader or creator; the test below handles it
// on its own.
std::vector<FormatCase> format_cases() {
    return {{"psd", PsdOptions{}, FileFormat::Psd},
            {"png", formats::PngOptions{}, FileFormat::Png},
            {"jpeg", formats::JpegOptions{}, FileFormat::Jpeg},
            {"tiff", formats::TiffOptions{}, FileFormat::Tiff},
            {"bmp", formats::BmpOptions{}, FileFormat::Bmp},
            {"gif", formats::GifOptions{}, FileFormat::Gif},
            {"jpeg2000", formats::Jpeg2000Options{}, FileFormat::Jpeg2000}};
}

TEST(EngineCodecs, TheFirstSupportingDescriptorIsTheFormatsOwn) {
    Raster pixels = test::sample_image(9, 7, test::kRgb8);
    for (const FormatCase& c : format_cases()) {
        SCOPED_TRACE(c.name);
        auto bytes = stream_of(encoded(pixels, c.options));
        // The lookup reads from the current position, so the stream is put at its start
        // explicitly.
        bytes->seek(0, SeekOrigin::Begin);
        auto loader = find_loader(*bytes, nullptr);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->supported_format(), c.format);
        // Looking for a loader must not consume anything, since the image is read afterwards from
        // the same position.
        EXPECT_EQ(bytes->position(), 0);

        RasterImage image{Raster(pixels), c.options};
        auto exporter = find_exporter(&image, &c.options);
        ASSERT_NE(exporter, nullptr);
        EXPECT_EQ(exporter->supported_format(), c.format);
        EXPECT_EQ(find_creator(&c.options)->supported_format(), c.format);
    }
    // Bytes that no loader knows give null rather than an exception; turning that into an error is
    // left to load.
    MemoryStream nothing(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}, false);
    EXPECT_EQ(find_loader(nothing, nullptr), nullptr);
    EXPECT_EQ(find_creator(nullptr), nullptr);
    // PDF options find an exporter and no creator, which shows that the two registries are asked
    // separately.
    SaveOptions pdf = formats::PdfOptions{};
    EXPECT_EQ(find_creator(&pdf), nullptr);
    RasterImage image{Raster(pixels), pdf};
    EXPECT_EQ(find_exporter(&image, &pdf)->type_name(), "PdfImageExporterDescriptor");
    // An exporter needs both an image and options; with either one missing the answer is null.
    EXPECT_EQ(find_exporter(nullptr, &pdf), nullptr);
    EXPECT_EQ(find_exporter(&image, nullptr), nullptr);
}

TEST(EngineCodecs, LoadSaveAndCreateUseOnlyWhatIsRegistered) {
    Raster pixels = test::sample_image(5, 4, PixelFormat::rgba8());
    std::vector<std::uint8_t> png = encoded(pixels, formats::PngOptions{});
    {
        // Each block has its own guard, so one registry is whole again before the next one is
        // changed.
        Restore loaders(image_loaders());
        // Held in a variable because it is added back further down, after the registry has let go
        // of it.
        auto descriptor = image_loaders().by_format(FileFormat::Png);
        ASSERT_TRUE(image_loaders().remove(descriptor.get()));
        EXPECT_EQ(image_loaders().formats(), static_cast<FileFormat>(638 + 4194304 - 16));
        // The message still names Png: the format is recognised even while its loader is missing,
        // so the error can say what the file is.
        try {
            load(stream_of(png));
            ADD_FAILURE() << "loaded without a PNG loader";
        } catch (const ImageLoadException& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open an image of the format Png: there is no decoder for it.");
        }
        MemoryStream head(std::vector<std::uint8_t>(png), false);
        EXPECT_FALSE(can_load(head));
        // Added again, the PNG loader need not be in its old place; the guard brings back the
        // first order when the block ends.
        image_loaders().add(descriptor);
        // Asks the same stream a second time, so the first, unsuccessful question must have left
        // it readable from where it was.
        EXPECT_TRUE(can_load(head));
        EXPECT_TRUE(std::ranges::equal(rgba_of(*load(stream_of(png))).bytes(), pixels.bytes()));
    }
    auto created = create(formats::PngOptions{}, 3, 2);
    {
        Restore exporters(image_exporters());
        ASSERT_TRUE(image_exporters().remove(image_exporters().by_format(FileFormat::Png).get()));
        MemoryStream out;
        EXPECT_THROW(created->save(out, formats::PngOptions{}), ImageSaveException);
        // The missing exporter has to be noticed before the first byte is written, which also lets
        // the BMP save below use the same stream.
        EXPECT_EQ(out.length(), 0);
        EXPECT_NO_THROW(created->save(out, formats::BmpOptions{}));
    }
    {
        Restore creators(image_creators());
        ASSERT_TRUE(image_creators().remove(image_creators().by_format(FileFormat::Png).get()));
        EXPECT_THROW(create(formats::PngOptions{}, 3, 2), ImageCreateException);
        EXPECT_NO_THROW(create(formats::TiffOptions{}, 3, 2));
    }
    // Restored: everything works again, in the first order.
    MemoryStream out;
    created->save(out, formats::PngOptions{});
    EXPECT_GT(out.length(), 0);
    EXPECT_EQ(names(image_loaders()).front(), "PsdImageLoaderDescriptor");
    // Eight names, as at the start: restoring must neither lose a descriptor nor add one twice.
    EXPECT_EQ(names(image_loaders()).size(), 8u);
}

// What no loader recognises is refused with what it is: an empty source, a
// stream left at its end, one of no known format, or a document cut short,
// named by its path when it came from a file.
TEST(EngineCodecs, WhatNoFormatRecognisesIsRefusedPlainly) {
    const std::string text = "not a document";
    const std::vector<std::uint8_t> plain(text.begin(), text.end());
    const auto dir = test_files::temp_dir("vemora-codecs-test-");
    // Both names end in .psd, so the refusal has to come from the contents and not from the
    // extension.
    const std::string empty_file = (dir / "empty.psd").string(), plain_file = (dir / "notes.psd").string();
    { std::ofstream(empty_file, std::ios::binary); }
    { std::ofstream(plain_file, std::ios::binary) << text; }
    // A PSD header whose colour mode data section claims more than follows.
    const std::string cut_file = (dir / "cut.psd").string();
    {
        // 26 bytes of header are followed by a four-byte length, 0 0 1 0, which is 256 in
        // big-endian order, and then the file ends.
        const unsigned char header[] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0,
                                        0, 4, 0, 0, 0, 4, 0, 8, 0, 3, 0, 0, 1, 0};
        std::ofstream(cut_file, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The text has 14 characters, which is the position named in the third message. The last case
    // fixes only the start of its message, because the reader adds its own finding.
    const struct {
        std::function<void()> call;
        std::string message;
        bool leads = false;  // the message leads what the reader found
    } cases[] = {
        {[&] { load(stream_of(plain)); },
         "Cannot open the stream: it is not a PSD, PSB or other image file the library reads."},
        {[&] { load(stream_of({})); }, "Cannot open the stream: it is empty."},
        {[&] {
             // The state of a stream just written to: the bytes are there, but loading starts at
             // the current position, behind them.
             auto written = stream_of(plain);
             written->seek(0, SeekOrigin::End);
             load(written);
         },
         "Cannot open the stream: it holds no bytes after its position 14, where an image is read from."},
        {[&] { load(plain_file); },
         "Cannot open '" + plain_file + "': it is not a PSD, PSB or other image file the library reads."},
        {[&] { load(empty_file); }, "Cannot open '" + empty_file + "': it is empty."},
        {[&] { load(cut_file); }, "Cannot open '" + cut_file + "'. ", true},
    };
    for (const auto& [call, message, leads] : cases) {
        try {
            call();
            // Reached only if the call did not throw; without it a successful load would pass
            // unnoticed.
            ADD_FAILURE() << "loaded: " << message;
        } catch (const ImageLoadException& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The size check then demands that some detail follows.
            if (leads)
                EXPECT_TRUE(what.rfind(message, 0) == 0 && what.size() > message.size()) << what;
            else
                EXPECT_EQ(what, message);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(EngineCodecs, ARegisteredDescriptorComesFirstWhenAskedTo) {
    // A second loader of PNG registered first takes PNG streams over.
    class CountingPng final : public ImageLoaderDescriptor {
    public:
        // Wraps the engine's PNG descriptor and hands the work on to it, so images load as usual
        // and only the choice of descriptor can be observed.
        explicit CountingPng(std::shared_ptr<const ImageLoaderDescriptor> inner) : inner_(std::move(inner)) {}
        FileFormat supported_format() const override { return FileFormat::Png; }
        const std::string& type_name() const override { return name_; }
        bool can_load(Stream& s, const LoadOptions* o) const override { return inner_->can_load(s, o); }
        // Counts here and not in can_load: being asked about a stream does not mean being chosen
        // for it.
        std::shared_ptr<ImageLoader> create_instance() const override {
            ++made;
            return inner_->create_instance();
        }
        // Mutable because create_instance is const.
        mutable int made = 0;

    private:
        std::shared_ptr<const ImageLoaderDescriptor> inner_;
        std::string name_ = "CountingPngLoaderDescriptor";
    };
    // Without the guard the extra descriptor would stay in the shared registry and change the
    // names and order other tests expect.
    Restore loaders(image_loaders());
    auto counting = std::make_shared<CountingPng>(image_loaders().by_format(FileFormat::Png));
    // add puts it behind the engine's own PNG loader, which therefore still wins.
    image_loaders().add(counting);
    auto png = encoded(test::sample_image(2, 2, test::kRgb8), formats::PngOptions{});
    load(stream_of(png));
    EXPECT_EQ(counting->made, 0);  // the engine's own comes first
    // It now precedes the engine's loader, and the next PNG stream creates exactly one instance
    // through it.
    image_loaders().add_first(counting);
    load(stream_of(png));
    EXPECT_EQ(counting->made, 1);
}

TEST(EngineCodecs, PlugInsDoWhatLoadSaveAndCreateDo) {
    Raster pixels = test::sample_image(11, 6, PixelFormat::rgba8());
    std::vector<std::uint8_t> png = encoded(pixels, formats::PngOptions{});

    // A loader loads what load() loads, keeping the container it was given.
    auto container = stream_of(png);
    auto image = image_loaders().by_format(FileFormat::Png)->create_instance()->load(container, {});
    // Compares the pointers: the image keeps the very stream it was given, not a copy.
    EXPECT_EQ(image->container(), container);
    EXPECT_EQ(image->file_format(), FileFormat::Png);
    auto expected = load(stream_of(png));
    EXPECT_TRUE(std::ranges::equal(rgba_of(*image).bytes(), rgba_of(*expected).bytes()));
    // ... with its own decoder only.
    auto bmp_loader = image_loaders().by_format(FileFormat::Bmp)->create_instance();
    // A single loader does not search the registry for one that fits, so PNG data fails here
    // although load() would accept it.
    EXPECT_THROW(bmp_loader->load(stream_of(png), {}), Exception);
    EXPECT_THROW(bmp_loader->load(nullptr, {}), ArgumentNullException);

    // An exporter writes what save() writes, and refuses other formats.
    auto exporter = image_exporters().by_format(FileFormat::Bmp)->create_instance();
    MemoryStream by_plugin, by_save;
    // The rectangle lies inside the 11 by 6 image, and both routes must give the same bytes for
    // the same part.
    exporter->export_image(*image, by_plugin, formats::BmpOptions{}, drawing::Rectangle(1, 1, 4, 3));
    image->save(by_save, formats::BmpOptions{}, drawing::Rectangle(1, 1, 4, 3));
    EXPECT_TRUE(std::ranges::equal(by_plugin.bytes(), by_save.bytes()));
    EXPECT_GT(by_plugin.length(), 0);
    // Starts with three bytes and the position at the end, so that anything a refused export wrote
    // would show up in the length.
    MemoryStream untouched(std::vector<std::uint8_t>{1, 2, 3});
    untouched.seek(0, SeekOrigin::End);
    EXPECT_THROW(exporter->export_image(*image, untouched, formats::PngOptions{}, std::nullopt), ArgumentException);
    // Starting at 8 with a width of 4, the rectangle would end at 12, beyond the image's width of
    // 11.
    EXPECT_THROW(exporter->export_image(*image, untouched, formats::BmpOptions{}, drawing::Rectangle(8, 0, 4, 4)),
                 ArgumentOutOfRangeException);
    EXPECT_EQ(untouched.length(), 3);  // a failed export leaves the stream as it was

    // A creator makes a blank image bound to its container; save() then
    // writes there.
    auto target = std::make_shared<MemoryStream>();
    auto creator = image_creators().by_format(FileFormat::Gif)->create_instance();
    auto blank = creator->create(target, formats::GifOptions{}, 4, 3);
    EXPECT_EQ(blank->container(), target);
    EXPECT_EQ(blank->width(), 4);
    EXPECT_EQ(blank->file_format(), FileFormat::Gif);
    // Called without a stream or options, it writes to the container in the format the image was
    // created with. That leaves the position after the data, hence the seek before detect.
    blank->save();
    target->seek(0, SeekOrigin::Begin);
    EXPECT_EQ(detect(*target), FileFormat::Gif);
    // The creator accepts options of its own format only, and a width of zero is refused as out of
    // range.
    EXPECT_THROW(creator->create(target, formats::PngOptions{}, 4, 3), ArgumentException);
    EXPECT_THROW(creator->create(target, formats::GifOptions{}, 0, 3), ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace vemora::engine::image

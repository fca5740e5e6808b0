// The raw-data settings and pixel models, and interop objects serving the
// engine as palettes, converters and partial loaders.
#include "api/image/engine_adapters.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/image/pixels_data_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/raw_data_settings_model.hpp"
#include "models_fixture.hpp"
#include "vemora/engine/imaging/raw_data.hpp"

#include <cstring>

namespace vemora::interop::tests {
namespace {

namespace ei = vemora::engine::imaging;

// Type keys are matched as text at run time: a mistyped one compiles and fails only when a test
// resolves a member with it.
constexpr const char* kRawDataSettings = "WrpNs_Vemora.WrpNs_PSD.WrpCs_RawDataS_78DD74E5";
constexpr const char* kPixelsData = "WrpNs_Vemora.WrpNs_PSD.WrpCs_PixelsDa_FA8072FA";

// The four test classes below return this one record from type() by reference, so it has to live
// at namespace scope. What sets them apart for the code under test is the interfaces they
// implement.
const TypeInfo kTestObjects{"Tests.PixelObjects", TypeInfo::Kind::Class, &kObjectType, {}};

// A palette that is no ColorPalette: two entries, black and white.
class TwoEntries final : public Object, public api::IColorPalette {
public:
    const TypeInfo& type() const override { return kTestObjects; }
    int32_t get_EntriesCount() override { return 2; }
    std::shared_ptr<Array<int32_t>> get_Argb32Entries() override {
        // -1 is 0xFFFFFFFF, opaque white; black stands at index 0, matching the indices returned
        // by the nearest-colour member below.
        return std::make_shared<Array<int32_t>>(std::vector<int32_t>{static_cast<int32_t>(0xFF000000u), -1});
    }
    int32_t call_000_GetNearestColorIndex(int32_t argb) override {
        // The unsigned copy keeps the shifts free of sign extension.
        const auto v = static_cast<uint32_t>(argb);
        // Shifts bind tighter than &, so each term is one channel. The limit is 381: the first
        // pixel of two_pixels() sums to 60 and gives 0, the second to 750 and gives 1.
        return ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) > 3 * 127 ? 1 : 0;
    }
};

// Writes every pixel's alpha, counting its calls.
class AlphaOnly final : public Object, public api::IColorConverter {
public:
    const TypeInfo& type() const override { return kTestObjects; }
    int32_t call_000_Convert(const std::shared_ptr<api::PixelDataFormat>& source_format, const Bytes& data,
                             int32_t offset, int32_t, int32_t samples_count, int32_t,
                             const std::shared_ptr<api::PixelDataFormat>& dest_format, const Buffer& output_data,
                             int32_t output_offset) override {
        // Counting the calls lets the test tell one call for a whole line from one call per pixel.
        ++calls;
        // A failed expectation in here is recorded against the running test, though the engine
        // makes the call.
        EXPECT_EQ(source_format->object->caption(), "Rgba 32 bpp");
        EXPECT_EQ(dest_format->object->caption(), "Grayscale");
        // The range is checked before the loop writes through the raw pointer, because the loop
        // itself has no bounds check.
        output_data.check_range(output_offset, samples_count);
        // The source has four bytes a pixel with alpha last, so sample i is read at offset + 4 * i
        // + 3 and written as one byte. For two_pixels() that picks bytes 3 and 7, which are 40 and
        // 200.
        for (int32_t i = 0; i < samples_count; ++i) output_data.data[output_offset + i] = data.data[offset + 4 * i + 3];
        return samples_count;
    }
    int calls = 0;
};

// Keeps a text form of each band with its corners and appends the band's bytes, so a test can
// compare the order, the geometry and the content after loading.
class Collect final : public Object, public api::IPartialRawDataLoader {
public:
    const TypeInfo& type() const override { return kTestObjects; }
    void call_000_Process(const api::Rectangle& rectangle, const Bytes& data, const api::Point& start,
                          const api::Point& end) override {
        parts.push_back(rectangle.value.to_string() + " " + start.value.to_string() + " " + end.value.to_string());
        // Bytes is a pointer and a length, so the content is copied out before the call returns.
        bytes.insert(bytes.end(), data.data, data.data + data.length);
    }
    std::vector<std::string> parts;
    std::vector<uint8_t> bytes;
};

// One dark and one bright pixel with different alphas, so thresholding, channel order and alpha
// handling give distinguishable results.
engine::Raster two_pixels() {
    engine::Raster r(2, 1, engine::PixelFormat::rgba8());
    const uint8_t samples[] = {10, 20, 30, 40, 250, 250, 250, 200};
    // The eight bytes fill the single row exactly: two pixels of four bytes.
    std::memcpy(r.row(0), samples, sizeof samples);
    return r;
}

// The settings are changed step by step through delegates and then handed to the engine directly,
// so later steps build on what earlier ones left in the object.
TEST_F(InteropModels, RawDataSettingsServeTheEngineWithAnyImplementation) {
    Handle settings(delegate<void*()>(kRawDataSettings, "ctor_000_RawDataSettings")());
    ASSERT_TRUE(settings) << error().message;
    // A reference into the object behind the handle, so what the delegates set afterwards is
    // visible in model.settings.
    auto& model = settings.as<api::RawDataSettings>();
    const ei::PixelColors colors;

    // A palette of another class is read through its members.
    Handle format(make_handle(std::make_shared<api::PixelDataFormat>(d::PixelDataFormat::rgb_indexed_1_bpp())));
    delegate<void(void*, void*)>(kRawDataSettings, "set_PixelDataFormat")(settings.get(), format.get());
    Handle palette(make_handle(std::make_shared<TwoEntries>()));
    delegate<void(void*, const VariantArg*)>(kRawDataSettings, "set_ColorPalette")(settings.get(), palette.arg());
    delegate<void(void*, int32_t)>(kRawDataSettings, "set_DitheringMethod")(settings.get(), 1);
    // The setters return nothing, so the absence of a report is the only sign that they succeeded.
    EXPECT_EQ(error().type, "<none>");
    // One bit per pixel, the first in the top bit: the dark pixel maps to 0 and the bright one to
    // 1, giving 01000000, or 0x40.
    EXPECT_EQ(ei::load_raw(two_pixels(), d::Rectangle(0, 0, 2, 1), model.settings, colors),
              (std::vector<uint8_t>{0x40}));
    PyObjectOutArg out{};
    delegate<void(void*, PyObjectOutArg*)>(kRawDataSettings, "get_ColorPalette")(settings.get(), &out);
    Handle back(out.handle);
    // The same object has to come back, not a ColorPalette made from its entries.
    EXPECT_EQ(&back.as<TwoEntries>(), &palette.as<TwoEntries>());

    // The custom method hands the lines to the converter.
    auto converter = std::make_shared<AlphaOnly>();
    // The test keeps its own shared pointer beside the handle so that it can read the call count
    // later.
    Handle converter_handle(make_handle(converter));
    Handle gray(make_handle(std::make_shared<api::PixelDataFormat>(d::PixelDataFormat::grayscale())));
    delegate<void(void*, void*)>(kRawDataSettings, "set_PixelDataFormat")(settings.get(), gray.get());
    delegate<void(void*, const VariantArg*)>(kRawDataSettings, "set_CustomColorConverter")(settings.get(),
                                                                                           converter_handle.arg());
    // Method 2 brings in the converter set just above. The format was changed to grayscale first,
    // since AlphaOnly expects that caption for its destination.
    delegate<void(void*, int32_t)>(kRawDataSettings, "set_DitheringMethod")(settings.get(), 2);
    EXPECT_EQ(ei::load_raw(two_pixels(), d::Rectangle(0, 0, 2, 1), model.settings, colors),
              (std::vector<uint8_t>{40, 200}));
    // Both pixels lie on one line and are converted in a single call.
    EXPECT_EQ(converter->calls, 1);

    // A partial raw loader receives the bands with their corners.
    auto loader = std::make_shared<Collect>();
    api::RawLoaderAdapter adapter(loader);
    // The area covers just the second pixel. The end corner is exclusive, so a 1x1 band at (1, 0)
    // ends at (2, 1). The settings still carry the alpha converter, which is why the only byte
    // received is 200.
    ei::load_partial_raw(two_pixels(), d::Rectangle(1, 0, 1, 1), model.settings, colors, adapter.get());
    EXPECT_EQ(loader->parts, (std::vector<std::string>{"{X=1,Y=0,Width=1,Height=1} {X=1,Y=0} {X=2,Y=1}"}));
    EXPECT_EQ(loader->bytes, (std::vector<uint8_t>{200}));
    // An adapter around no loader must give the engine a null pointer, not an object that would
    // call through nothing.
    api::RawLoaderAdapter none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
}

TEST_F(InteropModels, PixelsDataHoldsPixelsAndBounds) {
    Handle pixels = array_of(std::vector<int32_t>{1, 2, 3});
    api::Rectangle bounds(d::Rectangle(1, 2, 3, 1));
    Handle bounds_handle(make_handle(std::make_shared<api::Rectangle>(bounds)));
    // Both arguments travel as records: the pixels as an array and the bounds as a value type.
    Handle data(delegate<void*(const VariantArg*, const VariantArg*)>(kPixelsData, "ctor_001_PixelsData")(
        pixels.arg(), bounds_handle.arg()));
    ASSERT_TRUE(data) << error().message;
    Handle got(delegate<void*(void*)>(kPixelsData, "get_Pixels")(data.get()));
    EXPECT_EQ(items_of<int32_t>(got), (std::vector<int32_t>{1, 2, 3}));
    Handle box(delegate<void*(void*)>(kPixelsData, "get_Bounds")(data.get()));
    EXPECT_EQ(box.as<api::Rectangle>().value, d::Rectangle(1, 2, 3, 1));
}

}  // namespace
}  // namespace vemora::interop::tests

namespace vemora::interop::tests {
namespace {

constexpr const char* kRasterImage = "WrpNs_Vemora.WrpNs_PSD.WrpCs_RasterIm_6DBBFC8E";
constexpr const char* kIRasterImageArgb32PixelLoader = "WrpNs_Vemora.WrpNs_PSD.WrpCs_IRasterI_8257AC02";

// Loaders of every kind, recording what they are given.
class Recorder final : public Object,
                       public api::IPartialArgb32PixelLoader,
                       public api::IPartialPixelLoader,
                       public api::IPartialRawDataLoader {
public:
    const TypeInfo& type() const override { return kTestObjects; }
    // The three overloads differ in the type of their pixel argument, so `parts` counts the calls
    // of all three while the content goes to the list that suits it.
    void call_000_Process(const api::Rectangle& rectangle, const std::shared_ptr<Array<int32_t>>& pixels,
                          const api::Point&, const api::Point&) override {
        parts.push_back(rectangle.value.to_string());
        argb.insert(argb.end(), pixels->items.begin(), pixels->items.end());
    }
    void call_000_Process(const api::Rectangle& rectangle, const std::shared_ptr<Array<api::Color>>& pixels,
                          const api::Point&, const api::Point&) override {
        parts.push_back(rectangle.value.to_string());
        // Colours are packed to ARGB so that both pixel overloads fill one list and can be
        // compared with the same numbers.
        for (const api::Color& c : pixels->items) argb.push_back(c.value.to_argb());
    }
    void call_000_Process(const api::Rectangle& rectangle, const Bytes& data, const api::Point&,
                          const api::Point&) override {
        parts.push_back(rectangle.value.to_string());
        bytes.insert(bytes.end(), data.data, data.data + data.length);
    }
    std::vector<std::string> parts;
    std::vector<int32_t> argb;
    std::vector<uint8_t> bytes;
};

TEST_F(InteropModels, RasterImagesFeedLoadersOfAnyClass) {
    Handle image(make_handle(api::ImageModel::of(std::make_shared<engine::image::RasterImage>(two_pixels()))));
    Handle area(make_handle(std::make_shared<api::Rectangle>(d::Rectangle(0, 0, 2, 1))));
    // The recorder is shared by the calls below and never reset, so the expected lists grow
    // through the test.
    auto recorder = std::make_shared<Recorder>();
    Handle loader(make_handle(recorder));
    using Load = void(void*, const VariantArg*, const VariantArg*);

    delegate<Load>(kRasterImage, "call_000_LoadPartialArgb32Pixels")(image.get(), area.arg(), loader.arg());
    // The same member through the interface the image implements.
    delegate<Load>(kIRasterImageArgb32PixelLoader, "call_000_LoadPartialArgb32Pixels")(image.get(), area.arg(),
                                                                                       loader.arg());
    delegate<Load>(kRasterImage, "call_000_LoadPartialPixels")(image.get(), area.arg(), loader.arg());
    delegate<Load>(kRasterImage, "call_000_GetDefaultPixels")(image.get(), area.arg(), loader.arg());
    EXPECT_EQ(error().type, "<none>");
    // The samples packed as ARGB: alpha 40, then 10, 20, 30 is 0x280A141E, and alpha 200 with 250
    // three times is 0xC8FAFAFA.
    const auto first = static_cast<int32_t>(0x280A141Eu), second = static_cast<int32_t>(0xC8FAFAFAu);
    // Three loads deliver the image's two pixels; the last pair comes from GetDefaultPixels, which
    // gives zeros instead of the image's content.
    EXPECT_EQ(recorder->argb, (std::vector<int32_t>{first, second, first, second, first, second, 0, 0}));
    EXPECT_EQ(recorder->parts.size(), 4u);

    Handle settings(make_handle(std::make_shared<api::RawDataSettings>(
        ei::raw_settings_of(engine::Raster(2, 1, engine::PixelFormat::rgba8())))));
    delegate<void(void*, const VariantArg*, void*, const VariantArg*)>(kRasterImage, "call_000_LoadRawData")(
        image.get(), area.arg(), settings.get(), loader.arg());
    EXPECT_EQ(error().type, "<none>");
    // The raster holds R, G, B, A, yet these settings deliver B, G, R, A: the first pixel 10, 20,
    // 30, 40 arrives as 30, 20, 10, 40.
    EXPECT_EQ(recorder->bytes, (std::vector<uint8_t>{30, 20, 10, 40, 250, 250, 250, 200}));

    // A rectangle outside the image is refused before any loader is called.
    Handle outside(make_handle(std::make_shared<api::Rectangle>(d::Rectangle(1, 0, 2, 1))));
    // The area spans columns 1 and 2 of an image that ends at column 1.
    delegate<Load>(kRasterImage, "call_000_LoadPartialArgb32Pixels")(image.get(), outside.arg(), loader.arg());
    EXPECT_EQ(error().type, "System.ArgumentOutOfRangeException");
    // Five is the four pixel calls plus the one raw load, so the refused call added no part.
    EXPECT_EQ(recorder->parts.size(), 5u);
}

}  // namespace
}  // namespace vemora::interop::tests

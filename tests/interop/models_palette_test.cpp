// The palette models and the interface they serve.
#include "models_fixture.hpp"

namespace vemora::interop::tests {
namespace {

// The constructor is called on the class key and most reads go through the interface key with the
// same handle, so both ways in must reach one object.
TEST_F(InteropModels, PalettesServeTheirInterface) {
    const auto red = static_cast<std::int32_t>(0xFFFF0000u);
    const auto green = static_cast<std::int32_t>(0xFF00FF00u);
    const auto blue = static_cast<std::int32_t>(0xFF0000FFu);
    Handle entries = array_of(std::vector<std::int32_t>{red, red, blue, green, blue});

    // A compact palette drops repeated entries, the first kept.
    Handle compact(
        delegate<void*(const VariantArg*, bool)>(kColorPalette, "ctor_000_ColorPalette")(entries.arg(), true));
    // The message is streamed only when the assertion fails, so on success error() isn't called
    // and no report is consumed.
    ASSERT_TRUE(compact) << error().message;
    Handle argb(delegate<void*(void*)>(kIColorPalette, "get_Argb32Entries")(compact.get()));
    // Five entries shrink to three in order of first appearance: red, blue, green.
    EXPECT_EQ(items_of<std::int32_t>(argb), (std::vector<std::int32_t>{red, blue, green}));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kIColorPalette, "get_EntriesCount")(compact.get()), 3);
    Handle dark_green = color(d::Color::dark_green());
    // Dark green is (0, 100, 0). Green is 155 away in one channel, while red and blue are off by
    // 255 in one and 100 in another. The index is 2 because it counts compacted entries; in the
    // original list green stood at 3.
    EXPECT_EQ(delegate<std::int32_t(void*, const VariantArg*)>(kIColorPalette, "call_001_GetNearestColorIndex")(
                  compact.get(), dark_green.arg()),
              2);
    Handle colors(delegate<void*(void*)>(kColorPalette, "get_Entries")(compact.get()));
    auto color_items = items_of<api::Color>(colors);
    ASSERT_EQ(color_items.size(), 3u);
    EXPECT_EQ(color_items[1].value, d::Color::from_argb(blue));

    // A copy through the interface keeps the entries in a new palette.
    Handle copy(delegate<void*(const VariantArg*)>(kColorPalette, "call_001_CopyPalette")(compact.arg()));
    ASSERT_TRUE(copy) << error().message;
    // Comparing addresses shows that the copy is a second object and not another handle to the
    // first.
    EXPECT_NE(&copy.as<api::ColorPalette>(), &compact.as<api::ColorPalette>());
    EXPECT_TRUE(delegate<bool(void*)>(kColorPalette, "get_IsCompactPalette")(copy.get()));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kColorPalette, "get_EntriesCount")(copy.get()), 3);
    // Index 3 is one past the last of three entries. An int result has no null, so the call
    // returns 0 and the failure shows only in the reported error.
    EXPECT_EQ(delegate<std::int32_t(void*, std::int32_t)>(kColorPalette, "call_000_GetArgb32Color")(copy.get(), 3), 0);
    expect_error("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");

    // The standard palettes come back as interface results naming their class.
    PyObjectOutArg out{};
    // Interface results come back through an out record holding both a handle and the identity of
    // the concrete class. The Handle made from it takes over releasing.
    delegate<void(PyObjectOutArg*)>(kColorPaletteHelper, "call_000_Create4Bit")(&out);
    Handle four_bit(out.handle);
    ASSERT_TRUE(four_bit) << error().message;
    EXPECT_EQ(out.type_identity, TypeInfo::identity_of("Vemora.PSD.ColorPalette"));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kIColorPalette, "get_EntriesCount")(four_bit.get()), 16);
    auto has_transparent = delegate<bool(const VariantArg*)>(kColorPaletteHelper, "call_000_HasTransparentColors");
    EXPECT_FALSE(has_transparent(four_bit.arg()));
    // One fully transparent entry beside an opaque one is enough for the answer to be true.
    Handle with_clear = array_of(std::vector<api::Color>{d::Color::red(), d::Color::transparent()});
    Handle clear(delegate<void*(const VariantArg*)>(kColorPalette, "ctor_003_ColorPalette")(with_clear.arg()));
    EXPECT_TRUE(has_transparent(clear.arg()));

    // A null image and a null entry list are refused.
    delegate<void(void*, std::int32_t, PyObjectOutArg*)>(kColorPaletteHelper, "call_000_GetCloseImagePalette")(
        nullptr, 16, &out);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'image')");
    // A constructor that fails returns a null handle, so there is nothing to release.
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kColorPalette, "ctor_001_ColorPalette")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'argb32Entries')");
}

}  // namespace
}  // namespace vemora::interop::tests

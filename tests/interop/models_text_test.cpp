// Fonts, font settings and string formats; equality across models.
#include "models_fixture.hpp"

namespace vemora::interop::tests {
namespace {

TEST_F(InteropModels, DisposedStringFormatRefusesItsMembers) {
    auto disposed = delegate<bool(void*)>(kDisposableObject, "get_Disposed");
    auto dispose = delegate<void(void*)>(kObjectHost, "Dispose");
    auto alignment = delegate<std::int32_t(void*)>(kStringFormat, "get_Alignment");
    auto copy_of = delegate<void*(void*)>(kStringFormat, "ctor_002_StringFormat");

    Handle format(delegate<void*()>(kStringFormat, "ctor_000_StringFormat")());
    delegate<void(void*, std::int32_t)>(kStringFormat, "set_Alignment")(format.get(), 1);
    Handle tabs = array_of(std::vector<float>{8.0f, 16.5f});
    delegate<void(void*, float, const VariantArg*)>(kStringFormat, "call_000_SetTabStops")(format.get(), 2.0f,
                                                                                           tabs.arg());
    Handle copy(copy_of(format.get()));
    EXPECT_EQ(alignment(copy.get()), 1);
    Handle copied_tabs(delegate<void*(void*)>(kStringFormat, "get_TabStops")(copy.get()));
    EXPECT_EQ(items_of<float>(copied_tabs), (std::vector<float>{8.0f, 16.5f}));
    EXPECT_FALSE(disposed(format.get()));

    dispose(format.get());
    dispose(format.get());  // a second dispose does nothing
    EXPECT_TRUE(disposed(format.get()));
    const std::string refused = "Cannot access a disposed object.\nObject name: 'StringFormat'.";
    alignment(format.get());
    expect_error("System.ObjectDisposedException", refused);
    EXPECT_EQ(delegate<void*(void*)>(kStringFormat, "call_000_DeepClone")(format.get()), nullptr);
    expect_error("System.ObjectDisposedException", refused);
    EXPECT_EQ(copy_of(format.get()), nullptr);
    expect_error("System.ObjectDisposedException", refused);
    // The copy is a format of its own.
    EXPECT_FALSE(disposed(copy.get()));
    EXPECT_EQ(alignment(copy.get()), 1);

    Handle plain(delegate<void*()>(kDisposableObject, "ctor_000_DisposableObject")());
    EXPECT_FALSE(disposed(plain.get()));
    dispose(plain.get());
    EXPECT_TRUE(disposed(plain.get()));
}

TEST_F(InteropModels, StringArraysAndNullStrings) {
    auto set_replacements =
        delegate<void(const PyStringArg*, const VariantArg*)>(kFontSettings, "call_000_SetFontReplacements");
    auto replacements = delegate<void*(const PyStringArg*)>(kFontSettings, "call_000_GetFontReplacements");
    auto font_name = text("Some Font");
    auto other_case = text("SOME FONT");

    Handle names = array_of(std::vector<String>{"Second Choice", "Third Choice"});
    set_replacements(&font_name, names.arg());
    Handle got(replacements(&other_case));
    EXPECT_EQ(items_of<String>(got), (std::vector<String>{"Second Choice", "Third Choice"}));

    Handle with_null = array_of(std::vector<String>{"Second Choice", std::nullopt});
    set_replacements(&font_name, with_null.arg());
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'fontNames')");
    set_replacements(&font_name, &kNullArray);  // a null list removes the replacements
    Handle removed(replacements(&font_name));
    EXPECT_TRUE(items_of<String>(removed).empty());

    // A null default font name reads back as a null string, with no error.
    delegate<void(const PyStringArg*)>(kFontSettings, "setsa_DefaultFontName")(&kNullText);
    EXPECT_EQ(delegate<PyRef()>(kFontSettings, "getsa_DefaultFontName")(), nullptr);
    delegate<void()>(kFontSettings, "call_000_Reset")();
    EXPECT_EQ(take_string(delegate<PyRef()>(kFontSettings, "getsa_DefaultFontName")()), "Arial");
}

TEST_F(InteropModels, FontsAndFormatsCompareByContentPalettesByIdentity) {
    auto equals = delegate<bool(void*, const VariantArg*)>(kObjectHost, "IsEqualsOfObj");
    auto hash = delegate<std::int32_t(void*)>(kObjectHost, "GetHashOfObj");
    auto to_string = delegate<std::int32_t(void*, PyRef*)>(kObjectHost, "ToStringOfObj");
    auto new_font = delegate<void*(const PyStringArg*, float)>(kFont, "ctor_001_Font");

    auto arial = text("Arial");
    Handle a(new_font(&arial, 12.0f));
    Handle b(new_font(&arial, 12.0f));
    EXPECT_TRUE(equals(a.get(), b.arg()));
    EXPECT_EQ(hash(a.get()), hash(b.get()));
    PyRef s = nullptr;
    ASSERT_EQ(to_string(a.get(), &s), 1);
    EXPECT_EQ(take_string(s), "[Font: Name=Arial, Size=12, Units=3, GdiCharSet=1, GdiVerticalFont=False]");
    Handle bold(delegate<void*(void*, std::int32_t)>(kFont, "ctor_000_Font")(a.get(), 1));
    EXPECT_TRUE(delegate<bool(void*)>(kFont, "get_Bold")(bold.get()));
    EXPECT_FALSE(equals(a.get(), bold.arg()));
    Handle clone(delegate<void*(void*)>(kFont, "call_000_DeepClone")(bold.get()));
    EXPECT_TRUE(equals(bold.get(), clone.arg()));
    EXPECT_EQ(new_font(&kNullText, 12.0f), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'familyName')");

    Handle rgb(delegate<void*()>(kPixelDataFormat, "getsa_Rgb32Bpp")());
    Handle rgb_twice(delegate<void*()>(kPixelDataFormat, "getsa_Rgb32Bpp")());
    EXPECT_TRUE(equals(rgb.get(), rgb_twice.arg()));
    EXPECT_EQ(hash(rgb.get()), hash(rgb_twice.get()));
    Handle bits(delegate<void*(void*)>(kPixelDataFormat, "get_ChannelBits")(rgb.get()));
    EXPECT_EQ(items_of<std::int32_t>(bits), rgb.as<api::PixelDataFormat>().object->channel_bits());

    Handle entries = array_of(std::vector<std::int32_t>{1, 2});
    auto new_palette = delegate<void*(const VariantArg*)>(kColorPalette, "ctor_001_ColorPalette");
    Handle p(new_palette(entries.arg()));
    Handle q(new_palette(entries.arg()));
    EXPECT_FALSE(equals(p.get(), q.arg()));
    EXPECT_TRUE(equals(p.get(), p.arg()));
}

}  // namespace
}  // namespace vemora::interop::tests

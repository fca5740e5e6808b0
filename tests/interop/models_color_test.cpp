// The colour models: named colours, colour arrays and their CMYK forms.
#include "models_fixture.hpp"

namespace vemora::interop::tests {
namespace {

TEST_F(InteropModels, NamedColoursAreTheKnownColours) {
    auto from_known = delegate<void*(std::int32_t)>(kColor, "call_000_FromKnownColor");
    auto to_known = delegate<std::int32_t(void*)>(kColor, "call_000_ToKnownColor");
    auto name = delegate<PyRef(void*)>(kColor, "get_Name");
    // One table row per named colour and one loop, rather than the checks
    // expanded per colour: the same assertions at a fraction of the compile.
    struct Named {
        const char* name;
        d::Color value;
        std::uint32_t argb;
        d::KnownColor known;
    };
    // The known-colour list expands into the rows, so a colour added there is tested without a
    // change here. The macro is needed for this table alone and is undefined right after it.
    static const Named kNamed[] = {
#define NAMED_COLOR(Name, snake, argb) {#Name, d::Color::snake(), argb, d::KnownColor::Name},
        VEMORA_DRAWING_KNOWN_COLORS(NAMED_COLOR)
#undef NAMED_COLOR
    };
    int count = 0;
    for (const Named& n : kNamed) {
        // Each colour's getter is looked up by name, and a missing one throws from delegate() and
        // so fails the test. The handle is released at the end of each round, as TearDown compares
        // the live handle count with the one from SetUp.
        Handle c(delegate<void*()>(kColor, std::string("getsa_") + n.name)());
        EXPECT_EQ(c.as<api::Color>().value, n.value) << n.name;
        EXPECT_EQ(static_cast<std::uint32_t>(c.as<api::Color>().value.to_argb()), n.argb) << n.name;
        EXPECT_EQ(take_string(name(c.get())), n.name);
        std::int32_t known = to_known(c.get());
        EXPECT_EQ(known, static_cast<std::int32_t>(n.known));
        Handle same(from_known(known));
        EXPECT_EQ(same.as<api::Color>().value, c.as<api::Color>().value) << n.name;
        ++count;
    }
    // Ties the number of rows to the engine's own count, so the two cannot drift apart unnoticed.
    EXPECT_EQ(count, d::kKnownColorCount);

    Handle empty(delegate<void*()>(kColor, "getsa_Empty")());
    EXPECT_TRUE(delegate<bool(void*)>(kColor, "get_IsEmpty")(empty.get()));
    // The empty colour is no known colour and answers 0.
    EXPECT_EQ(to_known(empty.get()), 0);
}

TEST_F(InteropModels, ColourArraysConvertElementByElement) {
    // Besides opaque colours the set has a half-transparent, a transparent and an empty one, so
    // the conversions also meet alpha values below 255.
    const std::vector<d::Color> colors = {d::Color::red(), d::Color::from_argb(0x80, 10, 200, 30),
                                          d::Color::dark_blue(), d::Color::transparent(), d::Color::empty()};
    std::vector<api::Color> models(colors.begin(), colors.end());
    Handle pixels = array_of(models);

    Handle cmyk(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(pixels.arg()));
    // A failed call returns null and reports through the exception callback. The message is read
    // only when the assertion fails, and reading it clears the report, so TearDown does not
    // complain a second time.
    ASSERT_TRUE(cmyk) << error().message;
    auto cmyk_items = items_of<api::CmykColor>(cmyk);
    ASSERT_EQ(cmyk_items.size(), colors.size());
    std::vector<std::int32_t> packed;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(cmyk_items[i].value, d::Color::to_cmyk(colors[i])) << i;
        // Collects the values that the packed conversion below must return, in the same order.
        packed.push_back(static_cast<std::int32_t>(cmyk_items[i].value.to_value()));
    }
    // The packed form of the same conversion, and back to colours.
    Handle ints(delegate<void*(const VariantArg*)>(kCmykColorHelper, "call_003_ToCmyk")(pixels.arg()));
    EXPECT_EQ(items_of<std::int32_t>(ints), packed);
    Handle back(delegate<void*(const VariantArg*)>(kCmykColor, "call_000_ToColor")(cmyk.arg()));
    auto back_items = items_of<api::Color>(back);
    ASSERT_EQ(back_items.size(), colors.size());
    // The expected value is the engine's conversion of the CMYK colour, not the colour started
    // from, so the test does not demand a lossless round trip.
    for (std::size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(back_items[i].value, d::CmykColor::to_color(cmyk_items[i].value)) << i;

    // Null profile streams stand for the default profiles.
    Handle icc(delegate<void*(const VariantArg*)>(kColor, "call_001_ToCmykIcc")(pixels.arg()));
    // The two streams are null in different ways: one is a record whose handle is null, the other
    // has no record at all. Both must be accepted.
    Handle icc_null_streams(delegate<void*(const VariantArg*, const VariantArg*, const VariantArg*)>(
        kColor, "call_002_ToCmykIcc")(pixels.arg(), &kNullArray, nullptr));
    ASSERT_TRUE(icc && icc_null_streams) << error().message;
    auto icc_items = items_of<api::CmykColor>(icc);
    ASSERT_EQ(icc_items.size(), colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(icc_items[i].value, d::Color::to_cmyk_icc(colors[i])) << i;
    EXPECT_EQ(items_of<api::CmykColor>(icc_null_streams).size(), colors.size());

    // An empty array converts to an empty one; a null array is refused.
    Handle none = array_of(std::vector<api::Color>{});
    Handle empty(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(none.arg()));
    EXPECT_TRUE(items_of<api::CmykColor>(empty).empty());
    // A refused call returns null and leaves its error with the fixture. Each expect_error must
    // directly follow its call, because the fixture keeps only the latest report and TearDown
    // fails on one left over.
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'pixels')");
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kCmykColor, "call_000_ToArgb32")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'cmykPixels')");
}

TEST_F(InteropModels, CmykBytesCrossAsBytes) {
    auto to_bytes =
        delegate<PyRef(const VariantArg*, std::int32_t, std::int32_t)>(kCmykColorHelper, "call_000_ToCmykBytes");
    // Red, white and black with full alpha. These values exceed the range of int32, so without the
    // casts the braces would reject them as narrowing.
    Handle argb = array_of(std::vector<std::int32_t>{static_cast<std::int32_t>(0xFFFF0000u),
                                                     static_cast<std::int32_t>(0xFFFFFFFFu),
                                                     static_cast<std::int32_t>(0xFF000000u)});
    // The arguments are a start and a count of pixels, and each pixel gives four bytes in the
    // order C, M, Y, K. Start 1 and count 2 take white, all zeros, and black, which is K alone at
    // 255.
    EXPECT_EQ(take_bytes(to_bytes(argb.arg(), 1, 2)), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(take_bytes(to_bytes(argb.arg(), 0, 1)), (std::vector<std::uint8_t>{0, 255, 255, 0}));
    // Start 2 and count 2 would end at 4, past the three pixels.
    EXPECT_EQ(to_bytes(argb.arg(), 2, 2), nullptr);
    expect_error("System.ArgumentException",
                 "Offset and length were out of bounds for the array or count is greater than the number of "
                 "elements from index to the end of the source collection.");
    // A null array is refused even when no pixels are asked for.
    EXPECT_EQ(to_bytes(&kNullArray, 0, 0), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'argbPixels')");
}

}  // namespace
}  // namespace vemora::interop::tests

/*
 * Checks the colour value type and the table of known colours behind it. A colour carries more
 * than its ARGB value: it may be a known member, merely named, plain or empty, and equality,
 * hashing, name and text depend on which. The tests go from the table to that identity, then to
 * the range checks on components and to hue, saturation and brightness.
 */
#include "vemora/engine/drawing/color.hpp"

#include "expect_error.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unordered_set>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

TEST(KnownColor, TableHas141MembersWithTheStandardValues) {
    std::set<std::string> names;
    // The sweep runs past both ends of the table, so values just outside it, 26 and 168, must have
    // no colour. Members fill 27 to 167 without a gap: 167 - 27 + 1 = 141.
    for (std::int32_t v = 0; v < 200; ++v) {
        auto c = static_cast<KnownColor>(v);
        bool member = v >= 27 && v <= 167;
        EXPECT_EQ(known_color_argb(c).has_value(), member) << v;
        if (member) names.insert(std::string(*known_color_name(c)));
    }
    // The set drops duplicates, so a size of 141 also proves that no two members share a name.
    EXPECT_EQ(names.size(), 141u);
    struct Spot {
        KnownColor color;
        std::int32_t value;
        const char* name;
        std::uint32_t argb;
    };
    // The spots include the first and last members, so a member added or lost in between shows up
    // as a shifted number.
    const Spot spots[] = {
        {KnownColor::Transparent, 27, "Transparent", 0x00FFFFFF},
        {KnownColor::AliceBlue, 28, "AliceBlue", 0xFFF0F8FF},
        {KnownColor::DarkSeaGreen, 61, "DarkSeaGreen", 0xFF8FBC8B},
        {KnownColor::LightGray, 95, "LightGray", 0xFFD3D3D3},
        {KnownColor::LightGreen, 96, "LightGreen", 0xFF90EE90},
        {KnownColor::Red, 141, "Red", 0xFFFF0000},
        {KnownColor::YellowGreen, 167, "YellowGreen", 0xFF9ACD32},
    };
    for (const auto& s : spots) {
        EXPECT_EQ(static_cast<std::int32_t>(s.color), s.value) << s.name;
        EXPECT_EQ(*known_color_name(s.color), s.name);
        EXPECT_EQ(*known_color_argb(s.color), s.argb) << s.name;
        // The colour object must report the same value as the direct table lookup.
        EXPECT_EQ(static_cast<std::uint32_t>(Color::from_known_color(s.color).to_argb()), s.argb) << s.name;
    }
    EXPECT_EQ(Color::alice_blue().to_argb(), static_cast<std::int32_t>(0xFFF0F8FF));
    // Transparent is white with alpha 0, not the all-zero value.
    EXPECT_EQ(Color::transparent().a(), 0);
}

TEST(Color, IdentityOfKnownNamedAndPlainColors) {
    struct Case {
        Color color;
        bool known, named, empty;
        const char* name;
        const char* text;
        std::int32_t known_value;
    };
    // A known colour is also a named one, but a name outside the table is named only. Known
    // colours take the table's spelling, so LIGHTGRAY comes back as LightGray. Plain colours are
    // named by their hex value without leading zeros: 0x00FF0000 gives ff0000. Empty and
    // from_argb(0) share the name 0 and differ in the empty flag and the text.
    const Case cases[] = {
        {Color::red(), true, true, false, "Red", "Color [Red]", 141},
        {Color::from_name("LIGHTGRAY"), true, true, false, "LightGray", "Color [LightGray]", 95},
        {Color::from_argb(255, 255, 0, 0), false, false, false, "ffff0000", "Color [A=255, R=255, G=0, B=0]", 0},
        {Color::from_argb(0x00FF0000), false, false, false, "ff0000", "Color [A=0, R=255, G=0, B=0]", 0},
        {Color::from_argb(0), false, false, false, "0", "Color [A=0, R=0, G=0, B=0]", 0},
        {Color::from_argb(-1), false, false, false, "ffffffff", "Color [A=255, R=255, G=255, B=255]", 0},
        {Color::empty(), false, false, true, "0", "Color [Empty]", 0},
        {Color::from_name("NoSuchColor"), false, true, false, "NoSuchColor", "Color [NoSuchColor]", 0},
        // A value that is no member becomes the named colour of its number.
        {Color::from_known_color(static_cast<KnownColor>(5)), false, true, false, "5", "Color [5]", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.is_known_color(), c.known) << c.text;
        EXPECT_EQ(c.color.is_named_color(), c.named) << c.text;
        EXPECT_EQ(c.color.is_empty(), c.empty) << c.text;
        EXPECT_EQ(c.color.name(), c.name);
        EXPECT_EQ(c.color.to_string(), c.text);
        EXPECT_EQ(static_cast<std::int32_t>(c.color.to_known_color()), c.known_value) << c.text;
    }
    // An unknown name is accepted without an error and has the value 0.
    EXPECT_EQ(Color::from_name("NoSuchColor").to_argb(), 0);
    EXPECT_EQ(Color::from_name("RebeccaPurple").is_known_color(), false);
}

TEST(Color, EqualityComparesStateKnownColorAndName) {
    EXPECT_EQ(Color::red(), Color::from_known_color(KnownColor::Red));
    // Known names are looked up without regard to case, and the result equals the member itself.
    EXPECT_EQ(Color::red(), Color::from_name("red"));
    // The same pixel value is not enough for equality: one side is a known member, the other a
    // plain value. Code that cares only about the pixels has to compare to_argb, as the next line
    // does.
    EXPECT_NE(Color::red(), Color::from_argb(255, 255, 0, 0));
    EXPECT_EQ(Color::red().to_argb(), Color::from_argb(255, 255, 0, 0).to_argb());
    // Both are 0xFF00FFFF, but they are separate members of the table.
    EXPECT_NE(Color::aqua(), Color::cyan());
    EXPECT_EQ(Color::from_name("foo"), Color::from_name("foo"));
    // A name outside the table is kept as given, so here case does matter.
    EXPECT_NE(Color::from_name("foo"), Color::from_name("Foo"));
    EXPECT_NE(Color::empty(), Color::from_argb(0));
    // Alpha comes first and lands in the highest byte: 7, 8, 9, 10 is 0x0708090A.
    EXPECT_EQ(Color::from_argb(7, 8, 9, 10), Color::from_argb(0x0708090A));
    std::unordered_set<Color> set{Color::red(), Color::from_name("RED"), Color::from_argb(255, 255, 0, 0),
                                  Color::from_name("foo"), Color::empty()};
    // Five colours go in and four remain, because the two reds are equal. This needs equal hashes
    // as well as equality.
    EXPECT_EQ(set.size(), 4u);
    EXPECT_EQ(Color::red().hash_code(), Color::from_name("Red").hash_code());
}

TEST(Color, FromArgbChecksEachComponent) {
    struct Case {
        // The call is stored, not made, so the exception is thrown inside expect_error and not
        // while the table is being built.
        std::function<Color()> make;
        const char* message;
    };
    const Case cases[] = {
        {[] { return Color::from_argb(256, 0, 0); },
         "Value of '256' is not valid for 'red'. 'red' should be greater than or equal to 0 and less than or "
         "equal to 255."},
        {[] { return Color::from_argb(0, 0, -1); },
         "Value of '-1' is not valid for 'blue'. 'blue' should be greater than or equal to 0 and less than or "
         "equal to 255."},
        {[] { return Color::from_argb(-1, 0, 0, 0); },
         "Value of '-1' is not valid for 'alpha'. 'alpha' should be greater than or equal to 0 and less than or "
         "equal to 255."},
        {[] { return Color::from_argb(0, 0, 300, 0); },
         "Value of '300' is not valid for 'green'. 'green' should be greater than or equal to 0 and less than or "
         "equal to 255."},
        {[] { return Color::from_argb(300, Color::red()); },
         "Value of '300' is not valid for 'alpha'. 'alpha' should be greater than or equal to 0 and less than or "
         "equal to 255."},
    };
    for (const auto& c : cases) expect_error<ArgumentException>(c.make, c.message);
    EXPECT_STREQ(ArgumentException("").type_name(), "System.ArgumentException");
    // Alpha is taken from the first argument and the other channels from the colour. The result is
    // a plain colour and loses the name Red.
    Color half = Color::from_argb(128, Color::red());
    EXPECT_EQ(static_cast<std::uint32_t>(half.to_argb()), 0x80FF0000u);
    EXPECT_FALSE(half.is_named_color());
    // A missing name is an error, unlike an unknown one.
    EXPECT_THROW(Color::from_name(std::nullopt), ArgumentNullException);
}

TEST(Color, HueSaturationBrightness) {
    struct Case {
        int r, g, b;
        float hue, saturation, brightness;
    };
    // Brightness is (max + min) / 510. Saturation is max - min over max + min up to half
    // brightness, and over 510 - (max + min) above it: 200, 100, 150 gives 100 / (510 - 300). Hue
    // starts at 0, 120 or 240 for the largest channel, so 18, 52, 86 gives 240 + 60 * (18 - 52) /
    // 68 = 210, and a negative result wraps by 360, as -30 becomes 330. Greys have max equal to
    // min and must give 0 for hue and saturation without a division by zero.
    const Case cases[] = {
        {255, 0, 0, 0.0f, 1.0f, 0.5f},
        {0, 255, 0, 120.0f, 1.0f, 0.5f},
        {0, 0, 255, 240.0f, 1.0f, 0.5f},
        {18, 52, 86, 210.0f, 68.0f / 104.0f, 104.0f / 510.0f},
        {200, 100, 150, 330.0f, 100.0f / 210.0f, 300.0f / 510.0f},
        {255, 128, 0, 128.0f / 255.0f * 60.0f, 1.0f, 0.5f},
        {128, 128, 128, 0.0f, 0.0f, 256.0f / 510.0f},
        {255, 255, 255, 0.0f, 0.0f, 1.0f},
        {0, 0, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Color color = Color::from_argb(c.r, c.g, c.b);
        // The comparison allows a few units in the last place, so the expected values can stay
        // written as fractions.
        EXPECT_FLOAT_EQ(color.get_hue(), c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_FLOAT_EQ(color.get_saturation(), c.saturation) << c.r << "," << c.g << "," << c.b;
        EXPECT_FLOAT_EQ(color.get_brightness(), c.brightness) << c.r << "," << c.g << "," << c.b;
    }
}

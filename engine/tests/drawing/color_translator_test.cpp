/*
 * Checks ColorTranslator in both directions: HTML text to Color and back, and the integer forms
 * used by OLE and Win32. Text cases sit in tables that a loop feeds to from_html, with the input
 * printed on failure, so one bad row doesn't hide the rest. Errors are checked by exception type
 * as well as exact message. The round trips tie the two directions together and show what gets
 * lost on the way, such as alpha.
 */
#include "vemora/engine/drawing/color_translator.hpp"

#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

TEST(ColorTranslator, FromHtmlNotations) {
    struct Case {
        const char* html;
        Color expected;
    };
    // The short form doubles its digits, so "#f80" is FF, 88, 00. The long form is cut into pairs
    // that are parsed as signed numbers, so "#+1+2+3" reads +1, +2, +3. Hex without an alpha part
    // comes out opaque, as "0x00FFFF" gives aqua, but a decimal number keeps its own alpha:
    // 16777215 is 0x00FFFFFF, alpha 0, hence transparent, and -1 is 0xFFFFFFFF, opaque white.
    const Case cases[] = {
        {"#FF0000", Color::from_argb(255, 0, 0)},
        {"#f80", Color::from_argb(0xFF, 0x88, 0x00)},
        {"#+1+2+3", Color::from_argb(1, 2, 3)},
        {"red", Color::red()},
        {"LIGHTGREY", Color::light_gray()},
        {"LightGray", Color::light_gray()},
        {"buttonface", Color::from_argb(static_cast<std::int32_t>(0xFFECE9D8))},
        {"InfoBackground", Color::from_argb(static_cast<std::int32_t>(0xFFFFFFE1))},
        // The colour converter: padded hex, lists and single numbers, with
        // known values turned into known colours.
        {" #FF0000", Color::red()},
        {"0x00FFFF", Color::aqua()},
        {"&h0000FF", Color::blue()},
        {"10, 20, 30", Color::from_argb(10, 20, 30)},
        {"255,255,0,0", Color::red()},
        {"128,255,0,0", Color::from_argb(128, 255, 0, 0)},
        {"16777215", Color::transparent()},
        {"-1", Color::white()},
        {"'my colour'", Color::from_name("my colour")},
        {"   ", Color::empty()},
        {"", Color::empty()},
    };
    for (const auto& c : cases) {
        Color got = ColorTranslator::from_html(c.html);
        EXPECT_EQ(got, c.expected) << "'" << c.html << "' gave " << got.to_string();
    }
    // A missing string counts as an empty one and doesn't throw.
    EXPECT_EQ(ColorTranslator::from_html(std::nullopt), Color::empty());
}

TEST(ColorTranslator, FromHtmlErrors) {
    struct Case {
        const char* html;
        const char* message;
        bool format_error;
    };
    // Messages follow from the pair that fails: "#F00G00" splits into F0, 0G, 00, and 0G has a
    // digit followed by junk, while "#-10000" starts with the pair -1. A list needs three or four
    // parts, so "1,2" is refused as a whole, and 99999999999 is beyond the Int32 range.
    const Case cases[] = {
        {"#GG0000", "Could not find any recognizable digits.", true},
        {"#0x1234", "Could not find any recognizable digits.", true},  // "0x" is a prefix without digits
        {"#F00G00", "Additional non-parsable characters are at the end of the string.", true},
        {"#-10000", "String cannot contain a minus sign if the base is not 10.", false},
        {"nosuchcolour", "nosuchcolour is not a valid value for Int32. (Parameter 'htmlColor')", false},
        {"1,2", "Color '1,2' is not valid. (Parameter 'htmlColor')", false},
        {"1,x,3", "x is not a valid value for Int32. (Parameter 'htmlColor')", false},
        {"256,0,0",
         "Value of '256' is not valid for 'red'. 'red' should be greater than or equal to 0 and less than or equal "
         "to 255. (Parameter 'htmlColor')",
         false},
        {"99999999999", "99999999999 is not a valid value for Int32. (Parameter 'htmlColor')", false},
    };
    for (const auto& c : cases) {
        try {
            ColorTranslator::from_html(c.html);
            // Reached only if the call returned normally. ADD_FAILURE isn't fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << c.html;
        } catch (const FormatException& e) {
            // Both handlers check the flag, so the right message carried by the wrong exception
            // type still fails.
            EXPECT_TRUE(c.format_error) << c.html;
            EXPECT_STREQ(e.what(), c.message);
        } catch (const ArgumentException& e) {
            EXPECT_FALSE(c.format_error) << c.html;
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ColorTranslator, ToHtmlAndRoundTrips) {
    EXPECT_EQ(ColorTranslator::to_html(Color::red()), "Red");
    // The HTML spelling differs from the colour's own name. from_html accepts both spellings,
    // which keeps the round trip below intact for this colour.
    EXPECT_EQ(ColorTranslator::to_html(Color::light_gray()), "LightGrey");
    // The alpha of 0x80 has no place in #RRGGBB and is dropped.
    EXPECT_EQ(ColorTranslator::to_html(Color::from_argb(0x80, 0x0A, 0xBC, 0xFF)), "#0ABCFF");
    EXPECT_EQ(ColorTranslator::to_html(Color::from_name("foo")), "foo");
    EXPECT_EQ(ColorTranslator::to_html(Color::empty()), "");
    // Every known colour goes to its name and back.
    for (std::int32_t v = kFirstKnownColor; v <= kLastKnownColor; ++v) {
        Color c = Color::from_known_color(static_cast<KnownColor>(v));
        EXPECT_EQ(ColorTranslator::from_html(ColorTranslator::to_html(c)), c) << c.to_string();
    }
    // Plain colours go to #RRGGBB and back, opaque.
    for (std::int32_t argb : {0x123456, 0x00FEDCBA, 0x7F000001}) {
        Color c = Color::from_argb(argb);
        Color back = ColorTranslator::from_html(ColorTranslator::to_html(c));
        // Setting the top byte gives the expected opaque value: 0x7F000001 is written as #000001
        // and comes back as 0xFF000001. The OR is done unsigned and then cast to match to_argb.
        EXPECT_EQ(back.to_argb(), static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(argb)));
    }
}

// These integers hold red in the lowest byte and blue in the third, the reverse of ARGB: red 0x12,
// green 0x34, blue 0x56 become 0x563412. Alpha isn't carried.
TEST(ColorTranslator, OleAndWin32) {
    EXPECT_EQ(ColorTranslator::to_win32(Color::from_argb(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorTranslator::to_ole(Color::from_argb(0x80, 0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorTranslator::from_win32(0x563412), Color::from_argb(0x12, 0x34, 0x56));
    // Known values come back as known colours, the first of equal values.
    EXPECT_EQ(ColorTranslator::from_ole(0x0000FF), Color::red());
    // Read from the low byte up, 0xFFFF00 is red 00, green FF, blue FF: aqua, not yellow.
    EXPECT_EQ(ColorTranslator::from_ole(0xFFFF00), Color::aqua());
    EXPECT_EQ(ColorTranslator::from_ole(0xFF00FF), Color::fuchsia());
    // The high byte is ignored outside the system range.
    EXPECT_EQ(ColorTranslator::from_ole(static_cast<std::int32_t>(0x7F0000FF)), Color::red());
    // A high byte of 0x80 marks a system colour, with its index in the low byte. Index 0x0F gives
    // the same value as "buttonface" in the HTML test.
    EXPECT_EQ(ColorTranslator::from_ole(static_cast<std::int32_t>(0x8000000F)).to_argb(),
              static_cast<std::int32_t>(0xFFECE9D8));
    // Index 0x19 has no system colour, so the value is read as an ordinary one with red 0x19.
    EXPECT_EQ(ColorTranslator::from_ole(static_cast<std::int32_t>(0x80000019)), Color::from_argb(0x19, 0, 0));
    // The inputs have a zero high byte, since to_ole wouldn't give that byte back.
    for (std::int32_t ole : {0, 0x563412, 0xFFFFFF, 0x010203})
        EXPECT_EQ(ColorTranslator::to_ole(ColorTranslator::from_ole(ole)), ole);
}

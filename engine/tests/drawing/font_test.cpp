/*
 * Tests two value-like classes used for drawing text: Font, which is fixed by its constructor
 * here, and StringFormat, which is changed through setters. For both, the tests pin down defaults,
 * exact error messages and what a copy keeps. Font adds equality, hashing and conversion to
 * points; StringFormat adds the rule that a disposed object refuses use. Messages are compared
 * through expect_error, which fails when nothing is thrown.
 */
#include "vemora/engine/drawing/font.hpp"
#include "vemora/engine/drawing/string_format.hpp"

#include "expect_error.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

TEST(Font, ConstructorsDefaultsAndText) {
    Font a("Arial", 12);
    EXPECT_EQ(a.name(), "Arial");
    EXPECT_EQ(a.size(), 12.0f);
    EXPECT_EQ(a.style(), FontStyle::Regular);
    EXPECT_EQ(a.unit(), GraphicsUnit::Point);
    EXPECT_EQ(a.character_set(), CharacterSet::Default);
    EXPECT_FALSE(a.gdi_vertical_font());
    // Unit and character set appear as their enum numbers, 3 for Point and 1 for Default, so
    // renumbering either enum changes this text.
    EXPECT_EQ(a.to_string(), "[Font: Name=Arial, Size=12, Units=3, GdiCharSet=1, GdiVerticalFont=False]");

    Font b("Times", 10.5f, FontStyle::Bold | FontStyle::Italic);
    EXPECT_TRUE(b.bold());
    EXPECT_TRUE(b.italic());
    EXPECT_FALSE(b.underline());
    EXPECT_FALSE(b.strikeout());
    // This overload takes the unit in third place and leaves the style at Regular.
    Font c("Times", 0.1f, GraphicsUnit::Pixel);
    EXPECT_EQ(c.style(), FontStyle::Regular);
    // Widening to double shows that the size is held as a float, while the text below uses the
    // shortest digits that identify that float, 0.1.
    EXPECT_EQ(static_cast<double>(c.size()), 0.10000000149011612);
    EXPECT_EQ(c.to_string(), "[Font: Name=Times, Size=0.1, Units=2, GdiCharSet=1, GdiVerticalFont=False]");
    // A leading "@" asks for a vertical font. It is taken off name() but stays in
    // original_font_name().
    Font d("@MS Mincho", 9, FontStyle::Underline | FontStyle::Strikeout, GraphicsUnit::Millimeter,
           CharacterSet::ShiftJis);
    EXPECT_EQ(d.name(), "MS Mincho");
    EXPECT_EQ(d.original_font_name(), "@MS Mincho");
    EXPECT_TRUE(d.gdi_vertical_font());
    EXPECT_TRUE(d.underline() && d.strikeout());
    EXPECT_EQ(d.to_string(), "[Font: Name=MS Mincho, Size=9, Units=6, GdiCharSet=128, GdiVerticalFont=True]");
    EXPECT_EQ(CharacterSet::Hangul, CharacterSet::Hangeul);

    // The given style replaces that of the prototype and isn't merged with it: underline and
    // strikeout are gone, while name, vertical flag and character set carry over.
    Font e(&d, FontStyle::Bold);
    EXPECT_EQ(e.style(), FontStyle::Bold);
    EXPECT_EQ(e.name(), "MS Mincho");
    EXPECT_TRUE(e.gdi_vertical_font());
    EXPECT_EQ(e.character_set(), CharacterSet::ShiftJis);
    EXPECT_THROW(Font(nullptr, FontStyle::Bold), ArgumentNullException);

    // All three sizes are one inch, or 72 points: pixels count 96 to the inch and document units
    // 300.
    EXPECT_FLOAT_EQ(Font("A", 1, GraphicsUnit::Inch).size_in_points(), 72.0f);
    EXPECT_FLOAT_EQ(Font("A", 96, GraphicsUnit::Pixel).size_in_points(), 72.0f);
    EXPECT_FLOAT_EQ(Font("A", 300, GraphicsUnit::Document).size_in_points(), 72.0f);
}

TEST(Font, ArgumentErrors) {
    struct Case {
        // Holds the constructor call unrun, so that it throws inside the try block of expect_error
        // and not while the table is built.
        std::function<void()> make;
        const char* message;
    };
    // The size must be above 0 and finite. Display is a real unit that a font can't use, so its
    // message differs from that for 9, which isn't in the enum at all. Null and empty names are
    // told apart too.
    const Case cases[] = {
        {[] { Font("A", 0); },
         "Value of '0' is not valid for 'emSize'. 'emSize' should be greater than 0 and less than or equal to "
         "System.Single.MaxValue. (Parameter 'emSize')"},
        {[] { Font("A", std::numeric_limits<float>::infinity()); },
         "Value of 'Infinity' is not valid for 'emSize'. 'emSize' should be greater than 0 and less than or equal to "
         "System.Single.MaxValue. (Parameter 'emSize')"},
        {[] { Font("A", 10, GraphicsUnit::Display); }, "Invalid GraphicsUnit. (Parameter 'unit')"},
        {[] { Font("A", 10, static_cast<GraphicsUnit>(9)); },
         "The value of argument 'unit' (9) is invalid for Enum type 'GraphicsUnit'. (Parameter 'unit')"},
        {[] { Font(std::nullopt, 10); }, "Value cannot be null. (Parameter 'familyName')"},
        {[] { Font("", 10); }, "The font name must not be empty. (Parameter 'familyName')"},
    };
    // expect_error catches by reference to ArgumentException, so a derived type passes as well;
    // the message is what separates the cases.
    for (const auto& c : cases) expect_error<ArgumentException>(c.make, c.message);
    // Comparisons with NaN are false, so a check written only as "size <= 0" would let it through.
    // Only the type is checked here.
    EXPECT_THROW(Font("A", std::numeric_limits<float>::quiet_NaN()), ArgumentException);
}

TEST(Font, EqualityHashAndClone) {
    Font a("Arial", 12, FontStyle::Bold);
    auto copy = a.deep_clone();
    EXPECT_NE(copy.get(), &a);
    EXPECT_TRUE(copy->equals(a));
    EXPECT_EQ(copy->hash_code(), a.hash_code());
    // The name is compared without regard to case. Each of the next lines changes a single
    // property, so a comparison that skips style, unit, vertical flag or size fails on its own
    // line.
    EXPECT_TRUE(Font("ARIAL", 12, FontStyle::Bold).equals(a));
    EXPECT_FALSE(Font("Arial", 12).equals(a));
    EXPECT_FALSE(Font("Arial", 12, FontStyle::Bold, GraphicsUnit::Pixel).equals(a));
    // The "@" is stripped from the name, so it is the vertical flag that makes these differ.
    EXPECT_FALSE(Font("@Arial", 12, FontStyle::Bold).equals(a));
    EXPECT_FALSE(Font("Arial", 12.5f, FontStyle::Bold).equals(a));
    // Style, unit and size rotated into their own bits.
    EXPECT_EQ(Font("X", 12, FontStyle::Bold, GraphicsUnit::Point).hash_code(),
              static_cast<std::int32_t>((1u << 13) ^ (3u << 26) ^ (12u << 7)));
}

TEST(StringFormat, DefaultsPresetsAndCopies) {
    StringFormat f;
    EXPECT_EQ(f.format_flags(), StringFormatFlags{});
    EXPECT_EQ(f.alignment(), StringAlignment::Near);
    EXPECT_EQ(f.line_alignment(), StringAlignment::Near);
    EXPECT_EQ(f.hotkey_prefix(), HotkeyPrefix::None);
    EXPECT_EQ(f.trimming(), StringTrimming::Character);
    EXPECT_EQ(f.digit_substitution_method(), StringDigitSubstitute::User);
    EXPECT_EQ(f.digit_substitution_language(), 0);
    EXPECT_EQ(f.first_tab_offset(), 0.0f);
    EXPECT_TRUE(f.tab_stops().empty());
    EXPECT_EQ(f.custom_char_ident(), PointF());

    auto typographic = StringFormat::generic_typographic();
    EXPECT_EQ(static_cast<std::int32_t>(typographic->format_flags()), 0x6004);
    EXPECT_EQ(typographic->trimming(), StringTrimming::None);
    // These are pointers and compare by address: each call returns a new object, so changing one
    // preset doesn't alter the next caller's.
    EXPECT_NE(StringFormat::generic_default(), StringFormat::generic_default());
    EXPECT_EQ(static_cast<std::int32_t>(StringFormatFlags::NoWrap | StringFormatFlags::NoClip), 0x5000);

    // Each property is given a value other than its default checked above, so a field that a copy
    // forgets shows up as a default.
    StringFormat g(StringFormatFlags::DirectionVertical);
    g.set_alignment(StringAlignment::Center);
    g.set_line_alignment(StringAlignment::Far);
    g.set_hotkey_prefix(HotkeyPrefix::Show);
    g.set_trimming(StringTrimming::EllipsisPath);
    g.set_digit_substitution_method(StringDigitSubstitute::Traditional);
    // The smallest Int32, written as a subtraction because 2147483648 doesn't fit an int literal.
    g.set_digit_substitution_language(-2147483647 - 1);
    g.set_custom_char_ident(PointF(1.5f, 2));
    g.set_tab_stops(4, std::vector<float>{10, 20});
    auto clone = g.deep_clone();
    StringFormat copy(&g);
    // The clone and the pointer constructor must carry the same state, so both go through one set
    // of checks.
    for (const StringFormat* s : {clone.get(), &copy}) {
        EXPECT_EQ(s->format_flags(), StringFormatFlags::DirectionVertical);
        EXPECT_EQ(s->alignment(), StringAlignment::Center);
        EXPECT_EQ(s->line_alignment(), StringAlignment::Far);
        EXPECT_EQ(s->hotkey_prefix(), HotkeyPrefix::Show);
        EXPECT_EQ(s->trimming(), StringTrimming::EllipsisPath);
        EXPECT_EQ(s->digit_substitution_method(), StringDigitSubstitute::Traditional);
        EXPECT_EQ(s->digit_substitution_language(), -2147483647 - 1);
        EXPECT_EQ(s->custom_char_ident(), PointF(1.5f, 2));
        EXPECT_EQ(s->first_tab_offset(), 4.0f);
        EXPECT_EQ(s->tab_stops(), (std::vector<float>{10, 20}));
    }
    // The clone owns its state, so changing it leaves the source alone.
    clone->set_alignment(StringAlignment::Near);
    EXPECT_EQ(g.alignment(), StringAlignment::Center);
}

TEST(StringFormat, RefusesBadValuesAndDisposedUse) {
    StringFormat f;
    EXPECT_THROW(f.set_alignment(static_cast<StringAlignment>(3)), InvalidEnumArgumentException);
    EXPECT_THROW(f.set_trimming(static_cast<StringTrimming>(6)), InvalidEnumArgumentException);
    EXPECT_THROW(f.set_hotkey_prefix(static_cast<HotkeyPrefix>(-1)), InvalidEnumArgumentException);
    // Still the default: a refused value must not be stored before the check.
    EXPECT_EQ(f.alignment(), StringAlignment::Near);
    expect_error<ArgumentException>([&] { f.set_tab_stops(-1, std::vector<float>{}); },
                                    "Value of '-1' is not valid for 'firstTabOffset'.");
    EXPECT_THROW(f.set_tab_stops(0, std::nullopt), ArgumentNullException);
    // The cast gives the null a type, so the call goes to the constructor that takes a pointer.
    EXPECT_THROW(StringFormat(static_cast<const StringFormat*>(nullptr)), ArgumentNullException);

    // Afterwards disposed() still answers, but reading a property, setting one and cloning all
    // throw.
    f.dispose();
    EXPECT_TRUE(f.disposed());
    EXPECT_THROW(f.alignment(), ObjectDisposedException);
    EXPECT_THROW(f.set_format_flags(StringFormatFlags::NoWrap), ObjectDisposedException);
    EXPECT_THROW(f.deep_clone(), ObjectDisposedException);
}

// Plain strings laid out as outlines: line metrics, alignment, wrapping,
// trimming, clipping and the font styles, against the metrics of Liberation
// Sans (2048 units per em: ascender 1854, descender -434, line gap 67; 'H'
// advances 1479, 'i' 455 in the regular face and 569 in the bold one).
#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/drawing/text_shaper.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vemora::engine;
using namespace vemora::engine::drawing;
using drawing::text::string_outline;
using drawing::text::StringLayout;

namespace {

constexpr double kEm = 100;
constexpr double kLine = kEm * 2355 / 2048;  // ascender - descender + gap
constexpr double kAscent = kEm * 1854 / 2048;
constexpr double kH = kEm * 1479 / 2048;

bool have_font() {
    return FontRegistry::process().find_font("Liberation Sans", FontStyle::Regular).has_value();
}

StringLayout box(double x, double y, double w, double h) {
    StringLayout l;
    l.box = true;
    l.x = x, l.y = y, l.width = w, l.height = h;
    return l;
}

struct Bounds {
    double l, t, r, b;
};
Bounds ink(const Path& p) {
    Bounds b{};
    p.bounds(b.l, b.t, b.r, b.b);
    return b;
}

}  // namespace

TEST(StringOutline, LinesAndAlignmentAboutAPoint) {
    if (!have_font()) GTEST_SKIP() << "Liberation Sans is not installed";
    struct Case {
        StringAlignment along, across;
        double left, top;
    } cases[] = {
        {StringAlignment::Near, StringAlignment::Near, 10, 20},
        {StringAlignment::Center, StringAlignment::Center, 10 - kH, 20 - kLine},
        {StringAlignment::Far, StringAlignment::Far, 10 - 2 * kH, 20 - 2 * kLine},
    };
    for (const Case& c : cases) {
        StringLayout l;
        l.x = 10, l.y = 20;
        l.alignment = c.along, l.line_alignment = c.across;
        const auto out = string_outline(u"HH\r\nH", "Liberation Sans", FontStyle::Regular, kEm, l);
        EXPECT_NEAR(out.left, c.left, 1e-6);
        EXPECT_NEAR(out.top, c.top, 1e-6);
        EXPECT_NEAR(out.width, 2 * kH, 1e-6);
        EXPECT_NEAR(out.height, 2 * kLine, 1e-6);
        EXPECT_FALSE(out.clipped);
        // 'H' stands on the first baseline, its cap height (1409 units) above.
        const Bounds b = ink(out.path);
        EXPECT_NEAR(b.t, c.top + kAscent - kEm * 1409 / 2048, 0.5);
    }
    EXPECT_TRUE(string_outline(u"", "Liberation Sans", FontStyle::Regular, kEm, {}).path.empty());
    EXPECT_TRUE(string_outline(u"&", "Liberation Sans", FontStyle::Regular, kEm,
                               [] {
                                   StringLayout l;
                                   l.hotkey_prefix = HotkeyPrefix::Hide;
                                   return l;
                               }())
                    .path.empty());
}

TEST(StringOutline, BoxesWrapTrimAndClip) {
    if (!have_font()) GTEST_SKIP() << "Liberation Sans is not installed";
    // Two words wrap onto two lines in a box narrower than both.
    auto wrapped = string_outline(u"HH HH", "Liberation Sans", FontStyle::Regular, kEm, box(0, 0, 2.5 * kH, 1000));
    EXPECT_NEAR(wrapped.height, 2 * kLine, 1e-6);
    EXPECT_NEAR(wrapped.width, 2 * kH, 1e-6);
    EXPECT_TRUE(wrapped.clipped);

    // No wrapping keeps one line; LineLimit drops a line that is cut.
    StringLayout nowrap = box(0, 0, 2.5 * kH, 1000);
    nowrap.flags = StringFormatFlags::NoWrap;
    nowrap.trimming = StringTrimming::None;
    EXPECT_NEAR(string_outline(u"HH HH", "Liberation Sans", FontStyle::Regular, kEm, nowrap).height, kLine, 1e-6);
    StringLayout limited = box(0, 0, 2.5 * kH, 1.5 * kLine);
    limited.flags = StringFormatFlags::LineLimit;
    EXPECT_NEAR(string_outline(u"HH HH", "Liberation Sans", FontStyle::Regular, kEm, limited).height, kLine, 1e-6);

    // Trimming the last line that shows: by character, by word, with an
    // ellipsis: never wider than the box.
    for (auto t : {StringTrimming::Character, StringTrimming::Word, StringTrimming::EllipsisCharacter,
                   StringTrimming::EllipsisWord, StringTrimming::EllipsisPath}) {
        SCOPED_TRACE(static_cast<int>(t));
        StringLayout l = box(0, 0, 3.5 * kH, kLine);
        l.trimming = t;
        l.flags = StringFormatFlags::NoWrap;
        const auto out = string_outline(u"HH HHHHHH", "Liberation Sans", FontStyle::Regular, kEm, l);
        EXPECT_LE(out.width, 3.5 * kH + 1e-6);
        EXPECT_GT(out.width, kH);
        // "HH H" (a space advances 569) by character; "HH" by word.
        if (t == StringTrimming::Character) {
            EXPECT_NEAR(out.width, 3 * kH + kEm * 569 / 2048, 1e-6);
        }
        if (t == StringTrimming::Word) {
            EXPECT_NEAR(out.width, 2 * kH, 1e-6);
        }
    }

    // Centred in the box both ways.
    StringLayout centred = box(0, 0, 4 * kH, 3 * kLine);
    centred.alignment = centred.line_alignment = StringAlignment::Center;
    auto c = string_outline(u"HH", "Liberation Sans", FontStyle::Regular, kEm, centred);
    EXPECT_NEAR(c.left, kH, 1e-6);
    EXPECT_NEAR(c.top, kLine, 1e-6);
    // Right to left swaps near and far.
    StringLayout rtl = box(0, 0, 4 * kH, kLine);
    rtl.flags = StringFormatFlags::DirectionRightToLeft;
    EXPECT_NEAR(string_outline(u"HH", "Liberation Sans", FontStyle::Regular, kEm, rtl).left, 2 * kH, 1e-6);
}

TEST(StringOutline, VerticalTextTurnsAQuarter) {
    if (!have_font()) GTEST_SKIP() << "Liberation Sans is not installed";
    StringLayout l = box(0, 0, 500, 500);
    l.flags = StringFormatFlags::DirectionVertical;
    const auto out = string_outline(u"HH", "Liberation Sans", FontStyle::Regular, kEm, l);
    EXPECT_NEAR(out.left, 500 - kLine, 1e-6);
    EXPECT_NEAR(out.top, 0, 1e-6);
    EXPECT_NEAR(out.width, kLine, 1e-6);
    EXPECT_NEAR(out.height, 2 * kH, 1e-6);
}

TEST(StringOutline, StylesChooseFacesAndDrawBars) {
    if (!have_font()) GTEST_SKIP() << "Liberation Sans is not installed";
    const auto regular = string_outline(u"i", "Liberation Sans", FontStyle::Regular, kEm, {});
    const auto bold = string_outline(u"i", "Liberation Sans", FontStyle::Bold, kEm, {});
    EXPECT_NEAR(regular.width, kEm * 455 / 2048, 1e-6);
    EXPECT_NEAR(bold.width, kEm * 569 / 2048, 1e-6);
    // Family names with spaces of fonts not installed find their stand-ins.
    const auto times = string_outline(u"H", "Times New Roman", FontStyle::Regular, kEm, {});
    EXPECT_FALSE(times.path.empty());
    // An underline reaches below the baseline; a strike-out through the
    // middle adds ink without widening.
    const auto plain = ink(string_outline(u"H", "Liberation Sans", FontStyle::Regular, kEm, {}).path);
    const auto under = ink(string_outline(u"H", "Liberation Sans", FontStyle::Underline, kEm, {}).path);
    EXPECT_NEAR(plain.b, kAscent, 0.5);
    EXPECT_GT(under.b, kAscent + 5);
    const auto hot = [] {
        StringLayout l;
        l.hotkey_prefix = HotkeyPrefix::Show;
        return l;
    }();
    const auto shown = string_outline(u"&H&&", "Liberation Sans", FontStyle::Regular, kEm, hot);
    EXPECT_GT(ink(shown.path).b, kAscent + 5);  // the H is underlined
    EXPECT_GT(shown.width, kH);                 // and one '&' stays
}

TEST(GlyphRun, GlyphsAtThePenWithTheirAdvances) {
    if (!have_font()) GTEST_SKIP() << "Liberation Sans is not installed";
    const auto run = drawing::text::glyph_run(u"HOH", "LiberationSans", kEm);
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_TRUE(run.substitutions.empty());
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& g = run.glyphs[k];
        EXPECT_EQ(g.ch, k);
        const Bounds b = ink(g.outline);
        // Each glyph stands on the baseline at the origin, y down.
        EXPECT_LT(b.t, -0.6 * kEm);
        EXPECT_NEAR(b.b, 0, 0.02 * kEm);
        EXPECT_GT(b.l, -0.01 * kEm);
        EXPECT_LT(b.r, g.advance);
    }
    EXPECT_NEAR(run.glyphs[0].advance, kH, 1e-6);
    // A curved glyph keeps its curves.
    const auto& verbs = run.glyphs[1].outline.verbs();
    EXPECT_NE(std::find(verbs.begin(), verbs.end(), Path::Verb::Cubic), verbs.end());
    // So does one of a font with cubic outlines, whose contours FreeType
    // starts on a point of the curve that turning them would move.
    if (FontRegistry::process().find_font("Nimbus Sans", FontStyle::Regular)) {
        const auto cubic = drawing::text::glyph_run(u"O", "NimbusSans-Regular", kEm);
        ASSERT_EQ(cubic.glyphs.size(), 1u);
        const Bounds o = ink(cubic.glyphs[0].outline);
        EXPECT_GT(o.r - o.l, 0.6 * kEm);
        EXPECT_LT(o.t, -0.6 * kEm);
    }
    // A missing font names its stand-in.
    const auto other = drawing::text::glyph_run(u"H", "NoSuchFont-Bold", kEm);
    ASSERT_EQ(other.substitutions.size(), 1u);
    EXPECT_EQ(other.substitutions[0].rfind("NoSuchFont-Bold -> ", 0), 0u);
}

/*
 * Checks conversion between RGB and CMYK along two routes: a plain arithmetic formula, and ICC
 * profiles handed over as streams. The plain tests hold the value, packed integer and byte forms
 * against one another, so a change to one form has to be matched in the others. The ICC tests make
 * their profiles in memory, wrap the bytes in streams and compare the result with the plain
 * formula, with expected ink values or with an expected refusal.
 */
#include "vemora/engine/drawing/cmyk_color.hpp"

#include "expect_error.hpp"
#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"
#include "color/profiles.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

std::vector<std::uint8_t> srgb_profile() {
    return vemora::engine::testing::profile_bytes(cmsCreate_sRGBProfile());
}

// A CMYK device that never prints black ink: C = 1 - R and so on.
void no_black_to_cmyk(const double rgb[3], double cmyk[4]) {
    // Grey 128 gives 1 - 128/255 = 0.498 for each of the three inks, which is 127 on the 0 to 255
    // scale.
    for (int i = 0; i < 3; ++i) cmyk[i] = 1.0 - rgb[i];
    // With K fixed at 0, dark colours have to come from the other three inks. The plain formula
    // puts grey into K alone, so a grey shows which of the two models was used.
    cmyk[3] = 0.0;
}
void no_black_to_rgb(const double cmyk[4], double rgb[3]) {
    // At K = 0 the second factor is 1 and this exactly undoes no_black_to_cmyk. A K above 0 still
    // darkens all three channels.
    for (int i = 0; i < 3; ++i) rgb[i] = (1.0 - cmyk[i]) * (1.0 - cmyk[3]);
}

// The bytes come by value, so passing a named vector copies it and leaves it usable for the next
// stream. Callers pass on the raw pointer from get() and must keep the unique_ptr alive for the
// whole conversion.
std::unique_ptr<Stream> stream_of(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemoryStream>(std::move(bytes), false);
}

// A tolerance of 0 demands exact values. The checks do not stop the test, so one wrong colour
// reports all its wrong inks together.
void expect_near(const CmykColor& got, int c, int m, int y, int k, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.c(), c, tolerance) << what << " " << got.to_string();
    EXPECT_NEAR(got.m(), m, tolerance) << what << " " << got.to_string();
    EXPECT_NEAR(got.y(), y, tolerance) << what << " " << got.to_string();
    EXPECT_NEAR(got.k(), k, tolerance) << what << " " << got.to_string();
}

}  // namespace

TEST(CmykColor, PlainFormula) {
    struct Case {
        std::uint32_t argb;
        int c, m, y, k;
    };
    // K is 255 minus the largest channel, and each other ink is the channel's distance from that
    // largest, scaled by it. For 0x123456 (18, 52, 86): K = 255 - 86 = 169, C = 68 * 255 / 86 =
    // 202 and M = 34 * 255 / 86 = 101, both rounded, and Y = 0. Black has a largest channel of 0
    // and gets K alone. The last case has alpha 0 and still gives full yellow, so alpha plays no
    // part.
    const Case cases[] = {
        {0xFFFF0000, 0, 255, 255, 0}, {0xFF000000, 0, 0, 0, 255},     {0xFFFFFFFF, 0, 0, 0, 0},
        {0xFF808080, 0, 0, 0, 127},   {0xFF123456, 202, 101, 0, 169}, {0x00FFFF00, 0, 0, 255, 0},
    };
    for (const auto& t : cases) {
        CmykColor c = CmykColor::to_cmyk(static_cast<std::int32_t>(t.argb));
        expect_near(c, t.c, t.m, t.y, t.k, 0, std::to_string(t.argb));
        EXPECT_EQ(Color::to_cmyk(Color::from_argb(static_cast<std::int32_t>(t.argb))), c);
        // to_value is unsigned in range while the packed form is a signed 32-bit integer, hence
        // the narrowing before the comparison.
        EXPECT_EQ(CmykColorHelper::to_cmyk(static_cast<std::int32_t>(t.argb)), static_cast<std::int32_t>(c.to_value()));
    }
    EXPECT_EQ(CmykColor::to_color(CmykColor::from_params(0, 255, 255, 0)).to_argb(),
              static_cast<std::int32_t>(0xFFFF0000));
    // The empty colour converts like paper without ink: -1 is 0xFFFFFFFF, opaque white.
    EXPECT_EQ(CmykColor::to_color(CmykColor::empty()).to_argb(), -1);
    // Only the lowest byte is set, and that byte is K, so the result is black.
    EXPECT_EQ(CmykColorHelper::to_argb(0xFF).to_argb(), static_cast<std::int32_t>(0xFF000000));

    // Back and forth stays within one step of every component.
    for (std::uint32_t r = 0; r < 256; r += 15)
        for (std::uint32_t g = 0; g < 256; g += 17)
            for (std::uint32_t b = 0; b < 256; b += 51) {
                // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255,
                // over 18 * 16 * 6 = 1728 colours.
                std::uint32_t argb = 0xFF000000u | r << 16 | g << 8 | b;
                std::uint32_t back = color::plain_cmyk_to_argb(color::plain_rgb_to_cmyk(r, g, b));
                for (int shift = 0; shift < 24; shift += 8)
                    EXPECT_NEAR(int(back >> shift & 0xFF), int(argb >> shift & 0xFF), 1) << std::hex << argb;
            }
}

TEST(CmykColor, PackingValueAndText) {
    std::int32_t p = CmykColorHelper::from_components(1, 2, 3, 4);
    // C sits in the highest byte and K in the lowest.
    EXPECT_EQ(p, 0x01020304);
    EXPECT_EQ(CmykColorHelper::get_c(p), 1);
    EXPECT_EQ(CmykColorHelper::get_m(p), 2);
    EXPECT_EQ(CmykColorHelper::get_y(p), 3);
    EXPECT_EQ(CmykColorHelper::get_k(p), 4);
    std::int32_t full = CmykColorHelper::from_components(255, 0, 0, 0);
    // A C of 128 or more sets the sign bit, so a valid packed colour can be negative.
    EXPECT_LT(full, 0);
    // Shifting the negative value down would alone give -1, so get_c must also drop the copied
    // sign bits.
    EXPECT_EQ(CmykColorHelper::get_c(full), 255);

    CmykColor all = CmykColor::from_params(255, 255, 255, 255);
    EXPECT_EQ(all.to_value(), 4294967295LL);
    EXPECT_EQ(all.to_string(), "CmykColor [C=255, M=255, Y=255, K=255]");
    EXPECT_TRUE(CmykColor().is_empty());
    EXPECT_EQ(CmykColor().to_value(), 0);
    EXPECT_EQ(CmykColor::empty().to_string(), "CmykColor [Empty]");
    // Empty is a state of its own: a colour set to four zero inks is neither equal to it nor
    // hashed like it.
    EXPECT_NE(CmykColor::from_params(0, 0, 0, 0), CmykColor::empty());
    EXPECT_FALSE(CmykColor::from_params(0, 0, 0, 0).is_empty());
    EXPECT_NE(CmykColor::from_params(0, 0, 0, 0).hash_code(), CmykColor::empty().hash_code());

    // 256 is the first value above the range, and the message has to name the component at fault.
    expect_error<ArgumentException>([] { CmykColor::from_params(0, 0, 256, 0); },
                                    "Value of '256' is not valid for 'yellow'. 'yellow' should be greater than or "
                                    "equal to 0 and less than or equal to 255.");
    EXPECT_THROW(CmykColorHelper::from_components(-1, 0, 0, 0), ArgumentException);
}

TEST(CmykColor, ArraysAndByteRanges) {
    const std::vector<std::int32_t> argb = {static_cast<std::int32_t>(0xFFFF0000), -1,
                                            static_cast<std::int32_t>(0xFF000000)};
    auto cmyk = CmykColorHelper::to_cmyk(argb);
    // Red is M and Y at 255, thus 0x00FFFF00; white is no ink; black is K alone.
    EXPECT_EQ(cmyk, (std::vector<std::int32_t>{0x00FFFF00, 0, 0xFF}));
    // The packed CMYK has no room for alpha. The round trip is exact here because the inputs are
    // opaque and the way back yields alpha 255.
    EXPECT_EQ(CmykColorHelper::to_argb32(cmyk), argb);
    auto colors = CmykColorHelper::to_argb(cmyk);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], Color::from_argb(argb[0]));
    EXPECT_EQ(CmykColorHelper::to_cmyk(colors), cmyk);
    auto values = CmykColor::to_cmyk(argb);
    EXPECT_EQ(CmykColor::to_argb32(values), argb);
    EXPECT_EQ(CmykColor::to_color(values)[1], Color::from_argb(-1));
    EXPECT_EQ(Color::to_cmyk(colors), values);

    // Start 1 and count 2 pick white and black, written as four bytes each in the order C, M, Y,
    // K.
    EXPECT_EQ(CmykColorHelper::to_cmyk_bytes(argb, 1, 2), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 255}));
    // A start equal to the length is allowed when the count is 0.
    EXPECT_TRUE(CmykColorHelper::to_cmyk_bytes(argb, 3, 0).empty());
    EXPECT_THROW(CmykColorHelper::to_cmyk_bytes(argb, -1, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(CmykColorHelper::to_cmyk_bytes(argb, 0, -1), ArgumentOutOfRangeException);
    // Each argument is valid alone, but 2 + 2 runs past the three elements.
    EXPECT_THROW(CmykColorHelper::to_cmyk_bytes(argb, 2, 2), ArgumentException);
    // A null array is refused even for an empty range; it is not treated as an array of length 0.
    EXPECT_THROW(CmykColorHelper::to_cmyk_bytes(std::nullopt, 0, 0), ArgumentNullException);
    EXPECT_THROW(CmykColor::to_color(ArrayArg<CmykColor>()), ArgumentNullException);
    EXPECT_THROW(Color::to_cmyk(ArrayArg<Color>()), ArgumentNullException);
    EXPECT_THROW(CmykColorHelper::to_argb(ArrayArg<std::int32_t>()), ArgumentNullException);
}

TEST(CmykIcc, DefaultProfilesFollowThePlainModel) {
    // The default CMYK profile is a table model of the plain formula over
    // sRGB: black and white land exactly, other colours within the table's
    // interpolation error, which grows toward the corners of the gamut.
    struct Case {
        std::uint32_t argb;
        int tolerance;
    };
    const Case cases[] = {{0xFF000000, 0}, {0xFFFFFFFF, 1}, {0xFF808080, 4},  {0xFFC8A050, 6},
                          {0xFF123456, 6}, {0xFFFF0000, 4}, {0xFF00FF00, 24}, {0xFF0000FF, 24}};
    for (const auto& t : cases) {
        Color color = Color::from_argb(static_cast<std::int32_t>(t.argb));
        CmykColor plain = Color::to_cmyk(color);
        CmykColor icc = Color::to_cmyk_icc(color);
        expect_near(icc, plain.c(), plain.m(), plain.y(), plain.k(), t.tolerance, color.to_string());
        // The way back starts from the ICC result, so the errors of both directions together must
        // stay within the one tolerance.
        Color back = CmykColor::to_color_icc(icc);
        EXPECT_NEAR(back.r(), color.r(), t.tolerance) << color.to_string();
        EXPECT_NEAR(back.g(), color.g(), t.tolerance) << color.to_string();
        EXPECT_NEAR(back.b(), color.b(), t.tolerance) << color.to_string();
        EXPECT_EQ(back.a(), 255);
    }
    std::vector<Color> pixels = {Color::from_argb(0xC8, 0xA0, 0x50), Color::black()};
    auto many = Color::to_cmyk_icc(pixels);
    EXPECT_EQ(many[0], Color::to_cmyk_icc(pixels[0]));
    // Converting an array must give exactly what converting its elements one by one gives.
    EXPECT_EQ(CmykColor::to_color_icc(many),
              (std::vector<Color>{CmykColor::to_color_icc(many[0]), CmykColor::to_color_icc(many[1])}));
}

TEST(CmykIcc, GivenProfilesDecide) {
    auto srgb = srgb_profile();
    auto plain =
        std::vector<std::uint8_t>(color::default_cmyk_profile().begin(), color::default_cmyk_profile().end());
    auto no_black = color::make_cmyk_profile(no_black_to_cmyk, no_black_to_rgb, "No black ink");
    // Grey separates the two profiles: the default one prints it almost wholly with K, the other
    // with C, M and Y.
    Color gray = Color::from_argb(128, 128, 128);

    // The default profiles given as streams give the defaults' result.
    {
        auto rgb = stream_of(srgb), cmyk = stream_of(plain);
        EXPECT_EQ(Color::to_cmyk_icc(gray, rgb.get(), cmyk.get()), Color::to_cmyk_icc(gray));
    }
    // A device without black ink prints grey with the three colour inks.
    {
        auto rgb = stream_of(srgb), cmyk = stream_of(no_black);
        expect_near(Color::to_cmyk_icc(gray, rgb.get(), cmyk.get()), 127, 127, 127, 0, 3, "no black");
    }
    // A null stream stands for its side's default.
    {
        auto cmyk = stream_of(no_black);
        std::vector<Color> pixels = {gray, Color::white()};
        auto out = Color::to_cmyk_icc(pixels, nullptr, cmyk.get());
        ASSERT_EQ(out.size(), 2u);
        expect_near(out[0], 127, 127, 127, 0, 3, "no black, default sRGB");
        expect_near(out[1], 0, 0, 0, 0, 1, "white");
    }
    {
        auto cmyk = stream_of(no_black);
        // The CMYK stream comes first here, the reverse of to_cmyk_icc: in both calls the source
        // profile precedes the target.
        Color back =
            CmykColorHelper::to_argb_icc(CmykColorHelper::from_components(127, 127, 127, 0), cmyk.get(), nullptr);
        EXPECT_NEAR(back.r(), 128, 3);
        EXPECT_NEAR(back.g(), 128, 3);
    }
    // The helper's packed and byte forms agree with the value forms.
    {
        std::vector<std::int32_t> argb = {gray.to_argb(), Color::from_argb(200, 30, 60).to_argb()};
        // Each conversion gets its own pair of streams, so the second does not depend on where the
        // first left the read position.
        auto rgb1 = stream_of(srgb), cmyk1 = stream_of(no_black);
        auto bytes = CmykColorHelper::to_cmyk_icc_bytes(argb, 0, 2, rgb1.get(), cmyk1.get());
        auto rgb2 = stream_of(srgb), cmyk2 = stream_of(no_black);
        std::vector<Color> colors = {gray, Color::from_argb(200, 30, 60)};
        auto packed = CmykColorHelper::to_cmyk_icc(colors, rgb2.get(), cmyk2.get());
        ASSERT_EQ(bytes.size(), 8u);
        // Four bytes are folded into one integer with C on top. They are widened to unsigned
        // first, since a byte of 128 or more shifted by 24 does not fit a signed int.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(packed[i],
                      std::int32_t(std::uint32_t(bytes[4 * i]) << 24 | std::uint32_t(bytes[4 * i + 1]) << 16 |
                                   std::uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3]));
    }
}

TEST(CmykIcc, BadProfilesAreRefused) {
    auto srgb = srgb_profile();
    auto plain =
        std::vector<std::uint8_t>(color::default_cmyk_profile().begin(), color::default_cmyk_profile().end());
    // Passes only if the conversion throws ArgumentException with the fragment in its message.
    // Reaching ADD_FAILURE means that nothing was thrown, and an exception of another type leaves
    // the lambda and fails the test.
    auto expect_refused = [](std::vector<std::uint8_t> rgb_bytes, std::vector<std::uint8_t> cmyk_bytes,
                             const std::string& fragment) {
        auto rgb = stream_of(std::move(rgb_bytes)), cmyk = stream_of(std::move(cmyk_bytes));
        try {
            Color::to_cmyk_icc(Color::red(), rgb.get(), cmyk.get());
            ADD_FAILURE() << fragment;
        } catch (const ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    };
    expect_refused({1, 2, 3}, plain, "ends inside the 128-byte header");
    // 200 bytes are enough for the header, so the refusal comes from the missing signature, not
    // from the length.
    expect_refused(std::vector<std::uint8_t>(200, 0), plain, "'acsp'");
    auto truncated = srgb;
    // The header still declares the full size, now 10 bytes more than the stream holds.
    truncated.resize(srgb.size() - 10);
    expect_refused(truncated, plain, "ends before its declared size");
    // A sound CMYK profile in the RGB place is refused for its colour space; the next case swaps
    // the roles and expects the parameter's name.
    expect_refused(plain, plain, "not an RGB profile");
    expect_refused(srgb, srgb, "(Parameter 'cmykIccStream')");
}

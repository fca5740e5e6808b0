/*
 * Pins down the values that pixel formats report and the way they compare. The first test walks a
 * table of the ready-made formats and checks each getter against a row of expected values. The
 * second builds formats from bit counts, compares several with the ready-made ones by content, and
 * tries a bit count just past each end of the accepted range.
 */
#include "vemora/engine/drawing/pixel_data_format.hpp"

#include "expect_error.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

TEST(PixelDataFormat, StaticFormats) {
    struct Case {
        PixelDataFormat::Ptr format;
        drawing::PixelFormat model;
        // Kept apart from the channel widths because the two need not agree: rgb_32_bpp has 8 + 8
        // + 8 = 24 channel bits in a 32-bit pixel.
        int bits_per_pixel;
        // Alpha counts as a channel of its own, so cmyka lists five widths while its model stays
        // Cmyk. An indexed format has a single entry, the width of the index.
        std::vector<std::int32_t> channels;
        bool alpha, indexed;
        const char* caption;
    };
    using F = PixelDataFormat;
    using M = drawing::PixelFormat;
    const Case cases[] = {
        {F::rgb_32_bpp(), M::Bgr, 32, {8, 8, 8}, false, false, "Rgb 32 bpp"},
        {F::cmyk(), M::Cmyk, 32, {8, 8, 8, 8}, false, false, "Cmyk"},
        {F::cmyka(), M::Cmyk, 40, {8, 8, 8, 8, 8}, true, false, "Cmyka"},
        {F::rgb_24_bpp(), M::Bgr, 24, {8, 8, 8}, false, false, "Rgb 24 bpp"},
        {F::rgb_16_bpp_555(), M::Bgr, 16, {5, 5, 5}, false, false, "Rgb 16 bpp 555"},
        {F::rgb_16_bpp_565(), M::Bgr, 16, {5, 6, 5}, false, false, "Rgb 16 bpp 565"},
        {F::rgb_indexed_8_bpp(), M::Rgb, 8, {8}, false, true, "Rgb indexed 8 bpp"},
        {F::rgb_indexed_1_bpp(), M::Rgb, 1, {1}, false, true, "Rgb indexed 1 bpp"},
        {F::y_cb_cr(), M::YCbCr, 24, {8, 8, 8}, false, false, "YCbCr"},
        {F::grayscale(), M::Grayscale, 8, {8}, false, false, "Grayscale"},
        {F::ycck(), M::Ycck, 32, {8, 8, 8, 8}, false, false, "Ycck"},
        {F::rgba_32_bpp(), M::Bgr, 32, {8, 8, 8, 8}, true, false, "Rgba 32 bpp"},
        {F::rgba_64_bpp(), M::Bgr, 64, {16, 16, 16, 16}, true, false, "Rgba 64 bpp"},
        {F::rgb_24_bpp_png(), M::Rgb, 24, {8, 8, 8}, false, false, "Rgb 24 bpp png"},
        {F::grayscale_alpha(), M::Grayscale, 16, {8, 8}, true, false, "Grayscale alpha"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format->pixel_format(), c.model) << c.caption;
        EXPECT_EQ(c.format->bits_per_pixel(), c.bits_per_pixel) << c.caption;
        EXPECT_EQ(c.format->channel_bits(), c.channels) << c.caption;
        // The cast keeps the comparison between signed values, as size() is unsigned.
        EXPECT_EQ(c.format->channels_count(), static_cast<int>(c.channels.size())) << c.caption;
        EXPECT_EQ(c.format->has_alpha(), c.alpha) << c.caption;
        EXPECT_EQ(c.format->is_indexed(), c.indexed) << c.caption;
        EXPECT_EQ(c.format->caption(), c.caption);
        EXPECT_EQ(c.format->to_string(), c.caption);
    }
    EXPECT_EQ(F::cmyk(), F::cmyk());  // one immutable instance
}

TEST(PixelDataFormat, FactoriesAndEquality) {
    using F = PixelDataFormat;
    // One bit count applies to every colour channel, here 3 x 8 = 24 bits. The formats are
    // dereferenced so that equals compares them, not the pointers.
    EXPECT_TRUE(F::get_rgb(8)->equals(*F::rgb_24_bpp_png()));
    EXPECT_FALSE(F::get_rgb(8)->equals(*F::rgb_24_bpp()));  // BGR order
    EXPECT_TRUE(F::get_bgr(8)->equals(*F::rgb_24_bpp()));
    EXPECT_TRUE(F::get_bgra(8)->equals(*F::rgba_32_bpp()));
    EXPECT_FALSE(F::get_rgba(8)->equals(*F::get_rgb(8)));
    EXPECT_TRUE(F::get_grayscale_alpha(8)->equals(*F::grayscale_alpha()));
    // Formats that are equal must hash alike, or lookups in hashed containers would miss them.
    EXPECT_EQ(F::get_grayscale(8)->hash_code(), F::grayscale()->hash_code());
    // Unequal widths are spelled out after their sum, 5 + 6 + 5 = 16; the uniform CMYK below shows
    // only its total, 4 x 16 = 64.
    EXPECT_EQ(F::get_rgb(5, 6, 5)->caption(), "Rgb 16 bpp (5, 6, 5)");
    EXPECT_EQ(F::get_cmyk(16)->caption(), "Cmyk 64 bpp");
    EXPECT_EQ(F::get_cmyka(8, 8, 8, 8, 8)->bits_per_pixel(), 40);
    EXPECT_EQ(F::get_cie_lab(8, 8, 8)->pixel_format(), drawing::PixelFormat::CieLab);
    EXPECT_EQ(F::get_ycck(8)->channel_bits(), (std::vector<std::int32_t>{8, 8, 8, 8}));
    EXPECT_EQ(F::get_y_cb_cr(8, 4, 4)->bits_per_pixel(), 16);
    EXPECT_TRUE(F::get_rgb_indexed(4)->equals(*F::rgb_indexed_4_bpp()));
    // The order is gray first, then alpha.
    EXPECT_EQ(F::get_grayscale_alpha(16, 8)->channel_bits(), (std::vector<std::int32_t>{16, 8}));
    // Zero lies just below the range, and a single bad channel is enough to be refused even when
    // the others are valid.
    expect_error<ArgumentOutOfRangeException>([] { F::get_rgba(8, 8, 8, 0); },
                                              "The bit count must be from 1 to 32; got 0. (Parameter "
                                              "'bitsPerAlphaChannel')");
    EXPECT_THROW(F::get_grayscale(33), ArgumentOutOfRangeException);
}

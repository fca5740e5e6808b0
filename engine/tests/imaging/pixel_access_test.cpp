/*
 * Checks reading and writing raster pixels as packed 32-bit ARGB, 64-bit ARGB and 32-bit CMYK
 * across colour models and sample types. A typical test fills a small raster by hand, sends it
 * through a load or save function, and compares the result with numbers worked out beforehand or
 * with a second route to the same answer. A PixelColors object is passed to these calls and
 * supplies the colour conversions; it can be built with or without a CMYK profile, and it keeps
 * its converters for reuse. The later tests pin down that reuse and the splitting of large areas
 * into bands of rows handed to a collector.
 */
#include "vemora/engine/imaging/pixel_access.hpp"

#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/drawing/cmyk_color.hpp"
#include "vemora/engine/error.hpp"

#include "color/profiles.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

// A raster of one row whose samples are the given values.
template <class T>
Raster row_of(PixelFormat f, std::initializer_list<T> samples) {
    // The sample count must be a multiple of the channel count, and T must have the size of the
    // format's sample type. The division drops a remainder while the copy below takes every
    // sample, so a stray one would land past the pixels of the row.
    const int width = static_cast<int>(samples.size()) / f.channels();
    Raster r(width, 1, f);
    std::memcpy(r.row(0), std::data(samples), samples.size() * sizeof(T));
    return r;
}

constexpr PixelFormat fmt(ColorModel m, bool alpha, SampleType t) {
    return {m, alpha, t};
}

// Comparing unsigned values lets the expectations be written as hex literals with a high alpha
// byte, and makes a right shift bring in zeros instead of copies of the sign bit.
std::uint32_t u(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Components of two ARGB values differ by at most `tolerance`.
void expect_near_argb(std::uint32_t got, std::uint32_t want, int tolerance, const std::string& what) {
    // Each byte is compared by itself, because a distance between whole values would mislead:
    // 0x0100 and 0x00FF are 1 apart as numbers but 255 apart in the lowest component. The same
    // loop serves packed CMYK, whose four inks also take one byte each.
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
            << what << std::hex << ": got " << got << ", want " << want;
}

// When the file is absent the stream fails to open, both iterators compare as the end, and the
// result is an empty vector. The caller takes that emptiness as its signal to skip.
std::vector<std::uint8_t> ghostscript_cmyk_profile() {
    std::ifstream in("/usr/share/color/icc/ghostscript/default_cmyk.icc", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(PixelAccess, Argb32OfEveryGrayAndRgbFormat) {
    struct Case {
        const char* name;
        Raster raster;
        std::uint32_t want;
    };
    // Samples are listed in memory order R, G, B, A, while the expected word has alpha on top: 10,
    // 20, 30, 40 gives 0x28 0A 14 1E. Gray repeats its value in the three colours (77 is 0x4D),
    // and a format without alpha reads as 0xFF. Floats are clamped and then scaled: 0.5 * 255 =
    // 127.5 rounds to 0x80, 1.5 becomes 0xFF and -0.25 becomes 0.
    const Case cases[] = {
        {"rgba8", row_of<std::uint8_t>(PixelFormat::rgba8(), {10, 20, 30, 40}), 0x280A141Eu},
        {"rgb8", row_of<std::uint8_t>(fmt(ColorModel::RGB, false, SampleType::UInt8), {10, 20, 30}), 0xFF0A141Eu},
        {"gray8", row_of<std::uint8_t>(fmt(ColorModel::Gray, false, SampleType::UInt8), {77}), 0xFF4D4D4Du},
        {"graya8", row_of<std::uint8_t>(fmt(ColorModel::Gray, true, SampleType::UInt8), {77, 128}), 0x804D4D4Du},
        // 4736 / 257 = 18.4: rounds down; 65535 is 255.
        {"rgba16", row_of<std::uint16_t>(PixelFormat::rgba16(), {4736, 2570, 65535, 32896}), 0x80120AFFu},
        {"gray16", row_of<std::uint16_t>(fmt(ColorModel::Gray, false, SampleType::UInt16), {257 * 200}), 0xFFC8C8C8u},
        {"rgbf", row_of<float>(fmt(ColorModel::RGB, false, SampleType::Float32), {0.5f, 1.5f, -0.25f}), 0xFF80FF00u},
    };
    PixelColors colors;
    for (const Case& c : cases) {
        // The single-pixel getter and the rectangle loader are held to the same answer, so the two
        // ways in cannot drift apart.
        EXPECT_EQ(u(get_argb32(c.raster, 0, 0, colors)), c.want) << c.name;
        EXPECT_EQ(u(load_argb32(c.raster, Rectangle(0, 0, 1, 1), colors).at(0)), c.want) << c.name;
    }
}

TEST(PixelAccess, Argb64KeepsSixteenBits) {
    PixelColors colors;
    const Raster eight = row_of<std::uint8_t>(PixelFormat::rgba8(), {10, 20, 30, 40});
    // An 8-bit sample widens by repeating its byte, which is a multiplication by 257: 40 is 0x28
    // and becomes 0x2828. That way 255 reaches exactly 65535.
    EXPECT_EQ(static_cast<std::uint64_t>(load_argb64(eight, Rectangle(0, 0, 1, 1), colors).at(0)),
              0x28280A0A14141E1Eull);
    const Raster sixteen = row_of<std::uint16_t>(PixelFormat::rgba16(), {0x1234, 0x5678, 0x9ABC, 0xFFFF});
    EXPECT_EQ(static_cast<std::uint64_t>(load_argb64(sixteen, Rectangle(0, 0, 1, 1), colors).at(0)),
              0xFFFF123456789ABCull);
    // 0x0102 has two different bytes on purpose. A path that went through eight bits would return
    // 0x0101 instead.
    const Raster gray = row_of<std::uint16_t>(fmt(ColorModel::Gray, false, SampleType::UInt16), {0x0102});
    EXPECT_EQ(static_cast<std::uint64_t>(load_argb64(gray, Rectangle(0, 0, 1, 1), colors).at(0)),
              0xFFFF010201020102ull);
}

TEST(PixelAccess, Argb64WritesKeepSixteenBits) {
    PixelColors colors;
    // The eight bytes of the first value are not simple repeats, so a lost low byte or swapped
    // channels would show in the round trip. The second value does the same with a partial alpha
    // of 0x8000.
    const std::vector<std::int64_t> pixels = {static_cast<std::int64_t>(0xFFFF123456789ABCull),
                                              static_cast<std::int64_t>(0x8000010203040506ull)};
    Raster sixteen(2, 1, PixelFormat::rgba16());
    save_argb64(sixteen, Rectangle(0, 0, 2, 1), pixels, colors);
    EXPECT_EQ(load_argb64(sixteen, Rectangle(0, 0, 2, 1), colors), pixels);
    // Eight bits keep the high byte of each channel, rounded.
    Raster eight(1, 1, PixelFormat::rgba8());
    save_argb64(eight, Rectangle(0, 0, 1, 1), {pixels.data(), 1}, colors);
    // Worked by channel: 0x1234 / 257 = 18.1 gives 0x12, 0x5678 / 257 = 86.1 gives 0x56, and
    // 0x9ABC / 257 = 154.1 gives 0x9A.
    EXPECT_EQ(static_cast<std::uint32_t>(get_argb32(eight, 0, 0, colors)), 0xFF12569Au);
    // The rectangle needs two pixels and the span holds one, so the save has to refuse rather than
    // read beyond the span.
    EXPECT_THROW(save_argb64(sixteen, Rectangle(0, 0, 2, 1), {pixels.data(), 1}, colors), Exception);
}

TEST(PixelAccess, WritesRoundTripAndGrayTakesLuma) {
    PixelColors colors;
    const std::vector<std::int32_t> pixels = {static_cast<std::int32_t>(0x80102030u), -1, 0,
                                              static_cast<std::int32_t>(0xFF00FF00u)};
    // Wider samples must hold 8-bit values without loss, so the same four pixels come back exactly
    // from bytes, 16-bit words and floats. Colour has to survive a partial alpha too, as
    // 0x80102030 does.
    for (PixelFormat f : {PixelFormat::rgba8(), PixelFormat::rgba16(), PixelFormat::rgbaf()}) {
        Raster r(2, 2, f);
        save_argb32(r, Rectangle(0, 0, 2, 2), pixels, colors);
        EXPECT_EQ(load_argb32(r, Rectangle(0, 0, 2, 2), colors), pixels);
    }
    // Rec. 601: 0.299 * 16 + 0.587 * 32 + 0.114 * 48 = 29.5 rounds to 29 in
    // the integer form (29.54 with the rounding term); alpha is kept.
    Raster gray(1, 1, fmt(ColorModel::Gray, true, SampleType::UInt8));
    set_argb32(gray, 0, 0, static_cast<std::int32_t>(0x80102030u), colors);
    EXPECT_EQ(gray.row(0)[0], 29);
    EXPECT_EQ(gray.row(0)[1], 0x80);
    // Without alpha the written alpha is dropped and reads back opaque.
    Raster rgb(1, 1, fmt(ColorModel::RGB, false, SampleType::UInt8));
    // The value written has alpha 0, yet the colour must be stored unchanged: a raster without
    // alpha ignores transparency instead of blending or blanking the pixel.
    set_argb32(rgb, 0, 0, 0x00102030, colors);
    EXPECT_EQ(u(get_argb32(rgb, 0, 0, colors)), 0xFF102030u);
}

TEST(PixelAccess, ScanLinesAndRectanglesAddressTheRightPixels) {
    PixelColors colors;
    Raster r(3, 2, PixelFormat::rgba8());
    std::vector<std::int32_t> all(6);
    // The low byte of each pixel is its row-major index, so a wrong row, column or stride shows up
    // as a wrong number. In a raster three pixels wide, row 1 starts at index 3.
    for (int i = 0; i < 6; ++i) all[i] = 0xFF000000 | i;
    save_argb32(r, Rectangle(0, 0, 3, 2), all, colors);
    EXPECT_EQ(read_argb32_scan_line(r, 1, colors), (std::vector<std::int32_t>{all[3], all[4], all[5]}));
    // Columns 1 and 2 of both rows are indices 1, 2 and then 4, 5: the result is packed tightly,
    // with no trace of the raster's own width.
    EXPECT_EQ(load_argb32(r, Rectangle(1, 0, 2, 2), colors),
              (std::vector<std::int32_t>{all[1], all[2], all[4], all[5]}));
    write_argb32_scan_line(r, 0, std::vector<std::int32_t>{7, 8, 9}, colors);
    EXPECT_EQ(load_argb32(r, Rectangle(0, 0, 3, 1), colors), (std::vector<std::int32_t>{7, 8, 9}));
    // The line write above touched row 0 only, so the last pixel of row 1 must still hold its
    // first value.
    EXPECT_EQ(get_argb32(r, 2, 1, colors), all[5]);
    // An empty rectangle may sit exactly on the far corner. It is in range and yields no pixels,
    // rather than an error.
    EXPECT_TRUE(load_argb32(r, Rectangle(3, 2, 0, 0), colors).empty());
}

TEST(PixelAccess, EverythingOutsideTheImageIsRefusedBeforeMemoryIsTouched) {
    PixelColors colors;
    Raster r(4, 3, PixelFormat::rgba8());
    // The raster is 4 by 3, so these step over each edge by one, use negative sizes, and finally
    // use positions near INT_MAX, where computing x + width or y + height in 32 bits would
    // overflow and could pass a naive comparison.
    const Rectangle bad[] = {{-1, 0, 1, 1}, {0, -1, 1, 1},      {0, 0, 5, 1},
                             {0, 0, 1, 4},  {3, 2, 2, 1},       {0, 0, -1, 1},
                             {0, 0, 1, -1}, {INT_MAX, 0, 2, 1}, {1, INT_MAX, 1, INT_MAX}};
    // Sixty-four pixels are more than the small rectangles need, so a short buffer cannot be the
    // reason for their refusal. The value -1 sets every byte, which the check for zeros at the end
    // would notice.
    const std::vector<std::int32_t> many(64, -1);
    for (const Rectangle& b : bad) {
        SCOPED_TRACE(b.to_string());
        EXPECT_THROW(load_argb32(r, b, colors), ArgumentOutOfRangeException);
        EXPECT_THROW(load_argb64(r, b, colors), ArgumentOutOfRangeException);
        EXPECT_THROW(load_cmyk32(r, b, colors), ArgumentOutOfRangeException);
        EXPECT_THROW(save_argb32(r, b, many, colors), ArgumentOutOfRangeException);
        EXPECT_THROW(save_cmyk32(r, b, many, colors), ArgumentOutOfRangeException);
    }
    // The last valid position is (3, 2); these four are each one step outside it or below zero on
    // a single axis.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
        EXPECT_THROW(get_argb32(r, x, y, colors), ArgumentOutOfRangeException);
        EXPECT_THROW(set_argb32(r, x, y, -1, colors), ArgumentOutOfRangeException);
    }
    EXPECT_THROW(read_argb32_scan_line(r, 3, colors), ArgumentOutOfRangeException);
    // The buffer also has the wrong length for a line, but the row is expected to be reported, so
    // the bounds are judged before the length.
    EXPECT_THROW(write_argb32_scan_line(r, -1, many, colors), ArgumentOutOfRangeException);
    // Too few pixels for the rectangle, or a line of the wrong length.
    EXPECT_THROW(save_argb32(r, Rectangle(0, 0, 2, 2), std::vector<std::int32_t>(3, -1), colors), ArgumentException);
    EXPECT_THROW(write_argb32_scan_line(r, 0, std::vector<std::int32_t>(3, -1), colors), ArgumentException);
    EXPECT_THROW(write_argb32_scan_line(r, 0, std::vector<std::int32_t>(5, -1), colors), ArgumentException);
    // The raster starts zeroed and the refused writes carried 0xFF bytes, so one nonzero byte here
    // would mean a call wrote something before it threw.
    for (std::uint8_t b : r.bytes()) ASSERT_EQ(b, 0);
}

TEST(PixelAccess, CmykRastersGoThroughTheirProfile) {
    // Known answers: LittleCMS (through Pillow's ImageCms, relative
    // colorimetric, no black point compensation) with Ghostscript's default
    // CMYK profile to sRGB.
    const std::vector<std::uint8_t> profile = ghostscript_cmyk_profile();
    // An empty profile would make the colours below come from the built-in conversion, for which
    // these known answers do not hold.
    if (profile.empty()) GTEST_SKIP() << "Ghostscript's CMYK profile is not installed";
    const Raster cmyk =
        row_of<std::uint8_t>(fmt(ColorModel::CMYK, false, SampleType::UInt8),
                             {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 128, 64, 32, 16});
    // The pixels are bare paper, full cyan, full magenta, full yellow, full black, and a mix. Full
    // black comes out as dark gray 0x373535 rather than 0, which shows that the profile is really
    // applied and not a plain ink formula.
    const std::uint32_t want[] = {0xFFFFFFFF, 0xFF00B0F0, 0xFFED2790, 0xFFFFF215, 0xFF373535, 0xFF7FA0BB};
    PixelColors colors(profile);
    const auto got = load_argb32(cmyk, Rectangle(0, 0, 6, 1), colors);
    for (int i = 0; i < 6; ++i) expect_near_argb(u(got[i]), want[i], 1, "pixel " + std::to_string(i));
    // The packed CMYK form of a CMYK raster is its own samples.
    EXPECT_EQ(u(load_cmyk32(cmyk, Rectangle(5, 0, 1, 1), colors).at(0)), 0x80402010u);
    // RGB towards that profile's CMYK.
    const Raster rgb = row_of<std::uint8_t>(fmt(ColorModel::RGB, false, SampleType::UInt8),
                                            {255, 255, 255, 255, 0, 0, 0, 128, 255, 10, 20, 30});
    // Cyan is the top byte and black the lowest: white needs no ink, and pure red is full magenta
    // and yellow, 0x00FFFF00.
    const std::uint32_t want_cmyk[] = {0x00000000, 0x00FFFF00, 0xCB850000, 0xC8AF9DDB};
    const auto inks = load_cmyk32(rgb, Rectangle(0, 0, 4, 1), colors);
    for (int i = 0; i < 4; ++i) expect_near_argb(u(inks[i]), want_cmyk[i], 1, "ink " + std::to_string(i));
}

TEST(PixelAccess, CmykWithoutProfileMatchesTheColourHelpers) {
    PixelColors colors;
    // White, red, a mixed blue and black cover no ink, saturated inks, a blend and the dark end.
    const std::vector<std::int32_t> argb = {-1, static_cast<std::int32_t>(0xFFFF0000u),
                                            static_cast<std::int32_t>(0xFF2080C0u),
                                            static_cast<std::int32_t>(0xFF000000u)};
    Raster rgb(4, 1, PixelFormat::rgba8());
    save_argb32(rgb, Rectangle(0, 0, 4, 1), argb, colors);
    // The tolerance of 0 below asks for identical results, so the packed loader and the colour
    // helpers must keep using the same conversion when there is no profile.
    const auto inks = load_cmyk32(rgb, Rectangle(0, 0, 4, 1), colors);
    for (int i = 0; i < 4; ++i)
        expect_near_argb(u(inks[i]), u(drawing::CmykColorHelper::to_cmyk_icc(drawing::Color::from_argb(argb[i]))), 0,
                         "ink " + std::to_string(i));
    // And back: a CMYK raster without a profile reads as the helpers' ICC
    // conversion; writing CMYK into it keeps the inks and makes it opaque.
    Raster cmyk(4, 1, fmt(ColorModel::CMYK, true, SampleType::UInt8));
    save_cmyk32(cmyk, Rectangle(0, 0, 4, 1), inks, colors);
    EXPECT_EQ(load_cmyk32(cmyk, Rectangle(0, 0, 4, 1), colors), inks);
    // With alpha a CMYK pixel has five samples, so index 4 is the alpha of the first pixel. Packed
    // CMYK carries no alpha, and the save has to fill it in.
    EXPECT_EQ(cmyk.row(0)[4], 255);
    const auto back = load_argb32(cmyk, Rectangle(0, 0, 4, 1), colors);
    for (int i = 0; i < 4; ++i)
        expect_near_argb(u(back[i]), u(drawing::CmykColorHelper::to_argb_icc(inks[i]).to_argb()), 0,
                         "colour " + std::to_string(i));
    // 16-bit samples take the float converters: the same colours within a
    // step or two of the 8-bit tables.
    Raster cmyk16(4, 1, fmt(ColorModel::CMYK, false, SampleType::UInt16));
    save_cmyk32(cmyk16, Rectangle(0, 0, 4, 1), inks, colors);
    const auto back16 = load_argb32(cmyk16, Rectangle(0, 0, 4, 1), colors);
    for (int i = 0; i < 4; ++i) expect_near_argb(u(back16[i]), u(back[i]), 2, "16-bit colour " + std::to_string(i));
    // 16-bit CMYK samples narrow with rounding.
    const Raster wide =
        row_of<std::uint16_t>(fmt(ColorModel::CMYK, false, SampleType::UInt16), {65535, 257 * 128, 0, 4736});
    // Narrowing divides by 257: 65535 gives 0xFF, 257 * 128 gives 0x80, and 4736 / 257 = 18.4
    // gives 0x12.
    EXPECT_EQ(u(load_cmyk32(wide, Rectangle(0, 0, 1, 1), colors).at(0)), 0xFF800012u);
}

TEST(PixelAccess, ConvertersAreKeptPerRendering) {
    // One object serves callers that ask for different renderings: each
    // gets its own converter, and pixel access keeps its own.
    const auto colors = PixelColors::for_profile({});
    const PixelFormat rgb = fmt(ColorModel::RGB, false, SampleType::UInt8);
    const PixelFormat cmyk = fmt(ColorModel::CMYK, false, SampleType::UInt8);
    const ColorRendering plain{color::RenderingIntent::Perceptual, true, true};
    // The references are compared by address, and the first is used again after the second has
    // been made. A converter therefore has to stay where it is while others are added.
    const color::ModelConverter& own = colors->converter(rgb, cmyk);
    const color::ModelConverter& other = colors->converter(rgb, cmyk, plain);
    EXPECT_NE(&own, &other);
    EXPECT_EQ(&colors->converter(rgb, cmyk), &own);
    EXPECT_EQ(&colors->converter(rgb, cmyk, plain), &other);
    const std::uint8_t in[] = {0, 0, 0, 255, 0, 0, 32, 128, 192};
    // Three RGB pixels are nine samples in and, at four inks each, twelve samples out.
    std::uint8_t out[12], table[12];
    // The ink formula itself: black is all K, and K the darkest part.
    other.convert(in, out, 3);
    // For (32, 128, 192) the largest component is 192, so K = 255 - 192 = 63. Cyan is (192 - 32) /
    // 192 * 255 = 212.5, magenta (192 - 128) / 192 * 255 = 85, and yellow 0. The tolerance of 1
    // absorbs the rounding of the half.
    const std::uint8_t formula[] = {0, 0, 0, 255, 0, 255, 255, 0, 212, 85, 0, 63};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], formula[i], 1) << "sample " << i;
    // Pixel access's own matches the 8-bit transforms of the default profile.
    own.convert(in, out, 3);
    colors->rgb8_to_cmyk8().apply(in, table, 3);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], table[i], 2) << "sample " << i;
}

TEST(PixelAccess, AConverterARefusedProfileCannotMakeIsRefusedAgainWithoutReadingIt) {
    // A profile whose header names the model but that LittleCMS cannot
    // read refuses its converter; asked again, the same error comes back
    // and LittleCMS is not asked to read the profile a second time.
    static int refusals = 0;
    // LittleCMS takes a plain function pointer, so the lambda cannot capture; the counter is
    // static to be reachable from it. The handler is global state, and the last line of the test
    // puts the default back so that later tests do not count here.
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) { ++refusals; });
    struct Case {
        const char* space;
        ColorModel model;
    };
    for (const Case c : {Case{"GRAY", ColorModel::Gray}, Case{"CMYK", ColorModel::CMYK}}) {
        SCOPED_TRACE(c.space);
        const PixelColors colors(vemora::engine::testing::refused_profile(c.space));
        const PixelFormat from = fmt(ColorModel::RGB, false, SampleType::Float32),
                          to = fmt(c.model, false, SampleType::UInt16);
        const ColorRendering picked{color::RenderingIntent::Perceptual, true, true};
        std::string first;
        // Reset after the object is built, so that only errors logged while making the converter
        // are counted.
        refusals = 0;
        try {
            colors.converter(from, to, picked);
            ADD_FAILURE() << "a converter through a refused profile";
        } catch (const ArgumentException& e) {
            first = e.message();
        }
        // Keeps the count after the first refusal. At least one logged error proves LittleCMS did
        // try the profile, without which an unchanged count later would mean nothing.
        const int read = refusals;
        EXPECT_GE(read, 1);
        for (int again = 0; again < 3; ++again) {
            try {
                colors.converter(from, to, picked);
                ADD_FAILURE() << "a converter through a refused profile";
            } catch (const ArgumentException& e) {
                EXPECT_EQ(e.message(), first);
            }
        }
        EXPECT_EQ(refusals, read);
        // Another rendering is another converter, whose making reads it.
        EXPECT_THROW(colors.converter(from, to), ArgumentException);
        // The count must grow here, which shows that the refusal is remembered for one combination
        // of formats and rendering and not for the object as a whole.
        EXPECT_GT(refusals, read);
    }
    cmsSetLogErrorHandler(nullptr);
}

TEST(PixelAccess, PartialLoadsDeliverWholeRowBands) {
    // The second argument limits the pixels in a band: 30 pixels at 10 per row make 3 rows, so 7
    // rows split into 3, 3 and 1.
    EXPECT_EQ(bands_of(Rectangle(0, 0, 10, 7), 30).size(), 3u);  // 3, 3 and 1 rows
    // Bands keep the x and width of the area and count y from its top: two bands of 3 rows from 5
    // put the last one at 11.
    EXPECT_EQ(bands_of(Rectangle(2, 5, 10, 7), 30).back().to_string(), "{X=2,Y=11,Width=10,Height=1}");
    EXPECT_EQ(bands_of(Rectangle(0, 0, 100, 2), 30).size(), 2u);  // one row at least
    // A width of zero must not end up as a divisor when the rows per band are worked out.
    EXPECT_TRUE(bands_of(Rectangle(0, 0, 0, 5)).empty());

    PixelColors colors;
    Raster r(2048, 600, PixelFormat::rgba8());
    // The alpha byte marks the row and wraps at 256, so row 300 carries 44. That is why the
    // comparisons further down mask y with 0xFF.
    for (int y = 0; y < r.height(); ++y) r.row(y)[3] = static_cast<std::uint8_t>(y);
    const Rectangle area(1, 3, 2000, 590);
    Argb32PixelCollector collector(area);
    load_partial_argb32(r, area, colors, &collector);
    // 2000 * 590 is 1,180,000 pixels, enough to need a second band.
    EXPECT_EQ(collector.parts(), 2);
    EXPECT_EQ(collector.pixels(), load_argb32(r, area, colors));
    // Large reads are converted in bands by the workers: every row lands
    // in its place (row y of the raster carries alpha y in its first pixel).
    const auto whole = load_argb32(r, Rectangle(0, 0, 2048, 600), colors);
    const auto wide = load_argb64(r, Rectangle(0, 0, 2048, 600), colors);
    for (int y = 0; y < 600; ++y) {
        ASSERT_EQ(u(whole[static_cast<std::size_t>(y) * 2048]) >> 24, static_cast<std::uint32_t>(y & 0xFF)) << y;
        // An 8-bit alpha is doubled to 16 bits, so the top byte of the 64-bit value is still the
        // row mark.
        ASSERT_EQ(static_cast<std::uint64_t>(wide[static_cast<std::size_t>(y) * 2048]) >> 56,
                  static_cast<std::uint64_t>(y & 0xFF))
            << y;
        // The neighbour of the marked pixel must be zero, which catches a row shifted sideways.
        ASSERT_EQ(u(whole[static_cast<std::size_t>(y) * 2048 + 1]), 0u);
    }
    EXPECT_THROW(load_partial_argb32(r, area, colors, nullptr), ArgumentNullException);
    EXPECT_THROW(load_partial_argb32(r, Rectangle(0, 0, 2049, 1), colors, &collector), ArgumentOutOfRangeException);

    // Default pixels come from no raster, so a rectangle at negative coordinates is fine; only its
    // size counts, 3 * 2 = 6 transparent black values.
    Argb32PixelCollector defaults(Rectangle(-5, -5, 3, 2));
    load_default_argb32(Rectangle(-5, -5, 3, 2), &defaults);
    EXPECT_EQ(defaults.pixels(), std::vector<std::int32_t>(6, 0));
    // A collector refuses parts outside its bounds.
    EXPECT_THROW(collector.process(Rectangle(0, 0, 1, 1), std::vector<std::int32_t>{1}, {}, {}),
                 ArgumentOutOfRangeException);
}

// Patterns of every colour mode and depth: their pixels, and how fill
// layers and pattern overlays draw them in documents of each mode.
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/paint.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

#include "support/descriptors.hpp"
#include "support/layers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;
using vemora::engine::testing::percent;
namespace dsc = vemora::engine::psd::descriptor;

namespace {

// One native plane of `depth` bits holding `values` (0..1; 32 bits as
// given; 1 bit: set when above a half), row by row.
std::vector<std::uint8_t> native_plane(const std::vector<double>& values, int depth, int width, int height) {
    // PlaneFormat supplies the row stride, which at 1 bit isn't the width: a row of 10 pixels
    // takes two bytes. The buffer starts zeroed, and the 1-bit branch below depends on that
    // because it only sets bits.
    const PlaneFormat f{width, height, depth};
    std::vector<std::uint8_t> out(f.plane_bytes());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The index runs row by row and is unchecked, so callers must pass at least width *
            // height values.
            const double v = values[static_cast<std::size_t>(y * width + x)];
            std::uint8_t* row = out.data() + f.row_bytes() * static_cast<std::size_t>(y);
            // The leftmost pixel is the top bit of its byte: x = 9 lands in byte 1 with mask 0x80
            // >> 1 = 0x40. The comparison is strict, so exactly 0.5 leaves the bit clear.
            if (depth == 1) {
                if (v > 0.5) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (depth == 8) {
                // lround rounds halves away from zero, so 0.5 gives 127.5 and is stored as 128,
                // while 10 / 255.0 comes back as exactly 10. Values outside 0..1 would wrap in the
                // cast, so integer depths need them in range.
                row[x] = static_cast<std::uint8_t>(std::lround(v * 255));
            } else if (depth == 16) {
                // Samples are written in the machine's own byte order, and 0.5 becomes 32768 of
                // 65535. memcpy puts them into the byte buffer without an aligned or typed
                // pointer.
                const auto s = static_cast<std::uint16_t>(std::lround(v * 65535));
                std::memcpy(row + 2 * x, &s, 2);
            } else {
                // Floats aren't scaled or clamped, so a 32-bit test value is a linear sample
                // exactly as the test wrote it, to float precision.
                const auto s = static_cast<float>(v);
                std::memcpy(row + 4 * x, &s, 4);
            }
        }
    return out;
}

// Builds one written array of a pattern: the samples are laid out by native_plane and then packed
// by encode_plane with compression `c`. Every array built here has depth and pixel_depth in
// agreement; tests that need a damaged array change the fields afterwards.
PatternArray make_array(const std::vector<double>& values, int depth, int width, int height, Compression c) {
    PatternArray a;
    a.is_written = 1;
    a.has_body = true;
    a.depth = static_cast<std::uint32_t>(depth);
    a.pixel_depth = static_cast<std::uint16_t>(depth);
    // Rectangles are listed top, left, bottom, right, so height comes before width here and in
    // make_pattern.
    a.rect = {0, 0, height, width};
    a.compression = static_cast<std::uint8_t>(c);
    const PlaneFormat f{width, height, depth};
    // The temporary plane lives until the end of this full expression, so its data pointer stays
    // valid for the whole encode_plane call.
    a.data = encode_plane(f, native_plane(values, depth, width, height).data(), c, 2);
    return a;
}

// A pattern of `mode` whose arrays of `depth` bits hold `planes` (one
// list of samples per colour channel), and `alpha` when given.
Pattern make_pattern(const char* id, ColorMode mode, int depth, int width, int height,
                     const std::vector<std::vector<double>>& planes, const std::vector<double>& alpha = {},
                     Compression c = Compression::RLE) {
    Pattern p;
    // The identifier is stored without its terminating null.
    p.id.assign(id, id + std::strlen(id));
    p.image_mode = static_cast<std::uint32_t>(mode);
    p.width = static_cast<std::int16_t>(width);
    p.height = static_cast<std::int16_t>(height);
    p.rect = {0, 0, height, width};
    // Nothing here checks the number of planes against the mode. BadArraysAreRefused uses this to
    // build a CMYK pattern with three planes, and the multichannel cases to vary the number of
    // inks.
    for (std::size_t i = 0; i < planes.size(); ++i) p.arrays[i] = make_array(planes[i], depth, width, height, c);
    // Alpha takes the slot right after the last colour plane: index 4 for four CMYK planes, index
    // 1 for grey. With too few colour planes it would land in a colour's slot, so give alpha only
    // with a full set. An empty list means the pattern has no alpha array.
    if (!alpha.empty()) p.arrays[planes.size()] = make_array(alpha, depth, width, height, c);
    return p;
}

// One pixel of each plane: {{c0}, {c1}, ...} of a 1 x 1 pattern.
std::vector<std::vector<double>> pixel(std::initializer_list<double> v) {
    // Each value becomes a plane of its own with a single sample, so pixel({1, 0, 0}) is three
    // planes and not one row of three pixels.
    std::vector<std::vector<double>> out;
    for (double x : v) out.push_back({x});
    return out;
}

// Shift 24 picks alpha, 16 red, 8 green and 0 blue: 0xFFFF0080 gives 0xFF, 0xFF, 0x00 and 0x80 in
// that order.
std::uint32_t channel_of(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xff;
}

// Compares byte by byte so that the tolerance holds for each channel. On the whole word, a single
// step of alpha would count as 0x1000000 and a step of blue as 1.
void expect_argb_near(std::uint32_t got, std::uint32_t want, int tolerance) {
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(static_cast<int>(channel_of(got, shift)), static_cast<int>(channel_of(want, shift)), tolerance)
            << "byte at " << shift << " of " << std::hex << got << " against " << want;
}

// Builds the reference by which a fill or an effect names a pattern: an object holding just the
// identifier, which has to match the pattern's `id`. Each char is widened to one UTF-16 unit, so
// this suits ASCII identifiers only.
dsc::Value pattern_named(const char* id) {
    dsc::Descriptor ptrn;
    ptrn.class_id = "Ptrn";
    ptrn.set("Idnt", dsc::Value::of_text(std::u16string(id, id + std::strlen(id))));
    return dsc::Value::of_object(std::move(ptrn));
}

// A document of `mode` whose one layer paints with pattern `p`: a fill
// layer, or a layer of opaque pixels under a pattern overlay. Returns its
// pixels in the document's model (CMYK as ink) at its depth.
Raster draw_with(const Pattern& p, ColorMode mode, int depth, int channels, bool overlay) {
    Document d = Document::create(4, 4, mode, depth, static_cast<std::int16_t>(channels));
    PatternsBlock list;
    list.patterns = {p};
    // The list's key follows the depth of the document, not that of the pattern: a 16-bit CMYK
    // pattern drawn in an 8-bit document goes into Patt.
    d.global_blocks().set_data(fourcc(depth == 32 ? "Pat3" : depth == 16 ? "Pat2" : "Patt"), encode(list));
    const std::string id(p.id.begin(), p.id.end());
    if (!overlay) {
        // The fill layer has an empty rectangle and no channels. What samples_at later reads at
        // (1, 1) therefore comes from the pattern alone.
        Layer& l = d.add_layer("fill", {});
        dsc::Descriptor fill;
        fill.set("Ptrn", pattern_named(id.c_str()));
        l.blocks().set_data(fourcc("PtFl"), dsc::write_versioned(fill));
    } else {
        Layer& l = d.add_layer("square", {0, 0, 4, 4});
        const PlaneFormat f{4, 4, depth};
        // The square under the overlay holds 0.5 in each colour channel, encoded at the document's
        // own depth, since set_channel is handed native bytes.
        const std::vector<std::uint8_t> mid = native_plane(std::vector<double>(16, 0.5), depth, 4, 4);
        for (int c = 0; c < channels; ++c) l.set_channel(static_cast<std::int16_t>(c), f, mid);
        // Transparency is 1 everywhere, so the overlay has opaque pixels to paint on and the
        // result's alpha is the layer's, not the pattern's.
        l.set_channel(channel_id::transparency, f, native_plane(std::vector<double>(16, 1.0), depth, 4, 4));
        dsc::Descriptor e;
        e.class_id = "patternFill";
        e.set("enab", dsc::Value::of_bool(true));
        e.set("present", dsc::Value::of_bool(true));
        // Normal mode at 100 percent makes an opaque pattern replace the 0.5 samples entirely, so
        // the caller can compare the result with the pattern's own values. A translucent pattern
        // still mixes with them.
        e.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
        e.set("Opct", percent(100));
        e.set("Ptrn", pattern_named(id.c_str()));
        EffectsBlock b;
        b.body.class_id = "null";
        b.body.set("Scl ", percent(100));
        b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
        b.body.set("patternFill", dsc::Value::of_object(std::move(e)));
        l.blocks().set_data(fourcc("lfx2"), encode(b));
    }
    const Compositor c(d);
    // A pattern that couldn't be drawn shows up as a report line with "not rendered", and the test
    // then fails here with that line instead of only with a puzzling pixel difference later. Other
    // report lines are let through.
    for (const std::string& line : c.report())
        EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
    // read_all gathers the rows into a Raster that is returned by value, while the compositor and
    // its document still exist.
    return read_all(*c.native_rows());
}

// The samples of the pixel at (1, 1), 0..1 (floats as they are).
std::vector<double> samples_at(const Raster& r) {
    const PixelFormat f = r.format();
    // One more than the colours, for alpha: five samples per pixel in CMYK, two in grey.
    const int n = color_channels(f.model) + 1;
    std::vector<double> out;
    for (int c = 0; c < n; ++c) {
        // Samples are interleaved, so in row 1 the pixel at x = 1 starts at sample n: in CMYK its
        // samples are 5 to 9. The index counts samples, not bytes, which is why the wider types go
        // through row_as.
        const std::size_t i = static_cast<std::size_t>(n + c);
        if (f.type == SampleType::UInt8) {
            out.push_back(r.row(1)[i] / 255.0);
        } else if (f.type == SampleType::UInt16) {
            out.push_back(r.row_as<std::uint16_t>(1)[i] / 65535.0);
        } else {
            out.push_back(r.row_as<float>(1)[i]);
        }
    }
    return out;
}

// An 8-bit RGB pattern of the same pixels as `p`, as the colour module
// gives them.
Pattern as_rgb(const Pattern& p) {
    // The copy keeps the identifier, so draw_with finds the converted pattern by the same name as
    // the one it came from. Its samples are then replaced by what pattern_argb returns, at 8 bits
    // a channel.
    Pattern rgb = p;
    const std::vector<std::uint32_t> argb = pattern_argb(p);
    set_pattern_argb(rgb, argb, p.width, p.height);
    return rgb;
}

}  // namespace

TEST(PatternModes, PixelsOfEveryModeAndDepth) {
    // Values where the colour module's answer is plain: no ink is white,
    // full black ink black, Lab white and black, linear 0.2158 the sRGB
    // middle grey, a set bit black.
    const double mid_linear = 0.21586;
    // CMYK samples are stored with 1 for no ink and 0 for full ink, so four ones are white.
    // Neutral Lab a and b sit at 128 of 255, or 32768 of 65535. Tolerances are in steps of a byte.
    // The last two rows pin how 16 bits become 8: 0x40FF must give its high byte 0x40, whereas
    // scaling gives 16639 / 257 = 64.7 and would round to 0x41.
    const struct {
        const char* name;
        Pattern pattern;
        std::uint32_t want;
        int tolerance;
    } cases[] = {
        {"CMYK 8, no ink", make_pattern("a", ColorMode::CMYK, 8, 1, 1, pixel({1, 1, 1, 1})), 0xFFFFFFFF, 0},
        {"CMYK 8, black ink", make_pattern("a", ColorMode::CMYK, 8, 1, 1, pixel({1, 1, 1, 0})), 0xFF000000, 2},
        {"CMYK 16, half alpha", make_pattern("a", ColorMode::CMYK, 16, 1, 1, pixel({1, 1, 1, 1}), {0.5}),
         0x80FFFFFF, 1},
        {"Lab 8, white", make_pattern("a", ColorMode::Lab, 8, 1, 1, pixel({1, 128 / 255.0, 128 / 255.0})),
         0xFFFFFFFF, 1},
        {"Lab 16, black", make_pattern("a", ColorMode::Lab, 16, 1, 1, pixel({0, 32768 / 65535.0, 32768 / 65535.0})),
         0xFF000000, 1},
        {"gray 32", make_pattern("a", ColorMode::Grayscale, 32, 1, 1, pixel({mid_linear})), 0xFF808080, 1},
        {"RGB 32", make_pattern("a", ColorMode::RGB, 32, 1, 1, pixel({1, 0, mid_linear}), {1.0}), 0xFFFF0080, 1},
        {"bitmap, set", make_pattern("a", ColorMode::Bitmap, 1, 1, 1, pixel({1})), 0xFF000000, 0},
        {"bitmap, clear", make_pattern("a", ColorMode::Bitmap, 1, 1, 1, pixel({0})), 0xFFFFFFFF, 0},
        {"multichannel, no ink", make_pattern("a", ColorMode::Multichannel, 8, 1, 1, pixel({1, 1, 1})),
         0xFFFFFFFF, 1},
        {"multichannel of two inks, none", make_pattern("a", ColorMode::Multichannel, 8, 1, 1, pixel({1, 1})),
         0xFFFFFFFF, 1},
        {"multichannel of four inks, black",
         make_pattern("a", ColorMode::Multichannel, 8, 1, 1, pixel({1, 1, 1, 0})), 0xFF000000, 2},
        {"RGB 16 by its high bytes", make_pattern("a", ColorMode::RGB, 16, 1, 1, pixel({0x80FF / 65535.0, 1, 0})),
         0xFF80FF00, 0},
        {"gray 16, zip with prediction",
         make_pattern("a", ColorMode::Grayscale, 16, 1, 1, pixel({0x40FF / 65535.0}), {}, Compression::ZipPrediction),
         0xFF404040, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> argb = pattern_argb(c.pattern);
        // The size is asserted before argb[0] is read, since an empty result would make that read
        // invalid.
        ASSERT_EQ(argb.size(), 1u);
        expect_argb_near(argb[0], c.want, c.tolerance);
    }
    // Several rows of bits, each padded to a byte.
    const Pattern bits = make_pattern("b", ColorMode::Bitmap, 1, 10, 2,
                                      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}});
    // Row 0 is stored as 0x80 0x40 and row 1 as 0x7F 0x80. The checks on pixels 11 and 19 tell
    // whether row 1 starts on a fresh byte: if the bits ran on without padding, pixel 11 would
    // read a clear bit of 0x40 and come out white, and pixel 19 a set bit of 0x7F and come out
    // black.
    const std::vector<std::uint32_t> argb = pattern_argb(bits);
    ASSERT_EQ(argb.size(), 20u);
    EXPECT_EQ(argb[0], 0xFF000000u);
    EXPECT_EQ(argb[1], 0xFFFFFFFFu);
    EXPECT_EQ(argb[9], 0xFF000000u);
    EXPECT_EQ(argb[10], 0xFFFFFFFFu);
    EXPECT_EQ(argb[11], 0xFF000000u);
    EXPECT_EQ(argb[19], 0xFFFFFFFFu);
}

TEST(PatternModes, SamplesKeepTheirOwnMode) {
    // Two pixels, given plane by plane: the first has samples 0.25, 0.5, 0.75, 1 with alpha 1, the
    // second 1, 1, 1, 0 with alpha 0.5.
    const Pattern p = make_pattern("s", ColorMode::CMYK, 16, 2, 1, {{0.25, 1}, {0.5, 1}, {0.75, 1}, {1, 0}}, {1, 0.5});
    const PatternSamples s = pattern_samples(p);
    EXPECT_EQ(s.mode, ColorMode::CMYK);
    EXPECT_EQ(s.depth, 16);
    // The count leaves alpha out, although `values` holds an alpha for each pixel.
    EXPECT_EQ(s.colors, 4);
    // The planes come back interleaved by pixel, colours then alpha, and as stored: CMYK isn't
    // turned into ink here.
    const std::vector<double> want = {0.25, 0.5, 0.75, 1, 1, 1, 1, 1, 0, 0.5};
    ASSERT_EQ(s.values.size(), want.size());
    // The tolerance is wider than a 16-bit step (about 0.000015) but far below an 8-bit one (about
    // 0.004). If 0.25 had passed through 8 bits it would be 64 / 255 = 0.25098 and fail.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(s.values[i], want[i], 1e-4) << i;
}

TEST(PatternModes, BadArraysAreRefused) {
    Pattern depth = make_pattern("d", ColorMode::CMYK, 8, 1, 1, pixel({1, 1, 1, 1}));
    // Only the third array is changed, and only its pixel_depth; its `depth` stays 8. A check of
    // the first array alone would miss it.
    depth.arrays[2].pixel_depth = 12;
    Pattern mixed = make_pattern("m", ColorMode::Lab, 8, 1, 1, pixel({1, 0.5, 0.5}));
    // Both depths occur in valid Lab patterns; what is wrong is that the second plane has 16 bits
    // beside planes of 8.
    mixed.arrays[1] = make_array({0.5}, 16, 1, 1, Compression::RLE);
    // Three planes for a mode of four inks: the array where the fourth belongs is left unwritten.
    Pattern short_list = make_pattern("s", ColorMode::CMYK, 8, 1, 1, pixel({1, 1, 1}));
    // This pattern and the next are consistent in themselves; it is the pairing of mode and depth,
    // Lab at 32 bits and CMYK at 1 bit, that must be refused.
    Pattern lab32 = make_pattern("l", ColorMode::Lab, 32, 1, 1, pixel({1, 0.5, 0.5}));
    Pattern cmyk_bits = make_pattern("c", ColorMode::CMYK, 1, 1, 1, pixel({1, 1, 1, 1}));
    Pattern truncated = make_pattern("t", ColorMode::RGB, 32, 4, 4, {std::vector<double>(16, 1), std::vector<double>(16, 1),
                                                                     std::vector<double>(16, 1)});
    // The array still declares 4 x 4 samples of 32 bits, 64 bytes once decoded, but its encoded
    // data is cut to three bytes.
    truncated.arrays[1].data.resize(3);
    Pattern unknown = make_pattern("u", ColorMode::RGB, 8, 1, 1, pixel({1, 1, 1}));
    // The mode is overwritten after the planes are built, so the arrays are in order and the mode
    // number is the only cause of the error.
    unknown.image_mode = 5;
    // Both ways of reading a pattern must refuse each of these with the same exception. The
    // unknown mode stands apart because it raises a different type.
    for (const Pattern* p : {&depth, &mixed, &short_list, &lab32, &cmyk_bits, &truncated}) {
        EXPECT_THROW(pattern_argb(*p), ImageLoadException);
        EXPECT_THROW(pattern_samples(*p), ImageLoadException);
    }
    EXPECT_THROW(pattern_argb(unknown), NotImplementedException);
}

TEST(PatternModes, DrawnInTheDocumentsOwnModel) {
    // A pattern of the document's model keeps its values (CMYK as ink, Lab
    // as encoded, 32-bit as linear values); 32-bit grey in an 8-bit grey
    // document takes the sRGB curve. Alpha is kept.
    const struct {
        const char* name;
        Pattern pattern;
        ColorMode mode;
        // The document's depth and colour channels; the pattern carries its own depth, and the two
        // differ in some rows.
        int depth, channels;
        // Drawn CMYK is the complement of the stored samples: a pattern sample of 10 / 255 is
        // expected as 245 / 255 of ink. The last entry is the alpha, which also decides whether
        // the overlay is tried.
        std::vector<double> want;  // at (1, 1), colour channels then alpha
        // The comparison adds 1e-9, so 0 asks for the very same 8-bit sample, as neighbouring ones
        // are about 0.004 apart. Rows that change depth or round to 16 bits allow a step or two of
        // the document's samples.
        double tolerance;
    } cases[] = {
        {"CMYK in CMYK", make_pattern("p", ColorMode::CMYK, 8, 1, 1, pixel({10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0})),
         ColorMode::CMYK, 8, 4, {245 / 255.0, 235 / 255.0, 225 / 255.0, 215 / 255.0, 1}, 0},
        {"CMYK 16 in CMYK 8", make_pattern("p", ColorMode::CMYK, 16, 1, 1, pixel({0.1, 0.2, 0.3, 0.4}), {0.5}),
         ColorMode::CMYK, 8, 4, {0.9, 0.8, 0.7, 0.6, 0.5}, 1 / 255.0},
        {"Lab in Lab", make_pattern("p", ColorMode::Lab, 8, 1, 1, pixel({200 / 255.0, 100 / 255.0, 150 / 255.0})),
         ColorMode::Lab, 8, 3, {200 / 255.0, 100 / 255.0, 150 / 255.0, 1}, 0},
        {"Lab 16 in Lab 16", make_pattern("p", ColorMode::Lab, 16, 1, 1, pixel({0.75, 0.4, 0.6})), ColorMode::Lab, 16, 3,
         {0.75, 0.4, 0.6, 1}, 1 / 65535.0},
        {"RGB 32 in RGB 32", make_pattern("p", ColorMode::RGB, 32, 1, 1, pixel({0.5, 0.25, 0.125}), {0.75}),
         ColorMode::RGB, 32, 3, {0.5, 0.25, 0.125, 0.75}, 1e-6},
        {"gray 32 in gray 8", make_pattern("p", ColorMode::Grayscale, 32, 1, 1, pixel({0.21586})), ColorMode::Grayscale,
         8, 1, {128 / 255.0, 1}, 1 / 255.0},
        // 16-bit patterns keep their precision (to the document's 16-bit
        // samples), not that of 8 bits.
        {"RGB 16 in RGB 16", make_pattern("p", ColorMode::RGB, 16, 1, 1, pixel({0.3, 0.6, 0.9}), {0.7}), ColorMode::RGB,
         16, 3, {0.3, 0.6, 0.9, 0.7}, 2 / 65535.0},
        {"gray 16 in gray 16", make_pattern("p", ColorMode::Grayscale, 16, 1, 1, pixel({0.3})), ColorMode::Grayscale, 16,
         1, {0.3, 1}, 2 / 65535.0},
        {"gray 16 in RGB 16", make_pattern("p", ColorMode::Grayscale, 16, 1, 1, pixel({0.3})), ColorMode::RGB, 16, 3,
         {0.3, 0.3, 0.3, 1}, 2 / 65535.0},
    };
    for (const auto& c : cases)
        for (const bool overlay : {false, true}) {
            // `want` lists the pattern's values unmixed, so it holds for an overlay only when the
            // pattern is opaque. Comparing with exactly 1 is sound because the alphas are literals
            // in the table.
            if (overlay && c.want.back() != 1) continue;  // a translucent overlay shows the pixels under it
            SCOPED_TRACE(std::string(c.name) + (overlay ? ", overlay" : ", fill layer"));
            const std::vector<double> got = samples_at(draw_with(c.pattern, c.mode, c.depth, c.channels, overlay));
            // A result with a different number of channels must stop here, as the loop below
            // indexes both lists by the size of `got`.
            ASSERT_EQ(got.size(), c.want.size());
            // An overlay paints on opaque pixels: its alpha is theirs.
            for (std::size_t i = 0; i + (overlay ? 1 : 0) < got.size(); ++i)
                EXPECT_NEAR(got[i], c.want[i], c.tolerance + 1e-9) << "channel " << i;
        }
}

TEST(PatternModes, OtherPairingsGoThroughTheColourModule) {
    // A pattern of another model draws as its RGB conversion does: through
    // RGB into the document's model.
    const struct {
        // These rows have no expected values and no depth: the loop works out what to expect from
        // a second drawing, and each document has 8 bits.
        const char* name;
        Pattern pattern;
        ColorMode mode;
        int channels;
    } cases[] = {
        {"CMYK in RGB", make_pattern("p", ColorMode::CMYK, 8, 1, 1, pixel({0.2, 0.5, 0.9, 0.8}), {0.6}), ColorMode::RGB, 3},
        {"CMYK in Lab", make_pattern("p", ColorMode::CMYK, 16, 1, 1, pixel({0.2, 0.5, 0.9, 0.8})), ColorMode::Lab, 3},
        {"Lab in CMYK", make_pattern("p", ColorMode::Lab, 8, 1, 1, pixel({0.6, 0.3, 0.7}), {0.4}), ColorMode::CMYK, 4},
        {"Lab in gray", make_pattern("p", ColorMode::Lab, 16, 1, 1, pixel({0.6, 0.3, 0.7})), ColorMode::Grayscale, 1},
        {"gray 32 in CMYK", make_pattern("p", ColorMode::Grayscale, 32, 1, 1, pixel({0.3})), ColorMode::CMYK, 4},
        {"bitmap in Lab", make_pattern("p", ColorMode::Bitmap, 1, 1, 1, pixel({1})), ColorMode::Lab, 3},
        {"multichannel in CMYK", make_pattern("p", ColorMode::Multichannel, 8, 1, 1, pixel({0.9, 0.4, 0.7})),
         ColorMode::CMYK, 4},
    };
    for (const auto& c : cases)
        for (const bool overlay : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overlay ? ", overlay" : ", fill layer"));
            const std::vector<double> got = samples_at(draw_with(c.pattern, c.mode, 8, c.channels, overlay));
            // The same drawing with the pattern converted to 8-bit RGB beforehand. Identifier,
            // layer and document are set up alike, so the two results can differ only through the
            // conversion of the pattern.
            const std::vector<double> want = samples_at(draw_with(as_rgb(c.pattern), c.mode, 8, c.channels, overlay));
            ASSERT_EQ(got.size(), want.size());
            // Alpha is compared for overlays too, and translucent patterns aren't skipped, because
            // both drawings mix with the same 0.5 samples. The two steps of tolerance leave room
            // for rounding to 8 bits along the two routes.
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2 / 255.0) << "channel " << i;
        }
}

TEST(PatternLookup, ALayersOwnPatternComesBeforeTheDocuments) {
    // The document keeps a red "p"; layers may carry patterns of their
    // own among their tagged blocks, "p" in green or "q" in blue, which is
    // nowhere else. A name found nowhere is reported, not drawn blank.
    const Pattern red = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}));
    // Green shares the identifier "p" with red, so its colour in the result shows which of the two
    // lists was searched first.
    const Pattern green = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({0, 1, 0}));
    const Pattern blue = make_pattern("q", ColorMode::RGB, 8, 1, 1, pixel({0, 0, 1}));
    auto list_of = [](const Pattern& p) {
        PatternsBlock list;
        list.patterns = {p};
        return encode(list);
    };
    const struct Case {
        const char* name;
        const char* id;
        // Null when the layer carries no patterns; otherwise it points at one of the patterns
        // above, which outlive the table.
        const Pattern* own;
        // An alpha of 0 also marks the case where the pattern is found nowhere; the loop derives
        // `found` from it.
        std::array<std::uint8_t, 4> rgba;  // what the layer shows, or nothing
    } cases[] = {
        {"the document's", "p", nullptr, {255, 0, 0, 255}},
        {"the layer's over the document's", "p", &green, {0, 255, 0, 255}},
        {"the layer's alone", "q", &blue, {0, 0, 255, 255}},
        {"none", "q", nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (const bool overlay : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overlay ? " overlay" : " fill"));
            Document d = Document::create(2, 2, ColorMode::RGB, 8, 3);
            // The document has its red "p" in every case, so the "none" case tests a name missing
            // from a list that exists, not a missing list.
            d.global_blocks().set_data(fourcc("Patt"), list_of(red));
            Layer& l = d.add_layer("layer", overlay ? Rect{0, 0, 2, 2} : Rect{});
            // The layer's own list uses the same key and encoding as the document's, but sits
            // among the layer's blocks.
            if (c.own) l.blocks().set_data(fourcc("Patt"), list_of(*c.own));
            if (!overlay) {
                dsc::Descriptor fill;
                fill.set("Ptrn", pattern_named(c.id));
                l.blocks().set_data(fourcc("PtFl"), dsc::write_versioned(fill));
            } else {
                const PlaneFormat f{2, 2, 8};
                // The pixels under the overlay are black and opaque, so they can't be mistaken for
                // red, green or blue. Four bytes make up the whole 2 x 2 plane at 8 bits.
                for (std::int16_t ch = 0; ch < 3; ++ch) l.set_channel(ch, f, std::vector<std::uint8_t>(4, 0));
                l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(4, 255));
                dsc::Descriptor e;
                e.class_id = "patternFill";
                e.set("enab", dsc::Value::of_bool(true));
                e.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
                e.set("Opct", percent(100));
                e.set("Ptrn", pattern_named(c.id));
                EffectsBlock b;
                b.body.class_id = "null";
                b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
                b.body.set("patternFill", dsc::Value::of_object(std::move(e)));
                l.blocks().set_data(fourcc("lfx2"), encode(b));
            }
            const Compositor comp(d);
            const bool found = c.rgba[3] != 0;
            bool reported = false;
            // One matching line is enough, whatever else the report says.
            for (const std::string& line : comp.report()) reported |= line.find("not rendered") != std::string::npos;
            // This checks both directions: a missing pattern must be reported, and one that was
            // found must not be.
            EXPECT_EQ(reported, !found);
            const Raster r = comp.render();
            // A fill without its pattern leaves the pixel fully transparent, as the table's zeros
            // say. An overlay without its pattern still has the layer beneath, so those zeros
            // don't apply and it is checked separately.
            if (found || !overlay) {
                // The rendered pixels have four bytes each, so offset 4 in row 1 is the pixel at
                // (1, 1).
                for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(r.row(1)[4 + i], c.rgba[i]) << i;
            } else {
                // The layer's own black pixels, without the overlay.
                EXPECT_EQ(r.row(1)[4 + 3], 255);
                EXPECT_EQ(r.row(1)[4], 0);
            }
        }
}

TEST(PatternLookup, ALayerTakesTheDocumentsPatternsItPaintsWithToAnother) {
    // The source keeps a red "p" and a blue "q"; the layer's fill names
    // "p", or its pattern overlay does; it may carry a "p" of its own.
    const Pattern red = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}));
    const Pattern blue = make_pattern("q", ColorMode::RGB, 8, 1, 1, pixel({0, 0, 1}));
    const Pattern green = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({0, 1, 0}));
    auto list_of = [](std::vector<Pattern> patterns) {
        PatternsBlock list;
        list.patterns = std::move(patterns);
        return encode(list);
    };
    Document from = Document::create(2, 2, ColorMode::RGB, 8, 3);
    // Blue is here to show that only the patterns a layer names are carried: no row expects it in
    // the target unless the target kept it before.
    from.global_blocks().set_data(fourcc("Patt"), list_of({red, blue}));
    // Makes a layer that belongs to no document yet. With `own` set it brings green along under
    // the same "p" that the source has as red.
    auto layer = [&](bool overlay, bool own) {
        Layer l;
        if (own) l.blocks().set_data(fourcc("Patt"), list_of({green}));
        // One descriptor serves both forms: it is written as the fill's block as it stands, or
        // given a class and a switch and put among the effects.
        dsc::Descriptor fill;
        fill.set("Ptrn", pattern_named("p"));
        if (!overlay) {
            l.blocks().set_data(fourcc("PtFl"), dsc::write_versioned(fill));
        } else {
            fill.class_id = "patternFill";
            fill.set("enab", dsc::Value::of_bool(true));
            EffectsBlock b;
            b.body.class_id = "null";
            // This body has no masterFXSwitch, and the overlay's pattern is expected to be carried
            // all the same.
            b.body.set("patternFill", dsc::Value::of_object(std::move(fill)));
            l.blocks().set_data(fourcc("lfx2"), encode(b));
        }
        return l;
    };
    const std::vector<std::uint8_t> unreadable = {0, 0, 0, 9, 1, 2};
    const struct Case {
        const char* name;
        bool overlay, own;
        // Empty means the target has no Patt block at all, which differs from a block with an
        // empty list.
        std::optional<std::vector<std::uint8_t>> kept;  // the target's Patt block before
        // The order counts: patterns the target kept come first and the carried one is appended.
        // The last row expects nothing because the layer's own "p" travels in its blocks and the
        // document's red one isn't needed.
        std::vector<std::uint32_t> after;                // the target's patterns after, as their one pixel
    } cases[] = {
        {"a fill, to a document of none", false, false, std::nullopt, {0xFFFF0000u}},
        {"an overlay", true, false, std::nullopt, {0xFFFF0000u}},
        // Another pattern under that identifier stays the target's; the
        // layer's joins under a new one.
        {"to one that keeps another of that identifier", false, false, list_of({green}), {0xFF00FF00u, 0xFFFF0000u}},
        {"to one that keeps another", false, false, list_of({blue}), {0xFF0000FFu, 0xFFFF0000u}},
        {"with a pattern of its own", false, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document to = Document::create(2, 2, ColorMode::RGB, 8, 3);
        if (c.kept) to.global_blocks().set_data(fourcc("Patt"), *c.kept);
        Layer moved = layer(c.overlay, c.own);
        composite::carry_patterns(from, to, moved);
        std::vector<std::uint32_t> got;
        // Patterns are compared by their pixel and not by identifier, since a carried pattern may
        // have been given a new one. at(0) throws on an empty result instead of reading past its
        // end.
        for (const Pattern& p : composite::document_patterns(to)) got.push_back(pattern_argb(p).at(0));
        EXPECT_EQ(got, c.after);
    }
    // A list the target cannot read stays as it is.
    Document to = Document::create(2, 2, ColorMode::RGB, 8, 3);
    to.global_blocks().set_data(fourcc("Patt"), unreadable);
    Layer moved = layer(false, false);
    composite::carry_patterns(from, to, moved);
    // Compared byte for byte, so adding to the block or encoding it anew would fail the test, even
    // though the layer's pattern is then not carried.
    EXPECT_EQ(to.global_blocks().find(fourcc("Patt"))->data, unreadable);
}

namespace {

std::vector<std::uint8_t> list_of(std::vector<Pattern> patterns) {
    PatternsBlock list;
    list.patterns = std::move(patterns);
    return encode(list);
}

// The identifiers of the patterns in one of the document's lists.
std::vector<std::string> ids_in(const Document& d, const char* key) {
    // Names come in list order, which the callers compare. A document without that block gives an
    // empty result, the same as an empty list.
    std::vector<std::string> out;
    if (const TaggedBlock* b = d.global_blocks().find(fourcc(key)))
        for (const Pattern& p : parse_patterns(b->data, fourcc(key)).patterns)
            out.emplace_back(p.id.begin(), p.id.end());
    return out;
}

// A layer whose fill names pattern `id`.
Layer filled_with(const char* id) {
    // The layer stands alone, so a test can hand it to carry_patterns before it joins the target's
    // layers.
    Layer l;
    dsc::Descriptor fill;
    fill.set("Ptrn", pattern_named(id));
    l.blocks().set_data(fourcc("PtFl"), dsc::write_versioned(fill));
    return l;
}

}  // namespace

TEST(PatternLookup, PatternsJoinTheListOfTheDocumentsDepth) {
    // Photoshop keeps an 8-bit document's patterns in Patt, a 16-bit
    // one's in Pat2 and a 32-bit one's in Pat3, whatever their pixels.
    Document from = Document::create(2, 2, ColorMode::RGB, 8, 3);
    from.global_blocks().set_data(fourcc("Patt"),
                                  list_of({make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}))}));
    // Held as encoded bytes, so that the target's block can later be compared with them exactly.
    const std::vector<std::uint8_t> kept = list_of({make_pattern("q", ColorMode::RGB, 8, 1, 1, pixel({0, 0, 1}))});
    const struct Case {
        int depth;
        const char* key;
        // With this set, a 16- or 32-bit target starts with a Patt list that its depth doesn't
        // use. New patterns must still go to the depth's own list and leave that one alone.
        bool keeps_patt;  // the target keeps a pattern in Patt all the same
    } cases[] = {{8, "Patt", false}, {16, "Pat2", false}, {32, "Pat3", false}, {16, "Pat2", true}, {32, "Pat3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.keeps_patt ? " keeping Patt" : ""));
        Document to = Document::create(2, 2, ColorMode::RGB, c.depth, 3);
        if (c.keeps_patt) to.global_blocks().set_data(fourcc("Patt"), kept);
        Layer moved = filled_with("p");
        composite::carry_patterns(from, to, moved);
        // add_pattern chooses the identifier and returns it, so the check below can name it. It
        // runs after the carry, which is why "p" is expected ahead of it.
        const std::string added = composite::add_pattern(to, u"new", std::vector<std::uint32_t>{0xFF00FF00u}, 1, 1);
        EXPECT_EQ(composite::pattern_list_key(c.depth), fourcc(c.key));
        // Both ways of adding, the carry and add_pattern, must end up in the one list for the
        // depth. Blue's "q" isn't among them even when Patt keeps it.
        EXPECT_EQ(ids_in(to, c.key), (std::vector<std::string>{"p", added}));
        for (const char* other : {"Patt", "Pat2", "Pat3"}) {
            if (std::string(other) == c.key) continue;
            const TaggedBlock* b = to.global_blocks().find(fourcc(other));
            if (c.keeps_patt && std::string(other) == "Patt") {
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->data, kept);  // as it was
            } else {
                // The unused lists must be absent altogether, not present and empty.
                EXPECT_EQ(b, nullptr) << other;
            }
        }
        // The layer paints the carried pattern there.
        const std::optional<Pattern> found = composite::find_pattern(to, moved, "p");
        // Asserted before the optional is dereferenced on the next line.
        ASSERT_TRUE(found);
        EXPECT_EQ(pattern_argb(*found).at(0), 0xFFFF0000u);
    }
}

TEST(PatternLookup, ALayerMovedOntoAnotherPatternOfItsIdentifierKeepsItsOwn) {
    // The source paints "p" red, the target green; both keep the same
    // blue "q". Wherever the layer names "p" (its fill, an effect, a list
    // of effects, a bevel's texture, its vector stroke), it comes to name
    // the red one under a new identifier; "q" is shared.
    const Pattern red = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}));
    const Pattern green = make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({0, 1, 0}));
    const Pattern blue = make_pattern("q", ColorMode::RGB, 8, 1, 1, pixel({0, 0, 1}));
    Document from = Document::create(2, 2, ColorMode::RGB, 8, 3);
    from.global_blocks().set_data(fourcc("Patt"), list_of({red, blue}));
    // Each effect names "p" and is switched on; the class is the only difference, so one helper
    // serves the stroke effect, the bevel, the overlays and the content of the vector stroke.
    auto effect = [](const char* cls) {
        dsc::Descriptor e;
        e.class_id = cls;
        e.set("enab", dsc::Value::of_bool(true));
        e.set("Ptrn", pattern_named("p"));
        return e;
    };
    // Builds an effects layer from the given items plus an overlay naming "q". The cases pass keys
    // other than "patternFill", the key this overlay takes, so each layer names both patterns.
    auto with_effects = [](std::vector<std::pair<const char*, dsc::Value>> items) {
        Layer l;
        EffectsBlock b;
        b.body.class_id = "null";
        b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
        for (auto& [key, v] : items) b.body.set(key, std::move(v));
        // Its own "q" is the target's.
        b.body.set("patternFill", dsc::Value::of_object([] {
                       dsc::Descriptor e;
                       e.class_id = "patternFill";
                       e.set("Ptrn", pattern_named("q"));
                       return e;
                   }()));
        l.blocks().set_data(fourcc("lfx2"), encode(b));
        return l;
    };
    auto stroked = [&] {
        Layer l;
        dsc::Descriptor style;
        style.class_id = "strokeStyle";
        style.set("strokeEnabled", dsc::Value::of_bool(true));
        // The pattern's name sits one object deeper here than in a fill: the style holds the
        // content, and the content holds the reference.
        style.set("strokeStyleContent", dsc::Value::of_object(effect("patternLayer")));
        l.blocks().set_data(fourcc("vstk"), dsc::write_versioned(style));
        return l;
    };
    const struct Case {
        const char* name;
        // A factory and not a ready layer, because each case needs two fresh layers that still
        // name "p": carrying the first one rewrites it.
        std::function<Layer()> make;
    } cases[] = {
        {"a fill", [] { return filled_with("p"); }},
        {"a stroke effect",
         [&] {
             return with_effects({{"FrFX", dsc::Value::of_object(effect("FrFX"))}});
         }},
        {"a bevel's texture",
         [&] {
             return with_effects({{"ebbl", dsc::Value::of_object(effect("ebbl"))}});
         }},
        {"a list of overlays",
         [&] {
             // Both entries of the list name "p". The later check that no layer uses "p" fails if
             // only one of them is renamed.
             return with_effects(
                 {{"patternFillMulti", dsc::Value::of_list({dsc::Value::of_object(effect("patternFill")),
                                                            dsc::Value::of_object(effect("patternFill"))})}});
         }},
        {"a vector stroke", stroked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document to = Document::create(2, 2, ColorMode::RGB, 8, 3);
        // "p" clashes with the source's pattern of that name, while "q" has the same pixels in
        // both documents.
        to.global_blocks().set_data(fourcc("Patt"), list_of({green, blue}));
        Layer first = c.make();
        composite::carry_patterns(from, to, first);
        const std::vector<std::string> ids = ids_in(to, "Patt");
        // Two kept patterns and one carried. A fourth would mean that "q" had been copied although
        // the target already has it.
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 2), (std::vector<std::string>{"p", "q"}));
        const std::string fresh = ids[2];
        // carry_patterns picks the new identifier, so the test takes it from the end of the list
        // and checks only its length.
        EXPECT_EQ(fresh.size(), 36u);
        EXPECT_EQ(pattern_argb(*composite::find_pattern(to, "p")).at(0), 0xFF00FF00u);  // the target's stays
        // Another layer of the same source shares the carried pattern.
        Layer second = c.make();
        composite::carry_patterns(from, to, second);
        // Still three: the second layer has to find the red pattern carried for the first one,
        // although it is now listed under another identifier.
        EXPECT_EQ(ids_in(to, "Patt").size(), 3u);
        // The layers join only after the carry, in this order, so they are the indices 0 and 1
        // that pattern_users returns.
        to.layers().push_back(std::move(first));
        to.layers().push_back(std::move(second));
        // No reference to the old name may remain in either layer, or that part of it would paint
        // the target's green.
        EXPECT_EQ(composite::pattern_users(to, {"p"}), std::vector<std::size_t>{});
        EXPECT_EQ(composite::pattern_users(to, {fresh}), (std::vector<std::size_t>{0, 1}));
        // Only layers built by with_effects name "q"; the fill and the vector stroke don't, so
        // there is nothing to check for them.
        if (std::string(c.name) != "a fill" && std::string(c.name) != "a vector stroke") {
            EXPECT_EQ(composite::pattern_users(to, {"q"}), (std::vector<std::size_t>{0, 1}));
        }
        EXPECT_EQ(pattern_argb(*composite::find_pattern(to, to.layers()[0], fresh)).at(0), 0xFFFF0000u);
    }
    // A fill layer drawn in the target shows the red pattern.
    Document to = Document::create(2, 2, ColorMode::RGB, 8, 3);
    to.global_blocks().set_data(fourcc("Patt"), list_of({green}));
    Layer moved = filled_with("p");
    composite::carry_patterns(from, to, moved);
    to.layers().push_back(std::move(moved));
    // This goes through to the drawn pixels: had the fill kept the name "p", the target's green
    // would show instead of red.
    const Raster r = Compositor(to).render();
    EXPECT_EQ((std::array<int, 4>{r.row(0)[0], r.row(0)[1], r.row(0)[2], r.row(0)[3]}),
              (std::array<int, 4>{255, 0, 0, 255}));
    // A pattern of the same pixels under the identifier is shared: the
    // layer keeps naming it and the target keeps its one pattern.
    Document same = Document::create(2, 2, ColorMode::RGB, 8, 3);
    // The same red pixel, but stored raw where the source uses RLE. The encoded patterns differ,
    // so they count as equal only if their pixels are compared.
    const std::vector<std::uint8_t> reds =
        list_of({make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}), {}, Compression::Raw)});
    same.global_blocks().set_data(fourcc("Patt"), reds);
    Layer kept = filled_with("p");
    // A copy of the block's bytes taken before the carry, to show that the layer wasn't rewritten.
    const std::vector<std::uint8_t> fill = kept.blocks().find(fourcc("PtFl"))->data;
    composite::carry_patterns(from, same, kept);
    EXPECT_EQ(same.global_blocks().find(fourcc("Patt"))->data, reds);
    EXPECT_EQ(kept.blocks().find(fourcc("PtFl"))->data, fill);
}

TEST(PatternLookup, AChangeOfColoursReachesThePatternsOfEveryList) {
    // Inverted colours: a document's red pattern turns cyan, in the list
    // its depth keeps it in or another.
    const auto invert = [](const Raster& in) {
        // Works on a copy of the input with the same size and format, whatever sample type it
        // comes in.
        Raster out = in;
        const PixelFormat f = in.format();
        const std::size_t step = sample_size(f.type);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                for (int c = 0; c < f.channels() - 1; ++c) {
                    // The offset is counted in samples and then scaled to bytes: with four 16-bit
                    // channels, x = 1 and c = 2 give (4 + 2) * 2 = 12. The loop stops before the
                    // last channel, because inverting alpha would make opaque pixels transparent.
                    std::uint8_t* p = out.row(y) + (static_cast<std::size_t>(x) * f.channels() + c) * step;
                    // Samples are loaded on a scale of 0 to 1, so 1 - v inverts any type alike:
                    // red (1, 0, 0) becomes (0, 1, 1).
                    imaging::store_sample(p, f.type, 1 - imaging::load_sample(p, f.type));
                }
        return out;
    };
    for (const auto& [depth, key] :
         {std::pair{8, "Patt"}, std::pair{16, "Pat2"}, std::pair{16, "Patt"}, std::pair{32, "Pat3"}}) {
        SCOPED_TRACE(std::to_string(depth) + " " + key);
        Document d = Document::create(2, 2, ColorMode::RGB, depth, 3);
        // The pattern has 8 bits in each case, whatever the document's depth. The pair of 16 and
        // Patt puts it in a list other than the one that depth uses.
        d.global_blocks().set_data(fourcc(key),
                                   list_of({make_pattern("p", ColorMode::RGB, 8, 1, 1, pixel({1, 0, 0}))}));
        composite::map_paint(d, ColorModel::RGB, invert);
        // Cyan with its alpha still 0xFF: each colour was inverted exactly once, and the change
        // was written back to the document's list.
        EXPECT_EQ(pattern_argb(*composite::find_pattern(d, "p")).at(0), 0xFF00FFFFu);
    }
}

#include "vemora/engine/composite/color_lookup.hpp"

#include "vemora/engine/composite/adjustments_apply.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "color/profiles.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite;
using psd::ColorLookupSettings;
using psd::ColorMode;

namespace {

using Rgb = std::array<double, 3>;

Rgb looked_up(const ColorTable& t, Rgb c) {
    t.apply(c.data());
    return c;
}

void expect_rgb(const Rgb& got, const Rgb& want, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", channel " << i;
}

// A .cube of `n` steps whose entries are f(r, g, b), red changing fastest.
template <typename F>
std::string cube_of(int n, F f, const std::string& head = "") {
    std::string s = "# made for a test\nTITLE \"test\"\n" + head + "LUT_3D_SIZE " + std::to_string(n) + "\n";
    char line[96];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const Rgb v = f(double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1));
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", v[0], v[1], v[2]);
                s += line;
            }
    return s;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

// The stored clrL record of a lookup descriptor.
std::vector<std::uint8_t> record_of(const psd::descriptor::Descriptor& d) {
    std::vector<std::uint8_t> out = {0, 1};
    const std::vector<std::uint8_t> body = psd::descriptor::write_versioned(d);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

psd::descriptor::Value raw(std::vector<std::uint8_t> bytes) {
    psd::descriptor::Value v;
    v.type = psd::descriptor::type::raw_data;
    v.raw = std::move(bytes);
    return v;
}

psd::descriptor::Descriptor table_descriptor(const std::string& format, const std::string& file) {
    namespace desc = psd::descriptor;
    desc::Descriptor d;
    d.set("lookupType", desc::Value::of_enum("colorLookupType", "3DLUT"));
    d.set("Nm  ", desc::Value::of_text(u"test"));
    d.set("Dthr", desc::Value::of_bool(true));
    d.set("LUTFormat", desc::Value::of_enum("LUTFormatType", desc::Identifier(format)));
    d.set("LUT3DFileData", raw(bytes_of(file)));
    d.set("LUT3DFileName", desc::Value::of_text(u"test.cube"));
    return d;
}

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};

// An abstract profile that raises lightness by 10 (of 100) and nothing else.
std::vector<std::uint8_t> lighter_abstract() {
    return vemora::engine::testing::profile_bytes(cmsCreateBCHSWabstractProfile(17, 10, 1, 0, 0, 0, 0));
}

psd::descriptor::Descriptor profile_descriptor(const char* kind, std::vector<std::uint8_t> icc) {
    namespace desc = psd::descriptor;
    desc::Descriptor d;
    d.set("lookupType", desc::Value::of_enum("colorLookupType", kind));
    d.set("profile", raw(std::move(icc)));
    return d;
}

}  // namespace

TEST(ColorLookupTable, CubeFilesReadRedFastestWithTheirDomain) {
    // Each entry says where it is, so that any mix-up of the axes shows.
    const ColorTable t = read_cube(cube_of(3, [](double r, double g, double b) { return Rgb{r, g * 0.5, 1 - b}; }));
    EXPECT_EQ(t.size, 3);
    struct Case {
        Rgb in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}},           {{1, 1, 1}, {1, 0.5, 0}},   {{1, 0, 0}, {1, 0, 1}},
        {{0.5, 0.25, 0.75}, {0.5, 0.125, 0.25}},  // linear entries interpolate exactly
        {{0.2, 0.9, 0.4}, {0.2, 0.45, 0.6}},
        {{-1, 2, 0.5}, {0, 0.5, 0.5}},  // outside the cube: held at its faces
    };
    for (const Case& c : cases) expect_rgb(looked_up(t, c.in), c.out, 1e-5, "cube");
    // A domain of 0..2 halves the inputs.
    const ColorTable wide = read_cube(
        cube_of(2, [](double r, double g, double b) { return Rgb{r, g, b}; }, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n"));
    expect_rgb(looked_up(wide, {1, 0.5, 2}), {0.5, 0.25, 1}, 1e-6, "domain");
}

TEST(ColorLookupTable, TetrahedralInterpolationOfABentTable) {
    // Two steps, each entry the square of its place: the six tetrahedra
    // of the cell each blend four corners.
    const ColorTable t = read_cube(cube_of(2, [](double r, double g, double b) { return Rgb{r * g, g * b, r * b}; }));
    // Red above green above blue: weights 1-r, r-g, g-b, b of the corners
    // 000, 100, 110, 111.
    const double r = 0.8, g = 0.5, b = 0.2;
    expect_rgb(looked_up(t, {r, g, b}), {(g - b) + b, b, b}, 1e-6, "r > g > b");
    // Blue above red above green: corners 000, 001, 101, 111.
    expect_rgb(looked_up(t, {0.5, 0.2, 0.8}), {0.2, 0.2, (0.5 - 0.2) + 0.2}, 1e-6, "b > r > g");
}

TEST(ColorLookupTable, ThreeDlFilesReadBlueFastestInTheirBitDepth) {
    // A lattice of 0, 1023: two steps; 12-bit outputs.
    std::string s = "# Photoshop export\n0 1023\n";
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                s += std::to_string(r * 4095) + " " + std::to_string(g * 2048) + " " + std::to_string(4095 - b * 4095) + "\n";
    const ColorTable t = read_3dl(s);
    expect_rgb(looked_up(t, {1, 1, 1}), {1, 2048.0 / 4095, 0}, 1e-6, "3dl corner");
    expect_rgb(looked_up(t, {0, 0, 1}), {0, 0, 0}, 1e-6, "3dl blue");
    // Read red fastest, the same lines put blue's values on red.
    const ColorTable swapped = read_3dl(s, true, false);
    expect_rgb(looked_up(swapped, {1, 0, 0}), {0, 0, 0}, 1e-6, "table order");
    // Entries of blue, green, red.
    const ColorTable reversed = read_3dl(s, false, true);
    expect_rgb(looked_up(reversed, {1, 1, 1}), {0, 2048.0 / 4095, 1}, 1e-6, "data order");
    // A Lustre mesh line names the lattice and the output bits.
    std::string lustre = "3DMESH\nMesh 1 10\n";
    for (int i = 0; i < 27; ++i) lustre += "1023 0 512\n";
    expect_rgb(looked_up(read_3dl(lustre), {0.3, 0.3, 0.3}), {1, 0, 512.0 / 1023}, 1e-6, "mesh line");
}

TEST(ColorLookupTable, LookFilesCarryHexadecimalFloats) {
    // 2^3 entries of (r, g, b) inverted, red fastest, as little-endian floats.
    std::string hex;
    char byte[3];
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                for (float v : {1.0f - r, 1.0f - g, 1.0f - b}) {
                    std::uint8_t raw4[4];
                    std::memcpy(raw4, &v, 4);
                    for (std::uint8_t x : raw4) std::snprintf(byte, sizeof byte, "%02X", x), hex += byte;
                }
    const std::string look = "<?xml version=\"1.0\" ?>\n<look>\n <LUT>\n  <size>\"2\"</size>\n  <data>\"" + hex +
                             "\"</data>\n </LUT>\n</look>\n";
    expect_rgb(looked_up(read_look(look), {0.25, 1, 0}), {0.75, 0, 1}, 1e-6, "look");
}

TEST(ColorLookupTable, BrokenFilesAreRefused) {
    const char* bad[] = {
        "LUT_3D_SIZE 2\n0 0 0\n",                      // too few entries
        "LUT_3D_SIZE 1000\n",                          // too large
        "0 0 0\n1 1 1\n",                              // no size
        "LUT_3D_SIZE 2\n0 0 x\n0 0 0\n0 0 0\n0 0 0\n",  // not a number
    };
    for (const char* s : bad) EXPECT_THROW(read_cube(s), ImageLoadException) << s;
    EXPECT_THROW(read_3dl("0 1023\n1 2 3\n"), ImageLoadException);
    EXPECT_THROW(read_look("<look><LUT><size>\"2\"</size><data>\"00ZZ\"</data></LUT></look>"), ImageLoadException);
}

// Numbers no table entry can hold (past the float range, infinite, not a
// number, past the double range) refuse the file, and a domain so wide its
// span overflows still gives a colour for every input.
TEST(ColorLookupTable, NumbersPastAnEntrysRangeAreRefused) {
    std::string zeros;
    for (int i = 0; i < 7; ++i) zeros += "0 0 0\n";
    const std::string shaper = "LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n0 " + std::string(74, '7') + " 0\n1 1 1\n0 0 0\n";
    const struct {
        const char* what;
        std::string text;
        bool cube;
    } refused[] = {
        {"entry past float", "LUT_3D_SIZE 2\n1e39 0 0\n" + zeros, true},
        {"shaper entry past float", shaper + zeros, true},
        {"infinity", "LUT_3D_SIZE 2\n0 inf 0\n" + zeros, true},
        {"not a number", "LUT_3D_SIZE 2\nnan 0 0\n" + zeros, true},
        {"exponent past double", "LUT_3D_SIZE 2\n0 0 1e999\n" + zeros, true},
        {"3dl entry past float", "-1e300 0 0\n" + zeros, false},
    };
    for (const auto& c : refused) {
        if (c.cube)
            EXPECT_THROW(read_cube(c.text), ImageLoadException) << c.what;
        else
            EXPECT_THROW(read_3dl(c.text), ImageLoadException) << c.what;
    }
    const ColorTable wide = read_cube(cube_of(2, [](double r, double g, double b) { return Rgb{r, g, b}; },
                                              "DOMAIN_MIN -1e308 -1e308 -1e308\nDOMAIN_MAX 1e308 1e308 1e308\n"));
    const double nan = std::nan("");
    for (const Rgb& in : {Rgb{1e308, -1e308, 0}, Rgb{nan, 0.5, 1}, Rgb{0, 0, 0}}) {
        const Rgb out = looked_up(wide, in);
        for (double v : out) EXPECT_TRUE(v >= 0 && v <= 1) << in[0] << " " << in[1] << " " << in[2];
    }
}

TEST(ColorLookupLayer, SettingsAndTheirApplication) {
    const std::string invert = cube_of(2, [](double r, double g, double b) { return Rgb{1 - r, 1 - g, 1 - b}; });
    psd::TaggedBlocks blocks;
    blocks.set_data(psd::fourcc("clrL"), record_of(table_descriptor("LUTFormatCUBE", invert)));
    const auto settings = adjustment_settings(blocks);
    ASSERT_TRUE(settings.has_value());
    const auto& s = std::get<ColorLookupSettings>(*settings);
    EXPECT_EQ(s.kind, ColorLookupSettings::Kind::Table);
    EXPECT_EQ(s.format, ColorLookupSettings::Format::Cube);
    EXPECT_TRUE(s.dither);
    EXPECT_EQ(s.file_name, u"test.cube");
    // Applied in every mode and depth: RGB directly, the others through
    // their RGB (CMYK keeps its black).
    struct Case {
        ColorMode mode;
        std::vector<int> depths;
        std::vector<float> in, out;
    } cases[] = {
        {ColorMode::RGB, {8, 16, 32}, {0.2f, 0.6f, 1.0f}, {0.8f, 0.4f, 0.0f}},
        {ColorMode::Grayscale, {8, 16, 32}, {0.2f}, {0.8f}},
        {ColorMode::CMYK, {8, 16}, {0.2f, 0.6f, 1.0f, 0.3f}, {0.8f, 0.4f, 0.0f, 0.3f}},
    };
    for (const Case& c : cases)
        for (int depth : c.depths) {
            SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + ", " + std::to_string(depth) + " bits");
            std::vector<float> v = c.in;
            PixelRows rows;
            rows.channels = static_cast<int>(v.size());
            rows.count = 1;
            for (std::size_t i = 0; i < v.size(); ++i) rows.planes[i] = &v[i];
            const PreparedAdjustment prepared(*settings, c.mode, depth);
            ASSERT_TRUE(prepared.unsupported().empty()) << prepared.unsupported();
            prepared.apply(rows);
            for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.out[i], 2e-3) << "channel " << i;
        }
    // An empty record changes nothing; a table file of no known format is
    // reported.
    blocks.set_data(psd::fourcc("clrL"), record_of({}));
    const auto none = adjustment_settings(blocks);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(PreparedAdjustment(*none, ColorMode::RGB, 8).unsupported().empty());
    blocks.set_data(psd::fourcc("clrL"), record_of(table_descriptor("LUTFormatPNG", invert)));
    EXPECT_NE(PreparedAdjustment(*adjustment_settings(blocks), ColorMode::RGB, 8).unsupported().find("colour lookup"),
              std::string::npos);
    blocks.set_data(psd::fourcc("clrL"), {0});
    EXPECT_THROW(adjustment_settings(blocks), ImageLoadException);
}

TEST(ColorLookupLayer, ProfilesApplyThroughTheDocumentsColour) {
    const std::vector<std::uint8_t> abstract = lighter_abstract();
    // The same change as a device link from sRGB to itself.
    std::vector<std::uint8_t> link;
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lighter = cmsOpenProfileFromMem(abstract.data(), static_cast<cmsUInt32Number>(abstract.size()));
        cmsHPROFILE chain[3] = {srgb, lighter, srgb};
        cmsHTRANSFORM t = cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_DBL, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
        link = vemora::engine::testing::profile_bytes(cmsTransform2DeviceLink(t, 4.3, 0));
        cmsDeleteTransform(t);
        cmsCloseProfile(lighter);
        cmsCloseProfile(srgb);
    }
    auto apply = [](const ColorLookupSettings& s, ColorMode mode, std::vector<double> c) {
        const auto lookup = ColorLookup::prepare(s, mode, {}, 255);
        EXPECT_TRUE(lookup);
        lookup->apply(c.data());
        return c;
    };
    ColorLookupSettings s = psd::color_lookup_settings(profile_descriptor("abstractProfile", abstract));
    EXPECT_EQ(s.kind, ColorLookupSettings::Kind::AbstractProfile);
    // Lab: L rises by 10, a and b stay.
    const std::vector<double> lab = apply(s, ColorMode::Lab, {0.5, 150 / 255.0, 100 / 255.0});
    EXPECT_NEAR(lab[0], 0.6, 2e-3);
    EXPECT_NEAR(lab[1], 150 / 255.0, 2e-3);
    EXPECT_NEAR(lab[2], 100 / 255.0, 2e-3);
    // RGB and gray through their (default) profiles: lighter, hue kept.
    const std::vector<double> rgb = apply(s, ColorMode::RGB, {0.5, 0.3, 0.2});
    EXPECT_GT(rgb[0], 0.55);
    EXPECT_GT(rgb[0], rgb[1]);
    EXPECT_GT(rgb[1], rgb[2]);
    EXPECT_GT(apply(s, ColorMode::Grayscale, {0.4})[0], 0.45);
    ColorLookupSettings d = psd::color_lookup_settings(profile_descriptor("deviceLinkProfile", link));
    const std::vector<double> linked = apply(d, ColorMode::RGB, {0.5, 0.3, 0.2});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(linked[i], rgb[i], 0.01) << i;
    // A device link of another colour space, or no profile, cannot apply.
    EXPECT_THROW(ColorLookup::prepare(d, ColorMode::CMYK, {}, 255), NotSupportedException);
    EXPECT_THROW(ColorLookup::prepare(s, ColorMode::CMYK, {}, 255), NotSupportedException);
    d.profile = {1, 2, 3};
    EXPECT_THROW(ColorLookup::prepare(d, ColorMode::RGB, {}, 255), ImageLoadException);
}

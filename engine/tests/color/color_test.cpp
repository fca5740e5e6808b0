#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::color;

namespace {

SourceFormat fmt(SourceModel m, int depth = 8, int channels = 3) {
    SourceFormat f;
    f.model = m;
    f.depth = depth;
    f.color_channels = channels;
    return f;
}

std::vector<std::uint8_t> rgba8(const SourceFormat& f, const std::vector<std::vector<std::uint8_t>>& planes,
                                const std::uint8_t* alpha = nullptr, std::size_t width = 1) {
    Converter c(f);
    std::vector<const std::uint8_t*> rows;
    for (const auto& p : planes) rows.push_back(p.data());
    std::vector<std::uint8_t> out(width * 4);
    c.convert_row(rows.data(), alpha, width, out.data(), SampleType::UInt8);
    return out;
}

}  // namespace

TEST(ColorConvert, EveryModeHasSensibleDefaults) {
    struct Case {
        const char* name;
        SourceFormat format;
        std::vector<std::vector<std::uint8_t>> planes;
        std::vector<std::uint8_t> expected;
        int tolerance;
    };
    SourceFormat indexed = fmt(SourceModel::Indexed, 8, 1);
    indexed.palette.assign(768, 0);
    indexed.transparent_index = 2;
    indexed.palette[1] = 10, indexed.palette[256 + 1] = 20, indexed.palette[512 + 1] = 30;
    const std::vector<Case> cases = {
        {"rgb passes through", fmt(SourceModel::RGB), {{1}, {2}, {3}}, {1, 2, 3, 255}, 0},
        {"gray", fmt(SourceModel::Gray, 8, 1), {{77}}, {77, 77, 77, 255}, 0},
        {"duotone as gray", fmt(SourceModel::Duotone, 8, 1), {{200}}, {200, 200, 200, 255}, 0},
        {"bitmap 1 is black", fmt(SourceModel::Bitmap, 1, 1), {{0x80}}, {0, 0, 0, 255}, 0},
        {"bitmap 0 is white", fmt(SourceModel::Bitmap, 1, 1), {{0x7F}}, {255, 255, 255, 255}, 0},
        {"indexed palette", indexed, {{1}}, {10, 20, 30, 255}, 0},
        {"indexed transparent index", indexed, {{2}}, {0, 0, 0, 0}, 0},
        {"cmyk stored inverted: no ink is white", fmt(SourceModel::CMYK, 8, 4), {{255}, {255}, {255}, {255}}, {255, 255, 255, 255}, 0},
        {"cmyk full black ink", fmt(SourceModel::CMYK, 8, 4), {{255}, {255}, {255}, {0}}, {0, 0, 0, 255}, 0},
        {"cmyk cyan ink", fmt(SourceModel::CMYK, 8, 4), {{0}, {255}, {255}, {255}}, {0, 255, 255, 255}, 0},
        {"multichannel three inks as cmy", fmt(SourceModel::Multichannel, 8, 3), {{255}, {0}, {255}}, {255, 0, 255, 255}, 0},
        {"lab white", fmt(SourceModel::Lab, 8, 3), {{255}, {128}, {128}}, {255, 255, 255, 255}, 1},
        {"lab black", fmt(SourceModel::Lab, 8, 3), {{0}, {128}, {128}}, {0, 0, 0, 255}, 1},
        {"lab mid gray", fmt(SourceModel::Lab, 8, 3), {{136}, {128}, {128}}, {128, 128, 128, 255}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> got = rgba8(c.format, c.planes);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << c.name << " component " << i;
    }
}

TEST(ColorConvert, DeepSamplesAndAlpha) {
    // 16 bits: full range; alpha from its plane.
    std::uint16_t v = 0x8080, a = 0xFFFF;
    const std::uint8_t* planes16[] = {reinterpret_cast<std::uint8_t*>(&v)};
    Converter gray16(fmt(SourceModel::Gray, 16, 1));
    std::uint16_t out16[4];
    gray16.convert_row(planes16, reinterpret_cast<std::uint8_t*>(&a), 1, reinterpret_cast<std::uint8_t*>(out16), SampleType::UInt16);
    EXPECT_EQ(out16[0], 0x8080);
    EXPECT_EQ(out16[3], 0xFFFF);
    // 32 bits are linear: float output keeps them, 8-bit output encodes sRGB.
    float f[3] = {0.5f, 0.0f, 1.0f}, alpha = 0.25f;
    const std::uint8_t* planes32[] = {reinterpret_cast<std::uint8_t*>(&f[0]), reinterpret_cast<std::uint8_t*>(&f[1]),
                                      reinterpret_cast<std::uint8_t*>(&f[2])};
    Converter rgb32(fmt(SourceModel::RGB, 32, 3));
    float outf[4];
    rgb32.convert_row(planes32, reinterpret_cast<std::uint8_t*>(&alpha), 1, reinterpret_cast<std::uint8_t*>(outf), SampleType::Float32);
    EXPECT_FLOAT_EQ(outf[0], 0.5f);
    EXPECT_FLOAT_EQ(outf[3], 0.25f);
    std::uint8_t out8[4];
    rgb32.convert_row(planes32, reinterpret_cast<std::uint8_t*>(&alpha), 1, out8, SampleType::UInt8);
    EXPECT_EQ(out8[0], 188);  // sRGB of 0.5
    EXPECT_EQ(out8[2], 255);
    EXPECT_EQ(out8[3], 64);
}

TEST(ColorConvert, IndexedSamplesOfOtherDepthsStayInThePalette) {
    SourceFormat f = fmt(SourceModel::Indexed, 32, 1);
    f.palette.assign(768, 7);
    const float samples[3] = {-1e25f, 1e25f, std::numeric_limits<float>::quiet_NaN()};
    const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(samples)};
    std::uint8_t out[12];
    Converter(f).convert_row(planes, nullptr, 3, out, SampleType::UInt8);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[4 * i], 7);
}

TEST(ColorConvert, BadFormatsAreRefused) {
    EXPECT_THROW(Converter(fmt(SourceModel::RGB, 12, 3)), ArgumentException);
    EXPECT_THROW(Converter(fmt(SourceModel::Indexed, 8, 1)), ArgumentException);  // no palette
    // A profile that is not CMYK falls back to the ink formula.
    SourceFormat f = fmt(SourceModel::CMYK, 8, 4);
    f.icc_profile = {1, 2, 3};
    EXPECT_EQ(rgba8(f, {{255}, {255}, {255}, {255}}), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

// Conversions between pixel formats that need no colour management: sample
// type (8, 16 bit, float), alpha added (opaque) or dropped, Gray and RGB
// (Rec. 601 luma). CMYK and Lab convert only to themselves here; the colour
// module converts between colour models (the row source below asks it).
#pragma once

#include "vemora/engine/raster.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vemora::engine::color {
class ModelConverter;
}

namespace vemora::engine::imaging {

// One 8-bit straight colour with its alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// One sample as a fraction of its type's full scale (floats as they are).
inline float load_sample(const std::uint8_t* p, SampleType t) {
    switch (t) {
        case SampleType::UInt8:
            return *p * (1.0f / 255.0f);
        case SampleType::UInt16: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v * (1.0f / 65535.0f);
        }
        case SampleType::Float32: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
    return 0;
}

// Stores a fraction of full scale, rounded and clamped for the integer
// types (a NaN, which a float source may hold, as 0); floats are stored
// unclamped (they may hold more than full scale).
inline void store_sample(std::uint8_t* p, SampleType t, float v) {
    const float unit = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    switch (t) {
        case SampleType::UInt8:
            *p = static_cast<std::uint8_t>(unit * 255.0f + 0.5f);
            break;
        case SampleType::UInt16: {
            auto s = static_cast<std::uint16_t>(unit * 65535.0f + 0.5f);
            std::memcpy(p, &s, 2);
            break;
        }
        case SampleType::Float32:
            std::memcpy(p, &v, 4);
            break;
    }
}

// Colour blended over a matte by its alpha, as the merged image of a
// document with transparency stores it (over white, as a rule), and the
// blend taken out again. `count` colour samples of type `t` and as many
// alpha samples, each `step` bytes apart (a plane's row, or one channel of
// interleaved pixels); `level` is the matte as a fraction of full scale. Fully opaque samples are left as they are, and
// so are clear ones on removal (their colour carries nothing). Integers
// round to nearest (halves to even on removal) and clamp to their range;
// floats, linear light at 32 bits, are blended as they are, only kept from
// going below zero on removal.
void apply_matte(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, SampleType t,
                 float level);
void remove_matte(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, SampleType t,
                  float level);

bool can_convert(PixelFormat from, PixelFormat to);

// Where alpha is dropped, it is discarded (matte < 0) or the colour is
// blended onto a grey level matte in [0, 1] (1 = white).
constexpr float kNoMatte = -1.0f;

// Converts `count` interleaved pixels. Throws NotImplementedException for a
// change of colour model that needs colour management.
void convert_pixels(const std::uint8_t* src, PixelFormat from, std::uint8_t* dst, PixelFormat to, std::size_t count,
                    float matte = kNoMatte);

Raster convert(const Raster& raster, PixelFormat to, float matte = kNoMatte);

// True when both have the same size, format and pixels (row padding aside).
bool same_pixels(const Raster& a, const Raster& b);

// Hands out the rows of another source converted to `to`. A change between
// CMYK or Lab and another model goes through the colour module without
// profiles (sRGB, D50 Lab, the plain ink formula), alpha then matted,
// dropped or added as between any two formats.
class ConvertedRowSource final : public RowSource {
public:
    ConvertedRowSource(RowSource& source, PixelFormat to, float matte = kNoMatte);
    ~ConvertedRowSource() override;
    int width() const override { return source_.width(); }
    int height() const override { return source_.height(); }
    PixelFormat format() const override { return to_; }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override;

private:
    RowSource& source_;
    PixelFormat to_;
    float matte_;
    std::vector<std::uint8_t> buffer_;
    // Between colour models: the source's pixels in the target's model,
    // with the source's alpha, before the plain conversion to `to`.
    std::unique_ptr<const color::ModelConverter> model_;
    std::vector<std::uint8_t> model_row_;
};

}  // namespace vemora::engine::imaging

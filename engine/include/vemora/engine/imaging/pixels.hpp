// Conversions between pixel formats that need no colour management: sample
// type (8, 16 bit, float), alpha added (opaque) or dropped, Gray and RGB
// (Rec. 601 luma). CMYK and Lab convert only to themselves here; the colour
// module converts between colour models.
#pragma once

#include "vemora/engine/raster.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemora::engine::imaging {

bool can_convert(PixelFormat from, PixelFormat to);

// Where alpha is dropped, it is discarded (matte < 0) or the colour is
// blended onto a grey level matte in [0, 1] (1 = white).
constexpr float kNoMatte = -1.0f;

// Converts `count` interleaved pixels. Throws NotImplementedException for a
// change of colour model that needs colour management.
void convert_pixels(const std::uint8_t* src, PixelFormat from, std::uint8_t* dst, PixelFormat to, std::size_t count,
                    float matte = kNoMatte);

Raster convert(const Raster& raster, PixelFormat to, float matte = kNoMatte);

// Hands out the rows of another source converted to `to`.
class ConvertedRowSource final : public RowSource {
public:
    ConvertedRowSource(RowSource& source, PixelFormat to, float matte = kNoMatte);
    int width() const override { return source_.width(); }
    int height() const override { return source_.height(); }
    PixelFormat format() const override { return to_; }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override;

private:
    RowSource& source_;
    PixelFormat to_;
    float matte_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace vemora::engine::imaging

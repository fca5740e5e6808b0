// PixelDataFormat: the layout of raw pixel data. Formats compare by layout.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/color/pixel_data_format_base.hpp"
#include "gen/interop/color/pixel_format_model.hpp"
#include "vemora/engine/drawing/pixel_data_format.hpp"

namespace vemora::interop::api {

class PixelDataFormat final
    : public EngineEquatable<PixelDataFormat, gen::PixelDataFormatBase, engine::drawing::PixelDataFormat> {
public:
    using EngineEquatable::EngineEquatable;
    using Ptr = std::shared_ptr<PixelDataFormat>;

    static Ptr call_000_GetGrayscaleAlpha(std::int32_t bits_per_sample) {
        return of(Engine::get_grayscale_alpha(bits_per_sample));
    }
    static Ptr call_001_GetGrayscaleAlpha(std::int32_t bits_per_sample, std::int32_t alpha_channel_bits) {
        return of(Engine::get_grayscale_alpha(bits_per_sample, alpha_channel_bits));
    }
    static Ptr call_000_GetRgb(std::int32_t bits_per_sample) { return of(Engine::get_rgb(bits_per_sample)); }
    static Ptr call_001_GetRgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
        return of(Engine::get_rgb(red, green, blue));
    }
    static Ptr call_000_GetRgba(std::int32_t bits_per_sample) { return of(Engine::get_rgba(bits_per_sample)); }
    static Ptr call_001_GetRgba(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha) {
        return of(Engine::get_rgba(red, green, blue, alpha));
    }
    static Ptr call_000_GetYCbCr(std::int32_t bits_per_sample) { return of(Engine::get_y_cb_cr(bits_per_sample)); }
    static Ptr call_001_GetYCbCr(std::int32_t y, std::int32_t cb, std::int32_t cr) {
        return of(Engine::get_y_cb_cr(y, cb, cr));
    }
    static Ptr call_000_GetCmyk(std::int32_t bits_per_sample) { return of(Engine::get_cmyk(bits_per_sample)); }
    static Ptr call_001_GetCmyk(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow, std::int32_t key) {
        return of(Engine::get_cmyk(cyan, magenta, yellow, key));
    }
    static Ptr call_000_GetGrayscale(std::int32_t bits_per_sample) {
        return of(Engine::get_grayscale(bits_per_sample));
    }
    static Ptr call_000_GetRgbIndexed(std::int32_t bits_per_sample) {
        return of(Engine::get_rgb_indexed(bits_per_sample));
    }
    static Ptr call_000_GetBgra(std::int32_t bits_per_sample) { return of(Engine::get_bgra(bits_per_sample)); }
    static Ptr call_000_GetBgr(std::int32_t bits_per_sample) { return of(Engine::get_bgr(bits_per_sample)); }
    static Ptr call_000_GetCmyka(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow, std::int32_t key,
                                 std::int32_t alpha) {
        return of(Engine::get_cmyka(cyan, magenta, yellow, key, alpha));
    }
    static Ptr call_000_GetYcck(std::int32_t bits_per_sample) { return of(Engine::get_ycck(bits_per_sample)); }
    static Ptr call_000_GetCieLab(std::int32_t l, std::int32_t a, std::int32_t b) {
        return of(Engine::get_cie_lab(l, a, b));
    }

    PixelFormat get_PixelFormat() { return static_cast<PixelFormat>(object->pixel_format()); }
    std::int32_t get_BitsPerPixel() { return object->bits_per_pixel(); }
    std::int32_t get_ChannelsCount() { return object->channels_count(); }
    std::shared_ptr<Array<std::int32_t>> get_ChannelBits() { return make_array<std::int32_t>(object->channel_bits()); }
    String get_Caption() { return object->caption(); }

    // The ready-made formats.
    static Ptr getsa_Rgb32Bpp() { return of(Engine::rgb_32_bpp()); }
    static Ptr getsa_Cmyk() { return of(Engine::cmyk()); }
    static Ptr getsa_Cmyka() { return of(Engine::cmyka()); }
    static Ptr getsa_Rgb24Bpp() { return of(Engine::rgb_24_bpp()); }
    static Ptr getsa_Rgb16Bpp555() { return of(Engine::rgb_16_bpp_555()); }
    static Ptr getsa_Rgb16Bpp565() { return of(Engine::rgb_16_bpp_565()); }
    static Ptr getsa_RgbIndexed8Bpp() { return of(Engine::rgb_indexed_8_bpp()); }
    static Ptr getsa_RgbIndexed4Bpp() { return of(Engine::rgb_indexed_4_bpp()); }
    static Ptr getsa_RgbIndexed2Bpp() { return of(Engine::rgb_indexed_2_bpp()); }
    static Ptr getsa_RgbIndexed1Bpp() { return of(Engine::rgb_indexed_1_bpp()); }
    static Ptr getsa_YCbCr() { return of(Engine::y_cb_cr()); }
    static Ptr getsa_Grayscale() { return of(Engine::grayscale()); }
    static Ptr getsa_Ycck() { return of(Engine::ycck()); }
    static Ptr getsa_Rgba32Bpp() { return of(Engine::rgba_32_bpp()); }
    static Ptr getsa_Rgba64Bpp() { return of(Engine::rgba_64_bpp()); }
    static Ptr getsa_Rgb24BppPng() { return of(Engine::rgb_24_bpp_png()); }
    static Ptr getsa_GrayscaleAlpha() { return of(Engine::grayscale_alpha()); }

    // The model of an engine format.
    static Ptr of(Engine::Ptr format) { return std::make_shared<PixelDataFormat>(std::move(format)); }
};

}  // namespace vemora::interop::api

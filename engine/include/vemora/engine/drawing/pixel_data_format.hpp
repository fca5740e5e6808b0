// The layout of raw pixel data: a colour model, the bits of each channel
// (alpha last), the bits per pixel (at least their sum; the rest is padding)
// and a caption.
//
// Packed RGB formats named "rgb..." keep their samples in BGR order, the
// order of 32-bit ARGB integers in little-endian memory, so pixel_format() is
// PixelFormat::Bgr; rgb_24_bpp_png() and the get_rgb() factories keep RGB
// order. Indexed formats have one channel of palette indices.
//
// Formats are immutable. Two formats are equal when their layouts are, the
// caption aside.
#pragma once

#include "vemora/engine/drawing/color_enums.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vemora::engine::drawing {

// Shared from this: callbacks that receive a format by reference (custom
// converters) can keep it.
class PixelDataFormat : public std::enable_shared_from_this<PixelDataFormat> {
public:
    using Ptr = std::shared_ptr<PixelDataFormat>;

    static Ptr rgb_32_bpp();
    static Ptr cmyk();
    static Ptr cmyka();
    static Ptr rgb_24_bpp();
    static Ptr rgb_16_bpp_555();
    static Ptr rgb_16_bpp_565();
    static Ptr rgb_indexed_8_bpp();
    static Ptr rgb_indexed_4_bpp();
    static Ptr rgb_indexed_2_bpp();
    static Ptr rgb_indexed_1_bpp();
    static Ptr y_cb_cr();
    static Ptr grayscale();
    static Ptr ycck();
    static Ptr rgba_32_bpp();
    static Ptr rgba_64_bpp();
    static Ptr rgb_24_bpp_png();
    static Ptr grayscale_alpha();

    // Every bit count must lie in 1..32, else ArgumentOutOfRangeException.
    static Ptr get_grayscale_alpha(std::int32_t bits_per_sample);
    static Ptr get_grayscale_alpha(std::int32_t bits_per_sample, std::int32_t alpha_channel_bits);
    static Ptr get_rgb(std::int32_t bits_per_sample);
    static Ptr get_rgb(std::int32_t bits_per_red_channel, std::int32_t bits_per_green_channel,
                       std::int32_t bits_per_blue_channel);
    static Ptr get_rgba(std::int32_t bits_per_sample);
    static Ptr get_rgba(std::int32_t bits_per_red_channel, std::int32_t bits_per_green_channel,
                        std::int32_t bits_per_blue_channel, std::int32_t bits_per_alpha_channel);
    static Ptr get_y_cb_cr(std::int32_t bits_per_sample);
    static Ptr get_y_cb_cr(std::int32_t bits_per_y, std::int32_t bits_per_cb, std::int32_t bits_per_cr);
    static Ptr get_cmyk(std::int32_t bits_per_sample);
    static Ptr get_cmyk(std::int32_t bits_per_cyan_channel, std::int32_t bits_per_magenta_channel,
                        std::int32_t bits_per_yellow_channel, std::int32_t bits_per_key_channel);
    static Ptr get_grayscale(std::int32_t bits_per_sample);
    static Ptr get_rgb_indexed(std::int32_t bits_per_sample);
    static Ptr get_bgra(std::int32_t bits_per_sample);
    static Ptr get_bgr(std::int32_t bits_per_sample);
    static Ptr get_cmyka(std::int32_t bits_per_cyan_channel, std::int32_t bits_per_magenta_channel,
                         std::int32_t bits_per_yellow_channel, std::int32_t bits_per_key_channel,
                         std::int32_t bits_per_alpha_channel);
    static Ptr get_ycck(std::int32_t bits_per_sample);
    static Ptr get_cie_lab(std::int32_t bits_per_l, std::int32_t bits_per_a, std::int32_t bits_per_b);

    PixelFormat pixel_format() const { return pixel_format_; }
    std::int32_t bits_per_pixel() const { return bits_per_pixel_; }
    std::int32_t channels_count() const { return static_cast<std::int32_t>(channel_bits_.size()); }
    const std::vector<std::int32_t>& channel_bits() const { return channel_bits_; }
    const std::string& caption() const { return caption_; }
    bool has_alpha() const { return has_alpha_; }
    bool is_indexed() const { return indexed_; }

    bool equals(const PixelDataFormat& other) const;
    std::int32_t hash_code() const;
    std::string to_string() const { return caption_; }

private:
    struct Layout;
    explicit PixelDataFormat(const Layout& layout);
    static Ptr make(const Layout& layout);

    PixelFormat pixel_format_;
    std::vector<std::int32_t> channel_bits_;
    std::int32_t bits_per_pixel_;
    bool has_alpha_;
    bool indexed_;
    std::string caption_;
};

}  // namespace vemora::engine::drawing

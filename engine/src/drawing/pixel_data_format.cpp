/*
 * Describes how a pixel's channels are laid out: colour model, bits per channel, bits per pixel,
 * and whether there is alpha or a palette index. Named formats are built once and shared, while
 * the get_ factories check the requested bit counts and build a new object per call. Both routes
 * fill a Layout and pass it through make to the constructor, which derives the total and the
 * caption where the Layout leaves them open. Compare formats with equals, not by pointer; it
 * ignores the caption, and so does the hash.
 */
#include "vemora/engine/drawing/pixel_data_format.hpp"

#include "drawing/hash.hpp"
#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <numeric>

namespace vemora::engine::drawing {

// Construction input, filled by position in the factories below, so reordering or inserting a
// field changes what their trailing true and false mean: alpha comes first, then indexed.
struct PixelDataFormat::Layout {
    PixelFormat format;
    const char* model;  // the caption's first word(s)
    std::vector<std::int32_t> bits;
    bool alpha = false;
    bool indexed = false;
    std::int32_t bits_per_pixel = 0;  // 0: the sum of the channels
    const char* caption = nullptr;    // nullptr: made from the layout
};

// An explicit bit total wins over the sum of the channels, which lets a format hold bits that
// belong to no channel.
PixelDataFormat::PixelDataFormat(const Layout& l)
    : pixel_format_(l.format),
      channel_bits_(l.bits),
      bits_per_pixel_(l.bits_per_pixel ? l.bits_per_pixel : std::accumulate(l.bits.begin(), l.bits.end(), 0)),
      has_alpha_(l.alpha),
      indexed_(l.indexed) {
    if (l.caption) {
        caption_ = l.caption;
        return;
    }
    // Channel sizes are spelled out when they differ: 5, 6 and 5 bits of model Rgb give "Rgb 16
    // bpp (5, 6, 5)", while three channels of 8 give just "Rgb 24 bpp".
    caption_ = std::string(l.model) + " " + std::to_string(bits_per_pixel_) + " bpp";
    bool uniform = std::all_of(l.bits.begin(), l.bits.end(), [&](std::int32_t b) { return b == l.bits[0]; });
    if (!uniform) {
        caption_ += " (";
        for (std::size_t i = 0; i < l.bits.size(); ++i) caption_ += (i ? ", " : "") + std::to_string(l.bits[i]);
        caption_ += ")";
    }
}

// Returns a new object each time; sharing is left to the caller, as the named formats do with a
// static.
PixelDataFormat::Ptr PixelDataFormat::make(const Layout& layout) {
    return Ptr(new PixelDataFormat(layout));
}

namespace {

// Channel bit counts as the factories take them, each checked against its
// parameter name.
std::vector<std::int32_t> checked(std::initializer_list<std::pair<std::int32_t, const char*>> channels) {
    std::vector<std::int32_t> bits;
    // Stops at the first count out of range, and the exception carries that channel's parameter
    // name. The order of the list is kept and becomes the channel order.
    for (const auto& [value, name] : channels) {
        if (value < 1 || value > 32)
            throw ArgumentOutOfRangeException(
                detail::with_parameter("The bit count must be from 1 to 32; got " + std::to_string(value) + ".", name));
        bits.push_back(value);
    }
    return bits;
}

// count channels of the same bit count.
std::vector<std::int32_t> same(std::int32_t bits_per_sample, std::size_t count) {
    // The count is checked once, under the name bitsPerSample, and then repeated.
    return std::vector<std::int32_t>(count, checked({{bits_per_sample, "bitsPerSample"}})[0]);
}

}  // namespace

// The static local is built on the first call, and the language makes that initialization happen
// once even when threads race. The variadic parameter is needed because braces do not shield
// commas from the preprocessor: a list such as {8, 8, 8} arrives in pieces and is joined again by
// __VA_ARGS__.
#define VEMORA_DRAWING_STATIC_FORMAT(name, ...)              \
    PixelDataFormat::Ptr PixelDataFormat::name() {           \
        static const Ptr format = make(Layout{__VA_ARGS__}); \
        return format;                                       \
    }
// Three channels of 8 bits sum to 24, so the 32 has to be given; the 555 format likewise gives 16
// for a sum of 15. Where the total is 0 the sum is right, as in 5 + 6 + 5 = 16. The model is left
// empty because a given caption makes it unused.
VEMORA_DRAWING_STATIC_FORMAT(rgb_32_bpp, PixelFormat::Bgr, "", {8, 8, 8}, false, false, 32, "Rgb 32 bpp")
VEMORA_DRAWING_STATIC_FORMAT(cmyk, PixelFormat::Cmyk, "", {8, 8, 8, 8}, false, false, 0, "Cmyk")
VEMORA_DRAWING_STATIC_FORMAT(cmyka, PixelFormat::Cmyk, "", {8, 8, 8, 8, 8}, true, false, 0, "Cmyka")
VEMORA_DRAWING_STATIC_FORMAT(rgb_24_bpp, PixelFormat::Bgr, "", {8, 8, 8}, false, false, 0, "Rgb 24 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgb_16_bpp_555, PixelFormat::Bgr, "", {5, 5, 5}, false, false, 16, "Rgb 16 bpp 555")
VEMORA_DRAWING_STATIC_FORMAT(rgb_16_bpp_565, PixelFormat::Bgr, "", {5, 6, 5}, false, false, 0, "Rgb 16 bpp 565")
VEMORA_DRAWING_STATIC_FORMAT(rgb_indexed_8_bpp, PixelFormat::Rgb, "", {8}, false, true, 0, "Rgb indexed 8 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgb_indexed_4_bpp, PixelFormat::Rgb, "", {4}, false, true, 0, "Rgb indexed 4 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgb_indexed_2_bpp, PixelFormat::Rgb, "", {2}, false, true, 0, "Rgb indexed 2 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgb_indexed_1_bpp, PixelFormat::Rgb, "", {1}, false, true, 0, "Rgb indexed 1 bpp")
VEMORA_DRAWING_STATIC_FORMAT(y_cb_cr, PixelFormat::YCbCr, "", {8, 8, 8}, false, false, 0, "YCbCr")
VEMORA_DRAWING_STATIC_FORMAT(grayscale, PixelFormat::Grayscale, "", {8}, false, false, 0, "Grayscale")
VEMORA_DRAWING_STATIC_FORMAT(ycck, PixelFormat::Ycck, "", {8, 8, 8, 8}, false, false, 0, "Ycck")
VEMORA_DRAWING_STATIC_FORMAT(rgba_32_bpp, PixelFormat::Bgr, "", {8, 8, 8, 8}, true, false, 0, "Rgba 32 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgba_64_bpp, PixelFormat::Bgr, "", {16, 16, 16, 16}, true, false, 0, "Rgba 64 bpp")
VEMORA_DRAWING_STATIC_FORMAT(rgb_24_bpp_png, PixelFormat::Rgb, "", {8, 8, 8}, false, false, 0, "Rgb 24 bpp png")
VEMORA_DRAWING_STATIC_FORMAT(grayscale_alpha, PixelFormat::Grayscale, "", {8, 8}, true, false, 0, "Grayscale alpha")
#undef VEMORA_DRAWING_STATIC_FORMAT

PixelDataFormat::Ptr PixelDataFormat::get_grayscale_alpha(std::int32_t bits) {
    // The final true marks alpha; the two equal channels are the gray level and the alpha, in that
    // order.
    return make({PixelFormat::Grayscale, "Grayscale alpha", same(bits, 2), true});
}
PixelDataFormat::Ptr PixelDataFormat::get_grayscale_alpha(std::int32_t bits, std::int32_t alpha_bits) {
    return make({PixelFormat::Grayscale, "Grayscale alpha",
                 checked({{bits, "bitsPerSample"}, {alpha_bits, "alphaChannelBits"}}), true});
}
// Uses the Rgb model, so get_rgb(8) equals rgb_24_bpp_png but not rgb_24_bpp, whose model is Bgr.
PixelDataFormat::Ptr PixelDataFormat::get_rgb(std::int32_t bits) {
    return make({PixelFormat::Rgb, "Rgb", same(bits, 3)});
}
PixelDataFormat::Ptr PixelDataFormat::get_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
    return make({PixelFormat::Rgb, "Rgb",
                 checked({{r, "bitsPerRedChannel"}, {g, "bitsPerGreenChannel"}, {b, "bitsPerBlueChannel"}})});
}
// Alpha is an ordinary fourth channel and counts towards the total: 8 bits give 32 per pixel. The
// result differs from rgba_32_bpp, which has the Bgr model.
PixelDataFormat::Ptr PixelDataFormat::get_rgba(std::int32_t bits) {
    return make({PixelFormat::Rgb, "Rgba", same(bits, 4), true});
}
PixelDataFormat::Ptr PixelDataFormat::get_rgba(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    return make({PixelFormat::Rgb, "Rgba",
                 checked({{r, "bitsPerRedChannel"},
                          {g, "bitsPerGreenChannel"},
                          {b, "bitsPerBlueChannel"},
                          {a, "bitsPerAlphaChannel"}}),
                 true});
}
PixelDataFormat::Ptr PixelDataFormat::get_y_cb_cr(std::int32_t bits) {
    return make({PixelFormat::YCbCr, "YCbCr", same(bits, 3)});
}
PixelDataFormat::Ptr PixelDataFormat::get_y_cb_cr(std::int32_t y, std::int32_t cb, std::int32_t cr) {
    return make({PixelFormat::YCbCr, "YCbCr", checked({{y, "bitsPerY"}, {cb, "bitsPerCb"}, {cr, "bitsPerCr"}})});
}
// get_cmyk(8) equals the shared cmyk format, although its caption reads "Cmyk 32 bpp" instead of
// "Cmyk".
PixelDataFormat::Ptr PixelDataFormat::get_cmyk(std::int32_t bits) {
    return make({PixelFormat::Cmyk, "Cmyk", same(bits, 4)});
}
PixelDataFormat::Ptr PixelDataFormat::get_cmyk(std::int32_t c, std::int32_t m, std::int32_t y, std::int32_t k) {
    return make({PixelFormat::Cmyk, "Cmyk",
                 checked({{c, "bitsPerCyanChannel"},
                          {m, "bitsPerMagentaChannel"},
                          {y, "bitsPerYellowChannel"},
                          {k, "bitsPerKeyChannel"}})});
}
PixelDataFormat::Ptr PixelDataFormat::get_grayscale(std::int32_t bits) {
    return make({PixelFormat::Grayscale, "Grayscale", same(bits, 1)});
}
// The single channel is the index into a palette, so its size is also the whole pixel's size. The
// flag keeps it apart from other formats with one channel of the same size.
PixelDataFormat::Ptr PixelDataFormat::get_rgb_indexed(std::int32_t bits) {
    return make({PixelFormat::Rgb, "Rgb indexed", same(bits, 1), false, true});
}
// get_bgra(8) equals rgba_32_bpp in spite of the different caption, since both have the Bgr model,
// four channels of 8 and alpha.
PixelDataFormat::Ptr PixelDataFormat::get_bgra(std::int32_t bits) {
    return make({PixelFormat::Bgr, "Bgra", same(bits, 4), true});
}
PixelDataFormat::Ptr PixelDataFormat::get_bgr(std::int32_t bits) {
    return make({PixelFormat::Bgr, "Bgr", same(bits, 3)});
}
// The fifth count is the alpha channel, which needs the flag as well: five channels alone do not
// mark a format as having alpha.
PixelDataFormat::Ptr PixelDataFormat::get_cmyka(std::int32_t c, std::int32_t m, std::int32_t y, std::int32_t k,
                                                std::int32_t a) {
    return make({PixelFormat::Cmyk, "Cmyka",
                 checked({{c, "bitsPerCyanChannel"},
                          {m, "bitsPerMagentaChannel"},
                          {y, "bitsPerYellowChannel"},
                          {k, "bitsPerKeyChannel"},
                          {a, "bitsPerAlphaChannel"}}),
                 true});
}
PixelDataFormat::Ptr PixelDataFormat::get_ycck(std::int32_t bits) {
    return make({PixelFormat::Ycck, "Ycck", same(bits, 4)});
}
PixelDataFormat::Ptr PixelDataFormat::get_cie_lab(std::int32_t l, std::int32_t a, std::int32_t b) {
    return make({PixelFormat::CieLab, "CieLab", checked({{l, "bitsPerL"}, {a, "bitsPerA"}, {b, "bitsPerB"}})});
}

// Comparing the bit total is not redundant: rgb_32_bpp and rgb_24_bpp have the same model,
// channels and flags and differ in that value alone.
bool PixelDataFormat::equals(const PixelDataFormat& o) const {
    return pixel_format_ == o.pixel_format_ && channel_bits_ == o.channel_bits_ &&
           bits_per_pixel_ == o.bits_per_pixel_ && has_alpha_ == o.has_alpha_ && indexed_ == o.indexed_;
}

// Uses the same fields as equals, so equal formats get equal hashes; a field that equals ignores
// must stay out of here too.
std::int32_t PixelDataFormat::hash_code() const {
    std::uint32_t bits = 0;
    // Multiplying before adding makes the order count: 5, 6, 5 gives 5648 and 6, 5, 5 gives 6704.
    // The arithmetic is unsigned, so long lists wrap around without undefined behaviour.
    for (std::int32_t b : channel_bits_) bits = bits * 33u + static_cast<std::uint32_t>(b);
    return detail::hash_combine({static_cast<std::uint32_t>(pixel_format_), bits,
                                 static_cast<std::uint32_t>(bits_per_pixel_),
                                 (has_alpha_ ? 1u : 0u) | (indexed_ ? 2u : 0u)});
}

}  // namespace vemora::engine::drawing

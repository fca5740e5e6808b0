#include "vemora/engine/image/operations.hpp"

#include "vemora/engine/error.hpp"

#include <utility>
#include <vector>

namespace vemora::engine::image {

namespace {

// Works on a copy of the pixels and puts the result in place only when the
// operation succeeded.
template <class F>
void replace_pixels(RasterImage& image, F&& operation) {
    Raster pixels = image.pixels();
    operation(pixels);
    image.set_pixels(std::move(pixels));
}

template <class F>
void replace_with(RasterImage& image, F&& operation) {
    image.set_pixels(operation(image.pixels()));
}

}  // namespace

Rgba rgba_of_argb(std::int32_t argb) {
    const auto v = static_cast<std::uint32_t>(argb);
    return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                static_cast<std::uint8_t>(v >> 24)};
}

void resize(RasterImage& image, int w, int h, const imaging::ResizeSettings& settings) {
    replace_with(image, [&](const Raster& r) { return imaging::resize(r, w, h, settings, image.use_palette()); });
}

void resize(Image& image, int w, int h, const imaging::ResizeSettings& settings) {
    if (auto* raster = dynamic_cast<RasterImage*>(&image))
        resize(*raster, w, h, settings);
    else
        image.resize(w, h, settings.mode);
}

void crop(RasterImage& image, const drawing::Rectangle& rect) {
    replace_with(image,
                 [&](const Raster& r) { return imaging::crop(r, rect.x(), rect.y(), rect.width(), rect.height()); });
}

void crop(RasterImage& image, int left, int right, int top, int bottom) {
    replace_with(image, [&](const Raster& r) { return imaging::crop_edges(r, left, right, top, bottom); });
}

void rotate(RasterImage& image, float angle, bool grow, Rgba background) {
    replace_with(image, [&](const Raster& r) { return imaging::rotate(r, angle, grow, background); });
}

void rotate(RasterImage& image, float angle) {
    rotate(image, angle, true, Rgba{0, 0, 0, 0});
}

float skew_angle(const RasterImage& image) {
    return imaging::get_skew_angle(image.pixels());
}

void normalize_angle(RasterImage& image, bool grow, Rgba background) {
    replace_with(image, [&](const Raster& r) { return imaging::normalize_angle(r, grow, background); });
}

void normalize_angle(RasterImage& image) {
    normalize_angle(image, false, Rgba{255, 255, 255, 255});
}

void dither(RasterImage& image, imaging::DitheringMethod method, int bits_count,
            const drawing::IColorPalette* palette) {
    if (method != imaging::DitheringMethod::ThresholdDithering &&
        method != imaging::DitheringMethod::FloydSteinbergDithering)
        throw ArgumentException("Dithering method " + std::to_string(static_cast<int>(method)) + " is not 0 or 1.");
    std::vector<Rgba> entries;
    if (palette) {
        for (std::int32_t argb : palette->argb_32_entries()) entries.push_back(rgba_of_argb(argb));
        if (entries.empty()) throw ArgumentException("The dithering palette has no colours.");
        if (entries.size() > 256) entries.resize(256);  // the quantiser maps onto at most 256 entries
    }
    replace_with(image,
                 [&](const Raster& r) { return imaging::dither(r, method, bits_count, palette ? &entries : nullptr); });
}

void binarize_fixed(RasterImage& image, std::uint8_t threshold) {
    replace_pixels(image, [&](Raster& r) { imaging::binarize_fixed(r, threshold); });
}

void binarize_otsu(RasterImage& image) {
    replace_pixels(image, [](Raster& r) { imaging::binarize_otsu(r); });
}

void binarize_bradley(RasterImage& image, double difference, int window) {
    replace_pixels(image, [&](Raster& r) { imaging::binarize_bradley(r, difference, window); });
}

void binarize_bradley(RasterImage& image, double difference) {
    binarize_bradley(image, difference, imaging::default_bradley_window(image.width(), image.height()));
}

void grayscale(RasterImage& image) {
    replace_pixels(image, [](Raster& r) { imaging::grayscale(r); });
}

void adjust_brightness(RasterImage& image, int brightness) {
    replace_pixels(image, [&](Raster& r) { imaging::adjust_brightness(r, brightness); });
}

void adjust_contrast(RasterImage& image, float contrast) {
    replace_pixels(image, [&](Raster& r) { imaging::adjust_contrast(r, contrast); });
}

void adjust_gamma(RasterImage& image, float gamma) {
    replace_pixels(image, [&](Raster& r) { imaging::adjust_gamma(r, gamma); });
}

void adjust_gamma(RasterImage& image, float red, float green, float blue) {
    replace_pixels(image, [&](Raster& r) { imaging::adjust_gamma(r, red, green, blue); });
}

void replace_color(RasterImage& image, Rgba old_color, std::uint8_t diff, Rgba new_color) {
    replace_pixels(image, [&](Raster& r) { imaging::replace_color(r, old_color, diff, new_color); });
}

void replace_non_transparent_colors(RasterImage& image, Rgba new_color) {
    replace_pixels(image, [&](Raster& r) { imaging::replace_non_transparent_colors(r, new_color); });
}

}  // namespace vemora::engine::image

#include "vemora/engine/image/operations.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/transform.hpp"

#include <functional>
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

// A document is edited as a whole (every layer, mask and the merged
// image) and its composite follows; false for other images. An edit that
// moves or resamples the pixels (`geometry`) leaves the shapes that stand
// for their settings so; one that changes their colours is a pixel edit.
// `check` refuses bad arguments before anything of the document changes.
template <class F>
bool on_document(RasterImage& image, F&& edit, bool geometry = true, const std::function<void()>& check = {}) {
    auto* document = dynamic_cast<PsdImage*>(&image);
    if (!document) return false;
    if (check) check();
    // A document whose own pixels were written (drawn on, set pixel by
    // pixel) stands for those pixels, as its saves write them: without
    // layers it takes them in first; with layers, which cannot take them
    // back, the edit goes to the pixels, not to the layers they replaced.
    document->take_written_pixels(false);
    if (document->pixels_modified()) return false;
    // Pixels edited through layers go in first.
    if (geometry) {
        const PsdImage::DocumentEdit noted = document->begin_document_edit();
        edit(*document->document());
        document->document_changed();
    } else {
        document->sync_layers();
        edit(*document->document());
        document->document_changed();
    }
    return true;
}

// The same for an operation on each pixel's colour, which then runs over
// the pixels of each layer and of the merged image.
template <class F>
bool on_document_pixels(RasterImage& image, F&& operation) {
    return on_document(
        image,
        [&](psd::Document& d) {
            map_pixels(d, [&](const Raster& r) {
                Raster out = r;
                operation(out);
                return out;
            });
        },
        false);
}

// A change of each pixel's colour, of a document or of the pixels.
template <class F>
void edit_colors(RasterImage& image, F&& operation) {
    if (!on_document_pixels(image, operation)) replace_pixels(image, operation);
}

psd::Rect psd_rect(int x, int y, int width, int height) {
    return psd::rect_of_area(x, y, width, height);
}

}  // namespace

Rgba rgba_of_argb(std::int32_t argb) {
    const auto v = static_cast<std::uint32_t>(argb);
    return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                static_cast<std::uint8_t>(v >> 24)};
}

void resize(RasterImage& image, int w, int h, const imaging::ResizeSettings& settings) {
    if (on_document(
            image, [&](psd::Document& d) { resize(d, w, h, settings); }, true,
            [&] { imaging::check_new_size(image.width(), image.height(), w, h); }))
        return;
    // A layer's masks follow its pixels.
    if (auto* layer = dynamic_cast<LayerImage*>(&image)) {
        layer->resize(w, h, settings);
        return;
    }
    replace_with(image, [&](const Raster& r) { return imaging::resize(r, w, h, settings, image.use_palette()); });
}

void resize(Image& image, int w, int h, const imaging::ResizeSettings& settings) {
    if (auto* raster = dynamic_cast<RasterImage*>(&image))
        resize(*raster, w, h, settings);
    else
        image.resize(w, h, settings.mode);
}

void crop(RasterImage& image, const drawing::Rectangle& rect) {
    if (on_document(
            image, [&](psd::Document& d) { crop(d, psd_rect(rect.x(), rect.y(), rect.width(), rect.height())); },
            true,
            [&] {
                if (rect.width() <= 0 || rect.height() <= 0)
                    throw ArgumentOutOfRangeException("The crop rectangle must not be empty.");
                imaging::crop_area(image.width(), image.height(), rect.x(), rect.y(), rect.width(), rect.height());
            }))
        return;
    if (auto* layer = dynamic_cast<LayerImage*>(&image)) {
        layer->crop(rect.x(), rect.y(), imaging::crop(image.pixels(), rect.x(), rect.y(), rect.width(), rect.height()));
        return;
    }
    replace_with(image,
                 [&](const Raster& r) { return imaging::crop(r, rect.x(), rect.y(), rect.width(), rect.height()); });
}

void crop(RasterImage& image, int left, int right, int top, int bottom) {
    const auto area = [&] { return imaging::crop_edges_area(image.width(), image.height(), left, right, top, bottom); };
    if (on_document(
            image,
            [&](psd::Document& d) {
                const imaging::CropArea a = area();
                crop(d, psd_rect(a.x, a.y, a.width, a.height));
            },
            true, [&] { area(); }))
        return;
    if (auto* layer = dynamic_cast<LayerImage*>(&image)) {
        layer->crop(left, top, imaging::crop_edges(image.pixels(), left, right, top, bottom));
        return;
    }
    replace_with(image, [&](const Raster& r) { return imaging::crop_edges(r, left, right, top, bottom); });
}

void rotate(RasterImage& image, float angle, bool grow, Rgba background) {
    if (on_document(
            image, [&](psd::Document& d) { rotate(d, angle, grow, background); }, true,
            [&] { imaging::check_rotation_angle(angle); }))
        return;
    replace_with(image, [&](const Raster& r) { return imaging::rotate(r, angle, grow, background); });
}

void rotate(RasterImage& image, float angle) {
    rotate(image, angle, true, Rgba{0, 0, 0, 0});
}

void filter(RasterImage& image, const drawing::Rectangle& rect, const imaging::Filter& filter) {
    imaging::check_filter(filter);
    if (rect.width() < 0 || rect.height() < 0)
        throw ArgumentOutOfRangeException("The rectangle to filter must not have a negative width or height.");
    const drawing::Rectangle area = rect.width() == 0 || rect.height() == 0 ? image.bounds() : rect;
    auto apply = [&](Raster& r, int x, int y, int w, int h) { imaging::apply_filter(r, {x, y, w, h}, filter); };
    if (on_document(
            image,
            [&](psd::Document& d) {
                filter_area(d, psd_rect(area.x(), area.y(), area.width(), area.height()),
                            [&](Raster& r, const psd::Rect& a) {
                                apply(r, a.left, a.top, static_cast<int>(a.width()), static_cast<int>(a.height()));
                            });
            },
            false))
        return;
    replace_pixels(image, [&](Raster& r) { apply(r, area.x(), area.y(), area.width(), area.height()); });
}

float skew_angle(const RasterImage& image) {
    return imaging::get_skew_angle(image.pixels());
}

void normalize_angle(RasterImage& image, bool grow, Rgba background) {
    if (dynamic_cast<PsdImage*>(&image)) {
        rotate(image, -skew_angle(image), grow, background);
        return;
    }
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
    auto reduce = [&](const Raster& r) { return imaging::dither(r, method, bits_count, palette ? &entries : nullptr); };
    if (on_document(image, [&](psd::Document& d) { map_pixels(d, reduce); }, false)) return;
    replace_with(image, reduce);
}

void binarize_fixed(RasterImage& image, std::uint8_t threshold) {
    edit_colors(image, [&](Raster& r) { imaging::binarize_fixed(r, threshold); });
}

void binarize_otsu(RasterImage& image) {
    // One threshold for the whole document: the composite's.
    if (dynamic_cast<PsdImage*>(&image)) {
        const Raster& composite = image.pixels();
        if (composite.empty()) return;
        binarize_fixed(image, static_cast<std::uint8_t>(imaging::otsu_threshold(imaging::luma_histogram(composite))));
        return;
    }
    replace_pixels(image, [](Raster& r) { imaging::binarize_otsu(r); });
}

void binarize_bradley(RasterImage& image, double difference, int window) {
    edit_colors(image, [&](Raster& r) { imaging::binarize_bradley(r, difference, window); });
}

void binarize_bradley(RasterImage& image, double difference) {
    binarize_bradley(image, difference, imaging::default_bradley_window(image.width(), image.height()));
}

void grayscale(RasterImage& image) {
    edit_colors(image, [&](Raster& r) { imaging::grayscale(r); });
}

void adjust_brightness(RasterImage& image, int brightness) {
    edit_colors(image, [&](Raster& r) { imaging::adjust_brightness(r, brightness); });
}

void adjust_contrast(RasterImage& image, float contrast) {
    edit_colors(image, [&](Raster& r) { imaging::adjust_contrast(r, contrast); });
}

void adjust_gamma(RasterImage& image, float gamma) {
    edit_colors(image, [&](Raster& r) { imaging::adjust_gamma(r, gamma); });
}

void adjust_gamma(RasterImage& image, float red, float green, float blue) {
    edit_colors(image, [&](Raster& r) { imaging::adjust_gamma(r, red, green, blue); });
}

void replace_color(RasterImage& image, Rgba old_color, std::uint8_t diff, Rgba new_color) {
    edit_colors(image, [&](Raster& r) { imaging::replace_color(r, old_color, diff, new_color); });
}

void replace_non_transparent_colors(RasterImage& image, Rgba new_color) {
    edit_colors(image, [&](Raster& r) { imaging::replace_non_transparent_colors(r, new_color); });
}

}  // namespace vemora::engine::image

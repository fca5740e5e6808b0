// The editing operations of RasterImage: each hands the image's engine
// object to the engine's image operations (engine/image/operations.hpp).
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/dithering_method_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/image_resize_settings_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/resize_type_model.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/filter_options_base_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/operations.hpp"

namespace vemora::interop::api {

namespace ops = engine::image;

namespace {

// Goes through the packed ARGB value, so the overloads that take a Color and those that take an
// integer reach the engine by the same conversion.
engine::imaging::Rgba rgba_of(const Color& color) {
    return ops::rgba_of_argb(color.value.to_argb());
}

// Carries the number over unchecked: both enums must list the methods under the same values, or
// another method would run without any error.
engine::imaging::DitheringMethod engine_method(DitheringMethod method) {
    return static_cast<engine::imaging::DitheringMethod>(method);
}

}  // namespace

// ------------------------------------------------------------ RasterImage

void RasterImage::call_000_Dither(DitheringMethod method, int32_t bits_count) {
    // Passes no palette argument, which leaves that choice to the engine's own default.
    ops::dither(raster(), engine_method(method), bits_count);
}
void RasterImage::call_001_Dither(DitheringMethod method, int32_t bits_count,
                                  const std::shared_ptr<IColorPalette>& palette) {
    ops::dither(raster(), engine_method(method), bits_count, engine_palette(palette));
}
void RasterImage::call_000_Resize(int32_t w, int32_t h, ResizeType type) {
    // Relies on equal numbering of the two enums, as engine_method does.
    raster().resize(w, h, static_cast<engine::imaging::ResizeType>(type));
}
void RasterImage::call_001_Resize(int32_t w, int32_t h, const std::shared_ptr<ImageResizeSettings>& settings) {
    // The settings form is handled by Image, under Image's own overload number. The qualified call
    // runs that version whatever a derived class redefines.
    Image::call_002_Resize(w, h, settings);
}
void RasterImage::call_000_Crop(const Rectangle& rectangle) {
    ops::crop(raster(), rectangle.value);
}
void RasterImage::call_001_Crop(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // The order is left, right, top, bottom. All four are integers, so swapping two of them would
    // compile and crop the wrong area.
    ops::crop(raster(), left, right, top, bottom);
}
void RasterImage::call_000_BinarizeBradley(double difference) {
    // The window is left to the engine here; the next overload lets the caller give it.
    ops::binarize_bradley(raster(), difference);
}
void RasterImage::call_001_BinarizeBradley(double difference, int32_t window) {
    ops::binarize_bradley(raster(), difference, window);
}
void RasterImage::call_000_AdjustGamma(float red, float green, float blue) {
    ops::adjust_gamma(raster(), red, green, blue);
}
void RasterImage::call_001_AdjustGamma(float gamma) {
    ops::adjust_gamma(raster(), gamma);
}
void RasterImage::call_000_Rotate(float angle, bool resize_proportionally, const Color& background) {
    // The background arrives as a Color and is turned into the engine's channel form first. The
    // overload below gives neither resizing nor background and leaves both to the engine.
    ops::rotate(raster(), angle, resize_proportionally, rgba_of(background));
}
void RasterImage::call_001_Rotate(float angle) {
    ops::rotate(raster(), angle);
}
void RasterImage::call_000_NormalizeAngle() {
    ops::normalize_angle(raster());
}
void RasterImage::call_001_NormalizeAngle(bool resize_proportionally, const Color& background) {
    // Takes the same two settings as the full Rotate, but no angle: that is left to the engine.
    ops::normalize_angle(raster(), resize_proportionally, rgba_of(background));
}
void RasterImage::call_000_ReplaceColor(const Color& old_color, uint8_t diff, const Color& new_color) {
    // `diff` stands between the two colours, in the engine call as in this signature.
    ops::replace_color(raster(), rgba_of(old_color), diff, rgba_of(new_color));
}
void RasterImage::call_001_ReplaceColor(int32_t old_argb, uint8_t diff, int32_t new_argb) {
    // Takes packed colours as they are. An old_argb of -65536 is 0xFFFF0000, so it selects the
    // same colour as a Color with alpha 255, red 255 and no green or blue.
    ops::replace_color(raster(), ops::rgba_of_argb(old_argb), diff, ops::rgba_of_argb(new_argb));
}
void RasterImage::call_000_ReplaceNonTransparentColors(const Color& color) {
    ops::replace_non_transparent_colors(raster(), rgba_of(color));
}
void RasterImage::call_001_ReplaceNonTransparentColors(int32_t argb) {
    // Unpacks the integer directly, where the Color overload above packs its colour first and then
    // unpacks it the same way.
    ops::replace_non_transparent_colors(raster(), ops::rgba_of_argb(argb));
}
void RasterImage::call_000_BinarizeFixed(uint8_t threshold) {
    ops::binarize_fixed(raster(), threshold);
}
void RasterImage::call_000_BinarizeOtsu() {
    ops::binarize_otsu(raster());
}
void RasterImage::call_000_Grayscale() {
    ops::grayscale(raster());
}
void RasterImage::call_000_AdjustBrightness(int32_t brightness) {
    ops::adjust_brightness(raster(), brightness);
}
void RasterImage::call_000_AdjustContrast(float contrast) {
    ops::adjust_contrast(raster(), contrast);
}
float RasterImage::call_000_GetSkewAngle() {
    return ops::skew_angle(raster());
}
void RasterImage::call_000_Filter(const Rectangle& rectangle,
                                  const std::shared_ptr<imagefilters::filteroptions::FilterOptionsBase>& options) {
    // Tested here because the next line calls through the pointer. The message names the parameter
    // in the way .NET words it.
    if (!options) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'options')");
    // The filter is asked of the options at the time of the call, so changes made to the options
    // object before it are included.
    ops::filter(raster(), rectangle.value, options->engine_filter());
}

}  // namespace vemora::interop::api

// The operations RasterCachedImage redefines do what RasterImage's do; its
// own members are the cache's. Plain engine raster images are modelled as
// RasterCachedImage, the class every concrete raster image derives from.
#include "gen/interop/image/raster_cached_image_model.hpp"

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/dithering_method_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_resize_settings_model.hpp"
#include "gen/interop/image/resize_type_model.hpp"
#include "gen/interop/image/rotate_flip_type_model.hpp"

#include <typeinfo>

namespace vemora::interop::api {

namespace {

// Only for images of exactly the engine's RasterImage class: the document
// and format classes have models of their own, whatever order the makers
// are registered in.
const bool kCachedMaker = [] {
    // Runs when this file's statics are initialised. The maker answers null for an image it does
    // not model.
    ImageModel::add_maker([](const std::shared_ptr<engine::image::Image>& image) -> std::shared_ptr<Image> {
        auto raster = std::dynamic_pointer_cast<engine::image::RasterImage>(image);
        // The dynamic cast also accepts classes derived from the engine's RasterImage, so the
        // typeid comparison narrows the match to that exact class. The null test has to stand
        // first, because typeid dereferences the pointer.
        if (!raster || typeid(*raster) != typeid(engine::image::RasterImage)) return nullptr;
        return std::make_shared<RasterCachedImage>(std::move(raster));
    });
    // The value itself has no use; the constant exists so that its initialiser runs and registers
    // the maker.
    return true;
}();

}  // namespace

// ------------------------------------------------------ RasterCachedImage

void RasterCachedImage::call_000_Resize(int32_t w, int32_t h, ResizeType type) {
    // The qualified name calls RasterImage's version directly. Unqualified, the call would come
    // back to this function and never end; the same holds for the other forwards below.
    RasterImage::call_000_Resize(w, h, type);
}
void RasterCachedImage::call_001_Resize(int32_t w, int32_t h, const std::shared_ptr<ImageResizeSettings>& settings) {
    RasterImage::call_001_Resize(w, h, settings);
}
void RasterCachedImage::call_000_Rotate(float angle, bool resize_proportionally, const Color& background) {
    RasterImage::call_000_Rotate(angle, resize_proportionally, background);
}
void RasterCachedImage::call_000_Crop(const Rectangle& rectangle) {
    RasterImage::call_000_Crop(rectangle);
}
void RasterCachedImage::call_000_Dither(DitheringMethod method, int32_t bits_count,
                                        const std::shared_ptr<IColorPalette>& palette) {
    // Overloads are paired by their parameters, not by their numbers: RasterImage's
    // call_000_Dither takes no palette, so the form with one is its call_001.
    RasterImage::call_001_Dither(method, bits_count, palette);
}
void RasterCachedImage::call_000_BinarizeBradley(double difference, int32_t window) {
    // The numbers are crossed here: the form with a window is 000 in this class and 001 in
    // RasterImage, and the form without one the other way round.
    RasterImage::call_001_BinarizeBradley(difference, window);
}
void RasterCachedImage::call_001_BinarizeBradley(double difference) {
    RasterImage::call_000_BinarizeBradley(difference);
}
void RasterCachedImage::call_000_AdjustGamma(float red, float green, float blue) {
    RasterImage::call_000_AdjustGamma(red, green, blue);
}
void RasterCachedImage::call_001_AdjustGamma(float gamma) {
    RasterImage::call_001_AdjustGamma(gamma);
}
void RasterCachedImage::call_000_CacheData() {
    // Named so that it lives until the function returns and covers the whole of cache_data().
    auto scope = interruption();
    raster().cache_data();
}
void RasterCachedImage::call_000_RotateFlip(RotateFlipType type) {
    // Goes straight to the engine image instead of through RasterImage. The cast carries the
    // number over unchecked, so both enums must give the same values to the same turns.
    raster().rotate_flip(static_cast<engine::imaging::RotateFlipType>(type));
}
void RasterCachedImage::call_000_Grayscale() {
    RasterImage::call_000_Grayscale();
}
void RasterCachedImage::call_000_BinarizeFixed(uint8_t threshold) {
    RasterImage::call_000_BinarizeFixed(threshold);
}
void RasterCachedImage::call_000_BinarizeOtsu() {
    RasterImage::call_000_BinarizeOtsu();
}
void RasterCachedImage::call_000_AdjustBrightness(int32_t brightness) {
    RasterImage::call_000_AdjustBrightness(brightness);
}
void RasterCachedImage::call_000_AdjustContrast(float contrast) {
    RasterImage::call_000_AdjustContrast(contrast);
}
bool RasterCachedImage::get_IsCached() {
    // Asked of the engine on each call; no copy is held here that could go stale.
    return raster().is_cached();
}

}  // namespace vemora::interop::api

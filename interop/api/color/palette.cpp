/*
 * Wraps the engine's palettes as ColorPalette objects and unwraps palette arguments again for
 * engine calls. The helper methods share one path: the engine builds a palette, ColorPalette::of
 * checks its concrete type, and the caller gets the wrapper, often as the IColorPalette interface.
 * Palettes made from an image first pass through pixels_of, which turns a null image into an
 * exception before any pixel is touched.
 */
#include "gen/interop/color/color_palette_helper_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"  // first: palette.hpp needs the interface before the classes
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

// ----------------------------------------------------------- ColorPalette

std::shared_ptr<ColorPalette> ColorPaletteModel::of(std::shared_ptr<engine::drawing::IColorPalette> palette) {
    // The wrapper needs the concrete engine class, so the pointer is cast down while ownership is
    // kept. A null palette also casts to null and ends in the exception below, so the wrapper made
    // here holds a real palette.
    auto own = std::dynamic_pointer_cast<Engine>(std::move(palette));
    if (!own) throw engine::NotSupportedException("The engine made a palette that is not a ColorPalette.");
    return std::make_shared<ColorPalette>(std::move(own));
}

// Returns a borrowed pointer: the engine palette belongs to the model, so the argument must
// outlive every use of the result.
const engine::drawing::IColorPalette* engine_palette(const std::shared_ptr<IColorPalette>& palette) {
    if (!palette) return nullptr;
    // This is a cross-cast: EnginePaletteModel is a second base beside the interface, so only the
    // run-time type of the object can tell whether it has one. A palette class that implements the
    // interface alone gives null here and is refused, since there is no engine palette to hand
    // over.
    auto* own = dynamic_cast<const EnginePaletteModel*>(palette.get());
    if (!own) throw engine::NotImplementedException("not implemented: palettes without an engine palette as arguments");
    return own->palette_of_engine();
}

// ----------------------------------------------------- ColorPaletteHelper

std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_CreateMonochrome() {
    return ColorPalette::of(Engine::create_monochrome());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create4Bit() {
    return ColorPalette::of(Engine::create_4_bit());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create4BitGrayscale(bool min_is_white) {
    return ColorPalette::of(Engine::create_4_bit_grayscale(min_is_white));
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create8Bit() {
    return ColorPalette::of(Engine::create_8_bit());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create8BitGrayscale(bool min_is_white) {
    return ColorPalette::of(Engine::create_8_bit_grayscale(min_is_white));
}

namespace {

// The pixels an image palette is made from; a null image is refused here,
// before the engine sees it.
const engine::Raster* pixels_of(const std::shared_ptr<RasterImage>& image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    // The pointer is borrowed from the image, so the image must stay alive until the engine call
    // returns.
    return &image->raster().pixels();
}

}  // namespace

std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_GetCloseImagePalette(
    const std::shared_ptr<RasterImage>& image, int32_t entries_count) {
    return ColorPalette::of(Engine::get_close_image_palette(pixels_of(image), entries_count));
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_001_GetCloseImagePalette(
    const std::shared_ptr<RasterImage>& image, const Rectangle& dest_bounds, int32_t entries_count) {
    return ColorPalette::of(Engine::get_close_image_palette(pixels_of(image), dest_bounds.value, entries_count));
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_002_GetCloseImagePalette(
    const std::shared_ptr<RasterImage>& image, const Rectangle& dest_bounds, int32_t entries_count,
    bool use_image_palette) {
    // The null check gets a statement of its own because C++ leaves the order of evaluating
    // arguments open. Written inside the call below, pixels_of could run after image->raster(),
    // and a null image would be dereferenced before it was refused.
    const engine::Raster* pixels = pixels_of(image);
    return ColorPalette::of(Engine::get_close_image_palette(pixels, dest_bounds.value, entries_count, use_image_palette,
                                                            image->raster().palette().get()));
}
std::shared_ptr<ColorPalette> ColorPaletteHelper::call_000_GetUniformColorPalette(
    const std::shared_ptr<RasterImage>& image) {
    return ColorPalette::of(Engine::get_uniform_color_palette(pixels_of(image)));
}
std::shared_ptr<ColorPalette> ColorPaletteHelper::call_000_GetDownscalePalette(
    const std::shared_ptr<RasterImage>& image) {
    return ColorPalette::of(Engine::get_downscale_palette(pixels_of(image)));
}

}  // namespace vemora::interop::api

// The resizes of Image that take ImageResizeSettings: the engine resizes
// by the settings (a raster image by mode, smoothing pass and palette; any
// other image by the mode).
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_resize_settings_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/operations.hpp"

namespace vemora::interop::api {

namespace {

// The result refers into the settings model, not to a copy, so it is good only while the caller's
// shared pointer keeps that model alive.
const engine::imaging::ResizeSettings& engine_settings(const std::shared_ptr<ImageResizeSettings>& settings) {
    if (!settings) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'settings')");
    return *settings->object;
}

}  // namespace

void Image::call_002_Resize(int32_t new_width, int32_t new_height,
                            const std::shared_ptr<ImageResizeSettings>& settings) {
    engine::image::resize(image(), new_width, new_height, engine_settings(settings));
}

void Image::call_002_ResizeWidthProportionally(int32_t new_width,
                                               const std::shared_ptr<ImageResizeSettings>& settings) {
    // Taken before image(), so a null settings argument is reported ahead of whatever image() may
    // throw.
    const auto& s = engine_settings(settings);
    engine::image::Image& im = image();
    // The height is worked out from the size the image has now, so this must come before the
    // resize changes it.
    const std::int32_t new_height = call_000_GetProportionalHeight(im.width(), im.height(), new_width);
    // A valid width can still give a height out of range, for example on a very tall, narrow
    // image, so the pair is checked before the engine touches the image. The name passed is the
    // caller's one dimension, as the height is no parameter.
    engine::check_image_size(new_width, new_height, "newWidth");
    engine::image::resize(im, new_width, new_height, s);
}

void Image::call_002_ResizeHeightProportionally(int32_t new_height,
                                                const std::shared_ptr<ImageResizeSettings>& settings) {
    const auto& s = engine_settings(settings);
    engine::image::Image& im = image();
    // Mirrors the width version: the height is given and the width follows from the current
    // proportions.
    const std::int32_t new_width = call_000_GetProportionalWidth(im.width(), im.height(), new_height);
    engine::check_image_size(new_width, new_height, "newHeight");
    engine::image::resize(im, new_width, new_height, s);
}

}  // namespace vemora::interop::api

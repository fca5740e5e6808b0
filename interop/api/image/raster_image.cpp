#include "gen/interop/image/raster_image_model.hpp"

#include "gen/interop/color/color_palette_model.hpp"

namespace vemora::interop::api {

void RasterImage::call_000_Save(const StreamRef& stream, const std::shared_ptr<ImageOptionsBase>& options_base,
                                const Rectangle& bounds_rectangle) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    raster().save(*stream, engine_save_options(options_base, "optionsBase"), bounds_rectangle.value);
}

DateTimeValue RasterImage::call_000_GetModifyDate(bool use_default) {
    auto when = raster().modify_date(use_default);
    // Never changed and no file time to fall back on: DateTime.MinValue.
    if (!when) return DateTimeValue{};
    return DateTimeValue::utc(*when);
}

void RasterImage::call_000_SetResolution(double dpi_x, double dpi_y) {
    raster().set_resolution(dpi_x, dpi_y);
}

void RasterImage::call_000_SetPalette(const std::shared_ptr<IColorPalette>& palette, bool update_colors) {
    std::shared_ptr<engine::drawing::IColorPalette> engine;
    if (palette) {
        auto* own = dynamic_cast<ColorPalette*>(palette.get());
        if (!own)
            throw engine::NotImplementedException("not implemented: palettes other than ColorPalette as arguments");
        engine = own->object;
    }
    raster().set_palette(std::move(engine), update_colors);
}

bool RasterImage::get_PremultiplyComponents() {
    return raster().premultiply_components();
}
void RasterImage::set_PremultiplyComponents(bool v) {
    raster().set_premultiply_components(v);
}
bool RasterImage::get_UseRawData() {
    return raster().use_raw_data();
}
void RasterImage::set_UseRawData(bool v) {
    raster().set_use_raw_data(v);
}
bool RasterImage::get_UpdateXmpData() {
    return raster().update_xmp_data();
}
void RasterImage::set_UpdateXmpData(bool v) {
    raster().set_update_xmp_data(v);
}
double RasterImage::get_HorizontalResolution() {
    return raster().resolution().horizontal_resolution;
}
void RasterImage::set_HorizontalResolution(double v) {
    raster().set_resolution(v, raster().resolution().empty() ? v : raster().resolution().vertical_resolution);
}
double RasterImage::get_VerticalResolution() {
    return raster().resolution().vertical_resolution;
}
void RasterImage::set_VerticalResolution(double v) {
    raster().set_resolution(raster().resolution().empty() ? v : raster().resolution().horizontal_resolution, v);
}
bool RasterImage::get_HasTransparentColor() {
    return raster().has_transparent_color();
}
void RasterImage::set_HasTransparentColor(bool v) {
    raster().set_has_transparent_color(v);
}
bool RasterImage::get_HasAlpha() {
    return raster().has_alpha();
}
Color RasterImage::get_TransparentColor() {
    return Color(raster().transparent_color());
}
void RasterImage::set_TransparentColor(const Color& v) {
    raster().set_transparent_color(v.value);
}
float RasterImage::get_ImageOpacity() {
    return raster().image_opacity();
}

}  // namespace vemora::interop::api

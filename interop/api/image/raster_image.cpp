/*
 * Gives RasterImage its save, palette, resolution, transparency and XMP members, most of them
 * passed straight to the engine image behind raster(). The XMP packet is the exception, because
 * callers may edit the object they were handed without assigning it back. get_XmpData hands that
 * object out through xmp_view_, and commit_views writes it into the image's metadata if it was
 * edited and still belongs to the current packet. A save must therefore call commit_views before
 * it encodes.
 */
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api {

void RasterImage::call_000_Save(const StreamRef& stream, const std::shared_ptr<ImageOptionsBase>& options_base,
                                const Rectangle& bounds_rectangle) {
    auto scope = interruption();
    // Stays in force until the function returns, so it covers the encoding below. Null options
    // give 0 here and are left to the next step.
    engine::BufferHintScope hint(options_base ? options_base->buffer_size_hint() : 0);
    // Converted before the views are committed, so an exception from this step leaves the image's
    // metadata as it was.
    const engine::image::SaveOptions options = engine_save_options(options_base, "optionsBase");
    commit_views();
    raster().save(required_stream(stream), options, bounds_rectangle.value);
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
    raster().set_palette(engine_palette_ref(palette), update_colors);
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
    // The engine sets both axes together, so the other one is passed back unchanged. With nothing
    // stored, both take the new value: 300 gives 300 by 300, while on a 96 by 96 image it gives
    // 300 by 96.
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

namespace vemora::interop::api {

// The packet the image was loaded with, and the one its saves write.
std::shared_ptr<xmp::XmpPacketWrapper> XmpView::of(const std::vector<std::uint8_t>& data) {
    if (data.empty()) {
        // All three are dropped together. A caller who still holds the old wrapper keeps a working
        // object, but its edits no longer reach the image.
        wrapper.reset();
        source.clear();
        rendered.clear();
        return nullptr;
    }
    // Another writer replaced the packet: the old view describes it no more.
    if (!wrapper || source != data) {
        wrapper = std::make_shared<xmp::XmpPacketWrapper>(data);
        source = data;
        // The wrapper may write the same packet in other bytes than it was read from. Keeping its
        // own first output gives edited() something to compare with that differs only after a real
        // edit.
        rendered = wrapper->bytes();
    }
    return wrapper;
}
void XmpView::assign(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    wrapper = v;
    source = v ? v->bytes() : std::vector<std::uint8_t>{};
    rendered = source;
}
// More than a test: on an edit it also takes the new bytes as the baseline, so a second call
// reports nothing. The caller must write `bytes` to the image when it returns true, or the edit is
// lost.
bool XmpView::edited(std::vector<std::uint8_t>& bytes) {
    if (!wrapper) return false;
    bytes = wrapper->bytes();
    if (bytes == rendered) return false;
    source = rendered = bytes;
    return true;
}

// The tests below run from left to right and edited() must stay last, since it moves the baseline.
// If the image's packet was replaced meanwhile, it no longer equals `source` and the replacement
// is kept.
void RasterImageModel::commit_views() {
    std::vector<std::uint8_t> bytes;
    // Only a view that is still the image's packet speaks for it.
    if (xmp_view_.wrapper && xmp_view_.source == raster().metadata().xmp_data && xmp_view_.edited(bytes))
        raster().edit_metadata().xmp_data = std::move(bytes);
}

std::shared_ptr<xmp::XmpPacketWrapper> RasterImage::get_XmpData() {
    return xmp_view_.of(raster().metadata().xmp_data);
}
void RasterImage::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    // Comes first because the next line stores the `source` it sets. A null packet leaves `source`
    // empty, which clears the image's packet.
    xmp_view_.assign(v);
    raster().edit_metadata().xmp_data = xmp_view_.source;
}

}  // namespace vemora::interop::api

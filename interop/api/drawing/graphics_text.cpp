// Graphics.DrawString: the string's outline from the text shaper, laid out
// by the string format, filled with the brush.
//
// The font's em keeps its physical size at the image's resolution whatever
// the page unit and scale (a font in World units measures in user units);
// the world transform maps the text like any other drawing. The text
// rendering hint decides antialiasing: the single-bit hints draw hard
// edges, every other hint (the system default included) smooth ones. Grid
// fitting is not done: outlines are drawn unhinted.
#include "api/drawing/graphics.hpp"

#include "api/geometry/font.hpp"
#include "api/geometry/string_format.hpp"
#include "gen/interop/drawing/graphics_model.hpp"
#include "gen/interop/geometry/font_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/string_format_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/drawing/text_shaper.hpp"
#include "vemora/interop/text.hpp"

namespace vemora::interop::api {

namespace {

using engine::drawing::text::StringLayout;

// With no format given, StringLayout::of receives a null pointer; the overloads without a format
// parameter come this way.
StringLayout layout_of(const std::shared_ptr<StringFormat>& format) {
    return StringLayout::of(format ? format->object.get() : nullptr);
}

// Sets only the origin and leaves every other field, the box flag included, as StringLayout::of
// gave it.
StringLayout at_point(float x, float y, const std::shared_ptr<StringFormat>& format) {
    StringLayout l = layout_of(format);
    l.x = x, l.y = y;
    return l;
}

// Marks the layout as boxed, so the rectangle supplies a width and height as well as an origin.
// draw_text reads the same four numbers again when it builds the clip region, so they must stay in
// the units the text is laid out in.
StringLayout in_box(const RectangleF& r, const std::shared_ptr<StringFormat>& format) {
    StringLayout l = layout_of(format);
    l.box = true;
    l.x = r.value.x(), l.y = r.value.y(), l.width = r.value.width(), l.height = r.value.height();
    return l;
}

}  // namespace

// Converts the font's size to pixels by way of inches: 12 points at 96 dpi give 12 * 96 / 72 = 16,
// and 25.4 millimetres give 96. World, Display and Pixel sizes come back unchanged whatever the
// dpi; draw_text handles World itself before calling this.
double em_pixels(const engine::drawing::Font& font, double dpi) {
    using U = engine::drawing::GraphicsUnit;
    const double size = font.size();
    switch (font.unit()) {
        case U::Point:
            return size * dpi / 72;
        case U::Inch:
            return size * dpi;
        case U::Document:
            return size * dpi / 300;
        case U::Millimeter:
            return size * dpi / 25.4;
        case U::World:
        case U::Display:
        case U::Pixel:
            break;
    }
    return size;
}

// The reference leads into the object the font holds, so the caller has to keep the font alive
// while using it.
const engine::drawing::Font& required_font(const std::shared_ptr<Font>& font) {
    if (!font) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'font')");
    return *font->object;
}

// All the DrawString overloads end here. The font, the brush and the surface are checked before
// the empty-string exit, so a null font throws even when there is no text to draw.
void GraphicsModel::draw_text(const String& s, const std::shared_ptr<Font>& font, const std::shared_ptr<Brush>& brush,
                              const engine::drawing::text::StringLayout& layout) {
    const engine::drawing::Font& f = required_font(font);
    required_brush(brush);
    if (!surface) throw engine::InvalidOperationException("The graphics has no image to draw on.");
    if (!s || s->empty()) return;  // nothing to draw, as for a null string
    // The em is wanted in page units, so the pixel size is divided by the page factor, which
    // cancels the page scaling applied later: 16 pixels with a factor of 2 become an em of 8. A
    // World size is in user units already and skips this. Only the horizontal resolution counts,
    // and zero or less falls back to 96.
    const double em =
        f.unit() == engine::drawing::GraphicsUnit::World
            ? f.size()
            : em_pixels(f, surface->resolution().horizontal_resolution > 0 ? surface->resolution().horizontal_resolution
                                                                           : 96) /
                  page_factor();
    const auto outline = engine::drawing::text::string_outline(utf8_to_utf16(*s), f.name(), f.style(), em, layout);
    // A string with characters in it can still yield no outline, and then there is nothing to
    // fill.
    if (outline.path.empty()) return;
    std::optional<engine::drawing::Region> box;
    // The clip rectangle is built in layout coordinates and then taken through device(), so it
    // follows a rotated or scaled world together with the text. The outline itself goes to fill
    // without being transformed here.
    if (outline.clipped) {
        box = engine::drawing::Region::rectangle(layout.x, layout.y, layout.width, layout.height);
        box->transform(device());
    }
    const bool smooth = text_rendering_hint != TextRenderingHint::SINGLE_BIT_PER_PIXEL &&
                        text_rendering_hint != TextRenderingHint::SINGLE_BIT_PER_PIXEL_GRID_FIT;
    // With the nonzero rule, overlapping contours that wind the same way stay solid, where
    // even-odd would punch holes in them. The box pointer refers to a local and is good only for
    // this call; null means no clip beyond what fill applies itself.
    fill(brush, outline.path, engine::drawing::FillRule::NonZero, box ? &*box : nullptr, smooth);
}

void Graphics::call_000_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, float x, float y) {
    draw_text(s, font, brush, at_point(x, y, nullptr));
}
void Graphics::call_001_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, const PointF& point) {
    draw_text(s, font, brush, at_point(point.value.x(), point.value.y(), nullptr));
}
void Graphics::call_002_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, float x, float y,
                                   const std::shared_ptr<StringFormat>& format) {
    draw_text(s, font, brush, at_point(x, y, format));
}
void Graphics::call_003_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, const PointF& point,
                                   const std::shared_ptr<StringFormat>& format) {
    draw_text(s, font, brush, at_point(point.value.x(), point.value.y(), format));
}
void Graphics::call_004_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, const RectangleF& layout_rectangle) {
    draw_text(s, font, brush, in_box(layout_rectangle, nullptr));
}
void Graphics::call_005_DrawString(const String& s, const std::shared_ptr<Font>& font,
                                   const std::shared_ptr<Brush>& brush, const RectangleF& layout_rectangle,
                                   const std::shared_ptr<StringFormat>& format) {
    draw_text(s, font, brush, in_box(layout_rectangle, format));
}

}  // namespace vemora::interop::api

// Graphics: drawing onto an image through the engine's painter.
//
// The surface is the pixels of a raster image, written back as they are
// drawn: a RasterImage's own pixels; a Layer's pixels (in the layer's own
// coordinates); for a PsdImage, its active layer when the document names
// one (in document coordinates, offset to the layer's position), else its
// merged image. Pixels other than 8-bit RGB(A) are drawn on as 8-bit RGBA
// and converted back. Between begin_update and end_update each drawing is
// kept with the canvas it was made with (transform, clip, modes) and drawn
// at end_update onto the pixels as they are then, so what else changed
// the image meanwhile stays under it.
//
// The drawing goes through the engine's canvas: user space maps to device
// pixels through its world transform, then the page transform (page_scale
// times the page unit's size in pixels at the image's resolution, then the
// surface's offset). The clip is the canvas's, kept in device space, so
// later transforms do not move it.
#pragma once

#include "api/drawing/brush.hpp"
#include "api/drawing/pen.hpp"
#include "api/drawing/region.hpp"
#include "gen/interop/drawing/compositing_quality_model.hpp"
#include "gen/interop/drawing/graphics_base.hpp"
#include "gen/interop/drawing/interpolation_mode_model.hpp"
#include "gen/interop/drawing/smoothing_mode_model.hpp"
#include "gen/interop/drawing/text_rendering_hint_model.hpp"
#include "gen/interop/geometry/graphics_unit_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "vemora/engine/drawing/canvas.hpp"
#include "vemora/engine/drawing/font.hpp"
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/region.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/drawing/text_shaper.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vemora::interop::api {

class ImageAttributes;
class ImageOptionsBase;
class Font;
class StringFormat;

class GraphicsModel : public gen::GraphicsBase {
public:
    std::shared_ptr<Image> image;
    std::shared_ptr<engine::image::RasterImage> surface;
    std::shared_ptr<engine::image::LayerImage> layer;  // when the surface is a layer
    // The options a vector image would be rasterised with when drawn; the
    // caller's object, kept as given (none: null). Drawing takes raster
    // images only, so nothing reads them yet.
    std::shared_ptr<ImageOptionsBase> paintable_options;
    double offset_x = 0, offset_y = 0;
    // The world transform, the clip (device space; none: infinite) and,
    // while drawing, the page transform and the edge and mixing modes.
    engine::drawing::Canvas canvas;
    GraphicsUnit page_unit = GraphicsUnit::PIXEL;
    float page_scale = 1;
    CompositingQuality compositing_quality = CompositingQuality::DEFAULT;
    InterpolationMode interpolation_mode = InterpolationMode::BILINEAR;
    SmoothingMode smoothing_mode = SmoothingMode::NONE;
    TextRenderingHint text_rendering_hint = TextRenderingHint::SYSTEM_DEFAULT;
    bool updating = false;
    // A drawing put off by an update, with the canvas it was made with.
    struct Deferred {
        engine::drawing::Canvas canvas;
        std::function<void(engine::Raster&, engine::drawing::PaintOptions&)> draw;
        std::optional<engine::drawing::Region> within;
        std::optional<bool> smooth;
    };
    std::vector<Deferred> deferred;
    // The pixels of the image last drawn while updating, as its drawing
    // holds them: a later drawing of the same pixels shares them.
    std::weak_ptr<const engine::Raster> drawn_pixels;

    // The page to device pixels, and user space to device pixels.
    engine::drawing::Affine page() const;
    engine::drawing::Affine device() const;
    // Device pixels per page unit (page_scale included).
    double page_factor() const;
    double page_factor_y() const;
    bool antialias() const {
        return smoothing_mode == SmoothingMode::ANTI_ALIAS || smoothing_mode == SmoothingMode::HIGH_QUALITY;
    }
    // Runs `draw` on the surface's pixels (8-bit RGB or RGBA) with the clip
    // in `options`, then writes them back (unless updating).
    // `within` (device space) narrows the clip for this drawing only;
    // `smooth` overrides the smoothing mode's antialiasing.
    void paint(const std::function<void(engine::Raster&, engine::drawing::PaintOptions&)>& draw,
               const engine::drawing::Region* within = nullptr, std::optional<bool> smooth = std::nullopt);
    // Draws what an update put off.
    void flush();
    // Runs `run` on the surface's pixels as 8-bit RGB(A) and writes them back.
    void draw_on_surface(const std::function<void(engine::Raster&)>& run);
    void fill(const std::shared_ptr<Brush>& brush, const engine::drawing::Path& user_path,
              engine::drawing::FillRule rule, const engine::drawing::Region* within = nullptr,
              std::optional<bool> smooth = std::nullopt);
    void stroke(const std::shared_ptr<Pen>& pen, const engine::drawing::Path& user_path);
    // The outline of the pen's stroke along the path, in device pixels:
    // the nib shaped by the pen's and then the device transform.
    engine::drawing::Path stroke_outline(const PenModel& pen, const engine::drawing::Path& user_path) const;
    // Draws the string laid out (in user space) with the font.
    void draw_text(const String& s, const std::shared_ptr<Font>& font, const std::shared_ptr<Brush>& brush,
                   const engine::drawing::text::StringLayout& layout);
    // Draws the part `source` (x, y, width, height in the image's pixels)
    // of the image onto the parallelogram of user-space points `dest`
    // (top-left, top-right, bottom-left corners).
    void draw_image(const std::shared_ptr<Image>& image, const std::array<double, 4>& source,
                    const std::array<engine::drawing::Vec2, 3>& dest, const ImageAttributes* attributes);
};

// The modes a Graphics draws with, as given; ArgumentException for one
// that is none (INVALID).
InterpolationMode drawing_mode(InterpolationMode v);
SmoothingMode drawing_mode(SmoothingMode v);
TextRenderingHint drawing_mode(TextRenderingHint v);

// The size of one unit in pixels at `dpi` (ArgumentException for World,
// which no length is).
double unit_pixels(GraphicsUnit unit, double dpi);

// The font's em in pixels at `dpi` (World and Pixel sizes are pixels).
double em_pixels(const engine::drawing::Font& font, double dpi);
// The font of a Font argument (ArgumentNullException for null).
const engine::drawing::Font& required_font(const std::shared_ptr<Font>& font);

// The whole of an image in its pixels.
std::array<double, 4> whole_image(const std::shared_ptr<Image>& image);
// The size in user units that shows the image at its physical size (its
// resolution against the surface's).
std::array<double, 2> physical_size(const GraphicsModel& g, const std::shared_ptr<Image>& image);

}  // namespace vemora::interop::api

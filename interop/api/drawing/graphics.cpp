/*
 * Turns drawing calls into device-space paths and paints them on an image's pixels. Shape calls
 * check their arguments, build a path in user units and hand it to fill or stroke, which carry it
 * through the world and page transforms and give paint a closure; Clear and FillRegion call paint
 * themselves. paint draws at once or, during an update, queues the closure with a copy of the
 * canvas until EndUpdate runs the queue in order. Transform, clip and quality are state of the
 * object, so a drawing uses the values in force when it was called, even if it is painted later.
 */
#include "api/drawing/graphics.hpp"

#include "api/convert.hpp"
#include "api/drawing/graphics_path.hpp"
#include "api/drawing/image_attributes.hpp"
#include "api/drawing/matrix.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/brush_model.hpp"
#include "gen/interop/drawing/graphics_model.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "gen/interop/drawing/image_attributes_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/drawing/region_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/resample.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api {

namespace {

using engine::Raster;
using engine::drawing::Affine;
using engine::drawing::FillRule;
using engine::drawing::PaintOptions;
using engine::drawing::Path;
using engine::drawing::Vec2;
namespace eimage = engine::image;

// The resolution of images that state none.
constexpr double kDefaultDpi = 96;

// Zero, negative and NaN resolutions all fail the comparison and give the default, so a unit such
// as the inch does not shrink to nothing on an image without a resolution.
double dpi_of(double v) {
    return v > 0 ? v : kDefaultDpi;
}

// Decides in draw_on_surface whether the pixels can be painted in place or need a converted copy.
bool is_rgb8(const engine::PixelFormat& f) {
    return f.model == engine::ColorModel::RGB && f.type == engine::SampleType::UInt8;
}

Vec2 vec(const PointF& p) {
    return {p.value.x(), p.value.y()};
}
// The casts are needed because brace initialisation refuses a non-constant integer where a
// floating-point value is expected. The integer DrawLine overload casts for the same reason.
Vec2 vec(const Point& p) {
    return {static_cast<double>(p.value.x()), static_cast<double>(p.value.y())};
}

// Converts a point array for the path builders and enforces the count they rely on: polyline reads
// points.front(), which is undefined for an empty list. Callers that need a special count, such as
// the Bezier ones, pass 0 and leave the test to the builder.
template <class P>
std::vector<Vec2> points_of(const std::shared_ptr<Array<P>>& points, std::size_t at_least) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'points')");
    std::vector<Vec2> out;
    out.reserve(points->items.size());
    for (const P& p : points->items) out.push_back(vec(p));
    if (out.size() < at_least)
        throw engine::ArgumentException("Too few points: at least " + std::to_string(at_least) +
                                        " are needed. (Parameter 'points')");
    return out;
}

Path rectangle(double x, double y, double w, double h) {
    Path p;
    p.add_rectangle(x, y, w, h);
    return p;
}
// Serves Rectangle and RectangleF alike, as both wrap a value with the same four accessors.
template <class R>
Path rectangle(const R& r) {
    return rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
}
Path ellipse(double x, double y, double w, double h) {
    Path p;
    p.add_ellipse(x, y, w, h);
    return p;
}
Path arc(double x, double y, double w, double h, double start, double sweep) {
    Path p;
    p.add_arc(x, y, w, h, start, sweep, false);
    return p;
}
Path pie(double x, double y, double w, double h, double start, double sweep) {
    Path p;
    p.add_pie(x, y, w, h, start, sweep);
    return p;
}
// Needs at least one point; its callers either pass two or ask points_of for two. The path stays
// open.
Path polyline(const std::vector<Vec2>& points) {
    Path p;
    p.move_to(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) p.line_to(points[i]);
    return p;
}
Path polygon(const std::vector<Vec2>& points) {
    Path p;
    p.add_polygon(points);
    return p;
}
// Curve through the points, whole or in part. A segment count of -1 means all of them, one fewer
// than the points of an open curve. The offset and count are checked for open curves only, as
// closed ones are called with the defaults.
Path curve(const std::vector<Vec2>& points, float tension, bool closed, int32_t offset = 0, int32_t segments = -1) {
    // Lets -1 through as the default and refuses 0 and other negative counts. Five points have
    // segments 0 to 3, so offset 1 with three segments passes (1 + 3 < 5) and with four does not.
    // The sign tests come first, so the casts to size_t see no negative number, and adding in
    // size_t keeps two large 32-bit values from overflowing.
    if (!closed &&
        (offset < 0 || segments < (segments == -1 ? -1 : 1) ||
         (segments != -1 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(segments) >= points.size())))
        throw engine::ArgumentException(
            "The offset and number of segments must lie within the points. (Parameter 'numberOfSegments')");
    Path p;
    p.add_curve(points, tension, closed, static_cast<std::size_t>(offset),
                segments == -1 ? points.size() - 1 : static_cast<std::size_t>(segments));
    return p;
}
// Béziers: a start point, then three points (two controls and an end) per
// curve.
Path beziers(const std::vector<Vec2>& points) {
    // Four points make one curve and seven make two; five or six are refused. The size is tested
    // first because size() - 1 would wrap round for an empty list.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0)
        throw engine::ArgumentException("Bezier points must number 3n + 1 (n >= 1). (Parameter 'points')");
    Path p;
    p.move_to(points[0]);
    // The end of one curve is the start of the next, hence the step of three: seven points give
    // the curves at i = 1 and i = 4.
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) p.cubic_to(points[i], points[i + 1], points[i + 2]);
    return p;
}

// An enum can carry a number outside its named values, so an unknown mode throws instead of
// falling back to one of the rules.
FillRule rule_of(FillMode mode) {
    if (mode == FillMode::WINDING) return FillRule::NonZero;
    if (mode == FillMode::ALTERNATE) return FillRule::EvenOdd;
    throw engine::ArgumentException("The value is no fill mode. (Parameter 'fillMode')");
}

// The linear part only.
Affine linear(const Affine& m) {
    // A pen's nib has a size and a shape but no place, so the translation must not take part when
    // the nib is transformed.
    return {m.m11, m.m12, m.m21, m.m22, 0, 0};
}

// A rotation and uniform scale (perhaps mirrored), whose scale it gives.
bool similarity(const Affine& m, double& scale) {
    // The two rows are the images of the unit x and y vectors. A circle stays a circle when they
    // are equally long and at right angles: scaling by 2 with some rotation gives a = b = 2 and a
    // dot product near 0, while scaling by 2 and 3 gives lengths 2 and 3 and fails. Both
    // tolerances are relative to the lengths, so rounding errors pass at large and small scales
    // alike. The scale is written even when the result is false and only counts when it is true.
    const double a = std::hypot(m.m11, m.m12), b = std::hypot(m.m21, m.m22);
    const double dot = m.m11 * m.m21 + m.m12 * m.m22;
    scale = a;
    return a > 0 && std::fabs(a - b) <= 1e-9 * std::max(a, b) && std::fabs(dot) <= 1e-9 * a * b;
}

}  // namespace

// The size of one unit in pixels at `dpi`.
double unit_pixels(GraphicsUnit unit, double dpi) {
    // At 96 dpi a point is 96 / 72 = 1.33 pixels and a millimetre 96 / 25.4 = 3.78. WORLD leaves
    // the switch and reaches the throw, as does a number that names no unit; set_PageUnit uses
    // this as its check.
    switch (unit) {
        case GraphicsUnit::DISPLAY:  // a raster surface's display unit is its pixel
        case GraphicsUnit::PIXEL:
            return 1;
        case GraphicsUnit::POINT:
            return dpi / 72;
        case GraphicsUnit::INCH:
            return dpi;
        case GraphicsUnit::DOCUMENT:
            return dpi / 300;
        case GraphicsUnit::MILLIMETER:
            return dpi / 25.4;
        case GraphicsUnit::WORLD:
            break;
    }
    throw engine::ArgumentException("The unit is not a page unit. (Parameter 'value')");
}

// Scales first and moves second, because the offsets are in pixels while the input is in page
// units. The other order would scale the layer's offset along with the drawing.
Affine GraphicsModel::page() const {
    return Affine::scaling(page_factor(), page_factor_y()).then(Affine::translation(offset_x, offset_y));
}

// The world transform acts first, on user coordinates, and its result is read in page units. With
// a world scale of 2 and points at 144 dpi, x = 5 becomes 10 points and then 20 pixels, before the
// offset.
Affine GraphicsModel::device() const {
    return canvas.world.then(page());
}

// Kept apart from the vertical factor because an image may have two resolutions: at 96 dpi across
// and 192 down, an inch is 96 pixels wide and 192 high. A round nib then becomes an ellipse, and
// stroke takes its second way.
double GraphicsModel::page_factor() const {
    return page_scale * unit_pixels(page_unit, dpi_of(surface->resolution().horizontal_resolution));
}

double GraphicsModel::page_factor_y() const {
    return page_scale * unit_pixels(page_unit, dpi_of(surface->resolution().vertical_resolution));
}

// The gate that fills, strokes, clears and region fills pass through. The closure receives the
// raster and the options, and must hold whatever else it needs, since it may run long after this
// call returns.
void GraphicsModel::paint(const std::function<void(Raster&, PaintOptions&)>& draw,
                          const engine::drawing::Region* within, std::optional<bool> smooth) {
    if (!surface) throw engine::InvalidOperationException("The graphics has no image to draw on.");
    // These canvas values are worked out here rather than in the setters, so a new page unit,
    // scale or quality takes effect with the next drawing. This has to come before the branch
    // below, which copies the canvas.
    canvas.page = page();
    canvas.antialias = antialias();
    // Gamma-corrected compositing (and high quality, which includes it)
    // mixes in linear light; the other qualities mix the stored values.
    canvas.linear_light = compositing_quality == CompositingQuality::GAMMA_CORRECTED ||
                          compositing_quality == CompositingQuality::HIGH_QUALITY;
    // The canvas is stored by value, so later changes to the transform, clip or quality leave
    // queued drawings alone. The region behind the pointer belongs to the caller and may be gone
    // by the time of the flush, so the region itself is copied.
    if (updating) {
        deferred.push_back({canvas, draw, within ? std::optional<engine::drawing::Region>(*within) : std::nullopt,
                            smooth});
        return;
    }
    // draw_on_surface runs its argument before it returns, so capturing by reference is enough
    // here.
    draw_on_surface([&](Raster& r) { canvas.draw(r, draw, within, smooth); });
}

void GraphicsModel::draw_on_surface(const std::function<void(Raster&)>& run) {
    // Pixels of 8-bit RGB are painted in place. Others are converted to 8-bit RGBA, painted and
    // converted back as a whole image. A queue of drawings goes through here once, so an update on
    // such an image pays for two conversions in all instead of two per drawing.
    if (is_rgb8(surface->pixel_format())) {
        run(surface->edit_pixels());
        return;
    }
    Raster work = engine::imaging::convert(surface->pixels(), engine::PixelFormat::rgba8());
    run(work);
    // Reached only when the painting succeeded: an exception leaves the surface with its former
    // pixels, as only the working copy was touched.
    surface->set_pixels(engine::imaging::convert(work, surface->pixel_format()));
}

void GraphicsModel::flush() {
    if (deferred.empty()) return;
    // The queue is taken off the object before the first drawing runs. If one of them throws, the
    // rest are dropped with this local list and a later flush does not paint them again.
    std::vector<Deferred> drawings = std::move(deferred);
    deferred.clear();
    draw_on_surface([&](Raster& r) {
        for (Deferred& d : drawings) {
            // Turns the stored optional back into the pointer that the canvas takes, null when no
            // extra region was given.
            d.canvas.draw(r, d.draw, d.within ? &*d.within : nullptr, d.smooth);
            // What this drawing held (its clip's coverage, an image drawn)
            // goes once drawn, not when the last one is.
            d = Deferred{};
        }
    });
}

// Fills a path given in user units. The brush is checked and its paint source made right away, so
// a null or disposed brush throws at the call and not at EndUpdate.
void GraphicsModel::fill(const std::shared_ptr<Brush>& brush, const Path& user_path, FillRule rule,
                         const engine::drawing::Region* within, std::optional<bool> smooth) {
    const Affine d = device();
    const std::shared_ptr<const engine::drawing::PaintSource> source = required_brush(brush).paint(d);
    // The path is transformed while the closure is made, so a queued fill keeps the transform of
    // its own call. The source is held by shared pointer because std::function needs a copyable
    // closure, which a captured unique_ptr would prevent.
    paint(
        [rule, source, device_path = user_path.transformed(d)](Raster& r, PaintOptions& o) {
            o.rule = rule;
            engine::drawing::fill_path(r, device_path, *source, o);
        },
        within, smooth);
}

// The pen's nib is shaped by its own transform, then the world and page
// transforms. A nib that stays round strokes the device path at the scaled
// width (alignment and all); another strokes in the nib's own space and
// carries the outline to the device.
void GraphicsModel::stroke(const std::shared_ptr<Pen>& pen, const Path& user_path) {
    const PenModel& p = required_pen(pen);
    const Affine d = device();
    const std::shared_ptr<const engine::drawing::PaintSource> source = p.paint(d);
    // The pen's own transform shapes the nib before the world and page do. With the order swapped,
    // a nib flattened by the pen would be flattened along the wrong axis under a rotated world.
    const Affine nib = linear(p.transform).then(linear(d));
    double scale = 1;
    // With a plain pen transform and one pixel per unit, a world scale of 2 gives scale = 2 and
    // strokes the device path directly. A world scale of 2 by 1 is no similarity and goes on to
    // the outline below.
    if (similarity(nib, scale)) {
        paint([style = p.style(scale), source, device_path = user_path.transformed(d)](Raster& r, PaintOptions& o) {
            engine::drawing::stroke_path(r, device_path, style, *source, o);
        });
        return;
    }
    if (!nib.invertible()) return;  // a nib of no area draws nothing
    // The outline is worked out while the closure is made and the pen itself is not captured, so
    // changing the pen before a queued drawing runs does not alter the outline.
    paint([source, outline = stroke_outline(p, user_path)](Raster& r, PaintOptions& o) {
        // Where a line crosses itself its outline overlaps; the even-odd rule would leave holes
        // there.
        o.rule = FillRule::NonZero;
        engine::drawing::fill_path(r, outline, *source, o);
    });
}

// Gives the stroke's outline in device pixels for a nib that need not be round. The path goes to
// the device and back through the inverse of the nib, which leads to a space where the pen has its
// plain width; it is stroked there, and the result is carried forward by the nib.
Path GraphicsModel::stroke_outline(const PenModel& p, const Path& user_path) const {
    const Affine d = device();
    const Affine nib = linear(p.transform).then(linear(d));
    // The inverse taken below does not exist for a nib flattened to a line or a point, so such a
    // pen has an empty outline.
    if (!nib.invertible()) return {};
    engine::drawing::StrokeStyle style = p.style(1);
    const double shrink = std::sqrt(std::fabs(nib.determinant()));
    // The root of the area scale is the mean scale of a length: a nib stretched 4 by 1 has
    // determinant 4 and a mean scale of 2. The tolerance is then 0.05 in the nib's space, about
    // 0.1 pixel on the device. The lower bound keeps the division finite for a tiny nib.
    style.tolerance = 0.1 / std::max(shrink, 1e-6);
    Path outline = engine::drawing::stroke_outline(user_path.transformed(d).transformed(nib.inverse()), style);
    outline.transform(nib);
    return outline;
}

// Construction: the surface of the image (see the header).
std::shared_ptr<Graphics> Graphics::ctor_000_Graphics(const std::shared_ptr<Image>& source_image) {
    if (!source_image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'sourceImage')");
    if (source_image->is_disposed()) object_disposed(*source_image);
    auto g = std::make_shared<Graphics>();
    g->image = source_image;
    const auto& engine_image = source_image->image_ref();
    // A PSD image is drawn on through its active layer. When there is none, or it is not backed by
    // a LayerImage, control falls through to the image's own pixels below.
    if (auto* psd = dynamic_cast<fileformats::psd::PsdImage*>(source_image.get())) {
        if (auto active = psd->get_ActiveLayer()) {
            g->layer = std::dynamic_pointer_cast<eimage::LayerImage>(active->image_ref());
            if (g->layer) {
                const auto& b = g->layer->record().bounds();
                // Callers use document coordinates, while the layer's raster starts at its own
                // corner. For a layer whose left edge is at 40, the offset is -40 and document x =
                // 50 lands in column 10.
                g->offset_x = -b.left;
                g->offset_y = -b.top;
                g->surface = g->layer;
                return g;
            }
        }
    }
    // The cast gives null for an image that is not a raster image, which the next line reports.
    g->surface = std::dynamic_pointer_cast<eimage::RasterImage>(engine_image);
    if (!g->surface) throw engine::NotSupportedException("Graphics draws on raster images only.");
    // Null unless the image passed in is itself a layer. No offset is set in that case, unlike for
    // an active layer, so coordinates count from the layer's own corner.
    g->layer = std::dynamic_pointer_cast<eimage::LayerImage>(engine_image);
    return g;
}

void Graphics::call_000_MultiplyTransform(const std::shared_ptr<Matrix>& matrix) {
    // Without an order a transform is prepended, so it acts on coordinates before those already
    // set. Translating by 10 and then scaling by 2 puts x = 3 at 2 * 3 + 10 = 16; appending the
    // scale would give (3 + 10) * 2 = 26. The translate, scale and rotate calls share this
    // default.
    call_001_MultiplyTransform(matrix, MatrixOrder::PREPEND);
}
void Graphics::call_001_MultiplyTransform(const std::shared_ptr<Matrix>& matrix, MatrixOrder order) {
    if (!matrix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'matrix')");
    const Affine m = engine_matrix(matrix);
    // get_Clip carries the clip back through the inverse of the device transform, which a singular
    // matrix would take away.
    if (!m.invertible()) throw engine::ArgumentException("The matrix is not invertible. (Parameter 'matrix')");
    compose(canvas.world, m, order_of(order));
}
void Graphics::call_000_TranslateTransform(float dx, float dy) {
    call_001_TranslateTransform(dx, dy, MatrixOrder::PREPEND);
}
void Graphics::call_001_TranslateTransform(float dx, float dy, MatrixOrder order) {
    compose(canvas.world, Affine::translation(dx, dy), order_of(order));
}
void Graphics::call_000_ScaleTransform(float sx, float sy) {
    call_001_ScaleTransform(sx, sy, MatrixOrder::PREPEND);
}
void Graphics::call_001_ScaleTransform(float sx, float sy, MatrixOrder order) {
    compose(canvas.world, Affine::scaling(sx, sy), order_of(order));
}
void Graphics::call_000_RotateTransform(float angle) {
    call_001_RotateTransform(angle, MatrixOrder::PREPEND);
}
void Graphics::call_001_RotateTransform(float angle, MatrixOrder order) {
    compose(canvas.world, Affine::rotation(angle), order_of(order));
}

// The four overloads differ only in how the coordinates arrive; all of them stroke an open path of
// two points in user units.
void Graphics::call_000_DrawLine(const std::shared_ptr<Pen>& pen, const Point& point1, const Point& point2) {
    stroke(pen, polyline({vec(point1), vec(point2)}));
}
void Graphics::call_001_DrawLine(const std::shared_ptr<Pen>& pen, const PointF& point1, const PointF& point2) {
    stroke(pen, polyline({vec(point1), vec(point2)}));
}
void Graphics::call_002_DrawLine(const std::shared_ptr<Pen>& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    stroke(pen, polyline({{double(x1), double(y1)}, {double(x2), double(y2)}}));
}
void Graphics::call_003_DrawLine(const std::shared_ptr<Pen>& pen, float x1, float y1, float x2, float y2) {
    stroke(pen, polyline({{x1, y1}, {x2, y2}}));
}
void Graphics::call_000_DrawLines(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points) {
    // Asks for two points, as a single one makes no segment.
    stroke(pen, polyline(points_of(points, 2)));
}
void Graphics::call_001_DrawLines(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points) {
    stroke(pen, polyline(points_of(points, 2)));
}

void Graphics::call_000_FillRectangle(const std::shared_ptr<Brush>& brush, const Rectangle& rect) {
    // A single rectangle looks the same under both fill rules; the rule starts to matter when
    // several share one path, as in FillRectangles.
    fill(brush, rectangle(rect), FillRule::NonZero);
}
void Graphics::call_001_FillRectangle(const std::shared_ptr<Brush>& brush, const RectangleF& rect) {
    fill(brush, rectangle(rect), FillRule::NonZero);
}
void Graphics::call_002_FillRectangle(const std::shared_ptr<Brush>& brush, float x, float y, float width,
                                      float height) {
    fill(brush, rectangle(x, y, width, height), FillRule::NonZero);
}
void Graphics::call_003_FillRectangle(const std::shared_ptr<Brush>& brush, int32_t x, int32_t y, int32_t width,
                                      int32_t height) {
    fill(brush, rectangle(x, y, width, height), FillRule::NonZero);
}
void Graphics::call_000_FillRectangles(const std::shared_ptr<Brush>& brush,
                                       const std::shared_ptr<Array<Rectangle>>& rects) {
    if (!rects) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rects')");
    Path p;
    for (const Rectangle& r : rects->items)
        p.add_rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
    // All the rectangles are filled as one path, so a half-transparent brush covers an overlap
    // once and not twice. The non-zero rule keeps the overlap of two rectangles of positive size
    // filled, where even-odd would leave it bare. An empty array is no error and gives an empty
    // path.
    fill(brush, p, FillRule::NonZero);
}
void Graphics::call_001_FillRectangles(const std::shared_ptr<Brush>& brush,
                                       const std::shared_ptr<Array<RectangleF>>& rects) {
    if (!rects) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rects')");
    Path p;
    for (const RectangleF& r : rects->items)
        p.add_rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
    fill(brush, p, FillRule::NonZero);
}

void Graphics::call_000_DrawRectangle(const std::shared_ptr<Pen>& pen, const RectangleF& rect) {
    stroke(pen, rectangle(rect));
}
void Graphics::call_001_DrawRectangle(const std::shared_ptr<Pen>& pen, const Rectangle& rect) {
    stroke(pen, rectangle(rect));
}
void Graphics::call_002_DrawRectangle(const std::shared_ptr<Pen>& pen, float x, float y, float width, float height) {
    stroke(pen, rectangle(x, y, width, height));
}
void Graphics::call_003_DrawRectangle(const std::shared_ptr<Pen>& pen, int32_t x, int32_t y, int32_t width,
                                      int32_t height) {
    stroke(pen, rectangle(x, y, width, height));
}
void Graphics::call_000_DrawRectangles(const std::shared_ptr<Pen>& pen,
                                       const std::shared_ptr<Array<RectangleF>>& rects) {
    if (!rects) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rects')");
    Path p;
    for (const RectangleF& r : rects->items)
        p.add_rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
    // One path for all the outlines means one drawing, and so a single entry in the queue during
    // an update.
    stroke(pen, p);
}
void Graphics::call_001_DrawRectangles(const std::shared_ptr<Pen>& pen,
                                       const std::shared_ptr<Array<Rectangle>>& rects) {
    if (!rects) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rects')");
    Path p;
    for (const Rectangle& r : rects->items)
        p.add_rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
    stroke(pen, p);
}

void Graphics::call_000_DrawEllipse(const std::shared_ptr<Pen>& pen, const RectangleF& rect) {
    stroke(pen, ellipse(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height()));
}
void Graphics::call_001_DrawEllipse(const std::shared_ptr<Pen>& pen, float x, float y, float width, float height) {
    stroke(pen, ellipse(x, y, width, height));
}
void Graphics::call_002_DrawEllipse(const std::shared_ptr<Pen>& pen, const Rectangle& rect) {
    stroke(pen, ellipse(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height()));
}
void Graphics::call_003_DrawEllipse(const std::shared_ptr<Pen>& pen, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    stroke(pen, ellipse(x, y, width, height));
}
void Graphics::call_000_DrawPolygon(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points) {
    // The polygon's last point is joined back to its first, unlike DrawLines, which leaves the
    // same points open. Two points are enough here.
    stroke(pen, polygon(points_of(points, 2)));
}
void Graphics::call_001_DrawPolygon(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points) {
    stroke(pen, polygon(points_of(points, 2)));
}

void Graphics::call_000_DrawArc(const std::shared_ptr<Pen>& pen, float x, float y, float width, float height,
                                float start_angle, float sweep_angle) {
    // The box bounds the whole ellipse from which the arc is cut, not the arc itself. The arc
    // stays open; DrawPie also joins both ends to the centre.
    stroke(pen, arc(x, y, width, height, start_angle, sweep_angle));
}
void Graphics::call_001_DrawArc(const std::shared_ptr<Pen>& pen, const RectangleF& rect, float start_angle,
                                float sweep_angle) {
    stroke(pen, arc(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle));
}
void Graphics::call_002_DrawArc(const std::shared_ptr<Pen>& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t start_angle, int32_t sweep_angle) {
    stroke(pen, arc(x, y, width, height, start_angle, sweep_angle));
}
void Graphics::call_003_DrawArc(const std::shared_ptr<Pen>& pen, const Rectangle& rect, float start_angle,
                                float sweep_angle) {
    stroke(pen, arc(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle));
}
void Graphics::call_000_DrawPie(const std::shared_ptr<Pen>& pen, const RectangleF& rect, float start_angle,
                                float sweep_angle) {
    stroke(pen, pie(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle));
}
void Graphics::call_001_DrawPie(const std::shared_ptr<Pen>& pen, float x, float y, float width, float height,
                                float start_angle, float sweep_angle) {
    stroke(pen, pie(x, y, width, height, start_angle, sweep_angle));
}
void Graphics::call_002_DrawPie(const std::shared_ptr<Pen>& pen, const Rectangle& rect, float start_angle,
                                float sweep_angle) {
    stroke(pen, pie(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle));
}
void Graphics::call_003_DrawPie(const std::shared_ptr<Pen>& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t start_angle, int32_t sweep_angle) {
    stroke(pen, pie(x, y, width, height, start_angle, sweep_angle));
}

void Graphics::call_000_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points) {
    // A tension of 0.5 is used wherever the caller gives none, for open and closed curves alike.
    stroke(pen, curve(points_of(points, 2), 0.5f, false));
}
void Graphics::call_001_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points,
                                  float tension) {
    stroke(pen, curve(points_of(points, 2), tension, false));
}
void Graphics::call_002_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points,
                                  int32_t offset, int32_t number_of_segments) {
    // The whole point list is passed on together with the range, as the neighbours of the drawn
    // part still shape its ends. With five points, offset 1 and two segments run from point 1 to
    // point 3.
    stroke(pen, curve(points_of(points, 2), 0.5f, false, offset, number_of_segments));
}
void Graphics::call_003_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points,
                                  int32_t offset, int32_t number_of_segments, float tension) {
    stroke(pen, curve(points_of(points, 2), tension, false, offset, number_of_segments));
}
void Graphics::call_004_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points) {
    stroke(pen, curve(points_of(points, 2), 0.5f, false));
}
void Graphics::call_005_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points,
                                  float tension) {
    stroke(pen, curve(points_of(points, 2), tension, false));
}
void Graphics::call_006_DrawCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points,
                                  int32_t offset, int32_t number_of_segments, float tension) {
    stroke(pen, curve(points_of(points, 2), tension, false, offset, number_of_segments));
}
void Graphics::call_000_DrawClosedCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points) {
    // A closed curve needs three points, one more than an open one, because two would only lead
    // there and back.
    stroke(pen, curve(points_of(points, 3), 0.5f, true));
}
void Graphics::call_001_DrawClosedCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points,
                                        float tension) {
    stroke(pen, curve(points_of(points, 3), tension, true));
}
void Graphics::call_002_DrawClosedCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points) {
    stroke(pen, curve(points_of(points, 3), 0.5f, true));
}
void Graphics::call_003_DrawClosedCurve(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points,
                                        float tension) {
    stroke(pen, curve(points_of(points, 3), tension, true));
}
void Graphics::call_000_DrawBezier(const std::shared_ptr<Pen>& pen, float x1, float y1, float x2, float y2, float x3,
                                   float y3, float x4, float y4) {
    stroke(pen, beziers({{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}));
}
void Graphics::call_001_DrawBezier(const std::shared_ptr<Pen>& pen, const PointF& pt1, const PointF& pt2,
                                   const PointF& pt3, const PointF& pt4) {
    stroke(pen, beziers({vec(pt1), vec(pt2), vec(pt3), vec(pt4)}));
}
void Graphics::call_002_DrawBezier(const std::shared_ptr<Pen>& pen, const Point& pt1, const Point& pt2,
                                   const Point& pt3, const Point& pt4) {
    stroke(pen, beziers({vec(pt1), vec(pt2), vec(pt3), vec(pt4)}));
}
void Graphics::call_000_DrawBeziers(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<Point>>& points) {
    // A minimum of 0 leaves the count to beziers, whose 3n + 1 test also refuses an empty array.
    // Only a null array is caught here.
    stroke(pen, beziers(points_of(points, 0)));
}
void Graphics::call_001_DrawBeziers(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Array<PointF>>& points) {
    stroke(pen, beziers(points_of(points, 0)));
}

void Graphics::call_000_FillEllipse(const std::shared_ptr<Brush>& brush, const RectangleF& rect) {
    fill(brush, ellipse(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height()), FillRule::NonZero);
}
void Graphics::call_001_FillEllipse(const std::shared_ptr<Brush>& brush, float x, float y, float width, float height) {
    fill(brush, ellipse(x, y, width, height), FillRule::NonZero);
}
void Graphics::call_002_FillEllipse(const std::shared_ptr<Brush>& brush, const Rectangle& rect) {
    fill(brush, ellipse(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height()), FillRule::NonZero);
}
void Graphics::call_003_FillEllipse(const std::shared_ptr<Brush>& brush, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    fill(brush, ellipse(x, y, width, height), FillRule::NonZero);
}
void Graphics::call_000_FillPie(const std::shared_ptr<Brush>& brush, const Rectangle& rect, float start_angle,
                                float sweep_angle) {
    // The pie is a closed wedge through the centre of the box, so a single one fills whole under
    // the non-zero rule.
    fill(brush, pie(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle),
         FillRule::NonZero);
}
void Graphics::call_001_FillPie(const std::shared_ptr<Brush>& brush, const RectangleF& rect, float start_angle,
                                float sweep_angle) {
    fill(brush, pie(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), start_angle, sweep_angle),
         FillRule::NonZero);
}
void Graphics::call_002_FillPie(const std::shared_ptr<Brush>& brush, float x, float y, float width, float height,
                                float start_angle, float sweep_angle) {
    fill(brush, pie(x, y, width, height, start_angle, sweep_angle), FillRule::NonZero);
}
void Graphics::call_003_FillPie(const std::shared_ptr<Brush>& brush, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t start_angle, int32_t sweep_angle) {
    fill(brush, pie(x, y, width, height, start_angle, sweep_angle), FillRule::NonZero);
}
void Graphics::call_000_FillPolygon(const std::shared_ptr<Brush>& brush, const std::shared_ptr<Array<PointF>>& points) {
    // Polygons and closed curves without a fill mode use the even-odd rule, unlike rectangles,
    // ellipses and pies. A five-pointed star drawn in one go therefore keeps an empty centre;
    // passing WINDING to the next overload fills it.
    fill(brush, polygon(points_of(points, 2)), FillRule::EvenOdd);
}
void Graphics::call_001_FillPolygon(const std::shared_ptr<Brush>& brush, const std::shared_ptr<Array<PointF>>& points,
                                    FillMode fill_mode) {
    fill(brush, polygon(points_of(points, 2)), rule_of(fill_mode));
}
void Graphics::call_002_FillPolygon(const std::shared_ptr<Brush>& brush, const std::shared_ptr<Array<Point>>& points) {
    fill(brush, polygon(points_of(points, 2)), FillRule::EvenOdd);
}
void Graphics::call_003_FillPolygon(const std::shared_ptr<Brush>& brush, const std::shared_ptr<Array<Point>>& points,
                                    FillMode fill_mode) {
    fill(brush, polygon(points_of(points, 2)), rule_of(fill_mode));
}
void Graphics::call_000_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<PointF>>& points) {
    // Even-odd by default, as for polygons: where the curve loops over itself, the twice-covered
    // part stays empty.
    fill(brush, curve(points_of(points, 3), 0.5f, true), FillRule::EvenOdd);
}
void Graphics::call_001_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<PointF>>& points, FillMode fillmode) {
    fill(brush, curve(points_of(points, 3), 0.5f, true), rule_of(fillmode));
}
void Graphics::call_002_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<PointF>>& points, FillMode fillmode,
                                        float tension) {
    fill(brush, curve(points_of(points, 3), tension, true), rule_of(fillmode));
}
void Graphics::call_003_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<Point>>& points) {
    fill(brush, curve(points_of(points, 3), 0.5f, true), FillRule::EvenOdd);
}
void Graphics::call_004_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<Point>>& points, FillMode fillmode) {
    fill(brush, curve(points_of(points, 3), 0.5f, true), rule_of(fillmode));
}
void Graphics::call_005_FillClosedCurve(const std::shared_ptr<Brush>& brush,
                                        const std::shared_ptr<Array<Point>>& points, FillMode fillmode, float tension) {
    fill(brush, curve(points_of(points, 3), tension, true), rule_of(fillmode));
}

void Graphics::call_000_ResetTransform() {
    // Resets the world transform only. Page unit, page scale and the layer's offset stay, and so
    // does the clip, which is kept in device space.
    canvas.world = Affine{};
}
void Graphics::call_000_BeginUpdate() {
    // A flag and not a counter: after two calls in a row, the first EndUpdate already ends the
    // update.
    updating = true;
}
void Graphics::call_000_EndUpdate() {
    // Cleared before the flush, so that later calls draw directly again even if a queued drawing
    // throws.
    updating = false;
    flush();
}
void Graphics::call_000_Clear(const Color& color) {
    const engine::drawing::Color& c = color.value;
    // Brings the channels from 0..255 to 0..1, so 128 becomes about 0.502. The closure holds these
    // numbers and not the caller's colour object.
    const engine::drawing::Rgba rgba{c.r() / 255.0f, c.g() / 255.0f, c.b() / 255.0f, c.a() / 255.0f};
    paint([rgba](Raster& r, PaintOptions& o) {
        // With a mask in the options, clearing is limited to the area it covers; without one the
        // whole raster takes the colour.
        if (o.mask)
            engine::drawing::clear(r, rgba, *o.mask);
        else
            engine::drawing::clear(r, rgba);
    });
}
void Graphics::call_000_DrawPath(const std::shared_ptr<Pen>& pen, const std::shared_ptr<GraphicsPath>& path) {
    stroke(pen, required_path(path, "path").geometry());
}
void Graphics::call_000_FillPath(const std::shared_ptr<Brush>& brush, const std::shared_ptr<GraphicsPath>& path) {
    const GraphicsPathModel& p = required_path(path, "path");
    // The path brings its own fill rule, so the same outline may fill differently depending on the
    // path's mode.
    fill(brush, p.geometry(), p.rule());
}
void Graphics::call_000_FillRegion(const std::shared_ptr<Brush>& brush, const std::shared_ptr<Region>& region) {
    engine::drawing::Region area = engine_region(region, "region");
    const Affine d = device();
    // The region has to reach device space before it meets the clip, which is already there;
    // combining them first would mix user units with pixels.
    area.transform(d);
    const std::shared_ptr<const engine::drawing::PaintSource> source = required_brush(brush).paint(d);
    // The clip as it is now, for a drawing that an update puts off.
    if (const engine::drawing::Region* clip = canvas.clip()) area.combine(engine::drawing::RegionOp::Intersect, *clip);
    paint([area = std::move(area), source](Raster& r, PaintOptions& o) {
        // The mask is made inside the closure because the raster's size is known only there. Its
        // edges follow the antialias setting of the canvas copy being drawn with.
        const engine::drawing::ClipMask mask = area.mask({0, 0, r.width(), r.height()}, o.antialias);
        // This replaces the mask that the canvas supplied, which is why the clip was intersected
        // into the region above. The options hold only a pointer to a local, so the fill has to
        // finish inside this closure.
        o.mask = &mask;
        // Offers the whole raster to the brush and leaves it to the mask to cut out the region.
        engine::drawing::fill_path(r, rectangle(0, 0, r.width(), r.height()), *source, o);
    });
}

// An image without a resolution reports the default of 96, the same value the unit conversion
// works with.
float Graphics::get_DpiX() {
    return static_cast<float>(dpi_of(surface->resolution().horizontal_resolution));
}
float Graphics::get_DpiY() {
    return static_cast<float>(dpi_of(surface->resolution().vertical_resolution));
}
GraphicsUnit Graphics::get_PageUnit() {
    return page_unit;
}
void Graphics::set_PageUnit(GraphicsUnit v) {
    unit_pixels(v, 1);  // refuses World and values of no unit
    page_unit = v;
}
float Graphics::get_PageScale() {
    return page_scale;
}
void Graphics::set_PageScale(float v) {
    // The negated comparison catches NaN along with zero and negative values. Infinity passes it
    // and needs the second test. A scale of zero would make the page transform impossible to
    // invert.
    if (!(v > 0) || !std::isfinite(v))
        throw engine::ArgumentException("The page scale must be positive. (Parameter 'value')");
    page_scale = v;
}
// The clip in world units: the device clip carried back through the
// transforms as they are now.
std::shared_ptr<Region> Graphics::get_Clip() {
    // The region returned is a copy, so changing it has no effect until it is set again. Without a
    // clip a default region is returned, with no transform applied.
    const engine::drawing::Region* clip = canvas.clip();
    auto out = std::make_shared<engine::drawing::Region>(clip ? *clip : engine::drawing::Region());
    if (clip) out->transform(device().inverse());
    return std::make_shared<Region>(std::move(out));
}
void Graphics::set_Clip(const std::shared_ptr<Region>& v) {
    // The local copy is moved to device space with the transforms of this moment, so the caller's
    // region keeps its coordinates and later transform changes do not shift the clip.
    engine::drawing::Region r = engine_region(v, "value");
    r.transform(device());
    canvas.set_clip(std::move(r));
}
std::shared_ptr<Matrix> Graphics::get_Transform() {
    // Wraps a copy of the world transform: changing the returned matrix leaves the drawing alone
    // until set_Transform is called with it.
    return std::make_shared<Matrix>(std::make_shared<Affine>(canvas.world));
}
void Graphics::set_Transform(const std::shared_ptr<Matrix>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Affine m = engine_matrix(v);
    if (!m.invertible()) throw engine::ArgumentException("The matrix is not invertible. (Parameter 'value')");
    // Replaces the world transform outright, where MultiplyTransform combines with it.
    canvas.world = m;
}
bool Graphics::get_IsInBeginUpdateCall() {
    return updating;
}
std::shared_ptr<Image> Graphics::get_Image() {
    return image;
}
std::shared_ptr<ImageOptionsBase> Graphics::get_PaintableImageOptions() {
    return paintable_options;
}
void Graphics::set_PaintableImageOptions(const std::shared_ptr<ImageOptionsBase>& v) {
    paintable_options = v;
}
CompositingQuality Graphics::get_CompositingQuality() {
    return compositing_quality;
}
void Graphics::set_CompositingQuality(CompositingQuality v) {
    // The accepted range starts at -1 here, while the three modes checked by drawing_mode start at
    // 0.
    if (static_cast<int32_t>(v) < -1 || static_cast<int32_t>(v) > 4)
        throw engine::ArgumentException("The value is no compositing quality. (Parameter 'value')");
    compositing_quality = v;
}
InterpolationMode Graphics::get_InterpolationMode() {
    return interpolation_mode;
}
void Graphics::set_InterpolationMode(InterpolationMode v) {
    // The check runs before the assignment, so a refused value leaves the old mode in place. The
    // two setters after this one work the same way.
    interpolation_mode = drawing_mode(v);
}
SmoothingMode Graphics::get_SmoothingMode() {
    return smoothing_mode;
}
void Graphics::set_SmoothingMode(SmoothingMode v) {
    smoothing_mode = drawing_mode(v);
}
TextRenderingHint Graphics::get_TextRenderingHint() {
    return text_rendering_hint;
}
void Graphics::set_TextRenderingHint(TextRenderingHint v) {
    text_rendering_hint = drawing_mode(v);
}

// The enum's type picks the overload and with it the upper limit: 7 here, 4 for smoothing and 5
// for text hints. The test is on the number because a cast can put a value into an enum that none
// of its names has.
InterpolationMode drawing_mode(InterpolationMode v) {
    if (static_cast<int32_t>(v) < 0 || static_cast<int32_t>(v) > 7)
        throw engine::ArgumentException("The value is no interpolation mode. (Parameter 'value')");
    return v;
}
SmoothingMode drawing_mode(SmoothingMode v) {
    if (static_cast<int32_t>(v) < 0 || static_cast<int32_t>(v) > 4)
        throw engine::ArgumentException("The value is no smoothing mode. (Parameter 'value')");
    return v;
}
TextRenderingHint drawing_mode(TextRenderingHint v) {
    if (static_cast<int32_t>(v) < 0 || static_cast<int32_t>(v) > 5)
        throw engine::ArgumentException("The value is no text rendering hint. (Parameter 'value')");
    return v;
}

}  // namespace vemora::interop::api

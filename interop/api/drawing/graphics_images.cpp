// Drawing images with Graphics: every form becomes a source rectangle in
// the image's pixels and a destination parallelogram, resampled through the
// engine's one resampler and painted through the painter (so clips and
// antialiased edges apply as to any fill).
#include "api/convert.hpp"
#include "api/drawing/graphics.hpp"
#include "api/drawing/image_attributes.hpp"
#include "gen/interop/drawing/graphics_model.hpp"
#include "gen/interop/drawing/image_attributes_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/resample.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api {

namespace {

using engine::Raster;
using engine::drawing::Affine;
using engine::drawing::Vec2;
namespace eimage = engine::image;

// Stands in for a resolution that is zero, negative or not a number, for the image and the surface
// alike.
constexpr double kDefaultDpi = 96;

// The gate to the image's pixels. The pointer form of dynamic_cast gives null for another kind of
// image, which becomes the NotSupportedException. The reference points into what the image holds,
// so use it only while the shared_ptr keeps that alive.
const eimage::RasterImage& source_raster(const std::shared_ptr<Image>& image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    if (image->is_disposed()) object_disposed(*image);
    const auto* raster = dynamic_cast<const eimage::RasterImage*>(&image->image());
    if (!raster) throw engine::NotSupportedException("Only raster images can be drawn.");
    return *raster;
}

// Written as v > 0 so that NaN fails the test too: dpi(0) gives 96, dpi(300) gives 300, and
// physical_size can divide by the result.
double dpi(double v) {
    return v > 0 ? v : kDefaultDpi;
}

// Pixels per unit of a source rectangle (World: the image's own pixels).
double source_unit(GraphicsUnit unit, double resolution) {
    return unit == GraphicsUnit::WORLD ? 1 : unit_pixels(unit, resolution);
}

// Serves integer and float rectangles alike. The order x, y, width, height is what source_rect,
// box and draw_image index by.
template <class R>
std::array<double, 4> rect_of(const R& r) {
    return {static_cast<double>(r.value.x()), static_cast<double>(r.value.y()), static_cast<double>(r.value.width()),
            static_cast<double>(r.value.height())};
}

// Takes a factor for each axis because the image's two resolutions can differ. With factors 2 and
// 3, {10, 5, 20, 10} becomes {20, 15, 40, 30}. A null image throws here, before draw_image is
// reached.
template <class R>
std::array<double, 4> source_rect(const std::shared_ptr<Image>& image, const R& r, GraphicsUnit unit) {
    const auto res = source_raster(image).resolution();
    const double fx = source_unit(unit, dpi(res.horizontal_resolution));
    const double fy = source_unit(unit, dpi(res.vertical_resolution));
    const auto s = rect_of(r);
    return {s[0] * fx, s[1] * fy, s[2] * fx, s[3] * fy};
}

// Gives the corners in the order parallelogram takes them, so draw_image knows one form of
// destination. box(10, 20, 30, 40) gives (10, 20), (40, 20) and (10, 60). A negative width is not
// refused: the second corner then lies left of the first.
std::array<Vec2, 3> box(double x, double y, double w, double h) {
    return {Vec2{x, y}, Vec2{x + w, y}, Vec2{x, y + h}};
}

template <class R>
std::array<Vec2, 3> box(const R& r) {
    const auto b = rect_of(r);
    return box(b[0], b[1], b[2], b[3]);
}

template <class P>
std::array<Vec2, 3> parallelogram(const std::shared_ptr<Array<P>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'destPoints')");
    // Tested before the loop below indexes the items. A fourth point is refused rather than
    // ignored, as draw_image works out the fourth corner itself.
    if (points->items.size() != 3)
        throw engine::ArgumentException(
            "Destination points must be three: the upper-left, upper-right and lower-left corners. (Parameter "
            "'destPoints')");
    std::array<Vec2, 3> out;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = {static_cast<double>(points->items[i].value.x()), static_cast<double>(points->items[i].value.y())};
    return out;
}

// Folds the modes into the resampler's three filters. HIGH goes with the bicubic ones; a mode not
// named here, unknown values included, falls back to bilinear instead of throwing.
engine::imaging::Interpolation interpolation(InterpolationMode mode) {
    switch (mode) {
        case InterpolationMode::NEAREST_NEIGHBOR:
            return engine::imaging::Interpolation::Nearest;
        case InterpolationMode::HIGH:
        case InterpolationMode::BICUBIC:
        case InterpolationMode::HIGH_QUALITY_BICUBIC:
            return engine::imaging::Interpolation::Bicubic;
        default:
            return engine::imaging::Interpolation::Bilinear;
    }
}

// The pixels of a drawn image, as a paint source for the parallelogram it
// lands on.
class RasterPaint final : public engine::drawing::PaintSource {
public:
    // The raster is moved in, so the paint owns its pixels. x and y are the device position of the
    // raster's top-left pixel.
    RasterPaint(Raster pixels, int x, int y) : pixels_(std::move(pixels)), x_(x), y_(y) {}
    // Fills out with count colours for the run of device pixels starting at (x, y). With x_ = 10,
    // a run from x = 8 of count 4 gives columns -2, -1, 0 and 1: two transparent entries, then the
    // row's first two pixels.
    void colors(int x, int y, int count, engine::drawing::Rgba* out) const override {
        const int row = y - y_;
        for (int i = 0; i < count; ++i) {
            const int col = x + i - x_;
            if (row < 0 || row >= pixels_.height() || col < 0 || col >= pixels_.width()) {
                out[i] = {0, 0, 0, 0};
                continue;
            }
            // Counts four bytes to a pixel, which rests on draw_image converting to rgba8 before
            // it resamples.
            const std::uint8_t* px = pixels_.row(row) + static_cast<std::size_t>(col) * 4;
            out[i] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
        }
    }

private:
    Raster pixels_;
    int x_, y_;
};

}  // namespace

std::array<double, 4> whole_image(const std::shared_ptr<Image>& image) {
    const auto& r = source_raster(image);
    return {0, 0, static_cast<double>(r.width()), static_cast<double>(r.height())};
}

// Finds the size at which the image keeps its physical measure on the surface. An image of 300 by
// 150 pixels at 150 dpi on a 96 dpi surface takes 192 by 96 device pixels; with page factors of 2
// the result is 96 by 48.
std::array<double, 2> physical_size(const GraphicsModel& g, const std::shared_ptr<Image>& image) {
    const auto& r = source_raster(image);
    const auto src = r.resolution();
    const auto dst = g.surface->resolution();
    const double w = r.width() / dpi(src.horizontal_resolution) * dpi(dst.horizontal_resolution);
    const double h = r.height() / dpi(src.vertical_resolution) * dpi(dst.vertical_resolution);
    // In user units: the world transform then applies as to any drawing.
    const double fx = g.page_factor(), fy = g.page_factor_y();
    return {w / fx, h / fy};
}

// The DrawImage and DrawImageUnscaled forms below end here, with source in image pixels and dest
// in user units. The pixels, the map and the options are settled at once; the painting itself is
// handed to paint as work that may run later. attributes may be null.
void GraphicsModel::draw_image(const std::shared_ptr<Image>& image, const std::array<double, 4>& source,
                               const std::array<Vec2, 3>& dest, const ImageAttributes* attributes) {
    const eimage::RasterImage& src = source_raster(image);
    // The negated test turns away NaN and negative sizes as well; they draw nothing and throw
    // nothing.
    if (!(source[2] > 0 && source[3] > 0)) return;  // nothing of the image
    // Conversion comes first because the attributes work on this local raster and RasterPaint
    // later reads four bytes a pixel.
    Raster pixels = engine::imaging::convert(src.pixels(), engine::PixelFormat::rgba8());
    if (attributes) attributes->apply(pixels);
    const Affine d = device();
    Vec2 corners[3];
    // Mapping three corners is enough, since an affine transform keeps a parallelogram a
    // parallelogram.
    for (int i = 0; i < 3; ++i) corners[i] = d.apply(dest[static_cast<std::size_t>(i)]);
    // Source pixels to device pixels.
    const Affine map = engine::drawing::parallelogram_map(source[0], source[1], source[2], source[3], corners, 3);
    // Resampling asks where a device pixel lies in the source, and a map that squeezes the image
    // onto a line or a point has no answer.
    if (!map.invertible()) return;  // a destination of no area
    engine::drawing::Path outline;
    // The lower-right corner, reached by adding both sides to the first corner: (0, 0), (10, 0)
    // and (2, 5) give (12, 5).
    const Vec2 fourth{corners[1].x + corners[2].x - corners[0].x, corners[1].y + corners[2].y - corners[0].y};
    // The corners must go round the shape, so the lower-right one sits third. Put last, it would
    // make the edges cross and the outline a bow tie.
    outline.add_polygon({corners[0], corners[1], fourth, corners[2]});
    engine::imaging::ResampleOptions options;
    options.interpolation = interpolation(interpolation_mode);
    // Where sampling reaches past the image's edges: its pixels repeated,
    // or its tiles, flipped as the wrap mode says.
    options.edge = engine::imaging::EdgeMode::Clamp;
    // With no attributes, or a wrap mode not listed, Clamp stays.
    if (attributes) switch (attributes->wrap_mode) {
            case WrapMode::TILE:
                options.edge = engine::imaging::EdgeMode::Wrap;
                break;
            case WrapMode::TILE_FLIP_X:
                options.edge = engine::imaging::EdgeMode::MirrorX;
                break;
            case WrapMode::TILE_FLIP_Y:
                options.edge = engine::imaging::EdgeMode::MirrorY;
                break;
            case WrapMode::TILE_FLIP_XY:
                options.edge = engine::imaging::EdgeMode::MirrorXY;
                break;
            default:
                break;
        }
    // Held until drawn: an update may put the drawing off. Drawings put off
    // that show the same pixels (one image drawn again and again, unchanged
    // in between) share one copy of them.
    std::shared_ptr<const Raster> held = updating ? drawn_pixels.lock() : nullptr;
    // Compares after the attributes were applied, so one image drawn with differing attributes is
    // shared only if the resulting pixels agree. The move below empties pixels, hence the order.
    // Just the latest raster is remembered: drawing A, B, A makes three copies.
    if (!held || !engine::imaging::same_pixels(*held, pixels)) {
        held = std::make_shared<const Raster>(std::move(pixels));
        // drawn_pixels is a weak reference and keeps nothing alive; the copies of held inside the
        // drawings do that.
        if (updating) drawn_pixels = held;
    }
    // Captures by value, since this may run after draw_image has returned and its locals are gone.
    // Copying held copies a pointer, not the pixels.
    paint([outline, map, options, held](Raster& r, engine::drawing::PaintOptions& o) {
        double l, t, rr, b;
        outline.bounds(l, t, rr, b);
        // The window of device pixels to compute: the outline's box widened to whole pixels, then
        // cut to the raster. On a raster 16 wide, bounds from -3.5 to 12.2 give x0 = 0 and x1 =
        // 13, with x1 one past the last column.
        const int x0 = std::max(0, static_cast<int>(std::floor(l))), y0 = std::max(0, static_cast<int>(std::floor(t)));
        const int x1 = std::min(r.width(), static_cast<int>(std::ceil(rr)));
        const int y1 = std::min(r.height(), static_cast<int>(std::ceil(b)));
        // Nothing of the image falls on the raster. Leaving here also keeps the window's size
        // above zero for resample.
        if (x1 <= x0 || y1 <= y0) return;
        Raster window = engine::imaging::resample(*held, engine::imaging::SourceMap::forward_affine(map), x0, y0,
                                                  x1 - x0, y1 - y0, options);
        // Image edges are smooth whatever the smoothing of lines.
        o.antialias = true;
        // The window's first pixel belongs at device position (x0, y0). Without that offset the
        // image would be shifted inside its outline.
        engine::drawing::fill_path(r, outline, RasterPaint(std::move(window), x0, y0), o);
    });
}

}  // namespace vemora::interop::api

namespace vemora::interop::api {

namespace {

// A plain pointer is enough, since draw_image is done with the attributes before it returns and
// the deferred drawing does not capture them. Null means none were given.
const ImageAttributes* attributes_of(const std::shared_ptr<ImageAttributes>& a) {
    return a.get();
}

}  // namespace

void Graphics::call_000_DrawImage(const std::shared_ptr<Image>& source_image, const PointF& point) {
    call_001_DrawImage(source_image, point.value.x(), point.value.y());
}
// Given just a point, the image is drawn at its physical size, not pixel for pixel. The other
// forms that take a point end up here too.
void Graphics::call_001_DrawImage(const std::shared_ptr<Image>& source_image, float x, float y) {
    const auto size = physical_size(*this, source_image);
    draw_image(source_image, whole_image(source_image), box(x, y, size[0], size[1]), nullptr);
}
void Graphics::call_002_DrawImage(const std::shared_ptr<Image>& source_image, const RectangleF& rect) {
    draw_image(source_image, whole_image(source_image), box(rect), nullptr);
}
void Graphics::call_003_DrawImage(const std::shared_ptr<Image>& source_image, const Rectangle& rect_destination,
                                  GraphicsUnit graphics_unit) {
    // The result is dropped: the whole image is the source, so the unit scales nothing and the
    // destination stays in user units. A unit other than WORLD still passes through unit_pixels.
    source_unit(graphics_unit, 1);
    draw_image(source_image, whole_image(source_image), box(rect_destination), nullptr);
}
void Graphics::call_004_DrawImage(const std::shared_ptr<Image>& source_image, const RectangleF& rect_destination,
                                  GraphicsUnit graphics_unit) {
    source_unit(graphics_unit, 1);
    draw_image(source_image, whole_image(source_image), box(rect_destination), nullptr);
}
void Graphics::call_005_DrawImage(const std::shared_ptr<Image>& source_image, const Rectangle& rect_destination,
                                  GraphicsUnit graphics_unit,
                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    source_unit(graphics_unit, 1);
    draw_image(source_image, whole_image(source_image), box(rect_destination), attributes_of(image_attributes));
}
void Graphics::call_006_DrawImage(const std::shared_ptr<Image>& source_image, const RectangleF& rect_destination,
                                  GraphicsUnit graphics_unit,
                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    source_unit(graphics_unit, 1);
    draw_image(source_image, whole_image(source_image), box(rect_destination), attributes_of(image_attributes));
}
void Graphics::call_007_DrawImage(const std::shared_ptr<Image>& source_image, const Rectangle& rect_source,
                                  const Rectangle& rect_destination, GraphicsUnit graphics_unit) {
    // The unit measures the source rectangle alone; the destination is in user units whatever unit
    // is named. The source comes before the destination in these argument lists.
    draw_image(source_image, source_rect(source_image, rect_source, graphics_unit), box(rect_destination), nullptr);
}
void Graphics::call_008_DrawImage(const std::shared_ptr<Image>& source_image, const RectangleF& rect_source,
                                  const RectangleF& rect_destination, GraphicsUnit graphics_unit) {
    draw_image(source_image, source_rect(source_image, rect_source, graphics_unit), box(rect_destination), nullptr);
}
void Graphics::call_009_DrawImage(const std::shared_ptr<Image>& source_image, const Rectangle& rect_source,
                                  const Rectangle& rect_destination, GraphicsUnit graphics_unit,
                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    draw_image(source_image, source_rect(source_image, rect_source, graphics_unit), box(rect_destination),
               attributes_of(image_attributes));
}
void Graphics::call_010_DrawImage(const std::shared_ptr<Image>& source_image, const RectangleF& rect_source,
                                  const RectangleF& rect_destination, GraphicsUnit graphics_unit,
                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    draw_image(source_image, source_rect(source_image, rect_source, graphics_unit), box(rect_destination),
               attributes_of(image_attributes));
}
void Graphics::call_011_DrawImage(const std::shared_ptr<Image>& image,
                                  const std::shared_ptr<Array<Point>>& dest_points) {
    // The three points alone set size, shear and turn; the image's resolution is not used.
    draw_image(image, whole_image(image), parallelogram(dest_points), nullptr);
}
void Graphics::call_012_DrawImage(const std::shared_ptr<Image>& image, const std::shared_ptr<Array<Point>>& dest_points,
                                  const Rectangle& src_rect) {
    // With no unit given, the source rectangle is measured in pixels.
    draw_image(image, source_rect(image, src_rect, GraphicsUnit::PIXEL), parallelogram(dest_points), nullptr);
}
void Graphics::call_013_DrawImage(const std::shared_ptr<Image>& image, const std::shared_ptr<Array<Point>>& dest_points,
                                  const Rectangle& src_rect, GraphicsUnit src_unit) {
    draw_image(image, source_rect(image, src_rect, src_unit), parallelogram(dest_points), nullptr);
}
void Graphics::call_014_DrawImage(const std::shared_ptr<Image>& image, const std::shared_ptr<Array<Point>>& dest_points,
                                  const Rectangle& src_rect, GraphicsUnit src_unit,
                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    draw_image(image, source_rect(image, src_rect, src_unit), parallelogram(dest_points),
               attributes_of(image_attributes));
}
void Graphics::call_015_DrawImage(const std::shared_ptr<Image>& image,
                                  const std::shared_ptr<Array<PointF>>& dest_points) {
    draw_image(image, whole_image(image), parallelogram(dest_points), nullptr);
}
void Graphics::call_016_DrawImage(const std::shared_ptr<Image>& image,
                                  const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect) {
    draw_image(image, source_rect(image, src_rect, GraphicsUnit::PIXEL), parallelogram(dest_points), nullptr);
}
void Graphics::call_017_DrawImage(const std::shared_ptr<Image>& image,
                                  const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect,
                                  GraphicsUnit src_unit) {
    draw_image(image, source_rect(image, src_rect, src_unit), parallelogram(dest_points), nullptr);
}
void Graphics::call_018_DrawImage(const std::shared_ptr<Image>& image,
                                  const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect,
                                  GraphicsUnit src_unit, const std::shared_ptr<ImageAttributes>& image_attributes) {
    draw_image(image, source_rect(image, src_rect, src_unit), parallelogram(dest_points),
               attributes_of(image_attributes));
}
void Graphics::call_019_DrawImage(const std::shared_ptr<Image>& source_image, float x, float y, float width,
                                  float height) {
    draw_image(source_image, whole_image(source_image), box(x, y, width, height), nullptr);
}
void Graphics::call_020_DrawImage(const std::shared_ptr<Image>& source_image, const Point& point) {
    call_001_DrawImage(source_image, static_cast<float>(point.value.x()), static_cast<float>(point.value.y()));
}
void Graphics::call_021_DrawImage(const std::shared_ptr<Image>& source_image, int32_t x, int32_t y) {
    call_001_DrawImage(source_image, static_cast<float>(x), static_cast<float>(y));
}
void Graphics::call_022_DrawImage(const std::shared_ptr<Image>& source_image, const Rectangle& rect) {
    draw_image(source_image, whole_image(source_image), box(rect), nullptr);
}
void Graphics::call_023_DrawImage(const std::shared_ptr<Image>& source_image, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    draw_image(source_image, whole_image(source_image), box(x, y, width, height), nullptr);
}
void Graphics::call_000_DrawImageUnscaled(const std::shared_ptr<Image>& source_image, const Point& point) {
    // Unscaled means free of a size from the caller: the image still comes out at physical_size,
    // so its resolution matters.
    call_021_DrawImage(source_image, point.value.x(), point.value.y());
}
void Graphics::call_001_DrawImageUnscaled(const std::shared_ptr<Image>& source_image, int32_t x, int32_t y) {
    call_021_DrawImage(source_image, x, y);
}
// The rectangle's size does not scale the image: only its corner counts.
void Graphics::call_002_DrawImageUnscaled(const std::shared_ptr<Image>& source_image, const Rectangle& rect) {
    call_021_DrawImage(source_image, rect.value.x(), rect.value.y());
}
void Graphics::call_003_DrawImageUnscaled(const std::shared_ptr<Image>& source_image, int32_t x, int32_t y, int32_t,
                                          int32_t) {
    call_021_DrawImage(source_image, x, y);
}
// Unscaled, and no further than the rectangle reaches.
void Graphics::call_000_DrawImageUnscaledAndClipped(const std::shared_ptr<Image>& source_image, const Rectangle& rect) {
    const auto whole = whole_image(source_image);
    const auto size = physical_size(*this, source_image);
    // Cuts by shrinking source and destination together, not by a clip. For an image of 200 by 100
    // pixels whose size is 400 by 200, a rectangle of 50 by 300 gives w = 50, h = 200 and a source
    // of 25 by 100 pixels, so the scale stays that of the whole image.
    const double w = std::min<double>(rect.value.width(), size[0]), h = std::min<double>(rect.value.height(), size[1]);
    // An empty or negative rectangle draws nothing. An image of no width or height leaves here
    // too, before the division by size.
    if (!(w > 0 && h > 0)) return;
    draw_image(source_image, {0, 0, whole[2] * w / size[0], whole[3] * h / size[1]},
               box(rect.value.x(), rect.value.y(), w, h), nullptr);
}

}  // namespace vemora::interop::api

/*
 * Implements the brushes of the interop API: solid, hatch, texture, linear gradient and path
 * gradient. Factories and setters keep engine values in the brush's fields; make_paint later turns
 * those fields into an engine PaintSource, and clone copies them into a new brush. Texture and
 * gradient brushes pass the world transform through to_device, while solid and hatch brushes
 * ignore it. Gradients hold their falloff in the optional fields blend and stops, and on the
 * brushes that have both, setting one clears the other. Checks run before the fields they guard
 * are written, so a refused value leaves the old state.
 */
#include "api/convert.hpp"
#include "api/drawing/brush.hpp"
#include "api/drawing/graphics_path.hpp"
#include "api/drawing/image_attributes.hpp"
#include "api/drawing/matrix.hpp"
#include "api/image/raster_image.hpp"
#include "gen/interop/brushes/brushes/hatch_brush_model.hpp"
#include "gen/interop/brushes/brushes/linear_gradient_brush_base_model.hpp"
#include "gen/interop/brushes/brushes/linear_gradient_brush_model.hpp"
#include "gen/interop/brushes/brushes/linear_multicolor_gradient_brush_model.hpp"
#include "gen/interop/brushes/brushes/path_gradient_brush_base_model.hpp"
#include "gen/interop/brushes/brushes/path_gradient_brush_model.hpp"
#include "gen/interop/brushes/brushes/path_multicolor_gradient_brush_model.hpp"
#include "gen/interop/brushes/brushes/solid_brush_model.hpp"
#include "gen/interop/brushes/brushes/texture_brush_model.hpp"
#include "gen/interop/brushes/brushes/transform_brush_model.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/blend_model.hpp"
#include "gen/interop/drawing/color_blend_model.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "gen/interop/drawing/hatch_style_model.hpp"
#include "gen/interop/drawing/image_attributes_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/matrix_order_model.hpp"
#include "gen/interop/drawing/wrap_mode_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::brushes {

namespace {

namespace ed = engine::drawing;
using ed::Affine;
using ed::Vec2;

// The API's wrap modes and the engine's share their numbers, so a checked cast is the whole
// conversion. Values 0 to 4 pass; -1 or 5 raises InvalidEnumArgumentException, where a bare cast
// would carry the undefined number into the brush.
ed::WrapMode wrap_of(WrapMode mode) {
    const auto v = static_cast<std::int32_t>(mode);
    if (v < 0 || v > 4)
        throw engine::InvalidEnumArgumentException("The wrap mode " + std::to_string(v) + " is not defined.");
    return static_cast<ed::WrapMode>(v);
}

// The engine keeps path points in double, the API hands them out in float. Coordinates that came
// in as floats return unchanged, but a value such as 16777217 comes back as 16777216.
PointF point_f(Vec2 p) {
    return PointF(ed::PointF(static_cast<float>(p.x), static_cast<float>(p.y)));
}

// Serves arrays of Point and of PointF alike. A null array is refused here; an empty one gives an
// empty vector, which set_boundary then refuses for having too few points.
template <class P>
std::vector<Vec2> points_of(const std::shared_ptr<Array<P>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'points')");
    std::vector<Vec2> out;
    for (const P& p : points->items)
        out.push_back({static_cast<double>(p.value.x()), static_cast<double>(p.value.y())});
    return out;
}

// The test is written as a negated range so that NaN, which fails both comparisons, is refused
// too. The ends 0 and 1 are allowed.
void check_unit(float v, const char* name) {
    if (!(v >= 0 && v <= 1)) throw engine::ArgumentException(std::string("The ") + name + " must lie between 0 and 1.");
}

// The falloff of the two shaping methods of the gradient brushes.
ed::BlendCurve blend_shape(float focus, float scale, bool sigma_bell) {
    // Both values are checked before a curve is built. As the callers assign the result to blend,
    // a refused focus or scale leaves their blend and stops as they were.
    check_unit(focus, "focus");
    check_unit(scale, "scale");
    return sigma_bell ? ed::sigma_bell_blend(focus, scale) : ed::triangular_blend(focus, scale);
}

// A deep clone: every state of the brushes is a value, so the copy shares
// nothing with the original that either may change.
template <class B>
std::shared_ptr<Brush> copy_of(const BrushModel& model) {
    // The downcast is unchecked: B must be the class the object was really made as. Each clone()
    // below therefore names its own brush class, and a new brush has to do the same.
    return std::make_shared<B>(static_cast<const B&>(model));
}

}  // namespace

// Scales 8-bit levels to the range 0 to 1 and puts alpha last: level 255 becomes 1 and level 51
// becomes 0.2.
ed::Rgba rgba_of(const ed::Color& c) {
    return {c.r() / 255.0f, c.g() / 255.0f, c.b() / 255.0f, c.a() / 255.0f};
}

// The way back from rgba_of. Values outside 0 to 1 are clamped and the rest rounded to the nearest
// level, so 1.2 gives 255 and 0.5 gives 128 (from 127.5). Rounding also returns a level that went
// through rgba_of to what it was. Alpha is the last component of Rgba but the first argument of
// from_argb.
ed::Color color_of(const ed::Rgba& c) {
    auto level = [](float v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return ed::Color::from_argb(level(c[3]), level(c[0]), level(c[1]), level(c[2]));
}

// ------------------------------------------------------------ SolidBrush

std::shared_ptr<Brush> SolidBrushModel::clone() const {
    return copy_of<SolidBrush>(*this);
}
// One colour covers everything, so the world transform has no part in the paint.
std::unique_ptr<ed::PaintSource> SolidBrushModel::make_paint(const Affine&) const {
    return std::make_unique<ed::SolidPaint>(rgba_of(color));
}

std::shared_ptr<SolidBrush> SolidBrush::ctor_000_SolidBrush() {
    return std::make_shared<SolidBrush>();
}
std::shared_ptr<SolidBrush> SolidBrush::ctor_001_SolidBrush(const Color& color) {
    auto b = std::make_shared<SolidBrush>();
    b->color = color.value;
    return b;
}
Color SolidBrush::get_Color() {
    return Color(color);
}
void SolidBrush::set_Color(const Color& v) {
    color = v.value;
}

// ------------------------------------------------------------ HatchBrush

std::shared_ptr<Brush> HatchBrushModel::clone() const {
    return copy_of<HatchBrush>(*this);
}
// The world transform is left unused: the paint is built from the style number and the two colours
// alone.
std::unique_ptr<ed::PaintSource> HatchBrushModel::make_paint(const Affine&) const {
    return std::make_unique<ed::HatchPaint>(style, rgba_of(foreground), rgba_of(background));
}

std::shared_ptr<HatchBrush> HatchBrush::ctor_000_HatchBrush() {
    return std::make_shared<HatchBrush>();
}
Color HatchBrush::get_ForegroundColor() {
    return Color(foreground);
}
void HatchBrush::set_ForegroundColor(const Color& v) {
    foreground = v.value;
}
Color HatchBrush::get_BackgroundColor() {
    return Color(background);
}
void HatchBrush::set_BackgroundColor(const Color& v) {
    background = v.value;
}
HatchStyle HatchBrush::get_HatchStyle() {
    // The style is held as a plain number, which set_HatchStyle has checked before storing, so the
    // cast needs no check of its own.
    return static_cast<HatchStyle>(style);
}
void HatchBrush::set_HatchStyle(HatchStyle v) {
    const auto s = static_cast<std::int32_t>(v);
    (void)ed::hatch_pattern(s);  // refuses an undefined style before it is kept
    style = s;
}

// -------------------------------------------------------- TransformBrush

void TransformBrush::call_000_MultiplyTransform(const std::shared_ptr<Matrix>& matrix) {
    // The overloads without an order prepend, as .NET's own brushes do, and leave all the work to
    // the overload that takes one.
    call_001_MultiplyTransform(matrix, MatrixOrder::PREPEND);
}
void TransformBrush::call_001_MultiplyTransform(const std::shared_ptr<Matrix>& matrix, MatrixOrder order) {
    if (!matrix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'matrix')");
    ed::compose(transform, *matrix->object, order_of(order));
    // The flag is raised without looking at the outcome, so multiplying by an identity matrix also
    // counts as a change. The translate, scale and rotate methods do the same; set_Transform
    // compares with the identity instead.
    transform_changed = true;
}
void TransformBrush::call_000_TranslateTransform(float dx, float dy) {
    call_001_TranslateTransform(dx, dy, MatrixOrder::PREPEND);
}
void TransformBrush::call_001_TranslateTransform(float dx, float dy, MatrixOrder order) {
    ed::compose(transform, Affine::translation(dx, dy), order_of(order));
    transform_changed = true;
}
void TransformBrush::call_000_ScaleTransform(float sx, float sy) {
    call_001_ScaleTransform(sx, sy, MatrixOrder::PREPEND);
}
void TransformBrush::call_001_ScaleTransform(float sx, float sy, MatrixOrder order) {
    ed::compose(transform, Affine::scaling(sx, sy), order_of(order));
    transform_changed = true;
}
void TransformBrush::call_000_RotateTransform(float angle) {
    call_001_RotateTransform(angle, MatrixOrder::PREPEND);
}
void TransformBrush::call_001_RotateTransform(float angle, MatrixOrder order) {
    ed::compose(transform, Affine::rotation(angle), order_of(order));
    transform_changed = true;
}
// Clears the flag along with the matrix, so that get_IsTransformChanged answers false again after
// any number of earlier steps.
void TransformBrush::call_000_ResetTransform() {
    transform = Affine{};
    transform_changed = false;
}
WrapMode TransformBrush::get_WrapMode() {
    // Goes through the underlying number, the reverse of wrap_of, and relies on the same shared
    // numbering.
    return static_cast<WrapMode>(static_cast<std::int32_t>(wrap));
}
void TransformBrush::set_WrapMode(WrapMode v) {
    wrap = wrap_of(v);
}
// The matrix returned is built on a copy of the transform. Changing it does not move the brush; it
// has to be handed back through set_Transform.
std::shared_ptr<Matrix> TransformBrush::get_Transform() {
    return std::make_shared<Matrix>(std::make_shared<Affine>(transform));
}
// Takes a copy of the matrix's present value, so later changes to the caller's matrix do not reach
// the brush. A matrix that cannot be inverted, such as one scaling x by 0, is refused and the old
// transform stays.
void TransformBrush::set_Transform(const std::shared_ptr<Matrix>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (!v->object->invertible()) throw engine::ArgumentException("The brush transform is not invertible.");
    transform = *v->object;
    // Setting an identity matrix counts as no change, which leaves the brush in the same state as
    // call_000_ResetTransform.
    transform_changed = !transform.is_identity();
}
bool TransformBrush::get_IsTransformChanged() {
    return transform_changed;
}

// ---------------------------------------------------------- TextureBrush

namespace {

// The attributes, when given, adjust the image's colours as drawing the
// image would, before the brush takes its pixels.
std::shared_ptr<TextureBrush> texture_of(const std::shared_ptr<Image>& image, ed::WrapMode wrap,
                                         const std::optional<ed::RectangleF>& part,
                                         const std::shared_ptr<ImageAttributes>& attributes = nullptr) {
    // The steps are: find the raster behind the image, take its pixels, cut them to the rectangle
    // if there is one, then fill the brush. The brush object is made last, after everything that
    // can refuse the input.
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    // Pixels can only be read from a raster image; another kind of image makes the cast give null
    // and is refused as not supported.
    auto* raster = dynamic_cast<RasterImageModel*>(image.get());
    if (!raster) throw engine::NotSupportedException("Textures are made of raster images.");
    ed::TextureImage pixels = [&] {
        if (!attributes) return ed::texture_from_raster(raster->raster().pixels());
        // The attributes are applied to a converted RGBA raster and not to the image's own one, so
        // making a brush does not recolour the image it is made from.
        engine::Raster rgba = engine::imaging::convert(raster->raster().pixels(), engine::PixelFormat::rgba8());
        attributes->apply(rgba);
        return ed::texture_from_raster(rgba);
    }();
    // Without a rectangle the brush covers the whole image, measured in pixels from 0, 0.
    ed::RectangleF rect(0, 0, static_cast<float>(pixels.width), static_cast<float>(pixels.height));
    if (part) {
        // NaN and infinity have to be stopped here, because the edges are cast to int below and
        // such a cast is undefined for them.
        if (!std::isfinite(part->x()) || !std::isfinite(part->y()) || !std::isfinite(part->width()) ||
            !std::isfinite(part->height()))
            throw engine::ArgumentException("The texture's rectangle is not finite. (Parameter 'destinationRectangle')");
        // The edges in whole pixels, those beyond the image's just past them.
        const double left = std::floor(part->x()), top = std::floor(part->y());
        // The size is rounded up by itself and added to the rounded-down corner. With x 1.5 and
        // width 2.5 the edges are 1 and 1 + 3 = 4, so three columns are taken.
        const double right = left + std::ceil(part->width()), bottom = top + std::ceil(part->height());
        // Clamping happens in double, before the cast, so a huge coordinate cannot overflow int.
        // For an image 100 pixels wide the edges stay within -1 and 101: a rectangle from -5 to 3
        // becomes -1 to 3, and one from 200 to 300 becomes 101 to 101, which is a width of 0.
        const auto edge = [](double v, int size) { return static_cast<int>(std::clamp(v, -1.0, size + 1.0)); };
        const int x = edge(left, pixels.width), y = edge(top, pixels.height);
        pixels = ed::crop_texture(pixels, x, y, edge(right, pixels.width) - x, edge(bottom, pixels.height) - y);
        // The rectangle is kept as the caller gave it, fractions included, and get_ImageRectangle
        // returns that rather than the whole-pixel edges used for the cut.
        rect = *part;
    }
    auto b = std::make_shared<TextureBrush>();
    // Painting reads texture, whose pixels were taken above. The image and the attributes are kept
    // as the same shared objects the caller passed, for get_Image and get_ImageAttributes to
    // return.
    b->image = image;
    b->texture = std::move(pixels);
    b->rectangle = rect;
    b->wrap = wrap;
    b->attributes = attributes;
    return b;
}

// Lets the overloads with a whole-number rectangle share texture_of with the floating-point ones.
ed::RectangleF float_rect(const Rectangle& r) {
    return ed::RectangleF(r.value);
}

}  // namespace

// The fields image and attributes are shared pointers, so the clone refers to the same image and
// attributes objects as the original.
std::shared_ptr<Brush> TextureBrushModel::clone() const {
    return copy_of<TextureBrush>(*this);
}
std::unique_ptr<ed::PaintSource> TextureBrushModel::make_paint(const Affine& world) const {
    return std::make_unique<ed::TexturePaint>(texture, wrap, to_device(world));
}

// The defaults of the shorter overloads are set here and in those below: no wrap mode means Tile,
// no rectangle means the whole image.
std::shared_ptr<TextureBrush> TextureBrush::ctor_000_TextureBrush(const std::shared_ptr<Image>& image) {
    return texture_of(image, ed::WrapMode::Tile, std::nullopt);
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_001_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  WrapMode wrap_mode) {
    return texture_of(image, wrap_of(wrap_mode), std::nullopt);
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_002_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  WrapMode wrap_mode,
                                                                  const RectangleF& destination_rectangle) {
    return texture_of(image, wrap_of(wrap_mode), destination_rectangle.value);
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_003_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  WrapMode wrap_mode,
                                                                  const Rectangle& destination_rectangle) {
    return texture_of(image, wrap_of(wrap_mode), float_rect(destination_rectangle));
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_004_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  const RectangleF& destination_rectangle) {
    return texture_of(image, ed::WrapMode::Tile, destination_rectangle.value);
}
// A null image_attributes is accepted and means that the pixels are taken without adjustment, as
// in the overload without that parameter.
std::shared_ptr<TextureBrush> TextureBrush::ctor_005_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  const RectangleF& destination_rectangle,
                                                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    return texture_of(image, ed::WrapMode::Tile, destination_rectangle.value, image_attributes);
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_007_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  const Rectangle& destination_rectangle,
                                                                  const std::shared_ptr<ImageAttributes>& image_attributes) {
    return texture_of(image, ed::WrapMode::Tile, float_rect(destination_rectangle), image_attributes);
}
// Null when the brush was made without attributes. Changing the returned object does not recolour
// the brush, since the attributes were applied to the pixels when the brush was made.
std::shared_ptr<ImageAttributes> TextureBrush::get_ImageAttributes() {
    return attributes;
}
std::shared_ptr<TextureBrush> TextureBrush::ctor_006_TextureBrush(const std::shared_ptr<Image>& image,
                                                                  const Rectangle& destination_rectangle) {
    return texture_of(image, ed::WrapMode::Tile, float_rect(destination_rectangle));
}
std::shared_ptr<Image> TextureBrush::get_Image() {
    return image;
}
RectangleF TextureBrush::get_ImageRectangle() {
    return RectangleF(rectangle);
}

// ------------------------------------------------ LinearGradientBrushBase

ed::LinearGeometry LinearGradientBrushBaseModel::line() const {
    // A line given by two points takes precedence and is used as it was stored. Otherwise the line
    // is worked out on each call from rectangle, angle and angle_scalable, so changes to those
    // fields need no further update.
    if (points_line) return *points_line;
    return ed::linear_from_rectangle(rectangle.x(), rectangle.y(), rectangle.width(), rectangle.height(), angle,
                                     angle_scalable);
}

// Stores the line itself and also derives a rectangle and an angle from it, so that the getters
// have something to answer. Two equal points are refused because they give no direction.
void LinearGradientBrushBaseModel::set_points(ed::PointF p1, ed::PointF p2) {
    if (p1.x() == p2.x() && p1.y() == p2.y())
        throw engine::ArgumentException("The gradient's two points are the same.");
    points_line = ed::linear_from_points({p1.x(), p1.y()}, {p2.x(), p2.y()});
    // The smallest box around both points, whichever comes first: (10, 20) and (0, 0) give the
    // corner 0, 0 with width 10 and height 20. A level or upright line gives a box with one side
    // of 0.
    rectangle = ed::RectangleF(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::fabs(p2.x() - p1.x()),
                               std::fabs(p2.y() - p1.y()));
    // The direction from the first point to the second in degrees, between -180 and 180: (0, 0) to
    // (10, 10) gives 45, and the same points swapped give -135.
    angle = static_cast<float>(std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / M_PI);
}

// Switches the brush to a line derived from a rectangle. Dropping points_line is what makes line()
// look at the rectangle and the angle again. The negated comparisons refuse a NaN size together
// with zero and negative ones, before any field is changed.
void LinearGradientBrushBaseModel::set_rectangle(ed::RectangleF r, float a, bool scalable) {
    if (!(r.width() > 0) || !(r.height() > 0)) throw engine::ArgumentException("The gradient's rectangle is empty.");
    points_line.reset();
    rectangle = r;
    angle = a;
    angle_scalable = scalable;
}

RectangleF LinearGradientBrushBase::get_Rectangle() {
    return RectangleF(rectangle);
}
void LinearGradientBrushBase::set_Rectangle(const RectangleF& v) {
    // Keeps the present angle, which after set_points is the one derived from the two points, and
    // gives up the line those points had set.
    set_rectangle(v.value, angle, angle_scalable);
}
float LinearGradientBrushBase::get_Angle() {
    return angle;
}
// Goes through set_rectangle, so it also gives up a line set by two points and checks the held
// rectangle again. After the points (0, 0) and (10, 0) that rectangle has height 0, and the call
// raises ArgumentException.
void LinearGradientBrushBase::set_Angle(float v) {
    set_rectangle(rectangle, v, angle_scalable);
}
bool LinearGradientBrushBase::get_IsAngleScalable() {
    return angle_scalable;
}
void LinearGradientBrushBase::set_IsAngleScalable(bool v) {
    // Only the flag changes. While points_line holds a line, line() does not read the flag; it
    // takes effect once a rectangle or an angle is set.
    angle_scalable = v;
}
bool LinearGradientBrushBase::get_GammaCorrection() {
    return gamma_correction;
}
void LinearGradientBrushBase::set_GammaCorrection(bool v) {
    gamma_correction = v;
}

// ---------------------------------------------------- LinearGradientBrush

std::shared_ptr<Brush> LinearGradientBrushModel::clone() const {
    return copy_of<LinearGradientBrush>(*this);
}
std::unique_ptr<ed::PaintSource> LinearGradientBrushModel::make_paint(const Affine& world) const {
    // The ramp carries both optional falloffs as they stand. The setters of this brush clear one
    // when they fill the other, so they do not leave both set for the paint to choose between.
    ed::Ramp ramp;
    ramp.start = rgba_of(start);
    ramp.end = rgba_of(end);
    ramp.blend = blend;
    ramp.stops = stops;
    ramp.gamma_correct = gamma_correction;
    return std::make_unique<ed::LinearGradientPaint>(line(), ramp, wrap, to_device(world));
}

namespace {

// Interpolation colours: at least two, as many positions as colours,
// rising from 0 to 1.
ed::ColorStops stops_of(const std::shared_ptr<ColorBlend>& blend) {
    if (!blend) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto& colors = blend->colors;
    const auto& positions = blend->positions;
    // Checking the count first also guards the calls to front() and back() below, which need at
    // least one element; the size comparison after it extends this to positions.
    if (colors.size() < 2)
        throw engine::ArgumentException("Interpolation colours need at least two colours. (Parameter 'value')");
    if (colors.size() != positions.size())
        throw engine::ArgumentException("Interpolation colours need one position for each colour. (Parameter 'value')");
    if (positions.front() != 0.0f || positions.back() != 1.0f)
        throw engine::ArgumentException(
            "The positions of interpolation colours must start at 0 and end at 1. (Parameter 'value')");
    // Equal neighbours pass, so 0, 0.5, 0.5, 1 is accepted while 0, 0.6, 0.4, 1 is refused. The
    // negated comparison refuses NaN as well.
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (!(positions[i] >= positions[i - 1]))
            throw engine::ArgumentException("The positions of interpolation colours must rise. (Parameter 'value')");
    ed::ColorStops out;
    for (const ed::Color& c : colors) out.colors.push_back(rgba_of(c));
    out.positions = positions;
    return out;
}

// Does not return null: without stops the caller gets a ColorBlend as its constructor leaves it.
// With stops the result is a copy, so editing it has no effect until it is set on the brush again.
std::shared_ptr<ColorBlend> blend_of(const std::optional<ed::ColorStops>& stops) {
    auto out = std::make_shared<ColorBlend>();
    if (!stops) return out;
    // The colours are appended one by one, so whatever a new ColorBlend starts with has to go
    // first. The positions are replaced by assignment and need no clearing.
    out->colors.clear();
    for (const ed::Rgba& c : stops->colors) out->colors.push_back(color_of(c));
    out->positions = stops->positions;
    return out;
}

// A falloff: as many factors as positions, the positions rising from 0 to
// 1. Setting one clears interpolation colours, as the two take each
// other's place.
ed::BlendCurve curve_of(const std::shared_ptr<Blend>& blend) {
    if (!blend) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto& f = blend->factors;
    const auto& p = blend->positions;
    // Refusing empty factors here, with the sizes known to be equal, makes front() and back()
    // valid below.
    if (f.size() != p.size() || f.empty())
        throw engine::ArgumentException("A blend needs one position for each factor. (Parameter 'value')");
    // A single factor may stand at any position, so one factor 0.5 at position 0.3 is accepted.
    // From two factors on, the ends must be exactly 0 and 1.
    if (f.size() > 1 && (p.front() != 0.0f || p.back() != 1.0f))
        throw engine::ArgumentException("The positions of a blend must start at 0 and end at 1. (Parameter 'value')");
    for (std::size_t i = 1; i < p.size(); ++i)
        if (!(p[i] >= p[i - 1]))
            throw engine::ArgumentException("The positions of a blend must rise. (Parameter 'value')");
    return ed::BlendCurve{f, p};
}

// Like blend_of, answers with a new object in every case: a default Blend without a curve,
// otherwise a copy of the factors and positions.
std::shared_ptr<Blend> blend_object(const std::optional<ed::BlendCurve>& curve) {
    auto out = std::make_shared<Blend>();
    if (curve) {
        out->factors = curve->factors;
        out->positions = curve->positions;
    }
    return out;
}

// For the multicolour brushes, whose stops are their only source of colour. Missing colours are
// reported when the brush is asked for its paint and not when it is made. The reference points
// into the brush's own field, so callers copy from it straight away.
const ed::ColorStops& required_stops(const std::optional<ed::ColorStops>& stops) {
    if (!stops) throw engine::InvalidOperationException("The brush has no interpolation colours to paint with.");
    return *stops;
}

}  // namespace

std::shared_ptr<ColorBlend> LinearGradientBrush::get_InterpolationColors() {
    return blend_of(stops);
}
void LinearGradientBrush::set_InterpolationColors(const std::shared_ptr<ColorBlend>& v) {
    // Checking and converting come first: if stops_of throws, neither stops nor blend has been
    // touched. The other setters that swap the two follow the same order.
    stops = stops_of(v);
    blend.reset();
}
std::shared_ptr<Blend> LinearGradientBrush::get_Blend() {
    return blend_object(blend);
}
void LinearGradientBrush::set_Blend(const std::shared_ptr<Blend>& v) {
    blend = curve_of(v);
    stops.reset();
}

std::shared_ptr<Brush> LinearMulticolorGradientBrushModel::clone() const {
    return copy_of<LinearMulticolorGradientBrush>(*this);
}
std::unique_ptr<ed::PaintSource> LinearMulticolorGradientBrushModel::make_paint(const Affine& world) const {
    // Start, end and blend of the ramp stay at their defaults, as this brush has no such fields to
    // fill them from; the colours come from the stops.
    ed::Ramp ramp;
    ramp.stops = required_stops(stops);
    ramp.gamma_correct = gamma_correction;
    return std::make_unique<ed::LinearGradientPaint>(line(), ramp, wrap, to_device(world));
}
std::shared_ptr<ColorBlend> LinearMulticolorGradientBrush::get_InterpolationColors() {
    return blend_of(stops);
}
void LinearMulticolorGradientBrush::set_InterpolationColors(const std::shared_ptr<ColorBlend>& v) {
    // No blend has to be cleared here, unlike in LinearGradientBrush.
    stops = stops_of(v);
}

namespace {

// The first step of the constructors that take two colours. The brush has no line of the caller's
// yet, so each of them goes on to call set_points or set_rectangle.
std::shared_ptr<LinearGradientBrush> linear_with(const Color& c1, const Color& c2) {
    auto b = std::make_shared<LinearGradientBrush>();
    b->start = c1.value;
    b->end = c2.value;
    return b;
}

}  // namespace

std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_000_LinearGradientBrush() {
    return std::make_shared<LinearGradientBrush>();
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_001_LinearGradientBrush(const Point& point1,
                                                                                       const Point& point2,
                                                                                       const Color& color1,
                                                                                       const Color& color2) {
    auto b = linear_with(color1, color2);
    // Whole-number points are converted to floating point first, so both point overloads end in
    // the same set_points.
    b->set_points(ed::PointF(point1.value), ed::PointF(point2.value));
    return b;
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_002_LinearGradientBrush(const PointF& point1,
                                                                                       const PointF& point2,
                                                                                       const Color& color1,
                                                                                       const Color& color2) {
    auto b = linear_with(color1, color2);
    b->set_points(point1.value, point2.value);
    return b;
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_003_LinearGradientBrush(const Rectangle& rect,
                                                                                       const Color& color1,
                                                                                       const Color& color2,
                                                                                       float angle) {
    // The rectangle overloads all end in ctor_006, which holds the one call to set_rectangle;
    // those without the last parameter pass false, an angle that does not scale.
    return ctor_006_LinearGradientBrush(RectangleF(ed::RectangleF(rect.value)), color1, color2, angle, false);
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_004_LinearGradientBrush(const RectangleF& rect,
                                                                                       const Color& color1,
                                                                                       const Color& color2,
                                                                                       float angle) {
    return ctor_006_LinearGradientBrush(rect, color1, color2, angle, false);
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_005_LinearGradientBrush(const Rectangle& rect,
                                                                                       const Color& color1,
                                                                                       const Color& color2, float angle,
                                                                                       bool is_angle_scalable) {
    return ctor_006_LinearGradientBrush(RectangleF(ed::RectangleF(rect.value)), color1, color2, angle,
                                        is_angle_scalable);
}
std::shared_ptr<LinearGradientBrush> LinearGradientBrush::ctor_006_LinearGradientBrush(const RectangleF& rect,
                                                                                       const Color& color1,
                                                                                       const Color& color2, float angle,
                                                                                       bool is_angle_scalable) {
    auto b = linear_with(color1, color2);
    b->set_rectangle(rect.value, angle, is_angle_scalable);
    return b;
}
void LinearGradientBrush::call_000_SetSigmaBellShape(float focus) {
    // The short forms of the shaping methods use a scale of 1, the largest that check_unit lets
    // through.
    call_001_SetSigmaBellShape(focus, 1.0f);
}
void LinearGradientBrush::call_001_SetSigmaBellShape(float focus, float scale) {
    blend = blend_shape(focus, scale, true);
    // A shape is a blend like any other, so it takes the place of interpolation colours just as
    // set_Blend does.
    stops.reset();
}
void LinearGradientBrush::call_000_SetBlendTriangularShape(float focus) {
    call_001_SetBlendTriangularShape(focus, 1.0f);
}
void LinearGradientBrush::call_001_SetBlendTriangularShape(float focus, float scale) {
    blend = blend_shape(focus, scale, false);
    stops.reset();
}
// Builds a new array of exactly two colours, start then end. Writing into it leaves the brush as
// it is.
std::shared_ptr<Array<Color>> LinearGradientBrush::get_LinearColors() {
    return std::make_shared<Array<Color>>(std::vector<Color>{Color(start), Color(end)});
}
void LinearGradientBrush::set_LinearColors(const std::shared_ptr<Array<Color>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Fewer than two colours are refused, but more are accepted and the rest ignored: from red,
    // green and blue the brush keeps red as start and green as end.
    if (v->items.size() < 2) throw engine::ArgumentException("Linear colours need two colours.");
    start = v->items[0].value;
    end = v->items[1].value;
}
Color LinearGradientBrush::get_StartColor() {
    return Color(start);
}
void LinearGradientBrush::set_StartColor(const Color& v) {
    start = v.value;
}
Color LinearGradientBrush::get_EndColor() {
    return Color(end);
}
void LinearGradientBrush::set_EndColor(const Color& v) {
    end = v.value;
}

// ------------------------------------------ LinearMulticolorGradientBrush

std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_000_LinearMulticolorGradientBrush() {
    // No colours are taken by this or the other constructors of the class; they are supplied
    // afterwards through set_InterpolationColors.
    return std::make_shared<LinearMulticolorGradientBrush>();
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_001_LinearMulticolorGradientBrush(
    const Point& point1, const Point& point2) {
    auto b = std::make_shared<LinearMulticolorGradientBrush>();
    b->set_points(ed::PointF(point1.value), ed::PointF(point2.value));
    return b;
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_002_LinearMulticolorGradientBrush(
    const PointF& point1, const PointF& point2) {
    auto b = std::make_shared<LinearMulticolorGradientBrush>();
    b->set_points(point1.value, point2.value);
    return b;
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_003_LinearMulticolorGradientBrush(
    const Rectangle& rect, float angle) {
    // Follows the pattern of LinearGradientBrush: the rectangle forms lead to ctor_006, with an
    // angle that does not scale unless the caller asks for it.
    return ctor_006_LinearMulticolorGradientBrush(RectangleF(ed::RectangleF(rect.value)), angle, false);
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_004_LinearMulticolorGradientBrush(
    const RectangleF& rect, float angle) {
    return ctor_006_LinearMulticolorGradientBrush(rect, angle, false);
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_005_LinearMulticolorGradientBrush(
    const Rectangle& rect, float angle, bool is_angle_scalable) {
    return ctor_006_LinearMulticolorGradientBrush(RectangleF(ed::RectangleF(rect.value)), angle, is_angle_scalable);
}
std::shared_ptr<LinearMulticolorGradientBrush> LinearMulticolorGradientBrush::ctor_006_LinearMulticolorGradientBrush(
    const RectangleF& rect, float angle, bool is_angle_scalable) {
    auto b = std::make_shared<LinearMulticolorGradientBrush>();
    b->set_rectangle(rect.value, angle, is_angle_scalable);
    return b;
}

// -------------------------------------------------- PathGradientBrushBase

void PathGradientBrushBaseModel::set_boundary(std::vector<Vec2> points) {
    // Two points are the least accepted. The check comes before any change, so a refused list
    // leaves centre, outline and boundary alone.
    if (points.size() < 2) throw engine::ArgumentException("A path gradient needs at least two points.");
    // The centroid replaces any centre set before, so a caller's own centre has to be set after
    // the boundary.
    center = ed::polygon_centroid(points);
    outline = ed::Path{};
    outline.add_polygon(points);
    // The move has to be last: the centroid and the outline are both computed from points, which
    // is given up here.
    boundary = std::move(points);
}

// For a brush made from a GraphicsPath these are the points of the flattened outline, not the
// path's own control points. The array is new on each call.
std::shared_ptr<Array<PointF>> PathGradientBrushBase::get_PathPoints() {
    std::vector<PointF> out;
    for (const Vec2& p : boundary) out.push_back(point_f(p));
    return std::make_shared<Array<PointF>>(std::move(out));
}
// A new path each time: changing it leaves the brush as it is.
std::shared_ptr<GraphicsPath> PathGradientBrushBase::get_GraphicsPath() {
    auto p = std::make_shared<GraphicsPath>();
    p->path = outline;
    return p;
}
PointF PathGradientBrushBase::get_CenterPoint() {
    return point_f(center);
}
void PathGradientBrushBase::set_CenterPoint(const PointF& v) {
    // Overrides the centroid that set_boundary worked out; boundary and outline stay as they are.
    center = {v.value.x(), v.value.y()};
}
PointF PathGradientBrushBase::get_FocusScales() {
    // A point serves as a pair of numbers here: its x is the scale across and its y the scale
    // down, not a position.
    return PointF(ed::PointF(focus_x, focus_y));
}
void PathGradientBrushBase::set_FocusScales(const PointF& v) {
    focus_x = v.value.x();
    focus_y = v.value.y();
}

// ------------------------------------------------------ PathGradientBrush

std::shared_ptr<Brush> PathGradientBrushModel::clone() const {
    return copy_of<PathGradientBrush>(*this);
}
std::unique_ptr<ed::PaintSource> PathGradientBrushModel::make_paint(const Affine& world) const {
    ed::PathGradient g;
    g.boundary = boundary;
    g.center = center;
    g.center_color = rgba_of(center_color);
    // The list may be shorter than the boundary, since set_SurroundColors accepts fewer colours
    // than points; it is passed on at the length it has.
    for (const ed::Color& c : surround) g.surround.push_back(rgba_of(c));
    g.focus_x = focus_x;
    g.focus_y = focus_y;
    g.blend = blend;
    g.stops = stops;
    return std::make_unique<ed::PathGradientPaint>(std::move(g), wrap, to_device(world));
}
std::shared_ptr<ColorBlend> PathGradientBrush::get_InterpolationColors() {
    return blend_of(stops);
}
void PathGradientBrush::set_InterpolationColors(const std::shared_ptr<ColorBlend>& v) {
    // Keeps the same rule as the linear brush: a valid set of colours replaces the blend, and an
    // invalid one changes nothing.
    stops = stops_of(v);
    blend.reset();
}
std::shared_ptr<Blend> PathGradientBrush::get_Blend() {
    return blend_object(blend);
}
void PathGradientBrush::set_Blend(const std::shared_ptr<Blend>& v) {
    blend = curve_of(v);
    stops.reset();
}

std::shared_ptr<Brush> PathMulticolorGradientBrushModel::clone() const {
    return copy_of<PathMulticolorGradientBrush>(*this);
}
std::unique_ptr<ed::PaintSource> PathMulticolorGradientBrushModel::make_paint(const Affine& world) const {
    ed::PathGradient g;
    g.boundary = boundary;
    g.center = center;
    g.focus_x = focus_x;
    g.focus_y = focus_y;
    // Throws when no colours were set, before a paint is made. The centre and surround colours of
    // g stay at their defaults, because this brush takes its colours from the stops.
    g.stops = required_stops(stops);
    return std::make_unique<ed::PathGradientPaint>(std::move(g), wrap, to_device(world));
}
std::shared_ptr<ColorBlend> PathMulticolorGradientBrush::get_InterpolationColors() {
    return blend_of(stops);
}
void PathMulticolorGradientBrush::set_InterpolationColors(const std::shared_ptr<ColorBlend>& v) {
    stops = stops_of(v);
}
namespace {

// The boundary of a path brush: the path's outline flattened, its figures
// one after the other.
template <class B>
std::shared_ptr<B> path_brush_of(const std::shared_ptr<GraphicsPath>& path) {
    const ed::Path outline = required_path(path, "path").geometry();
    std::vector<Vec2> points;
    // The points of all figures go into one list, so the boundary no longer shows where a figure
    // ended. A path that yields fewer than two points is refused by set_boundary.
    for (const auto& line : outline.flatten(0.25)) points.insert(points.end(), line.points.begin(), line.points.end());
    auto b = std::make_shared<B>();
    b->set_boundary(std::move(points));
    // Must follow set_boundary, which has just set outline to a polygon of the flattened points.
    // Putting the path's own geometry back lets get_GraphicsPath return the original figures and
    // curves.
    b->outline = outline;
    b->wrap = ed::WrapMode::Clamp;
    return b;
}

}  // namespace

std::shared_ptr<PathGradientBrush> PathGradientBrush::ctor_004_PathGradientBrush(
    const std::shared_ptr<GraphicsPath>& path) {
    return path_brush_of<PathGradientBrush>(path);
}
std::shared_ptr<PathMulticolorGradientBrush> PathMulticolorGradientBrush::ctor_004_PathMulticolorGradientBrush(
    const std::shared_ptr<GraphicsPath>& path) {
    return path_brush_of<PathMulticolorGradientBrush>(path);
}

namespace {

// Shared by the constructors that take points, for Point and PointF. Null and too short arrays are
// refused inside, by points_of and set_boundary, so no half-made brush gets out.
template <class P>
std::shared_ptr<PathGradientBrush> path_brush(const std::shared_ptr<Array<P>>& points, ed::WrapMode wrap) {
    auto b = std::make_shared<PathGradientBrush>();
    b->set_boundary(points_of(points));
    b->wrap = wrap;
    return b;
}

// The same steps as path_brush for the multicolour class, whose colours still have to be set
// before it can paint.
template <class P>
std::shared_ptr<PathMulticolorGradientBrush> multicolor_path_brush(const std::shared_ptr<Array<P>>& points,
                                                                   ed::WrapMode wrap) {
    auto b = std::make_shared<PathMulticolorGradientBrush>();
    b->set_boundary(points_of(points));
    b->wrap = wrap;
    return b;
}

}  // namespace

// A path gradient paints nothing past its boundary unless asked to tile.
std::shared_ptr<PathGradientBrush> PathGradientBrush::ctor_000_PathGradientBrush(
    const std::shared_ptr<Array<PointF>>& points) {
    return path_brush(points, ed::WrapMode::Clamp);
}
std::shared_ptr<PathGradientBrush> PathGradientBrush::ctor_001_PathGradientBrush(
    const std::shared_ptr<Array<PointF>>& points, WrapMode wrap_mode) {
    // The wrap mode is converted while the arguments are evaluated, so an undefined mode is
    // reported before anything wrong with the points.
    return path_brush(points, wrap_of(wrap_mode));
}
std::shared_ptr<PathGradientBrush> PathGradientBrush::ctor_002_PathGradientBrush(
    const std::shared_ptr<Array<Point>>& points) {
    return path_brush(points, ed::WrapMode::Clamp);
}
std::shared_ptr<PathGradientBrush> PathGradientBrush::ctor_003_PathGradientBrush(
    const std::shared_ptr<Array<Point>>& points, WrapMode wrap_mode) {
    return path_brush(points, wrap_of(wrap_mode));
}
void PathGradientBrush::call_000_SetSigmaBellShape(float focus) {
    call_001_SetSigmaBellShape(focus, 1.0f);
}
void PathGradientBrush::call_001_SetSigmaBellShape(float focus, float scale) {
    // Fills blend from the checked focus and scale; the reset after it keeps interpolation colours
    // from staying beside the new shape.
    blend = blend_shape(focus, scale, true);
    stops.reset();
}
void PathGradientBrush::call_000_SetBlendTriangularShape(float focus) {
    call_001_SetBlendTriangularShape(focus, 1.0f);
}
void PathGradientBrush::call_001_SetBlendTriangularShape(float focus, float scale) {
    blend = blend_shape(focus, scale, false);
    stops.reset();
}
Color PathGradientBrush::get_CenterColor() {
    return Color(center_color);
}
void PathGradientBrush::set_CenterColor(const Color& v) {
    center_color = v.value;
}
// Returns a new array with as many colours as were set, which can be fewer than the boundary has
// points.
std::shared_ptr<Array<Color>> PathGradientBrush::get_SurroundColors() {
    std::vector<Color> out;
    for (const ed::Color& c : surround) out.push_back(Color(c));
    return std::make_shared<Array<Color>>(std::move(out));
}
void PathGradientBrush::set_SurroundColors(const std::shared_ptr<Array<Color>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // A brush with a three-point boundary takes one, two or three colours and refuses none or
    // four. For a brush made from a path the limit is the number of flattened points. The old
    // colours are cleared only after this check.
    if (v->items.empty() || v->items.size() > boundary.size())
        throw engine::ArgumentException("There must be between one surround colour and one for each point.");
    surround.clear();
    for (const Color& c : v->items) surround.push_back(c.value);
}

std::shared_ptr<PathMulticolorGradientBrush> PathMulticolorGradientBrush::ctor_000_PathMulticolorGradientBrush(
    const std::shared_ptr<Array<PointF>>& points) {
    // Clamp is the default for the multicolour class too, so the two kinds of path brush behave
    // alike when no wrap mode is given.
    return multicolor_path_brush(points, ed::WrapMode::Clamp);
}
std::shared_ptr<PathMulticolorGradientBrush> PathMulticolorGradientBrush::ctor_001_PathMulticolorGradientBrush(
    const std::shared_ptr<Array<PointF>>& points, WrapMode wrap_mode) {
    return multicolor_path_brush(points, wrap_of(wrap_mode));
}
std::shared_ptr<PathMulticolorGradientBrush> PathMulticolorGradientBrush::ctor_002_PathMulticolorGradientBrush(
    const std::shared_ptr<Array<Point>>& points) {
    return multicolor_path_brush(points, ed::WrapMode::Clamp);
}
std::shared_ptr<PathMulticolorGradientBrush> PathMulticolorGradientBrush::ctor_003_PathMulticolorGradientBrush(
    const std::shared_ptr<Array<Point>>& points, WrapMode wrap_mode) {
    // Whole-number points go through the same template as floating-point ones; points_of widens
    // both to double.
    return multicolor_path_brush(points, wrap_of(wrap_mode));
}

}  // namespace vemora::interop::api::brushes

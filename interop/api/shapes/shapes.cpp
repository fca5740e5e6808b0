/*
 * Implements the shape and segment classes as calls on an engine geometry held in each shape.
 * Constructors build that geometry, mostly through projected or ordered; Transform and the
 * geometry setters change it in place, and the getters compute from it on request. Outlines come
 * from the virtual path(), which feeds segments_of for the segment arrays and path_bounds for the
 * Bounds of shapes other than text. Text lays its glyphs out in a frame of fixed size, then maps
 * that frame onto the current corners. Coordinates are narrowed to float on their way out.
 */
#include "api/drawing/graphics.hpp"
#include "api/drawing/matrix.hpp"
#include "api/drawing/pen.hpp"
#include "api/geometry/font.hpp"
#include "api/geometry/string_format.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/geometry/font_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/string_format_model.hpp"
#include "gen/interop/shapes/shapes/arc_shape_model.hpp"
#include "gen/interop/shapes/shapes/bezier_shape_model.hpp"
#include "gen/interop/shapes/shapes/curve_shape_model.hpp"
#include "gen/interop/shapes/shapes/ellipse_shape_model.hpp"
#include "gen/interop/shapes/shapes/pie_shape_model.hpp"
#include "gen/interop/shapes/shapes/polygon_shape_model.hpp"
#include "gen/interop/shapes/shapes/rectangle_projected_shape_model.hpp"
#include "gen/interop/shapes/shapes/rectangle_shape_model.hpp"
#include "gen/interop/shapes/shapes/text_shape_model.hpp"
#include "gen/interop/shapesegments/shapesegments/bezier_segment_model.hpp"
#include "gen/interop/shapesegments/shapesegments/line_segment_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/drawing/text_shaper.hpp"
#include "vemora/interop/text.hpp"

namespace vemora::interop::api {

// The segments of an outline as the segment classes.
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> segments_of(const engine::drawing::Path& path) {
    namespace ed = engine::drawing;
    using ed::Vec2;
    std::vector<std::shared_ptr<ShapeSegment>> out;
    // Engine points are wider than the float points handed out, so each coordinate is rounded to a
    // float here: 16777217 comes out as 16777216.
    const auto to = [](Vec2 p) { return ed::PointF(static_cast<float>(p.x), static_cast<float>(p.y)); };
    for (const ed::ShapeSegmentGeometry& s : ed::path_segments(path)) {
        // A cubic has two control points and becomes a BezierSegment; any other piece is described
        // by its two ends alone. The results are fresh objects, so a later change to the shape
        // does not reach segments already handed out.
        if (s.cubic) {
            auto b = std::make_shared<shapesegments::BezierSegment>();
            b->start = to(s.start);
            b->control1 = to(s.control1);
            b->control2 = to(s.control2);
            b->end = to(s.end);
            out.push_back(b);
        } else {
            auto l = std::make_shared<shapesegments::LineSegment>();
            l->start = to(s.start);
            l->end = to(s.end);
            out.push_back(l);
        }
    }
    return std::make_shared<Array<std::shared_ptr<ShapeSegment>>>(std::move(out));
}

namespace {

// Every segment is a line or a curve, and a curve keeps its end points as
// a line does: a wrapper of the base class reads them there.
const shapesegments::LineSegmentModel& ends_of(const ShapeSegment& segment) {
    // The segment is known only by its base class here, so the cast checks at run time that it has
    // the start and end fields. A failed cast gives null, which must become the exception below
    // before anything is dereferenced.
    auto* line = dynamic_cast<const shapesegments::LineSegmentModel*>(&segment);
    if (!line) throw engine::InvalidOperationException("The segment has no end points.");
    return *line;
}

}  // namespace

// Serves callers that hold a segment as the base class; LineSegment's own getter reads its field
// directly.
PointF ShapeSegment::get_StartPoint() {
    return PointF(ends_of(*this).start);
}
PointF ShapeSegment::get_EndPoint() {
    return PointF(ends_of(*this).end);
}

}  // namespace vemora::interop::api

namespace vemora::interop::api::shapes {

namespace {

namespace ed = engine::drawing;
using ed::Vec2;

PointF point_f(Vec2 p) {
    return PointF(ed::PointF(static_cast<float>(p.x), static_cast<float>(p.y)));
}

// The four values are narrowed one by one, so x plus width computed in float can differ slightly
// from the right edge the engine found.
RectangleF rect_f(const ed::BoundsF& b) {
    return RectangleF(ed::RectangleF(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                                     static_cast<float>(b.height)));
}

// Copies the coordinates, so the shape does not follow later edits of the caller's array. Null
// throws, while an empty array is accepted and gives an empty list.
std::vector<Vec2> points_of(const std::shared_ptr<Array<PointF>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'points')");
    std::vector<Vec2> out;
    for (const PointF& p : points->items) out.push_back({p.value.x(), p.value.y()});
    return out;
}

// Builds a new array on each call. Changing an entry of it leaves the shape as it was; the array
// has to go back through set_Points to take effect.
std::shared_ptr<Array<PointF>> point_array(const std::vector<Vec2>& points) {
    std::vector<PointF> out;
    for (const Vec2& p : points) out.push_back(point_f(p));
    return std::make_shared<Array<PointF>>(std::move(out));
}

// Returns the matrix by value. In the Transform methods a null argument throws while the inner
// call's argument is evaluated, so geometry.transform has not started and the shape is unchanged.
ed::Affine matrix_of(const std::shared_ptr<Matrix>& transform) {
    if (!transform) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'transform')");
    return *transform->object;
}

// Assigning the result of of_rectangle replaces the whole geometry, angles and closed flag
// included. Callers with such values must set them on the returned shape afterwards, as the pie
// and arc constructors do.
template <class S>
std::shared_ptr<S> projected(ed::ProjectedKind kind, const ed::RectangleF& r) {
    auto s = std::make_shared<S>();
    s->geometry = ed::ProjectedShape::of_rectangle(kind, r.x(), r.y(), r.width(), r.height());
    return s;
}

// Makes a shape whose kind says how its points are read. If points_of throws, the shared pointer
// releases the half-filled shape and the caller receives nothing.
template <class S>
std::shared_ptr<S> ordered(ed::OrderedKind kind, const std::shared_ptr<Array<PointF>>& points, bool closed) {
    auto s = std::make_shared<S>();
    s->geometry.kind = kind;
    s->geometry.points = points_of(points);
    s->geometry.closed = closed;
    return s;
}

// The rectangle behind the default constructors of rectangle, ellipse, pie and arc: at the origin,
// with no size.
const ed::RectangleF kEmpty(0, 0, 0, 0);

}  // namespace

// ------------------------------------------------ RectangleProjectedShape

RectangleF RectangleProjectedShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    // A null pen stands for the overload without one, so both overloads run through the same code.
    return bounds_through(matrix, nullptr);
}
RectangleF RectangleProjectedShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix,
                                                       const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
void RectangleProjectedShape::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    geometry.transform(matrix_of(transform));
}
PointF RectangleProjectedShape::get_LeftTop() {
    return point_f(geometry.left_top);
}
PointF RectangleProjectedShape::get_RightTop() {
    return point_f(geometry.right_top);
}
PointF RectangleProjectedShape::get_LeftBottom() {
    return point_f(geometry.left_bottom);
}
PointF RectangleProjectedShape::get_RightBottom() {
    return point_f(geometry.right_bottom);
}
PointF RectangleProjectedShape::get_Center() {
    return point_f(geometry.center());
}
RectangleF RectangleProjectedShape::get_Bounds() {
    // Measured from the outline that path() returns, not from the four corners, so the kind of
    // shape and, for a pie or an arc, its angles can affect the result.
    return rect_f(ed::path_bounds(path(), ed::Affine{}));
}
double RectangleProjectedShape::get_RectangleWidth() {
    return geometry.rectangle_width();
}
double RectangleProjectedShape::get_RectangleHeight() {
    return geometry.rectangle_height();
}
bool RectangleProjectedShape::get_HasSegments() {
    // Builds the whole outline just to see whether it is empty; PolygonShape answers the same
    // question from its point count.
    return !path().empty();
}

// ------------------------------------------------- rectangle, ellipse, pie

std::shared_ptr<RectangleShape> RectangleShape::ctor_000_RectangleShape() {
    return projected<RectangleShape>(ed::ProjectedKind::Rectangle, kEmpty);
}
std::shared_ptr<RectangleShape> RectangleShape::ctor_001_RectangleShape(const RectangleF& rectangle) {
    return projected<RectangleShape>(ed::ProjectedKind::Rectangle, rectangle.value);
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> RectangleShape::get_Segments() {
    return segments_of(path());
}

std::shared_ptr<EllipseShape> EllipseShape::ctor_000_EllipseShape() {
    return projected<EllipseShape>(ed::ProjectedKind::Ellipse, kEmpty);
}
std::shared_ptr<EllipseShape> EllipseShape::ctor_001_EllipseShape(const RectangleF& rectangle) {
    return projected<EllipseShape>(ed::ProjectedKind::Ellipse, rectangle.value);
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> EllipseShape::get_Segments() {
    return segments_of(path());
}

std::shared_ptr<PieShape> PieShape::ctor_000_PieShape() {
    return projected<PieShape>(ed::ProjectedKind::Pie, kEmpty);
}
std::shared_ptr<PieShape> PieShape::ctor_001_PieShape(const RectangleF& rectangle, float start_angle,
                                                      float sweep_angle) {
    auto s = projected<PieShape>(ed::ProjectedKind::Pie, rectangle.value);
    s->geometry.start_angle = start_angle;
    s->geometry.sweep_angle = sweep_angle;
    return s;
}
float PieShape::get_StartAngle() {
    // An angle given through this class came in as a float, so narrowing the stored value gives
    // the same number back.
    return static_cast<float>(geometry.start_angle);
}
void PieShape::set_StartAngle(float v) {
    // Stored as given, with no range check or wrapping at this point: 450 is kept as 450, not as
    // 90.
    geometry.start_angle = v;
}
float PieShape::get_SweepAngle() {
    return static_cast<float>(geometry.sweep_angle);
}
void PieShape::set_SweepAngle(float v) {
    geometry.sweep_angle = v;
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> PieShape::get_Segments() {
    return segments_of(path());
}

// ----------------------------------------------------------------- arc

std::shared_ptr<ArcShape> ArcShape::ctor_000_ArcShape() {
    return projected<ArcShape>(ed::ProjectedKind::Arc, kEmpty);
}
std::shared_ptr<ArcShape> ArcShape::ctor_001_ArcShape(const RectangleF& rectangle, float start_angle,
                                                      float sweep_angle) {
    // An arc made without the flag is open.
    return ctor_002_ArcShape(rectangle, start_angle, sweep_angle, false);
}
std::shared_ptr<ArcShape> ArcShape::ctor_002_ArcShape(const RectangleF& rectangle, float start_angle, float sweep_angle,
                                                      bool is_closed) {
    auto s = projected<ArcShape>(ed::ProjectedKind::Arc, rectangle.value);
    s->geometry.start_angle = start_angle;
    s->geometry.sweep_angle = sweep_angle;
    s->geometry.closed = is_closed;
    return s;
}
RectangleF ArcShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF ArcShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
void ArcShape::call_000_Reverse() {
    // Flips a flag and leaves corners and angles alone, so a second call restores the earlier
    // direction.
    geometry.reversed = !geometry.reversed;
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> ArcShape::get_Segments() {
    return segments_of(path());
}
PointF ArcShape::get_StartPoint() {
    return point_f(geometry.start_point());
}
PointF ArcShape::get_EndPoint() {
    return point_f(geometry.end_point());
}
bool ArcShape::get_IsClosed() {
    return geometry.closed;
}
void ArcShape::set_IsClosed(bool v) {
    geometry.closed = v;
}

// ----------------------------------------------------------------- text

// The text laid out in the rectangle's own frame, then carried onto the
// parallelogram that transforms made of it. Shape units are pixels at 96
// dpi, so a 12-point font has an em of 16 units. The outline is not cut at
// the rectangle: clipping belongs to drawing, not to the shape.
engine::drawing::Path TextShapeModel::path() const {
    // This test comes before the font is asked for, so a shape from the default constructor, which
    // has neither text nor font, simply has an empty outline.
    if (!text || text->empty()) return {};
    const ed::Font& f = required_font(font);
    // The frame keeps its size from construction, while the corners read below hold what
    // transforms made of them. The quotient of the two is the scale applied at the end.
    const double w = frame_width, h = frame_height;
    engine::drawing::text::StringLayout layout =
        engine::drawing::text::StringLayout::of(format ? format->object.get() : nullptr);
    layout.box = true;
    layout.width = w, layout.height = h;
    // A size in World units is taken as shape units directly, so a World font of size 20 has an em
    // of 20. Other units are converted at 96 dpi.
    const double em = f.unit() == ed::GraphicsUnit::World ? f.size() : em_pixels(f, 96);
    // The text is held as UTF-8 and the outline function is given UTF-16, hence the conversion.
    ed::Path out = engine::drawing::text::string_outline(utf8_to_utf16(*text), f.name(), f.style(), em, layout).path;
    const Vec2 lt = geometry.left_top, rt = geometry.right_top, lb = geometry.left_bottom;
    // Used as it stands when the frame has no area: dividing by a zero width or height would give
    // infinities or NaN, so the outline is only moved to the left top corner.
    ed::Affine place = ed::Affine::translation(lt.x, lt.y);
    // The two edges leaving the left top corner, divided by the frame size, are the images of one
    // unit along x and along y. For a frame of 100 by 50 whose corners are now (10, 20), (210, 20)
    // and (10, 70) this gives {2, 0, 0, 1, 10, 20}, and the frame point (50, 25) lands on (110,
    // 45). The right bottom corner is not needed, since three corners fix an affine map.
    if (w > 0 && h > 0)
        place = {(rt.x - lt.x) / w, (rt.y - lt.y) / w, (lb.x - lt.x) / h, (lb.y - lt.y) / h, lt.x, lt.y};
    out.transform(place);
    return out;
}
RectangleF TextShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF TextShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> TextShape::get_Segments() {
    return segments_of(path());
}
bool TextShape::get_HasSegments() {
    // Lays the text out to find the answer, so it speaks of glyph outlines and not of the
    // rectangle: empty text gives false even when the rectangle has a size.
    return !path().empty();
}

std::shared_ptr<TextShape> TextShape::ctor_000_TextShape() {
    auto s = std::make_shared<TextShape>();
    s->geometry = ed::ProjectedShape::of_rectangle(ed::ProjectedKind::Rectangle, 0, 0, 0, 0);
    return s;
}
std::shared_ptr<TextShape> TextShape::ctor_001_TextShape(const String& text, const RectangleF& rectangle,
                                                         const std::shared_ptr<Font>& font,
                                                         const std::shared_ptr<StringFormat>& string_format) {
    // Nothing is laid out yet. path() does that on each call, so a later change of text, font or
    // format shows in the next outline. The font and format objects are shared with the caller,
    // not cloned.
    auto s = std::make_shared<TextShape>();
    const ed::RectangleF& r = rectangle.value;
    s->geometry = ed::ProjectedShape::of_rectangle(ed::ProjectedKind::Rectangle, r.x(), r.y(), r.width(), r.height());
    s->text = text;
    s->font = font;
    s->format = string_format;
    // Recorded once, beside the geometry, because the corners alone no longer tell the original
    // size after a transform.
    s->frame_width = r.width();
    s->frame_height = r.height();
    return s;
}
void TextShape::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    // Moves the corners and leaves the frame size alone. After a 100 wide rectangle is scaled by 2
    // the frame is still 100 wide while its top edge is 200 long, so path() stretches the glyphs
    // by 2 instead of breaking lines anew at the new width.
    geometry.transform(matrix_of(transform));
}
String TextShape::get_Text() {
    return text;
}
void TextShape::set_Text(const String& v) {
    text = v;
}
std::shared_ptr<Font> TextShape::get_Font() {
    return font;
}
void TextShape::set_Font(const std::shared_ptr<Font>& v) {
    font = v;
}
std::shared_ptr<StringFormat> TextShape::get_TextFormat() {
    return format;
}
void TextShape::set_TextFormat(const std::shared_ptr<StringFormat>& v) {
    format = v;
}
// The layout rectangle's centre and bounds: where the text is laid out.
PointF TextShape::get_Center() {
    return point_f(geometry.center());
}
RectangleF TextShapeModel::own_bounds() {
    // Works on a copy, so setting the kind leaves the shape itself alone. The text plays no part:
    // glyphs running past the rectangle do not widen the result, and a shape with null text still
    // has bounds.
    ed::ProjectedShape box = geometry;
    box.kind = ed::ProjectedKind::Rectangle;
    return rect_f(ed::path_bounds(box.path(), ed::Affine{}));
}
RectangleF TextShape::get_Bounds() {
    return own_bounds();
}

// -------------------------------------------------------------- polygon

std::shared_ptr<PolygonShape> PolygonShape::ctor_000_PolygonShape() {
    // The kind is left at the geometry's own default here, whereas the Bezier and curve default
    // constructors set theirs.
    return std::make_shared<PolygonShape>();
}
std::shared_ptr<PolygonShape> PolygonShape::ctor_001_PolygonShape(const std::shared_ptr<Array<PointF>>& points) {
    // Points alone make an open polygon; closing it has to be asked for.
    return ordered<PolygonShape>(ed::OrderedKind::Polygon, points, false);
}
std::shared_ptr<PolygonShape> PolygonShape::ctor_002_PolygonShape(const std::shared_ptr<Array<PointF>>& points,
                                                                  bool is_closed) {
    return ordered<PolygonShape>(ed::OrderedKind::Polygon, points, is_closed);
}
RectangleF PolygonShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF PolygonShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
void PolygonShape::call_000_Reverse() {
    geometry.reverse();
}
void PolygonShape::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    geometry.transform(matrix_of(transform));
}
std::shared_ptr<Array<PointF>> PolygonShape::get_Points() {
    return point_array(geometry.points);
}
void PolygonShape::set_Points(const std::shared_ptr<Array<PointF>>& v) {
    // The new list is complete before it is assigned, so a null array throws and the old points
    // stay. Kind and closed flag are kept.
    geometry.points = points_of(v);
}
bool PolygonShape::get_IsClosed() {
    return geometry.closed;
}
void PolygonShape::set_IsClosed(bool v) {
    geometry.closed = v;
}
RectangleF PolygonShape::get_Bounds() {
    return rect_f(ed::path_bounds(path(), ed::Affine{}));
}
PointF PolygonShape::get_Center() {
    return point_f(geometry.center());
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> PolygonShape::get_Segments() {
    return segments_of(path());
}
bool PolygonShape::get_HasSegments() {
    return has_segments();
}
PointF PolygonShape::get_StartPoint() {
    return point_f(geometry.start_point());
}
PointF PolygonShape::get_EndPoint() {
    return point_f(geometry.end_point());
}

// ------------------------------------------------------ Bezier and curve

std::shared_ptr<BezierShape> BezierShape::ctor_000_BezierShape() {
    auto s = std::make_shared<BezierShape>();
    // The kind decides how the points are read. Without this line, points given later through
    // set_Points would be read as the default kind.
    s->geometry.kind = ed::OrderedKind::Bezier;
    return s;
}
std::shared_ptr<BezierShape> BezierShape::ctor_001_BezierShape(const std::shared_ptr<Array<PointF>>& points) {
    return ordered<BezierShape>(ed::OrderedKind::Bezier, points, false);
}
std::shared_ptr<BezierShape> BezierShape::ctor_002_BezierShape(const std::shared_ptr<Array<PointF>>& points,
                                                               bool is_closed) {
    return ordered<BezierShape>(ed::OrderedKind::Bezier, points, is_closed);
}
RectangleF BezierShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF BezierShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
RectangleF BezierShape::get_Bounds() {
    return rect_f(ed::path_bounds(path(), ed::Affine{}));
}
PointF BezierShape::get_Center() {
    return point_f(geometry.center());
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> BezierShape::get_Segments() {
    return segments_of(path());
}
bool BezierShape::get_HasSegments() {
    return has_segments();
}
PointF BezierShape::get_EndPoint() {
    return point_f(geometry.end_point());
}

std::shared_ptr<CurveShape> CurveShape::ctor_000_CurveShape() {
    auto s = std::make_shared<CurveShape>();
    s->geometry.kind = ed::OrderedKind::Curve;
    return s;
}
std::shared_ptr<CurveShape> CurveShape::ctor_001_CurveShape(const std::shared_ptr<Array<PointF>>& points) {
    return ordered<CurveShape>(ed::OrderedKind::Curve, points, false);
}
std::shared_ptr<CurveShape> CurveShape::ctor_002_CurveShape(const std::shared_ptr<Array<PointF>>& points,
                                                            bool is_closed) {
    return ordered<CurveShape>(ed::OrderedKind::Curve, points, is_closed);
}
std::shared_ptr<CurveShape> CurveShape::ctor_003_CurveShape(const std::shared_ptr<Array<PointF>>& points,
                                                            float tension) {
    // Giving a tension does not close the curve; that takes the overload with the flag.
    return ctor_004_CurveShape(points, tension, false);
}
std::shared_ptr<CurveShape> CurveShape::ctor_004_CurveShape(const std::shared_ptr<Array<PointF>>& points, float tension,
                                                            bool is_closed) {
    auto s = ordered<CurveShape>(ed::OrderedKind::Curve, points, is_closed);
    // ordered does not touch the tension, so the constructors that take none keep the geometry's
    // default.
    s->geometry.tension = tension;
    return s;
}
RectangleF CurveShape::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF CurveShape::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
float CurveShape::get_Tension() {
    return static_cast<float>(geometry.tension);
}
void CurveShape::set_Tension(float v) {
    // Stored as given, with no limit applied at this point; the points themselves do not change.
    geometry.tension = v;
}
RectangleF CurveShape::get_Bounds() {
    return rect_f(ed::path_bounds(path(), ed::Affine{}));
}
PointF CurveShape::get_Center() {
    return point_f(geometry.center());
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> CurveShape::get_Segments() {
    return segments_of(path());
}

}  // namespace vemora::interop::api::shapes

// ------------------------------------------------------------- segments

namespace vemora::interop::api::shapesegments {

std::shared_ptr<LineSegment> LineSegment::ctor_000_LineSegment(const PointF& start_point, const PointF& end_point) {
    auto s = std::make_shared<LineSegment>();
    // Keeps the engine values inside the arguments, not the PointF wrappers, so the segment does
    // not depend on those objects afterwards.
    s->start = start_point.value;
    s->end = end_point.value;
    return s;
}
PointF LineSegment::get_StartPoint() {
    return PointF(start);
}
PointF LineSegment::get_EndPoint() {
    return PointF(end);
}

std::shared_ptr<BezierSegment> BezierSegment::ctor_000_BezierSegment(const PointF& start_point,
                                                                     const PointF& first_control_point,
                                                                     const PointF& second_control_point,
                                                                     const PointF& end_point) {
    auto s = std::make_shared<BezierSegment>();
    // start and end are the fields a line segment has too. That is why ends_of can read a curve's
    // ends, and why this class needs getters for its control points alone.
    s->start = start_point.value;
    s->control1 = first_control_point.value;
    s->control2 = second_control_point.value;
    s->end = end_point.value;
    return s;
}
PointF BezierSegment::get_FirstControlPoint() {
    return PointF(control1);
}
PointF BezierSegment::get_SecondControlPoint() {
    return PointF(control2);
}

}  // namespace vemora::interop::api::shapesegments

/*
 * Keeps a pen's stroke settings and turns them into what the engine stroker takes: style() gives
 * the geometry and paint() the colours. Constructors and setters check enums, widths and arrays
 * before storing them, and style() then maps the enums without refusing any value. Some fields
 * must change together: storing a custom cap or a dash pattern also switches the matching enum to
 * CUSTOM. While a brush is present it wins over the stored colour, and setting a colour drops it.
 */
#include "api/drawing/pen.hpp"

#include "api/brushes/solid_brush.hpp"
#include "api/convert.hpp"
#include "api/drawing/custom_line_cap.hpp"
#include "api/drawing/matrix.hpp"
#include "gen/interop/drawing/brush_model.hpp"
#include "gen/interop/drawing/custom_line_cap_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::interop::api {

namespace {

using engine::drawing::Affine;
using engine::drawing::CapStyle;
using engine::drawing::JoinStyle;
using engine::drawing::StrokeAlignment;

// The accepted members are listed one by one, so the anchor mask is refused here with any other
// number, although cap_of would draw it flat.
LineCap checked_cap(LineCap cap) {
    switch (cap) {
        case LineCap::FLAT:
        case LineCap::SQUARE:
        case LineCap::ROUND:
        case LineCap::TRIANGLE:
        case LineCap::NO_ANCHOR:
        case LineCap::SQUARE_ANCHOR:
        case LineCap::ROUND_ANCHOR:
        case LineCap::DIAMOND_ANCHOR:
        case LineCap::ARROW_ANCHOR:
        case LineCap::CUSTOM:
            return cap;
        default:
            throw engine::ArgumentException("The value is no line cap. (Parameter 'value')");
    }
}

DashCap checked_dash_cap(DashCap cap) {
    if (cap != DashCap::FLAT && cap != DashCap::ROUND && cap != DashCap::TRIANGLE)
        throw engine::ArgumentException("The value is no dash cap. (Parameter 'value')");
    return cap;
}

// The patterns of the dash styles, in widths (dash, gap, ...).
std::vector<float> pattern_of(DashStyle style) {
    // At a pen width of 2, DASH_DOT is a dash of 6, a gap of 2, a dot of 2 and a gap of 2. SOLID
    // ends in the default with an empty list, meaning no dashes; so does CUSTOM, which is why
    // callers read dash_pattern for that style instead of asking here.
    switch (style) {
        case DashStyle::DASH:
            return {3, 1};
        case DashStyle::DOT:
            return {1, 1};
        case DashStyle::DASH_DOT:
            return {3, 1, 1, 1};
        case DashStyle::DASH_DOT_DOT:
            return {3, 1, 1, 1, 1, 1};
        default:
            return {};
    }
}

std::vector<float> positive_pattern(const std::shared_ptr<Array<float>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->items.empty())
        throw engine::ArgumentException("A dash pattern needs at least one length. (Parameter 'value')");
    // Written as a negated comparison so that NaN fails too, since every ordered comparison with
    // NaN is false. Zero is refused along with negative and infinite lengths.
    for (float f : v->items)
        if (!(f > 0) || !std::isfinite(f))
            throw engine::ArgumentException("Dash lengths must be positive. (Parameter 'value')");
    return v->items;
}

std::vector<float> compound_of(const std::shared_ptr<Array<float>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Pairs of band edges, increasing within [0, 1].
    if (v->items.size() % 2 != 0 || v->items.size() == 0)
        throw engine::ArgumentException("A compound array holds pairs of band edges. (Parameter 'value')");
    // Starting at 0 makes the first comparison the lower bound, and each later one compares with
    // its neighbour. {0, 0.3, 0.7, 1} passes, while {0.5, 0.2} throws at 0.2. Equal neighbours
    // pass, and NaN fails.
    float last = 0;
    for (float f : v->items) {
        if (!(f >= last && f <= 1))
            throw engine::ArgumentException("Compound array entries must increase within 0 and 1. (Parameter 'value')");
        last = f;
    }
    return v->items;
}

// Zero is allowed because style() gives it a meaning of its own; negative, infinite and NaN widths
// throw.
float positive_width(float width) {
    if (!(width >= 0) || !std::isfinite(width))
        throw engine::ArgumentOutOfRangeException("The width cannot be negative. (Parameter 'width')");
    return width;
}

std::shared_ptr<Pen> with_color(const engine::drawing::Color& color, float width) {
    auto pen = std::make_shared<Pen>();
    pen->color = color;
    pen->width = positive_width(width);
    return pen;
}

std::shared_ptr<Pen> with_brush(const std::shared_ptr<Brush>& brush, float width) {
    // Called only for its check: the returned reference is dropped, and the pen keeps the shared
    // pointer.
    required_brush(brush);
    auto pen = std::make_shared<Pen>();
    pen->brush = brush;
    pen->width = positive_width(width);
    return pen;
}

}  // namespace

// Gives an answer for any value instead of throwing. The flat result for CUSTOM is a fallback that
// style() replaces when the pen holds a custom cap for that end.
CapStyle cap_of(LineCap cap) {
    switch (cap) {
        case LineCap::FLAT:
            return CapStyle::Flat;
        case LineCap::SQUARE:
            return CapStyle::Square;
        case LineCap::ROUND:
            return CapStyle::Round;
        case LineCap::TRIANGLE:
            return CapStyle::Triangle;
        case LineCap::NO_ANCHOR:
            return CapStyle::NoAnchor;
        case LineCap::SQUARE_ANCHOR:
            return CapStyle::SquareAnchor;
        case LineCap::ROUND_ANCHOR:
            return CapStyle::RoundAnchor;
        case LineCap::DIAMOND_ANCHOR:
            return CapStyle::DiamondAnchor;
        case LineCap::ARROW_ANCHOR:
            return CapStyle::ArrowAnchor;
        default:
            break;
    }
    // CUSTOM without a custom cap of the engine's, and the mask, draw flat.
    return CapStyle::Flat;
}

JoinStyle join_of(LineJoin join) {
    switch (join) {
        case LineJoin::BEVEL:
            return JoinStyle::Bevel;
        case LineJoin::ROUND:
            return JoinStyle::Round;
        case LineJoin::MITER_CLIPPED:
            return JoinStyle::MiterClipped;
        default:
            return JoinStyle::Miter;
    }
}

// The test is on the underlying number, so a new join member would need this range and the switch
// in join_of widened together.
LineJoin checked_join(LineJoin join) {
    if (static_cast<int32_t>(join) < 0 || static_cast<int32_t>(join) > 3)
        throw engine::ArgumentException("The value is no line join. (Parameter 'value')");
    return join;
}

// Only the width is multiplied by the scale: 2.5 at scale 2 gives 5. Dashes are counted in widths
// and compound edges are fractions of the width, so they follow the scaled width by themselves. A
// zero width gives 1.0 at any scale.
engine::drawing::StrokeStyle PenModel::style(double scale) const {
    engine::drawing::StrokeStyle s;
    // A pen of width 0 draws the thinnest line the device shows.
    s.width = width > 0 ? width * scale : 1.0;
    s.start_cap = cap_of(start_cap);
    s.end_cap = cap_of(end_cap);
    // Both conditions are needed: set_StartCap can select CUSTOM with no cap stored, and a stored
    // cap stays behind after another style is chosen. In either case the result of cap_of stands.
    if (start_cap == LineCap::CUSTOM && custom_start) {
        s.start_cap = CapStyle::Custom;
        s.custom_start = custom_start->engine_cap();
    }
    if (end_cap == LineCap::CUSTOM && custom_end) {
        s.end_cap = CapStyle::Custom;
        s.custom_end = custom_end->engine_cap();
    }
    // The cast goes through the number, so it relies on the dash cap members having the same
    // values as the line caps of the same names.
    s.dash_cap = cap_of(static_cast<LineCap>(static_cast<int32_t>(dash_cap)));
    s.join = join_of(line_join);
    s.miter_limit = miter_limit;
    // The stored pattern counts only under CUSTOM; one left over from earlier is ignored once a
    // named style is set.
    const std::vector<float> dashes = dash_style == DashStyle::CUSTOM ? dash_pattern : pattern_of(dash_style);
    s.dashes.assign(dashes.begin(), dashes.end());
    s.dash_offset = dash_offset;
    s.compound.assign(compound.begin(), compound.end());
    // Any alignment other than INSET and OUTSET strokes centred on the outline.
    s.alignment = alignment == PenAlignment::INSET    ? StrokeAlignment::Inside
                  : alignment == PenAlignment::OUTSET ? StrokeAlignment::Outside
                                                      : StrokeAlignment::Center;
    return s;
}

std::unique_ptr<engine::drawing::PaintSource> PenModel::paint(const Affine& world) const {
    if (brush) {
        // The pen's opacity weighs the brush's colours.
        return engine::drawing::faded(required_brush(brush).paint(world), opacity);
    }
    // Channels go from 0 to 255 down to 0 to 1, and the opacity scales the alpha alone: alpha 128
    // at opacity 0.5 gives about 0.25. The world transform plays no part in a plain colour.
    return std::make_unique<engine::drawing::SolidPaint>(engine::drawing::Rgba{
        color.r() / 255.0f, color.g() / 255.0f, color.b() / 255.0f, color.a() / 255.0f * opacity});
}

// The reference is borrowed from the caller's pointer and must not outlive the pen.
const PenModel& required_pen(const std::shared_ptr<Pen>& pen) {
    if (!pen) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'pen')");
    return *pen;
}

// Pens made without a width get 1, through the same helpers and checks as the others.
std::shared_ptr<Pen> Pen::ctor_000_Pen(const Color& color) {
    return with_color(color.value, 1);
}
std::shared_ptr<Pen> Pen::ctor_001_Pen(const Color& color, float width) {
    return with_color(color.value, width);
}
std::shared_ptr<Pen> Pen::ctor_002_Pen(const std::shared_ptr<Brush>& brush) {
    return with_brush(brush, 1);
}
std::shared_ptr<Pen> Pen::ctor_003_Pen(const std::shared_ptr<Brush>& brush, float width) {
    return with_brush(brush, width);
}

// The pen's transform shapes its nib: prepended, a transform applies to the
// nib before the pen's own.
void Pen::call_000_MultiplyTransform(const std::shared_ptr<Matrix>& matrix) {
    call_001_MultiplyTransform(matrix, MatrixOrder::PREPEND);
}
void Pen::call_001_MultiplyTransform(const std::shared_ptr<Matrix>& matrix, MatrixOrder order) {
    // Null has to be caught before engine_matrix, which would turn it into the identity and make
    // the call do nothing.
    if (!matrix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'matrix')");
    const Affine m = engine_matrix(matrix);
    // Tested before compose, so a matrix that is refused leaves the pen's transform as it was.
    if (!m.invertible()) throw engine::ArgumentException("The matrix is not invertible. (Parameter 'matrix')");
    compose(transform, m, order_of(order));
}
void Pen::call_000_TranslateTransform(float dx, float dy) {
    call_001_TranslateTransform(dx, dy, MatrixOrder::PREPEND);
}
void Pen::call_001_TranslateTransform(float dx, float dy, MatrixOrder order) {
    compose(transform, Affine::translation(dx, dy), order_of(order));
}
void Pen::call_000_ScaleTransform(float sx, float sy) {
    call_001_ScaleTransform(sx, sy, MatrixOrder::PREPEND);
}
void Pen::call_001_ScaleTransform(float sx, float sy, MatrixOrder order) {
    compose(transform, Affine::scaling(sx, sy), order_of(order));
}
void Pen::call_000_RotateTransform(float angle) {
    call_001_RotateTransform(angle, MatrixOrder::PREPEND);
}
void Pen::call_001_RotateTransform(float angle, MatrixOrder order) {
    compose(transform, Affine::rotation(angle), order_of(order));
}
void Pen::call_000_SetLineCap(LineCap start_cap, LineCap end_cap, DashCap dash_cap) {
    // All three values are checked before the first is stored, so one bad cap leaves the pen
    // unchanged. The fields are written through this because the parameters hide them.
    const LineCap s = checked_cap(start_cap), e = checked_cap(end_cap);
    const DashCap d = checked_dash_cap(dash_cap);
    this->start_cap = s;
    this->end_cap = e;
    this->dash_cap = d;
}
void Pen::call_000_ResetTransform() {
    transform = Affine{};
}

float Pen::get_Width() {
    return width;
}
// The check runs before the assignment, so a refused width keeps the old one.
void Pen::set_Width(float v) {
    width = positive_width(v);
}
LineCap Pen::get_StartCap() {
    return start_cap;
}
void Pen::set_StartCap(LineCap v) {
    start_cap = checked_cap(v);
}
LineCap Pen::get_EndCap() {
    return end_cap;
}
void Pen::set_EndCap(LineCap v) {
    end_cap = checked_cap(v);
}
// Setting a custom cap makes that end's cap CUSTOM; reading gives a copy
// (none while the pen has no custom cap there).
std::shared_ptr<CustomLineCap> Pen::get_CustomStartCap() {
    return copy_of(custom_start);
}
void Pen::set_CustomStartCap(const std::shared_ptr<CustomLineCap>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // A copy is kept, so later changes to the caller's cap do not reach the pen. Null is refused,
    // so a custom cap is turned off by choosing another cap style; the copy stays and is used
    // again if CUSTOM is set later.
    custom_start = copy_of(v);
    start_cap = LineCap::CUSTOM;
}
std::shared_ptr<CustomLineCap> Pen::get_CustomEndCap() {
    return copy_of(custom_end);
}
void Pen::set_CustomEndCap(const std::shared_ptr<CustomLineCap>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The copy is made before the style changes, so a copy that throws leaves the end cap as it
    // was.
    custom_end = copy_of(v);
    end_cap = LineCap::CUSTOM;
}
DashCap Pen::get_DashCap() {
    return dash_cap;
}
void Pen::set_DashCap(DashCap v) {
    dash_cap = checked_dash_cap(v);
}
LineJoin Pen::get_LineJoin() {
    return line_join;
}
void Pen::set_LineJoin(LineJoin v) {
    line_join = checked_join(v);
}
float Pen::get_MiterLimit() {
    return miter_limit;
}
// NaN and both infinities fall back to 10, the limit a new pen has; 0.5 becomes 1 and 4 stays 4.
void Pen::set_MiterLimit(float v) {
    // Limits below one behave as one: a miter is never shorter than the
    // half width.
    miter_limit = std::isfinite(v) ? std::max(v, 1.0f) : 10.0f;
}
PenAlignment Pen::get_Alignment() {
    return alignment;
}
void Pen::set_Alignment(PenAlignment v) {
    if (static_cast<int32_t>(v) < 0 || static_cast<int32_t>(v) > 4)
        throw engine::ArgumentException("The value is no pen alignment. (Parameter 'value')");
    alignment = v;
}
// The matrix returned holds a copy, so editing it changes nothing until it is given back through
// set_Transform.
std::shared_ptr<Matrix> Pen::get_Transform() {
    return std::make_shared<Matrix>(std::make_shared<Affine>(transform));
}
void Pen::set_Transform(const std::shared_ptr<Matrix>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Affine m = engine_matrix(v);
    // The same rule as for multiplying: the pen never takes a matrix from a caller that cannot be
    // inverted.
    if (!m.invertible()) throw engine::ArgumentException("The matrix is not invertible. (Parameter 'value')");
    transform = m;
}
PenType Pen::get_PenType() {
    return brush ? required_brush(brush).pen_type() : PenType::SOLID_COLOR;
}
// A pen of a solid brush is of the brush's colour.
Color Pen::get_Color() {
    // With no brush the cast is given a null pointer and yields null, so the stored colour is
    // returned. A brush of another kind also ends there and reports the colour last stored, not
    // one of its own.
    if (const auto* solid = dynamic_cast<const brushes::SolidBrushModel*>(brush.get())) return Color(solid->color);
    return Color(color);
}
void Pen::set_Color(const Color& v) {
    color = v.value;
    // Without this the old brush would still win in paint(), and the new colour would not show.
    brush.reset();
}
// The brush is shared, not copied as the custom caps are, so changes to it show in the pen.
std::shared_ptr<Brush> Pen::get_Brush() {
    return brush;
}
// Null throws, so the way back to a plain colour is set_Color. The stored colour is left as it is.
void Pen::set_Brush(const std::shared_ptr<Brush>& v) {
    required_brush(v);
    brush = v;
}
DashStyle Pen::get_DashStyle() {
    return dash_style;
}
void Pen::set_DashStyle(DashStyle v) {
    if (static_cast<int32_t>(v) < 0 || static_cast<int32_t>(v) > 5)
        throw engine::ArgumentException("The value is no dash style. (Parameter 'value')");
    // CUSTOM needs a pattern to read, so a pen without one gets a single length of 1. A pattern
    // set earlier is kept and comes back into use.
    if (v == DashStyle::CUSTOM && dash_pattern.empty()) dash_pattern = {1};
    dash_style = v;
}
float Pen::get_DashOffset() {
    return dash_offset;
}
void Pen::set_DashOffset(float v) {
    dash_offset = v;
}
// Reports the lengths in force, in a new array: {3, 1} for DASH, an empty array for SOLID.
std::shared_ptr<Array<float>> Pen::get_DashPattern() {
    return std::make_shared<Array<float>>(dash_style == DashStyle::CUSTOM ? dash_pattern : pattern_of(dash_style));
}
void Pen::set_DashPattern(const std::shared_ptr<Array<float>>& v) {
    // This line throws on a bad array before anything is stored, so the pattern and the style
    // change together or not at all.
    dash_pattern = positive_pattern(v);
    dash_style = DashStyle::CUSTOM;
}
std::shared_ptr<Array<float>> Pen::get_CompoundArray() {
    return std::make_shared<Array<float>>(compound);
}
// An empty array is refused, so once bands are set they can be replaced but not cleared here.
void Pen::set_CompoundArray(const std::shared_ptr<Array<float>>& v) {
    compound = compound_of(v);
}

}  // namespace vemora::interop::api

// The drawing conversions. Each makes a new object of the sibling drawing
// module from the values of this module's object as they are now; later
// changes of either do not reach the other. A null argument and a disposed
// object are refused as .NET refuses them.
#include "api/brushes/solid_brush.hpp"
#include "api/color/color.hpp"
#include "api/drawing/brush.hpp"
#include "api/drawing/color_matrix.hpp"
#include "api/drawing/graphics_path.hpp"
#include "api/drawing/image_attributes.hpp"
#include "api/drawing/matrix.hpp"
#include "api/drawing/pen.hpp"
#include "api/drawing/region.hpp"
#include "api/geometry/font.hpp"
#include "api/geometry/point.hpp"
#include "api/geometry/rectangle.hpp"
#include "api/geometry/string_format.hpp"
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
#include "gen/interop/drawing/color_blend_model.hpp"
#include "gen/interop/drawing/color_map_model.hpp"
#include "gen/interop/drawing/color_matrix_model.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "gen/interop/drawing/image_attributes_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/drawing/region_model.hpp"
#include "gen/interop/extensions/extensions/brush_extensions_model.hpp"
#include "gen/interop/extensions/extensions/color_blend_extensions_model.hpp"
#include "gen/interop/extensions/extensions/color_extensions_model.hpp"
#include "gen/interop/extensions/extensions/color_map_extensions_model.hpp"
#include "gen/interop/extensions/extensions/color_matrix_extensions_model.hpp"
#include "gen/interop/extensions/extensions/file_format_extensions_model.hpp"
#include "gen/interop/extensions/extensions/font_extensions_model.hpp"
#include "gen/interop/extensions/extensions/graphics_path_extensions_model.hpp"
#include "gen/interop/extensions/extensions/image_attributes_extensions_model.hpp"
#include "gen/interop/extensions/extensions/image_extensions_model.hpp"
#include "gen/interop/extensions/extensions/matrix_extensions_model.hpp"
#include "gen/interop/extensions/extensions/pen_extensions_model.hpp"
#include "gen/interop/extensions/extensions/point_extensions_model.hpp"
#include "gen/interop/extensions/extensions/rectangle_extensions_model.hpp"
#include "gen/interop/extensions/extensions/region_extensions_model.hpp"
#include "gen/interop/extensions/extensions/rotate_flip_extensions_model.hpp"
#include "gen/interop/extensions/extensions/string_format_extensions_model.hpp"
#include "gen/interop/geometry/font_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/geometry/string_format_model.hpp"
#include "gen/interop/image/file_format_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/rotate_flip_type_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/interop/drawing.hpp"

#include <array>
#include <string>
#include <vector>

namespace vemora::interop::api::extensions {
namespace {

namespace ed = engine::drawing;

// The argument itself; null is refused naming the parameter, a disposed
// object as disposed.
template <class T>
T& required(const std::shared_ptr<T>& object, const char* parameter) {
    // The null test has to come first, as is_disposed is called through the pointer. The name in
    // the message is the .NET parameter, such as graphicsPath, not the C++ one.
    if (!object) throw engine::ArgumentNullException("Value cannot be null. (Parameter '" + std::string(parameter) + "')");
    if (object->is_disposed()) object_disposed(*object);
    // The reference is borrowed: it lasts as long as the caller's shared_ptr keeps the object.
    return *object;
}

// The order is that of System.Drawing's Matrix.Elements, with the translation last; the identity
// gives 1, 0, 0, 1, 0, 0.
std::vector<double> affine_elements(const ed::Affine& m) { return {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}; }

// Elements as the drawing module keeps them: single precision.
std::vector<double> singles(std::vector<double> values) {
    // Going through float drops the digits a single cannot hold: 0.1 comes back as about
    // 0.100000001.
    for (double& v : values) v = static_cast<float>(v);
    return values;
}

// The step through uint32_t keeps the number from being negative. Opaque black, 0xFF000000, goes
// out as 4278190080 and not as -16777216.
std::int64_t argb_of(const ed::Color& color) { return static_cast<std::uint32_t>(color.to_argb()); }

// Keeps the order of the colours, so entry i still belongs to entry i of a position list written
// beside it.
std::vector<std::int64_t> argb_of(const std::vector<ed::Color>& colors) {
    std::vector<std::int64_t> out;
    out.reserve(colors.size());
    for (const ed::Color& c : colors) out.push_back(argb_of(c));
    return out;
}

ObjectRef drawing(const TypeInfo& type, const DrawingState& state) { return std::make_shared<DrawingObject>(type, state); }

// A region keeps the engine's region itself, whose outline has no plainer
// form; its state tells the box and whether it is empty or infinite.
DrawingState region_state(const ed::Region& region) {
    const auto box = region.bounds();
    DrawingState state;
    // A drawing rectangle is x, y, width and height, so the edges are subtracted first: left 10
    // and right 30 give a width of 20. Rounding to single precision is applied to the differences.
    state.numbers("bounds", singles({box.left, box.top, box.right - box.left, box.bottom - box.top}));
    state.number("is_empty", region.is_empty() ? 1 : 0).number("is_infinite", region.is_infinite() ? 1 : 0);
    return state;
}

// Carries the full outline beside the plain state, so code that gets the object back can reach the
// engine region by casting to this type.
class DrawingRegion final : public DrawingObject {
public:
    // The base is constructed before region_, so the state is built from the parameter; region_
    // does not exist yet at that point. The object then holds its own copy.
    explicit DrawingRegion(const ed::Region& region)
        : DrawingObject(kDrawingRegionType, region_state(region)), region_(region) {}
    const ed::Region& region() const { return region_; }

private:
    ed::Region region_;
};

// The drawing module's path types: a start, a line or a Bezier point, the
// last point of a closed figure marked by 0x80.
void path_state(DrawingState& state, const ed::Path& path, FillMode fill_mode) {
    // The two lists run in step, with two numbers in `points` for each entry in `types`. Move,
    // Line, Line, Close gives six numbers and the types 0, 1, 0x81.
    std::vector<double> points;
    std::vector<std::int64_t> types;
    // Verbs carry no coordinates, so this index walks the point list across all of them. `take`
    // captures it by reference and goes on where the verb before stopped; a wrong count for one
    // verb would shift all points after it.
    std::size_t next = 0;
    auto take = [&](std::int64_t type, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++next) {
            const ed::Vec2& p = path.points().at(next);
            // Rounded to single precision here, since these values do not pass through singles.
            points.push_back(static_cast<float>(p.x));
            points.push_back(static_cast<float>(p.y));
            types.push_back(type);
        }
    };
    for (ed::Path::Verb verb : path.verbs()) {
        switch (verb) {
        case ed::Path::Verb::Move: take(0, 1); break;
        case ed::Path::Verb::Line: take(1, 1); break;
        // A Bezier segment uses up two control points and its end point, and all three are typed
        // 3. Its start is the last point already written.
        case ed::Path::Verb::Cubic: take(3, 3); break;
        case ed::Path::Verb::Close:
            // Close has no point of its own and marks the one before it, turning 1 into 0x81 or 3
            // into 0x83. A second Close changes nothing, as the bit is already set. With no point
            // yet there is nothing to mark, and back() on an empty vector would be undefined.
            if (!types.empty()) types.back() |= 0x80;
            break;
        }
    }
    state.numbers("points", points).integers("types", types);
    state.number("fill_mode", static_cast<std::int32_t>(fill_mode));
}

// Brushes keep some colours as Rgba. They are turned into Color first, so both kinds end in the
// same ARGB number.
std::vector<std::int64_t> argb_of(const std::vector<ed::Rgba>& colors) {
    std::vector<std::int64_t> out;
    out.reserve(colors.size());
    for (const ed::Rgba& c : colors) out.push_back(argb_of(brushes::color_of(c)));
    return out;
}

// A gradient's falloff and colour stops, when it has them (the drawing
// module's Blend and ColorBlend).
void gradient_state(DrawingState& state, const std::optional<ed::BlendCurve>& blend,
                    const std::optional<ed::ColorStops>& stops) {
    // A missing falloff or stop list leaves its keys out instead of writing empty lists, so a
    // reader can tell "not set" from "set". The two are tested separately, and a brush may have
    // both, one or neither.
    if (blend) {
        state.numbers("blend_factors", std::vector<double>(blend->factors.begin(), blend->factors.end()));
        state.numbers("blend_positions", std::vector<double>(blend->positions.begin(), blend->positions.end()));
    }
    if (stops) {
        // Colours and positions are paired by index.
        state.integers("interpolation_colors", argb_of(stops->colors));
        state.numbers("interpolation_positions", std::vector<double>(stops->positions.begin(), stops->positions.end()));
    }
}

// Finds the kind of brush by trying casts. Solid and hatch brushes return at once, as they write
// neither a transform nor a wrap mode; the other kinds fill in their own keys and share the end of
// the function. `member` serves just to name the caller in the message of a refusal.
DrawingState brush_state(const BrushModel& brush, const char* member) {
    DrawingState state;
    if (auto* solid = dynamic_cast<const brushes::SolidBrushModel*>(&brush)) {
        // A single colour is still written as a list of one, because colours go through
        // `integers`.
        state.text("kind", "SolidBrush").integers("color", {argb_of(solid->color)});
        return state;
    }
    if (auto* hatch = dynamic_cast<const brushes::HatchBrushModel*>(&brush)) {
        state.text("kind", "HatchBrush").number("hatch_style", hatch->style);
        state.integers("foreground_color", {argb_of(hatch->foreground)});
        state.integers("background_color", {argb_of(hatch->background)});
        return state;
    }
    // Looked up ahead of the chain because the transform and wrap mode come from this base class,
    // whichever of the remaining kinds it turns out to be.
    const auto* transformed = dynamic_cast<const brushes::TransformBrushModel*>(&brush);
    bool known = true;
    if (auto* texture = dynamic_cast<const brushes::TextureBrushModel*>(&brush)) {
        // The pixels it paints, as the drawing module's texture brush holds
        // its image.
        const ed::TextureImage& image = texture->texture;
        std::vector<std::int64_t> pixels;
        // The pixel list is flat, so width and height are written with it; without them a reader
        // could not tell where a row ends.
        pixels.reserve(image.pixels.size());
        for (const ed::Rgba& c : image.pixels) pixels.push_back(argb_of(brushes::color_of(c)));
        state.text("kind", "TextureBrush").number("width", image.width).number("height", image.height);
        state.integers("pixels", pixels);
    } else if (auto* linear = dynamic_cast<const brushes::LinearGradientBrushBaseModel*>(&brush)) {
        const ed::LinearGeometry line = linear->line();
        state.text("kind", "LinearGradientBrush");
        // The line holds the end points the engine works out for the gradient; the rectangle that
        // the brush was given goes out as well.
        state.numbers("line", singles({line.from.x, line.from.y, line.to.x, line.to.y}));
        const ed::RectangleF& r = linear->rectangle;
        state.numbers("rectangle", singles({r.x(), r.y(), r.width(), r.height()}));
        state.number("gamma_correction", linear->gamma_correction ? 1 : 0);
        if (auto* two = dynamic_cast<const brushes::LinearGradientBrushModel*>(&brush)) {
            state.integers("linear_colors", {argb_of(two->start), argb_of(two->end)});
            gradient_state(state, two->blend, two->stops);
        } else if (auto* multi = dynamic_cast<const brushes::LinearMulticolorGradientBrushModel*>(&brush)) {
            // A multicolour brush has stops but no falloff, so the blend keys are left out.
            gradient_state(state, std::nullopt, multi->stops);
        }
    } else if (auto* path = dynamic_cast<const brushes::PathGradientBrushBaseModel*>(&brush)) {
        state.text("kind", "PathGradientBrush");
        // The outline gets a state of its own, stored as text under one key. Its `points`, `types`
        // and `fill_mode` thus stay apart from the brush's keys.
        DrawingState outline;
        path_state(outline, path->outline, FillMode::ALTERNATE);
        state.text("path", outline.literal());
        state.numbers("center_point", singles({path->center.x, path->center.y}));
        state.numbers("focus_scales", {path->focus_x, path->focus_y});
        if (auto* two = dynamic_cast<const brushes::PathGradientBrushModel*>(&brush)) {
            state.integers("center_color", {argb_of(two->center_color)});
            // The surrounding colours are a list and may be of any length; the centre has one
            // colour.
            state.integers("surround_colors", argb_of(two->surround));
            gradient_state(state, two->blend, two->stops);
        } else if (auto* multi = dynamic_cast<const brushes::PathMulticolorGradientBrushModel*>(&brush)) {
            gradient_state(state, std::nullopt, multi->stops);
        }
    } else {
        known = false;
    }
    // One test covers both an unknown kind and a brush without the transform base. It must stand
    // before the lines below, which use `transformed` without asking. What was written to `state`
    // so far is dropped with the exception.
    if (!known || !transformed) not_implemented((std::string(member) + " of a " + brush.type().full_name()).c_str());
    state.numbers("transform", singles(affine_elements(transformed->transform)));
    state.number("wrap_mode", static_cast<std::int32_t>(transformed->wrap));
    return state;
}

ShlRectangleFObject record_of(const ed::RectangleF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// An array converted element by element with the single-value conversion.
template <class To, class From, class Convert>
std::shared_ptr<Array<To>> each(const std::shared_ptr<Array<From>>& array, const char* parameter, Convert convert) {
    // A null or disposed array is refused here under the array's own parameter name. Null elements
    // are the business of `convert`.
    const Array<From>& source = required(array, parameter);
    std::vector<To> out;
    out.reserve(source.items.size());
    // If `convert` throws on one item the exception leaves this function, so no half-filled array
    // is returned. An empty array gives a new empty one.
    for (const From& item : source.items) out.push_back(convert(item));
    return std::make_shared<Array<To>>(std::move(out));
}

}  // namespace

// ------------------------------------------------------------- values

ShlColorObject ColorExtensions::call_000_ToGdiColor(const Color& color) {
    // Alpha sits in the top byte: opaque red is 0xFFFF0000.
    return {static_cast<std::uint32_t>(color.value.to_argb())};
}

std::shared_ptr<Array<ShlColorObject>> ColorExtensions::call_000_ToGdiColors(const std::shared_ptr<Array<Color>>& colors) {
    // `each` deduces the converter's type from this function's address, so the name has to stay
    // without overloads.
    return each<ShlColorObject>(colors, "colors", &call_000_ToGdiColor);
}

ShlPointFObject PointExtensions::call_000_ToGdiPoint(const PointF& point) { return {point.value.x(), point.value.y()}; }

std::shared_ptr<Array<ShlPointFObject>> PointExtensions::call_000_ToGdiPoints(const std::shared_ptr<Array<PointF>>& points) {
    return each<ShlPointFObject>(points, "points", &call_000_ToGdiPoint);
}

std::shared_ptr<Array<PointF>> PointExtensions::call_000_ToPointsArray(const std::shared_ptr<Array<Point>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'points')");
    std::vector<PointF> out;
    out.reserve(points->items.size());
    // The result stays in this module's PointF. A float holds whole numbers exactly up to
    // 16777216; a coordinate of 16777217 would be rounded to that.
    for (const Point& p : points->items)
        out.emplace_back(ed::PointF(static_cast<float>(p.value.x()), static_cast<float>(p.value.y())));
    return std::make_shared<Array<PointF>>(std::move(out));
}

ShlRectangleObject RectangleExtensions::call_000_ToGdiRectangle(const Rectangle& rectangle) {
    // Both sides describe a rectangle by origin and size, so the four numbers carry over without
    // arithmetic.
    const ed::Rectangle& r = rectangle.value;
    return {r.x(), r.y(), r.width(), r.height()};
}

ShlRectangleFObject RectangleExtensions::call_001_ToGdiRectangle(const RectangleF& rectangle) {
    return record_of(rectangle.value);
}

RectangleF RectangleExtensions::call_000_UnionWith(const RectangleF& rectangle, const RectangleF& other_rectangle) {
    return RectangleF(ed::RectangleF::union_(rectangle.value, other_rectangle.value));
}

// The drawing module numbers a flip about y as the equal rotation and flip
// about x; the eight distinct transforms keep their numbers.
int32_t RotateFlipExtensions::call_000_ToGdiRotateFlipType(RotateFlipType rotate_flip_type) {
    // Indexed by this module's value. Entries 0 to 7 map to themselves. Entry 8 is 6, the number
    // System.Drawing gives to both RotateNoneFlipY and Rotate180FlipX; entry 12 is 2, since
    // flipping about both axes is a half turn.
    static constexpr std::array<std::int32_t, 16> kDrawing{0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 4, 5, 2, 3, 0, 1};
    const auto value = static_cast<std::int32_t>(rotate_flip_type);
    // An enum can hold a number that none of its names has, so the range is tested before the
    // value is used as an index.
    if (value < 0 || value >= static_cast<std::int32_t>(kDrawing.size()))
        throw engine::ArgumentOutOfRangeException("The value is no RotateFlipType. (Parameter 'rotateFlipType')");
    return kDrawing[static_cast<std::size_t>(value)];
}

// One defined format, not a combination nor Undefined.
bool FileFormatExtensions::call_000_IsSingleFormatDefined(FileFormat file_format) {
    // CUSTOM (1) to TGA (1 << 25); 128 and 256 name no format.
    static constexpr std::uint64_t kDefined = ((std::uint64_t{1} << 26) - 1) & ~std::uint64_t{0x180};
    const auto value = static_cast<std::uint64_t>(file_format);
    // value & (value - 1) clears the lowest set bit and leaves zero for a single flag: 4 leaves 0
    // and passes, 6 leaves 4 and is refused. 128 is a single bit too, but the mask lacks it, so
    // the last test refuses it.
    return value != 0 && (value & (value - 1)) == 0 && (value & kDefined) != 0;
}

// ------------------------------------------------------------ objects

ObjectRef MatrixExtensions::call_000_ToGdiMatrix(const std::shared_ptr<Matrix>& matrix) {
    const Matrix& m = required(matrix, "matrix");
    // The elements are copied into the state as numbers, so the result holds no link to the
    // engine's matrix.
    return drawing(kDrawingMatrixType, DrawingState().numbers("elements", singles(affine_elements(*m.object))));
}

ObjectRef ImageExtensions::call_000_ToGdiImage(const std::shared_ptr<Image>& image) {
    // Kept non-const, as the cast below asks for a mutable RasterImage.
    Image& source = required(image, "image");
    // A raster image (a PSD document among them) as its composited pixels.
    if (auto* raster = dynamic_cast<RasterImage*>(&source)) return raster->call_000_ToBitmap();
    // No return follows, so this relies on not_implemented never coming back. The message names
    // the actual type of the image.
    not_implemented((std::string("Vemora.PSD.Extensions.ImageExtensions.ToGdiImage of a ") + source.type().full_name()).c_str());
}

ObjectRef BrushExtensions::call_000_ToGdiBrush(const std::shared_ptr<Brush>& brush) {
    // Checking the argument is left to required_brush, which yields the model that brush_state
    // takes apart.
    return drawing(kDrawingBrushType,
                   brush_state(required_brush(brush), "Vemora.PSD.Extensions.BrushExtensions.ToGdiBrush"));
}

ObjectRef PenExtensions::call_000_ToGdiPen(const std::shared_ptr<Pen>& pen) {
    const PenModel& p = required(pen, "pen");
    DrawingState state;
    state.number("width", p.width).integers("color", {argb_of(p.color)});
    // The brush is optional: a pen without one has no `brush` key, and the colour is written in
    // both cases. A brush of an unsupported kind makes the whole conversion fail, with ToGdiPen
    // named in the message.
    if (p.brush) {
        const DrawingState brush = brush_state(required_brush(p.brush), "Vemora.PSD.Extensions.PenExtensions.ToGdiPen");
        state.text("brush", brush.literal());
    }
    // Enums are written as their numbers, so renumbering one in this module would change what the
    // drawing side reads. An unset dash pattern or compound array with no entries goes out as an
    // empty list.
    state.number("start_cap", static_cast<std::int32_t>(p.start_cap))
        .number("end_cap", static_cast<std::int32_t>(p.end_cap))
        .number("dash_cap", static_cast<std::int32_t>(p.dash_cap))
        .number("line_join", static_cast<std::int32_t>(p.line_join))
        .number("miter_limit", p.miter_limit)
        .number("alignment", static_cast<std::int32_t>(p.alignment))
        .numbers("transform", singles(affine_elements(p.transform)))
        .number("dash_style", static_cast<std::int32_t>(p.dash_style))
        .number("dash_offset", p.dash_offset)
        .numbers("dash_pattern", std::vector<double>(p.dash_pattern.begin(), p.dash_pattern.end()))
        .numbers("compound_array", std::vector<double>(p.compound.begin(), p.compound.end()));
    return drawing(kDrawingPenType, state);
}

ObjectRef GraphicsPathExtensions::call_000_ToGdiGraphicsPath(const std::shared_ptr<GraphicsPath>& graphics_path) {
    const GraphicsPathModel& path = required(graphics_path, "graphicsPath");
    DrawingState state;
    // The path's own fill mode is passed on here, whereas the outline of a gradient brush is
    // written as ALTERNATE.
    path_state(state, path.geometry(), path.fill_mode);
    return drawing(kDrawingGraphicsPathType, state);
}

ObjectRef RegionExtensions::call_000_ToGdiRegion(const std::shared_ptr<Region>& region) {
    const Region& r = required(region, "region");
    // Built directly and not through drawing(), which would keep the box and flags but lose the
    // outline.
    return std::make_shared<DrawingRegion>(*r.object);
}

ObjectRef ColorBlendExtensions::call_000_ToGdiColorBlend(const std::shared_ptr<ColorBlend>& color_blend) {
    const ColorBlendModel& blend = required(color_blend, "colorBlend");
    DrawingState state;
    // Colour i belongs to position i, so both lists must be written in their stored order.
    state.integers("colors", argb_of(blend.colors));
    state.numbers("positions", std::vector<double>(blend.positions.begin(), blend.positions.end()));
    return drawing(kDrawingColorBlendType, state);
}

ObjectRef ColorMapExtensions::call_000_ToGdiColorMap(const std::shared_ptr<ColorMap>& color_map) {
    const ColorMapModel& map = required(color_map, "colorMap");
    DrawingState state;
    // Each side of the map is a list of one colour. In image attributes the same kind of pair
    // appears flattened into a single table.
    state.integers("old_color", {argb_of(map.old_color)}).integers("new_color", {argb_of(map.new_color)});
    return drawing(kDrawingColorMapType, state);
}

std::shared_ptr<Array<DrawingElement<kDrawingColorMapType>>> ColorMapExtensions::call_000_ToGdiColorMaps(
    const std::shared_ptr<Array<std::shared_ptr<ColorMap>>>& color_maps) {
    // A null entry is refused by the inner call, so its message names colorMap and not colorMaps.
    // The wrapper gives the array an element type that states the drawing type at compile time.
    return each<DrawingElement<kDrawingColorMapType>>(color_maps, "colorMaps", [](const std::shared_ptr<ColorMap>& map) {
        return DrawingElement<kDrawingColorMapType>{call_000_ToGdiColorMap(map)};
    });
}

ObjectRef ColorMatrixExtensions::call_000_ToGdiColorMatrix(const std::shared_ptr<ColorMatrix>& color_matrix) {
    const ColorMatrixModel& matrix = required(color_matrix, "colorMatrix");
    // The elements go out as one flat list, in the order `m` iterates them.
    return drawing(kDrawingColorMatrixType,
                   DrawingState().numbers("elements", std::vector<double>(matrix.m.begin(), matrix.m.end())));
}

namespace {

// Flattens pairs so that even positions hold the colour to replace and odd ones its replacement.
// Two pairs give four numbers: old, new, old, new.
std::vector<std::int64_t> argb_pairs(const std::vector<std::pair<ed::Color, ed::Color>>& pairs) {
    std::vector<std::int64_t> out;
    out.reserve(pairs.size() * 2);
    for (const auto& [from, to] : pairs) out.push_back(argb_of(from)), out.push_back(argb_of(to));
    return out;
}

// The settings of one adjustment category, as the drawing module's image
// attributes keep them for it.
DrawingState adjustment_state(const ColorAdjustment& a) {
    // Settings that are unset leave no key, so a reader can tell an unset gamma from one set to
    // some value. `no_op` is the exception and is written each time.
    DrawingState state;
    state.number("no_op", a.no_op ? 1 : 0);
    if (a.matrix) state.numbers("color_matrix", std::vector<double>(a.matrix->begin(), a.matrix->end()));
    if (a.gray_matrix) state.numbers("gray_matrix", std::vector<double>(a.gray_matrix->begin(), a.gray_matrix->end()));
    // The flag says how the matrix is applied, so without a matrix it is left out.
    if (a.matrix) state.number("matrix_flag", static_cast<std::int32_t>(a.matrix_flag));
    if (a.threshold) state.number("threshold", *a.threshold);
    if (a.gamma) state.number("gamma", *a.gamma);
    if (a.color_key) state.integers("color_key", {argb_of(a.color_key->first), argb_of(a.color_key->second)});
    if (!a.remap.empty()) state.integers("remap_table", argb_pairs(a.remap));
    if (a.output_channel) state.number("output_channel", static_cast<std::int32_t>(*a.output_channel));
    // Just the length of the profile is recorded; its bytes do not travel with the state.
    if (!a.output_profile.empty()) state.number("output_profile_size", static_cast<double>(a.output_profile.size()));
    return state;
}

}  // namespace

ObjectRef ImageAttributesExtensions::call_000_ToGdiImageAttributes(
    const std::shared_ptr<ImageAttributes>& image_attributes) {
    const ImageAttributesModel& attributes = required(image_attributes, "imageAttributes");
    // By ColorAdjustType, the categories that have settings of their own.
    static constexpr const char* kCategories[] = {"default", "bitmap", "brush", "pen", "text"};
    DrawingState state;
    // The index picks the name, so index 1 is written under "bitmap". The names must stay in the
    // order of `adjust`, and a category added there needs one here too, or the lookup runs past
    // the array. Categories without settings are skipped.
    for (std::size_t i = 0; i < attributes.adjust.size(); ++i)
        if (attributes.adjust[i].has_any()) state.text(kCategories[i], adjustment_state(attributes.adjust[i]).literal());
    // This table belongs to the attributes as a whole and is kept apart from the "brush" category
    // above.
    if (!attributes.brush_remap.empty()) state.integers("brush_remap_table", argb_pairs(attributes.brush_remap));
    state.number("wrap_mode", static_cast<std::int32_t>(attributes.wrap_mode));
    state.integers("wrap_color", {argb_of(attributes.wrap_color)}).number("clamp", attributes.clamp ? 1 : 0);
    return drawing(kDrawingImageAttributesType, state);
}

namespace {

// The unit is a parameter of its own, not read from the font, so that both overloads below can
// share this function.
ObjectRef font_drawing(const ed::Font& font, std::int32_t unit) {
    DrawingState state;
    state.text("name", font.name()).number("size", font.size());
    state.number("style", static_cast<std::int32_t>(font.style())).number("unit", unit);
    state.number("gdi_char_set", static_cast<std::int32_t>(font.character_set()));
    return std::make_shared<DrawingObject>(kDrawingFontType, state);
}

}  // namespace

ObjectRef FontExtensions::call_000_ToGdiFont(const std::shared_ptr<Font>& font) {
    const Font& f = required(font, "font");
    // Passes the font's own unit, so size and unit keep their meaning together.
    return font_drawing(*f.object, static_cast<std::int32_t>(f.object->unit()));
}

// The font at the same size in another unit; the drawing module's fonts
// refuse the Display unit, as this module's do.
ObjectRef FontExtensions::call_001_ToGdiFont(const std::shared_ptr<Font>& font, int32_t font_unit) {
    const Font& f = required(font, "font");
    // The number comes from the caller unchecked, so both ends are tested and Display is cut out
    // of the middle. In System.Drawing's numbering that admits 0 and 2 to 6.
    if (font_unit < static_cast<std::int32_t>(ed::GraphicsUnit::World) ||
        font_unit > static_cast<std::int32_t>(ed::GraphicsUnit::Millimeter) ||
        font_unit == static_cast<std::int32_t>(ed::GraphicsUnit::Display))
        throw engine::ArgumentException("Font cannot be created with the unit given. (Parameter 'unit')");
    // The size is not converted: a font of 12 points asked for in pixels becomes one of 12 pixels,
    // which is a different height on the page.
    return font_drawing(*f.object, font_unit);
}

ObjectRef StringFormatExtensions::call_000_ToGdiStringFormat(const std::shared_ptr<StringFormat>& string_format) {
    const StringFormat& s = required(string_format, "stringFormat");
    // Refers to the engine object inside `s`, which the caller's pointer keeps alive during the
    // call.
    const ed::StringFormat& format = *s.object;
    DrawingState state;
    // The settings are copied out as numbers; the language is written as it stands, while the
    // others are enums or flags and need the cast.
    state.number("format_flags", static_cast<std::int32_t>(format.format_flags()))
        .number("alignment", static_cast<std::int32_t>(format.alignment()))
        .number("line_alignment", static_cast<std::int32_t>(format.line_alignment()))
        .number("hotkey_prefix", static_cast<std::int32_t>(format.hotkey_prefix()))
        .number("trimming", static_cast<std::int32_t>(format.trimming()))
        .number("digit_substitution_method", static_cast<std::int32_t>(format.digit_substitution_method()))
        .number("digit_substitution_language", format.digit_substitution_language());
    return drawing(kDrawingStringFormatType, state);
}

}  // namespace vemora::interop::api::extensions

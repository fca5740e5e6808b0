#include "vemora/interop/drawing.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace vemora::interop {

const TypeInfo kDrawingImageType{"System.Drawing.Image", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingBitmapType{"System.Drawing.Bitmap", TypeInfo::Kind::Class, &kDrawingImageType};
const TypeInfo kDrawingBrushType{"System.Drawing.Brush", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingPenType{"System.Drawing.Pen", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingFontType{"System.Drawing.Font", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingRegionType{"System.Drawing.Region", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingStringFormatType{"System.Drawing.StringFormat", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingMatrixType{"System.Drawing.Drawing2D.Matrix", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingColorBlendType{"System.Drawing.Drawing2D.ColorBlend", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingGraphicsPathType{"System.Drawing.Drawing2D.GraphicsPath", TypeInfo::Kind::Class,
                                        &kObjectType};
const TypeInfo kDrawingColorMapType{"System.Drawing.Imaging.ColorMap", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingColorMatrixType{"System.Drawing.Imaging.ColorMatrix", TypeInfo::Kind::Class, &kObjectType};
const TypeInfo kDrawingImageAttributesType{"System.Drawing.Imaging.ImageAttributes", TypeInfo::Kind::Class,
                                           &kObjectType};
const TypeInfo kDrawingColorType{"System.Drawing.Color", TypeInfo::Kind::ValueType, &kValueTypeType};
const TypeInfo kDrawingPointFType{"System.Drawing.PointF", TypeInfo::Kind::ValueType, &kValueTypeType};
const TypeInfo kDrawingRectangleType{"System.Drawing.Rectangle", TypeInfo::Kind::ValueType, &kValueTypeType};
const TypeInfo kDrawingRectangleFType{"System.Drawing.RectangleF", TypeInfo::Kind::ValueType, &kValueTypeType};

namespace {

// A number as a Python literal that reads back as the same double.
std::string number_literal(double value) {
    if (std::isnan(value)) return "float('nan')";
    if (std::isinf(value)) return value > 0 ? "float('inf')" : "-float('inf')";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

void DrawingState::key(std::string_view name) {
    if (!entries_.empty()) entries_ += ", ";
    text_literal(entries_, name);
    entries_ += ": ";
}

DrawingState& DrawingState::number(std::string_view name, double value) {
    key(name);
    entries_ += number_literal(value);
    return *this;
}

DrawingState& DrawingState::numbers(std::string_view name, const std::vector<double>& values) {
    key(name);
    entries_ += "(";
    for (double v : values) entries_ += number_literal(v) + ",";
    entries_ += ")";
    return *this;
}

DrawingState& DrawingState::integers(std::string_view name, const std::vector<std::int64_t>& values) {
    key(name);
    entries_ += "(";
    for (std::int64_t v : values) entries_ += std::to_string(v) + ",";
    entries_ += ")";
    return *this;
}

DrawingState& DrawingState::text(std::string_view name, std::string_view value) {
    key(name);
    text_literal(entries_, value);
    return *this;
}

void DrawingState::text_literal(std::string& out, std::string_view value) {
    // UTF-8 passes through; quotes, backslashes and controls are escaped.
    out += '\'';
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '\'';
}

ObjectRef make_drawing_bitmap(std::int32_t width, std::int32_t height, const std::vector<std::int32_t>& pixels) {
    DrawingState state;
    state.number("width", width).number("height", height);
    // ARGB words as the drawing module's colours give them: unsigned.
    std::vector<std::int64_t> argb;
    argb.reserve(pixels.size());
    for (std::int32_t v : pixels) argb.push_back(static_cast<std::uint32_t>(v));
    state.integers("pixels", argb);
    return std::make_shared<DrawingObject>(kDrawingBitmapType, state);
}

namespace {

// The drawing service: the state of a drawing object as a Python str.
std::int32_t GetStateOfObj(void* handle, PyRef* out) {
    return guarded<std::int32_t>(0, [&] {
        if (!out) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'out')");
        auto* drawing = dynamic_cast<const DrawingObject*>(&deref_handle(handle));
        if (!drawing) throw engine::InvalidCastException("The object is no drawing object.");
        PyRef text = make_py_str_utf8(drawing->state());
        if (!text) return 0;  // the str builder left its error pending
        *out = text;
        return 1;
    });
}

const MemberExport kDrawingMembers[] = {{"GetStateOfObj", export_fn(&GetStateOfObj)}};
const TypeExport kDrawingHost{"Vemora.Sketra.Interop.DrawingHost", kDrawingMembers, std::size(kDrawingMembers)};
const TypeExportRegistrar kDrawingRegistrar(kDrawingHost);

}  // namespace
}  // namespace vemora::interop

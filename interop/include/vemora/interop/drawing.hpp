// The objects of the sibling drawing module that the drawing conversions
// make. Each keeps the values it was made with, which the drawing service
// hands to that module as its state: a Python dict literal of names to
// numbers, tuples of numbers and texts.
#pragma once

#include "vemora/interop/object.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::interop {

// System.Drawing types the conversions make, by their .NET full names.
extern const TypeInfo kDrawingImageType;  // System.Drawing.Image
extern const TypeInfo kDrawingBitmapType;  // System.Drawing.Bitmap
extern const TypeInfo kDrawingBrushType;  // System.Drawing.Brush
extern const TypeInfo kDrawingPenType;  // System.Drawing.Pen
extern const TypeInfo kDrawingFontType;  // System.Drawing.Font
extern const TypeInfo kDrawingRegionType;  // System.Drawing.Region
extern const TypeInfo kDrawingStringFormatType;  // System.Drawing.StringFormat
extern const TypeInfo kDrawingMatrixType;  // System.Drawing.Drawing2D.Matrix
extern const TypeInfo kDrawingColorBlendType;  // System.Drawing.Drawing2D.ColorBlend
extern const TypeInfo kDrawingGraphicsPathType;  // System.Drawing.Drawing2D.GraphicsPath
extern const TypeInfo kDrawingColorMapType;  // System.Drawing.Imaging.ColorMap
extern const TypeInfo kDrawingColorMatrixType;  // System.Drawing.Imaging.ColorMatrix
extern const TypeInfo kDrawingImageAttributesType;  // System.Drawing.Imaging.ImageAttributes
// The value types whose records cross as themselves (vemora/sketra/records.h).
extern const TypeInfo kDrawingColorType;  // System.Drawing.Color
extern const TypeInfo kDrawingPointFType;  // System.Drawing.PointF
extern const TypeInfo kDrawingRectangleType;  // System.Drawing.Rectangle
extern const TypeInfo kDrawingRectangleFType;  // System.Drawing.RectangleF

// Builds a state: entries in the order added, names unique by the caller.
class DrawingState {
public:
    DrawingState& number(std::string_view name, double value);
    DrawingState& numbers(std::string_view name, const std::vector<double>& values);
    DrawingState& integers(std::string_view name, const std::vector<std::int64_t>& values);
    DrawingState& text(std::string_view name, std::string_view value);
    std::string literal() const { return "{" + entries_ + "}"; }

private:
    void key(std::string_view name);
    static void text_literal(std::string& out, std::string_view value);
    std::string entries_;
};

// A drawing object: its type, its state and nothing else. Its text is the
// type's full name, as the drawing module's objects give it.
class DrawingObject : public Object {
public:
    DrawingObject(const TypeInfo& type, const DrawingState& state) : type_(&type), state_(state.literal()) {}
    const TypeInfo& type() const override { return *type_; }
    const std::string& state() const { return state_; }
    Custody custody() const override { return Custody::Own; }

private:
    const TypeInfo* type_;
    std::string state_;
};

// A 32-bit ARGB bitmap of the given pixels, rows top down.
ObjectRef make_drawing_bitmap(std::int32_t width, std::int32_t height, const std::vector<std::int32_t>& pixels);

}  // namespace vemora::interop

/*
 * Implements points, sizes and rectangles in an integer and a float form. Rectangles store a
 * corner with width and height, and derive the right and bottom edges from them. Integer
 * arithmetic goes through the wrap_ helpers, because signed overflow is undefined in C++, while
 * conversions from float go through saturate_to_int32. Negative widths and heights are allowed and
 * kept until normalize() is called. The static methods return a new value, and the members that
 * change a shape work in place.
 */
#include "vemora/engine/drawing/geometry.hpp"

#include "drawing/hash.hpp"
#include "drawing/numeric.hpp"
#include "drawing/text.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::drawing {

using detail::float_hash;
using detail::format_float;
using detail::hash_combine;
using detail::round_half_even;
using detail::saturate_to_int32;
using detail::wrap_add;
using detail::wrap_sub;
using detail::wrap_twice;

namespace {

// Keeps the bit pattern, so negative values are well defined as hash input: -1 becomes 4294967295.
std::uint32_t u(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Rounds toward positive infinity, so 2.1 gives 3 and -2.1 gives -2. The limit is applied after
// rounding because casting an out-of-range double to an integer is undefined.
std::int32_t ceiling_of(float v) {
    return saturate_to_int32(std::ceil(static_cast<double>(v)));
}
// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t round_of(float v) {
    return saturate_to_int32(round_half_even(static_cast<double>(v)));
}
// Leaves dropping the fraction to saturate_to_int32; the two helpers above hand it a whole number.
std::int32_t truncate_of(float v) {
    return saturate_to_int32(static_cast<double>(v));
}

// Builds text such as {X=1,Y=2}. The separator is a parameter because the types differ: Point and
// both rectangles use a bare comma, while PointF and both sizes put a space after it.
std::string braces(std::initializer_list<std::pair<const char*, std::string>> fields, const char* separator) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first) out += separator;
        first = false;
        out += name;
        out += '=';
        out += value;
    }
    return out + "}";
}

}  // namespace

// Point

Point::Point(const Size& size) : x_(size.width()), y_(size.height()) {}

void Point::offset(std::int32_t dx, std::int32_t dy) {
    x_ = wrap_add(x_, dx);
    y_ = wrap_add(y_, dy);
}

Point Point::add(const Point& p, const Size& s) {
    return {wrap_add(p.x_, s.width()), wrap_add(p.y_, s.height())};
}
Point Point::subtract(const Point& p, const Size& s) {
    return {wrap_sub(p.x_, s.width()), wrap_sub(p.y_, s.height())};
}
Point Point::ceiling(const PointF& p) {
    return {ceiling_of(p.x()), ceiling_of(p.y())};
}
Point Point::round(const PointF& p) {
    return {round_of(p.x()), round_of(p.y())};
}
Point Point::truncate(const PointF& p) {
    return {truncate_of(p.x()), truncate_of(p.y())};
}

std::int32_t Point::hash_code() const {
    return hash_combine({u(x_), u(y_)});
}
std::string Point::to_string() const {
    return braces({{"X", std::to_string(x_)}, {"Y", std::to_string(y_)}}, ",");
}

// PointF

PointF PointF::add(const PointF& p, const Size& s) {
    return add(p, SizeF(s));
}
PointF PointF::add(const PointF& p, const SizeF& s) {
    return {p.x_ + s.width(), p.y_ + s.height()};
}
PointF PointF::subtract(const PointF& p, const Size& s) {
    return subtract(p, SizeF(s));
}
PointF PointF::subtract(const PointF& p, const SizeF& s) {
    return {p.x_ - s.width(), p.y_ - s.height()};
}

std::int32_t PointF::hash_code() const {
    return hash_combine({float_hash(x_), float_hash(y_)});
}
std::string PointF::to_string() const {
    return braces({{"X", format_float(x_)}, {"Y", format_float(y_)}}, ", ");
}

// Size

Size Size::add(const Size& a, const Size& b) {
    return {wrap_add(a.width_, b.width_), wrap_add(a.height_, b.height_)};
}
Size Size::subtract(const Size& a, const Size& b) {
    return {wrap_sub(a.width_, b.width_), wrap_sub(a.height_, b.height_)};
}
Size Size::ceiling(const SizeF& s) {
    return {ceiling_of(s.width()), ceiling_of(s.height())};
}
Size Size::round(const SizeF& s) {
    return {round_of(s.width()), round_of(s.height())};
}
Size Size::truncate(const SizeF& s) {
    return {truncate_of(s.width()), truncate_of(s.height())};
}

std::int32_t Size::hash_code() const {
    return hash_combine({u(width_), u(height_)});
}
std::string Size::to_string() const {
    return braces({{"Width", std::to_string(width_)}, {"Height", std::to_string(height_)}}, ", ");
}

// SizeF

SizeF SizeF::add(const SizeF& a, const SizeF& b) {
    return {a.width_ + b.width_, a.height_ + b.height_};
}
SizeF SizeF::subtract(const SizeF& a, const SizeF& b) {
    return {a.width_ - b.width_, a.height_ - b.height_};
}
// Drops the fractions instead of rounding; Size::round and Size::ceiling are there for the other
// results.
Size SizeF::to_size() const {
    return Size::truncate(*this);
}

std::int32_t SizeF::hash_code() const {
    return hash_combine({float_hash(width_), float_hash(height_)});
}
std::string SizeF::to_string() const {
    return braces({{"Width", format_float(width_)}, {"Height", format_float(height_)}}, ", ");
}

// Rectangle

Rectangle Rectangle::from_left_top_right_bottom(std::int32_t left, std::int32_t top, std::int32_t right,
                                                std::int32_t bottom) {
    // Edges 10, 20, 50, 30 give width 40 and height 10. A right edge left of the left one gives a
    // negative width, which is kept.
    return {left, top, wrap_sub(right, left), wrap_sub(bottom, top)};
}

// Takes any two opposite corners: sorting the coordinates first keeps the size from turning
// negative. (5,1) and (2,8) give x 2, y 1, width 3, height 7.
Rectangle Rectangle::from_points(const Point& p1, const Point& p2) {
    return from_left_top_right_bottom(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                                      std::max(p1.y(), p2.y()));
}

// Converts the four stored numbers separately, not the edges. With x 0.1 and width 0.1 the right
// edge is 0.2, yet the result has x 1, width 1 and right edge 2. The same holds for round and
// truncate.
Rectangle Rectangle::ceiling(const RectangleF& v) {
    return {ceiling_of(v.x()), ceiling_of(v.y()), ceiling_of(v.width()), ceiling_of(v.height())};
}
Rectangle Rectangle::round(const RectangleF& v) {
    return {round_of(v.x()), round_of(v.y()), round_of(v.width()), round_of(v.height())};
}
Rectangle Rectangle::truncate(const RectangleF& v) {
    return {truncate_of(v.x()), truncate_of(v.y()), truncate_of(v.width()), truncate_of(v.height())};
}

// The first column past the rectangle, not the last one inside it.
std::int32_t Rectangle::right() const {
    return wrap_add(x_, width_);
}
std::int32_t Rectangle::bottom() const {
    return wrap_add(y_, height_);
}

void Rectangle::set_left(std::int32_t left) {
    // The width must be computed before x_ changes, since right() reads both. With x 10 and width
    // 20, moving the left edge to 15 gives width 15 and leaves the right edge at 30.
    width_ = wrap_sub(right(), left);
    x_ = left;
}
void Rectangle::set_top(std::int32_t top) {
    height_ = wrap_sub(bottom(), top);
    y_ = top;
}
// Moves the edge by changing the width alone; a value left of x_ makes the width negative.
void Rectangle::set_right(std::int32_t right) {
    width_ = wrap_sub(right, x_);
}
void Rectangle::set_bottom(std::int32_t bottom) {
    height_ = wrap_sub(bottom, y_);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: x 0 with width
// 10 holds 0 to 9. A width or height of zero therefore holds no point.
bool Rectangle::contains(std::int32_t x, std::int32_t y) const {
    return x_ <= x && x < right() && y_ <= y && y < bottom();
}
// Edges may coincide here, so a rectangle contains itself.
bool Rectangle::contains(const Rectangle& r) const {
    return x_ <= r.x_ && r.right() <= right() && y_ <= r.y_ && r.bottom() <= bottom();
}
// Strict comparisons: rectangles that only share an edge do not intersect.
bool Rectangle::intersects_with(const Rectangle& r) const {
    return r.x_ < right() && x_ < r.right() && r.y_ < bottom() && y_ < r.bottom();
}

void Rectangle::inflate(std::int32_t width, std::int32_t height) {
    x_ = wrap_sub(x_, width);
    y_ = wrap_sub(y_, height);
    // The size grows by twice the amount because both sides move: x 10, width 20 inflated by 5
    // gives x 5, width 30. Negative amounts shrink, and nothing stops the size from falling below
    // zero.
    width_ = wrap_add(width_, wrap_twice(width));
    height_ = wrap_add(height_, wrap_twice(height));
}
Rectangle Rectangle::inflate(const Rectangle& rect, std::int32_t x, std::int32_t y) {
    Rectangle r = rect;
    r.inflate(x, y);
    return r;
}

void Rectangle::intersect(const Rectangle& rect) {
    *this = intersect(rect, *this);
}
Rectangle Rectangle::intersect(const Rectangle& a, const Rectangle& b) {
    std::int32_t x1 = std::max(a.x_, b.x_), x2 = std::min(a.right(), b.right());
    std::int32_t y1 = std::max(a.y_, b.y_), y2 = std::min(a.bottom(), b.bottom());
    // Equal edges pass, so unlike intersects_with this accepts touching rectangles. {0,0,10,10}
    // and {10,0,5,5} give {10,0,0,5}, with no width but a position; only separate ones give
    // empty().
    if (x2 >= x1 && y2 >= y1) return {x1, y1, wrap_sub(x2, x1), wrap_sub(y2, y1)};
    return empty();
}
// An empty rectangle is not skipped, its corner still counts: {10,10,5,5} joined with {0,0,0,0}
// gives {0,0,15,15}. The underscore is there because union is a C++ keyword.
Rectangle Rectangle::union_(const Rectangle& a, const Rectangle& b) {
    std::int32_t x1 = std::min(a.x_, b.x_), x2 = std::max(a.right(), b.right());
    std::int32_t y1 = std::min(a.y_, b.y_), y2 = std::max(a.bottom(), b.bottom());
    return {x1, y1, wrap_sub(x2, x1), wrap_sub(y2, y1)};
}

void Rectangle::offset(std::int32_t x, std::int32_t y) {
    x_ = wrap_add(x_, x);
    y_ = wrap_add(y_, y);
}

void Rectangle::normalize() {
    if (width_ < 0) {
        // The corner moves while the width is still negative: x 10 with width -4 becomes x 6 with
        // width 4, covering the same span.
        x_ = wrap_add(x_, width_);
        width_ = wrap_sub(0, width_);
    }
    if (height_ < 0) {
        y_ = wrap_add(y_, height_);
        height_ = wrap_sub(0, height_);
    }
}

// Depends on the current fields, so changing a rectangle in place changes its hash.
std::int32_t Rectangle::hash_code() const {
    return hash_combine({u(x_), u(y_), u(width_), u(height_)});
}
std::string Rectangle::to_string() const {
    return braces({{"X", std::to_string(x_)},
                   {"Y", std::to_string(y_)},
                   {"Width", std::to_string(width_)},
                   {"Height", std::to_string(height_)}},
                  ",");
}

// RectangleF

RectangleF RectangleF::from_left_top_right_bottom(float left, float top, float right, float bottom) {
    return {left, top, right - left, bottom - top};
}

RectangleF RectangleF::from_points(const PointF& p1, const PointF& p2) {
    return from_left_top_right_bottom(detail::min_f(p1.x(), p2.x()), detail::min_f(p1.y(), p2.y()),
                                      detail::max_f(p1.x(), p2.x()), detail::max_f(p1.y(), p2.y()));
}

void RectangleF::set_left(float left) {
    // As in the integer form, the width comes first because right() still needs the old x_.
    width_ = right() - left;
    x_ = left;
}
void RectangleF::set_top(float top) {
    height_ = bottom() - top;
    y_ = top;
}

// Half-open like the integer version. A NaN coordinate fails the comparisons and so lies in no
// rectangle.
bool RectangleF::contains(float x, float y) const {
    return x_ <= x && x < right() && y_ <= y && y < bottom();
}
bool RectangleF::contains(const RectangleF& r) const {
    return x_ <= r.x_ && r.right() <= right() && y_ <= r.y_ && r.bottom() <= bottom();
}
bool RectangleF::intersects_with(const RectangleF& r) const {
    return r.x_ < right() && x_ < r.right() && r.y_ < bottom() && y_ < r.bottom();
}

void RectangleF::inflate(float x, float y) {
    x_ -= x;
    y_ -= y;
    width_ += 2.0f * x;
    height_ += 2.0f * y;
}
RectangleF RectangleF::inflate(const RectangleF& rect, float x, float y) {
    RectangleF r = rect;
    r.inflate(x, y);
    return r;
}

void RectangleF::intersect(const RectangleF& rect) {
    *this = intersect(rect, *this);
}
// Touching edges count here too and give a rectangle without width or height at the shared edge.
RectangleF RectangleF::intersect(const RectangleF& a, const RectangleF& b) {
    float x1 = detail::max_f(a.x_, b.x_), x2 = detail::min_f(a.right(), b.right());
    float y1 = detail::max_f(a.y_, b.y_), y2 = detail::min_f(a.bottom(), b.bottom());
    if (x2 >= x1 && y2 >= y1) return {x1, y1, x2 - x1, y2 - y1};
    return empty();
}
RectangleF RectangleF::union_(const RectangleF& a, const RectangleF& b) {
    float x1 = detail::min_f(a.x_, b.x_), x2 = detail::max_f(a.right(), b.right());
    float y1 = detail::min_f(a.y_, b.y_), y2 = detail::max_f(a.bottom(), b.bottom());
    return {x1, y1, x2 - x1, y2 - y1};
}

void RectangleF::offset(float x, float y) {
    x_ += x;
    y_ += y;
}

void RectangleF::normalize() {
    // A NaN width is not below zero, so it passes through unchanged.
    if (width_ < 0.0f) {
        x_ += width_;
        width_ = -width_;
    }
    if (height_ < 0.0f) {
        y_ += height_;
        height_ = -height_;
    }
}

std::int32_t RectangleF::hash_code() const {
    return hash_combine({float_hash(x_), float_hash(y_), float_hash(width_), float_hash(height_)});
}
std::string RectangleF::to_string() const {
    return braces({{"X", format_float(x_)},
                   {"Y", format_float(y_)},
                   {"Width", format_float(width_)},
                   {"Height", format_float(height_)}},
                  ",");
}

}  // namespace vemora::engine::drawing

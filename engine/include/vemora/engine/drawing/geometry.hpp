// Points, sizes and rectangles, in 32-bit integers and in single precision.
//
// The arithmetic is that of the object model's value types: integer sums and
// differences wrap around, float results are float32 results, conversions to
// integers saturate at the int32 limits (NaN gives 0), and round() goes to
// the even neighbour on a tie (2.5 rounds to 2, 3.5 to 4).
//
// to_string() gives the values' string forms: "{X=1,Y=2}", "{X=1.5, Y=2}",
// "{Width=3, Height=4}", "{X=0,Y=0,Width=0,Height=0}"; floats print as their
// shortest round-trip text. hash_code() is stable across processes.
#pragma once

#include "vemora/engine/drawing/value_hash.hpp"

#include <cstdint>
#include <string>

namespace vemora::engine::drawing {

class Size;
class SizeF;
class PointF;

class Point {
public:
    constexpr Point() = default;
    constexpr Point(std::int32_t x, std::int32_t y) : x_(x), y_(y) {}
    explicit Point(const Size& size);
    // x from the low 16 bits of dw, y from the high 16 bits, both signed.
    explicit constexpr Point(std::int32_t dw)
        : x_(static_cast<std::int16_t>(dw & 0xFFFF)), y_(static_cast<std::int16_t>((dw >> 16) & 0xFFFF)) {}

    static constexpr Point empty() { return {}; }

    constexpr std::int32_t x() const { return x_; }
    constexpr std::int32_t y() const { return y_; }
    void set_x(std::int32_t x) { x_ = x; }
    void set_y(std::int32_t y) { y_ = y; }
    constexpr bool is_empty() const { return x_ == 0 && y_ == 0; }

    void offset(std::int32_t dx, std::int32_t dy);
    void offset(const Point& point) { offset(point.x_, point.y_); }

    static Point add(const Point& point, const Size& size);
    static Point subtract(const Point& point, const Size& size);
    static Point ceiling(const PointF& point);
    static Point round(const PointF& point);
    static Point truncate(const PointF& point);

    friend constexpr bool operator==(const Point&, const Point&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

class PointF {
public:
    constexpr PointF() = default;
    constexpr PointF(float x, float y) : x_(x), y_(y) {}
    constexpr PointF(const Point& p) : x_(static_cast<float>(p.x())), y_(static_cast<float>(p.y())) {}

    static constexpr PointF empty() { return {}; }

    constexpr float x() const { return x_; }
    constexpr float y() const { return y_; }
    void set_x(float x) { x_ = x; }
    void set_y(float y) { y_ = y; }
    constexpr bool is_empty() const { return x_ == 0.0f && y_ == 0.0f; }

    static PointF add(const PointF& point, const Size& size);
    static PointF add(const PointF& point, const SizeF& size);
    static PointF subtract(const PointF& point, const Size& size);
    static PointF subtract(const PointF& point, const SizeF& size);

    // Float comparison: a coordinate that is NaN makes the point unequal to
    // every point, itself included.
    friend constexpr bool operator==(const PointF&, const PointF&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
};

class Size {
public:
    constexpr Size() = default;
    constexpr Size(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
    explicit constexpr Size(const Point& point) : width_(point.x()), height_(point.y()) {}

    static constexpr Size empty() { return {}; }

    constexpr std::int32_t width() const { return width_; }
    constexpr std::int32_t height() const { return height_; }
    void set_width(std::int32_t width) { width_ = width; }
    void set_height(std::int32_t height) { height_ = height; }
    constexpr bool is_empty() const { return width_ == 0 && height_ == 0; }

    static Size add(const Size& size1, const Size& size2);
    static Size subtract(const Size& size1, const Size& size2);
    static Size ceiling(const SizeF& size);
    static Size round(const SizeF& size);
    static Size truncate(const SizeF& size);

    friend constexpr bool operator==(const Size&, const Size&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

class SizeF {
public:
    constexpr SizeF() = default;
    constexpr SizeF(float width, float height) : width_(width), height_(height) {}
    explicit constexpr SizeF(const PointF& point) : width_(point.x()), height_(point.y()) {}
    constexpr SizeF(const Size& size)
        : width_(static_cast<float>(size.width())), height_(static_cast<float>(size.height())) {}

    static constexpr SizeF empty() { return {}; }

    constexpr float width() const { return width_; }
    constexpr float height() const { return height_; }
    void set_width(float width) { width_ = width; }
    void set_height(float height) { height_ = height; }
    // Both zero; a size with a NaN side is not empty.
    constexpr bool is_empty() const { return width_ == 0.0f && height_ == 0.0f; }

    static SizeF add(const SizeF& size1, const SizeF& size2);
    static SizeF subtract(const SizeF& size1, const SizeF& size2);
    constexpr PointF to_point_f() const { return {width_, height_}; }
    // Truncates each side toward zero.
    Size to_size() const;

    friend constexpr bool operator==(const SizeF&, const SizeF&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    float width_ = 0.0f;
    float height_ = 0.0f;
};

class RectangleF;

// A rectangle of integers. Right and bottom lie just outside it: contains()
// takes x from x() up to, not including, right().
class Rectangle {
public:
    constexpr Rectangle() = default;
    constexpr Rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : x_(x), y_(y), width_(width), height_(height) {}
    constexpr Rectangle(const Point& location, const Size& size)
        : x_(location.x()), y_(location.y()), width_(size.width()), height_(size.height()) {}

    static constexpr Rectangle empty() { return {}; }
    static Rectangle from_left_top_right_bottom(std::int32_t left, std::int32_t top, std::int32_t right,
                                                std::int32_t bottom);
    // The smallest rectangle with both points as corners (never negative).
    static Rectangle from_points(const Point& point1, const Point& point2);
    static Rectangle ceiling(const RectangleF& value);
    static Rectangle round(const RectangleF& value);
    static Rectangle truncate(const RectangleF& value);

    constexpr Point location() const { return {x_, y_}; }
    void set_location(const Point& location) {
        x_ = location.x();
        y_ = location.y();
    }
    constexpr Size size() const { return {width_, height_}; }
    void set_size(const Size& size) {
        width_ = size.width();
        height_ = size.height();
    }
    constexpr std::int32_t x() const { return x_; }
    constexpr std::int32_t y() const { return y_; }
    constexpr std::int32_t width() const { return width_; }
    constexpr std::int32_t height() const { return height_; }
    void set_x(std::int32_t x) { x_ = x; }
    void set_y(std::int32_t y) { y_ = y; }
    void set_width(std::int32_t width) { width_ = width; }
    void set_height(std::int32_t height) { height_ = height; }

    // The edges. Setting one edge moves that edge alone: the opposite edge
    // stays where it was and the width or height changes.
    constexpr std::int32_t left() const { return x_; }
    constexpr std::int32_t top() const { return y_; }
    std::int32_t right() const;
    std::int32_t bottom() const;
    void set_left(std::int32_t left);
    void set_top(std::int32_t top);
    void set_right(std::int32_t right);
    void set_bottom(std::int32_t bottom);

    // All four values zero, unlike RectangleF, which asks for a positive area.
    constexpr bool is_empty() const { return x_ == 0 && y_ == 0 && width_ == 0 && height_ == 0; }

    bool contains(std::int32_t x, std::int32_t y) const;
    bool contains(const Point& point) const { return contains(point.x(), point.y()); }
    bool contains(const Rectangle& rect) const;
    bool intersects_with(const Rectangle& rect) const;

    void inflate(std::int32_t width, std::int32_t height);
    void inflate(const Size& size) { inflate(size.width(), size.height()); }
    static Rectangle inflate(const Rectangle& rect, std::int32_t x, std::int32_t y);
    // Replaces this rectangle with its intersection with rect (empty() when
    // they do not meet).
    void intersect(const Rectangle& rect);
    static Rectangle intersect(const Rectangle& a, const Rectangle& b);
    // union is a C++ keyword.
    static Rectangle union_(const Rectangle& a, const Rectangle& b);
    void offset(std::int32_t x, std::int32_t y);
    void offset(const Point& pos) { offset(pos.x(), pos.y()); }
    // Turns a negative width or height into a positive one over the same area.
    void normalize();

    friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

class RectangleF {
public:
    constexpr RectangleF() = default;
    constexpr RectangleF(float x, float y, float width, float height) : x_(x), y_(y), width_(width), height_(height) {}
    constexpr RectangleF(const PointF& location, const SizeF& size)
        : x_(location.x()), y_(location.y()), width_(size.width()), height_(size.height()) {}
    constexpr RectangleF(const Rectangle& r)
        : x_(static_cast<float>(r.x())),
          y_(static_cast<float>(r.y())),
          width_(static_cast<float>(r.width())),
          height_(static_cast<float>(r.height())) {}

    static constexpr RectangleF empty() { return {}; }
    static RectangleF from_left_top_right_bottom(float left, float top, float right, float bottom);
    static RectangleF from_points(const PointF& point1, const PointF& point2);

    constexpr PointF location() const { return {x_, y_}; }
    void set_location(const PointF& location) {
        x_ = location.x();
        y_ = location.y();
    }
    constexpr SizeF size() const { return {width_, height_}; }
    void set_size(const SizeF& size) {
        width_ = size.width();
        height_ = size.height();
    }
    constexpr float x() const { return x_; }
    constexpr float y() const { return y_; }
    constexpr float width() const { return width_; }
    constexpr float height() const { return height_; }
    void set_x(float x) { x_ = x; }
    void set_y(float y) { y_ = y; }
    void set_width(float width) { width_ = width; }
    void set_height(float height) { height_ = height; }

    // The edges; setting one moves that edge alone, as in Rectangle.
    constexpr float left() const { return x_; }
    constexpr float top() const { return y_; }
    constexpr float right() const { return x_ + width_; }
    constexpr float bottom() const { return y_ + height_; }
    void set_left(float left);
    void set_top(float top);
    void set_right(float right) { width_ = right - x_; }
    void set_bottom(float bottom) { height_ = bottom - y_; }

    // Not a positive area: width or height zero or negative.
    constexpr bool is_empty() const { return width_ <= 0.0f || height_ <= 0.0f; }

    bool contains(float x, float y) const;
    bool contains(const PointF& point) const { return contains(point.x(), point.y()); }
    bool contains(const RectangleF& rect) const;
    bool intersects_with(const RectangleF& rect) const;

    void inflate(float x, float y);
    void inflate(const SizeF& size) { inflate(size.width(), size.height()); }
    static RectangleF inflate(const RectangleF& rect, float x, float y);
    void intersect(const RectangleF& rect);
    static RectangleF intersect(const RectangleF& a, const RectangleF& b);
    static RectangleF union_(const RectangleF& a, const RectangleF& b);
    void offset(float x, float y);
    void offset(const PointF& pos) { offset(pos.x(), pos.y()); }
    void normalize();

    friend constexpr bool operator==(const RectangleF&, const RectangleF&) = default;
    std::int32_t hash_code() const;
    std::string to_string() const;

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace vemora::engine::drawing

VEMORA_DRAWING_STD_HASH(Point)
VEMORA_DRAWING_STD_HASH(PointF)
VEMORA_DRAWING_STD_HASH(Size)
VEMORA_DRAWING_STD_HASH(SizeF)
VEMORA_DRAWING_STD_HASH(Rectangle)
VEMORA_DRAWING_STD_HASH(RectangleF)

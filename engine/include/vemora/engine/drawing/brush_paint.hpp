// The paint of the object model's brushes: hatch patterns, textures, linear
// gradients and path gradients, each a PaintSource that the painter fills
// with. Every source is built for one fill: its brush-space geometry mapped
// by the brush's own transform and then the world transform of the drawing.
#pragma once

#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/path.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vemora::engine::drawing {

// How a texture or gradient continues past its own extent.
enum class WrapMode : std::int32_t { Tile = 0, TileFlipX = 1, TileFlipY = 2, TileFlipXY = 3, Clamp = 4 };

// --- Hatches ---------------------------------------------------------------

constexpr int kHatchStyleCount = 53;

// The 8x8 pattern of a hatch style (0 .. 52): eight rows, the most
// significant bit the leftmost pixel. Throws ArgumentException for another
// style.
const std::array<std::uint8_t, 8>& hatch_pattern(int style);

// The pattern repeated from the device origin: set bits take the
// foreground, clear bits the background.
class HatchPaint final : public PaintSource {
public:
    HatchPaint(int style, Rgba foreground, Rgba background);
    void colors(int x, int y, int count, Rgba* out) const override;

private:
    std::array<std::uint8_t, 8> rows_;
    Rgba fg_, bg_;
};

// --- Ramps -----------------------------------------------------------------

// A falloff: at each position (0 .. 1, rising) the share of the end colour.
struct BlendCurve {
    std::vector<float> factors;
    std::vector<float> positions;
    // The factor at t, piecewise linear between the positions.
    float at(float t) const;
};

// Colour stops at positions 0 .. 1 (rising), mixed piecewise linearly.
struct ColorStops {
    std::vector<Rgba> colors;
    std::vector<float> positions;
};

// The falloff of a bell curve: 0 at both ends, `scale` at `focus`.
BlendCurve sigma_bell_blend(float focus, float scale);
// Linear up to `scale` at `focus`, then linear down.
BlendCurve triangular_blend(float focus, float scale);

// The colours along a gradient: two end colours shaped by an optional
// falloff, or colour stops, which take precedence; mixed in sRGB values,
// or in linear light when `gamma_correct` is set.
struct Ramp {
    Rgba start{0, 0, 0, 1};
    Rgba end{1, 1, 1, 1};
    std::optional<BlendCurve> blend;
    std::optional<ColorStops> stops;
    bool gamma_correct = false;
    float opacity = 1;

    Rgba at(float t) const;
};

// --- Linear gradients ------------------------------------------------------

// The gradient line from `from` (t = 0) to `to` (t = 1) in brush space.
struct LinearGeometry {
    Vec2 from{0, 0}, to{1, 0};
};

// The line of a gradient from two points.
LinearGeometry linear_from_points(Vec2 p1, Vec2 p2);
// The line across the rectangle at the angle (degrees, clockwise on a y-down
// raster): t runs from the first corner the line meets to the last. With
// `angle_scalable` the angle is taken in the rectangle's own proportions
// (the gradient of a unit square stretched onto it).
LinearGeometry linear_from_rectangle(double x, double y, double width, double height, double angle,
                                     bool angle_scalable);

class LinearGradientPaint final : public PaintSource {
public:
    // `to_device` maps brush space to device pixels. Clamp holds the end
    // colours beyond the line; the flipping modes mirror every other
    // repeat; the others repeat.
    LinearGradientPaint(LinearGeometry line, Ramp ramp, WrapMode wrap, const Affine& to_device);
    void colors(int x, int y, int count, Rgba* out) const override;
    // Position along the gradient of a device point, wrap applied.
    float position(Vec2 device) const;

private:
    Ramp ramp_;
    WrapMode wrap_;
    // t = a * x + b * y + c in device space.
    double a_ = 0, b_ = 0, c_ = 0;
};

// --- Path gradients --------------------------------------------------------

struct PathGradient {
    // The boundary polygon in brush space (a flattened path).
    std::vector<Vec2> boundary;
    Vec2 center{0, 0};
    Rgba center_color{1, 1, 1, 1};
    // One per boundary point; missing ones repeat the last (white when
    // none).
    std::vector<Rgba> surround;
    // The part around the centre that keeps the centre colour, as scales of
    // the boundary.
    float focus_x = 0, focus_y = 0;
    // Falloff or stops from the boundary (0) to the centre (1).
    std::optional<BlendCurve> blend;
    std::optional<ColorStops> stops;
    bool gamma_correct = false;
    float opacity = 1;
};

// The centroid of a polygon's area (the mean of the points when it has none).
Vec2 polygon_centroid(const std::vector<Vec2>& points);

class PathGradientPaint final : public PaintSource {
public:
    // Outside the boundary the paint is transparent under Clamp; the other
    // modes repeat the boundary's bounding box (flipping as they say).
    PathGradientPaint(PathGradient gradient, WrapMode wrap, const Affine& to_device);
    void colors(int x, int y, int count, Rgba* out) const override;
    // The colour at a brush-space point (no wrap).
    Rgba at(Vec2 p) const;

private:
    PathGradient g_;
    WrapMode wrap_;
    Affine to_brush_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// --- Textures --------------------------------------------------------------

// Straight RGBA pixels of a texture, row by row.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The pixels of an 8-bit RGB or RGBA raster (other formats throw
// NotSupportedException).
TextureImage texture_from_raster(const Raster& raster);
// The part of the image inside the rectangle (clipped to it; throws
// ArgumentException when nothing is left).
TextureImage crop_texture(const TextureImage& image, int x, int y, int width, int height);
// Each pixel's [r g b a 1] times the 5x5 row-vector colour matrix.
void apply_color_matrix(TextureImage& image, const std::array<float, 25>& matrix);

class TexturePaint final : public PaintSource {
public:
    // The image's pixel (0, 0) lies at the brush-space origin, one pixel a
    // unit. Clamp leaves the outside transparent.
    TexturePaint(TextureImage image, WrapMode wrap, const Affine& to_device, float opacity = 1);
    void colors(int x, int y, int count, Rgba* out) const override;

private:
    TextureImage image_;
    WrapMode wrap_;
    Affine to_brush_;
    float opacity_;
    bool pixel_aligned_ = false;
    long long shift_x_ = 0, shift_y_ = 0;
    // Brush-space texel coordinates into the image by the wrap: false
    // where Clamp leaves them outside.
    bool texel(long long x, long long y, int& tx, int& ty) const;
};

}  // namespace vemora::engine::drawing

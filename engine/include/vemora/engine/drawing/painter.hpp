// Painting outlines into raster pixels: the rasteriser's coverage of a path
// weighted onto the colours that a paint source gives, composited over (or
// copied into) the pixels. Brushes are paint sources, so a solid colour, a
// gradient or a texture all fill through this one loop.
#pragma once

#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vemora::engine::drawing {

// Straight (not premultiplied) red, green, blue, alpha in [0, 1].
using Rgba = std::array<float, 4>;

// The colour of each pixel a fill touches, asked for one row span at a time
// (pixel centres are at x + 0.5, y + 0.5 in device space).
class PaintSource {
public:
    virtual ~PaintSource() = default;
    virtual void colors(int x, int y, int count, Rgba* out) const = 0;
    // The one colour of every pixel, for a source that has one.
    virtual const Rgba* uniform() const { return nullptr; }
};

class SolidPaint final : public PaintSource {
public:
    explicit SolidPaint(Rgba color) : color_(color) {}
    void colors(int x, int y, int count, Rgba* out) const override;
    const Rgba* uniform() const override { return &color_; }

private:
    Rgba color_;
};

// Another source's colours with their alpha weighed by an opacity in
// [0, 1] (a brush's or a pen's own opacity).
class FadedPaint final : public PaintSource {
public:
    FadedPaint(std::unique_ptr<PaintSource> inner, float opacity) : inner_(std::move(inner)), opacity_(opacity) {}
    void colors(int x, int y, int count, Rgba* out) const override;

private:
    std::unique_ptr<PaintSource> inner_;
    float opacity_;
};
// The source itself at full opacity, else wrapped in a FadedPaint.
std::unique_ptr<PaintSource> faded(std::unique_ptr<PaintSource> inner, float opacity);

enum class CompositeMode : std::uint8_t {
    SourceOver,  // blend the covered paint over the pixels
    SourceCopy,  // replace the covered part of the pixels with the paint
};

// A clip with soft edges (an antialiased region): the share of each pixel
// of `area` that drawing may reach, row by row; nothing outside `area` is
// reached.
struct ClipMask {
    PixelRect area;
    std::vector<float> coverage;
};

struct PaintOptions {
    FillRule rule = FillRule::NonZero;
    bool antialias = true;
    CompositeMode mode = CompositeMode::SourceOver;
    // Mix colours in linear light (the stored values taken as sRGB) rather
    // than on the stored values themselves.
    bool linear_light = false;
    // Pixels outside are never touched; none means the whole raster.
    std::optional<PixelRect> clip;
    // Weighs what is drawn further, when given (with `clip` too).
    const ClipMask* mask = nullptr;
    // Flattening tolerance of curves in device pixels.
    double tolerance = 0.1;
};

// Fills the path (already in device space) into the raster. The raster must
// be 8-bit RGB or RGBA; other formats throw NotSupportedException.
void fill_path(Raster& target, const Path& path, const PaintSource& paint, const PaintOptions& options = {});

// Strokes the path (in device space) with the style into the raster, as
// fill_path; `options.rule` is the fill rule that decides the inside of an
// inside or outside aligned stroke.
void stroke_path(Raster& target, const Path& path, const StrokeStyle& style, const PaintSource& paint,
                 const PaintOptions& options = {});

// Sets every pixel (inside the clip, when given) to the colour; without an
// alpha channel the colour is flattened onto black.
void clear(Raster& target, Rgba color, const std::optional<PixelRect>& clip = std::nullopt);
// The same within a soft clip: a partly reached pixel keeps the rest of its
// old colour.
void clear(Raster& target, Rgba color, const ClipMask& mask);

}  // namespace vemora::engine::drawing

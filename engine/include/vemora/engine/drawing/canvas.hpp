// A raster drawn on through a transform and a clip: the state that drawing
// keeps from one drawing to the next, as Graphics and the renderer of
// vector documents hold it.
//
// Paths come in user space. The world transform takes them to the page,
// the page transform from the page to the raster's pixels (a page unit and
// scale, an offset). The clip is kept in pixels, so that later transforms
// do not move it; its coverage of a raster is made once per clip, raster
// size and edge mode, when something is drawn through it. A canvas is a
// value: a copy (a saved graphics state) shares the clip until either
// changes it.
#pragma once

#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/region.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/raster.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vemora::engine::drawing {

class Canvas {
public:
    // User space to the page, and the page to the raster's pixels.
    Affine world;
    Affine page;
    // Antialiased edges; colours mixed in linear light rather than on the
    // stored values.
    bool antialias = true;
    bool linear_light = false;

    // User space to pixels: the world, then the page transform.
    Affine device() const { return world.then(page); }

    // The clip in pixels; null: nothing is clipped.
    const Region* clip() const { return clip_ ? &clip_->region : nullptr; }
    void set_clip(std::optional<Region> clip);
    // The clip narrowed to `pixels` (intersected with it).
    void clip_to(const Region& pixels);
    // The clip narrowed to the inside of a path in user space.
    void clip_to(const Path& path, FillRule rule);

    // Fills a path in user space with the paint on `target` (8-bit RGB or
    // RGBA), through the clip narrowed by `within` (pixels) for this
    // drawing alone; `smooth` overrides the canvas's antialiasing.
    void fill(Raster& target, const Path& path, const PaintSource& paint, FillRule rule,
              const Region* within = nullptr, std::optional<bool> smooth = std::nullopt);
    // Strokes a path in user space, the style's widths in pixels.
    void stroke(Raster& target, const Path& path, const StrokeStyle& style, const PaintSource& paint,
                FillRule rule = FillRule::NonZero, const Region* within = nullptr,
                std::optional<bool> smooth = std::nullopt);
    // Any other drawing (paths already in pixels, images): `draw` gets
    // `target` and the options that paint through the clip.
    void draw(Raster& target, const std::function<void(Raster&, PaintOptions&)>& draw,
              const Region* within = nullptr, std::optional<bool> smooth = std::nullopt);

private:
    // A clip and its coverage of the last raster drawn on through it, with
    // what that coverage was made for. Every copy of the canvas that keeps
    // the clip shares it, so drawings put off with their own canvas make
    // the coverage once between them.
    struct Clip {
        explicit Clip(Region r) : region(std::move(r)) {}
        std::shared_ptr<const ClipMask> coverage(const PixelRect& all, bool antialias);

        const Region region;
        std::mutex mutex;
        std::shared_ptr<const ClipMask> mask;
        int width = -1, height = -1;
        bool antialias = false;
    };
    std::shared_ptr<Clip> clip_;
};

}  // namespace vemora::engine::drawing

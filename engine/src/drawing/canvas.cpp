/*
 * Draws paths onto a raster through a transform and an optional clip. Fills and strokes map the
 * path to device pixels first and then share draw(), which builds the paint options and the
 * coverage mask before it runs the painting callback. A clip is replaced as a whole, not edited,
 * so the coverage it keeps stays true to its region.
 */
#include "vemora/engine/drawing/canvas.hpp"

#include <utility>

namespace vemora::engine::drawing {

std::shared_ptr<const ClipMask> Canvas::Clip::coverage(const PixelRect& all, bool aa) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only size and smoothing are compared, not the origin of `all`; draw() passes a rectangle
    // that starts at 0, 0.
    if (!mask || width != all.width() || height != all.height() || antialias != aa) {
        mask.reset();  // the old coverage goes before the new one is made
        mask = std::make_shared<const ClipMask>(region.mask(all, aa));
        width = all.width(), height = all.height(), antialias = aa;
    }
    return mask;
}

void Canvas::set_clip(std::optional<Region> clip) {
    clip_ = clip ? std::make_shared<Clip>(std::move(*clip)) : nullptr;
}

void Canvas::clip_to(const Region& pixels) {
    Region narrowed = pixels;
    if (clip_) narrowed.combine(RegionOp::Intersect, clip_->region);
    // A new Clip starts without coverage, and a drawing that still holds the old one is not
    // disturbed.
    clip_ = std::make_shared<Clip>(std::move(narrowed));
}

void Canvas::clip_to(const Path& path, FillRule rule) {
    // The path is mapped with the transform of this moment, so a later change of transform does
    // not move the clip.
    clip_to(Region::path(path.transformed(device()), rule));
}

void Canvas::fill(Raster& target, const Path& path, const PaintSource& paint, FillRule rule, const Region* within,
                  std::optional<bool> smooth) {
    const Path pixels = path.transformed(device());
    draw(
        target,
        [&](Raster& r, PaintOptions& o) {
            o.rule = rule;
            fill_path(r, pixels, paint, o);
        },
        within, smooth);
}

void Canvas::stroke(Raster& target, const Path& path, const StrokeStyle& style, const PaintSource& paint,
                    FillRule rule, const Region* within, std::optional<bool> smooth) {
    // Only the path is transformed here; the style is handed on unchanged.
    const Path pixels = path.transformed(device());
    draw(
        target,
        [&](Raster& r, PaintOptions& o) {
            o.rule = rule;
            stroke_path(r, pixels, style, paint, o);
        },
        within, smooth);
}

void Canvas::draw(Raster& target, const std::function<void(Raster&, PaintOptions&)>& draw, const Region* within,
                  std::optional<bool> smooth) {
    PaintOptions options;
    options.antialias = smooth.value_or(antialias);
    options.linear_light = linear_light;
    const PixelRect all{0, 0, target.width(), target.height()};
    std::optional<ClipMask> narrowed;
    // Held for the drawing: `draw` may change the canvas (a saved state put
    // back), and with it the coverage kept.
    std::shared_ptr<const ClipMask> held;
    if (within) {
        Region limit = *within;
        if (clip_) limit.combine(RegionOp::Intersect, clip_->region);
        // An infinite limit needs no mask, and a null mask then stands for unclipped drawing.
        if (!limit.is_infinite()) narrowed = limit.mask(all, options.antialias);
        options.mask = narrowed ? &*narrowed : nullptr;
    } else if (clip_ && !clip_->region.is_infinite()) {
        // The canvas (and with it the clip) may go during the drawing.
        const std::shared_ptr<Clip> clip = clip_;
        held = clip->coverage(all, options.antialias);
        options.mask = held.get();
    }
    if (options.mask) options.clip = options.mask->area;
    draw(target, options);
}

}  // namespace vemora::engine::drawing

#include "vemora/engine/drawing/canvas.hpp"

#include <utility>

namespace vemora::engine::drawing {

void Canvas::set_clip(std::optional<Region> clip) {
    clip_ = clip ? std::make_shared<const Region>(std::move(*clip)) : nullptr;
    mask_.reset();
}

void Canvas::clip_to(const Region& pixels) {
    auto narrowed = std::make_shared<Region>(pixels);
    if (clip_) narrowed->combine(RegionOp::Intersect, *clip_);
    clip_ = std::move(narrowed);
    mask_.reset();
}

void Canvas::clip_to(const Path& path, FillRule rule) {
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
        if (clip_) limit.combine(RegionOp::Intersect, *clip_);
        if (!limit.is_infinite()) narrowed = limit.mask(all, options.antialias);
        options.mask = narrowed ? &*narrowed : nullptr;
    } else if (clip_ && !clip_->is_infinite()) {
        if (!mask_ || mask_width_ != target.width() || mask_height_ != target.height() ||
            mask_antialias_ != options.antialias) {
            mask_ = std::make_shared<const ClipMask>(clip_->mask(all, options.antialias));
            mask_width_ = target.width(), mask_height_ = target.height(), mask_antialias_ = options.antialias;
        }
        held = mask_;
        options.mask = held.get();
    }
    if (options.mask) options.clip = options.mask->area;
    draw(target, options);
}

}  // namespace vemora::engine::drawing

#include "vemora/engine/drawing/painter.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vemora::engine::drawing {

namespace {

void require_rgb8(const Raster& target) {
    const PixelFormat f = target.format();
    if (f.model != ColorModel::RGB || f.type != SampleType::UInt8)
        throw NotSupportedException("Drawing needs 8-bit RGB or RGBA pixels.");
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

PixelRect drawable(const Raster& target, const std::optional<PixelRect>& clip) {
    const PixelRect whole{0, 0, target.width(), target.height()};
    return clip ? intersect(whole, *clip) : whole;
}

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::lrint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// One pixel: `paint` weighted by `coverage`, over or instead of `px`.
void composite(std::uint8_t* px, bool has_alpha, const Rgba& paint, float coverage, CompositeMode mode) {
    const float sa = clamp01(paint[3]) * coverage;
    const float da = has_alpha ? px[3] / 255.0f : 1.0f;
    float keep = 1.0f - sa;  // weight of what was there
    if (mode == CompositeMode::SourceCopy) {
        // The covered part takes the paint with its own alpha; only the
        // uncovered part keeps the old pixel.
        const float ca = clamp01(paint[3]) * coverage;
        const float oa = ca + da * (1.0f - coverage);
        for (int c = 0; c < 3; ++c) {
            const float v = oa > 0 ? (clamp01(paint[c]) * ca + px[c] / 255.0f * da * (1.0f - coverage)) / oa : 0.0f;
            px[c] = to_byte(has_alpha ? v : clamp01(paint[c]) * ca + px[c] / 255.0f * (1.0f - coverage));
        }
        if (has_alpha) px[3] = to_byte(oa);
        return;
    }
    const float oa = sa + da * keep;
    for (int c = 0; c < 3; ++c) {
        const float v = oa > 0 ? (clamp01(paint[c]) * sa + px[c] / 255.0f * da * keep) / oa : 0.0f;
        px[c] = to_byte(v);
    }
    if (has_alpha) px[3] = to_byte(oa);
}

}  // namespace

void SolidPaint::colors(int, int, int count, Rgba* out) const {
    std::fill(out, out + count, color_);
}

void FadedPaint::colors(int x, int y, int count, Rgba* out) const {
    inner_->colors(x, y, count, out);
    for (int i = 0; i < count; ++i) out[i][3] *= opacity_;
}

std::unique_ptr<PaintSource> faded(std::unique_ptr<PaintSource> inner, float opacity) {
    if (opacity >= 1.0f) return inner;
    return std::make_unique<FadedPaint>(std::move(inner), opacity);
}

namespace {

// Composites the paint weighted by a coverage buffer of `area` (already
// inside the raster and the clip).
void paint_coverage(Raster& target, const PixelRect& area, const std::vector<float>& coverage, const PaintSource& paint,
                    CompositeMode mode) {
    const std::size_t w = static_cast<std::size_t>(area.width());
    const bool has_alpha = target.format().alpha;
    const std::size_t px_size = target.format().pixel_size();
    std::vector<Rgba> colors(w);
    for (int y = area.top; y < area.bottom; ++y) {
        const float* cov = coverage.data() + static_cast<std::size_t>(y - area.top) * w;
        // Paint sources may be costly (gradients, textures): ask only for
        // rows that something covers.
        if (std::all_of(cov, cov + w, [](float v) { return v <= 0.0f; })) continue;
        paint.colors(area.left, y, area.width(), colors.data());
        std::uint8_t* row = target.row(y) + static_cast<std::size_t>(area.left) * px_size;
        for (std::size_t i = 0; i < w; ++i) {
            if (cov[i] <= 0.0f) continue;
            composite(row + i * px_size, has_alpha, colors[i], std::min(cov[i], 1.0f), mode);
        }
    }
}

std::vector<float> coverage_buffer(const PixelRect& area) {
    return std::vector<float>(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
}

// The drawable pixels: the raster, the clip and the mask's area.
PixelRect reachable(const Raster& target, const PaintOptions& options) {
    const PixelRect area = drawable(target, options.clip);
    return options.mask ? intersect(area, options.mask->area) : area;
}

// Weighs the coverage of `area` (inside the mask's area) by the mask.
void apply_mask(const PixelRect& area, std::vector<float>& coverage, const ClipMask* mask) {
    if (!mask) return;
    const std::size_t w = static_cast<std::size_t>(area.width());
    const std::size_t mw = static_cast<std::size_t>(mask->area.width());
    for (int y = area.top; y < area.bottom; ++y) {
        float* cov = coverage.data() + static_cast<std::size_t>(y - area.top) * w;
        const float* m = mask->coverage.data() + static_cast<std::size_t>(y - mask->area.top) * mw +
                         static_cast<std::size_t>(area.left - mask->area.left);
        for (std::size_t i = 0; i < w; ++i) cov[i] *= m[i];
    }
}

}  // namespace

void fill_path(Raster& target, const Path& path, const PaintSource& paint, const PaintOptions& options) {
    require_rgb8(target);
    const std::vector<Edge> edges = edges_of(path, options.tolerance);
    if (edges.empty()) return;
    const PixelRect area = intersect(edge_extent(edges), reachable(target, options));
    if (area.empty()) return;
    std::vector<float> coverage = coverage_buffer(area);
    rasterize(edges, options.rule, area, coverage.data(), static_cast<std::size_t>(area.width()), options.antialias);
    apply_mask(area, coverage, options.mask);
    paint_coverage(target, area, coverage, paint, options.mode);
}

void stroke_path(Raster& target, const Path& path, const StrokeStyle& style, const PaintSource& paint,
                 const PaintOptions& options) {
    require_rgb8(target);
    if (style.alignment == StrokeAlignment::Center) {
        PaintOptions centred = options;
        centred.rule = FillRule::NonZero;
        fill_path(target, stroke_outline(path, style), paint, centred);
        return;
    }
    // An aligned stroke lies within a centred one of twice the width.
    StrokeStyle wide = style;
    wide.width = style.width * 2;
    wide.alignment = StrokeAlignment::Center;
    const std::vector<Edge> reach = edges_of(stroke_outline(path, wide));
    if (reach.empty()) return;
    const PixelRect area = intersect(edge_extent(reach), reachable(target, options));
    if (area.empty()) return;
    std::vector<float> coverage = coverage_buffer(area);
    stroke_coverage(path, style, options.rule, area, coverage.data(), static_cast<std::size_t>(area.width()),
                    options.antialias);
    apply_mask(area, coverage, options.mask);
    paint_coverage(target, area, coverage, paint, options.mode);
}

void clear(Raster& target, Rgba color, const std::optional<PixelRect>& clip) {
    require_rgb8(target);
    const PixelRect area = drawable(target, clip);
    if (area.empty()) return;
    const bool has_alpha = target.format().alpha;
    const float a = clamp01(color[3]);
    std::uint8_t px[4];
    for (int c = 0; c < 3; ++c) px[c] = to_byte(has_alpha ? clamp01(color[c]) : clamp01(color[c]) * a);
    px[3] = to_byte(a);
    const std::size_t px_size = target.format().pixel_size();
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* row = target.row(y) + static_cast<std::size_t>(area.left) * px_size;
        for (int x = 0; x < area.width(); ++x) std::copy(px, px + px_size, row + static_cast<std::size_t>(x) * px_size);
    }
}

void clear(Raster& target, Rgba color, const ClipMask& mask) {
    require_rgb8(target);
    PaintOptions options;
    options.mask = &mask;
    const PixelRect area = reachable(target, options);
    if (area.empty()) return;
    std::vector<float> coverage(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()), 1.0f);
    apply_mask(area, coverage, &mask);
    paint_coverage(target, area, coverage, SolidPaint(color), CompositeMode::SourceCopy);
}

}  // namespace vemora::engine::drawing

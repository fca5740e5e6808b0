#include "vemora/engine/drawing/painter.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <array>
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

// Rounds to the nearest level, ties to even as lrint does in the default
// rounding mode, without a library call: adding 1.5 * 2^23 leaves no
// fraction bits, so the addition itself rounds.
std::uint8_t to_byte(float v) {
    constexpr float shift = 12582912.0f;
    return static_cast<std::uint8_t>(static_cast<int>((std::clamp(v, 0.0f, 1.0f) * 255.0f + shift) - shift));
}

// level / 255 for each level, as the division gives it.
constexpr std::array<float, 256> unit = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    return t;
}();

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The colour channels of a level as composited: the level / 255 itself,
// or its linear light.
const std::array<float, 256>& linear_levels() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = color::srgb_to_linear(unit[i]);
        return t;
    }();
    return table;
}

// Channels mix as the stored values or, with `Linear`, as their linear
// light, turned back into stored values after.
template <bool Linear>
struct ChannelSpace {
    static const std::array<float, 256>& levels() {
        if constexpr (Linear)
            return linear_levels();
        else
            return unit;
    }
    static float encode(float v) {
        if constexpr (Linear)
            return color::linear_to_srgb(v);
        else
            return v;
    }
};

// One pixel: the paint (clamped to [0, 1], its colour in the space's
// terms) weighted by `coverage`, over or instead of `px`.
template <bool HasAlpha, CompositeMode Mode, class Space>
inline void composite(std::uint8_t* px, const Rgba& paint, float coverage, const std::array<float, 256>& level) {
    constexpr auto encode = Space::encode;
    const float sa = paint[3] * coverage;
    const float da = HasAlpha ? unit[px[3]] : 1.0f;
    const float keep = 1.0f - sa;  // weight of what was there
    if constexpr (Mode == CompositeMode::SourceCopy) {
        // The covered part takes the paint with its own alpha; only the
        // uncovered part keeps the old pixel.
        const float oa = sa + da * (1.0f - coverage);
        for (int c = 0; c < 3; ++c) {
            const float v = oa > 0 ? (paint[c] * sa + level[px[c]] * da * (1.0f - coverage)) / oa : 0.0f;
            px[c] = to_byte(encode(HasAlpha ? v : paint[c] * sa + level[px[c]] * (1.0f - coverage)));
        }
        if (HasAlpha) px[3] = to_byte(oa);
        return;
    } else {
        if (da == 1.0f && sa + keep == 1.0f) {
            // Over an opaque pixel the result stays opaque and needs no
            // division by its alpha.
            for (int c = 0; c < 3; ++c) px[c] = to_byte(encode(paint[c] * sa + level[px[c]] * keep));
            return;
        }
        if (da == 0.0f && sa > 0.0f) {
            // Over nothing the paint comes out as it is, with its alpha.
            for (int c = 0; c < 3; ++c) px[c] = to_byte(encode(paint[c]));
            px[3] = to_byte(sa);
            return;
        }
        const float oa = sa + da * keep;
        for (int c = 0; c < 3; ++c) {
            const float v = oa > 0 ? (paint[c] * sa + level[px[c]] * da * keep) / oa : 0.0f;
            px[c] = to_byte(encode(v));
        }
        if (HasAlpha) px[3] = to_byte(oa);
    }
}

// The paint's colour as composited: clamped, and decoded to linear light
// when mixing there.
Rgba mixed(Rgba p, bool linear) {
    for (float& c : p) c = clamp01(c);
    if (linear)
        for (std::size_t c = 0; c < 3; ++c) p[c] = color::srgb_to_linear(p[c]);
    return p;
}

// One colour for the whole span when `step` is 0, else one per pixel.
// `full`, when given, is what a fully covered pixel becomes (the same
// whatever it held, as with an opaque uniform paint).
template <bool HasAlpha, CompositeMode Mode, bool Linear>
void composite_span(std::uint8_t* row, std::size_t px_size, const Rgba* colors, std::size_t step,
                    const float* coverage, int count, const std::uint8_t* full) {
    using Space = ChannelSpace<Linear>;
    const std::array<float, 256>& levels = Space::levels();
    const Rgba same = mixed(colors[0], Linear);
    if (full) {
        for (int i = 0; i < count; ++i) {
            const float v = coverage[i];
            std::uint8_t* px = row + static_cast<std::size_t>(i) * px_size;
            if (v >= 1.0f)
                std::copy_n(full, HasAlpha ? 4 : 3, px);
            else if (v > 0.0f)
                composite<HasAlpha, Mode, Space>(px, same, v, levels);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float v = coverage[i];
        if (v <= 0.0f) continue;
        const Rgba p = step ? mixed(colors[static_cast<std::size_t>(i) * step], Linear) : same;
        composite<HasAlpha, Mode, Space>(row + static_cast<std::size_t>(i) * px_size, p, std::min(v, 1.0f), levels);
    }
}

// `count` pixels from `row`, `px_size` bytes apart, the paint's colours
// (`step` apart, 0: one for all) weighted by the coverage (pixels not
// covered are left alone).
using SpanFunction = void (*)(std::uint8_t* row, std::size_t px_size, const Rgba* colors, std::size_t step,
                              const float* coverage, int count, const std::uint8_t* full);

template <bool HasAlpha, CompositeMode Mode>
SpanFunction span_function(bool linear) {
    return linear ? composite_span<HasAlpha, Mode, true> : composite_span<HasAlpha, Mode, false>;
}

// The span routine of a layout and mode, mixing in linear light when
// `linear` is set.
SpanFunction span_function(const PixelFormat& format, CompositeMode mode, bool linear) {
    if (mode == CompositeMode::SourceCopy)
        return format.alpha ? span_function<true, CompositeMode::SourceCopy>(linear)
                            : span_function<false, CompositeMode::SourceCopy>(linear);
    return format.alpha ? span_function<true, CompositeMode::SourceOver>(linear)
                        : span_function<false, CompositeMode::SourceOver>(linear);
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

// Composites one paint into the rows of a raster, with what stays the
// same from span to span (the span routine, a uniform paint's colour)
// worked out once.
class RowPainter {
public:
    RowPainter(Raster& target, const PaintSource& paint, CompositeMode mode, bool linear)
        : target_(target),
          paint_(paint),
          same_(paint.uniform()),
          px_size_(target.format().pixel_size()),
          span_(span_function(target.format(), mode, linear)) {
        if (same_ && (mode == CompositeMode::SourceCopy || clamp01((*same_)[3]) >= 1.0f)) {
            // A fully covered pixel then takes one value whatever it held.
            const float one = 1.0f;
            span_(full_, px_size_, same_, 0, &one, 1, nullptr);
            solid_ = true;
        }
        channels_ = target.format().alpha ? 4 : 3;
    }

    // The paint weighted by `count` coverage values from (x, y) (inside
    // the raster). Paint sources may be costly (gradients, textures): only
    // the stretch that something covers is asked for.
    void row(int y, int x, int count, const float* coverage) {
        int first = 0, last = count - 1;
        while (first <= last && coverage[first] <= 0.0f) ++first;
        while (last >= first && coverage[last] <= 0.0f) --last;
        if (first > last) return;
        const int n = last - first + 1;
        if (!same_) {
            if (colors_.size() < static_cast<std::size_t>(n)) colors_.resize(static_cast<std::size_t>(n));
            paint_.colors(x + first, y, n, colors_.data());
        }
        span_(target_.row(y) + static_cast<std::size_t>(x + first) * px_size_, px_size_, same_ ? same_ : colors_.data(),
              same_ ? 0 : 1, coverage + first, n, solid_ ? full_ : nullptr);
    }

    // `count` pixels from (x, y) all covered by `coverage` (more than 0).
    void run(int y, int x, int count, float coverage) {
        if (solid_ && coverage >= 1.0f) {
            std::uint8_t* px = target_.row(y) + static_cast<std::size_t>(x) * px_size_;
            for (int i = 0; i < count; ++i, px += px_size_) std::copy_n(full_, channels_, px);
            return;
        }
        if (weights_.size() < static_cast<std::size_t>(count)) weights_.resize(static_cast<std::size_t>(count));
        std::fill_n(weights_.begin(), count, coverage);
        row(y, x, count, weights_.data());
    }

    // Scratch for callers that weigh coverage first.
    std::vector<float>& weights(int count) {
        if (weights_.size() < static_cast<std::size_t>(count)) weights_.resize(static_cast<std::size_t>(count));
        return weights_;
    }

    const Raster& target() const { return target_; }

private:
    Raster& target_;
    const PaintSource& paint_;
    const Rgba* same_;
    std::size_t px_size_;
    SpanFunction span_;
    bool solid_ = false;
    std::uint8_t full_[4] = {};
    int channels_ = 4;
    std::vector<Rgba> colors_;
    std::vector<float> weights_;
};

// Composites the paint weighted by a coverage buffer of `area` (already
// inside the raster and the clip).
void paint_coverage(Raster& target, const PixelRect& area, const std::vector<float>& coverage, const PaintSource& paint,
                    CompositeMode mode, bool linear) {
    const std::size_t w = static_cast<std::size_t>(area.width());
    RowPainter painter(target, paint, mode, linear);
    for (int y = area.top; y < area.bottom; ++y)
        painter.row(y, area.left, area.width(), coverage.data() + static_cast<std::size_t>(y - area.top) * w);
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

namespace {

// Composites the paint span by span as the rasteriser hands the coverage
// over, weighed by the mask when there is one; `area` lies inside the
// raster, the clip and the mask's area.
class PaintSink final : public CoverageSink {
public:
    PaintSink(Raster& target, const PaintSource& paint, CompositeMode mode, bool linear, const ClipMask* mask)
        : painter_(target, paint, mode, linear), mask_(mask) {}
    void cells(int y, int x, int count, const float* coverage) override {
        if (!mask_) return painter_.row(y, x, count, coverage);
        weigh(y, x, count, [coverage](int i) { return coverage[i]; });
    }
    void run(int y, int x, int count, float coverage) override {
        if (mask_) return weigh(y, x, count, [coverage](int) { return coverage; });
        painter_.run(y, x, count, coverage);
    }

    void ahead(int y, int x0, int x1) override {
        // Pixel rows lie far apart: fetching the few lines of a row early
        // hides the wait for memory behind the rows before it.
        const std::size_t px = painter_.target().format().pixel_size();
        const std::uint8_t* row = painter_.target().row(y);
        const std::size_t end = static_cast<std::size_t>(x1) * px;
        for (std::size_t at = static_cast<std::size_t>(x0) * px; at < end; at += 64) __builtin_prefetch(row + at, 1);
        __builtin_prefetch(row + end - 1, 1);
    }

private:
    template <class Coverage>
    void weigh(int y, int x, int count, Coverage coverage) {
        std::vector<float>& weights = painter_.weights(count);
        const float* m = mask_->coverage.data() + static_cast<std::size_t>(y - mask_->area.top) * mask_->area.width() +
                         static_cast<std::size_t>(x - mask_->area.left);
        for (int i = 0; i < count; ++i) weights[static_cast<std::size_t>(i)] = coverage(i) * m[i];
        painter_.row(y, x, count, weights.data());
    }

    RowPainter painter_;
    const ClipMask* mask_;
};

// Fills the outline of the edges as fill_path does.
void fill_edges(Raster& target, const std::vector<Edge>& edges, const PaintSource& paint, const PaintOptions& options) {
    if (edges.empty()) return;
    const PixelRect area = intersect(edge_extent(edges), reachable(target, options));
    if (area.empty()) return;
    PaintSink sink(target, paint, options.mode, options.linear_light, options.mask);
    rasterize(edges, options.rule, area, sink, options.antialias);
}

}  // namespace

void fill_path(Raster& target, const Path& path, const PaintSource& paint, const PaintOptions& options) {
    require_rgb8(target);
    fill_edges(target, edges_of(path, options.tolerance), paint, options);
}

void stroke_path(Raster& target, const Path& path, const StrokeStyle& style, const PaintSource& paint,
                 const PaintOptions& options) {
    require_rgb8(target);
    if (style.alignment == StrokeAlignment::Center) {
        PaintOptions centred = options;
        centred.rule = FillRule::NonZero;
        fill_edges(target, stroke_edges(path, style), paint, centred);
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
    paint_coverage(target, area, coverage, paint, options.mode, options.linear_light);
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
    paint_coverage(target, area, coverage, SolidPaint(color), CompositeMode::SourceCopy, false);
}

}  // namespace vemora::engine::drawing

#include "vemora/engine/imaging/filters.hpp"

#include "filter_planes.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vemora::engine::imaging {

void deconvolve(Raster& pixels, const FilterArea& area, const GaussWienerFilter& filter);
void deconvolve(Raster& pixels, const FilterArea& area, const MotionWienerFilter& filter);

namespace detail {

Window clip(const Raster& r, const FilterArea& area, int pad) {
    Window w;
    const std::int64_t x0 = std::max<std::int64_t>(area.x, 0), y0 = std::max<std::int64_t>(area.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{area.x} + area.width, r.width());
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{area.y} + area.height, r.height());
    if (area.width <= 0 || area.height <= 0 || x1 <= x0 || y1 <= y0) return w;
    w.x = static_cast<int>(x0), w.y = static_cast<int>(y0);
    w.width = static_cast<int>(x1 - x0), w.height = static_cast<int>(y1 - y0);
    w.pad = pad;
    return w;
}

void for_bands(int rows, const std::function<void(int, int)>& body) {
    if (rows <= 0) return;
    const int workers = static_cast<int>(std::max(1u, worker_count()));
    const int band = std::max(16, rows / (4 * workers) + 1);
    const int count = (rows + band - 1) / band;
    parallel_for(static_cast<std::size_t>(count), [&](std::size_t i) {
        const int first = static_cast<int>(i) * band;
        body(first, std::min(rows, first + band));
    });
}

FloatPlane extract(const Raster& r, int c, const Window& w, const FloatPlane* weight) {
    const int pw = w.width + 2 * w.pad, ph = w.height + 2 * w.pad;
    FloatPlane out(pw, ph);
    const PixelFormat f = r.format();
    const std::size_t px = f.pixel_size(), at = static_cast<std::size_t>(c) * sample_size(f.type);
    // The raster columns each plane column reads.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(pw));
    for (int x = 0; x < pw; ++x)
        offsets[static_cast<std::size_t>(x)] =
            static_cast<std::size_t>(std::clamp(w.x - w.pad + x, 0, r.width() - 1)) * px + at;
    for_bands(ph, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint8_t* src = r.row(std::clamp(w.y - w.pad + y, 0, r.height() - 1));
            float* dst = out.row(y);
            for (int x = 0; x < pw; ++x) dst[x] = load_sample(src + offsets[static_cast<std::size_t>(x)], f.type);
            if (weight) {
                const float* k = weight->row(y);
                for (int x = 0; x < pw; ++x) dst[x] *= k[x];
            }
        }
    });
    return out;
}

void store(Raster& r, int c, const Window& w, const FloatPlane& plane) {
    const PixelFormat f = r.format();
    const std::size_t px = f.pixel_size(), at = static_cast<std::size_t>(c) * sample_size(f.type);
    for_bands(w.height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* dst = r.row(w.y + y) + static_cast<std::size_t>(w.x) * px + at;
            const float* src = plane.row(y);
            for (int x = 0; x < w.width; ++x) store_sample(dst + static_cast<std::size_t>(x) * px, f.type, src[x]);
        }
    });
}

}  // namespace detail

using detail::FloatPlane;
using detail::Window;

namespace {

[[noreturn]] void out_of_range(const std::string& name, const std::string& value, const std::string& rule) {
    throw ArgumentOutOfRangeException("The filter's " + name + " is " + value + "; it must be " + rule + ".");
}

void check_extent(const char* name, long long v) {
    if (v < 1 || v > kMaxFilterExtent)
        out_of_range(name, std::to_string(v), "from 1 to " + std::to_string(kMaxFilterExtent));
}

void check_positive(const char* name, double v) {
    if (!(v > 0) || !std::isfinite(v)) out_of_range(name, std::to_string(v), "a finite number above 0");
}

void check_finite(const char* name, double v) {
    if (!std::isfinite(v)) out_of_range(name, std::to_string(v), "a finite number");
}

void check_non_negative(const char* name, double v) {
    if (!(v >= 0) || !std::isfinite(v)) out_of_range(name, std::to_string(v), "a finite number of 0 or more");
}

void check_convolution(const ConvolutionSettings& s) {
    check_finite("factor", s.factor);
}

void check_deconvolution(const DeconvolutionSettings& s) {
    check_positive("snr", s.snr);
    check_positive("brightness", s.brightness);
}

int radius_of_size(int size) {
    return size / 2;
}

// ---- separable convolution --------------------------------------------------

// `in` (the area and a pad of k.size() / 2) convolved along rows and then
// columns with `k` into a plane of the area's size.
FloatPlane separable(const FloatPlane& in, const std::vector<float>& k, int width, int height) {
    const int taps = static_cast<int>(k.size());
    FloatPlane rows(width, in.height);
    detail::for_bands(in.height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const float* src = in.row(y);
            float* dst = rows.row(y);
            std::fill(dst, dst + width, 0.0f);
            for (int i = 0; i < taps; ++i) {
                const float w = k[static_cast<std::size_t>(i)];
                const float* s = src + i;
                for (int x = 0; x < width; ++x) dst[x] += w * s[x];
            }
        }
    });
    FloatPlane out(width, height);
    detail::for_bands(height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float* dst = out.row(y);
            std::fill(dst, dst + width, 0.0f);
            for (int i = 0; i < taps; ++i) {
                const float w = k[static_cast<std::size_t>(i)];
                const float* s = rows.row(y + i);
                for (int x = 0; x < width; ++x) dst[x] += w * s[x];
            }
        }
    });
    return out;
}

// Any kernel, directly.
FloatPlane direct(const FloatPlane& in, const KernelFilter& f, int width, int height) {
    FloatPlane out(width, height);
    const int pad = in.width - width;  // twice the pad
    const int ox = pad / 2 - f.width / 2, oy = (in.height - height) / 2 - f.height / 2;
    detail::for_bands(height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float* dst = out.row(y);
            std::fill(dst, dst + width, 0.0f);
            for (int j = 0; j < f.height; ++j)
                for (int i = 0; i < f.width; ++i) {
                    const auto w =
                        static_cast<float>(f.weights[static_cast<std::size_t>(j) * static_cast<std::size_t>(f.width) +
                                                     static_cast<std::size_t>(i)]);
                    if (w == 0.0f) continue;
                    const float* s = in.row(y + oy + j) + ox + i;
                    for (int x = 0; x < width; ++x) dst[x] += w * s[x];
                }
        }
    });
    return out;
}

bool all_one(const FloatPlane& p) {
    return std::all_of(p.v.begin(), p.v.end(), [](float v) { return v == 1.0f; });
}

// A linear filter: `convolve` maps a padded plane to one of the area's
// size. Colour is weighted by alpha where the pixels are not all opaque.
template <class Convolve>
void linear(Raster& r, const Window& w, const ConvolutionSettings& settings, Convolve&& convolve) {
    const PixelFormat f = r.format();
    const int nc = color_channels(f.model);
    FloatPlane alpha, alpha_out;
    bool weighted = false;
    if (f.alpha) {
        alpha = detail::extract(r, nc, w);
        weighted = !all_one(alpha);
        alpha_out = convolve(alpha);
    }
    const auto bias = static_cast<float>(settings.bias / 255.0);
    const auto factor = static_cast<float>(settings.factor);
    for (int c = 0; c < nc; ++c) {
        check_cancelled();
        FloatPlane out = convolve(detail::extract(r, c, w, weighted ? &alpha : nullptr));
        for (std::size_t i = 0; i < out.v.size(); ++i) {
            float v = out.v[i];
            if (weighted) {
                const float a = alpha_out.v[i];
                v = a > 1e-6f ? v / a : 0.0f;
            }
            out.v[i] = factor * v + bias;
        }
        detail::store(r, c, w, out);
    }
    if (f.alpha) detail::store(r, nc, w, alpha_out);
}

// ---- median -----------------------------------------------------------------

// 8-bit samples: a histogram per column of the window's height slides down
// a band, the window's histogram slides along a row by adding one column
// and taking one away; a coarse histogram of 16 levels finds the median's
// sixteenth first. Every step costs the same whatever the size.
void median8(const std::vector<std::uint8_t>& in, int pw, std::vector<std::uint8_t>& out, int width, int height,
             int side) {
    const std::uint32_t rank = static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(side) / 2;
    detail::for_bands(height, [&](int first, int last) {
        std::vector<std::uint32_t> fine(static_cast<std::size_t>(pw) * 256, 0);
        std::vector<std::uint32_t> coarse(static_cast<std::size_t>(pw) * 16, 0);
        auto at = [&](int y, int x) { return in[static_cast<std::size_t>(y) * static_cast<std::size_t>(pw) + x]; };
        for (int y = first; y < first + side; ++y)
            for (int x = 0; x < pw; ++x) {
                const std::uint8_t v = at(y, x);
                ++fine[static_cast<std::size_t>(x) * 256 + v];
                ++coarse[static_cast<std::size_t>(x) * 16 + (v >> 4)];
            }
        std::array<std::uint32_t, 256> kf;
        std::array<std::uint32_t, 16> kc;
        for (int y = first; y < last; ++y) {
            if (y > first)
                for (int x = 0; x < pw; ++x) {
                    const std::uint8_t gone = at(y - 1, x), come = at(y + side - 1, x);
                    --fine[static_cast<std::size_t>(x) * 256 + gone];
                    --coarse[static_cast<std::size_t>(x) * 16 + (gone >> 4)];
                    ++fine[static_cast<std::size_t>(x) * 256 + come];
                    ++coarse[static_cast<std::size_t>(x) * 16 + (come >> 4)];
                }
            kf.fill(0);
            kc.fill(0);
            for (int x = 0; x < side; ++x) {
                const std::uint32_t* hf = &fine[static_cast<std::size_t>(x) * 256];
                const std::uint32_t* hc = &coarse[static_cast<std::size_t>(x) * 16];
                for (int b = 0; b < 256; ++b) kf[static_cast<std::size_t>(b)] += hf[b];
                for (int b = 0; b < 16; ++b) kc[static_cast<std::size_t>(b)] += hc[b];
            }
            std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0;; ++x) {
                std::uint32_t seen = 0;
                int c = 0;
                while (seen + kc[static_cast<std::size_t>(c)] <= rank) seen += kc[static_cast<std::size_t>(c++)];
                int b = c * 16;
                while (seen + kf[static_cast<std::size_t>(b)] <= rank) seen += kf[static_cast<std::size_t>(b++)];
                dst[x] = static_cast<std::uint8_t>(b);
                if (x + 1 == width) break;
                const std::uint32_t* af = &fine[static_cast<std::size_t>(x + side) * 256];
                const std::uint32_t* sf = &fine[static_cast<std::size_t>(x) * 256];
                const std::uint32_t* ac = &coarse[static_cast<std::size_t>(x + side) * 16];
                const std::uint32_t* sc = &coarse[static_cast<std::size_t>(x) * 16];
                for (int i = 0; i < 256; ++i) kf[static_cast<std::size_t>(i)] += af[i] - sf[i];
                for (int i = 0; i < 16; ++i) kc[static_cast<std::size_t>(i)] += ac[i] - sc[i];
            }
        }
    });
}

// Keys of up to 16 bits (16-bit samples, or the ranks of float samples
// within a tile), counted in a tree of four levels of 16 bins each: a key's
// first hexadecimal digit, its first two, three and all four. Each column
// keeps the counts of its samples at every level as the window slides down
// a strip; the window's counts at a level are kept per parent bin and
// brought up to date only when the median's path passes through that bin,
// from the columns passed since it was last used (or from the side columns
// again when those are more). Finding the median walks the four levels, 16
// bins at most each. No step scans the window, so the cost per pixel does
// not grow with the size while the median's path stays put, as it does
// between neighbouring windows. Column counts fit a byte and window counts
// 16 bits while the side is at most kMaxKeyedSide.
constexpr int kMaxKeyedSide = 255;
constexpr int kKeyLevels = 4;

constexpr std::size_t level_bins(int level) {
    return std::size_t{16} << (4 * level);
}

// How far apart the columns' counts of a level lie: a cache line more than
// their bins, so that one bin of neighbouring columns does not fall in one
// cache set (which a power of two apart it would, and thrash).
constexpr std::size_t column_stride(int level) {
    return level_bins(level) + 64;
}

struct KeyHistograms {
    std::array<std::vector<std::uint8_t>, kKeyLevels> columns;  // per level: columns x its bins
    std::array<std::vector<std::uint16_t>, kKeyLevels> window;  // per level: its bins
    std::array<std::vector<std::int64_t>, kKeyLevels> counted;  // per parent bin: the step last counted
    std::int64_t clock = 0;                                     // steps taken, across rows and regions
    std::size_t capacity = 0;                                   // columns the column counts hold

    // Column counts are zero between regions, so a region only pays for the
    // columns it fills.
    void reserve(std::size_t n) {
        for (int l = 0; l < kKeyLevels; ++l) {
            if (window[l].empty()) {
                window[l].resize(level_bins(l));
                counted[l].assign(level_bins(l) / 16, std::numeric_limits<std::int64_t>::min() / 2);
            }
            if (capacity < n) columns[l].resize(n * column_stride(l));
        }
        capacity = std::max(capacity, n);
    }
};

// The median of each side x side window of `in` (rows of `stride` keys)
// for an output of width x height: output (x, y) takes the window whose
// top left key is in(x, y).
void median_of_keys(const std::uint16_t* in, std::size_t stride, int width, int height, int side, std::uint16_t* out,
                    std::size_t out_stride, KeyHistograms& h) {
    const int columns = width + side - 1;
    const std::uint32_t rank = static_cast<std::uint32_t>(side * side / 2);
    h.reserve(static_cast<std::size_t>(columns));
    auto count = [&](int y, int delta) {
        const std::uint16_t* row = in + static_cast<std::size_t>(y) * stride;
        for (int l = 0; l < kKeyLevels; ++l) {
            const std::size_t bins = column_stride(l);
            const int shift = 12 - 4 * l;
            std::uint8_t* c = h.columns[static_cast<std::size_t>(l)].data();
            for (int x = 0; x < columns; ++x)
                c[static_cast<std::size_t>(x) * bins + (row[x] >> shift)] += static_cast<std::uint8_t>(delta);
        }
    };
    for (int y = 0; y < side; ++y) count(y, 1);
    // Steps of earlier rows and regions lie at least `side` behind every
    // step of this row: what they counted is stale.
    h.clock += side;
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            count(y - 1, -1);
            count(y + side - 1, 1);
        }
        const std::int64_t base = h.clock;
        h.clock += width + side;
        std::uint16_t* dst = out + static_cast<std::size_t>(y) * out_stride;
        for (int x = 0; x < width; ++x) {
            const std::int64_t step = base + x;
            std::uint32_t seen = 0;
            std::size_t node = 0;
            for (int l = 0; l < kKeyLevels; ++l) {
                const std::size_t bins = column_stride(l);
                std::uint16_t* w = h.window[static_cast<std::size_t>(l)].data() + node * 16;
                const std::uint8_t* c = h.columns[static_cast<std::size_t>(l)].data() + node * 16;
                std::int64_t& last = h.counted[static_cast<std::size_t>(l)][node];
                // Summed in a local copy: the byte counts could alias the
                // window's, which would keep the compiler from vectorising.
                std::array<std::uint16_t, 16> sum;
                if (step - last >= side) {
                    sum.fill(0);
                    for (int k = x; k < x + side; ++k) {
                        const std::uint8_t* s = c + static_cast<std::size_t>(k) * bins;
                        for (int b = 0; b < 16; ++b) sum[b] = static_cast<std::uint16_t>(sum[b] + s[b]);
                    }
                } else {
                    std::memcpy(sum.data(), w, sizeof sum);
                    for (int k = static_cast<int>(last - base); k < x; ++k) {
                        const std::uint8_t* gone = c + static_cast<std::size_t>(k) * bins;
                        const std::uint8_t* come = c + static_cast<std::size_t>(k + side) * bins;
                        for (int b = 0; b < 16; ++b) sum[b] = static_cast<std::uint16_t>(sum[b] + come[b] - gone[b]);
                    }
                }
                std::memcpy(w, sum.data(), sizeof sum);
                last = step;
                std::size_t b = 0;
                while (seen + sum[b] <= rank) seen += sum[b++];
                node = node * 16 + b;
            }
            dst[x] = static_cast<std::uint16_t>(node);
        }
    }
    for (int y = height - 1; y < height + side - 1; ++y) count(y, -1);
}

KeyHistograms& key_histograms() {
    thread_local KeyHistograms h;
    return h;
}

// Float samples as unsigned keys in the order of their values: negative
// values below positive ones, -0 just below +0, NaNs beyond the infinities
// on their sign's side. The median under this order is a sample of the
// window, whatever the samples hold.
std::uint32_t order_key(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return (u & 0x80000000u) ? ~u : u | 0x80000000u;
}

float from_order_key(std::uint32_t k) {
    const std::uint32_t u = (k & 0x80000000u) ? k & 0x7FFFFFFFu : ~k;
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// 16-bit samples: strips of columns and runs of rows, each a region of
// median_of_keys.
void median16(const FloatPlane& in, FloatPlane& out, int side) {
    const int pw = in.width;
    std::vector<std::uint16_t> keys(in.v.size()), result(out.v.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<std::uint16_t>(std::lround(in.v[i] * 65535.0f));
    constexpr int kStrip = 64;
    const int rows = std::max(128, 4 * side);
    const int strips = (out.width + kStrip - 1) / kStrip, runs = (out.height + rows - 1) / rows;
    parallel_for(static_cast<std::size_t>(strips) * static_cast<std::size_t>(runs), [&](std::size_t task) {
        const int x0 = static_cast<int>(task % static_cast<std::size_t>(strips)) * kStrip;
        const int y0 = static_cast<int>(task / static_cast<std::size_t>(strips)) * rows;
        median_of_keys(keys.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(pw) + x0,
                       static_cast<std::size_t>(pw), std::min(kStrip, out.width - x0), std::min(rows, out.height - y0),
                       side, result.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(out.width) + x0,
                       static_cast<std::size_t>(out.width), key_histograms());
    });
    for (std::size_t i = 0; i < result.size(); ++i) out.v[i] = result[i] * (1.0f / 65535.0f);
}

// Float samples: tiles small enough that, with their pad, they hold at most
// 65536 samples. Within a tile every sample is replaced by the rank of its
// value among the tile's distinct values (one sort per tile, not per
// window); the median of the ranks is the rank of the median, which maps
// back to the exact sample.
constexpr int kMaxRankedSide = 129;

void median_float(const FloatPlane& in, FloatPlane& out, int side) {
    // Narrow tiles keep the column histograms small; at the largest side a
    // tile is still 128 pixels square.
    const int span = std::min(256, side - 1 + 128), tall = 65536 / span;
    const int tile_w = span - (side - 1), tile_h = tall - (side - 1);
    const int across = (out.width + tile_w - 1) / tile_w, down = (out.height + tile_h - 1) / tile_h;
    parallel_for(static_cast<std::size_t>(across) * static_cast<std::size_t>(down), [&](std::size_t task) {
        const int x0 = static_cast<int>(task % static_cast<std::size_t>(across)) * tile_w;
        const int y0 = static_cast<int>(task / static_cast<std::size_t>(across)) * tile_h;
        const int tw = std::min(tile_w, out.width - x0), th = std::min(tile_h, out.height - y0);
        const int kw = tw + side - 1, kh = th + side - 1;
        // Key in the high half, position in the low: one sort orders the
        // samples and remembers where each came from.
        std::vector<std::uint64_t> order(static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh));
        for (int y = 0; y < kh; ++y) {
            const float* s = in.row(y0 + y) + x0;
            for (int x = 0; x < kw; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(kw) + x;
                order[i] = std::uint64_t{order_key(s[x])} << 32 | i;
            }
        }
        std::sort(order.begin(), order.end());
        std::vector<std::uint16_t> ranks(order.size()), result(static_cast<std::size_t>(tw) * th);
        std::vector<std::uint32_t> values;
        values.reserve(order.size());
        for (const std::uint64_t o : order) {
            const auto key = static_cast<std::uint32_t>(o >> 32);
            if (values.empty() || values.back() != key) values.push_back(key);
            ranks[static_cast<std::size_t>(o & 0xFFFFFFFFu)] = static_cast<std::uint16_t>(values.size() - 1);
        }
        median_of_keys(ranks.data(), static_cast<std::size_t>(kw), tw, th, side, result.data(),
                       static_cast<std::size_t>(tw), key_histograms());
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                out.row(y0 + y)[x0 + x] =
                    from_order_key(values[result[static_cast<std::size_t>(y) * static_cast<std::size_t>(tw) + x]]);
    });
}

// Windows beyond what the histograms count: a selection per window, in the
// same order of values.
void median_selecting(const FloatPlane& in, FloatPlane& out, int side) {
    detail::for_bands(out.height, [&](int first, int last) {
        std::vector<std::uint32_t> window(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
        for (int y = first; y < last; ++y)
            for (int x = 0; x < out.width; ++x) {
                std::size_t n = 0;
                for (int j = 0; j < side; ++j) {
                    const float* s = in.row(y + j) + x;
                    for (int i = 0; i < side; ++i) window[n++] = order_key(s[i]);
                }
                auto mid = window.begin() + static_cast<std::ptrdiff_t>(n / 2);
                std::nth_element(window.begin(), mid, window.end());
                out.row(y)[x] = from_order_key(*mid);
            }
    });
}

void median(Raster& r, const Window& w, int side) {
    const PixelFormat f = r.format();
    const int pad = w.pad, pw = w.width + 2 * pad;
    for (int c = 0; c < f.channels(); ++c) {
        check_cancelled();
        FloatPlane in = detail::extract(r, c, w);
        if (std::all_of(in.v.begin(), in.v.end(), [&](float v) { return v == in.v.front(); })) continue;
        FloatPlane out(w.width, w.height);
        if (f.type == SampleType::UInt8) {
            std::vector<std::uint8_t> bytes(in.v.size()), result(out.v.size());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(std::lround(in.v[i] * 255.0f));
            median8(bytes, pw, result, w.width, w.height, side);
            for (std::size_t i = 0; i < result.size(); ++i) out.v[i] = result[i] * (1.0f / 255.0f);
        } else if (f.type == SampleType::UInt16 && side <= kMaxKeyedSide) {
            median16(in, out, side);
        } else if (f.type == SampleType::Float32 && side <= kMaxRankedSide) {
            median_float(in, out, side);
        } else {
            median_selecting(in, out, side);
        }
        detail::store(r, c, w, out);
    }
}

// ---- bilateral --------------------------------------------------------------

void bilateral(Raster& r, const Window& w, const BilateralFilter& filter, int side) {
    const PixelFormat f = r.format();
    const int n = f.channels(), nc = color_channels(f.model), pad = w.pad;
    std::vector<FloatPlane> in;
    for (int c = 0; c < n; ++c) in.push_back(detail::extract(r, c, w));
    // The spatial weights of the window and the colour weights of the
    // differences, in 4096 steps of full scale.
    const double reach = std::max(1, pad);
    std::vector<float> spatial(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double d = std::hypot(i - pad, j - pad) / reach;
            spatial[static_cast<std::size_t>(j * side + i)] =
                static_cast<float>(std::exp(-filter.spatial_factor * std::pow(d, filter.spatial_power)));
        }
    constexpr int kSteps = 4096;
    std::vector<float> colour(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        colour[static_cast<std::size_t>(i)] = static_cast<float>(
            std::exp(-filter.color_factor * std::pow(static_cast<double>(i) / kSteps, filter.color_power)));
    std::vector<FloatPlane> out(static_cast<std::size_t>(n), FloatPlane(w.width, w.height));
    const float scale = static_cast<float>(kSteps) / static_cast<float>(nc);
    detail::for_bands(w.height, [&](int first, int last) {
        std::vector<double> sums(static_cast<std::size_t>(n));
        std::vector<float> centre(static_cast<std::size_t>(n));
        for (int y = first; y < last; ++y)
            for (int x = 0; x < w.width; ++x) {
                for (int c = 0; c < n; ++c)
                    centre[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)].row(y + pad)[x + pad];
                std::fill(sums.begin(), sums.end(), 0.0);
                double total = 0;
                for (int j = 0; j < side; ++j)
                    for (int i = 0; i < side; ++i) {
                        float diff = 0;
                        for (int c = 0; c < nc; ++c)
                            diff += std::fabs(in[static_cast<std::size_t>(c)].row(y + j)[x + i] -
                                              centre[static_cast<std::size_t>(c)]);
                        const int step = std::min(kSteps, static_cast<int>(diff * scale + 0.5f));
                        const float wt =
                            spatial[static_cast<std::size_t>(j * side + i)] * colour[static_cast<std::size_t>(step)];
                        total += wt;
                        for (int c = 0; c < n; ++c)
                            sums[static_cast<std::size_t>(c)] += wt * in[static_cast<std::size_t>(c)].row(y + j)[x + i];
                    }
                for (int c = 0; c < n; ++c)
                    out[static_cast<std::size_t>(c)].row(y)[x] =
                        total > 0 ? static_cast<float>(sums[static_cast<std::size_t>(c)] / total)
                                  : centre[static_cast<std::size_t>(c)];
            }
    });
    for (int c = 0; c < n; ++c) detail::store(r, c, w, out[static_cast<std::size_t>(c)]);
}

}  // namespace

std::vector<float> gaussian_kernel(int radius, double sigma) {
    check_extent("radius", radius);
    check_positive("sigma", sigma);
    std::vector<double> k(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    // Divided before squaring: a sigma so small that its square is 0 still
    // gives the centre its whole weight instead of 0 / 0.
    for (int i = -radius; i <= radius; ++i) {
        const double t = i / sigma;
        sum += k[static_cast<std::size_t>(i + radius)] = std::exp(-0.5 * t * t);
    }
    std::vector<float> out(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) out[i] = static_cast<float>(k[i] / sum);
    return out;
}

void check_filter(const Filter& filter) {
    std::visit(
        [](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, MedianFilter> || std::is_same_v<T, BoxFilter>) {
                check_extent("size", f.size);
            } else if constexpr (std::is_same_v<T, BilateralFilter>) {
                check_extent("size", f.size);
                check_non_negative("spatial factor", f.spatial_factor);
                check_positive("spatial power", f.spatial_power);
                check_non_negative("color factor", f.color_factor);
                check_positive("color power", f.color_power);
            } else if constexpr (std::is_same_v<T, KernelFilter>) {
                check_convolution(f);
                check_extent("kernel width", f.width);
                check_extent("kernel height", f.height);
                if (f.width % 2 == 0 || f.height % 2 == 0)
                    out_of_range("kernel size", std::to_string(f.width) + " x " + std::to_string(f.height), "odd");
                if (f.weights.size() != static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height))
                    throw ArgumentException("The kernel's weights do not fill its width and height.");
                for (double v : f.weights) check_finite("kernel weight", v);
            } else if constexpr (std::is_same_v<T, GaussianBlurFilter>) {
                check_convolution(f);
                check_extent("radius", f.radius);
                check_positive("sigma", f.sigma);
            } else if constexpr (std::is_same_v<T, SharpenFilter>) {
                check_convolution(f);
                check_extent("size", f.size);
                check_positive("sigma", f.sigma);
            } else if constexpr (std::is_same_v<T, GaussWienerFilter>) {
                check_deconvolution(f);
                check_extent("radius", f.radius);
                check_positive("smooth", f.smooth);
            } else if constexpr (std::is_same_v<T, MotionWienerFilter>) {
                check_deconvolution(f);
                check_extent("length", f.length);
                check_positive("smooth", f.smooth);
                check_finite("angle", f.angle);
            }
        },
        filter);
}

bool filters_in_bands(const Filter& filter) {
    return !std::holds_alternative<GaussWienerFilter>(filter) && !std::holds_alternative<MotionWienerFilter>(filter);
}

void apply_filter(Raster& pixels, const FilterArea& area, const Filter& filter) {
    check_filter(filter);
    if (pixels.empty()) return;
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, MedianFilter>) {
                const int r = radius_of_size(f.size);
                const Window w = detail::clip(pixels, area, r);
                if (!w.empty()) median(pixels, w, 2 * r + 1);
            } else if constexpr (std::is_same_v<T, BilateralFilter>) {
                const int r = radius_of_size(f.size);
                const Window w = detail::clip(pixels, area, r);
                if (!w.empty()) bilateral(pixels, w, f, 2 * r + 1);
            } else if constexpr (std::is_same_v<T, BoxFilter>) {
                const int r = radius_of_size(f.size);
                const Window w = detail::clip(pixels, area, r);
                const std::vector<float> k(static_cast<std::size_t>(2 * r + 1), 1.0f / static_cast<float>(2 * r + 1));
                if (!w.empty())
                    linear(pixels, w, ConvolutionSettings{},
                           [&](const FloatPlane& p) { return separable(p, k, w.width, w.height); });
            } else if constexpr (std::is_same_v<T, KernelFilter>) {
                const Window w = detail::clip(pixels, area, std::max(f.width, f.height) / 2);
                if (!w.empty())
                    linear(pixels, w, f, [&](const FloatPlane& p) { return direct(p, f, w.width, w.height); });
            } else if constexpr (std::is_same_v<T, GaussianBlurFilter>) {
                const Window w = detail::clip(pixels, area, f.radius);
                const std::vector<float> k = gaussian_kernel(f.radius, f.sigma);
                if (!w.empty())
                    linear(pixels, w, f, [&](const FloatPlane& p) { return separable(p, k, w.width, w.height); });
            } else if constexpr (std::is_same_v<T, SharpenFilter>) {
                const int r = radius_of_size(f.size);
                const Window w = detail::clip(pixels, area, r);
                if (w.empty()) return;
                if (r == 0) {
                    // A window of one pixel has nothing to sharpen against.
                    linear(pixels, w, f, [&](const FloatPlane& p) { return p; });
                    return;
                }
                const std::vector<float> k = gaussian_kernel(r, f.sigma);
                const float centre = k[static_cast<std::size_t>(r)] * k[static_cast<std::size_t>(r)];
                const float amount = 1.0f / (1.0f + centre);
                linear(pixels, w, f, [&](const FloatPlane& p) {
                    FloatPlane out = separable(p, k, w.width, w.height);
                    for (int y = 0; y < w.height; ++y) {
                        const float* s = p.row(y + r) + r;
                        float* d = out.row(y);
                        for (int x = 0; x < w.width; ++x) d[x] = s[x] + amount * (s[x] - d[x]);
                    }
                    return out;
                });
            } else {
                deconvolve(pixels, area, f);
            }
        },
        filter);
}

}  // namespace vemora::engine::imaging

// Layer effects painted: each effect's coverage from the layer's shape, by
// the parameters effect_params.cpp reads. Blurs are box passes (their cost
// does not grow with the size), distances an exact Euclidean transform.
#include "effects.hpp"

#include "distance.hpp"

#include "plan.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/feather.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemora::engine::composite::detail {

float pixel_noise(std::int64_t x, std::int64_t y, std::size_t seed) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ (seed + 1) * 0x165667B19E3779F9ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

Floats FxStorage::take(std::size_t n, float fill) {
    Floats v = take(n);
    std::fill(v.begin(), v.end(), fill);
    return v;
}

Floats FxStorage::take(std::size_t n) {
    if (free_.empty()) return Floats(n);
    // The smallest that holds n, or else the largest.
    std::size_t pick = 0;
    for (std::size_t i = 1; i < free_.size(); ++i) {
        const bool fits = free_[i].capacity() >= n, picked_fits = free_[pick].capacity() >= n;
        if (fits ? !picked_fits || free_[i].capacity() < free_[pick].capacity()
                 : !picked_fits && free_[i].capacity() > free_[pick].capacity())
            pick = i;
    }
    Floats v = std::move(free_[pick]);
    free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(pick));
    // What it held stays (to be written over); only values it lacks are
    // made. Too small, it is made anew: what it held is not worth copying.
    if (v.capacity() < n) v.clear();
    v.resize(n);
    return v;
}

void FxStorage::give(Floats& v) {
    // A few planes, and no more memory than a band of a large document's
    // effects takes: what is beyond goes back to the system.
    constexpr std::size_t kept = 16, kept_values = std::size_t(12) << 20;
    if (v.capacity() == 0 || v.capacity() > kept_values) return;
    std::size_t held = 0;
    for (const auto& f : free_) held += f.capacity();
    while (!free_.empty() && (free_.size() >= kept || held + v.capacity() > kept_values)) {
        // The smallest kept makes room, if smaller.
        auto smallest = std::min_element(free_.begin(), free_.end(), [](const auto& a, const auto& b) {
            return a.capacity() < b.capacity();
        });
        if (smallest->capacity() >= v.capacity()) return;
        held -= smallest->capacity();
        free_.erase(smallest);
    }
    free_.push_back(std::move(v));
}

namespace {

#if defined(__SSE2__)
// Of eight values from `v`, a bit for each that is 0 (either sign).
int zero_bits(const float* v) {
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), zero = _mm_setzero_si128();
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), magnitude);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4)), magnitude);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, zero))) |
           _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, zero))) << 4;
}
#else
int zero_bits(const float* v) {
    std::uint32_t bits[8];
    std::memcpy(bits, v, sizeof bits);
    int zeros = 0;
    for (int i = 0; i < 8; ++i) zeros |= (bits[i] & 0x7FFFFFFFu) == 0 ? 1 << i : 0;
    return zeros;
}
#endif

}  // namespace

int first_nonzero(const float* v, int from, int to) {
    for (; from + 8 <= to; from += 8)
        if (zero_bits(v + from) != 0xFF) break;
    while (from < to && v[from] == 0) ++from;
    return from;
}

int last_nonzero(const float* v, int from, int to) {
    for (; to - 8 >= from; to -= 8)
        if (zero_bits(v + to - 8) != 0xFF) break;
    while (to > from && v[to - 1] == 0) --to;
    return to;
}

int first_zero(const float* v, int from, int to) {
    for (; from + 8 <= to; from += 8)
        if (zero_bits(v + from) != 0) break;
    while (from < to && v[from] != 0) ++from;
    return from;
}

float FxContour::operator()(float v) const {
    if (linear) return v;
    // Written so that a value that is not a number reads as 0.
    if (!(v > 0)) return table[0];
    if (v >= 1) return table[255];
    const float p = v * 255.0f;
    const int i = std::min(static_cast<int>(p), 254);
    const float t = p - static_cast<float>(i);
    return table[static_cast<std::size_t>(i)] * (1 - t) + table[static_cast<std::size_t>(i) + 1] * t;
}

namespace {

// Planes are made and dropped many times over while the effects of one
// area are drawn: their storage goes back to the storage of that drawing
// (on its thread) and is taken again.
thread_local FxStorage* plane_pool = nullptr;

Floats plane_storage(std::size_t n, float fill) {
    if (!plane_pool) return Floats(n, fill);
    return plane_pool->take(n, fill);
}

// Storage whose every value the caller writes.
Floats plane_storage(std::size_t n) {
    if (!plane_pool) return Floats(n);
    return plane_pool->take(n);
}

void release_storage(Floats& v) {
    if (plane_pool) plane_pool->give(v);
}

// Makes `pool` the one planes on this thread use while it lives.
struct UsePlanePool {
    FxStorage* before;
    explicit UsePlanePool(FxStorage& pool) : before(plane_pool) { plane_pool = &pool; }
    ~UsePlanePool() { plane_pool = before; }
    UsePlanePool(const UsePlanePool&) = delete;
    UsePlanePool& operator=(const UsePlanePool&) = delete;
};

// A plane of floats over a rectangle.
struct Plane {
    int w = 0, h = 0;
    Floats v;
    Plane() = default;
    Plane(int width, int height, float fill = 0)
        : w(width), h(height), v(plane_storage(static_cast<std::size_t>(width) * height, fill)) {}
    // A plane whose every value the caller writes.
    static Plane unfilled(int width, int height) {
        Plane p;
        p.w = width, p.h = height;
        p.v = plane_storage(static_cast<std::size_t>(width) * height);
        return p;
    }
    Plane(const Plane& o) : w(o.w), h(o.h), v(plane_storage(o.v.size())) {
        std::copy(o.v.begin(), o.v.end(), v.begin());
    }
    Plane(Plane&& o) noexcept = default;
    Plane& operator=(const Plane& o) {
        if (this != &o) {
            w = o.w, h = o.h;
            v.assign(o.v.begin(), o.v.end());
        }
        return *this;
    }
    Plane& operator=(Plane&& o) noexcept {
        if (this != &o) {
            release_storage(v);
            w = o.w, h = o.h;
            v = std::move(o.v);
        }
        return *this;
    }
    ~Plane() { release_storage(v); }
    float& at(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
};

// A plane's values read in place: `h` rows of `w`, `stride` apart.
struct View {
    const float* data;
    int w, h;
    std::size_t stride;
    View(const float* d, int width, int height, std::size_t s) : data(d), w(width), h(height), stride(s) {}
    View(const Plane& p) : data(p.v.data()), w(p.w), h(p.h), stride(static_cast<std::size_t>(p.w)) {}
    const float* row(int y) const { return data + static_cast<std::size_t>(y) * stride; }
};

// The values of `v` as a plane of their own.
Plane copied(const View& v) {
    Plane p = Plane::unfilled(v.w, v.h);
    for (int y = 0; y < v.h; ++y) std::copy_n(v.row(y), v.w, p.v.data() + static_cast<std::size_t>(y) * v.w);
    return p;
}

using imaging::BoxPass;

// One box pass down the columns of a plane, zero beyond its top and
// bottom, into rows [from, to) only, from a copy of the rows they reach.
void box_columns(Plane& p, const BoxPass& b, Floats& copy, std::vector<double>& sum, int from, int to) {
    const std::size_t w = static_cast<std::size_t>(p.w);
    const int first = std::max(0, from - b.half()), last = std::min(p.h, to + b.half());
    copy.resize(static_cast<std::size_t>(last - first) * w);
    std::copy(p.v.begin() + static_cast<std::ptrdiff_t>(first * w), p.v.begin() + static_cast<std::ptrdiff_t>(last * w),
              copy.begin());
    imaging::box_columns(copy.data(), first, p.v.data(), p.w, p.h, w, b, imaging::BoxEnds::zero, from, to, sum);
}

// Up to three box passes each way (those of no width are none), written
// over rows [from, to) only (all rows when `to` is negative); the other
// rows are left holding partial sums.
// The passes down the columns come first, each over the rows the passes
// after it read, and those across the rows over the kept rows.
void box_passes(Plane& p, const std::array<BoxPass, 3>& passes, int from = 0, int to = -1) {
    if (p.w == 0 || p.h == 0) return;
    if (to < 0) to = p.h;
    from = std::clamp(from, 0, p.h), to = std::clamp(to, from, p.h);
    std::vector<double> line, sum;
    Floats copy;
    int later = 0;
    for (const BoxPass& b : passes) later += b.half();
    for (const BoxPass& b : passes) {
        later -= b.half();
        if (b.half() > 0) box_columns(p, b, copy, sum, std::max(0, from - later), std::min(p.h, to + later));
    }
    for (const BoxPass& b : passes) {
        if (b.half() == 0) continue;
        for (int y = from; y < to; ++y) {
            float* row = p.v.data() + static_cast<std::size_t>(y) * p.w;
            imaging::box_line(row, row, p.w, b, imaging::BoxEnds::zero, line);
        }
    }
}

// Three box passes each way whose radii add up to `size`: a bell-shaped
// blur that reaches exactly `size` pixels. Over rows [from, to) only, as
// box_passes.
void box_blur(Plane& p, int total, int from = 0, int to = -1) {
    if (total <= 0) return;
    std::array<BoxPass, 3> passes{};
    for (int i = 0; i < 3; ++i) passes[static_cast<std::size_t>(i)].full = total / 3 + (i < total % 3 ? 1 : 0);
    box_passes(p, passes, from, to);
}

// The blur of shadows, glows, satin and a bevel's softening: two passes
// each way of a box `size` pixels wide (whole pixels), which together fall
// off as a tent and reach `size` pixels and no further. Of an even width,
// the first box takes a pixel more before each pixel and the second one
// more after it, so that the two lie centred. (The merged images of 4 and
// 5 pixel shadows and glows match it to within a level; three passes, of
// a Gaussian's shape, fall off too softly.)
int tent_width(double size) {
    return static_cast<int>(std::lround(std::clamp(size, 0.0, 1e6)));
}

// The variance a tent of `width` spreads by: its two boxes' (w^2 - 1) / 12.
double tent_variance(int width) {
    return (static_cast<double>(width) * width - 1) / 6;
}

// The tent `width` wide in place, over rows [from, to) only (all rows
// when `to` is negative), as box_passes.
void tent_blur(Plane& p, int width, int from = 0, int to = -1) {
    if (width <= 1) return;
    const int full = (width - 1) / 2, lead = width % 2 == 0 ? 1 : 0;
    box_passes(p, {BoxPass{full, 0, lead}, BoxPass{full, 0, -lead}, BoxPass{}}, from, to);
}

// Two equal centred box passes each way, of `variance` in all: a tent's
// spread where its width is no whole number of pixels.
void tent_blur_by_variance(Plane& p, double variance) {
    if (!(variance > 0)) return;
    const BoxPass b = imaging::box_of_variance(variance / 2);
    box_passes(p, {b, b, BoxPass{}});
}

// Blurs of this many pixels and more run on a shrunk plane.
constexpr int shrunk_blur = 24;

int floor_div(int a, int k) {
    return a >= 0 ? a / k : -((-a + k - 1) / k);
}

// The plane `p` (whose first pixel lies at `px`, `py` in the document)
// blurred by `size` (as tent_blur), seen through `window` (document
// coordinates, inside the plane); `support`, when given, holds every value
// of `p` that is not 0. Large blurs run on a plane shrunk by a factor that
// keeps some eight steps across the blur, then grow back bilinearly over
// the window only: as smooth, at a fraction of the cost. Shrinking and
// growing back spread the values by a known variance, which the blur of
// the shrunk plane leaves out. The shrunk grid keeps to document
// coordinates, so that every band meets its neighbours without a seam.
Plane blurred(const View& p, int px, int py, double size, const psd::Rect& window, const psd::Rect* support = nullptr) {
    const int total = static_cast<int>(std::lround(size));
    const int ox = window.left - px, oy = window.top - py;
    // Every value is written below (zero where the blur reaches nothing).
    Plane out = Plane::unfilled(static_cast<int>(window.width()), static_cast<int>(window.height()));
    if (out.w == 0 || out.h == 0 || p.w == 0 || p.h == 0) {
        std::fill(out.v.begin(), out.v.end(), 0.0f);
        return out;
    }
    if (total < shrunk_blur) {
        Plane b = copied(p);
        tent_blur(b, tent_width(size));
        for (int y = 0; y < out.h; ++y) {
            const float* from = b.v.data() + static_cast<std::size_t>(y + oy) * b.w + ox;
            std::copy(from, from + out.w, out.v.data() + static_cast<std::size_t>(y) * out.w);
        }
        return out;
    }
    const int k = total / 8;
    const int cx0 = floor_div(px, k), cy0 = floor_div(py, k);
    Plane small(floor_div(px + p.w - 1, k) - cx0 + 1, floor_div(py + p.h - 1, k) - cy0 + 1);
    std::vector<int> cell(static_cast<std::size_t>(p.w));
    for (int x = 0; x < p.w; ++x) cell[static_cast<std::size_t>(x)] = floor_div(px + x, k) - cx0;
    // Zeros add nothing: only the rows and columns that hold any, and of
    // each row its span from its first value that is not zero to its last.
    // A cell's pixels are added in a register, in order.
    const psd::Rect held = support ? intersect(*support, psd::Rect{0, 0, p.h, p.w}) : psd::Rect{0, 0, p.h, p.w};
    for (int y = held.top; y < held.bottom; ++y) {
        float* row = small.v.data() + static_cast<std::size_t>(floor_div(py + y, k) - cy0) * small.w;
        const float* in = p.row(y);
        int x = held.left, end = held.right;
        x = first_nonzero(in, x, end);
        end = last_nonzero(in, x, end);
        while (x < end) {
            const int c = cell[static_cast<std::size_t>(x)];
            // Up to the first pixel of the next cell.
            const int next = std::min(end, (c + cx0 + 1) * k - px);
            if (next - x == k && x + 4 * k <= end) {
                // Four whole cells side by side, each summed in order as
                // one is, but not each waiting on the others.
                float s0 = row[c], s1 = row[c + 1], s2 = row[c + 2], s3 = row[c + 3];
                const float* a = in + x;
                for (int i = 0; i < k; ++i) {
                    s0 += a[i];
                    s1 += a[k + i];
                    s2 += a[2 * k + i];
                    s3 += a[3 * k + i];
                }
                row[c] = s0, row[c + 1] = s1, row[c + 2] = s2, row[c + 3] = s3;
                x += 4 * k;
                continue;
            }
            float sum = row[c];
            for (; x < next; ++x) sum += in[x];
            row[c] = sum;
        }
    }
    const float area = 1.0f / static_cast<float>(k * k);
    for (float& v : small.v) v *= area;
    // Averaging a cell of k pixels spreads as a box of k does, (k^2 - 1) / 12;
    // growing back between cell centres as a tent 2 k wide, k^2 / 6.
    const double spread_by_grid = (3.0 * k * k - 1) / 12;
    tent_blur_by_variance(small,
                          std::max(0.0, tent_variance(tent_width(size)) - spread_by_grid) / (static_cast<double>(k) * k));
    // Where a document pixel falls between the shrunk cells' centres: the
    // share of the way from one to the next is found in document cells,
    // so that it is the same in any plane, wherever its first cell lies.
    auto place = [k](int at, int first, int count, int& i0, float& f) {
        const float d = (static_cast<float>(at) + 0.5f) / static_cast<float>(k) - 0.5f, below = std::floor(d);
        const int cell = static_cast<int>(below) - first;
        if (cell < 0) {
            i0 = 0, f = 0;
        } else if (cell >= count - 1) {
            i0 = std::max(0, count - 2);
            f = static_cast<float>(count - 1 - i0);
        } else {
            i0 = cell;
            f = d - below;
        }
    };
    std::vector<int> x0(static_cast<std::size_t>(out.w));
    std::vector<float> fx(x0.size());
    for (int x = 0; x < out.w; ++x)
        place(window.left + x, cx0, small.w, x0[static_cast<std::size_t>(x)], fx[static_cast<std::size_t>(x)]);
    // The two shrunk rows a document row lies between, grown across once
    // for all the document rows between them, over the columns that take
    // anything from their cells (the rest stays 0).
    std::vector<float> top(static_cast<std::size_t>(out.w)), bottom(top.size());
    int across = -1, xs = 0, xe = 0;
    for (int y = 0; y < out.h; ++y) {
        int y0;
        float fy;
        place(window.top + y, cy0, small.h, y0, fy);
        if (y0 != across) {
            const int y1 = std::min(y0 + 1, small.h - 1);
            const float* r0 = small.v.data() + static_cast<std::size_t>(y0) * small.w;
            const float* r1 = small.v.data() + static_cast<std::size_t>(y1) * small.w;
            int first = 0, last = small.w;
            while (first < last && r0[first] == 0 && r1[first] == 0) ++first;
            while (last > first && r0[last - 1] == 0 && r1[last - 1] == 0) --last;
            xs = 0, xe = out.w;
            if (first == last) {
                xe = 0;
            } else {
                while (xs < xe && std::min(x0[static_cast<std::size_t>(xs)] + 1, small.w - 1) < first) ++xs;
                while (xe > xs && x0[static_cast<std::size_t>(xe) - 1] >= last) --xe;
            }
            for (int x = xs; x < xe; ++x) {
                const std::size_t at = static_cast<std::size_t>(x);
                const int i = x0[at], j = std::min(i + 1, small.w - 1);
                const float f = fx[at];
                top[at] = r0[i] + (r0[j] - r0[i]) * f;
                bottom[at] = r1[i] + (r1[j] - r1[i]) * f;
            }
            across = y0;
        }
        float* o = out.v.data() + static_cast<std::size_t>(y) * out.w;
        std::fill(o, o + std::min(xs, xe), 0.0f);
        std::fill(o + std::max(xs, xe), o + out.w, 0.0f);
        int x = xs;
#if defined(__SSE2__)
        const __m128 fy4 = _mm_set1_ps(fy);
        for (; x + 4 <= xe; x += 4) {
            const __m128 t = _mm_loadu_ps(top.data() + x);
            _mm_storeu_ps(o + x, _mm_add_ps(t, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(bottom.data() + x), t), fy4)));
        }
#endif
        for (; x < xe; ++x) {
            const std::size_t at = static_cast<std::size_t>(x);
            o[x] = top[at] + (bottom[at] - top[at]) * fy;
        }
    }
    return out;
}

// How far around its window blurred() reads: the tent's width, or the
// shrunk cells its blur and the growing back between cells reach (a cell
// only partly within the plane would hold less than it should).
int blur_reach(double size) {
    const int total = static_cast<int>(std::lround(std::clamp(size, 0.0, 1e6)));
    if (total < shrunk_blur) return total;
    const int k = total / 8;
    const double v = std::max(0.0, tent_variance(tent_width(size)) - (3.0 * k * k - 1) / 12) /
                     (static_cast<double>(k) * k);
    const int half = v > 0 ? imaging::box_of_variance(v / 2).half() : 0;
    return (2 * half + 2) * k;
}

// The whole plane blurred in place, as blurred() blurs it.
void blur(Plane& p, int px, int py, double size) {
    const int total = static_cast<int>(std::lround(size));
    if (total <= 0) return;
    if (total < shrunk_blur)
        tent_blur(p, tent_width(size));
    else
        p = blurred(p, px, py, size, psd::Rect{py, px, py + p.h, px + p.w});
}

// Distance from each pixel to the nearest pixel where `inside` holds (the
// shape covers it at least `least`); `nearest`, when given, takes the
// shape's value at that pixel (how far into it an antialiased edge lies).
// With a `reach`, distances beyond it are only known to lie beyond it.
// `chamfer`: measured as strokes measure (chamfer_length), not straight.
Plane distance_to(const Plane& shape, bool inside, Plane* nearest = nullptr, int reach = -1, float least = 0.5f,
                  bool chamfer = false) {
    constexpr float far = 1e12f;
    Plane d(shape.w, shape.h);
    for (std::size_t i = 0; i < d.v.size(); ++i) d.v[i] = (shape.v[i] >= least) == inside ? 0.0f : far;
    std::vector<int> at;
    if (chamfer)
        chamfer_distance_transform(d.v, d.w, d.h, nearest ? &at : nullptr);
    else if (reach >= 0)
        squared_distance_within(d.v, d.w, d.h, reach, nearest ? &at : nullptr);
    else
        squared_distance_transform(d.v, d.w, d.h, nearest ? &at : nullptr);
    if (!chamfer)
        for (float& v : d.v) v = std::sqrt(v);
    if (nearest) {
        *nearest = Plane(d.w, d.h);
        for (std::size_t i = 0; i < d.v.size(); ++i) nearest->v[i] = shape.v[static_cast<std::size_t>(at[i])];
    }
    return d;
}

// The shape moved by (dx, dy), zero where it comes from outside.
Plane shifted(const Plane& s, int dx, int dy, bool inverse) {
    Plane out(s.w, s.h, inverse ? 1.0f : 0.0f);
    for (int y = 0; y < s.h; ++y) {
        const int sy = y - dy;
        if (sy < 0 || sy >= s.h) continue;
        for (int x = 0; x < s.w; ++x) {
            const int sx = x - dx;
            if (sx < 0 || sx >= s.w) continue;
            out.at(x, y) = inverse ? 1 - s.at(sx, sy) : s.at(sx, sy);
        }
    }
    return out;
}

// The box, in the plane, of the pixels covered at least `least` (above 0),
// grown by `grow` and kept within the plane (empty when there are none).
psd::Rect covered_box(const Plane& shape, float least, int grow) {
    int x0 = shape.w, x1 = 0, y0 = shape.h, y1 = 0;
    for (int y = 0; y < shape.h; ++y) {
        const float* row = shape.v.data() + static_cast<std::size_t>(y) * shape.w;
        // Most rows hold none: each is counted first, with no branch at
        // each pixel.
        unsigned held = 0;
        for (int x = 0; x < shape.w; ++x) held += row[x] >= least ? 1u : 0u;
        if (held == 0) continue;
        int first = 0, last = shape.w;
        while (first < last && !(row[first] >= least)) ++first;
        if (first == last) continue;
        while (!(row[last - 1] >= least)) --last;
        x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y + 1;
    }
    if (x0 >= x1) return {};
    return psd::Rect{std::max(0, y0 - grow), std::max(0, x0 - grow), std::min(shape.h, y1 + grow),
                     std::min(shape.w, x1 + grow)};
}

// How a matte grows: from the pixels covered at least half, its edge
// within each between half and all the way across (shadows), or from
// every pixel covered at all, its edge as far into each as it is covered
// (strokes).
struct GrowFrom {
    bool any = false;
    bool chamfer = false;  // out by chamfer lengths, as outer strokes grow
    float least() const { return any ? std::numeric_limits<float>::denorm_min() : 0.5f; }
    double into(float v) const { return any ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, 0.5f, 1.0f); }
};

#if defined(__SSE2__)
// Four compares' masks of four values each, as sixteen bytes of `bit`
// where the compare held and of 0 where not.
__m128i mask_bytes(__m128 a, __m128 b, __m128 c, __m128 d, std::uint8_t bit) {
    const __m128i ab = _mm_packs_epi32(_mm_castps_si128(a), _mm_castps_si128(b));
    const __m128i cd = _mm_packs_epi32(_mm_castps_si128(c), _mm_castps_si128(d));
    return _mm_and_si128(_mm_packs_epi16(ab, cd), _mm_set1_epi8(static_cast<char>(bit)));
}
#endif

// The flags of `n` values of a matte: bit 0, covered (at least `least`);
// bit 1, growing from any coverage, covered only partly.
void cover_flags(const float* row, int n, float least, bool any, std::uint8_t* to) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen at a time. Not growing from any coverage, the bound of a
    // partly covered pixel is -1, below every covered value: none is.
    const __m128 least4 = _mm_set1_ps(least), one = _mm_set1_ps(any ? 1.0f : -1.0f);
    for (; x + 16 <= n; x += 16) {
        __m128 covered[4], part[4];
        for (int i = 0; i < 4; ++i) {
            const __m128 v = _mm_loadu_ps(row + x + 4 * i);
            covered[i] = _mm_cmpge_ps(v, least4);
            part[i] = _mm_and_ps(covered[i], _mm_cmplt_ps(v, one));
        }
        const __m128i flags = _mm_or_si128(mask_bytes(covered[0], covered[1], covered[2], covered[3], 1),
                                           mask_bytes(part[0], part[1], part[2], part[3], 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), flags);
    }
#endif
    // (A covered value, at least `least`, is covered partly below 1.)
    for (; x < n; ++x) to[x] = row[x] >= least ? (any && row[x] < 1 ? 3 : 1) : 0;
}

// Over columns [x0, x0 + n) of a row of a plane `w` wide: 1 where a value
// (above 1 counting as 1) stands more than sqrt 2 - 1 above one of its
// four neighbours, else 0. `up` and `down` are the rows above and below,
// or the row itself where there is none: no value stands above itself.
void steps_down(const float* row, const float* up, const float* down, int w, int x0, int n, std::uint8_t* to) {
    constexpr float step = 0.41421356f;
    const auto one_at = [&](int k) {
        const int x = x0 + k;
        const float own = std::min(row[x], 1.0f) - step;
        const float left = x > 0 ? row[x - 1] : row[x], right = x + 1 < w ? row[x + 1] : row[x];
        to[k] = left < own || right < own || up[x] < own || down[x] < own ? 1 : 0;
    };
    // Away from the plane's sides, sixteen at a time.
    int k = 0;
    if (x0 == 0 && n > 0) one_at(k++);
#if defined(__SSE2__)
    const int inner_end = x0 + n == w ? n - 1 : n;
    const __m128 one = _mm_set1_ps(1.0f), step4 = _mm_set1_ps(step);
    for (; k + 16 <= inner_end; k += 16) {
        __m128 lower[4];
        for (int i = 0; i < 4; ++i) {
            const int x = x0 + k + 4 * i;
            // (As std::min(v, 1): a value that is no number stays no number.)
            const __m128 own = _mm_sub_ps(_mm_min_ps(one, _mm_loadu_ps(row + x)), step4);
            lower[i] = _mm_or_ps(
                _mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(row + x - 1), own), _mm_cmplt_ps(_mm_loadu_ps(row + x + 1), own)),
                _mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(up + x), own), _mm_cmplt_ps(_mm_loadu_ps(down + x), own)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), mask_bytes(lower[0], lower[1], lower[2], lower[3], 1));
    }
#endif
    for (; k < n; ++k) one_at(k);
}

// The matte grown by a few pixels, measured out from its edge. Grown from
// any coverage, each pixel takes the most any covered pixel's disc gives
// it (how far into that pixel the edge lies, less the distance), so that
// where edges lie on both sides (a thin ring, a hole) the one covered more
// decides, and a pixel covered well behind a faint one still reaches past
// it; grown from half coverage, the nearest covered pixel decides. A
// covered pixel whose neighbours are all covered about as much reaches no
// further than they do (a step towards any pixel beyond is nearer), so
// that only the pixels on the edge need looking at, each over the disc
// `reach` spans around it. False when the edge is so long that the
// transform costs less.
bool grow_from_edge(Plane& g, double by, int reach, const psd::Rect* support, GrowFrom from) {
    const float least = from.least();
    // Pixel indices are kept in 32 bits.
    if (reach > 24 || g.w <= 0 || g.h <= 0 ||
        static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h) >
            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const int w = g.w, h = g.h;
    // The disc: for each row offset, how far across it reaches.
    std::array<int, 49> across{};
    std::size_t disc = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= reach * reach) ++dx;
        across[static_cast<std::size_t>(dy + reach)] = dx;
        disc += static_cast<std::size_t>(2 * dx + 1);
    }
    const std::size_t budget = 2 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) / disc;
    // What is covered lies within its box; beyond the box the matte only
    // grows, within `reach` of it, and is otherwise kept.
    const psd::Rect box = support ? intersect(*support, psd::Rect{0, 0, h, w}) : covered_box(g, least, 0);
    if (box.empty()) return true;
    const int bx0 = static_cast<int>(box.left), bx1 = static_cast<int>(box.right);
    const int by0 = static_cast<int>(box.top), by1 = static_cast<int>(box.bottom);
    const int bw = bx1 - bx0;
    // The edge pixels, row by row (`first` indexes each row's first), and
    // how far each is covered, looked at before any pixel changes. Beyond
    // the plane counts as covered; what lies beyond the box within the
    // plane is not.
    thread_local std::vector<int> edges, first;
    thread_local std::vector<float> edge_value;
    edge_value.clear();
    thread_local std::vector<std::uint8_t> flags;
    edges.clear();
    first.assign(static_cast<std::size_t>(h) + 1, 0);
    // Flag rows with room for the sixteen-byte reads past their end.
    const std::size_t fw = static_cast<std::size_t>(bw) + 2 + 16;
    flags.assign(3 * fw, 1);
    // Of the row looked at, which pixels stand that step above a neighbour
    // (growing from any coverage), with room for the sixteen-byte reads.
    thread_local std::vector<std::uint8_t> lower;
    lower.assign(static_cast<std::size_t>(bw) + 16, 0);
    auto flag_row = [&](int y) {
        std::uint8_t* f = flags.data() + static_cast<std::size_t>((y + 3) % 3) * fw;
        if (y < 0 || y >= h) {
            std::fill_n(f, fw, std::uint8_t(1));
            return;
        }
        f[0] = bx0 == 0 ? 1 : 0;
        f[bw + 1] = bx1 == w ? 1 : 0;
        if (y < by0 || y >= by1) {
            std::fill_n(f + 1, bw, std::uint8_t(0));
            return;
        }
        cover_flags(g.v.data() + static_cast<std::size_t>(y) * w + bx0, bw, least, from.any, f + 1);
    };
    flag_row(by0 - 1);
    flag_row(by0);
    for (int y = by0; y < by1; ++y) {
        flag_row(y + 1);
        const std::uint8_t* up = flags.data() + static_cast<std::size_t>((y + 2) % 3) * fw + 1;
        const std::uint8_t* at = flags.data() + static_cast<std::size_t>(y % 3) * fw + 1;
        const std::uint8_t* down = flags.data() + static_cast<std::size_t>((y + 1) % 3) * fw + 1;
        first[static_cast<std::size_t>(y)] = static_cast<int>(edges.size());
        // A covered pixel whose neighbours are all covered is edge too
        // where one of them is covered less by more than sqrt 2 - 1 (only
        // a partly covered neighbour can be, when growing from any
        // coverage): every pixel beyond lies at least that much nearer one
        // of its four neighbours than it, so that below that step a
        // neighbour's disc reaches as far. (A whole pixel between partly
        // covered ones, on a slanted edge, reaches past them diagonally.)
        const float* row = g.v.data() + static_cast<std::size_t>(y) * w;
        if (from.any) steps_down(row, y > 0 ? row - w : row, y + 1 < h ? row + w : row, w, bx0, bw, lower.data());
        // Sixteen (or eight) flags at a time: covered, with a neighbour
        // that is not; or covered, itself or a neighbour covered partly, and
        // with a neighbour covered less by that step. Each edge pixel found
        // is listed.
        const auto take = [&](int x, unsigned found) {
            for (; found; found &= found - 1) {
                const int k = x + std::countr_zero(found);
                if (k >= bw) break;
                if (edges.size() == budget) return false;
                edges.push_back(y * w + bx0 + k);
                edge_value.push_back(row[bx0 + k]);
            }
            return true;
        };
#if defined(__SSE2__)
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i low_bit = _mm_set1_epi8(1), zero = _mm_setzero_si128();
        for (int x = 0; x < bw; x += 16) {
            const __m128i c = load(at + x), l = load(at + x - 1), r = load(at + x + 1), u = load(up + x),
                          d = load(down + x), s = load(lower.data() + x);
            const __m128i enclosed = _mm_and_si128(_mm_and_si128(l, r), _mm_and_si128(u, d));
            // (Bit 1 of each byte to bit 0; what comes in from the next
            // byte is masked off.)
            const __m128i partly =
                _mm_srli_epi16(_mm_or_si128(_mm_or_si128(c, l), _mm_or_si128(_mm_or_si128(r, u), d)), 1);
            const __m128i e = _mm_and_si128(
                _mm_or_si128(_mm_andnot_si128(enclosed, c), _mm_and_si128(_mm_and_si128(c, partly), s)), low_bit);
            if (!take(x, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(e, zero))) ^ 0xFFFFu)) return false;
        }
#else
        auto word = [](const std::uint8_t* p) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            return v;
        };
        for (int x = 0; x < bw; x += 8) {
            const std::uint64_t c = word(at + x), l = word(at + x - 1), r = word(at + x + 1), u = word(up + x),
                                d = word(down + x), s = word(lower.data() + x);
            std::uint64_t e = ((c & ~(l & r & u & d)) | (c & ((c | l | r | u | d) >> 1) & s)) & 0x0101010101010101ull;
            unsigned found = 0;
            for (; e; e &= e - 1) found |= 1u << (std::countr_zero(e) / 8);
            if (!take(x, found)) return false;
        }
#endif
    }
    for (int y = by1; y <= h; ++y) first[static_cast<std::size_t>(y)] = static_cast<int>(edges.size());
    // Grown by half a pixel or more from half coverage, or by a pixel or
    // more from any, each covered pixel is covered wholly.
    const bool wholly = by >= (from.any ? 1.0 : 0.5);
    // What is covered is its own nearest.
    for (int y = by0; y < by1; ++y) {
        float* o = g.v.data() + static_cast<std::size_t>(y) * w;
        if (wholly) {
            int x = bx0;
#if defined(__SSE2__)
            const __m128 least4 = _mm_set1_ps(least), one = _mm_set1_ps(1.0f);
            for (; x + 4 <= bx1; x += 4) {
                const __m128 a = _mm_loadu_ps(o + x), covered = _mm_cmpge_ps(a, least4);
                _mm_storeu_ps(o + x, _mm_or_ps(_mm_and_ps(covered, _mm_max_ps(a, one)), _mm_andnot_ps(covered, a)));
            }
#endif
            for (; x < bx1; ++x) o[x] = o[x] >= least ? std::max(o[x], 1.0f) : o[x];
        } else {
            for (int x = bx0; x < bx1; ++x) {
                const float a = o[x];
                o[x] = a >= least ? std::max(a, static_cast<float>(std::min(by + from.into(a), 1.0))) : a;
            }
        }
    }
    // Row by row: for each pixel around the edge, growing from any
    // coverage, the most any edge pixel's disc gives it (how far into that
    // pixel the edge lies, less the distance to it): the grown matte is
    // the union of the discs, so that of two edge pixels at one distance,
    // the one covered more decides. Growing from half coverage, the
    // nearest edge pixel decides (of equal distances the topmost, then the
    // leftmost, as the distance transform takes it): its squared distance,
    // then its place in the list, in one number. Only over the runs of
    // pixels some edge pixel's disc reaches (`best` and `nearest` are left
    // unset again after each row).
    constexpr float none = -std::numeric_limits<float>::infinity();
    constexpr std::uint64_t no_one = ~std::uint64_t(0);
    thread_local std::vector<float> best, into, length;
    thread_local std::vector<std::uint64_t> nearest;
    thread_local std::vector<std::pair<int, int>> runs;
    best.assign(static_cast<std::size_t>(w), none);
    if (!from.any) nearest.assign(static_cast<std::size_t>(w), no_one);
    into.resize(edge_value.size());
    for (std::size_t i = 0; i < edge_value.size(); ++i) into[i] = static_cast<float>(by + from.into(edge_value[i]));
    // Outer strokes measure chamfer lengths, the others straight distances:
    // for each row offset, the lengths across from -reach to reach.
    const std::size_t side = 2 * static_cast<std::size_t>(reach) + 1;
    length.resize(static_cast<std::size_t>(reach + 1) * side);
    for (int dy = 0; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            length[static_cast<std::size_t>(dy) * side + static_cast<std::size_t>(dx + reach)] = static_cast<float>(
                from.chamfer ? chamfer_length(std::abs(dx), dy) : std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    // The runs of a row: the discs of one row offset come left to right,
    // so a run that meets or touches the last one joins it; the rest are
    // put in order and joined once the row's discs are all in, so that
    // each pixel is taken once, left to right.
    const auto add_run = [](int x0, int x1) {
        if (!runs.empty() && x0 >= runs.back().first && x0 <= runs.back().second + 1) {
            runs.back().second = std::max(runs.back().second, x1);
            return;
        }
        runs.emplace_back(x0, x1);
    };
    const auto join_runs = [] {
        std::sort(runs.begin(), runs.end());
        std::size_t kept = 0;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].first <= runs[kept].second + 1)
                runs[kept].second = std::max(runs[kept].second, runs[i].second);
            else
                runs[++kept] = runs[i];
        }
        if (!runs.empty()) runs.resize(kept + 1);
    };
    for (int y = std::max(0, by0 - reach); y < std::min(h, by1 + reach); ++y) {
        const int lo = std::max(0, y - reach), hi = std::min(h - 1, y + reach);
        if (first[static_cast<std::size_t>(lo)] == first[static_cast<std::size_t>(hi) + 1]) continue;
        runs.clear();
        for (int yy = lo; yy <= hi; ++yy) {
            const int dy = yy - y, span = across[static_cast<std::size_t>(dy + reach)];
            const int e0 = first[static_cast<std::size_t>(yy)], e1 = first[static_cast<std::size_t>(yy) + 1];
            const float* from_row = length.data() + static_cast<std::size_t>(std::abs(dy)) * side + reach;
            for (int i = e0; i < e1; ++i) {
                const int e = edges[static_cast<std::size_t>(i)];
                const int ex = e - yy * w;
                const int x0 = std::max(0, ex - span), x1 = std::min(w - 1, ex + span);
                add_run(x0, x1);
                if (from.any) {
                    const float reached = into[static_cast<std::size_t>(i)];
                    float* b = best.data() + x0;
                    const float* across_disc = from_row + (x0 - ex);
                    const int n = x1 - x0 + 1;
                    int j = 0;
#if defined(__SSE2__)
                    // (As std::max(b, v): of equal values, b.)
                    const __m128 r4 = _mm_set1_ps(reached);
                    for (; j + 4 <= n; j += 4)
                        _mm_storeu_ps(b + j,
                                      _mm_max_ps(_mm_sub_ps(r4, _mm_loadu_ps(across_disc + j)), _mm_loadu_ps(b + j)));
#endif
                    for (; j < n; ++j) b[j] = std::max(b[j], reached - across_disc[j]);
                } else {
                    const std::uint64_t tag = static_cast<std::uint32_t>(i), d2y = static_cast<std::uint64_t>(dy * dy);
                    for (int x = x0; x <= x1; ++x) {
                        const std::uint64_t d2 = static_cast<std::uint64_t>((x - ex) * (x - ex)) + d2y;
                        nearest[static_cast<std::size_t>(x)] =
                            std::min(nearest[static_cast<std::size_t>(x)], d2 << 32 | tag);
                    }
                }
            }
        }
        join_runs();
        float* out = g.v.data() + static_cast<std::size_t>(y) * w;
        for (const auto& [r0, r1] : runs) {
            for (int x = r0; x <= r1; ++x) {
                float b = best[static_cast<std::size_t>(x)];
                if (const std::uint64_t k = from.any ? no_one : nearest[static_cast<std::size_t>(x)]; k != no_one) {
                    const std::size_t at = static_cast<std::size_t>(k & 0xFFFFFFFFu);
                    b = static_cast<float>(by + from.into(edge_value[at]) - std::sqrt(static_cast<float>(k >> 32)));
                    nearest[static_cast<std::size_t>(x)] = no_one;
                }
                if (b == none) continue;
                best[static_cast<std::size_t>(x)] = none;
                // Covered before, as it still is.
                if (out[x] >= least) continue;
                out[x] = std::max(out[x], std::clamp(b, 0.0f, 1.0f));
            }
        }
    }
    return true;
}

// Of a row of `w` values, each the most of itself and what the pixels a
// chamfer step away in the rows `near` (one row off) and `far` (two rows
// off; either none) give it: their values less the step's length (1 and
// sqrt 2 beside and across, sqrt 5 a knight's move away).
void chamfer_steps(float* row, const float* near, const float* far, int w) {
    const float d1 = 1, d2 = static_cast<float>(std::sqrt(2.0)), d5 = static_cast<float>(std::sqrt(5.0));
    const auto one_at = [&](int x) {
        float v = row[x];
        const auto take = [&](const float* r, int at, float length) {
            if (r && at >= 0 && at < w) v = std::max(v, r[at] - length);
        };
        take(near, x - 1, d2), take(near, x, d1), take(near, x + 1, d2), take(near, x - 2, d5), take(near, x + 2, d5);
        take(far, x - 1, d5), take(far, x + 1, d5);
        row[x] = v;
    };
    if (!near) return;  // (then there is no row two off either)
    int x = 0;
    for (; x < std::min(2, w); ++x) one_at(x);
#if defined(__SSE2__)
    // (As std::max(v, c): of equal values, v.)
    const __m128 l1 = _mm_set1_ps(d1), l2 = _mm_set1_ps(d2), l5 = _mm_set1_ps(d5);
    const auto take = [](__m128 v, const float* r, __m128 length) {
        return _mm_max_ps(_mm_sub_ps(_mm_loadu_ps(r), length), v);
    };
    for (; x + 4 <= w - 2; x += 4) {
        __m128 v = _mm_loadu_ps(row + x);
        v = take(v, near + x - 1, l2), v = take(v, near + x, l1), v = take(v, near + x + 1, l2);
        v = take(v, near + x - 2, l5), v = take(v, near + x + 2, l5);
        if (far) v = take(v, far + x - 1, l5), v = take(v, far + x + 1, l5);
        _mm_storeu_ps(row + x, v);
    }
#endif
    for (; x < w; ++x) one_at(x);
}

// The matte grown by `by` pixels in place, its antialiased edge moved
// with it: the edge lies within the nearest covered pixel as far as that
// pixel is covered (less half, unless it grows from `any` coverage).
// `support`, when given, holds every value that is not 0; returned grown
// as far as the matte grew (or the whole plane, without it). `chamfer`:
// measured by chamfer lengths, as Photoshop grows a stroke beyond the shape
// (its corners round a little inside the circle: a pixel one across and
// three out of a corner lies 1 + sqrt 5 from it, not sqrt 10).
psd::Rect grow(Plane& g, double by, const psd::Rect* support = nullptr, bool any = false, bool chamfer = false) {
    const GrowFrom from{any, chamfer};
    const psd::Rect plane{0, 0, g.h, g.w};
    const psd::Rect held = support ? intersect(*support, plane) : plane;
    if (!(by > 0)) return held;
    // Only pixels within `by` and one of the covered ones change: the
    // distances are needed over the covered pixels' box grown that far,
    // and only as far as that.
    const int reach = static_cast<int>(std::min<double>(std::ceil(by) + 1, std::max(g.w, g.h)));
    const psd::Rect grown_to = held.empty() ? held : intersect(inflate(held, reach), plane);
    if (grow_from_edge(g, by, reach, support ? &held : nullptr, from)) return grown_to;
    const psd::Rect r = covered_box(g, from.least(), reach);
    if (r.empty()) return grown_to;
    const int x0 = static_cast<int>(r.left), y0 = static_cast<int>(r.top);
    Plane box(static_cast<int>(r.width()), static_cast<int>(r.height()));
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) box.at(x, y) = g.at(x + x0, y + y0);
    // Growing from any coverage, the most any covered pixel's disc gives:
    // by chamfer lengths, which are shortest paths of steps, it follows in
    // two passes, as the distances themselves do (each pixel starts from
    // how far into it its edge lies, and takes a step's length less from a
    // neighbour). Straight distances are no longer than chamfer lengths,
    // and the nearest covered pixel's disc gives at least as much again:
    // the larger of the two. (Growing from half coverage, the nearest
    // decides.)
    constexpr float none = -std::numeric_limits<float>::infinity();
    Plane most(from.any ? box.w : 0, from.any ? box.h : 0);
    for (std::size_t i = 0; i < most.v.size(); ++i)
        most.v[i] = box.v[i] >= from.least() ? static_cast<float>(from.into(box.v[i])) : none;
    // Each pass takes from the pixels met before it: in reading order,
    // the one to the left and those of the two rows above a step away; the
    // other way, the one to the right and those of the two rows below (the
    // same steps turned half round). Of all it takes, a pixel keeps the
    // most, in whatever order: the rows before a row's pixels all at once,
    // then its neighbour along the row, one pixel after the other.
    for (const int sign : {1, -1})
        for (int i = 0; i < most.h; ++i) {
            const int y = sign > 0 ? i : most.h - 1 - i;
            float* row = most.v.data() + static_cast<std::size_t>(y) * most.w;
            const int y1 = y - sign, y2 = y - 2 * sign;
            chamfer_steps(row, y1 >= 0 && y1 < most.h ? row - sign * most.w : nullptr,
                          y2 >= 0 && y2 < most.h ? row - 2 * sign * most.w : nullptr, most.w);
            if (sign > 0)
                for (int x = 1; x < most.w; ++x) row[x] = std::max(row[x], row[x - 1] - 1.0f);
            else
                for (int x = most.w - 2; x >= 0; --x) row[x] = std::max(row[x], row[x + 1] - 1.0f);
        }
    if (from.chamfer) {
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) {
                float& v = g.at(x + x0, y + y0);
                v = std::max(v, static_cast<float>(std::clamp(by + most.at(x, y), 0.0, 1.0)));
            }
        return grown_to;
    }
    Plane edge;
    const Plane d = distance_to(box, true, &edge, reach, from.least(), from.chamfer);
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            double reached = from.into(edge.at(x, y)) - d.at(x, y);
            if (from.any) reached = std::max(reached, double(most.at(x, y)));
            float& v = g.at(x + x0, y + y0);
            v = std::max(v, static_cast<float>(std::clamp(by + reached, 0.0, 1.0)));
        }
    return grown_to;
}

// A shadow's or a softer glow's spread (or choke): the share of its size,
// in whole pixels, by which the matte grows before the blur.
double spread_pixels(const FxParams& e) {
    return std::round(std::clamp(static_cast<double>(e.spread), 0.0, 1.0) * e.size);
}

// `n` values from `in` to `out` (which may be `in`), those below `level`
// made 0.
void clear_below(const float* in, float* out, std::size_t n, float level) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 level4 = _mm_set1_ps(level);
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(in + i);
        _mm_storeu_ps(out + i, _mm_andnot_ps(_mm_cmplt_ps(v, level4), v));
    }
#endif
    for (; i < n; ++i) out[i] = in[i] < level ? 0.0f : in[i];
}

// A shadow's matte widened by its spread (or what lies outside the shape,
// by its choke) in place: grown from its antialiased edge, which lies as
// far into each pixel as the pixel is covered, so that the grown edge
// keeps its place within the pixels (grown from the pixels covered half,
// the edge fell on whole pixels: the merged image of a 10 pixel shadow of
// 10 % spread is a level darker along its whole falloff than that), by
// chamfer lengths, as strokes grow. A pixel covered to within half a level
// of nothing, as an 8-bit mask holds it, is left out: it is no edge to
// grow from.
constexpr float half_level = 1 / 510.0f;

// `cleared`: the matte is a copy made by to_widen, its faint pixels
// already left out.
psd::Rect widen(Plane& matte, double by, const psd::Rect* support = nullptr, bool cleared = false) {
    if (by > 0 && !cleared) clear_below(matte.v.data(), matte.v.data(), matte.v.size(), half_level);
    return grow(matte, by, support, true, true);
}

// A copy of `matte` to widen by `by`, the pixels widen leaves out left out
// as it is copied.
Plane to_widen(const View& matte, double by) {
    if (!(by > 0)) return copied(matte);
    Plane p = Plane::unfilled(matte.w, matte.h);
    for (int y = 0; y < matte.h; ++y)
        clear_below(matte.row(y), p.v.data() + static_cast<std::size_t>(y) * matte.w, static_cast<std::size_t>(matte.w),
                    half_level);
    return p;
}

constexpr double pi = 3.14159265358979323846;

}  // namespace

std::pair<int, int> light_offset(double angle, double distance) {
    const double a = angle * pi / 180;
    return {static_cast<int>(std::lround(-std::cos(a) * distance)),
            static_cast<int>(std::lround(std::sin(a) * distance))};
}

namespace {

struct Painter {
    // The layer's matte over the effect's rectangle, read in place;
    // `shape()` copies it into a plane of the effect's own, for the
    // effects that use it as one (and may use it up).
    View original;
    psd::Rect support;  // in the plane: the shape is 0 outside it
    const psd::Rect& padded;
    const psd::Rect& area;
    const std::function<void(const FxCoat&)>& coat;
    Floats out;
    ~Painter() { release_storage(out); }

    Plane own;
    bool copied_ = false;
    Plane& shape() {
        if (!copied_) own = copied(original), copied_ = true;
        return own;
    }

    // Crops `p` to the area and hands it on as a coat.
    std::vector<std::vector<float>> colors;

    // `p` lies over the padded rectangle, or over the area when `over_area`.
    void emit(const FxParams& e, const Plane& p, BlendMode mode, float opacity, const FxColor& color,
              std::uint64_t seed, bool over_area = false) {
        const auto coat = [&](FxCoat c) {
            // An overprinted stroke blends over the layer as an overlay does.
            c.replaces_layer = e.kind == FxKind::Stroke && !e.overprint;
            if (c.mode == BlendMode::Dissolve) dissolve(c, seed);
            this->coat(c);
        };
        if (e.glow_gradient) {
            glow_colors(e, p, seed, over_area);
            coat({mode, opacity, &color, out.data(), &colors, used});
            return;
        }
        if (e.gradient || e.pattern) {
            // The gradient or the pattern's tiles over the area: their
            // colours, and their alpha weighing the coverage.
            const std::size_t n = static_cast<std::size_t>(area.width()) * area.height();
            const std::size_t stride = static_cast<std::size_t>(area.width());
            colors.assign(static_cast<std::size_t>(e.gradient ? e.gradient->channels : e.pattern->channels),
                          std::vector<float>(n));
            std::vector<float*> planes;
            for (auto& c : colors) planes.push_back(c.data());
            std::vector<float> alpha(n);
            if (e.gradient)
                render_gradient(*e.gradient, e.geometry, area, planes, alpha.data(), stride,
                                e.geometry.type == GradientType::ShapeBurst ? burst(e, p, over_area).data() : nullptr);
            else
                tile_pattern(*e.pattern, e.placement, area, planes, alpha.data(), stride);
            crop(e, p, seed, over_area);
            for (std::size_t i = 0; i < n; ++i) out[i] *= alpha[i];
            coat({mode, opacity, &color, out.data(), &colors, used});
            return;
        }
        crop(e, p, seed, over_area);
        coat({mode, opacity, &color, out.data(), nullptr, used, e.kind == FxKind::BevelEmboss && e.bevel_style == 1,
              &out});
    }

    // Dissolve: each pixel takes the coat's colour whole or not at all, by
    // chance, as often as the coat and its opacity cover it.
    void dissolve(FxCoat& c, std::uint64_t seed) {
        const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
        for (int y = 0; y < h; ++y) {
            float* o = out.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                o[x] = pixel_noise(area.left + x, area.top + y, seed + 32) < o[x] * c.opacity ? 1.0f : 0.0f;
        }
        c.mode = BlendMode::Normal;
        c.opacity = 1;
    }

    // Shape burst positions over the area: the distance in from the outer
    // edge of what the effect covers together with the layer (a stroke's
    // outline), across the effect's size.
    const std::vector<float>& burst(const FxParams& e, const Plane& p, bool over_area) {
        const int ox = area.left - padded.left, oy = area.top - padded.top;
        Plane outline = shape();
        if (e.kind == FxKind::Stroke) {
            // Both parts of a stroke run across its whole width, from the
            // shape grown by its outer width.
            grow(outline, stroke_widths(e).first, &support, true, true);
        } else if (!over_area) {
            for (std::size_t i = 0; i < outline.v.size(); ++i) outline.v[i] = std::max(outline.v[i], p.v[i]);
        }
        std::vector<float> t;
        if (e.kind == FxKind::GradientOverlay) {
            // Across the shape: from its edge to its deepest point, the
            // scale applied.
            const double whole = std::hypot(outline.w, outline.h) + 1;
            t = shape_burst_positions(outline.v.data(), outline.w, outline.h, whole);
            const float deepest = t.empty() ? 0.0f : *std::max_element(t.begin(), t.end());
            if (deepest > 0) {
                const float k = static_cast<float>(1 / (deepest * e.geometry.scale));
                for (float& v : t) v = std::min(1.0f, v * k);
            }
        } else {
            t = shape_burst_positions(outline.v.data(), outline.w, outline.h, e.geometry.scale * std::max(1.0, e.size));
        }
        const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
        positions.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                positions[static_cast<std::size_t>(y) * w + x] =
                    t[static_cast<std::size_t>(y + oy) * outline.w + static_cast<std::size_t>(x + ox)];
        return positions;
    }
    std::vector<float> positions;

    void crop(const FxParams& e, const Plane& p, std::uint64_t seed, bool over_area) {
        const int ox = over_area ? 0 : area.left - padded.left, oy = over_area ? 0 : area.top - padded.top;
        const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (out.capacity() < n) {
            release_storage(out);
            out = plane_storage(n);
        } else {
            out.resize(n);
        }
        int x0 = w, x1 = 0, y0 = h, y1 = 0;
        for (int y = 0; y < h; ++y) {
            const float* in = p.v.data() + static_cast<std::size_t>(y + oy) * p.w + ox;
            float* o = out.data() + static_cast<std::size_t>(y) * w;
            int x = 0;
#if defined(__SSE2__)
            // (As std::min(v, 1), which the test before keeps to numbers.)
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
            for (; x + 4 <= w; x += 4) {
                const __m128 v = _mm_loadu_ps(in + x);
                _mm_storeu_ps(o + x, _mm_and_ps(_mm_cmpgt_ps(v, zero), _mm_min_ps(one, v)));
            }
#endif
            for (; x < w; ++x) o[x] = in[x] > 0 ? std::min(in[x], 1.0f) : 0.0f;
            if (e.noise > 0)
                for (int x = 0; x < w; ++x) o[x] *= 1 - e.noise * pixel_noise(area.left + x, area.top + y, seed);
            // What the row covers, for the box outside which nothing is.
            int first = 0, last = w;
            first = first_nonzero(o, 0, w);
            if (first == w) continue;
            last = last_nonzero(o, first, w);
            x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y + 1;
        }
        used = x0 < x1 ? psd::Rect{area.top + y0, area.left + x0, area.top + y1, area.left + x1} : psd::Rect{};
    }
    psd::Rect used;

    // A gradient glow: each pixel's colour is the gradient's entry at the
    // glow's strength there (the first stop where it is strongest), moved
    // by the jitter; the entry's alpha weighs the coverage.
    void glow_colors(const FxParams& e, const Plane& p, std::uint64_t seed, bool over_area) {
        crop(e, p, seed, over_area);
        const GradientTable& t = *e.glow_gradient;
        const int ox = over_area ? 0 : area.left - padded.left, oy = over_area ? 0 : area.top - padded.top;
        const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
        const std::size_t nc = static_cast<std::size_t>(t.channels);
        colors.assign(nc, std::vector<float>(out.size()));
        const float last = static_cast<float>(t.size - 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                const float raw = p.at(x + ox, y + oy);
                float at = 1 - std::clamp(raw, 0.0f, 1.0f);
                if (e.jitter > 0)
                    at = std::clamp(at + e.jitter * (pixel_noise(area.left + x, area.top + y, seed + 16) - 0.5f), 0.0f,
                                    1.0f);
                const float* entry = t.entry(static_cast<std::size_t>(std::lround(at * last)));
                for (std::size_t c = 0; c < nc; ++c) colors[c][i] = entry[c];
                out[i] *= entry[nc];
            }
    }

    void blur(Plane& p, double size) const { detail::blur(p, padded.left, padded.top, size); }

    // The effect's contour mapped over `p`; anti-aliased, what it maps is
    // then smoothed as a bevel's anti-aliased contour is (the plane's own
    // edge read as lying beyond it).
    void contour(Plane& p, const FxParams& e) {
        if (e.contour.linear) return;
        for (float& v : p.v) v = e.contour(v);
        if (e.contour_smooth) smooth(p, 0, p.w, 0, p.h);
    }

    // How far beyond the area a plane drawn over the area only is drawn,
    // so that its contour's smoothing reads what lies around the area.
    static int contour_margin(const FxParams& e) { return !e.contour.linear && e.contour_smooth ? 1 : 0; }

    // `p` less `by` pixels on every side.
    static Plane inner_part(const Plane& p, int by) {
        Plane out = Plane::unfilled(p.w - 2 * by, p.h - 2 * by);
        for (int y = 0; y < out.h; ++y)
            std::copy_n(p.v.data() + static_cast<std::size_t>(y + by) * p.w + by, out.w,
                        out.v.data() + static_cast<std::size_t>(y) * out.w);
        return out;
    }

    // A glow's range: the share of its falloff, from where the glow is
    // strongest, that the contour spans; beyond it the glow is solid.
    static void in_range(Plane& p, float range) {
        if (!(range > 0) || range >= 1) return;
        const float k = 1 / range;
        for (float& v : p.v) v = std::min(1.0f, v * k);
    }

    // The matte of a shadow or a softer outer glow over `window`: the
    // shape widened by the spread before the blur takes the rest of the
    // size, then through the glow's `range` and the contour. Widening
    // changes the shape in place; without a spread the matte is read where
    // it lies. A smooth contour is drawn a pixel beyond the window, for
    // its edges, and cut back to it.
    Plane soft_matte(const FxParams& e, const psd::Rect& window, float range) {
        const double solid = spread_pixels(e);
        // (The shape, copied first here, is copied as it is to be widened.)
        const bool fresh = solid > 0 && !copied_;
        if (fresh) own = to_widen(original, solid), copied_ = true;
        const psd::Rect held = solid > 0 ? widen(shape(), solid, &support, fresh)
                                         : intersect(support, psd::Rect{0, 0, original.h, original.w});
        const int margin = contour_margin(e);
        Plane p = blurred(solid > 0 ? View(shape()) : original, padded.left, padded.top, e.size - solid,
                          inflate(window, margin), &held);
        in_range(p, range);
        contour(p, e);
        // (Not one expression: that would copy the plane it returns.)
        if (margin > 0) return inner_part(p, margin);
        return p;
    }

    void mask_by_shape(Plane& p, bool inverse) {
        const Plane& m = shape();
        for (std::size_t i = 0; i < p.v.size(); ++i) p.v[i] *= inverse ? 1 - m.v[i] : m.v[i];
    }

    std::pair<int, int> offset(double angle, double distance) const { return light_offset(angle, distance); }

    // Multiplies a plane over the area by the shape (or what lies outside it).
    void mask_area(Plane& p, bool inverse) const {
        const int ox = area.left - padded.left, oy = area.top - padded.top;
        for (int y = 0; y < p.h; ++y) {
            const float* in = original.row(y + oy) + ox;
            float* o = p.v.data() + static_cast<std::size_t>(y) * p.w;
            for (int x = 0; x < p.w; ++x) o[x] *= inverse ? 1 - in[x] : in[x];
        }
    }

    // Where the matte of a shadow or softer outer glow over the area lies;
    // matte() draws it there.
    psd::Rect matte_window(const FxParams& e) const {
        if (e.kind != FxKind::DropShadow) return area;
        const auto [dx, dy] = offset(e.angle, e.distance);
        return {area.top - dy, area.left - dx, area.bottom - dy, area.right - dx};
    }
    Plane matte(const FxParams& e) {
        return soft_matte(e, matte_window(e), e.kind == FxKind::DropShadow ? 1 : e.range);
    }

    void shadow(const FxParams& e, bool inner) {
        const auto [dx, dy] = offset(e.angle, e.distance);
        if (!inner) {
            // The shape blurred where the shadow of the area comes from.
            // The matte grows in place: only the knockout reads it again,
            // as it was.
            Plane p = matte(e);
            // The layer hides its shadow where it stands.
            if (e.knocks_out) mask_area(p, true);
            emit(e, p, e.mode, e.opacity, e.color, 1, true);
            return;
        }
        // Choke widens what lies outside the shape before the blur.
        const double solid = spread_pixels(e);
        Plane p = shifted(shape(), dx, dy, inner);
        widen(p, solid);
        blur(p, e.size - solid);
        contour(p, e);
        // The shadow lies inside the shape only.
        mask_by_shape(p, false);
        emit(e, p, e.mode, e.opacity, e.color, 1);
    }

    void glow(const FxParams& e, bool inner) {
        Plane p;
        if (e.precise) {
            // Precise: a falloff by distance from the edge.
            const Plane d = distance_to(shape(), !inner);
            p = Plane(shape().w, shape().h);
            const double solid = e.spread * e.size, fade = std::max(1e-6, (1 - e.spread) * e.size);
            for (std::size_t i = 0; i < p.v.size(); ++i)
                p.v[i] = static_cast<float>(std::clamp(1 - (d.v[i] - solid) / (fade + 1), 0.0, 1.0));
            if (inner && !e.edge_source)
                for (float& v : p.v) v = 1 - v;
        } else if (!inner) {
            // Softer: as a shadow's matte, over the area.
            p = matte(e);
            emit(e, p, e.mode, e.opacity, e.color, 2, true);
            return;
        } else {
            // Softer, within: the glow's source (what lies outside the
            // shape, or the shape itself from the centre) widened by the
            // choke before the blur, as an inner shadow's.
            const double solid = spread_pixels(e);
            p = shape();
            if (e.edge_source)
                for (float& v : p.v) v = 1 - v;
            widen(p, solid);
            blur(p, e.size - solid);
        }
        in_range(p, e.range);
        contour(p, e);
        if (inner) mask_by_shape(p, false);
        emit(e, p, e.mode, e.opacity, e.color, 2);
    }

    // A satin's two copies blur less than a shadow of its size: by the
    // tent whose spread is that of a Gaussian of a third of the size, so
    // about 0.82 of it wide. (Of a 14 pixel satin, the merged image
    // matches a tent 11 wide within a level along most rows, where the
    // shadow's tent 14 wide stays 2 to 5 levels off; its offset is the
    // distance along the light, whole pixels, as a shadow's.)
    static double satin_blur(double size) {
        const double s = std::clamp(size, 0.0, 1e6);
        return s > 0 ? std::sqrt(2 * s * s / 3 + 1) : 0;
    }

    void satin(const FxParams& e) {
        const auto [dx, dy] = offset(e.angle, e.distance);
        Plane a = shifted(shape(), dx, dy, false), b = shifted(shape(), -dx, -dy, false);
        const double size = satin_blur(e.size);
        blur(a, size);
        blur(b, size);
        for (std::size_t i = 0; i < a.v.size(); ++i) a.v[i] = std::fabs(a.v[i] - b.v[i]);
        contour(a, e);
        if (e.invert)
            for (float& v : a.v) v = 1 - v;
        mask_by_shape(a, false);
        emit(e, a, e.mode, e.opacity, e.color, 3);
    }

    // How far a stroke reaches beyond the shape and into it.
    static std::pair<double, double> stroke_widths(const FxParams& e) {
        if (e.position == 1) return {e.size / 2, e.size / 2};
        return e.position == 0 ? std::pair{0.0, e.size} : std::pair{e.size, 0.0};
    }

    // A stroke in two parts, each a matte grown from every pixel it covers
    // at all, its edge as far into each as it is covered. Beyond the shape
    // (Behind): the layer's matte grown by the stroke's outer width (by
    // chamfer lengths), less the shape: the share of each pixel the stroke
    // covers beside the shape, drawn beneath the layer's pixels (where they
    // are partly transparent, it shows through them as far as it covers).
    // Within the shape (Interior): what lies outside the shape grown
    // inwards by the inner width (by chamfer lengths too, as the merged
    // images of slanted edges show), less what lies outside, colouring the
    // layer's pixels. A centred stroke lies across the edge as one ring
    // laid over the layer: of a pixel the shape covers a and the two parts
    // together c, the stroke covers c, the layer keeps a (1 - c), and
    // (1 - a) (1 - c) stays open. Its share a c within the layer's pixels
    // colours them; the rest, c (1 - a), lies beneath them.
    void stroke(const FxParams& e, FxStage stage) {
        const std::pair<double, double> widths = stroke_widths(e);
        const double outer = widths.first, inner = widths.second;
        if (outer > 0 && inner > 0) {
            // Beside the shape, and within a pixel it covers partly, the
            // inner part covers as far in as the pixel's own outside
            // reaches (no other pixel's outside reaches further into it):
            // min(a, inner), so that only the outer part need be grown.
            Plane p = stroke_outer(outer);
            const bool behind = stage == FxStage::Behind;
            const Plane in = behind ? Plane() : stroke_inner(inner);
            const float width = static_cast<float>(inner);
            for (int y = 0; y < p.h; ++y) {
                const float* m = original.row(y);
                const float* i = behind ? nullptr : in.v.data() + static_cast<std::size_t>(y) * p.w;
                float* r = p.v.data() + static_cast<std::size_t>(y) * p.w;
                for (int x = 0; x < p.w; ++x) {
                    const float a = m[x] < clear_below ? 0.0f : std::min(m[x], 1.0f);
                    if (behind)
                        r[x] = a >= whole_above ? 0.0f : std::min(1.0f, r[x] + std::min(a, width)) * (1 - a);
                    else
                        r[x] = std::min(1.0f, r[x] + i[x]) * a;
                }
            }
            emit(e, p, e.mode, e.opacity, e.color, 4);
            return;
        }
        emit(e, stage == FxStage::Behind ? stroke_outer(outer) : stroke_inner(inner), e.mode, e.opacity, e.color, 4);
    }

    // The shape as an 8-bit mask holds it: a pixel it covers to within
    // half a level of all or none is covered wholly or not at all, so that
    // no sliver of the shape or of the outside lies in it for a stroke to
    // grow from.
    static constexpr float whole_above = 1 - half_level, clear_below = half_level;

    // A stroke's outer part: how far the shape grown by `outer` covers
    // each pixel beside it.
    Plane stroke_outer(double outer) {
        Plane p = to_widen(original, outer);
        widen(p, outer, &support, true);
        for (int y = 0; y < p.h; ++y) {
            const float* m = original.row(y);
            float* r = p.v.data() + static_cast<std::size_t>(y) * p.w;
            int x = 0;
#if defined(__SSE2__)
            // (As std::clamp: a value that is no number, or -0, stays.)
            const __m128 whole = _mm_set1_ps(whole_above), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
            for (; x + 4 <= p.w; x += 4) {
                const __m128 a = _mm_loadu_ps(m + x), d = _mm_sub_ps(_mm_loadu_ps(r + x), a);
                const __m128 up = _mm_andnot_ps(_mm_cmplt_ps(d, zero), d), over = _mm_cmplt_ps(one, up);
                const __m128 c = _mm_or_ps(_mm_and_ps(over, one), _mm_andnot_ps(over, up));
                _mm_storeu_ps(r + x, _mm_andnot_ps(_mm_cmpge_ps(a, whole), c));
            }
#endif
            for (; x < p.w; ++x) r[x] = m[x] >= whole_above ? 0.0f : std::clamp(r[x] - m[x], 0.0f, 1.0f);
        }
        return p;
    }

    // A stroke's inner part: how far the outside grown inwards by `inner`
    // covers each pixel of the shape.
    Plane stroke_inner(double inner) {
        const auto outside = [](float a) { return a >= whole_above ? 0.0f : 1 - std::clamp(a, 0.0f, 1.0f); };
        Plane p = copied(original);
        for (float& v : p.v) v = outside(v);
        grow(p, inner, nullptr, true, true);
        for (int y = 0; y < p.h; ++y) {
            const float* m = original.row(y);
            float* r = p.v.data() + static_cast<std::size_t>(y) * p.w;
            for (int x = 0; x < p.w; ++x) r[x] = std::max(0.0f, r[x] - outside(m[x]));
        }
        return p;
    }

    void overlay(const FxParams& e) { emit(e, shape(), e.mode, e.opacity, e.color, 5); }

    // The ring a stroke emboss bevels: the coverage of the layer's stroke,
    // both its parts, as the stroke itself draws them over the plane.
    Plane stroke_ring(const FxParams& e) {
        FxParams s;
        s.kind = FxKind::Stroke;
        s.size = e.stroke_width;
        s.position = e.position;
        Plane ring(original.w, original.h);
        const std::function<void(const FxCoat&)> add = [&ring](const FxCoat& c) {
            for (std::size_t i = 0; i < ring.v.size(); ++i) ring.v[i] = std::min(1.0f, ring.v[i] + c.coverage[i]);
        };
        Painter whole{original, support, padded, padded, add, {}, {}, {}, {}, {}, {}};
        for (const FxStage stage : {FxStage::Behind, FxStage::Interior})
            if (draws_at(s, stage)) whole.stroke(s, stage);
        return ring;
    }

    // Each value over columns [x0, x1) and rows [y0, y1) of `p` weighed
    // with its neighbours 1, 2, 1 each way (those beyond the rectangle
    // read as its edge): what an anti-aliased contour smooths. (How far
    // Photoshop smooths is not public: one such pass is assumed.)
    static void smooth(Plane& p, int x0, int x1, int y0, int y1) {
        if (x1 - x0 < 2 || y1 - y0 < 2) return;
        const int w = x1 - x0;
        std::vector<float> line(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            float* r = p.v.data() + static_cast<std::size_t>(y) * p.w + x0;
            std::copy_n(r, w, line.begin());
            for (int x = 0; x < w; ++x)
                r[x] = 0.25f * (line[static_cast<std::size_t>(std::max(0, x - 1))] +
                                line[static_cast<std::size_t>(std::min(w - 1, x + 1))]) +
                       0.5f * line[static_cast<std::size_t>(x)];
        }
        std::vector<float> above(static_cast<std::size_t>(w)), here(above.size());
        const auto row = [&](int y) { return p.v.data() + static_cast<std::size_t>(y) * p.w + x0; };
        std::copy_n(row(y0), w, above.begin());
        for (int y = y0; y < y1; ++y) {
            float* r = row(y);
            std::copy_n(r, w, here.begin());
            const float* below = row(std::min(y1 - 1, y + 1));
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(x);
                r[x] = 0.25f * (above[i] + below[x]) + 0.5f * here[i];
            }
            std::swap(above, here);
        }
    }

    void bevel(const FxParams& e) {
        // A height field from the blurred shape, lit from the light's angle
        // and altitude: what faces the light brightens, what faces away
        // darkens. A stroke emboss bevels the ring of the layer's stroke as
        // an inner bevel bevels the layer.
        if (e.bevel_style == 4) own = stroke_ring(e), copied_ = true;
        const int style = e.bevel_style == 4 ? 1 : e.bevel_style;
        Plane hgt = shape();
        // Anti-aliased contours smooth what they map, reading a pixel
        // around it: the shading is then taken a pixel further each way,
        // and the height a pixel beyond that.
        const bool smooth_gloss = e.gloss_smooth && !e.gloss.linear;
        const bool contoured = e.shaped && (!e.contour.linear || e.range < 1);
        const bool smooth_height = contoured && e.contour_smooth && !e.contour.linear;
        // Lit only over the area and what softening reads around it: the
        // rest of the plane is never drawn.
        const int around = static_cast<int>(std::ceil(e.soften)) + 1 + (smooth_gloss ? 1 : 0);
        const int x0 = std::max(0, static_cast<int>(area.left - padded.left) - around),
                  x1 = std::min(hgt.w, static_cast<int>(area.right - padded.left) + around),
                  y0 = std::max(0, static_cast<int>(area.top - padded.top) - around),
                  y1 = std::min(hgt.h, static_cast<int>(area.bottom - padded.top) + around);
        const bool smooth_inner = style == 1 && !e.precise;
        // The rows the slope is taken over (a row either side of those
        // lit), and how far the rounding of the other smooth heights reads
        // around them. The light follows the slope, which a large blur
        // grown back from a coarser grid would leave in steps: the height's
        // blurs run at full resolution, whatever the size.
        const int from = y0 - 1 - (smooth_height ? 1 : 0), to = y1 + 1 + (smooth_height ? 1 : 0);
        const int rounding = !e.precise && !smooth_inner ? static_cast<int>(std::lround(e.size / 3)) : 0;
        if (smooth_inner) {
            // Inner, smooth: the height is the shape blurred as shadows
            // and glows blur (a tent of the size), at full resolution; the
            // half of its slope that lies inside the shape is lit.
            tent_blur(hgt, tent_width(e.size), from, to);
        } else if (style == 1) {
            // Inner: the slope lies inside the shape.
            const Plane d = distance_to(shape(), false);
            for (std::size_t i = 0; i < hgt.v.size(); ++i)
                hgt.v[i] = static_cast<float>(std::min(1.0, d.v[i] / std::max(1.0, e.size)));
        } else if (style == 0) {
            const Plane d = distance_to(shape(), true);
            for (std::size_t i = 0; i < hgt.v.size(); ++i)
                hgt.v[i] = static_cast<float>(std::max(0.0, 1 - d.v[i] / std::max(1.0, e.size)));
        } else {
            box_blur(hgt, static_cast<int>(std::lround(e.size)), from - rounding, to + rounding);
        }
        if (rounding > 0) box_blur(hgt, rounding, from, to);
        const int r0 = std::max(0, from), r1 = std::min(hgt.h, to);
        // The texture: the pattern's lightness raised by its depth, in
        // pixels (at 100 % white stands a pixel above black), over the
        // pixels whose slope is taken. It lies on the layer's face: inner
        // bevels shade only the face; the others fade it out with the
        // bevel's own height beyond the edge, so that it ends where they
        // do. (How Photoshop scales the relief is not public: a pixel per
        // 100 % is assumed.)
        Plane tex;
        if (e.texture) {
            // Only the part tiled is read.
            tex = Plane::unfilled(hgt.w, hgt.h);
            const int tx0 = std::max(0, x0 - 1), tx1 = std::min(hgt.w, x1 + 1), ty0 = std::max(0, y0 - 1),
                      ty1 = std::min(hgt.h, y1 + 1);
            float* planes[] = {tex.v.data() + static_cast<std::size_t>(ty0) * tex.w + tx0};
            tile_pattern(*e.texture, e.texture_at,
                         psd::Rect{padded.top + ty0, padded.left + tx0, padded.top + ty1, padded.left + tx1}, planes,
                         nullptr, static_cast<std::size_t>(tex.w));
            const float depth = static_cast<float>(e.texture_depth);
            for (int y = ty0; y < ty1; ++y)
                for (int x = tx0; x < tx1; ++x) {
                    float& t = tex.at(x, y);
                    t = (e.texture_invert ? 1 - t : t) * depth;
                    if (style != 1) t *= std::clamp(2 * hgt.at(x, y), 0.0f, 1.0f);
                }
        }
        // The contour maps the height's profile, from the foot of the slope
        // that is lit to its top (a smooth inner bevel's lit slope is the
        // upper half of its blurred shape; the others span all of theirs):
        // the share of that rise the range gives spans the whole curve, and
        // beyond it the height stays at the curve's end, as a glow's range
        // spans its falloff. (Photoshop's own reading of the range is not
        // public: this one is assumed.)
        if (contoured) {
            const float foot = smooth_inner ? 0.5f : 0.0f, rise = 1 - foot;
            const float k = 1 / (rise * std::max(e.range, 1e-3f));
            for (int y = r0; y < r1; ++y) {
                float* r = hgt.v.data() + static_cast<std::size_t>(y) * hgt.w;
                for (int x = 0; x < hgt.w; ++x)
                    r[x] = foot + rise * e.contour(std::clamp((r[x] - foot) * k, 0.0f, 1.0f));
            }
            if (smooth_height) smooth(hgt, 0, hgt.w, r0, r1);
        }
        const double k = e.depth * std::max(1.0, e.size) * (e.up ? 1 : -1);
        const double az = e.angle * pi / 180, alt = e.altitude * pi / 180;
        const double lx = std::cos(alt) * std::cos(az), ly = -std::cos(alt) * std::sin(az), lz = std::sin(alt);
        const Plane& matte = shape();
        Plane hi(matte.w, matte.h), lo(matte.w, matte.h);
        const auto at = [](const Plane& p, int x, int y) {
            return p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
        };
        // The light caught, 0..1, mapped through the gloss contour; it
        // then parts at the light a flat face catches, as a linear gloss
        // does. (Photoshop maps "after shading"; that the parting stays at
        // the flat face's light is assumed.)
        const auto shade = [&](int x, int y) {
            double gx = (at(hgt, x + 1, y) - at(hgt, x - 1, y)) / 2, gy = (at(hgt, x, y + 1) - at(hgt, x, y - 1)) / 2;
            if (e.bevel_style == 3 && matte.at(x, y) < 0.5f) gx = -gx, gy = -gy;  // pillow: the rim goes down
            double nx = -k * gx, ny = -k * gy;
            if (e.texture) {
                nx -= (at(tex, x + 1, y) - at(tex, x - 1, y)) / 2;
                ny -= (at(tex, x, y + 1) - at(tex, x, y - 1)) / 2;
            }
            const double len = std::sqrt(nx * nx + ny * ny + 1);
            const double s = (nx * lx + ny * ly + lz) / len;
            return e.gloss.linear ? s : static_cast<double>(e.gloss(static_cast<float>(std::clamp(s, 0.0, 1.0))));
        };
        // What catches more light than a flat face highlights, what less
        // shadows.
        const auto part = [&](int x, int y, double s) {
            hi.at(x, y) = static_cast<float>(std::max(0.0, (s - lz) / std::max(1e-6, 1 - lz)));
            lo.at(x, y) = static_cast<float>(std::max(0.0, (lz - s) / std::max(1e-6, lz)));
        };
        if (smooth_gloss) {
            Plane lit(matte.w, matte.h);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) lit.at(x, y) = static_cast<float>(shade(x, y));
            smooth(lit, x0, x1, y0, y1);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) part(x, y, lit.at(x, y));
        } else {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) part(x, y, shade(x, y));
        }
        if (e.soften > 0) {
            blur(hi, e.soften);
            blur(lo, e.soften);
        }
        if (style == 1) {
            mask_by_shape(hi, false);
            mask_by_shape(lo, false);
        } else if (style == 0) {
            mask_by_shape(hi, true);
            mask_by_shape(lo, true);
        }
        emit(e, lo, e.shadow_mode, e.shadow_opacity, e.shadow_color, 6);
        emit(e, hi, e.mode, e.opacity, e.color, 7);
    }
};

}  // namespace

bool draws_at(const FxParams& e, FxStage stage) {
    switch (e.kind) {
        case FxKind::DropShadow:
        case FxKind::OuterGlow:
            return stage == FxStage::Below;
        case FxKind::Stroke:
            // Outside and centred strokes reach beyond the shape, inside
            // and centred ones into it.
            return (stage == FxStage::Behind && e.position != 0) || (stage == FxStage::Interior && e.position != 2);
        case FxKind::BevelEmboss:
            return stage == FxStage::Above;
        default:
            return stage == FxStage::Interior;
    }
}

bool has_stage(const LayerEffects& fx, FxStage stage) {
    return std::any_of(fx.effects.begin(), fx.effects.end(), [stage](const FxParams& e) { return draws_at(e, stage); });
}

namespace {

// The painter of effect `e` over `area`, reading the shape over the part of
// `padded` the effect reads, handed to `paint`.
template <class Paint>
void with_painter(const FxParams& e, const float* shape, const psd::Rect& padded, const psd::Rect& area,
                  const std::function<void(const FxCoat&)>& coat, const psd::Rect* support, Paint&& paint) {
    const int pw = static_cast<int>(padded.width());
    // Each effect works on the area grown by its own reach only (a
    // matte's, as far as it reads).
    psd::Rect local = intersect(padded, inflate(area, std::max(effect_reach(e), blur_read_reach(e))));
    if (e.kind == FxKind::DropShadow) {
        // An offset shadow reads the shape on its own side only.
        const auto [dx, dy] = light_offset(e.angle, e.distance);
        const psd::Rect from{area.top - dy, area.left - dx, area.bottom - dy, area.right - dx};
        local = intersect(padded, unite(area, inflate(from, matte_reach(e))));
    }
    const View original(shape + static_cast<std::size_t>(local.top - padded.top) * pw + (local.left - padded.left),
                        static_cast<int>(local.width()), static_cast<int>(local.height()),
                        static_cast<std::size_t>(pw));
    // Where the shape may be other than 0, in the plane.
    const psd::Rect held = support ? intersect(*support, local) : local;
    const psd::Rect within = held.empty() ? psd::Rect{}
                                          : psd::Rect{held.top - local.top, held.left - local.left,
                                                      held.bottom - local.top, held.right - local.left};
    Painter painter{original, within, local, area, coat, {}, {}, {}, {}, {}, {}};
    paint(painter);
}

}  // namespace

int matte_reach(const FxParams& e) {
    const double size = e.size > 0 ? std::min(e.size, 8192.0) : 0.0;
    const double spread = std::min(spread_pixels(e), size), solid = spread > 0 ? spread : 0.0;
    // Widening reads a pixel beyond its spread; a smooth contour a pixel
    // around the blur.
    const int widened = solid > 0 ? static_cast<int>(std::ceil(solid)) + 1 : 0;
    const int blurred = widened + blur_reach(size - solid) + Painter::contour_margin(e);
    return std::max(static_cast<int>(std::ceil(size)), blurred) + 2;
}

int blur_read_reach(const FxParams& e) {
    const int off = static_cast<int>(std::ceil(std::clamp(e.distance, 0.0, 8192.0))) + 1;
    switch (e.kind) {
        case FxKind::DropShadow:
            return matte_reach(e);
        case FxKind::OuterGlow:
        case FxKind::InnerGlow:
            return e.precise ? 0 : matte_reach(e);
        case FxKind::InnerShadow:
            return matte_reach(e) + off;
        case FxKind::Satin:
            return blur_reach(Painter::satin_blur(std::min(e.size, 8192.0))) + Painter::contour_margin(e) + off + 2;
        default:
            return 0;
    }
}

void paint_effects(const LayerEffects& fx, FxStage stage, const float* shape, const psd::Rect& padded,
                   const psd::Rect& area, const std::function<void(const FxCoat&)>& coat, FxStorage* storage,
                   const psd::Rect* support) {
    if (area.empty()) return;
    FxStorage own;
    const UsePlanePool using_pool(storage ? *storage : own);
    for (std::size_t i = 0; i < fx.effects.size(); ++i) {
        const FxParams& e = fx.effects[i];
        if (!draws_at(e, stage)) continue;
        with_painter(e, shape, padded, area, coat, support, [&](Painter& painter) {
            switch (e.kind) {
                case FxKind::DropShadow:
                    painter.shadow(e, false);
                    break;
                case FxKind::InnerShadow:
                    painter.shadow(e, true);
                    break;
                case FxKind::OuterGlow:
                    painter.glow(e, false);
                    break;
                case FxKind::InnerGlow:
                    painter.glow(e, true);
                    break;
                case FxKind::Satin:
                    painter.satin(e);
                    break;
                case FxKind::Stroke:
                    painter.stroke(e, stage);
                    break;
                case FxKind::ColorOverlay:
                    painter.overlay(e);
                    break;
                case FxKind::BevelEmboss:
                    painter.bevel(e);
                    break;
                case FxKind::GradientOverlay:
                case FxKind::PatternOverlay:
                    painter.overlay(e);
                    break;
            }
        });
    }
}

}  // namespace vemora::engine::composite::detail

/*
 * Changes the geometry of rasters: resizing, rotating, flipping, cropping, and finding the angle a
 * page is skewed by. Resizing picks one of three paths by type: a canvas change that copies rows,
 * a nearest-pixel copy, or a separable filter. The filter takes its kernel from a table, turns it
 * into weights per output position, and pulls source rows through a small band interface, so a
 * raster and a streamed source share the same code. Free rotation blends four neighbours with
 * premultiplied alpha, while quarter turns that land on pixel centres copy pixels unchanged.
 * Deskewing scores trial angles on a thresholded page and then rotates by the opposite of the best
 * one. Arguments are checked before pixels are touched, and row work is spread over workers that
 * each write their own rows.
 */
#include "vemora/engine/imaging/geometry.hpp"

#include "float_rows.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace vemora::engine::imaging {

namespace {

using detail::load_row;
using detail::store_row;

constexpr double kPi = std::numbers::pi;

double sinc(double x) {
    // The limit at 0, where the division below would be 0 / 0.
    if (x == 0) return 1;
    x *= kPi;
    return std::sin(x) / x;
}

double box(double x) {
    // Both edges are inclusive, so a centre exactly between two pixels takes both; contributions()
    // then scales the weights back to a sum of 1.
    return std::fabs(x) <= 0.5 ? 1.0 : 0.0;
}
double triangle(double x) {
    return std::max(0.0, 1.0 - std::fabs(x));
}

// The Mitchell-Netravali family of cubics.
template <int B6, int C6>  // B and C times 6
double bc_cubic(double x) {
    // Template arguments are whole numbers, so thirds and halves come in as sixths: <2, 2> gives B
    // = C = 1/3, and <0, 3> gives B = 0, C = 0.5.
    constexpr double B = B6 / 6.0, C = C6 / 6.0;
    x = std::fabs(x);
    if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0;
}

// Interpolating cubic: 1 at distance 0 and 0 at 1 and 2, so a sample that falls on a pixel centre
// keeps its value. bc_cubic<0, 3> is the same curve with a = -0.5; the stronger -0.75 here
// sharpens and overshoots more.
double keys_cubic(double x) {
    constexpr double a = -0.75;
    x = std::fabs(x);
    if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
}

template <int Lobes>
double lanczos(double x) {
    return std::fabs(x) < Lobes ? sinc(x) * sinc(x / Lobes) : 0.0;
}

double truncated_sinc(double x) {
    // Cut off without a window. sinc(4) is 0, so the cut leaves no jump in the weights.
    return std::fabs(x) < 4 ? sinc(x) : 0.0;
}

// Two parabolas that meet at 0.5, where both give 0.5, and reach 0 at 1.5.
double bell(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}

// The growth of the two sides is compared by cross-multiplying in 64 bits, which needs no division
// by a source side. From 100x100 to 200x300, 300 * 100 > 200 * 100, so the height is named; a tie
// names the width.
void require_size(int sw, int sh, int w, int h) {
    if (w <= 0 || h <= 0)
        throw ArgumentOutOfRangeException("New image size must be positive (got " + std::to_string(w) + "x" +
                                          std::to_string(h) + ").");
    // Named after the side that grows the more.
    check_image_size(w, h, std::int64_t(h) * sw > std::int64_t(w) * sh ? "newHeight" : "newWidth");
}

void require_size(const Raster& src, int w, int h) {
    require_size(src.width(), src.height(), w, h);
}

// Weights of every output position along one axis, all positions sharing
// one taps count.
struct Contributions {
    // Width of each output's slice in `weights`: the slice of output i starts at i * taps.
    int taps = 0;
    std::vector<int> first;      // first source index per output
    std::vector<float> weights;  // taps per output
};

// Each output centre is mapped into the source, and the kernel is sampled at the source pixel
// centres around it. For 8 pixels to 4 with the triangle kernel, scale and stretch are 2, support
// 2 and taps 5. Output 0 has its centre at 1 and takes pixels 0 to 2 with weights 0.75, 0.75 and
// 0.25, divided by their sum of 1.75.
Contributions contributions(int src, int dst, ResampleKernel k) {
    const double scale = static_cast<double>(src) / dst;
    // Shrinking widens the kernel so that every source pixel counts somewhere; enlarging leaves it
    // at its own width.
    const double stretch = std::max(1.0, scale);
    const double support = k.support * stretch;
    Contributions c;
    // A window from floor(centre - support) to ceil(centre + support) spans at most this many
    // pixels.
    c.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    c.first.resize(static_cast<std::size_t>(dst));
    // Windows cut short by an edge leave their last slots at 0. resample() relies on that, as it
    // sums slots without knowing where a window really ended.
    c.weights.assign(static_cast<std::size_t>(dst) * static_cast<std::size_t>(c.taps), 0.0f);
    for (int i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * scale;
        // Pixels beyond the edges are left out, not repeated; the division by the sum makes up for
        // their missing weight.
        int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        int hi = std::min(src, static_cast<int>(std::ceil(centre + support)));
        hi = std::min(hi, lo + c.taps);
        double sum = 0;
        float* w = &c.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(c.taps)];
        for (int j = lo; j < hi; ++j) {
            double v = k.weight((j + 0.5 - centre) / stretch);
            w[j - lo] = static_cast<float>(v);
            sum += v;
        }
        // The closest pixel then takes the whole weight; dividing by a sum of 0 would fill the
        // slice with NaN.
        if (sum == 0) {  // a kernel narrower than the pixel spacing
            int nearest = std::clamp(static_cast<int>(centre), lo, hi - 1);
            w[nearest - lo] = 1.0f;
            sum = 1;
        }
        // Weights that add up to 1 keep flat areas at their value and opaque alpha opaque, and
        // spare the kernels from being normalised themselves.
        for (int j = 0; j < hi - lo; ++j) w[j] = static_cast<float>(w[j] / sum);
        c.first[static_cast<std::size_t>(i)] = lo;
    }
    return c;
}

// The rows of a source, handed to the resampler in increasing order, a
// band at a time.
class Bands {
public:
    virtual ~Bands() = default;
    // The most rows one call to `rows` hands over.
    virtual int band() const = 0;
    // Rows y to y + count - 1 (count at most band()): row i starts at the
    // result + i * stride.
    virtual const std::uint8_t* rows(int y, int count, std::size_t& stride) = 0;
};

// A raster's own rows.
class RasterBands final : public Bands {
public:
    // Holds a reference, so the raster must outlive this object.
    explicit RasterBands(const Raster& r) : r_(r) {}
    int band() const override { return r_.height(); }
    const std::uint8_t* rows(int y, int, std::size_t& stride) override {
        // Hands out the raster's own memory without a copy. The count is not needed, since all
        // rows are already there.
        stride = r_.stride();
        return r_.row(y);
    }

private:
    const Raster& r_;
};

// A row source's rows, read a band at a time into one buffer.
class RowSourceBands final : public Bands {
public:
    explicit RowSourceBands(RowSource& s) : s_(s) {}
    // Bounds the read buffer to 64 source rows, whatever the height of the image.
    int band() const override { return 64; }
    const std::uint8_t* rows(int y, int count, std::size_t& stride) override {
        stride = s_.format().pixel_size() * static_cast<std::size_t>(s_.width());
        // The buffer is reused, so the pointer from one call is no longer good after the next.
        // resample() finishes filtering a batch before it asks for another.
        buffer_.resize(stride * static_cast<std::size_t>(count));
        s_.read_rows(y, count, buffer_.data(), stride);
        return buffer_.data();
    }

private:
    RowSource& s_;
    std::vector<std::uint8_t> buffer_;
};

// Separable resampling: each source row is filtered across into float rows
// of the new width, and each output row sums the filtered rows its window
// spans. The output rows go band by band, and only the filtered rows the
// band's windows reach are held, so that the source is read once, in
// order, and never held whole.
Raster resample(Bands& src, int sw, int sh, PixelFormat f, int w, int h, ResampleKernel k) {
    // Both passes stay in premultiplied floats, and store_row rounds once at the end, so no
    // rounding error builds up between them.
    const int n = f.channels();
    const Contributions cx = contributions(sw, w, k), cy = contributions(sh, h, k);
    const std::size_t mid_stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(n);
    // One past the last source row that output y may read, cut at the bottom edge.
    auto window_end = [&](int y) { return std::min(sh, cy.first[static_cast<std::size_t>(y)] + cy.taps); };
    // Room for two windows and a band (one window is the most any output
    // row spans), or for as many rows as 8 MB of them when that is more
    // (fewer, larger bands to spread over the workers); never for more
    // rows than the source has.
    const std::size_t rows_in_8mb = (std::size_t(2) << 20) / mid_stride;
    // For 1000 pixels of 4 channels a filtered row has 4000 floats, so 524 rows fit in 8 MB. With
    // 7 taps the minimum is 2 * 7 + 64 = 78, so 524 wins, unless the source has fewer rows.
    const int capacity = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(sh), std::max(static_cast<std::size_t>(2 * cy.taps + 64), rows_in_8mb)));
    std::vector<float> mid(mid_stride * static_cast<std::size_t>(capacity));
    int held = 0, count = 0;  // the filtered source rows [held, held + count), from mid's start
    Raster dst(w, h, f);
    for (int y0 = 0; y0 < h;) {
        const int top = cy.first[static_cast<std::size_t>(y0)];
        // The band takes at least one output row. Its window fits, because capacity is either the
        // whole source or more than cy.taps.
        int y1 = y0 + 1;
        while (y1 < h && window_end(y1) - top <= capacity) ++y1;
        // Windows only move down: rows above this one are done with.
        const int drop = std::min(count, top - held);
        // When every held row is dropped there is nothing to move. The ranges may overlap, which
        // is why this is memmove.
        if (drop > 0 && drop < count)
            std::memmove(mid.data(), mid.data() + static_cast<std::size_t>(drop) * mid_stride,
                         static_cast<std::size_t>(count - drop) * mid_stride * sizeof(float));
        count -= drop;
        // From here mid's first row is source row `top`, the smallest row that any window in the
        // band reaches.
        held = top;
        // Across, the rows the band's windows reach that are not held yet.
        for (const int need = window_end(y1 - 1); held + count < need;) {
            // Continues right after the last held row, so a source that can only be read forward
            // never has to go back.
            const int first = held + count, m = std::min(need - first, src.band());
            std::size_t stride = 0;
            const std::uint8_t* in = src.rows(first, m, stride);
            // src.rows() stays outside the parallel part, so a source sees one call at a time.
            // Each worker fills its own row of mid, and count moves on only after the whole batch.
            parallel_for(static_cast<std::size_t>(m), [&](std::size_t i) {
                std::vector<float> row;
                load_row(in + i * stride, f, sw, row);
                float* out = &mid[(static_cast<std::size_t>(count) + i) * mid_stride];
                for (int x = 0; x < w; ++x) {
                    const float* wt = &cx.weights[static_cast<std::size_t>(x) * static_cast<std::size_t>(cx.taps)];
                    const int lo = cx.first[static_cast<std::size_t>(x)];
                    // Near the right edge first + taps can pass the end of the row. The slots left
                    // out hold 0, so the sum is unchanged.
                    const int taps = std::min(cx.taps, sw - lo);
                    for (int c = 0; c < n; ++c) {
                        float s = 0;
                        for (int t = 0; t < taps; ++t) s += wt[t] * row[static_cast<std::size_t>((lo + t) * n + c)];
                        out[x * n + c] = s;
                    }
                }
            });
            count += m;
        }
        // Down, each output row of the band from its window.
        parallel_for(static_cast<std::size_t>(y1 - y0), [&](std::size_t i) {
            const std::size_t y = static_cast<std::size_t>(y0) + i;
            std::vector<float> row(mid_stride, 0.0f);
            const float* wt = &cy.weights[y * static_cast<std::size_t>(cy.taps)];
            const int lo = cy.first[y];
            const int taps = std::min(cy.taps, sh - lo);
            for (int t = 0; t < taps; ++t) {
                // Source row numbers become positions in mid by subtracting `held`; the loads
                // above have made every row of this window present.
                const float* in = &mid[static_cast<std::size_t>(lo + t - held) * mid_stride];
                // Adds up whole rows in place of single columns, which walks memory in order.
                for (std::size_t j = 0; j < mid_stride; ++j) row[j] += wt[t] * in[j];
            }
            store_row(dst, static_cast<int>(y), row);
        });
        y0 = y1;
    }
    return dst;
}

Raster resample(const Raster& src, int w, int h, ResampleKernel k) {
    RasterBands bands(src);
    return resample(bands, src.width(), src.height(), src.format(), w, h, k);
}

// Copies whole pixels from the source pixel under each output centre, so no new colours appear and
// any format works. From 4 columns to 2, the centres 0.5 and 1.5 map to 1.0 and 3.0, which picks
// columns 1 and 3.
Raster nearest(const Raster& src, int w, int h) {
    Raster dst(w, h, src.format());
    const std::size_t px = src.format().pixel_size();
    std::vector<int> xs(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        xs[static_cast<std::size_t>(x)] = std::min(src.width() - 1, static_cast<int>((x + 0.5) * src.width() / w));
    parallel_for(static_cast<std::size_t>(h), [&](std::size_t y) {
        // The cap keeps a product rounded up to the full height inside the source.
        const int sy = std::min(src.height() - 1, static_cast<int>((y + 0.5) * src.height() / h));
        const std::uint8_t* in = src.row(sy);
        std::uint8_t* out = dst.row(static_cast<int>(y));
        for (int x = 0; x < w; ++x)
            std::memcpy(out + static_cast<std::size_t>(x) * px,
                        in + static_cast<std::size_t>(xs[static_cast<std::size_t>(x)]) * px, px);
    });
    return dst;
}

// Changes the canvas without scaling: the source is placed by its anchor and copied where it
// overlaps the new area.
Raster recanvas(const Raster& src, int w, int h, ResizeType type) {
    int dx = 0, dy = 0;  // where the source's top left lands
    const bool right = type == ResizeType::RightTopToRightTop || type == ResizeType::RightBottomToRightBottom;
    const bool bottom = type == ResizeType::RightBottomToRightBottom || type == ResizeType::LeftBottomToLeftBottom;
    // Negative when the canvas shrinks, which cuts from the left: 100 columns into 60 give dx =
    // -40, and the copy starts at source column 40.
    if (right) dx = w - src.width();
    if (bottom) dy = h - src.height();
    // An odd difference truncates towards 0: 3 spare columns put 1 on the left and 2 on the right.
    if (type == ResizeType::CenterToCenter) dx = (w - src.width()) / 2, dy = (h - src.height()) / 2;
    Raster dst(w, h, src.format());
    const std::size_t px = src.format().pixel_size();
    const int x0 = std::max(0, dx), x1 = std::min(w, dx + src.width());
    for (int y = std::max(0, dy); y < std::min(h, dy + src.height()); ++y)
        if (x1 > x0)
            std::memcpy(dst.row(y) + static_cast<std::size_t>(x0) * px,
                        src.row(y - dy) + static_cast<std::size_t>(x0 - dx) * px,
                        static_cast<std::size_t>(x1 - x0) * px);
    return dst;
}

// The rectangles of the smoothing passes: every tap at a distance of up
// to 1 (small) or 2 (big) source pixels weighs the same.
double small_rectangle(double x) {
    // At equal size the taps at -1, 0 and 1 pass, so after normalising in both directions this is
    // a 3x3 average.
    return std::fabs(x) < 1.5 ? 1.0 : 0.0;
}
double big_rectangle(double x) {
    // Likewise a 5x5 average, with taps from -2 to 2.
    return std::fabs(x) < 2.5 ? 1.0 : 0.0;
}

// Rotation of dst pixel centres back into the source: cos and sin of the
// clockwise angle, exact for quarter turns.
struct Turn {
    double cos = 1, sin = 0;
    // True for multiples of 90 degrees, where cos and sin are whole numbers; rotate() uses it to
    // tell whether the output is fully covered.
    bool quarter = true;
};

Turn turn_of(float degrees) {
    // fmod keeps the sign, so negative angles are lifted by a full turn: -90 becomes 270 and still
    // hits an exact case.
    double a = std::fmod(static_cast<double>(degrees), 360.0);
    if (a < 0) a += 360;
    if (a == 0) return {1, 0, true};
    // Written out because std::cos of the rounded pi / 2 is not quite 0, which would move samples
    // off the pixel centres and blur them.
    if (a == 90) return {0, 1, true};
    if (a == 180) return {-1, 0, true};
    if (a == 270) return {0, -1, true};
    const double r = a * kPi / 180;
    return {std::cos(r), std::sin(r), false};
}

}  // namespace

bool is_canvas_resize(ResizeType t) {
    // Relies on the order of the enum: every value between these two ends counts as a canvas type.
    return t >= ResizeType::LeftTopToLeftTop && t <= ResizeType::CenterToCenter;
}

// The first number is the support, the distance beyond which the function gives 0. The two must
// agree, since contributions() looks at no pixel much further out; a support too small would cut
// the kernel off.
ResampleKernel kernel_of(ResizeType type) {
    switch (type) {
        case ResizeType::None:
        case ResizeType::NearestNeighbourResample:
            return {0.5, box};
        case ResizeType::LanczosResample:
            return {3, lanczos<3>};
        case ResizeType::AdaptiveResample:
        case ResizeType::BilinearResample:
            // For the adaptive type this is the enlarging case; resize_kernel() replaces it when a
            // side shrinks.
            return {1, triangle};
        case ResizeType::HighQualityResample:
            return {4, lanczos<4>};
        case ResizeType::CatmullRom:
            return {2, bc_cubic<0, 3>};
        case ResizeType::CubicConvolution:
            return {2, keys_cubic};
        case ResizeType::CubicBSpline:
            return {2, bc_cubic<6, 0>};
        case ResizeType::Mitchell:
            return {2, bc_cubic<2, 2>};
        case ResizeType::SinC:
            return {4, truncated_sinc};
        case ResizeType::Bell:
            return {1.5, bell};
        default:
            break;
    }
    // Canvas types and values outside the enum end up here.
    throw ArgumentException("Resize type " + std::to_string(static_cast<int>(type)) + " has no resampling kernel.");
}

namespace {

// A value outside the enum counts as resampling on purpose of the flow: it then reaches
// kernel_of(), which throws.
bool resamples(ResizeType type) {
    return !is_canvas_resize(type) && type != ResizeType::None && type != ResizeType::NearestNeighbourResample;
}

// The kernel a resize of a resampling type filters with.
ResampleKernel resize_kernel(ResizeType type, int sw, int sh, int w, int h) {
    // Reducing adaptively: the area average, in both directions where either
    // shrinks.
    if (type == ResizeType::AdaptiveResample && (w < sw || h < sh)) return {0.5, box};
    return kernel_of(type);
}

}  // namespace

void check_new_size(int width, int height, int new_width, int new_height) {
    require_size(width, height, new_width, new_height);
}

void check_rotation_angle(float angle) {
    // NaN or infinity would pass through turn_of() as NaN and make the size and index conversions
    // in rotate() undefined.
    if (!std::isfinite(angle)) throw ArgumentOutOfRangeException("The rotation angle must be a finite number.");
}

void check_rotate_flip(RotateFlipType type) {
    const int v = static_cast<int>(type);
    if (v < 0 || v > 15) throw ArgumentException("Rotate-flip type " + std::to_string(v) + " is not one of 0 to 15.");
}

// The order of the tests matters: canvas types have no kernel, and None is handled as a
// nearest-pixel copy.
Raster resize(const Raster& src, int w, int h, ResizeType type) {
    require_size(src, w, h);
    if (src.empty()) throw ArgumentException("Cannot resize an image without pixels.");
    if (is_canvas_resize(type)) return recanvas(src, w, h, type);
    if (!resamples(type)) return nearest(src, w, h);
    return resample(src, w, h, resize_kernel(type, src.width(), src.height(), w, h));
}

Raster resize(RowSource& src, int w, int h, ResizeType type) {
    const int sw = src.width(), sh = src.height();
    require_size(sw, sh, w, h);
    if (sw <= 0 || sh <= 0) throw ArgumentException("Cannot resize an image without pixels.");
    // The canvas and nearest paths work on a whole raster, so they read everything first. The
    // filtering types go on to stream.
    if (!resamples(type)) return resize(read_all(src), w, h, type);
    const ResampleKernel k = resize_kernel(type, sw, sh, w, h);  // before any row is read: it may throw
    RowSourceBands bands(src);
    return resample(bands, sw, sh, src.format(), w, h, k);
}

Raster resize(const Raster& src, int w, int h, const ResizeSettings& settings, bool palette_colors) {
    require_size(src, w, h);
    if (src.empty()) throw ArgumentException("Cannot resize an image without pixels.");
    if (palette_colors && (settings.entries_count < 1 || settings.entries_count > 256))
        throw ArgumentOutOfRangeException("A palette holds 1 to 256 colours (got " +
                                          std::to_string(settings.entries_count) + ").");
    Raster out;
    // The smoothing runs at the source size, before the resize. A canvas change leaves pixels as
    // they are, so it skips the filter and does not check its type either.
    if (settings.filter_type != ImageFilterType::None && !is_canvas_resize(settings.mode)) {
        const ResampleKernel box =
            settings.filter_type == ImageFilterType::SmallRectangular ? ResampleKernel{1.5, small_rectangle}
            : settings.filter_type == ImageFilterType::BigRectangular
                ? ResampleKernel{2.5, big_rectangle}
                : throw ArgumentException("Image filter type " +
                                          std::to_string(static_cast<int>(settings.filter_type)) +
                                          " is not one of 0 to 2.");
        out = resize(resample(src, src.width(), src.height(), box), w, h, settings.mode);
    } else {
        out = resize(src, w, h, settings.mode);
    }
    if (!palette_colors) return out;
    // Resampling blends colours; an image with a palette must come back to
    // one. Euclidean distance is the only comparison there is.
    return reduce_colors(out, settings.entries_count, DitheringMethod::ThresholdDithering,
                         settings.color_quantization_method);
}

// Walks the output pixels and turns each centre back into the source, so the result has no holes.
// Without `grow` the size stays and the corners are cut off.
Raster rotate(const Raster& source, float angle, bool grow, Rgba background) {
    if (source.empty()) throw ArgumentException("Cannot rotate an image without pixels.");
    check_rotation_angle(angle);
    const Turn t = turn_of(angle);
    const int sw = source.width(), sh = source.height();
    int w = sw, h = sh;
    if (grow) {
        // The bounding box of the turned image; the small margin keeps the
        // rounding of cos and sin from adding a row.
        w = std::max(1, static_cast<int>(std::ceil(std::fabs(sw * t.cos) + std::fabs(sh * t.sin) - 1e-6)));
        // A 100x50 image turned by 30 degrees needs 86.6 + 25 = 111.6 columns and 50 + 43.3 = 93.3
        // rows, so it becomes 112x94.
        h = std::max(1, static_cast<int>(std::ceil(std::fabs(sw * t.sin) + std::fabs(sh * t.cos) - 1e-6)));
    }
    // True when no background can show: a half turn at the same size, or a quarter turn with the
    // sides swapped. A 40x30 image turned by 90 degrees without `grow` is not covered, so its
    // format may have to change to hold the background.
    const bool covered = t.quarter && ((t.sin == 0 && w == sw && h == sh) || (t.cos == 0 && w == sh && h == sw));
    const PixelFormat f = covered ? source.format() : format_holding(source.format(), background);
    const Raster widened = f == source.format() ? Raster() : convert(source, f);
    // Refers to one of two rasters; `widened` stays empty when no conversion is needed and must
    // live as long as this reference.
    const Raster& src = f == source.format() ? source : widened;

    const int n = f.channels(), nc = color_channels(f.model);
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    // The background, premultiplied like the samples.
    float bg[5];
    {
        const std::vector<std::uint8_t> b = encode_color(background, f);
        for (int c = 0; c < n; ++c) bg[c] = load_sample(&b[static_cast<std::size_t>(c) * ss], f.type);
        if (f.alpha)
            for (int c = 0; c < nc; ++c) bg[c] *= bg[nc];
    }
    Raster dst(w, h, f);
    const double scx = sw / 2.0, scy = sh / 2.0, dcx = w / 2.0, dcy = h / 2.0;
    parallel_for(static_cast<std::size_t>(h), [&](std::size_t row) {
        std::uint8_t* out = dst.row(static_cast<int>(row));
        const double dy = static_cast<double>(row) + 0.5 - dcy;
        for (int x = 0; x < w; ++x, out += px) {
            const double dx = x + 0.5 - dcx;
            // Undo the clockwise turn (y points down).
            const double sx = scx + dx * t.cos + dy * t.sin - 0.5;
            // Subtracting 0.5 turns a position into an index, so a whole number means a pixel
            // centre. For a 4x2 image turned by 90 degrees into 2x4, output (0, 0) has dx = -0.5
            // and dy = -1.5 and comes from source (0, 1), the bottom left.
            const double sy = scy - dx * t.sin + dy * t.cos - 0.5;
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const double fx = sx - fx0, fy = sy - fy0;
            // The limits lie far enough out that both neighbours still count as outside the image,
            // and the conversion to int stays in range.
            const int x0 = static_cast<int>(std::clamp(fx0, -2.0, sw + 1.0));
            const int y0 = static_cast<int>(std::clamp(fy0, -2.0, sh + 1.0));
            // An exact hit is copied byte for byte, which makes covered quarter turns lossless.
            // Turning 4x3 by 90 degrees at the same size falls between centres instead and is
            // blended.
            if (fx == 0 && fy == 0 && x0 >= 0 && y0 >= 0 && x0 < sw && y0 < sh) {
                std::memcpy(out, src.row(y0) + static_cast<std::size_t>(x0) * px, px);
                continue;
            }
            float acc[5] = {0, 0, 0, 0, 0};
            const double wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const auto wt = static_cast<float>(wx[i] * wy[j]);
                    // Neighbours without weight are skipped, so they are not looked up at all.
                    if (wt == 0) continue;
                    const int u = x0 + i, v = y0 + j;
                    if (u < 0 || v < 0 || u >= sw || v >= sh) {
                        // Neighbours off the image bring in the background, which smooths the
                        // slanted edges.
                        for (int c = 0; c < n; ++c) acc[c] += wt * bg[c];
                        continue;
                    }
                    const std::uint8_t* p = src.row(v) + static_cast<std::size_t>(u) * px;
                    const float a = f.alpha ? load_sample(p + static_cast<std::size_t>(nc) * ss, f.type) : 1.0f;
                    for (int c = 0; c < nc; ++c)
                        acc[c] += wt * a * load_sample(p + static_cast<std::size_t>(c) * ss, f.type);
                    if (f.alpha) acc[nc] += wt * a;
                }
            if (f.alpha) {
                const float a = acc[nc];
                // Takes the alpha back out of the colours; a fully transparent result gets colour
                // 0 and avoids a division by 0.
                for (int c = 0; c < nc; ++c) acc[c] = a > 0 ? acc[c] / a : 0;
            }
            for (int c = 0; c < n; ++c) store_sample(out + static_cast<std::size_t>(c) * ss, f.type, acc[c]);
        }
    });
    return dst;
}

// Returns degrees from -45 to 45, positive when the lines run down to the right. Ink pixels are
// projected along trial angles, and the angle at which they pile up most sharply into rows wins.
// Pages without pixels or without contrast give 0.
float get_skew_angle(const Raster& full) {
    if (full.empty()) return 0;
    // A large page is averaged down first: the same scale on both axes
    // keeps the angle, and text lines stay lines.
    constexpr int kMaxSide = 2048;
    // Below 1 when the longer side passes 2048: 4096x3000 gives 0.5 and is reduced to 2048x1500.
    const double scale = static_cast<double>(kMaxSide) / std::max(full.width(), full.height());
    const Raster reduced = scale < 1 ? resize(full, std::max(1, static_cast<int>(std::lround(full.width() * scale))),
                                              std::max(1, static_cast<int>(std::lround(full.height() * scale))),
                                              ResizeType::AdaptiveResample)
                                     : Raster();
    const Raster& source = scale < 1 ? reduced : full;
    const int w = source.width(), h = source.height();
    const std::vector<std::uint8_t> gray = luma8(source);
    // Transparent pixels are paper, never ink.
    std::vector<std::uint8_t> paper(gray.size(), 0);
    const PixelFormat f = source.format();
    if (f.alpha) {
        const std::size_t px = f.pixel_size(),
                          at = static_cast<std::size_t>(color_channels(f.model)) * sample_size(f.type);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                paper[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                    load_sample(source.row(y) + static_cast<std::size_t>(x) * px + at, f.type) < 0.5f;
    }
    std::array<std::uint64_t, 256> hist{};
    // Transparent pixels stay out of the histogram too, as their hidden colour would shift the
    // threshold.
    for (std::size_t i = 0; i < gray.size(); ++i)
        if (!paper[i]) ++hist[gray[i]];
    const int threshold = otsu_threshold(hist);
    // `opaque` counts the non-paper pixels brighter than the threshold, not all opaque ones.
    std::uint64_t dark = 0, opaque = 0;
    for (int i = 0; i < 256; ++i) (i <= threshold ? dark : opaque) += hist[static_cast<std::size_t>(i)];
    const bool ink_is_dark = dark <= opaque;  // ink covers less of a page than paper
    std::vector<float> xs, ys;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            // Keeps the pixels on the ink side of the threshold, so light text on a dark page
            // works as well.
            if (paper[i] || (gray[i] <= threshold) != ink_is_dark) continue;
            xs.push_back(static_cast<float>(x));
            ys.push_back(static_cast<float>(y));
        }
    // With no ink, or nothing but ink, there are no lines to measure.
    if (xs.empty() || xs.size() == gray.size() - static_cast<std::size_t>(std::count(paper.begin(), paper.end(), 1)))
        return 0;
    // A few hundred thousand points are plenty to find the angle.
    constexpr std::size_t kMaxPoints = 400000;
    if (xs.size() > kMaxPoints) {
        // Rounded up so the limit holds: 1,000,000 points give a step of 3 and leave 333,334.
        const std::size_t step = (xs.size() + kMaxPoints - 1) / kMaxPoints;
        std::size_t k = 0;
        // Compacts in place: k never passes i, so no point is overwritten before it is read.
        for (std::size_t i = 0; i < xs.size(); i += step, ++k) xs[k] = xs[i], ys[k] = ys[i];
        xs.resize(k), ys.resize(k);
    }
    // Wide enough for every projection up to 45 degrees either way, once w + 1 has been added to
    // keep it positive.
    const std::size_t bins = 2 * static_cast<std::size_t>(w) + static_cast<std::size_t>(h) + 4;
    // Sharpness of the profile: the sum of squared counts of one-pixel rows
    // across the lines of the turned-back page. Each point is shared
    // between the two nearest rows so the sum changes smoothly with the
    // angle instead of in steps.
    auto score = [&](double degrees) {
        const double r = degrees * kPi / 180, c = std::cos(r), s = std::sin(r);
        // One extra row, because a point in the last bin still adds to the row after it.
        std::vector<double> profile(bins + 1, 0.0);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double v = std::clamp(ys[i] * c - xs[i] * s + w + 1, 0.0, static_cast<double>(bins - 1));
            const double row = std::floor(v), part = v - row;
            // A point at 10.25 gives 0.75 to row 10 and 0.25 to row 11.
            profile[static_cast<std::size_t>(row)] += 1 - part;
            profile[static_cast<std::size_t>(row) + 1] += part;
        }
        double sum = 0;
        // Squares reward concentration: 100 points in one row score 10,000, spread evenly over ten
        // rows only 1,000.
        for (double p : profile) sum += p * p;
        return sum;
    };
    // The best angle of a range; where several score alike, the middle one.
    auto search = [&](double from, double to, double step) {
        // Rounded, since the quotient may come out just below a whole number; -45 to 45 by 0.5
        // makes 181 angles.
        const int count = static_cast<int>(std::lround((to - from) / step)) + 1;
        std::vector<double> scores(static_cast<std::size_t>(count));
        parallel_for(scores.size(), [&](std::size_t i) { scores[i] = score(from + static_cast<double>(i) * step); });
        const double best = *std::max_element(scores.begin(), scores.end());
        std::size_t first = scores.size(), last = 0;
        // Scores within a tiny relative margin of the best count as equal, so rounding does not
        // decide between them.
        for (std::size_t i = 0; i < scores.size(); ++i)
            if (scores[i] >= best * (1 - 1e-12)) first = std::min(first, i), last = i;
        // The finer searches may reach past 45 degrees, so the result is brought back into range.
        return std::clamp(from + static_cast<double>(first + last) / 2 * step, -45.0, 45.0);
    };
    // Each pass looks one step of the previous pass to either side, which takes 181 + 21 + 21
    // scores in place of some 18,000 at the finest step.
    double angle = search(-45, 45, 0.5);
    angle = search(angle - 0.5, angle + 0.5, 0.05);
    angle = search(angle - 0.05, angle + 0.05, 0.005);
    return static_cast<float>(angle);
}

Raster normalize_angle(const Raster& source, bool grow, Rgba background) {
    // rotate() turns clockwise and the measured skew is clockwise too, hence the minus sign.
    return rotate(source, -get_skew_angle(source), grow, background);
}

Raster rotate_flip(const Raster& src, RotateFlipType type) {
    check_rotate_flip(type);
    const int v = static_cast<int>(type);
    // The low two bits are quarter turns and the next two the flip: type 5 is a 90 degree turn
    // followed by an X flip.
    const int rotation = v & 3, flip = v >> 2;  // flip: 1 X, 2 Y, 3 both
    const bool swap = rotation & 1;
    const int w = swap ? src.height() : src.width(), h = swap ? src.width() : src.height();
    Raster dst(w, h, src.format());
    const std::size_t px = src.format().pixel_size();
    const int sw = src.width(), sh = src.height();
    parallel_for(static_cast<std::size_t>(h), [&](std::size_t row) {
        std::uint8_t* out = dst.row(static_cast<int>(row));
        for (int x = 0; x < w; ++x) {
            // Undo the flip, then the clockwise rotation.
            int u = flip & 1 ? w - 1 - x : x;
            // The flip was applied last, so it is undone first; u and t are then the position in
            // the turned image.
            int t = flip & 2 ? h - 1 - static_cast<int>(row) : static_cast<int>(row);
            int sx = 0, sy = 0;
            switch (rotation) {
                case 0:
                    sx = u, sy = t;
                    break;
                case 1:
                    // For a 4x2 source, output (0, 0) comes from (0, 1): the bottom left corner
                    // moves to the top left, as in rotate().
                    sx = t, sy = sh - 1 - u;
                    break;
                case 2:
                    sx = sw - 1 - u, sy = sh - 1 - t;
                    break;
                case 3:
                    sx = sw - 1 - t, sy = u;
                    break;
            }
            std::memcpy(out + static_cast<std::size_t>(x) * px, src.row(sy) + static_cast<std::size_t>(sx) * px, px);
        }
    });
    return dst;
}

CropArea crop_area(int image_width, int image_height, int x, int y, int width, int height) {
    // Subtracting the size from the image's side avoids the overflow that x + width could cause. A
    // rectangle larger than the image makes the difference negative, which any x or y of 0 or more
    // exceeds.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > image_width - width || y > image_height - height)
        throw ArgumentOutOfRangeException("Crop rectangle (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                          std::to_string(width) + "x" + std::to_string(height) +
                                          ") does not lie within the image of " + std::to_string(image_width) + "x" +
                                          std::to_string(image_height) + ". (Parameter 'rectangle')");
    return {x, y, width, height};
}

CropArea crop_edges_area(int image_width, int image_height, int left, int right, int top, int bottom) {
    if (left < 0 || right < 0 || top < 0 || bottom < 0)
        throw ArgumentOutOfRangeException("Crop shifts must not be negative.");
    // In 64 bits: two shifts near the largest integer must not wrap.
    auto side = [](int size, int first, int second, const char* first_name, const char* second_name,
                   const char* what) {
        const std::int64_t kept = std::int64_t(size) - first - second;
        // Names the first shift if it alone uses up the side, otherwise the second: 60 and 50 off
        // a width of 100 name rightShift.
        if (kept <= 0)
            throw ArgumentOutOfRangeException("Crop shifts of " + std::to_string(first) + " and " +
                                              std::to_string(second) + " pixels leave nothing of the image's " +
                                              what + " of " + std::to_string(size) + ". (Parameter '" +
                                              (first >= size ? first_name : second_name) + "')");
        // Fits an int, since shifts that are not negative can only make the size smaller.
        return static_cast<int>(kept);
    };
    const int width = side(image_width, left, right, "leftShift", "rightShift", "width");
    const int height = side(image_height, top, bottom, "topShift", "bottomShift", "height");
    return {left, top, width, height};
}

Raster crop(const Raster& src, int x, int y, int width, int height) {
    // Called for its check alone; it throws before the copy could read outside the source.
    crop_area(src.width(), src.height(), x, y, width, height);
    Raster dst(width, height, src.format());
    const std::size_t px = src.format().pixel_size();
    for (int r = 0; r < height; ++r)
        std::memcpy(dst.row(r), src.row(y + r) + static_cast<std::size_t>(x) * px,
                    static_cast<std::size_t>(width) * px);
    return dst;
}

Raster crop_edges(const Raster& src, int left, int right, int top, int bottom) {
    const CropArea a = crop_edges_area(src.width(), src.height(), left, right, top, bottom);
    return crop(src, a.x, a.y, a.width, a.height);
}

}  // namespace vemora::engine::imaging

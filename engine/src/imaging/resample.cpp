/*
 * Builds a window of destination pixels by asking, for each one, where in the source it comes
 * from. A SourceMap answers that, either with an inverse projective transform or with a field of
 * precomputed positions rasterised from a Bezier mesh. The resampler loads the source once as
 * premultiplied floats, then filters row by row in parallel, with more samples where the map
 * shrinks the picture. Placing contents ties it together: it works out the forward transform and
 * its bounds, inverts it into a map, resamples, and last scales the result by the outline's
 * coverage. Coordinates put pixel i's centre at i + 0.5.
 */
#include "vemora/engine/imaging/resample.hpp"

#include "drawing/numeric.hpp"
#include "float_rows.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vemora::engine::imaging {

namespace {

using drawing::detail::saturate_to_int32;

// Marks a field position as having no source. Both readers of the field test positions with
// finite(), so such a pixel is left out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Farther than any plane or window reaches, and well inside the int range.
constexpr double kFar = 1 << 30;
// No window larger than this is made: a map gone wild (a corner thrown to
// infinity) must fail cleanly, not exhaust memory.
constexpr double kMaxWindowPixels = 1 << 30;

void require_window(int width, int height) {
    if (width <= 0 || height <= 0)
        throw ArgumentException("The resampled window must have a positive size (got " + std::to_string(width) + "x" +
                                std::to_string(height) + ").");
    // The product is taken in double because it could overflow an int: 50000 x 50000 is 2.5e9. A
    // window of 32768 x 32768 is exactly 2^30 and still passes.
    if (static_cast<double>(width) * height > kMaxWindowPixels)
        throw ArgumentException("The resampled window is too large.");
}

// The source as premultiplied float samples, one plane.
struct Plane {
    int width = 0, height = 0, channels = 0;
    std::vector<float> samples;

    // The buffer gets its full size before the parallel loop, so no thread can cause a
    // reallocation, and each row is written to its own range of stride floats without a lock.
    explicit Plane(const Raster& r) : width(r.width()), height(r.height()), channels(r.format().channels()) {
        const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        samples.resize(stride * static_cast<std::size_t>(height));
        parallel_for(static_cast<std::size_t>(height), [&](std::size_t y) {
            std::vector<float> row;
            detail::load_row(r, static_cast<int>(y), row);
            std::copy(row.begin(), row.end(), samples.begin() + static_cast<std::ptrdiff_t>(y * stride));
        });
    }
};

// The % operator keeps the sign of i, so a negative remainder is lifted by n: for n = 5, -1 gives
// -1 and then 4. n must be positive.
int wrap_index(int i, int n) {
    const int m = i % n;
    return m < 0 ? m + n : m;
}

// Tiles alternately as they are and flipped: ... 1 0 | 0 1 ... n-1 | n-1 ...
int mirror_index(int i, int n) {
    // The pattern repeats every 2n pixels, the second half running backwards. For n = 4, index 4
    // gives 8 - 1 - 4 = 3, and index -1 wraps to 7 and gives 0, so the edge pixel shows twice in a
    // row.
    const int m = wrap_index(i, 2 * n);
    return m < n ? m : 2 * n - 1 - m;
}

// Reads the plane at fractional positions and adds the weighted result to the caller's
// accumulator, which must start at zero and hold one float per channel. The interpolation picks
// pixels and weights here, while tap() alone applies the edge mode, so pixel indices may lie
// outside the plane until then.
class Sampler {
public:
    Sampler(const Plane& plane, const ResampleOptions& options)
        : p_(plane), options_(options), cubic_(kernel_of(ResizeType::CatmullRom)) {}

    // Adds `weight` times the source at (sx, sy) to acc. Positions further
    // out than any plane reaches are held at that distance, where every edge
    // mode gives what it gives far outside (and the taps' indices stay ints);
    // a position that is no number adds nothing.
    void add(double sx, double sy, float weight, float* acc) const {
        if (std::isnan(sx) || std::isnan(sy)) return;
        sx = std::clamp(sx, -kFar, kFar), sy = std::clamp(sy, -kFar, kFar);
        switch (options_.interpolation) {
            case Interpolation::Nearest:
                // Pixel i covers i up to i + 1, so floor finds it. A bare cast would round -0.3 to
                // pixel 0, inside the plane, where floor gives -1 and lets the edge mode decide.
                tap(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)), weight, acc);
                return;
            case Interpolation::Bilinear: {
                // Half a pixel is taken off to measure from pixel centres. sx = 3.25 gives fx =
                // 2.75, so pixel 2 weighs 0.25 and pixel 3 weighs 0.75.
                const double fx = sx - 0.5, fy = sy - 0.5;
                const double x0 = std::floor(fx), y0 = std::floor(fy);
                const auto tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
                const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
                tap(ix, iy, weight * (1 - tx) * (1 - ty), acc);
                tap(ix + 1, iy, weight * tx * (1 - ty), acc);
                tap(ix, iy + 1, weight * (1 - tx) * ty, acc);
                tap(ix + 1, iy + 1, weight * tx * ty, acc);
                return;
            }
            case Interpolation::Bicubic: {
                const double fx = sx - 0.5, fy = sy - 0.5;
                const double x0 = std::floor(fx), y0 = std::floor(fy);
                const double tx = fx - x0, ty = fy - y0;
                float wx[4], wy[4];
                for (int k = 0; k < 4; ++k) {
                    // The four taps sit at -1, 0, 1 and 2 from x0, so for tx = 0.25 the kernel is
                    // read at distances 1.25, 0.25, -0.75 and -1.75.
                    wx[k] = static_cast<float>(cubic_.weight(tx - (k - 1)));
                    wy[k] = static_cast<float>(cubic_.weight(ty - (k - 1)));
                }
                const int ix = static_cast<int>(x0) - 1, iy = static_cast<int>(y0) - 1;
                for (int j = 0; j < 4; ++j) {
                    // The Catmull-Rom kernel is zero at whole distances other than 0, so a
                    // position right on a pixel centre reduces to that one pixel.
                    if (wy[j] == 0) continue;
                    for (int i = 0; i < 4; ++i)
                        if (wx[i] != 0) tap(ix + i, iy + j, weight * wx[i] * wy[j], acc);
                }
                return;
            }
        }
    }

    // Adds `weight` times the source filtered over the footprint of a
    // destination pixel centred at s whose neighbours lie du and dv away:
    // the cubic kernel stretched along each of the two to the footprint
    // (never narrower than a source pixel), its weights normalised.
    void add_footprint(Vec2 s, Vec2 du, Vec2 dv, float weight, float* acc) const {
        // A step shorter than one source pixel is stretched to length 1 in its own direction:
        // (0.3, 0.4) becomes (0.6, 0.8). A zero step has no direction and stays zero, which the
        // determinant test below then catches.
        auto widen = [](Vec2 d) {
            const double l = std::hypot(d.x, d.y);
            return l < 1 && l > 0 ? Vec2{d.x / l, d.y / l} : d;
        };
        du = widen(du), dv = widen(dv);
        // The determinant is zero when either step is zero or both run along one line, and the
        // footprint then has no area to filter. The negated comparison also catches NaN. Such
        // pixels fall back to a plain sample at s.
        const double det = du.x * dv.y - du.y * dv.x;
        if (!(std::fabs(det) > 1e-12)) return add(s.x, s.y, weight, acc);
        // The kernel ends at distance 2, so an offset a * du + b * dv reaches at most twice the
        // summed components on either axis. Steps of (3, 0) and (0, 3) give rx = 6, and for s.x =
        // 10 columns 3 to 16 are tried.
        const double rx = 2 * (std::fabs(du.x) + std::fabs(dv.x)), ry = 2 * (std::fabs(du.y) + std::fabs(dv.y));
        const int x0 = static_cast<int>(std::floor(s.x - rx - 0.5)), x1 = static_cast<int>(std::ceil(s.x + rx - 0.5));
        const int y0 = static_cast<int>(std::floor(s.y - ry - 0.5)), y1 = static_cast<int>(std::ceil(s.y + ry - 0.5));
        // Clearing keeps the vector's capacity, so the next footprint of the row can fill it
        // without allocating.
        taps_.clear();
        double total = 0;
        for (int j = y0; j <= y1; ++j)
            for (int i = x0; i <= x1; ++i) {
                const double ox = i + 0.5 - s.x, oy = j + 0.5 - s.y;
                // Solves offset = a * du + b * dv by Cramer's rule, which turns the offset into
                // distances in steps. With steps of (3, 0) and (0, 3), det is 9 and an offset of
                // (1.5, 0) gives a = 0.5 and b = 0.
                const double a = (ox * dv.y - oy * dv.x) / det, b = (du.x * oy - du.y * ox) / det;
                const double w = cubic_.weight(a) * cubic_.weight(b);
                if (w == 0) continue;
                // The total is summed before the edge mode is applied, so under Transparent the
                // taps outside the plane still count in it and the result fades towards the
                // border.
                total += w;
                taps_.push_back({i, j, w});
            }
        if (!(total > 0)) return add(s.x, s.y, weight, acc);
        for (const Tap& t : taps_) tap(t.x, t.y, static_cast<float>(weight * t.w / total), acc);
    }

private:
    struct Tap {
        int x, y;
        double w;
    };
    // Works out the pixel the edge mode stands in for (x, y) and adds it. Both axes are remapped
    // even if one alone is outside, which changes nothing on the axis that is already in range.
    void tap(int x, int y, float weight, float* acc) const {
        if (weight == 0) return;
        if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) {
            switch (options_.edge) {
                case EdgeMode::Transparent:
                    return;
                case EdgeMode::Clamp:
                    x = std::clamp(x, 0, p_.width - 1);
                    y = std::clamp(y, 0, p_.height - 1);
                    break;
                case EdgeMode::Wrap:
                    x = wrap_index(x, p_.width);
                    y = wrap_index(y, p_.height);
                    break;
                // MirrorX flips alternate tiles along x and merely repeats them along y; MirrorY
                // does the reverse.
                case EdgeMode::MirrorX:
                    x = mirror_index(x, p_.width);
                    y = wrap_index(y, p_.height);
                    break;
                case EdgeMode::MirrorY:
                    x = wrap_index(x, p_.width);
                    y = mirror_index(y, p_.height);
                    break;
                case EdgeMode::MirrorXY:
                    x = mirror_index(x, p_.width);
                    y = mirror_index(y, p_.height);
                    break;
            }
        }
        const float* s = &p_.samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p_.width) +
                                      static_cast<std::size_t>(x)) *
                                     static_cast<std::size_t>(p_.channels)];
        // The samples are premultiplied, so a transparent pixel brings no colour of its own into
        // the sum.
        for (int c = 0; c < p_.channels; ++c) acc[c] += weight * s[c];
    }

    // Plane and options are held by reference and must outlive the sampler.
    const Plane& p_;
    const ResampleOptions& options_;
    ResampleKernel cubic_;
    // Scratch space that the const add_footprint writes to, so one sampler must not be used by two
    // threads at once.
    mutable std::vector<Tap> taps_;
};

Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

// ---------------------------------------------------------------- Projective

Vec2 Projective::apply(Vec2 p) const {
    // The matrix is stored row by row and applied to the column (x, y, 1). Where w is 0 the
    // division gives an infinity or NaN, which callers must test for. The sign of w is not looked
    // at here.
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

// The affine's fields are m11, m21, dx for x and m12, m22, dy for y, so m21 lands in the first
// row. Swapping it with m12 would transpose the rotation.
Projective Projective::from_affine(const Affine& a) {
    return {{a.m11, a.m21, a.dx, a.m12, a.m22, a.dy, 0, 0, 1}};
}

// The corners run round the rectangle: q[0] takes (x, y), q[1] the corner at x + width, q[2] the
// one opposite q[0], and q[3] the corner at y + height. The rectangle is first mapped to the unit
// square and that to the quadrilateral.
Projective Projective::rect_to_quad(double x, double y, double width, double height, const std::array<Vec2, 4>& q) {
    // Written as a negation so that NaN sizes are refused too.
    if (!(width > 0) || !(height > 0)) throw ArgumentException("The rectangle to map must not be empty.");
    for (const Vec2& p : q)
        if (!finite(p)) throw ArgumentException("The corners of the quadrilateral must be finite.");
    // The unit square onto the quadrilateral.
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    // Both sums are zero exactly when the corners form a parallelogram, and the map is then affine
    // with a bottom row of 0, 0, 1.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    Projective unit;
    if (sx == 0 && sy == 0) {
        unit.m = {x1 - x0, x3 - x0, x0, y1 - y0, y3 - y0, y0, 0, 0, 1};
    } else {
        // Solves for the g and h that send (1, 1) to q[2]. For corners (0, 0), (4, 0), (3, 2), (1,
        // 2), sx = -2, sy = 0 and det = -4, so g = 0 and h = 1. At (1, 1) w is 2 and the point is
        // (6 / 2, 4 / 2) = (3, 2). A det of 0 means q[1], q[2] and q[3] lie on one line.
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double det = dx1 * dy2 - dx2 * dy1;
        if (det == 0) throw ArgumentException("The four corners make no quadrilateral.");
        const double g = (sx * dy2 - dx2 * sy) / det, h = (dx1 * sy - sx * dy1) / det;
        unit.m = {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1};
    }
    const double a = unit.m[0], b = unit.m[1], d = unit.m[3], e = unit.m[4];
    // Catches the affine case whose two sides are parallel or of zero length.
    if (a * e - b * d == 0 && unit.m[6] == 0 && unit.m[7] == 0)
        throw ArgumentException("The four corners make no quadrilateral.");
    // Takes x to x + width onto 0 to 1, and likewise for y. It has to run before the unit map,
    // hence the order of the chain below.
    const Projective normalise{{1 / width, 0, -x / width, 0, 1 / height, -y / height, 0, 0, 1}};
    Projective r = normalise.then(unit);
    // A degenerate quadrilateral leaves the transform singular.
    (void)r.inverse();
    return r;
}

// The adjugate divided by the determinant. The first three cofactors serve both for the
// determinant and for the first column of the result. Doubling x and y gives det = 4, so the first
// entry is 2 * 0.25 = 0.5.
Projective Projective::inverse() const {
    const auto& a = m;
    const double c0 = a[4] * a[8] - a[5] * a[7], c1 = a[5] * a[6] - a[3] * a[8], c2 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    // Just an exact zero or a determinant that is infinite or NaN is refused; a nearly singular
    // matrix still goes through with large entries.
    if (det == 0 || !std::isfinite(det)) throw ArgumentException("The transform cannot be inverted.");
    const double k = 1 / det;
    return {{c0 * k, (a[2] * a[7] - a[1] * a[8]) * k, (a[1] * a[5] - a[2] * a[4]) * k, c1 * k,
             (a[0] * a[8] - a[2] * a[6]) * k, (a[2] * a[3] - a[0] * a[5]) * k, c2 * k, (a[1] * a[6] - a[0] * a[7]) * k,
             (a[0] * a[4] - a[1] * a[3]) * k}};
}

// Points are column vectors, so applying this transform first and next second is the product next
// * this. Multiplying the other way round would swap the order of the two.
Projective Projective::then(const Projective& next) const {
    Projective r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += next.m[static_cast<std::size_t>(i * 3 + k)] * m[static_cast<std::size_t>(k * 3 + j)];
            r.m[static_cast<std::size_t>(i * 3 + j)] = s;
        }
    return r;
}

// ---------------------------------------------------------------- BezierMesh

BezierMesh BezierMesh::identity(double x, double y, double width, double height, int across, int down) {
    // Neighbouring patches share their border points, so n patches need 3n + 1 points: two across
    // make 7 columns. Counts below 1 are raised to 1. Evenly spaced control points make each cubic
    // linear, so evaluate(u, v) returns x + width * u and y + height * v, up to rounding.
    BezierMesh mesh;
    mesh.columns = 3 * std::max(1, across) + 1;
    mesh.rows = 3 * std::max(1, down) + 1;
    mesh.points.reserve(static_cast<std::size_t>(mesh.columns * mesh.rows));
    for (int j = 0; j < mesh.rows; ++j)
        for (int i = 0; i < mesh.columns; ++i)
            mesh.points.push_back({x + width * i / (mesh.columns - 1), y + height * j / (mesh.rows - 1)});
    return mesh;
}

// Must hold before evaluate() is called, which indexes the points without checking. Valid counts
// are 4, 7, 10 and so on in both directions.
bool BezierMesh::valid() const {
    return columns >= 4 && rows >= 4 && (columns - 1) % 3 == 0 && (rows - 1) % 3 == 0 &&
           points.size() == static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
}

Vec2 BezierMesh::evaluate(double u, double v) const {
    const int across = (columns - 1) / 3, down = (rows - 1) / 3;
    const double pu = std::clamp(u, 0.0, 1.0) * across, pv = std::clamp(v, 0.0, 1.0) * down;
    // At u = 1 the truncated value would name a patch past the last, so it is held at the last one
    // with s = 1. With two patches across, u = 0.75 gives pu = 1.5, patch 1 and s = 0.5.
    const int p = std::min(across - 1, static_cast<int>(pu)), q = std::min(down - 1, static_cast<int>(pv));
    const double s = pu - p, t = pv - q;
    // The cubic Bernstein weights, which sum to 1. At s = 0.5 they are 0.125, 0.375, 0.375 and
    // 0.125.
    const double bs[4] = {(1 - s) * (1 - s) * (1 - s), 3 * s * (1 - s) * (1 - s), 3 * s * s * (1 - s), s * s * s};
    const double bt[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t), 3 * t * t * (1 - t), t * t * t};
    Vec2 r{0, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Patches start every 3 points, not 4, which makes them share a border and keeps the
            // surface unbroken: with 7 columns, point 3 is the last of patch 0 and the first of
            // patch 1.
            const Vec2& c = points[static_cast<std::size_t>((3 * q + j) * columns + 3 * p + i)];
            const double w = bs[i] * bt[j];
            r.x += w * c.x;
            r.y += w * c.y;
        }
    return r;
}

// ---------------------------------------------------------------- SourceMap

SourceMap SourceMap::affine(const Affine& destination_to_source) {
    return projective(Projective::from_affine(destination_to_source));
}

// Resampling walks the destination and looks up the source, so a forward transform has to be
// inverted first.
SourceMap SourceMap::forward_affine(const Affine& source_to_destination) {
    return affine(source_to_destination.inverse());
}

SourceMap SourceMap::projective(const Projective& destination_to_source) {
    SourceMap m;
    m.kind_ = Kind::Projective;
    m.transform = destination_to_source;
    return m;
}

// rect_to_quad carries the source forward onto the quadrilateral; its inverse is what the lookup
// needs.
SourceMap SourceMap::onto_quad(int w, int h, const std::array<Vec2, 4>& quad) {
    return projective(Projective::rect_to_quad(0, 0, w, h, quad).inverse());
}

// Here x, y, width and height give the source rectangle that the mesh parameters span, and wx, wy,
// ww and wh the destination window. The mesh is evaluated on a grid, passed through `after` if
// that is not null, and cut into triangles. Each triangle writes interpolated source positions
// into the pixels it covers, which avoids inverting the Bezier surface.
SourceMap SourceMap::mesh(const BezierMesh& mesh, double x, double y, double width, double height,
                          const Projective* after, int subdivision, int wx, int wy, int ww, int wh) {
    if (!mesh.valid()) throw ArgumentException("The warp mesh must have 3n + 1 by 3m + 1 control points.");
    require_window(ww, wh);
    subdivision = std::clamp(subdivision, 1, 256);
    SourceMap m;
    m.kind_ = Kind::Field;
    m.field_x = wx, m.field_y = wy, m.field_width = ww, m.field_height = wh;
    m.field.assign(static_cast<std::size_t>(ww) * static_cast<std::size_t>(wh), Vec2{kNaN, kNaN});

    // Grid steps over the whole mesh: 7 columns at subdivision 8 give 8 * 6 / 3 = 16. The mesh is
    // valid, so the division is exact.
    const int nu = subdivision * (mesh.columns - 1) / 3, nv = subdivision * (mesh.rows - 1) / 3;
    std::vector<Vec2> at(static_cast<std::size_t>(nu + 1) * static_cast<std::size_t>(nv + 1));
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            Vec2 p = mesh.evaluate(static_cast<double>(i) / nu, static_cast<double>(j) / nv);
            if (after) p = after->apply(p);
            at[static_cast<std::size_t>(j * (nu + 1) + i)] = p;
        }
    auto source_of = [&](int i, int j) { return Vec2{x + width * i / nu, y + height * j / nv}; };
    // Lays one triangle over the window: each pixel centre inside takes the
    // source position interpolated from the corners.
    auto triangle = [&](Vec2 a, Vec2 b, Vec2 c, Vec2 sa, Vec2 sb, Vec2 sc) {
        // One corner at infinity or NaN drops the whole triangle, and its pixels keep what they
        // had.
        if (!finite(a) || !finite(b) || !finite(c)) return;
        // Twice the signed area. The weights below are divided by it, so its sign cancels and
        // triangles wound either way are filled alike.
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0) return;
        // The box is shifted by 0.5 below because centres are tested. For x from 2.2 to 5.4,
        // columns 1 to 5 are tried, and the weights then reject 1 and 5, whose centres 1.5 and 5.5
        // lie outside.
        const double minx = std::min({a.x, b.x, c.x}), maxx = std::max({a.x, b.x, c.x});
        const double miny = std::min({a.y, b.y, c.y}), maxy = std::max({a.y, b.y, c.y});
        // Corners however far outside the window give a span cut to it.
        const int x0 = std::max(wx, saturate_to_int32(std::floor(minx - 0.5)));
        const int x1 = std::min(wx + ww - 1, saturate_to_int32(std::ceil(maxx - 0.5)));
        const int y0 = std::max(wy, saturate_to_int32(std::floor(miny - 0.5)));
        const int y1 = std::min(wy + wh - 1, saturate_to_int32(std::ceil(maxy - 0.5)));
        // Shared edges count on both sides, so no crack opens between
        // neighbouring triangles.
        const double eps = 1e-9 * std::fabs(area);
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                // Barycentric weights of the pixel centre; the third is the remainder, so they sum
                // to 1. For corners (0, 0), (4, 0), (0, 4) the area is 16, and the centre (0.5,
                // 0.5) weighs 0.75, 0.125 and 0.125.
                const double l0 = ((b.x - cx) * (c.y - cy) - (c.x - cx) * (b.y - cy)) / area;
                const double l1 = ((c.x - cx) * (a.y - cy) - (a.x - cx) * (c.y - cy)) / area;
                const double l2 = 1 - l0 - l1;
                if (l0 < -eps || l1 < -eps || l2 < -eps) continue;
                // Where the mesh folds over itself the triangle drawn last wins, so the order of
                // the grid walk decides which layer shows.
                m.field[static_cast<std::size_t>(py - wy) * static_cast<std::size_t>(ww) +
                        static_cast<std::size_t>(px - wx)] = {l0 * sa.x + l1 * sb.x + l2 * sc.x,
                                                              l0 * sa.y + l1 * sb.y + l2 * sc.y};
            }
    };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const Vec2 p00 = at[static_cast<std::size_t>(j * (nu + 1) + i)],
                       p10 = at[static_cast<std::size_t>(j * (nu + 1) + i + 1)],
                       p01 = at[static_cast<std::size_t>((j + 1) * (nu + 1) + i)],
                       p11 = at[static_cast<std::size_t>((j + 1) * (nu + 1) + i + 1)];
            const Vec2 s00 = source_of(i, j), s10 = source_of(i + 1, j), s01 = source_of(i, j + 1),
                       s11 = source_of(i + 1, j + 1);
            // Both triangles use the diagonal from p00 to p11, so together they fill the cell. The
            // source corners must be passed in the same order as the destination ones.
            triangle(p00, p10, p11, s00, s10, s11);
            triangle(p00, p11, p01, s00, s11, s01);
        }
    return m;
}

// The value in s may be used only when this returns true, since it is written before the finite
// test. A field gives one answer for a whole pixel, the position of its centre.
bool SourceMap::map(Vec2 d, Vec2& s) const {
    if (kind_ == Kind::Projective) {
        s = transform.apply(d);
        return finite(s);
    }
    const double fx = std::floor(d.x) - field_x, fy = std::floor(d.y) - field_y;
    // Checked in double before the cast to int, and negated so that a NaN position counts as
    // outside.
    if (!(fx >= 0 && fy >= 0 && fx < field_width && fy < field_height)) return false;
    const int px = static_cast<int>(fx), py = static_cast<int>(fy);
    s = field[static_cast<std::size_t>(py) * static_cast<std::size_t>(field_width) + static_cast<std::size_t>(px)];
    return finite(s);
}

// ---------------------------------------------------------------- resample

Raster resample(const Raster& source, const SourceMap& map, int x, int y, int width, int height,
                const ResampleOptions& options) {
    require_window(width, height);
    // The field is indexed below by the offset within the window, with the window's width as its
    // row length, so any other window would read the wrong positions or run past its end.
    if (map.kind() == SourceMap::Kind::Field &&
        (x != map.field_x || y != map.field_y || width != map.field_width || height != map.field_height))
        throw ArgumentException("A mesh map is resampled over the window it was built for.");
    Raster out(width, height, source.format());
    if (source.empty()) return out;
    // Filled once and then just read, so the threads below can share it.
    const Plane plane(source);
    const int n = plane.channels;
    // Bounds the cost of one pixel's grid to 32 * 32 = 1024 samples.
    const int max_samples = std::clamp(options.max_samples, 1, 32);

    // The source positions of destination pixel (i, j) of the window and of
    // its neighbours, for the footprint.
    auto position = [&](int i, int j, Vec2& s) {
        if (map.kind() == SourceMap::Kind::Field) {
            if (i < 0 || j < 0 || i >= width || j >= height) return false;
            s = map.field[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)];
            return finite(s);
        }
        // Adding 0.5 takes the centre of the destination pixel, in the same coordinates as the
        // field.
        s = map.transform.apply({x + i + 0.5, y + j + 0.5});
        return finite(s);
    };
    // How far the source position moves for one pixel of the destination. At the window's last
    // column or next to an uncovered pixel there is no neighbour ahead, so the one behind is used
    // with the difference turned round. With neither, the step is zero and asks for no extra
    // samples.
    auto step = [&](int i, int j, int di, int dj, Vec2 centre) {
        Vec2 a, b;
        if (position(i + di, j + dj, a)) return sub(a, centre);
        if (position(i - di, j - dj, b)) return sub(centre, b);
        return Vec2{0, 0};
    };

    parallel_for(static_cast<std::size_t>(height), [&](std::size_t row_index) {
        const Sampler sampler(plane, options);  // one a row: it keeps the taps of a footprint
        const int j = static_cast<int>(row_index);
        std::vector<float> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(n), 0.0f);
        for (int i = 0; i < width; ++i) {
            Vec2 s;
            // A pixel without a source keeps the zeros that the row was created with.
            if (!position(i, j, s)) continue;
            float* acc = &row[static_cast<std::size_t>(i) * static_cast<std::size_t>(n)];
            int samples = 1;
            Vec2 du{0, 0}, dv{0, 0};
            if (options.antialias) {
                du = step(i, j, 1, 0, s);
                dv = step(i, j, 0, 1, s);
                // The longer step sets the sample count per axis: a reach of 2.3 gives 3, thus a 3
                // x 3 grid. The small slack keeps a reach of 1.0000001, which is rounding at
                // unchanged scale, from turning into 2 and softening the picture.
                const double reach = std::max(std::hypot(du.x, du.y), std::hypot(dv.x, dv.y));
                samples = std::clamp(saturate_to_int32(std::ceil(reach - 1e-6)), 1, max_samples);
            }
            // Enlargement, unchanged scale and antialias switched off all come here, with a single
            // interpolated sample.
            if (samples == 1) {
                sampler.add(s.x, s.y, 1.0f, acc);
                continue;
            }
            // The footprint visits more source pixels the further the steps reach, so from
            // max_samples on the grid below takes over, whose cost is fixed.
            if (options.interpolation == Interpolation::Bicubic && samples < max_samples) {
                sampler.add_footprint(s, du, dv, 1.0f, acc);
                continue;
            }
            // The weights of the grid add up to 1, so its sum is an average.
            const float weight = 1.0f / static_cast<float>(samples * samples);
            for (int b = 0; b < samples; ++b) {
                // Offsets lie evenly about the pixel's centre: for 3 samples they are -1/3, 0 and
                // 1/3 of a step.
                const double tv = (b + 0.5) / samples - 0.5;
                for (int a = 0; a < samples; ++a) {
                    const double tu = (a + 0.5) / samples - 0.5;
                    sampler.add(s.x + tu * du.x + tv * dv.x, s.y + tu * du.y + tv * dv.y, weight, acc);
                }
            }
        }
        // Cubic overshoot may leave colour beyond its alpha or below zero.
        // Float samples keep colour above one (light past white) but not
        // below zero, and their alpha stays a coverage.
        const bool floats = source.format().type == SampleType::Float32;
        // Alpha is the last channel. It has to be clamped before the colours, because its clamped
        // value is their upper limit for integer formats: in 8 bits, alpha 262 becomes 255 and a
        // colour of 259 then becomes 255 as well.
        if (source.format().alpha) {
            const int nc = n - 1;
            const float unit = floats ? 1.0f : source.format().type == SampleType::UInt8 ? 255.0f : 65535.0f;
            for (int i = 0; i < width; ++i) {
                float* p = &row[static_cast<std::size_t>(i) * static_cast<std::size_t>(n)];
                p[nc] = std::clamp(p[nc], 0.0f, unit);
                for (int c = 0; c < nc; ++c)
                    p[c] = floats ? std::max(p[c], 0.0f) : std::clamp(p[c], 0.0f, p[nc]);
            }
        } else if (floats) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(n); ++i)
                row[i] = std::max(row[i], 0.0f);
        }
        detail::store_row(out, j, row);
    });
    return out;
}

// Returns left, top, width and height of the box round the four mapped corners. The corners are
// enough because a projective map keeps straight lines straight wherever w stays positive.
std::array<int, 4> forward_bounds(const Projective& t, int width, int height) {
    const Vec2 corners[4] = {{0, 0},
                             {static_cast<double>(width), 0},
                             {static_cast<double>(width), static_cast<double>(height)},
                             {0, static_cast<double>(height)}};
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    for (int k = 0; k < 4; ++k) {
        const Vec2 c = corners[k];
        // w is linear in x and y, so if it is positive at the four corners it is positive over the
        // whole rectangle. Without this the box of the corners would not bound the image.
        if (t.m[6] * c.x + t.m[7] * c.y + t.m[8] <= 0)
            throw ArgumentException("The transform carries part of the image beyond the horizon.");
        const Vec2 p = t.apply(c);
        if (!finite(p)) throw ArgumentException("The transform carries the image to infinity.");
        if (k == 0 || p.x < minx) minx = p.x;
        if (k == 0 || p.y < miny) miny = p.y;
        if (k == 0 || p.x > maxx) maxx = p.x;
        if (k == 0 || p.y > maxy) maxy = p.y;
    }
    // Within 1e9 each bound fits an int, and so does the difference of two, at most about 2e9.
    if (std::fabs(minx) > 1e9 || std::fabs(maxx) > 1e9 || std::fabs(miny) > 1e9 || std::fabs(maxy) > 1e9)
        throw ArgumentException("The transform carries the image too far.");
    // A hair of rounding must not add a row or column of nothing.
    const int x0 = static_cast<int>(std::floor(minx + 1e-7)), y0 = static_cast<int>(std::floor(miny + 1e-7));
    // A right edge computed as 100.00000001 gives 100, not 101. An image thinner than this
    // rounding still gets one row or column from the max below.
    const int x1 = static_cast<int>(std::ceil(maxx - 1e-7)), y1 = static_cast<int>(std::ceil(maxy - 1e-7));
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

namespace {

// The outline's share of every pixel of the placed window, as the alpha
// the placement keeps: colour is read with the contents' edges repeated,
// so a pixel that the outline only partly covers takes the colour of the
// contents' edge at the alpha of its coverage.
void keep_coverage(Placed& placed, const std::vector<drawing::Edge>& outline) {
    Raster& r = placed.pixels;
    const int w = r.width(), h = r.height();
    std::vector<float> coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
    // The outline is in destination coordinates, and the rectangle tells the rasteriser which part
    // of them the window covers. The result is one float per pixel in rows of w.
    drawing::rasterize(outline, drawing::FillRule::NonZero,
                       drawing::PixelRect{placed.left, placed.top, placed.left + w, placed.top + h}, coverage.data(),
                       static_cast<std::size_t>(w));
    const PixelFormat f = r.format();
    const int n = f.channels();
    parallel_for(static_cast<std::size_t>(h), [&](std::size_t y) {
        const float* c = &coverage[y * static_cast<std::size_t>(w)];
        // A row that is covered in full would be multiplied by 1, so it is not loaded and stored
        // again.
        if (std::all_of(c, c + w, [](float v) { return v >= 1.0f; })) return;
        std::vector<float> row;
        // Rows are loaded premultiplied, so colour and alpha are scaled together: at coverage 0.5,
        // alpha 200 and colour 100 become 100 and 50. Scaling alpha alone would leave the colour
        // too strong for it.
        detail::load_row(r, static_cast<int>(y), row);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < n; ++k) row[static_cast<std::size_t>(x * n + k)] *= c[x];
        detail::store_row(r, static_cast<int>(y), row);
    });
}

void add_edge(std::vector<drawing::Edge>& edges, Vec2 a, Vec2 b) {
    edges.push_back({a.x, a.y, b.x, b.y});
}

}  // namespace

// Without a warp, one projective transform carries the contents onto the quadrilateral. With one,
// the mesh shapes them first and the transform then carries the box of its control points onto the
// quadrilateral. Either way the returned left and top place the window in destination coordinates.
Placed place_contents(const Raster& contents, const std::array<Vec2, 4>& quad, const BezierMesh* warp, int subdivision,
                      const ResampleOptions& options) {
    if (contents.empty()) throw ArgumentException("The contents to place have no pixels.");
    // Transparent outside means the outline cuts the contents off, at the
    // share of each pixel it covers; the colour there is the edge's own.
    const bool cut = options.edge == EdgeMode::Transparent;
    ResampleOptions sampling = options;
    // Clamping keeps the border from fading twice, once through taps outside the contents and
    // again through the coverage.
    if (cut) sampling.edge = EdgeMode::Clamp;
    std::vector<drawing::Edge> outline;
    Placed placed;
    if (!warp) {
        const Projective onto = Projective::rect_to_quad(0, 0, contents.width(), contents.height(), quad);
        const auto b = forward_bounds(onto, contents.width(), contents.height());
        placed.left = b[0], placed.top = b[1];
        placed.pixels = resample(contents, SourceMap::projective(onto.inverse()), b[0], b[1], b[2], b[3], sampling);
        if (cut) {
            // The modulo joins the last corner to the first, because the outline has to be closed.
            for (int k = 0; k < 4; ++k)
                add_edge(outline, quad[static_cast<std::size_t>(k)], quad[static_cast<std::size_t>((k + 1) % 4)]);
            keep_coverage(placed, outline);
        }
        return placed;
    }
    if (!warp->valid()) throw ArgumentException("The warp mesh must have 3n + 1 by 3m + 1 control points.");
    // The quadrilateral frames the box of the control points, as a placed
    // layer's transform frames its warped contents.
    double bx0 = warp->points[0].x, by0 = warp->points[0].y, bx1 = bx0, by1 = by0;
    for (const Vec2& p : warp->points) {
        bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y);
        bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
    }
    // A mesh whose control points all share one x or one y has an empty box, which this call
    // refuses with an exception.
    const Projective onto = Projective::rect_to_quad(bx0, by0, bx1 - bx0, by1 - by0, quad);
    // The bounds of the warped outline, from a fine walk of the mesh.
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool first = true;
    constexpr int kWalk = 64;
    std::vector<Vec2> walk;
    walk.reserve((kWalk + 1) * (kWalk + 1));
    for (int j = 0; j <= kWalk; ++j)
        for (int i = 0; i <= kWalk; ++i) {
            const Vec2 p = onto.apply(warp->evaluate(static_cast<double>(i) / kWalk, static_cast<double>(j) / kWalk));
            // Tested before the bounds are cast to int below, so neither the casts nor the window
            // size can overflow.
            if (!finite(p) || std::fabs(p.x) > 1e9 || std::fabs(p.y) > 1e9)
                throw ArgumentException("The warp carries the contents too far.");
            walk.push_back(p);
            minx = first ? p.x : std::min(minx, p.x), maxx = first ? p.x : std::max(maxx, p.x);
            miny = first ? p.y : std::min(miny, p.y), maxy = first ? p.y : std::max(maxy, p.y);
            first = false;
        }
    const int x0 = static_cast<int>(std::floor(minx + 1e-7)), y0 = static_cast<int>(std::floor(miny + 1e-7));
    const int w = std::max(1, static_cast<int>(std::ceil(maxx - 1e-7)) - x0),
              h = std::max(1, static_cast<int>(std::ceil(maxy - 1e-7)) - y0);
    require_window(w, h);
    // Zero or less asks for an automatic value, aimed at cells about 4 pixels wide. A window 800
    // pixels wide over 2 patches gives 800 / 8 = 100; one of 3000 over a single patch gives 750,
    // cut to 128.
    if (subdivision <= 0) {
        const int patches = std::max((warp->columns - 1) / 3, (warp->rows - 1) / 3);
        subdivision = std::clamp(std::max(w, h) / (4 * patches), 8, 128);
    }
    // The mesh lies over the contents' own rectangle, in contents pixels:
    // its parameters walk the whole contents.
    SourceMap map = SourceMap::mesh(*warp, 0, 0, contents.width(), contents.height(), &onto, subdivision, x0, y0, w, h);
    placed.left = x0, placed.top = y0;
    if (cut) {
        // Pixels the outline reaches but whose centres lie outside it read
        // the position of a neighbour inside: with the edges repeated, that
        // is the colour of the contents' edge there.
        const std::vector<Vec2> inside = map.field;
        // Neighbours are read from the untouched copy. Reading the field being filled would let a
        // position spread from pixel to pixel across the window, where now it goes one pixel at
        // most.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Vec2& s =
                    map.field[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
                if (finite(s)) continue;
                // Both loops stop at the first neighbour that has a position, scanning from the
                // upper left.
                for (int dy = -1; dy <= 1 && !finite(s); ++dy)
                    for (int dx = -1; dx <= 1 && !finite(s); ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const Vec2 t = inside[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) +
                                              static_cast<std::size_t>(nx)];
                        if (finite(t)) s = t;
                    }
            }
        // The outline: the mesh's four sides, walked finely. A mesh that
        // folds over itself has no one outline (its sides wind both ways
        // and cancel where it lies double): it covers the union of the
        // cells of the walk, each taken the right way round.
        auto walked = [&](int i, int j) { return walk[static_cast<std::size_t>(j * (kWalk + 1) + i)]; };
        std::vector<double> areas;
        bool forward = false, backward = false;
        for (int j = 0; j < kWalk; ++j)
            for (int i = 0; i < kWalk; ++i) {
                const Vec2 a = walked(i, j), b = walked(i + 1, j), c = walked(i + 1, j + 1), d = walked(i, j + 1);
                // Half the cross product of the cell's diagonals, its signed area. The unit square
                // gives (1 * 1 + 1 * 1) / 2 = 1, and a flipped cell gives a negative value.
                areas.push_back(((c.x - a.x) * (d.y - b.y) - (d.x - b.x) * (c.y - a.y)) / 2);
                // The margin keeps cells collapsed to almost nothing from counting as turned over.
                // A mesh mirrored as a whole has one sign throughout and so is not a fold.
                forward |= areas.back() > 1e-9, backward |= areas.back() < -1e-9;
            }
        const bool folds = forward && backward;
        // Zero steps switch off the walk of the sides when the cells supply the outline. Otherwise
        // there are 16 for each interval of control points, so a 4 x 4 mesh takes 48 a side.
        const int steps = folds ? 0 : 16 * std::max(1, std::max(warp->columns, warp->rows) - 1);
        if (folds)
            for (int j = 0; j < kWalk; ++j)
                for (int i = 0; i < kWalk; ++i) {
                    Vec2 corners[4] = {walked(i, j), walked(i + 1, j), walked(i + 1, j + 1), walked(i, j + 1)};
                    // Swapping two opposite corners reverses the loop. All cells then wind the
                    // same way, and under the nonzero rule their overlaps add up instead of
                    // cancelling.
                    if (areas[static_cast<std::size_t>(j * kWalk + i)] < 0) std::swap(corners[1], corners[3]);
                    for (int k = 0; k < 4; ++k) add_edge(outline, corners[k], corners[(k + 1) % 4]);
                }
        auto at = [&](double u, double v) { return onto.apply(warp->evaluate(u, v)); };
        // The four sides run in one direction round the mesh: along v = 0, down u = 1, back along
        // v = 1 and up u = 0. They form a closed loop although their pieces are added in turn.
        for (int k = 0; k < steps; ++k) {
            const double t0 = static_cast<double>(k) / steps, t1 = static_cast<double>(k + 1) / steps;
            add_edge(outline, at(t0, 0), at(t1, 0));
            add_edge(outline, at(1, t0), at(1, t1));
            add_edge(outline, at(1 - t0, 1), at(1 - t1, 1));
            add_edge(outline, at(0, 1 - t0), at(0, 1 - t1));
        }
    }
    // The window has to be the one the map was built for. Coverage is applied afterwards, since it
    // scales the pixels that this call produces.
    placed.pixels = resample(contents, map, x0, y0, w, h, sampling);
    if (cut) keep_coverage(placed, outline);
    return placed;
}

}  // namespace vemora::engine::imaging

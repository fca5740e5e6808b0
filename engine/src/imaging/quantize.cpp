/*
 * Reduces 8-bit RGBA images to palettes of at most 256 colours and maps pixels onto them, with
 * optional error diffusion. Building a palette keeps the exact colours when there are few enough;
 * otherwise pixels are gathered into histogram bins, which are either ranked by count or split by
 * median cut and refined. Mapping looks for the exact colour first and then for the entry nearest
 * to the colour's bin. Both stages normalise pixels in the same way, so they must be given the
 * same alpha setting for exact matches to be found. Colour reduction writes the mapped colours
 * back into a raster of the original format.
 */
#include "vemora/engine/imaging/quantize.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace vemora::engine::imaging {

namespace {

// Histogram bins: 5 bits of red, green and blue and 3 of alpha.
constexpr int kBinBits = 18;
// Channels must be 0 to 255. Red takes bits 13 to 17, green 8 to 12, blue 3 to 7 and alpha 0 to 2,
// so opaque red (255, 0, 0, 255) lands in 31 << 13 | 7 = 253959.
constexpr std::uint32_t bin_of(int r, int g, int b, int a) {
    return (static_cast<std::uint32_t>(r >> 3) << 13) | (static_cast<std::uint32_t>(g >> 3) << 8) |
           (static_cast<std::uint32_t>(b >> 3) << 3) | static_cast<std::uint32_t>(a >> 5);
}
// Red is the lowest byte; build_palette takes the colours apart in the same order.
constexpr std::uint32_t pack(const Rgba& c) {
    return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 | std::uint32_t(c.a) << 24;
}

inline Rgba normalized(const std::uint8_t* p, bool binary_alpha) {
    Rgba c{p[0], p[1], p[2], p[3]};
    // The threshold comes before the test for zero, so with binary alpha a pixel of alpha 127
    // becomes transparent black too. All clear pixels thus share one colour, whatever their red,
    // green and blue were.
    if (binary_alpha) c.a = c.a >= 128 ? 255 : 0;
    if (c.a == 0) c = Rgba{0, 0, 0, 0};
    return c;
}

// Sums rather than a mean are kept so that bins can be merged without rounding loss.
struct Bin {
    std::uint64_t count = 0;
    std::uint64_t sum[4] = {0, 0, 0, 0};
    // The count must not be zero. Half of it is added to round to nearest: a sum of 5 over 2
    // pixels gives (5 + 1) / 2 = 3.
    Rgba mean() const {
        auto m = [&](int k) { return static_cast<std::uint8_t>((sum[k] + count / 2) / count); };
        return Rgba{m(0), m(1), m(2), m(3)};
    }
};

void require_rgba8(const Raster& r, const char* what) {
    if (r.format() != PixelFormat::rgba8()) throw ArgumentException(std::string(what) + " needs 8-bit RGBA pixels.");
}

void require_palette_size(std::size_t n) {
    if (n < 1 || n > 256)
        throw ArgumentOutOfRangeException("A palette holds 1 to 256 colours (got " + std::to_string(n) + ").");
}

// Squared distance with alpha weighted like a colour. Its largest value, 4 * 255 * 255 = 260100,
// fits an int.
inline int distance(const Rgba& a, int r, int g, int b, int al) {
    int dr = a.r - r, dg = a.g - g, db = a.b - b, da = a.a - al;
    return dr * dr + dg * dg + db * db + da * da;
}

// The strict comparison lets the lowest index win a tie.
int nearest_index(const std::vector<Rgba>& palette, int r, int g, int b, int a) {
    int best = 0, best_d = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int d = distance(palette[i], r, g, b, a);
        if (d < best_d) best_d = d, best = static_cast<int>(i);
    }
    return best;
}

// Nearest palette entry: exact colours first, else the entry nearest to the
// centre of the colour's histogram bin, computed once per bin.
class NearestColor {
public:
    // The palette is held by reference and must outlive this object. emplace keeps the first index
    // of a repeated colour, and an index fits 8 bits because remap admits at most 256 entries.
    explicit NearestColor(const std::vector<Rgba>& palette)
        : palette_(palette), table_(std::size_t(1) << kBinBits, -1) {
        for (std::size_t i = 0; i < palette.size(); ++i) exact_.emplace(pack(palette[i]), static_cast<std::uint8_t>(i));
    }
    int exact(const Rgba& c) const {
        auto it = exact_.find(pack(c));
        return it == exact_.end() ? -1 : it->second;
    }
    int approx(int r, int g, int b, int a) {
        // A negative slot has not been computed yet. The search runs once for a bin, and every
        // later colour in that bin gets the same answer.
        std::int16_t& slot = table_[bin_of(r, g, b, a)];
        // The colour is replaced by its bin's centre: red 96 to 103 all become 100, alpha 128 to
        // 159 becomes 144. The top alpha bin uses 255 instead of its centre 240, so opaque colours
        // are measured as opaque.
        if (slot < 0)
            slot = static_cast<std::int16_t>(
                nearest_index(palette_, (r & ~7) | 4, (g & ~7) | 4, (b & ~7) | 4, a >= 224 ? 255 : (a & ~31) | 16));
        return slot;
    }
    int operator()(const Rgba& c) {
        int e = exact(c);
        return e >= 0 ? e : approx(c.r, c.g, c.b, c.a);
    }

private:
    const std::vector<Rgba>& palette_;
    std::vector<std::int16_t> table_;
    std::unordered_map<std::uint32_t, std::uint8_t> exact_;
};

// Boxes cover neighbouring, half-open ranges of one bin array, and together they hold every bin
// once.
struct Box {
    std::size_t begin, end;  // range of bins
    double error;            // count-weighted squared error around the mean
    int axis;                // channel of largest spread
};

// The range must hold at least one bin, since the result is divided by its count.
Box measure(std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
    double n = 0, s[4] = {}, q[4] = {};
    for (std::size_t i = begin; i < end; ++i) {
        const Bin& b = bins[i];
        n += static_cast<double>(b.count);
        for (int k = 0; k < 4; ++k) {
            double mean = static_cast<double>(b.sum[k]) / static_cast<double>(b.count);
            s[k] += static_cast<double>(b.sum[k]);
            q[k] += mean * mean * static_cast<double>(b.count);
        }
    }
    Box box{begin, end, 0, 0};
    double best = -1;
    for (int k = 0; k < 4; ++k) {
        // Sum of squares minus the squared sum over the count, per channel. Two bins of one pixel
        // each with red 0 and 10 give 100 - 10 * 10 / 2 = 50. Spread within a bin does not show,
        // as bin means go in.
        double var = q[k] - s[k] * s[k] / n;
        box.error += var;
        if (var > best) best = var, box.axis = k;
    }
    return box;
}

// Takes the bins by value because it reorders them. Sorting stays within the box being split, so
// the ranges of the other boxes remain valid.
std::vector<Rgba> median_cut(std::vector<Bin> bins, int colors) {
    std::vector<Box> boxes{measure(bins, 0, bins.size())};
    while (static_cast<int>(boxes.size()) < colors) {
        // Boxes with more than one bin rank above single bins, and among equals the largest error
        // wins.
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            bool sa = a.end - a.begin > 1, sb = b.end - b.begin > 1;
            if (sa != sb) return !sa;
            return a.error < b.error;
        });
        // When even the best candidate has one bin or no error, further splits gain nothing, and
        // the palette ends up smaller than asked for.
        if (it->end - it->begin < 2 || it->error <= 0) break;
        Box box = *it;
        const int axis = box.axis;
        auto first = bins.begin() + static_cast<std::ptrdiff_t>(box.begin);
        auto last = bins.begin() + static_cast<std::ptrdiff_t>(box.end);
        // Compares the means sum / count by cross-multiplying, which avoids the division and its
        // rounding.
        std::sort(first, last,
                  [axis](const Bin& a, const Bin& b) { return a.sum[axis] * b.count < b.sum[axis] * a.count; });
        std::uint64_t total = 0, half = 0;
        for (auto p = first; p != last; ++p) total += p->count;
        std::size_t split = box.begin;
        // Looks for the bin where half the pixels are reached; that bin goes to the first half.
        // Counts 4, 4, 2 split after the second bin, and so do 1, 1, 8, where the loop ends
        // without reaching half and the limit below applies.
        for (auto p = first; p != last - 1; ++p, ++split) {
            half += p->count;
            if (half * 2 >= total) break;
        }
        // Both halves keep one bin at least: when the last bin outweighs
        // all the others, it alone is the second half.
        split = std::min(split + 1, box.end - 1);
        *it = measure(bins, box.begin, split);
        boxes.push_back(measure(bins, split, box.end));
    }
    std::vector<Rgba> palette;
    for (const Box& b : boxes) {
        Bin sum;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            sum.count += bins[i].count;
            for (int k = 0; k < 4; ++k) sum.sum[k] += bins[i].sum[k];
        }
        palette.push_back(sum.mean());
    }
    // A few rounds of k-means over the bins pull the box means onto the
    // colours that are actually there.
    for (int round = 0; round < 2; ++round) {
        std::vector<Bin> acc(palette.size());
        for (const Bin& b : bins) {
            Rgba m = b.mean();
            Bin& a = acc[static_cast<std::size_t>(nearest_index(palette, m.r, m.g, m.b, m.a))];
            a.count += b.count;
            for (int k = 0; k < 4; ++k) a.sum[k] += b.sum[k];
        }
        // An entry that attracted no bins keeps its colour, as a mean over no pixels cannot be
        // formed.
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (acc[i].count) palette[i] = acc[i].mean();
    }
    return palette;
}

}  // namespace

std::vector<Rgba> gray_palette(int bits) {
    if (bits < 1 || bits > 8) throw ArgumentOutOfRangeException("Grey palettes have 1 to 8 bits.");
    int n = 1 << bits;
    std::vector<Rgba> p;
    for (int i = 0; i < n; ++i) {
        // Spreads the levels from 0 to 255 with both ends included: 2 bits give 0, 85, 170 and
        // 255. The division truncates, so 3 bits start with 0, 36, 72.
        auto v = static_cast<std::uint8_t>(i * 255 / (n - 1));
        p.push_back(Rgba{v, v, v, 255});
    }
    return p;
}

std::vector<Rgba> build_palette(const Raster& image, int max_colors, ColorQuantizationMethod method,
                                bool binary_alpha) {
    require_rgba8(image, "Colour quantisation");
    // A negative count is raised to 0 first, so the error reports 0 and not a huge number from the
    // unsigned conversion.
    require_palette_size(static_cast<std::size_t>(std::max(max_colors, 0)));

    // An image with few enough colours keeps them exactly.
    std::unordered_map<std::uint32_t, std::uint32_t> exact;
    bool few = true;
    for (int y = 0; y < image.height() && few; ++y) {
        const std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            exact.emplace(pack(normalized(p, binary_alpha)), 0).first->second++;
            // Stops at the first colour too many, so the map stays small for images rich in
            // colours. The break leaves the row, and few ends the outer loop.
            if (static_cast<int>(exact.size()) > max_colors) {
                few = false;
                break;
            }
        }
    }
    if (few) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> colors(exact.begin(), exact.end());
        // Most frequent colours first. Ties are settled by the packed value, so the order does not
        // depend on how the hash map happens to iterate.
        std::sort(colors.begin(), colors.end(),
                  [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
        std::vector<Rgba> palette;
        for (auto& [c, n] : colors)
            palette.push_back(
                Rgba{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)});
        // An image without pixels still needs one entry, because remap refuses an empty palette.
        if (palette.empty()) palette.push_back(Rgba{});
        return palette;
    }

    // Maps a bin number to its place in bins, with -1 for a bin not met yet, so bins holds just
    // those with pixels and no mean divides by zero.
    std::vector<std::int32_t> slot(std::size_t(1) << kBinBits, -1);
    std::vector<Bin> bins;
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            Rgba c = normalized(p, binary_alpha);
            // Clear pixels stay out of the bins, where their black would pull the averages down;
            // they get an entry of their own at the end.
            if (c.a == 0) {
                transparent = true;
                continue;
            }
            std::int32_t& s = slot[bin_of(c.r, c.g, c.b, c.a)];
            if (s < 0) s = static_cast<std::int32_t>(bins.size()), bins.emplace_back();
            // Taken after the possible emplace_back, which may move the bins.
            Bin& b = bins[static_cast<std::size_t>(s)];
            b.count++;
            b.sum[0] += c.r, b.sum[1] += c.g, b.sum[2] += c.b, b.sum[3] += c.a;
        }
    }
    // One place is kept for the transparent entry: 256 colours leave 255 for the bins, and a limit
    // of 1 leaves none.
    const int colors = max_colors - (transparent ? 1 : 0);
    std::vector<Rgba> palette;
    if (!bins.empty() && colors > 0) {
        if (method == ColorQuantizationMethod::Popularity) {
            std::sort(bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.count > b.count; });
            for (std::size_t i = 0; i < bins.size() && static_cast<int>(palette.size()) < colors; ++i)
                palette.push_back(bins[i].mean());
        } else {
            palette = median_cut(std::move(bins), colors);
        }
    }
    if (transparent || palette.empty()) palette.push_back(Rgba{0, 0, 0, 0});
    return palette;
}

// Assigns each pixel a palette index, row by row. With error diffusion the result depends on the
// order, left to right and top to bottom.
IndexedImage remap(const Raster& image, const std::vector<Rgba>& palette, DitheringMethod dithering,
                   bool binary_alpha) {
    require_rgba8(image, "Palette mapping");
    require_palette_size(palette.size());
    IndexedImage out;
    out.width = image.width();
    out.height = image.height();
    out.palette = palette;
    out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    NearestColor nearest(palette);
    const int w = out.width;
    const bool diffuse = dithering == DitheringMethod::FloydSteinbergDithering;
    // Error rows for red, green and blue, one pixel of margin on each side.
    std::vector<float> err_this(diffuse ? static_cast<std::size_t>(w + 2) * 3 : 0);
    std::vector<float> err_next(err_this.size());
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* p = image.row(y);
        std::uint8_t* dst = out.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (!diffuse) {
            for (int x = 0; x < w; ++x, p += 4)
                dst[x] = static_cast<std::uint8_t>(nearest(normalized(p, binary_alpha)));
            continue;
        }
        // After the swap this row holds errors that have already been used, so it is cleared
        // before new ones are added.
        std::fill(err_next.begin(), err_next.end(), 0.0f);
        for (int x = 0; x < w; ++x, p += 4) {
            Rgba c = normalized(p, binary_alpha);
            float* e = &err_this[static_cast<std::size_t>(x + 1) * 3];
            // Exact and clear pixels are mapped without the error that reached them, and pass none
            // on. Flat areas of a palette colour therefore stay free of dither noise.
            int idx = nearest.exact(c);
            if (idx < 0 && c.a != 0) {
                int v[3];
                // The error is later measured from this clamped value, so it cannot build up
                // beyond what the palette could correct.
                for (int k = 0; k < 3; ++k) v[k] = std::clamp(static_cast<int>(std::lround((&c.r)[k] + e[k])), 0, 255);
                idx = nearest.approx(v[0], v[1], v[2], c.a);
                const Rgba& q = palette[static_cast<std::size_t>(idx)];
                for (int k = 0; k < 3; ++k) {
                    // The four shares add up to the whole difference: a d of 16 sends 7 to the
                    // right, 3 below left, 5 below and 1 below right.
                    float d = static_cast<float>(v[k] - (&q.r)[k]);
                    e[k + 3] += d * (7.0f / 16);
                    // With the margin of one pixel, offset x * 3 is the pixel at x - 1 in the next
                    // row, so n[0], n[3] and n[6] are below left, below and below right.
                    float* n = &err_next[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(k)];
                    n[0] += d * (3.0f / 16);
                    n[3] += d * (5.0f / 16);
                    n[6] += d * (1.0f / 16);
                }
            } else if (idx < 0) {
                // A clear pixel without a clear entry in the palette takes the entry nearest to
                // the lowest bin's centre, (4, 4, 4, 16).
                idx = nearest.approx(0, 0, 0, 0);
            }
            dst[x] = static_cast<std::uint8_t>(idx);
        }
        std::swap(err_this, err_next);
    }
    return out;
}

IndexedImage quantize(const Raster& image, int max_colors, DitheringMethod dithering, ColorQuantizationMethod method,
                      bool binary_alpha) {
    // The same binary_alpha goes to both stages, so colours kept exactly in the palette are found
    // again as exact matches.
    return remap(image, build_palette(image, max_colors, method, binary_alpha), dithering, binary_alpha);
}

Raster reduce_colors(const Raster& raster, int max_colors, DitheringMethod dithering, ColorQuantizationMethod method,
                     const std::vector<Rgba>* custom_palette) {
    // A custom palette takes the place of max_colors and the quantisation method, neither of which
    // is then looked at.
    Raster rgba = raster.format() == PixelFormat::rgba8() ? raster : convert_any(raster, PixelFormat::rgba8());
    IndexedImage indexed =
        custom_palette ? remap(rgba, *custom_palette, dithering) : quantize(rgba, max_colors, dithering, method);
    for (int y = 0; y < rgba.height(); ++y) {
        std::uint8_t* p = rgba.row(y);
        const std::uint8_t* idx =
            indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.width());
        for (int x = 0; x < rgba.width(); ++x, p += 4) {
            const Rgba& c = indexed.palette[idx[x]];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            // Alpha is kept from the pixel unless its entry is fully transparent: a pixel of alpha
            // 200 mapped to an opaque entry stays at 200.
            if (c.a == 0) p[3] = 0;
        }
    }
    return raster.format() == PixelFormat::rgba8() ? rgba : convert_any(rgba, raster.format());
}

Raster dither(const Raster& raster, DitheringMethod method, int bits_count, const std::vector<Rgba>* custom_palette) {
    if (bits_count < 1 || bits_count > 8)
        throw ArgumentOutOfRangeException("Dithering takes 1 to 8 bits per pixel (got " + std::to_string(bits_count) +
                                          ").");
    // The colour count is a power of two, from 2 for 1 bit to 256 for 8. With a custom palette the
    // bit count is still checked but does not limit the palette.
    return reduce_colors(raster, 1 << bits_count, method, ColorQuantizationMethod::None, custom_palette);
}

}  // namespace vemora::engine::imaging

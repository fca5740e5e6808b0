// Wiener deconvolution through KissFFT: BSD-licensed like the engine's
// other libraries (FFTW would bind the engine to the GPL), allocation-only
// state that threads may use side by side, and mixed radix 2, 3, 5 sizes,
// so an area pads to a fast size only a few pixels larger.
#include "filter_planes.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/parallel.hpp"

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace vemora::engine::imaging {

namespace {

using detail::FloatPlane;
using detail::Window;

// A two-dimensional real transform of rows x cols (cols even) built from
// the one-dimensional ones: rows through the real transform, then the
// columns of the half spectrum through the complex one. The library's own
// two-dimensional real transform fails to allocate in the Debian build.
class Fft2 {
public:
    Fft2(int rows, int cols) : rows_(rows), cols_(cols), half_(cols / 2 + 1) {
        col_f_ = kiss_fft_alloc(rows, 0, nullptr, nullptr);
        col_i_ = kiss_fft_alloc(rows, 1, nullptr, nullptr);
        if (!col_f_ || !col_i_) {
            release();
            throw OutOfMemoryException("No memory for the Fourier transform of the filter's area.");
        }
    }
    ~Fft2() { release(); }
    Fft2(const Fft2&) = delete;
    Fft2& operator=(const Fft2&) = delete;

    std::size_t spectrum_size() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(half_); }

    // `in` rows x cols into `out` rows x (cols / 2 + 1).
    void forward(const float* in, kiss_fft_cpx* out) const {
        detail::for_bands(rows_, [&](int first, int last) {
            const RowConfig cfg(cols_, false);
            for (int y = first; y < last; ++y) kiss_fftr(cfg.cfg, in + offset(y, cols_), out + offset(y, half_));
        });
        columns(out, col_f_);
    }
    // The inverse, unscaled; `in` is overwritten.
    void inverse(kiss_fft_cpx* in, float* out) const {
        columns(in, col_i_);
        detail::for_bands(rows_, [&](int first, int last) {
            const RowConfig cfg(cols_, true);
            for (int y = first; y < last; ++y) kiss_fftri(cfg.cfg, in + offset(y, half_), out + offset(y, cols_));
        });
    }

private:
    static std::size_t offset(int y, int width) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    void columns(kiss_fft_cpx* data, kiss_fft_cfg cfg) const {
        detail::for_bands(half_, [&](int first, int last) {
            std::vector<kiss_fft_cpx> in(static_cast<std::size_t>(rows_)), out(in.size());
            for (int x = first; x < last; ++x) {
                for (int y = 0; y < rows_; ++y) in[static_cast<std::size_t>(y)] = data[offset(y, half_) + x];
                kiss_fft(cfg, in.data(), out.data());
                for (int y = 0; y < rows_; ++y) data[offset(y, half_) + x] = out[static_cast<std::size_t>(y)];
            }
        });
    }
    // The real transform keeps scratch space in its state, so every band
    // has its own.
    struct RowConfig {
        kiss_fftr_cfg cfg;
        RowConfig(int n, bool inverse) : cfg(kiss_fftr_alloc(n, inverse ? 1 : 0, nullptr, nullptr)) {
            if (!cfg) throw OutOfMemoryException("No memory for the Fourier transform of the filter's area.");
        }
        ~RowConfig() { kiss_fftr_free(cfg); }
        RowConfig(const RowConfig&) = delete;
        RowConfig& operator=(const RowConfig&) = delete;
    };

    void release() {
        kiss_fft_free(col_f_);
        kiss_fft_free(col_i_);
    }

    int rows_, cols_, half_;
    kiss_fft_cfg col_f_ = nullptr, col_i_ = nullptr;
};

int fast_even_size(int n) {
    int s = kiss_fft_next_fast_size(std::max(2, n));
    while (s % 2) s = kiss_fft_next_fast_size(s + 1);
    return s;
}

// The point-spread function on the transform's grid, centred on (0, 0)
// and wrapped around, summing to 1.

std::vector<float> psf_grid(int rows, int cols, int reach, const std::function<double(int, int)>& weight) {
    std::vector<float> grid(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0f);
    double sum = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) sum += weight(dx, dy);
    if (!(sum > 0)) throw ArgumentOutOfRangeException("The filter's point-spread function is empty.");
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int y = ((dy % rows) + rows) % rows, x = ((dx % cols) + cols) % cols;
            grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(x)] +=
                static_cast<float>(weight(dx, dy) / sum);
        }
    return grid;
}

void wiener(Raster& r, const FilterArea& area, const DeconvolutionSettings& s, int reach,
            const std::function<double(int, int)>& weight) {
    // The pad reads what the blur spread into the area; beyond the image
    // there is nothing to read, and the edge repeats.
    const int pad = std::min(reach, std::max(r.width(), r.height()));
    const Window w = detail::clip(r, area, pad);
    if (w.empty()) return;
    const PixelFormat f = r.format();
    const int nc = color_channels(f.model);
    if (s.grayscale && f.model == ColorModel::CMYK)
        throw NotSupportedException("Deconvolving the luminance of CMYK pixels is not supported.");
    const int pw = w.width + 2 * pad, ph = w.height + 2 * pad;
    // Beyond the pad the plane fades into its opposite edge, so that the
    // transform's wrap-around meets no step that would ring into the area.
    const int margin = std::max(8, 2 * reach);
    const int rows = fast_even_size(ph + margin), cols = fast_even_size(pw + margin);
    const Fft2 fft(rows, cols);
    const std::size_t spectrum = fft.spectrum_size();
    std::vector<kiss_fft_cpx> h(spectrum), g(spectrum);
    fft.forward(psf_grid(rows, cols, reach, weight).data(), h.data());
    const double k = 1.0 / s.snr;
    const double scale = s.brightness / (static_cast<double>(rows) * static_cast<double>(cols));
    // conj(H) / (|H|^2 + k), with the transform's scale and the brightness.
    std::vector<std::complex<float>> gain(spectrum);
    for (std::size_t i = 0; i < spectrum; ++i) {
        const std::complex<double> hv(h[i].r, h[i].i);
        gain[i] = std::complex<float>(std::conj(hv) / (std::norm(hv) + k) * scale);
    }

    std::vector<float> grid(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    auto restore = [&](const FloatPlane& in) {
        auto grid_row = [&](int y) {
            return grid.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cols);
        };
        const int fill_x = cols - pw + 1, fill_y = rows - ph + 1;
        for (int y = 0; y < ph; ++y) {
            const float* src = in.row(y);
            float* dst = grid_row(y);
            std::copy(src, src + pw, dst);
            for (int x = pw; x < cols; ++x) {
                const float t = static_cast<float>(x - pw + 1) / static_cast<float>(fill_x);
                dst[x] = (1 - t) * src[pw - 1] + t * src[0];
            }
        }
        for (int y = ph; y < rows; ++y) {
            const float t = static_cast<float>(y - ph + 1) / static_cast<float>(fill_y);
            const float *last = grid_row(ph - 1), *first = grid_row(0);
            float* dst = grid_row(y);
            for (int x = 0; x < cols; ++x) dst[x] = (1 - t) * last[x] + t * first[x];
        }
        fft.forward(grid.data(), g.data());
        for (std::size_t i = 0; i < spectrum; ++i) {
            const std::complex<float> v = std::complex<float>(g[i].r, g[i].i) * gain[i];
            g[i].r = v.real(), g[i].i = v.imag();
        }
        fft.inverse(g.data(), grid.data());
        FloatPlane out(w.width, w.height);
        for (int y = 0; y < w.height; ++y) {
            const float* src = grid.data() + static_cast<std::size_t>(y + pad) * static_cast<std::size_t>(cols) + pad;
            std::copy(src, src + w.width, out.row(y));
        }
        return out;
    };

    if (!s.grayscale) {
        for (int c = 0; c < nc; ++c) {
            check_cancelled();
            detail::store(r, c, w, restore(detail::extract(r, c, w)));
        }
        return;
    }
    // The luminance alone: Rec. 601 luma of RGB, the grey or L channel of
    // the others; every colour channel moves by the luminance's change.
    std::vector<FloatPlane> planes;
    for (int c = 0; c < nc; ++c) planes.push_back(detail::extract(r, c, w));
    FloatPlane luma(pw, ph);
    if (f.model == ColorModel::RGB) {
        for (std::size_t i = 0; i < luma.v.size(); ++i)
            luma.v[i] = 0.299f * planes[0].v[i] + 0.587f * planes[1].v[i] + 0.114f * planes[2].v[i];
    } else {
        luma = planes[0];
    }
    const FloatPlane restored = restore(luma);
    const int moved = f.model == ColorModel::Lab ? 1 : nc;
    for (int c = 0; c < moved; ++c) {
        FloatPlane out(w.width, w.height);
        for (int y = 0; y < w.height; ++y) {
            const float* was = planes[static_cast<std::size_t>(c)].row(y + pad) + pad;
            const float* l0 = luma.row(y + pad) + pad;
            const float* l1 = restored.row(y);
            float* dst = out.row(y);
            for (int x = 0; x < w.width; ++x) dst[x] = was[x] + (l1[x] - l0[x]);
        }
        detail::store(r, c, w, out);
    }
}

}  // namespace

// The blur it restores is the Gaussian blur's own: the same kernel along
// rows and columns.
void deconvolve(Raster& pixels, const FilterArea& area, const GaussWienerFilter& f) {
    const std::vector<float> k = gaussian_kernel(f.radius, f.smooth);
    wiener(pixels, area, f, f.radius, [&](int dx, int dy) {
        return static_cast<double>(k[static_cast<std::size_t>(dx + f.radius)]) *
               k[static_cast<std::size_t>(dy + f.radius)];
    });
}

void deconvolve(Raster& pixels, const FilterArea& area, const MotionWienerFilter& f) {
    const double a = f.angle * std::numbers::pi / 180.0;
    const double ux = std::cos(a), uy = -std::sin(a);  // rows run down
    const double half = f.length / 2.0, two_s2 = 2.0 * f.smooth * f.smooth;
    const int reach = std::min(kMaxFilterExtent, static_cast<int>(std::ceil(half + 3.0 * f.smooth)));
    wiener(pixels, area, f, reach, [&](int dx, int dy) {
        const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
        // The line's ends fade over a pixel, so lengths between whole
        // numbers of pixels differ.
        const double end = std::clamp(half + 0.5 - std::fabs(along), 0.0, 1.0);
        return end * std::exp(-across * across / two_s2);
    });
}

}  // namespace vemora::engine::imaging

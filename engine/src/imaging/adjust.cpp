/*
 * Edits raster pixels in place: tone curves, grey conversion, black-and-white thresholds and
 * colour replacement for the Gray, RGB, CMYK and Lab models. Brightness, contrast and gamma build
 * curves on a 0 to 1 scale and hand them to apply_curves, which tabulates them for integer
 * samples. The thresholds first take a separate 8-bit luma plane, decide white or black for each
 * pixel, and only then write to the raster. CMYK and Lab go through a ModelConverter where grey or
 * RGBA values are needed, while Gray and RGB are computed or converted directly. Bodies passed to
 * parallel_for write only their own row's data and share the rest read-only.
 */
#include "vemora/engine/imaging/adjust.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace vemora::engine::imaging {

namespace {

using Curve = std::function<float(float)>;

bool is_ink_or_lab(ColorModel m) {
    return m == ColorModel::CMYK || m == ColorModel::Lab;
}

// Gives the layout of the colour bytes alone. Its pixel_size() is the number of bytes to copy when
// a pixel's alpha has to survive.
PixelFormat without_alpha(PixelFormat f) {
    f.alpha = false;
    return f;
}

// A curve tabulated over every value of an integer sample type.
class CurveTable {
public:
    // Float32 leaves the table empty and has apply call the stored curve for every sample. Integer
    // types evaluate the curve once per possible value, 256 or 65536 times, whatever the image
    // size.
    CurveTable(const Curve& curve, SampleType type) : type_(type), curve_(curve) {
        if (type == SampleType::Float32) return;
        const std::size_t n = type == SampleType::UInt8 ? 256 : 65536;
        table_.resize(n);
        std::uint8_t sample[2];
        for (std::size_t i = 0; i < n; ++i) {
            // Index i becomes a fraction of full scale, so 51 of 255 is 0.2. The curve may return
            // values outside 0 to 1, and they reach store_sample unchanged.
            float v = curve(static_cast<float>(i) / static_cast<float>(n - 1));
            store_sample(sample, type, v);
            if (type == SampleType::UInt8) {
                table_[i] = sample[0];
            } else {
                // Copying bytes avoids a 16-bit read from a byte array that need not be aligned
                // for it; apply does the same with pixel data.
                std::memcpy(&table_[i], sample, 2);
            }
        }
    }
    // Rewrites a single channel sample at p, not a whole pixel. It changes no member, so rows can
    // share one table.
    void apply(std::uint8_t* p) const {
        switch (type_) {
            case SampleType::UInt8:
                *p = static_cast<std::uint8_t>(table_[*p]);
                break;
            case SampleType::UInt16: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                v = table_[v];
                std::memcpy(p, &v, 2);
                break;
            }
            case SampleType::Float32:
                store_sample(p, type_, curve_(load_sample(p, type_)));
                break;
        }
    }

private:
    SampleType type_;
    Curve curve_;
    std::vector<std::uint16_t> table_;
};

// Applies one curve of light per colour channel (red, green, blue); see the
// header for how the models map onto them.
void apply_curves(Raster& raster, const Curve& red, const Curve& green, const Curve& blue) {
    const PixelFormat f = raster.format();
    std::vector<CurveTable> tables;
    switch (f.model) {
        case ColorModel::Gray:
        // With a single table the channel count below is 1, so Lab has its first channel changed
        // and the other two left alone.
        case ColorModel::Lab:
            tables.emplace_back(red, f.type);
            break;
        case ColorModel::RGB:
            tables.emplace_back(red, f.type);
            tables.emplace_back(green, f.type);
            tables.emplace_back(blue, f.type);
            break;
        case ColorModel::CMYK:
            // Ink is the complement of light, so the curve runs on 1 - ink and the result is
            // turned back. With brightness +51, a shift of 0.2, ink 0.5 is light 0.5, becomes 0.7
            // and is stored as ink 0.3.
            tables.emplace_back([&](float ink) { return 1 - red(1 - ink); }, f.type);
            break;
    }
    // CMYK has four channels but one table; the min() in the loop sends every channel index past
    // the end to the last table. Alpha is never counted here, so it stays as it was.
    const int channels = f.model == ColorModel::CMYK ? 4 : static_cast<int>(tables.size());
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::uint8_t* p = raster.row(static_cast<int>(y));
        for (int x = 0; x < raster.width(); ++x, p += px)
            for (int c = 0; c < channels; ++c)
                tables[std::min<std::size_t>(static_cast<std::size_t>(c), tables.size() - 1)].apply(p + c * ss);
    });
}

void require_positive_gamma(float g, const char* which) {
    // The negated comparison also rejects NaN, for which g > 0 is false; isfinite then rejects
    // infinity.
    if (!(g > 0) || !std::isfinite(g))
        throw ArgumentOutOfRangeException(std::string(which) + " must be a positive number (got " + std::to_string(g) +
                                          ").");
}

// Raises to 1/gamma, so a gamma above 1 brightens: with gamma 2, 0.25 becomes 0.5. Zero and
// negative input, possible with float samples, gives 0 because pow of a negative base with a
// fractional exponent is NaN.
Curve gamma_curve(float gamma) {
    const float e = 1.0f / gamma;
    return [e](float v) { return v > 0 ? std::pow(v, e) : 0.0f; };
}

// Grey levels of one row as fractions of full scale.
void gray_row(const Raster& raster, int y, const color::ModelConverter* to_gray, std::vector<float>& out,
              std::vector<std::uint8_t>& scratch) {
    const PixelFormat f = raster.format();
    const int w = raster.width();
    out.resize(static_cast<std::size_t>(w));
    const std::uint8_t* p = raster.row(y);
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    // The converter must be given for CMYK and Lab, since the weighted sum below reads the first
    // three channels as red, green and blue. The scratch buffer holds the converted row and is
    // resized here, so callers can pass it empty.
    if (to_gray) {
        const PixelFormat g = to_gray->to();
        scratch.resize(static_cast<std::size_t>(w) * g.pixel_size());
        to_gray->convert(p, scratch.data(), static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(x)] = load_sample(&scratch[x * g.pixel_size()], g.type);
        return;
    }
    for (int x = 0; x < w; ++x, p += px)
        out[static_cast<std::size_t>(x)] = f.model == ColorModel::Gray ? load_sample(p, f.type)
                                                                       : 0.299f * load_sample(p, f.type) +
                                                                             0.587f * load_sample(p + ss, f.type) +
                                                                             0.114f * load_sample(p + 2 * ss, f.type);
}

// Null means that gray_row can work from the samples directly. Otherwise the grey target keeps the
// source's sample type, so 16-bit and float data are not cut to 8 bits on the way.
std::unique_ptr<color::ModelConverter> gray_converter(PixelFormat f) {
    if (!is_ink_or_lab(f.model)) return nullptr;
    return std::make_unique<color::ModelConverter>(f, PixelFormat{ColorModel::Gray, false, f.type});
}

// Sets the colour channels of the pixels where `white` says so to white or
// black, keeping alpha.
void write_black_white(Raster& raster, const std::vector<std::uint8_t>& white) {
    const PixelFormat f = raster.format();
    const std::vector<std::uint8_t> on = encode_color(Rgba{255, 255, 255, 255}, without_alpha(f));
    const std::vector<std::uint8_t> off = encode_color(Rgba{0, 0, 0, 255}, without_alpha(f));
    const std::size_t px = f.pixel_size(), w = static_cast<std::size_t>(raster.width());
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::uint8_t* p = raster.row(static_cast<int>(y));
        for (std::size_t x = 0; x < w; ++x, p += px) {
            const auto& c = white[y * w + x] ? on : off;
            std::memcpy(p, c.data(), c.size());
        }
    });
}

// The 8-bit RGBA form of one row.
void rgba_row(const Raster& raster, int y, const color::ModelConverter* to_rgba, std::uint8_t* out) {
    const auto w = static_cast<std::size_t>(raster.width());
    if (to_rgba)
        to_rgba->convert(raster.row(y), out, w);
    else
        convert_pixels(raster.row(y), raster.format(), out, PixelFormat::rgba8(), w);
}

// Null tells rgba_row to use convert_pixels instead, as Gray and RGB need no model conversion.
std::unique_ptr<color::ModelConverter> rgba_converter(PixelFormat f) {
    if (!is_ink_or_lab(f.model)) return nullptr;
    return std::make_unique<color::ModelConverter>(f, PixelFormat::rgba8());
}

}  // namespace

// Falls back to a model conversion with default profiles only if the plain conversion can't handle
// the pair of formats. The overload taking profiles always uses the ModelConverter.
Raster convert_any(const Raster& raster, PixelFormat to) {
    if (can_convert(raster.format(), to)) return convert(raster, to);
    return convert_any(raster, to, color::ModelProfiles{});
}

Raster convert_any(const Raster& raster, PixelFormat to, const color::ModelProfiles& profiles) {
    const color::ModelConverter converter(raster.format(), to, profiles);
    Raster out(raster.width(), raster.height(), to);
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        converter.convert(raster.row(static_cast<int>(y)), out.row(static_cast<int>(y)),
                          static_cast<std::size_t>(raster.width()));
    });
    return out;
}

// Widens a format only as far as the colour demands. For opaque Gray, (200,200,200,128) adds alpha
// and stays Gray, while (255,0,0,255) switches to RGB and stays opaque. CMYK and Lab keep their
// model.
PixelFormat format_holding(PixelFormat f, Rgba c) {
    if (!f.alpha && c.a < 255) f.alpha = true;
    if (f.model == ColorModel::Gray && !(c.r == c.g && c.g == c.b)) f.model = ColorModel::RGB;
    return f;
}

// Returns exactly one pixel in format f, alpha included if f has it, ready to be copied over
// raster bytes.
std::vector<std::uint8_t> encode_color(Rgba c, PixelFormat f) {
    const std::uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
    std::vector<std::uint8_t> out(f.pixel_size());
    if (is_ink_or_lab(f.model))
        color::ModelConverter(PixelFormat::rgba8(), f).convert(rgba, out.data(), 1);
    else
        convert_pixels(rgba, PixelFormat::rgba8(), out.data(), f, 1);
    return out;
}

// The raster keeps its format: an RGB image stays RGB with three equal channels, and pure red
// becomes 0.299 in each of them.
void grayscale(Raster& raster) {
    const PixelFormat f = raster.format();
    if (f.model == ColorModel::Gray || raster.empty()) return;
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    const auto to_gray = gray_converter(f);
    std::unique_ptr<color::ModelConverter> back;
    // Leads from grey back to the raster's own model without alpha, so grayscale can overwrite the
    // colour bytes and skip the alpha.
    if (to_gray) back = std::make_unique<color::ModelConverter>(to_gray->to(), without_alpha(f));
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::uint8_t* p = raster.row(static_cast<int>(y));
        const auto w = static_cast<std::size_t>(raster.width());
        if (to_gray) {
            std::vector<std::uint8_t> gray(w * to_gray->to().pixel_size()), model(w * without_alpha(f).pixel_size());
            to_gray->convert(p, gray.data(), w);
            back->convert(gray.data(), model.data(), w);
            const std::size_t colour = without_alpha(f).pixel_size();
            // The converted row is packed without alpha while the raster may have it, so source
            // and target advance by different strides.
            for (std::size_t x = 0; x < w; ++x) std::memcpy(p + x * px, &model[x * colour], colour);
            return;
        }
        for (std::size_t x = 0; x < w; ++x, p += px) {
            const float luma = 0.299f * load_sample(p, f.type) + 0.587f * load_sample(p + ss, f.type) +
                               0.114f * load_sample(p + 2 * ss, f.type);
            for (int c = 0; c < 3; ++c) store_sample(p + c * ss, f.type, luma);
        }
    });
}

// The brightness is in 8-bit steps for every sample type: 51 shifts by 0.2 of full scale. Values
// pushed outside 0 to 1 are not limited by the curve itself.
void adjust_brightness(Raster& raster, int brightness) {
    const float shift = static_cast<float>(std::clamp(brightness, -100000, 100000)) / 255.0f;
    const Curve curve = [shift](float v) { return v + shift; };
    apply_curves(raster, curve, curve, curve);
}

void adjust_contrast(Raster& raster, float contrast) {
    if (!(contrast >= -100 && contrast <= 100))
        throw ArgumentOutOfRangeException("Contrast must lie between -100 and 100 (got " + std::to_string(contrast) +
                                          ").");
    // The squared factor runs from 0 at -100 through 1 at 0 to 4 at 100. Contrast 50 gives 1.5 *
    // 1.5 = 2.25, which moves 0.6 to 0.725; -100 flattens everything to 0.5.
    const float slope = (100 + contrast) / 100 * ((100 + contrast) / 100);
    const Curve curve = [slope](float v) { return (v - 0.5f) * slope + 0.5f; };
    apply_curves(raster, curve, curve, curve);
}

void adjust_gamma(Raster& raster, float gamma) {
    require_positive_gamma(gamma, "Gamma");
    const Curve curve = gamma_curve(gamma);
    apply_curves(raster, curve, curve, curve);
}

void adjust_gamma(Raster& raster, float red, float green, float blue) {
    // All three values are checked before the raster is touched, so a bad one leaves it unchanged.
    require_positive_gamma(red, "The red gamma");
    require_positive_gamma(green, "The green gamma");
    require_positive_gamma(blue, "The blue gamma");
    const bool equal = red == green && green == blue;
    // Equal gammas need no separate channels, so this path also accepts CMYK and Lab and lets a
    // Gray raster stay Gray.
    if (equal) return adjust_gamma(raster, red);
    const PixelFormat f = raster.format();
    if (is_ink_or_lab(f.model))
        throw NotSupportedException("Separate red, green and blue gammas need an RGB or grey image.");
    // Different curves would give a grey pixel unequal channels, which Gray can't hold, so the
    // caller's raster becomes RGB with the same alpha setting and sample type.
    if (f.model == ColorModel::Gray) raster = convert(raster, PixelFormat{ColorModel::RGB, f.alpha, f.type});
    apply_curves(raster, gamma_curve(red), gamma_curve(green), gamma_curve(blue));
}

// Returns width * height bytes, row by row without padding; the masks built by the binarize
// functions use the same indexing.
std::vector<std::uint8_t> luma8(const Raster& raster) {
    const auto w = static_cast<std::size_t>(raster.width());
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(raster.height()));
    const auto to_gray = gray_converter(raster.format());
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::vector<float> row;
        std::vector<std::uint8_t> scratch;
        gray_row(raster, static_cast<int>(y), to_gray.get(), row, scratch);
        for (std::size_t x = 0; x < w; ++x) store_sample(&out[y * w + x], SampleType::UInt8, row[x]);
    });
    return out;
}

std::array<std::uint64_t, 256> luma_histogram(const Raster& raster) {
    std::array<std::uint64_t, 256> h{};
    for (std::uint8_t v : luma8(raster)) ++h[v];
    return h;
}

void binarize_fixed(Raster& raster, std::uint8_t threshold) {
    if (raster.empty()) return;
    std::vector<std::uint8_t> white = luma8(raster);
    // Turns the luma plane into the mask in place. The comparison is strict: with threshold 128,
    // level 128 goes black and 129 white, and threshold 255 makes the whole image black.
    for (auto& v : white) v = v > threshold;
    write_black_white(raster, white);
}

// Picks the split with the largest variance between the dark class, levels up to and including t,
// and the bright class above it. This matches the strict comparison in binarize_fixed. An empty
// histogram, or one with a single occupied level, gives 0.
int otsu_threshold(const std::array<std::uint64_t, 256>& h) {
    double total = 0, sum_all = 0;
    for (int i = 0; i < 256; ++i) total += static_cast<double>(h[i]), sum_all += i * static_cast<double>(h[i]);
    if (total == 0) return 0;
    double w0 = 0, sum0 = 0, best = -1;
    int first = 0, last = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += static_cast<double>(h[t]);
        sum0 += t * static_cast<double>(h[t]);
        const double w1 = total - w0;
        // Skips splits with an empty class, whose mean would divide by zero.
        if (w0 == 0 || w1 == 0) continue;
        const double m0 = sum0 / w0, m1 = (sum_all - sum0) / w1;
        const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
        // Ties within rounding count as one plateau.
        if (between > best * (1 + 1e-12)) {
            // Empty levels between two peaks give equal scores, so the whole run is remembered and
            // its middle returned. With 5 pixels at level 10 and 5 at 20, every t from 10 to 19
            // scores 2500, and the result is (10 + 19) / 2 = 14.
            best = between, first = last = t;
        } else if (between >= best * (1 - 1e-12)) {
            last = t;
        }
    }
    return (first + last) / 2;
}

void binarize_otsu(Raster& raster) {
    if (raster.empty()) return;
    // The threshold is at most 254, so the cast to 8 bits loses nothing.
    binarize_fixed(raster, static_cast<std::uint8_t>(otsu_threshold(luma_histogram(raster))));
}

// An eighth of the longer side: 125 for 1000 by 600. The lower limit of 1 matters below 8 pixels,
// where the division gives 0, a size binarize_bradley rejects.
int default_bradley_window(int width, int height) {
    return std::max(1, std::max(width, height) / 8);
}

// Compares each pixel with the mean of the window around it, so uneven lighting matters less than
// with one global threshold. Arguments are checked before the empty test, so bad ones throw even
// for an empty raster.
void binarize_bradley(Raster& raster, double difference, int window) {
    if (!(difference >= 0 && difference <= 1))
        throw ArgumentOutOfRangeException("The brightness difference must lie between 0 and 1 (got " +
                                          std::to_string(difference) + ").");
    if (window <= 0)
        throw ArgumentOutOfRangeException("The window size must be positive (got " + std::to_string(window) + ").");
    if (raster.empty()) return;
    const int w = raster.width(), h = raster.height();
    std::vector<std::uint8_t> gray = luma8(raster);
    // Integral image with a zero row and column in front.
    const auto iw = static_cast<std::size_t>(w) + 1;
    // Entry (y, x) holds the sum of all grey values in rows before y and columns before x. The
    // extra zero row and column let windows touching the top or left edge use the same formula.
    std::vector<std::uint64_t> sat(iw * (static_cast<std::size_t>(h) + 1), 0);
    for (int y = 0; y < h; ++y) {
        std::uint64_t run = 0;
        for (int x = 0; x < w; ++x) {
            run += gray[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            sat[(static_cast<std::size_t>(y) + 1) * iw + static_cast<std::size_t>(x) + 1] =
                sat[static_cast<std::size_t>(y) * iw + static_cast<std::size_t>(x) + 1] + run;
        }
    }
    // The window reaches this far to both sides of the pixel, so an even size covers one more: 8
    // gives half 4 and a width of 9.
    const int half = window / 2;
    const double keep = 1 - difference;
    std::vector<std::uint8_t> white(gray.size());
    parallel_for(static_cast<std::size_t>(h), [&](std::size_t yy) {
        const int y = static_cast<int>(yy);
        // The window is cut off at the image borders, with y1 and x1 one past the end. The pixel
        // count shrinks with it, so border pixels are compared with a true mean.
        const auto y0 = static_cast<std::size_t>(std::max(0, y - half));
        const auto y1 = static_cast<std::size_t>(std::min(h - 1, y + half)) + 1;
        for (int x = 0; x < w; ++x) {
            const auto x0 = static_cast<std::size_t>(std::max(0, x - half));
            const auto x1 = static_cast<std::size_t>(std::min(w - 1, x + half)) + 1;
            // Four lookups give the window's sum whatever its size. The unsigned arithmetic may
            // wrap below zero midway, but adding the last corner brings it back to the exact sum.
            const double sum =
                static_cast<double>(sat[y1 * iw + x1] - sat[y0 * iw + x1] - sat[y1 * iw + x0] + sat[y0 * iw + x0]);
            const double count = static_cast<double>((x1 - x0) * (y1 - y0));
            const std::size_t i = yy * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            // Same as gray > mean * keep, but without a division. With mean 100 and difference
            // 0.15 the limit is 85, so 86 turns white and 84 black. With difference 0, a flat area
            // equals its mean and turns black.
            white[i] = gray[i] * count > sum * keep;
        }
    });
    write_black_white(raster, white);
}

// A pixel matches if each 8-bit RGBA channel, alpha included, is within the difference, limits
// included: 10 around a red of 200 accepts 190 to 210.
void replace_color(Raster& raster, Rgba old_color, std::uint8_t difference, Rgba new_color) {
    if (raster.empty()) return;
    const auto to_rgba = rgba_converter(raster.format());
    const auto w = static_cast<std::size_t>(raster.width());
    // One byte per pixel lets rows be written independently, which the packed bits of vector<bool>
    // would not allow.
    std::vector<std::uint8_t> hit(w * static_cast<std::size_t>(raster.height()));
    const int d = difference;
    auto near = [d](int a, int b) { return std::abs(a - b) <= d; };
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::vector<std::uint8_t> row(w * 4);
        rgba_row(raster, static_cast<int>(y), to_rgba.get(), row.data());
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &row[x * 4];
            hit[y * w + x] = near(p[0], old_color.r) && near(p[1], old_color.g) && near(p[2], old_color.b) &&
                             near(p[3], old_color.a);
        }
    });
    // Without a match the raster is left alone, so its format is not widened for nothing.
    if (std::find(hit.begin(), hit.end(), 1) == hit.end()) return;
    const PixelFormat wide = format_holding(raster.format(), new_color);
    // Must come after matching, which used a converter built for the old format. The hits stay
    // valid because only the format changes, not the pixel positions.
    if (wide != raster.format()) raster = convert(raster, wide);
    const std::vector<std::uint8_t> sample = encode_color(new_color, wide);
    const std::size_t px = wide.pixel_size();
    for (int y = 0; y < raster.height(); ++y) {
        std::uint8_t* p = raster.row(y);
        for (std::size_t x = 0; x < w; ++x)
            if (hit[static_cast<std::size_t>(y) * w + x]) std::memcpy(p + x * px, sample.data(), px);
    }
}

void replace_non_transparent_colors(Raster& raster, Rgba new_color) {
    if (raster.empty()) return;
    // An opaque colour also keeps format_holding from adding an alpha channel, so only Gray to RGB
    // can happen below.
    new_color.a = 255;  // each pixel keeps its own alpha
    const PixelFormat wide = format_holding(raster.format(), new_color);
    if (wide != raster.format()) raster = convert(raster, wide);
    // Read again after the possible conversion, as the sizes and the alpha offset below depend on
    // the new layout.
    const PixelFormat f = raster.format();
    const std::vector<std::uint8_t> sample = encode_color(new_color, without_alpha(f));
    const std::size_t px = f.pixel_size(), ss = sample_size(f.type);
    const int nc = color_channels(f.model);
    parallel_for(static_cast<std::size_t>(raster.height()), [&](std::size_t y) {
        std::uint8_t* p = raster.row(static_cast<int>(y));
        for (int x = 0; x < raster.width(); ++x, p += px)
            if (!f.alpha || load_sample(p + static_cast<std::size_t>(nc) * ss, f.type) > 0)
                std::memcpy(p, sample.data(), sample.size());
    });
}

}  // namespace vemora::engine::imaging

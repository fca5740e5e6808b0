/*
 * Converts rows of pixels between sample types, alpha layouts and the grey and RGB models, and
 * blends a matte into colour samples or takes it out again. Conversion tries a plain copy first,
 * then an 8-bit path that just adds or drops alpha, and otherwise goes sample by sample through
 * float. Whole rasters and row sources feed their rows through that same routine; the row source
 * adds a colour-managed step in front when the models differ beyond grey and RGB. The matte
 * routines work in place on one channel at a time, found by a byte step.
 */
#include "vemora/engine/imaging/pixels.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vemora::engine::imaging {

namespace {

const char* model_name(ColorModel m) {
    switch (m) {
        case ColorModel::Gray:
            return "Gray";
        case ColorModel::RGB:
            return "RGB";
        case ColorModel::CMYK:
            return "CMYK";
        case ColorModel::Lab:
            return "Lab";
    }
    return "?";
}

// 8-bit rows with the same colour model that only gain or lose alpha: the
// common case of every encoder, kept free of float round trips.
bool convert_alpha_only_8(const std::uint8_t* src, PixelFormat from, std::uint8_t* dst, PixelFormat to,
                          std::size_t count, float matte) {
    if (from.type != SampleType::UInt8 || to.type != SampleType::UInt8 || from.model != to.model) return false;
    // A matte of zero or more has to be blended when alpha is dropped, so this case is left to the
    // float loop. A negative matte means no blending: the colour is copied as it is.
    if (matte >= 0 && from.alpha && !to.alpha) return false;
    const int nc = color_channels(from.model);
    const int fs = from.channels(), ts = to.channels();
    for (std::size_t i = 0; i < count; ++i, src += fs, dst += ts) {
        for (int c = 0; c < nc; ++c) dst[c] = src[c];
        // Alpha sits right after the colour channels, so nc is its index on both sides; a source
        // without alpha counts as opaque.
        if (to.alpha) dst[nc] = from.alpha ? src[nc] : 255;
    }
    return true;
}

}  // namespace

static void require_convertible(PixelFormat from, PixelFormat to) {
    if (!can_convert(from, to))
        throw NotImplementedException(std::string("Converting ") + model_name(from.model) + " pixels to " +
                                      model_name(to.model) + " needs colour management, which is not implemented yet.");
}

// The same model, or any pairing of grey and RGB, can be done with plain arithmetic here. Other
// pairs need a model converter, as ConvertedRowSource sets up.
bool can_convert(PixelFormat from, PixelFormat to) {
    auto gray_or_rgb = [](ColorModel m) { return m == ColorModel::Gray || m == ColorModel::RGB; };
    return from.model == to.model || (gray_or_rgb(from.model) && gray_or_rgb(to.model));
}

void convert_pixels(const std::uint8_t* src, PixelFormat from, std::uint8_t* dst, PixelFormat to, std::size_t count,
                    float matte) {
    // Equal formats lose no alpha, so the matte has no effect and the bytes go over unchanged. src
    // and dst must not overlap.
    if (from == to) {
        std::memcpy(dst, src, count * from.pixel_size());
        return;
    }
    require_convertible(from, to);
    if (convert_alpha_only_8(src, from, dst, to, count, matte)) return;

    const std::size_t fss = sample_size(from.type), tss = sample_size(to.type);
    const int fc = color_channels(from.model), tc = color_channels(to.model);
    const int fn = from.channels(), tn = to.channels();
    const bool blend = matte >= 0 && from.alpha && !to.alpha;
    float c[4];
    for (std::size_t i = 0; i < count; ++i, src += fn * fss, dst += tn * tss) {
        for (int k = 0; k < fc; ++k) c[k] = load_sample(src + k * fss, from.type);
        float a = from.alpha ? load_sample(src + fc * fss, from.type) : 1.0f;
        // The weights add up to 1, so white stays white. The model changes before the matte is
        // blended, which lets the blend run over the target's channels.
        if (fc == 3 && tc == 1)
            c[0] = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
        else if (fc == 1 && tc == 3)
            c[1] = c[2] = c[0];
        if (blend) {
            // Alpha is clamped just for the blend, since float samples may lie outside 0 to 1.
            // With colour 0.2, alpha 0.5 and matte 1 the result is 0.2 * 0.5 + 1 * 0.5 = 0.6.
            float ca = std::clamp(a, 0.0f, 1.0f);
            for (int k = 0; k < tc; ++k) c[k] = c[k] * ca + matte * (1 - ca);
        }
        for (int k = 0; k < tc; ++k) store_sample(dst + k * tss, to.type, c[k]);
        if (to.alpha) store_sample(dst + tc * tss, to.type, a);
    }
}

namespace {

// The matte on integer samples: blended in rounded to nearest, taken out
// rounded half to even (as 8-bit canvases convert).
template <typename T>
void matte_integers(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, float level,
                    bool remove) {
    // 64-bit arithmetic is needed for 16-bit samples: 65535 * 65535 does not fit a signed 32-bit
    // integer.
    constexpr std::int64_t top = std::numeric_limits<T>::max();
    const std::int64_t m = std::llround(std::clamp(level, 0.0f, 1.0f) * static_cast<float>(top));
    for (std::size_t i = 0; i < count; ++i) {
        T a_, v_;
        std::memcpy(&a_, alpha + i * step, sizeof(T));
        const std::int64_t a = a_;
        // An opaque sample holds no matte, so both directions leave it alone. Removal also divides
        // by alpha, so a clear sample must be skipped there.
        if (a == top || (remove && a == 0)) continue;
        std::uint8_t* p = colour + i * step;
        std::memcpy(&v_, p, sizeof(T));
        std::int64_t v;
        if (remove) {
            // Solves the blend for the colour, still scaled by alpha. For 8 bits with v_ 191,
            // alpha 128 and matte 255, n is 191 * 255 - 255 * 127 = 16320, and 16320 / 128 = 127.5
            // goes to the even 128.
            const std::int64_t n = static_cast<std::int64_t>(v_) * top - m * (top - a);
            if (n <= 0) {
                v = 0;
            } else {
                v = n / a;
                const std::int64_t r2 = 2 * (n % a);
                if (r2 > a || (r2 == a && (v & 1))) ++v;
                v = std::min(v, top);
            }
        } else {
            // Adding top / 2 before the division rounds to nearest: colour 128 at alpha 128 over
            // matte 255 gives (16384 + 32385 + 127) / 255 = 191, which the removal above turns
            // back into 128.
            v = (static_cast<std::int64_t>(v_) * a + m * (top - a) + top / 2) / top;
        }
        v_ = static_cast<T>(v);
        std::memcpy(p, &v_, sizeof(T));
    }
}

void matte_floats(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, float level,
                  bool remove) {
    for (std::size_t i = 0; i < count; ++i) {
        float a, v;
        std::memcpy(&a, alpha + i * step, 4);
        // Not a number counts as clear.
        a = a >= 0.0f ? std::min(a, 1.0f) : 0.0f;
        if (a == 1.0f || (remove && a == 0.0f)) continue;
        std::uint8_t* p = colour + i * step;
        std::memcpy(&v, p, 4);
        // Removal stops at 0 but has no upper limit, so float colours above 1 survive. A blended
        // 0.75 at alpha 0.5 over level 1 gives (0.75 - 0.5) / 0.5 = 0.5.
        v = remove ? std::max((v - level * (1 - a)) / a, 0.0f) : v * a + level * (1 - a);
        std::memcpy(p, &v, 4);
    }
}

void matte(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, SampleType t,
           float level, bool remove) {
    switch (t) {
        case SampleType::UInt8:
            return matte_integers<std::uint8_t>(colour, alpha, count, step, level, remove);
        case SampleType::UInt16:
            return matte_integers<std::uint16_t>(colour, alpha, count, step, level, remove);
        case SampleType::Float32:
            return matte_floats(colour, alpha, count, step, level, remove);
    }
}

}  // namespace

void apply_matte(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, SampleType t,
                 float level) {
    matte(colour, alpha, count, step, t, level, false);
}

void remove_matte(std::uint8_t* colour, const std::uint8_t* alpha, std::size_t count, std::size_t step, SampleType t,
                  float level) {
    matte(colour, alpha, count, step, t, level, true);
}

// Compares the bytes of each row's pixels and no more, so anything between rows is ignored. Being
// bytewise, it tells float 0.0 from -0.0.
bool same_pixels(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height() || !(a.format() == b.format())) return false;
    const std::size_t row = static_cast<std::size_t>(a.width()) * a.format().pixel_size();
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), row) != 0) return false;
    return true;
}

Raster convert(const Raster& raster, PixelFormat to, float matte) {
    Raster out(raster.width(), raster.height(), to);
    for (int y = 0; y < raster.height(); ++y)
        convert_pixels(raster.row(y), raster.format(), out.row(y), to, static_cast<std::size_t>(raster.width()), matte);
    return out;
}

ConvertedRowSource::ConvertedRowSource(RowSource& source, PixelFormat to, float matte)
    : source_(source), to_(to), matte_(matte) {
    // The converter changes model and sample type but keeps the source's alpha, so that
    // convert_pixels can still blend the matte when the target has none. The source is held by
    // reference and must outlive this object.
    const PixelFormat from = source.format();
    if (!can_convert(from, to))
        model_ = std::make_unique<const color::ModelConverter>(from, PixelFormat{to.model, from.alpha, to.type});
}

ConvertedRowSource::~ConvertedRowSource() = default;

void ConvertedRowSource::read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) {
    const PixelFormat from = source_.format();
    if (from == to_) {
        source_.read_rows(y, count, dst, dst_stride);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width());
    const std::size_t src_stride = w * from.pixel_size();
    // The format convert_pixels starts from: the converter's output if there is one, else the
    // source's own.
    const PixelFormat between = model_ ? model_->to() : from;
    if (model_) model_row_.resize(w * between.pixel_size());
    // Convert in bands so the buffer stays small whatever `count` is.
    const int band =
        static_cast<int>(std::max<std::size_t>(1, (std::size_t(1) << 20) / std::max<std::size_t>(src_stride, 1)));
    // Each band takes about 1 MiB and at least one row: at 4000 bytes a row that is 1048576 / 4000
    // = 262 rows. The last band is cut to what is left.
    for (int done = 0; done < count;) {
        int n = std::min(band, count - done);
        buffer_.resize(src_stride * static_cast<std::size_t>(n));
        source_.read_rows(y + done, n, buffer_.data(), src_stride);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* row = buffer_.data() + i * src_stride;
            if (model_) {
                model_->convert(row, model_row_.data(), w);
                row = model_row_.data();
            }
            convert_pixels(row, between, dst + static_cast<std::size_t>(done + i) * dst_stride, to_, w, matte_);
        }
        done += n;
    }
}

}  // namespace vemora::engine::imaging

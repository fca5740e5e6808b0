/*
 * Converts rectangles of a raster's pixels to and from packed 32-bit ARGB, 64-bit ARGB and 32-bit
 * CMYK integers. A call checks its rectangle and array, then picks a path by the raster's format:
 * samples that need no colour conversion go through row functions chosen once per call, 8-bit
 * RGB/CMYK pairs through an ICC transform, and other formats through a float converter row by row.
 * The transforms and converters are built on first use and kept in PixelColors, whose objects are
 * themselves shared per profile and guarded by mutexes. Large loads are split into row bands for
 * the workers, while the saves' own row loops run on the calling thread. Partial loads reuse the
 * 32-bit reader band by band and hand each band to a loader.
 */
#include "vemora/engine/imaging/pixel_access.hpp"

#include "drawing/text.hpp"
#include "imaging/samples.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/raw_data.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vemora::engine::imaging {

using drawing::detail::with_parameter;

// ------------------------------------------------------------- profiles

bool profile_describes(std::span<const std::uint8_t> icc, ColorModel model) {
    // An ICC header takes 128 bytes, so anything shorter, an empty profile included, describes no
    // model. The colour space signature is the four bytes at offset 16, padded with a space where
    // the name has three letters, which is why "RGB " and "Lab " are compared with the space.
    if (icc.size() < 128) return false;
    const char* space = reinterpret_cast<const char*>(icc.data()) + 16;
    switch (model) {
        case ColorModel::Gray:
            return std::memcmp(space, "GRAY", 4) == 0;
        case ColorModel::RGB:
            return std::memcmp(space, "RGB ", 4) == 0;
        case ColorModel::CMYK:
            return std::memcmp(space, "CMYK", 4) == 0;
        case ColorModel::Lab:
            return std::memcmp(space, "Lab ", 4) == 0;
    }
    return false;
}

namespace {

// Packs a format into one integer for the converter map: the model in the low byte, alpha in bit 8
// and the sample type from bit 16. The fields must not overlap, so the model's value has to stay
// below 256; otherwise two formats could share one converter.
std::uint32_t format_key(PixelFormat f) {
    return static_cast<std::uint32_t>(f.model) | (f.alpha ? 0x100u : 0u) | static_cast<std::uint32_t>(f.type) << 16;
}

// Same scheme as format_key. Each option that changes the converter built below needs its own bit
// here, or a call could be given a converter made for other settings.
std::uint32_t rendering_key(ColorRendering r) {
    return static_cast<std::uint32_t>(r.intent) | (r.black_point_compensation ? 0x100u : 0u) |
           (r.plain_cmyk ? 0x200u : 0u);
}

constexpr PixelFormat kRgba8 = PixelFormat::rgba8();
constexpr PixelFormat kRgba16 = PixelFormat::rgba16();
constexpr PixelFormat kCmyk8{ColorModel::CMYK, false, SampleType::UInt8};

}  // namespace

PixelColors::PixelColors(std::vector<std::uint8_t> icc_profile) : icc_profile_(std::move(icc_profile)) {}
PixelColors::~PixelColors() = default;

// A small most-recently-used list. A hit is taken out and pushed back at the end, so the front is
// the entry unused for longest, and a ninth distinct profile drops that one. Profiles are compared
// byte by byte. Dropping an entry only releases the list's reference: callers that still hold the
// pointer keep their object and its transforms.
std::shared_ptr<const PixelColors> PixelColors::for_profile(const std::vector<std::uint8_t>& icc_profile) {
    constexpr std::size_t kKept = 8;
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const PixelColors>> kept;  // most recent last
    std::lock_guard lock(mutex);
    auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& c) { return c->icc_profile() == icc_profile; });
    std::shared_ptr<const PixelColors> colors;
    if (found != kept.end()) {
        // The pointer is copied before the erase, since the erase destroys the list's own element.
        colors = *found;
        kept.erase(found);
    } else {
        colors = std::make_shared<const PixelColors>(icc_profile);
        if (kept.size() == kKept) kept.erase(kept.begin());
    }
    kept.push_back(colors);
    return colors;
}

// Looks up or builds the converter for this pair of formats and rendering. The lock is held during
// the build, so threads asking for the same pair at once build it only once. The returned
// reference outlives the lock: a converter, once set, is not replaced here, but it belongs to this
// object, which the caller must keep alive while using it.
const color::ModelConverter& PixelColors::converter(PixelFormat from, PixelFormat to, ColorRendering rendering) const {
    std::lock_guard lock(mutex_);
    Kept& slot = converters_[{format_key(from), format_key(to), rendering_key(rendering)}];
    // A kept refusal is tested first, so a pair that has failed with an engine error costs no
    // second attempt to build it.
    if (slot.refusal) {
        // Raised anew (of the same type and message), so that callers on
        // other threads never share one error object.
        try {
            std::rethrow_exception(slot.refusal);
        } catch (const Exception& e) {
            e.raise_with(e.message());
        }
    }
    if (!slot.converter) {
        // Chooses the profile of one side. The object's own profile serves only the side whose
        // model it describes; a CMYK side without one gets the default CMYK profile unless
        // plain_cmyk asks for none, and other sides stay empty. For a CMYK raster with an RGB
        // profile, the RGB side uses that profile and the CMYK side the default.
        auto side = [&](ColorModel m) -> std::vector<std::uint8_t> {
            if (profile_describes(icc_profile_, m)) return icc_profile_;
            if (m == ColorModel::CMYK && !rendering.plain_cmyk) {
                auto bytes = color::default_cmyk_profile();
                return {bytes.begin(), bytes.end()};
            }
            return {};
        };
        color::ModelProfiles profiles;
        profiles.source = side(from.model);
        profiles.target = side(to.model);
        profiles.intent = rendering.intent;
        profiles.black_point_compensation = rendering.black_point_compensation;
        try {
            slot.converter = std::make_unique<color::ModelConverter>(from, to, profiles);
        } catch (const Exception&) {
            // The profiles do not change, nor does their refusal: an engine
            // error (LittleCMS's, which says no more of why it made no
            // transform) is kept and raised again; a failure of another
            // kind (std::bad_alloc) may pass and is tried again.
            slot.refusal = std::current_exception();
            throw;
        }
    }
    return *slot.converter;
}

namespace {

// A profile as the stream the 8-bit transforms read; null for the side's
// default.
std::unique_ptr<Stream> profile_stream(const std::vector<std::uint8_t>& icc, ColorModel model) {
    if (!profile_describes(icc, model)) return nullptr;
    return std::make_unique<MemoryStream>(icc, false);
}

}  // namespace

// Built on the first call under the lock and kept for the life of this object, so later calls cost
// a lock and a pointer test. If building throws, the member stays unset and the next call tries
// again.
const color::IccTransform& PixelColors::rgb8_to_cmyk8() const {
    std::lock_guard lock(mutex_);
    if (!to_cmyk8_) {
        // A profile carries a single colour space signature, so at most one of these two streams
        // is non-null; the other side falls back to its default.
        auto rgb = profile_stream(icc_profile_, ColorModel::RGB), cmyk = profile_stream(icc_profile_, ColorModel::CMYK);
        to_cmyk8_ = color::IccTransform::rgb_to_cmyk(rgb.get(), cmyk.get());
    }
    return *to_cmyk8_;
}

// The reverse direction, kept in its own member; note that the arguments are swapped, with the
// CMYK side first.
const color::IccTransform& PixelColors::cmyk8_to_rgb8() const {
    std::lock_guard lock(mutex_);
    if (!to_rgb8_) {
        auto rgb = profile_stream(icc_profile_, ColorModel::RGB), cmyk = profile_stream(icc_profile_, ColorModel::CMYK);
        to_rgb8_ = color::IccTransform::cmyk_to_rgb(cmyk.get(), rgb.get());
    }
    return *to_rgb8_;
}

// --------------------------------------------------------------- checks

namespace {

std::string rect_text(const Rectangle& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

std::string size_text(const Raster& raster) {
    return std::to_string(raster.width()) + "x" + std::to_string(raster.height());
}

}  // namespace

// Accepts empty rectangles, also ones on the far edge: in an image 10 pixels wide, x = 10 with
// width 0 passes, while x = 8 with width 3 gives right = 11 and throws. The loads and saves rely
// on this check before they compute row addresses or sizes, since those steps do not look at the
// limits again.
void check_rectangle(const Raster& raster, const Rectangle& r, const char* parameter) {
    // 64-bit sums: x + width may overflow int32 for hostile values.
    const std::int64_t right = std::int64_t(r.x()) + r.width(), bottom = std::int64_t(r.y()) + r.height();
    if (r.width() < 0 || r.height() < 0 || r.x() < 0 || r.y() < 0 || right > raster.width() || bottom > raster.height())
        throw ArgumentOutOfRangeException(with_parameter(
            "The rectangle " + rect_text(r) + " does not lie within the image of " + size_text(raster) + " pixels.",
            parameter));
}

void check_point(const Raster& raster, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= raster.width())
        throw ArgumentOutOfRangeException(with_parameter(
            "x must be from 0 to " + std::to_string(raster.width() - 1) + "; got " + std::to_string(x) + ".", "x"));
    if (y < 0 || y >= raster.height())
        throw ArgumentOutOfRangeException(with_parameter(
            "y must be from 0 to " + std::to_string(raster.height() - 1) + "; got " + std::to_string(y) + ".", "y"));
}

void check_scan_line(const Raster& raster, std::int32_t index, const char* parameter) {
    if (index < 0 || index >= raster.height())
        throw ArgumentOutOfRangeException(with_parameter("The scan line index must be from 0 to " +
                                                             std::to_string(raster.height() - 1) + "; got " +
                                                             std::to_string(index) + ".",
                                                         parameter));
}

// INT32_MAX elements are still accepted; the first length refused is 2147483648.
void check_array_length(std::size_t length) {
    if (length > static_cast<std::size_t>(INT32_MAX))
        throw OutOfMemoryException("Array dimensions exceeded supported range: " + std::to_string(length) +
                                   " elements were asked for.");
}

// Widens both sides before multiplying, as 65536 x 65536 would overflow a 32-bit int. The sides
// must already be known not to be negative, because a negative one would turn into a huge count.
std::size_t pixel_count(const Rectangle& r) {
    return static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
}

// With at_least, surplus elements are accepted and the callers here ignore them; without it the
// count must match exactly. The message follows the same choice.
void check_count(std::size_t given, std::size_t needed, const char* parameter, bool at_least) {
    if (at_least ? given >= needed : given == needed) return;
    throw ArgumentException(with_parameter("The array holds " + std::to_string(given) + " elements; " +
                                               (at_least ? "at least " : "") + std::to_string(needed) + " are needed.",
                                           parameter));
}

// ------------------------------------------------------ sample helpers

namespace {

using detail::from8;
using detail::luma;
using detail::to16;
using detail::to8;

// One row of n pixels of a gray or RGB raster (C colour channels, alpha
// when A) into ARGB of 8 bits a component (32-bit integers) or 16 (64-bit).
// Chosen once per call, so the loop has no branches on the format.
template <class T, int C, bool A, class Out>
void gray_rgb_to_argb(const std::uint8_t* row, std::size_t n, Out* out) {
    constexpr bool wide = sizeof(Out) == 8;
    // Each component takes this many bits of the result, so the shifts below are 24, 16 and 8 for
    // 32-bit output and 48, 32 and 16 for 64-bit output. The work is done in the unsigned type U
    // so that alpha can be shifted into the top bit without signed overflow.
    constexpr int bits = wide ? 16 : 8;
    using U = std::make_unsigned_t<Out>;
    auto sample = [](T v) -> U { return wide ? U(to16(v)) : U(to8(v)); };
    const T* p = reinterpret_cast<const T*>(row);
    constexpr int S = C + (A ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i, p += S) {
        const U r = sample(p[0]);
        // Gray has one colour channel, which is repeated as red, green and blue.
        const U g = C == 3 ? sample(p[1]) : r;
        const U b = C == 3 ? sample(p[2]) : r;
        // Alpha, when present, follows the colour channels, at index C. Without it the pixel is
        // opaque: 255 in 8 bits, 65535 in 16. An 8-bit RGB pixel 0x12, 0x34, 0x56 thus becomes
        // 0xFF123456.
        const U a = A ? sample(p[C]) : U((1u << bits) - 1);
        out[i] = static_cast<Out>(a << (3 * bits) | r << (2 * bits) | g << bits | b);
    }
}

template <class T, int C, bool A>
void gray_rgb_to_argb32(const std::uint8_t* row, std::size_t n, std::int32_t* out) {
    gray_rgb_to_argb<T, C, A>(row, n, out);
}
template <class T, int C, bool A>
void gray_rgb_to_argb64(const std::uint8_t* row, std::size_t n, std::int64_t* out) {
    gray_rgb_to_argb<T, C, A>(row, n, out);
}

// The inverse for 32-bit input. Colours written to a gray raster are reduced to one value by luma,
// so their hue is lost, and the alpha of the pixel is dropped when the raster has no alpha
// channel.
template <class T, int C, bool A>
void argb32_to_gray_rgb(const std::int32_t* in, std::size_t n, std::uint8_t* row) {
    T* p = reinterpret_cast<T*>(row);
    constexpr int S = C + (A ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i, p += S) {
        // Taken as unsigned so that v >> 24 gives alpha as 0 to 255; a signed shift would smear
        // the sign bit of opaque pixels.
        const auto v = static_cast<std::uint32_t>(in[i]);
        const std::uint32_t r = (v >> 16) & 0xFFu, g = (v >> 8) & 0xFFu, b = v & 0xFFu;
        if constexpr (C == 3) {
            p[0] = from8<T>(r);
            p[1] = from8<T>(g);
            p[2] = from8<T>(b);
        } else {
            p[0] = from8<T>(luma(r, g, b));
        }
        if constexpr (A) p[C] = from8<T>(v >> 24);
    }
}

using ToArgb32 = void (*)(const std::uint8_t*, std::size_t, std::int32_t*);
using ToArgb64 = void (*)(const std::uint8_t*, std::size_t, std::int64_t*);
using FromArgb32 = void (*)(const std::int32_t*, std::size_t, std::uint8_t*);

// The row function of a gray or RGB format, picked from the instances of F.
template <template <class, int, bool> class F>
auto pick(PixelFormat f) {
    const bool rgb = f.model == ColorModel::RGB;
    switch (f.type) {
        case SampleType::UInt8:
            return rgb ? (f.alpha ? F<std::uint8_t, 3, true>::fn : F<std::uint8_t, 3, false>::fn)
                       : (f.alpha ? F<std::uint8_t, 1, true>::fn : F<std::uint8_t, 1, false>::fn);
        case SampleType::UInt16:
            return rgb ? (f.alpha ? F<std::uint16_t, 3, true>::fn : F<std::uint16_t, 3, false>::fn)
                       : (f.alpha ? F<std::uint16_t, 1, true>::fn : F<std::uint16_t, 1, false>::fn);
        case SampleType::Float32:
            break;
    }
    return rgb ? (f.alpha ? F<float, 3, true>::fn : F<float, 3, false>::fn)
               : (f.alpha ? F<float, 1, true>::fn : F<float, 1, false>::fn);
}

// These three wrappers exist because a template can take a class template as its argument but not
// a function template; each one exposes a row function as a constant that pick can name.
template <class T, int C, bool A>
struct ToArgb32Of {
    static constexpr ToArgb32 fn = &gray_rgb_to_argb32<T, C, A>;
};
template <class T, int C, bool A>
struct ToArgb64Of {
    static constexpr ToArgb64 fn = &gray_rgb_to_argb64<T, C, A>;
};
template <class T, int C, bool A>
struct FromArgb32Of {
    static constexpr FromArgb32 fn = &argb32_to_gray_rgb<T, C, A>;
};

// Gray and RGB samples are repacked as they stand, with only a change of depth, so for them the
// ARGB functions do not consult the profile in PixelColors. CMYK and Lab need a real colour
// conversion.
bool direct(PixelFormat f) {
    return f.model == ColorModel::Gray || f.model == ColorModel::RGB;
}

// The offset is in bytes, hence the pixel size. There is no bounds check, so the point must come
// from a checked rectangle.
const std::uint8_t* pixel_at(const Raster& raster, int x, int y) {
    return raster.row(y) + static_cast<std::size_t>(x) * raster.format().pixel_size();
}
std::uint8_t* pixel_at(Raster& raster, int x, int y) {
    return raster.row(y) + static_cast<std::size_t>(x) * raster.format().pixel_size();
}

void rgba8_to_argb32(const std::uint8_t* p, std::size_t n, std::int32_t* out) {
    gray_rgb_to_argb32<std::uint8_t, 3, true>(p, n, out);
}

}  // namespace

namespace {

// Rectangles at least this large are converted by the workers, in bands
// of rows.
constexpr std::size_t kParallelPixels = std::size_t(1) << 18;
// The size aimed at for one task, a quarter of the threshold above, so a rectangle that goes to
// the workers is normally split into several tasks.
constexpr std::size_t kTaskPixels = std::size_t(1) << 16;

// Calls body(y0, y1) over bands of the rectangle's rows (relative to its
// top), on the workers when the rectangle is large.
template <class Body>
void by_rows(const Rectangle& r, Body&& body) {
    const std::size_t pixels = pixel_count(r);
    if (pixels < kParallelPixels) {
        body(0, r.height());
        return;
    }
    // The width cannot be zero here, as the pixel count has reached the threshold. Rows wider than
    // kTaskPixels still get one row per task. For 1000 x 1000 pixels, 65536 / 1000 gives 65 rows
    // and (1000 + 64) / 65 gives 16 tasks; the last starts at row 975 and is cut off at 1000.
    const int rows = static_cast<int>(std::max<std::size_t>(1, kTaskPixels / static_cast<std::size_t>(r.width())));
    const std::size_t tasks = (static_cast<std::size_t>(r.height()) + rows - 1) / static_cast<std::size_t>(rows);
    parallel_for(tasks, [&](std::size_t i) {
        const int y0 = static_cast<int>(i) * rows;
        body(y0, std::min(r.height(), y0 + rows));
    });
}

// A new vector of n elements. A large one asks for huge pages before its
// memory is first touched: the faults of fresh 4 KiB pages cost several
// times the conversion that fills them.
template <class T>
std::vector<T> output_vector(std::size_t n) {
    std::vector<T> v;
    // Reserving allocates without writing to the elements, which leaves room for the advice below;
    // the later resize stays within this capacity, so the memory that was advised is the memory
    // that gets used.
    v.reserve(n);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kPage = 4096;
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= (std::size_t(4) << 20)) {
        const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
        // The start is rounded up and the end down to whole pages, so the advice covers no page
        // shared with other allocations. A start of 0x1010 gives a first page of 0x2000.
        const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1), end = (begin + bytes) & ~(kPage - 1);
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // a hint only
    }
#endif
    // Sets the elements to zero and so touches the pages for the first time; this must come after
    // madvise for the hint to be of use.
    v.resize(n);
    return v;
}

}  // namespace

namespace {

// 8-bit CMYK rasters and 8-bit RGB targets go through the 8-bit transforms;
// every other pair through the float converters.
bool cmyk8(PixelFormat f) {
    return f.model == ColorModel::CMYK && f.type == SampleType::UInt8;
}
bool rgb8(PixelFormat f) {
    return f.model == ColorModel::RGB && f.type == SampleType::UInt8;
}

// Interleaved pixels of `stride` bytes to packed runs of `keep` bytes and
// back (dropping or restoring the alpha byte that follows them).
void gather(const std::uint8_t* src, std::size_t n, int stride, int keep, std::uint8_t* dst) {
    for (std::size_t i = 0; i < n; ++i, src += stride, dst += keep)
        std::memcpy(dst, src, static_cast<std::size_t>(keep));
}

// One row of an 8-bit CMYK raster as ARGB.
void cmyk8_row_to_argb32(const color::IccTransform& t, const std::uint8_t* row, std::size_t n, bool alpha,
                         std::vector<std::uint8_t>& tmp, std::int32_t* out) {
    // One buffer serves both sides: 4 bytes a pixel of CMYK, then 3 of RGB. For 10 pixels that is
    // 70 bytes with the RGB part at 40. The caller passes the same vector for each row of a band,
    // so it is allocated once.
    tmp.resize(n * 7);
    std::uint8_t *cmyk = tmp.data(), *rgb = tmp.data() + n * 4;
    gather(row, n, alpha ? 5 : 4, 4, cmyk);
    t.apply(cmyk, rgb, n);
    for (std::size_t i = 0; i < n; ++i) {
        // Alpha comes from the raster row, as gather has left it out of the packed CMYK and the
        // transform knows only colours.
        const std::uint32_t a = alpha ? row[i * 5 + 4] : 255u;
        out[i] = static_cast<std::int32_t>(a << 24 | std::uint32_t(rgb[3 * i]) << 16 |
                                           std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2]);
    }
}

// One row of ARGB into an 8-bit CMYK raster.
void argb32_to_cmyk8_row(const color::IccTransform& t, const std::int32_t* in, std::size_t n, bool alpha,
                         std::vector<std::uint8_t>& tmp, std::uint8_t* row) {
    // Laid out the other way round: 3 bytes a pixel of RGB first, then 4 of CMYK, so for 10 pixels
    // the CMYK part starts at 30.
    tmp.resize(n * 7);
    std::uint8_t *rgb = tmp.data(), *cmyk = tmp.data() + n * 3;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint32_t>(in[i]);
        rgb[3 * i] = static_cast<std::uint8_t>(v >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(v);
    }
    t.apply(rgb, cmyk, n);
    const int stride = alpha ? 5 : 4;
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(row + i * static_cast<std::size_t>(stride), cmyk + 4 * i, 4);
        // Alpha bypasses the transform and is copied from the ARGB pixel; a raster without alpha
        // drops it.
        if (alpha) row[i * 5 + 4] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(in[i]) >> 24);
    }
}

}  // namespace

// ------------------------------------------------------------ 32-bit ARGB

void read_argb32(const Raster& raster, const Rectangle& r, const PixelColors& colors, std::int32_t* out) {
    const PixelFormat f = raster.format();
    const auto w = static_cast<std::size_t>(r.width());
    if (direct(f)) {
        const ToArgb32 row_fn = pick<ToArgb32Of>(f);
        by_rows(r, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) row_fn(pixel_at(raster, r.x(), r.y() + y), w, out + y * w);
        });
        return;
    }
    if (cmyk8(f)) {
        // The transform is fetched before the rows are shared out, so the lock, the building and
        // any error from it stay on the calling thread and the workers share only a const
        // reference.
        const auto& t = colors.cmyk8_to_rgb8();
        by_rows(r, [&](int y0, int y1) {
            std::vector<std::uint8_t> tmp;
            for (int y = y0; y < y1; ++y)
                cmyk8_row_to_argb32(t, pixel_at(raster, r.x(), r.y() + y), w, f.alpha, tmp, out + y * w);
        });
        return;
    }
    // Reached by Lab rasters and by CMYK ones of 16-bit or float samples. Each row is converted to
    // 8-bit RGBA in a buffer owned by the band and then packed.
    const color::ModelConverter& to_rgb = colors.converter(f, kRgba8);
    by_rows(r, [&](int y0, int y1) {
        std::vector<std::uint8_t> rgba(w * 4);
        for (int y = y0; y < y1; ++y) {
            to_rgb.convert(pixel_at(raster, r.x(), r.y() + y), rgba.data(), w);
            rgba8_to_argb32(rgba.data(), w, out + y * w);
        }
    });
}

std::vector<std::int32_t> load_argb32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors) {
    // Checked before the allocation, as pixel_count needs sides that are not negative.
    check_rectangle(raster, rectangle);
    std::vector<std::int32_t> out = output_vector<std::int32_t>(pixel_count(rectangle));
    read_argb32(raster, rectangle, colors, out.data());
    return out;
}

// Rows are read from the array without gaps, row y starting at y * w; elements past the rectangle
// are ignored. The checks precede any write, so a refused call leaves the raster unchanged.
void save_argb32(Raster& raster, const Rectangle& r, std::span<const std::int32_t> pixels, const PixelColors& colors) {
    check_rectangle(raster, r);
    check_count(pixels.size(), pixel_count(r), "pixels", true);
    const PixelFormat f = raster.format();
    const auto w = static_cast<std::size_t>(r.width());
    if (direct(f)) {
        const FromArgb32 row_fn = pick<FromArgb32Of>(f);
        for (int y = 0; y < r.height(); ++y) row_fn(pixels.data() + y * w, w, pixel_at(raster, r.x(), r.y() + y));
        return;
    }
    if (cmyk8(f)) {
        const auto& t = colors.rgb8_to_cmyk8();
        std::vector<std::uint8_t> tmp;
        for (int y = 0; y < r.height(); ++y)
            argb32_to_cmyk8_row(t, pixels.data() + y * w, w, f.alpha, tmp, pixel_at(raster, r.x(), r.y() + y));
        return;
    }
    const color::ModelConverter& from_rgb = colors.converter(kRgba8, f);
    std::vector<std::uint8_t> rgba(w * 4);
    for (int y = 0; y < r.height(); ++y) {
        // Unpacks the ARGB integers into the R, G, B, A byte order that the converter was asked
        // for with kRgba8; the 8-bit RGB row function with alpha does just this.
        argb32_to_gray_rgb<std::uint8_t, 3, true>(pixels.data() + y * w, w, rgba.data());
        from_rgb.convert(rgba.data(), pixel_at(raster, r.x(), r.y() + y), w);
    }
}

std::int32_t get_argb32(const Raster& raster, std::int32_t x, std::int32_t y, const PixelColors& colors) {
    check_point(raster, x, y);
    std::int32_t v = 0;
    // Reads straight into a local, without the vector that load_argb32 would allocate for one
    // pixel. The point has been checked, so the 1 x 1 rectangle lies within the raster.
    read_argb32(raster, Rectangle(x, y, 1, 1), colors, &v);
    return v;
}

void set_argb32(Raster& raster, std::int32_t x, std::int32_t y, std::int32_t argb, const PixelColors& colors) {
    check_point(raster, x, y);
    save_argb32(raster, Rectangle(x, y, 1, 1), std::span<const std::int32_t>(&argb, 1), colors);
}

std::vector<std::int32_t> read_argb32_scan_line(const Raster& raster, std::int32_t index, const PixelColors& colors) {
    check_scan_line(raster, index);
    return load_argb32(raster, Rectangle(0, index, raster.width(), 1), colors);
}

void write_argb32_scan_line(Raster& raster, std::int32_t index, std::span<const std::int32_t> pixels,
                            const PixelColors& colors) {
    check_scan_line(raster, index);
    check_count(pixels.size(), static_cast<std::size_t>(raster.width()), "pixels");
    save_argb32(raster, Rectangle(0, index, raster.width(), 1), pixels, colors);
}

// ------------------------------------------------------------ 64-bit ARGB

std::vector<std::int64_t> load_argb64(const Raster& raster, const Rectangle& r, const PixelColors& colors) {
    check_rectangle(raster, r);
    const PixelFormat f = raster.format();
    const auto w = static_cast<std::size_t>(r.width());
    std::vector<std::int64_t> out = output_vector<std::int64_t>(pixel_count(r));
    if (direct(f)) {
        const ToArgb64 row_fn = pick<ToArgb64Of>(f);
        by_rows(r, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) row_fn(pixel_at(raster, r.x(), r.y() + y), w, out.data() + y * w);
        });
        return out;
    }
    // 8-bit CMYK also comes this way, unlike in read_argb32, because the 8-bit transform could not
    // fill 16 bits a channel.
    const color::ModelConverter& to_rgb = colors.converter(f, kRgba16);
    by_rows(r, [&](int y0, int y1) {
        // Four 16-bit components a pixel, 8 bytes in all, which the row function below reads back
        // as uint16_t.
        std::vector<std::uint8_t> rgba(w * 8);
        for (int y = y0; y < y1; ++y) {
            to_rgb.convert(pixel_at(raster, r.x(), r.y() + y), rgba.data(), w);
            gray_rgb_to_argb64<std::uint16_t, 3, true>(rgba.data(), w, out.data() + y * w);
        }
    });
    return out;
}

void save_argb64(Raster& raster, const Rectangle& r, std::span<const std::int64_t> pixels, const PixelColors& colors) {
    check_rectangle(raster, r);
    check_count(pixels.size(), pixel_count(r), "pixels", true);
    // A 64-bit ARGB pixel is the raw Rgba 64 bpp pixel (blue in the lowest
    // 16 bits), so the raw writer keeps all 16 bits of every channel.
    std::vector<std::uint8_t> bytes(pixel_count(r) * 8);
    for (std::size_t i = 0; i < bytes.size() / 8; ++i) {
        const auto v = static_cast<std::uint64_t>(pixels[i]);
        // Writes the lowest byte first whatever the byte order of the machine: 0xFFFF123456789ABC
        // becomes BC 9A 78 56 34 12 FF FF, that is blue, green, red, alpha. The loop runs over the
        // rectangle's pixels, so surplus input is left out.
        for (int k = 0; k < 8; ++k) bytes[8 * i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    RawDataSettings settings;
    settings.pixel_data_format = drawing::PixelDataFormat::rgba_64_bpp();
    save_raw(raster, bytes, 0, r, settings, colors);
}

// ------------------------------------------------------------ packed CMYK

namespace {

// Packs the four channels with the first in the top byte: samples 0x10, 0x20, 0x30, 0x40 give
// 0x10203040. There is no room for alpha, so a fifth channel is only stepped over.
template <class T, bool A>
void cmyk_to_cmyk32(const std::uint8_t* row, std::size_t n, std::int32_t* out) {
    const T* p = reinterpret_cast<const T*>(row);
    constexpr int S = A ? 5 : 4;
    for (std::size_t i = 0; i < n; ++i, p += S)
        out[i] = static_cast<std::int32_t>(to8(p[0]) << 24 | to8(p[1]) << 16 | to8(p[2]) << 8 | to8(p[3]));
}

template <class T, bool A>
void cmyk32_to_cmyk(const std::int32_t* in, std::size_t n, std::uint8_t* row) {
    T* p = reinterpret_cast<T*>(row);
    constexpr int S = A ? 5 : 4;
    for (std::size_t i = 0; i < n; ++i, p += S) {
        const auto v = static_cast<std::uint32_t>(in[i]);
        // The shift runs 24, 16, 8, 0 for channels 0 to 3, undoing the packing above.
        for (int c = 0; c < 4; ++c) p[c] = from8<T>((v >> (24 - 8 * c)) & 0xFFu);
        if constexpr (A) p[4] = from8<T>(255u);  // colours from CMYK are opaque
    }
}

// Turns the run-time alpha flag into the template argument and passes both directions to the
// callback, so cmyk_row_fns has to switch on the sample type only once.
template <class T>
void cmyk_rows(PixelFormat f, auto&& with) {
    if (f.alpha)
        with(&cmyk_to_cmyk32<T, true>, &cmyk32_to_cmyk<T, true>);
    else
        with(&cmyk_to_cmyk32<T, false>, &cmyk32_to_cmyk<T, false>);
}

// The direct row functions of a CMYK raster.
std::pair<ToArgb32, FromArgb32> cmyk_row_fns(PixelFormat f) {
    // Starts as two null pointers, so a sample type added to the enum needs a case below before
    // its rows can be read or written.
    std::pair<ToArgb32, FromArgb32> fns{};
    auto take = [&](ToArgb32 to, FromArgb32 from) { fns = {to, from}; };
    switch (f.type) {
        case SampleType::UInt8:
            cmyk_rows<std::uint8_t>(f, take);
            break;
        case SampleType::UInt16:
            cmyk_rows<std::uint16_t>(f, take);
            break;
        case SampleType::Float32:
            cmyk_rows<float>(f, take);
            break;
    }
    return fns;
}

}  // namespace

std::vector<std::int32_t> load_cmyk32(const Raster& raster, const Rectangle& r, const PixelColors& colors) {
    check_rectangle(raster, r);
    const PixelFormat f = raster.format();
    const auto w = static_cast<std::size_t>(r.width());
    std::vector<std::int32_t> out = output_vector<std::int32_t>(pixel_count(r));
    // CMYK rasters give their own ink values, changed in depth only; no profile is involved and
    // the rendering plays no part.
    if (f.model == ColorModel::CMYK) {
        const ToArgb32 row_fn = cmyk_row_fns(f).first;
        by_rows(r, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) row_fn(pixel_at(raster, r.x(), r.y() + y), w, out.data() + y * w);
        });
        return out;
    }
    if (rgb8(f)) {
        const auto& t = colors.rgb8_to_cmyk8();
        by_rows(r, [&](int y0, int y1) {
            // RGB in the first w * 3 bytes and the transform's CMYK in the w * 4 after them. The
            // vector is made inside the band's body, since bands may run at the same time.
            std::vector<std::uint8_t> tmp(w * 7);
            for (int y = y0; y < y1; ++y) {
                gather(pixel_at(raster, r.x(), r.y() + y), w, f.alpha ? 4 : 3, 3, tmp.data());
                t.apply(tmp.data(), tmp.data() + w * 3, w);
                cmyk_to_cmyk32<std::uint8_t, false>(tmp.data() + w * 3, w, out.data() + y * w);
            }
        });
        return out;
    }
    // Serves gray, Lab and RGB of more than 8 bits. The target kCmyk8 has no alpha, which is why
    // the rows are packed with a stride of 4.
    const color::ModelConverter& to_cmyk = colors.converter(f, kCmyk8);
    by_rows(r, [&](int y0, int y1) {
        std::vector<std::uint8_t> cmyk(w * 4);
        for (int y = y0; y < y1; ++y) {
            to_cmyk.convert(pixel_at(raster, r.x(), r.y() + y), cmyk.data(), w);
            cmyk_to_cmyk32<std::uint8_t, false>(cmyk.data(), w, out.data() + y * w);
        }
    });
    return out;
}

void save_cmyk32(Raster& raster, const Rectangle& r, std::span<const std::int32_t> pixels, const PixelColors& colors) {
    check_rectangle(raster, r);
    check_count(pixels.size(), pixel_count(r), "pixels", true);
    const PixelFormat f = raster.format();
    const auto w = static_cast<std::size_t>(r.width());
    if (f.model == ColorModel::CMYK) {
        const FromArgb32 row_fn = cmyk_row_fns(f).second;
        for (int y = 0; y < r.height(); ++y) row_fn(pixels.data() + y * w, w, pixel_at(raster, r.x(), r.y() + y));
        return;
    }
    if (rgb8(f)) {
        const auto& t = colors.cmyk8_to_rgb8();
        // Here the CMYK comes first, in w * 4 bytes, followed by the RGB result, which is copied
        // into the raster row with a stride that leaves the alpha byte free.
        std::vector<std::uint8_t> tmp(w * 7);
        for (int y = 0; y < r.height(); ++y) {
            cmyk32_to_cmyk<std::uint8_t, false>(pixels.data() + y * w, w, tmp.data());
            t.apply(tmp.data(), tmp.data() + w * 4, w);
            std::uint8_t* row = pixel_at(raster, r.x(), r.y() + y);
            const int stride = f.alpha ? 4 : 3;
            for (std::size_t i = 0; i < w; ++i) {
                std::memcpy(row + i * static_cast<std::size_t>(stride), tmp.data() + w * 4 + 3 * i, 3);
                if (f.alpha) row[i * 4 + 3] = 255;  // colours from CMYK are opaque
            }
        }
        return;
    }
    const color::ModelConverter& from_cmyk = colors.converter(kCmyk8, f);
    std::vector<std::uint8_t> cmyk(w * 4);
    for (int y = 0; y < r.height(); ++y) {
        cmyk32_to_cmyk<std::uint8_t, false>(pixels.data() + y * w, w, cmyk.data());
        from_cmyk.convert(cmyk.data(), pixel_at(raster, r.x(), r.y() + y), w);
    }
}

// ---------------------------------------------------------- partial loads

Argb32PixelCollector::Argb32PixelCollector(const Rectangle& bounds) : bounds_(bounds) {
    if (bounds.width() < 0 || bounds.height() < 0)
        throw ArgumentOutOfRangeException(
            with_parameter("The bounds " + rect_text(bounds) + " are negative.", "bounds"));
    check_image_size(bounds.width(), bounds.height(), "bounds");
    pixels_.assign(pixel_count(bounds), 0);
}

// Places one part into the buffer. Parts use the same coordinates as the bounds and may arrive in
// any order; where they overlap, the later one wins. The checks come before the copy, so a refused
// part changes neither the pixels nor the count. The two points are not used.
void Argb32PixelCollector::process(const Rectangle& part, std::span<const std::int32_t> pixels, const Point&,
                                   const Point&) {
    const std::int64_t right = std::int64_t(part.x()) + part.width(), bottom = std::int64_t(part.y()) + part.height();
    if (part.width() < 0 || part.height() < 0 || part.x() < bounds_.x() || part.y() < bounds_.y() ||
        right > std::int64_t(bounds_.x()) + bounds_.width() || bottom > std::int64_t(bounds_.y()) + bounds_.height())
        throw ArgumentOutOfRangeException(with_parameter(
            "The part " + rect_text(part) + " does not lie within the bounds " + rect_text(bounds_) + ".", "part"));
    check_count(pixels.size(), pixel_count(part), "pixels", true);
    const auto w = static_cast<std::size_t>(part.width());
    for (int y = 0; y < part.height(); ++y) {
        // Moves the part's position to the buffer's origin. With bounds at (10, 20) and 100 wide,
        // a part at (15, 22) starts at 2 * 100 + 5 = 205.
        const std::size_t at = static_cast<std::size_t>(part.y() - bounds_.y() + y) * bounds_.width() +
                               static_cast<std::size_t>(part.x() - bounds_.x());
        std::copy_n(pixels.data() + y * w, w, pixels_.data() + at);
    }
    ++parts_;
}

// Cuts a rectangle into full-width bands from top to bottom, without gaps or overlap. An empty or
// negative rectangle gives no bands.
std::vector<Rectangle> bands_of(const Rectangle& r, std::size_t band_pixels) {
    std::vector<Rectangle> bands;
    if (r.width() <= 0 || r.height() <= 0) return bands;
    // At least one row, even if a row alone exceeds band_pixels, so the loop below always
    // advances. The early return ensures a height of at least 1, which clamp needs for its limits
    // to be in order. With a width of 1000, a height of 250 and band_pixels of 100000, the bands
    // have 100, 100 and 50 rows.
    const int rows = static_cast<int>(std::clamp<std::size_t>(band_pixels / static_cast<std::size_t>(r.width()), 1,
                                                              static_cast<std::size_t>(r.height())));
    for (int y = 0; y < r.height(); y += rows)
        bands.emplace_back(r.x(), r.y() + y, r.width(), std::min(rows, r.height() - y));
    return bands;
}

namespace {

void require_loader(const void* loader, const char* parameter) {
    if (!loader) drawing::detail::throw_argument_null(parameter);
}

// The corner just past the last pixel: a rectangle at (2, 3) of 4 x 5 ends at (6, 8).
Point end_of(const Rectangle& r) {
    return {r.x() + r.width(), r.y() + r.height()};
}

}  // namespace

// Holds only one band of converted pixels at a time. The loader is called on this thread, top band
// first, even if the rows of a band were converted by the workers. An empty rectangle leads to no
// call, and an exception from the loader ends the load with the remaining bands unread.
void load_partial_argb32(const Raster& raster, const Rectangle& rectangle, const PixelColors& colors,
                         PartialArgb32PixelLoader* loader) {
    check_rectangle(raster, rectangle);
    require_loader(loader, "partialPixelLoader");
    std::vector<std::int32_t> buffer;
    for (const Rectangle& band : bands_of(rectangle)) {
        // The buffer is reused and overwritten by the next band, so the span is valid only during
        // the call to process; a loader that wants the pixels later must copy them, as
        // Argb32PixelCollector does.
        buffer.resize(pixel_count(band));
        read_argb32(raster, band, colors, buffer.data());
        loader->process(band, buffer, band.location(), end_of(band));
    }
}

namespace {

// There is no raster to compare with, so the position is free and only the size is checked. The
// sign test comes first to give negative sides their own message.
void check_default_rectangle(const Rectangle& rectangle) {
    if (rectangle.width() < 0 || rectangle.height() < 0)
        throw ArgumentOutOfRangeException(
            with_parameter("The rectangle " + rect_text(rectangle) + " is negative.", "rectangle"));
    check_image_size(rectangle.width(), rectangle.height(), "rectangle");
}

}  // namespace

std::vector<std::int32_t> default_argb32(const Rectangle& rectangle) {
    check_default_rectangle(rectangle);
    return std::vector<std::int32_t>(pixel_count(rectangle), 0);
}

// Delivers the same zero pixels as default_argb32, but in bands, so memory use depends on the band
// and not on the rectangle. The bands, their order and the points match those of
// load_partial_argb32, so a loader sees the same sequence of calls for the same rectangle.
void load_default_argb32(const Rectangle& rectangle, PartialArgb32PixelLoader* loader) {
    check_default_rectangle(rectangle);
    require_loader(loader, "partialPixelLoader");
    std::vector<std::int32_t> buffer;
    for (const Rectangle& band : bands_of(rectangle)) {
        buffer.assign(pixel_count(band), 0);
        loader->process(band, buffer, band.location(), end_of(band));
    }
}

}  // namespace vemora::engine::imaging

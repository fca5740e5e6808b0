// CmykColor, CmykColorHelper and the CMYK members of Color: every
// conversion goes through convert() below, plain or through a transform.
#include "vemora/engine/drawing/cmyk_color.hpp"

#include "drawing/hash.hpp"
#include "drawing/text.hpp"
#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::engine::drawing {

using color::IccTransform;

namespace {

enum class Direction { ToCmyk, ToArgb };

// ARGB values to packed CMYK, or packed CMYK to opaque ARGB.
std::vector<std::uint32_t> convert(const std::vector<std::uint32_t>& in, Direction direction, const IccTransform* icc) {
    // The output has one value for each input, in the same order, so an empty input gives an empty
    // result and a single value can be read back as element 0.
    std::vector<std::uint32_t> out(in.size());
    bool to_cmyk = direction == Direction::ToCmyk;
    // A null transform selects the plain formulas. The alpha of an ARGB input is not passed on in
    // either branch.
    if (!icc) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            std::uint32_t v = in[i];
            out[i] = to_cmyk ? color::plain_rgb_to_cmyk(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF)
                             : color::plain_cmyk_to_argb(v);
        }
        return out;
    }
    // Samples in byte order: R, G, B for RGB and C, M, Y, K for CMYK.
    std::size_t from = to_cmyk ? 3 : 4, to = to_cmyk ? 4 : 3;
    // The transform works on tightly packed 8-bit samples, so three pixels going to CMYK take 9
    // source bytes and 12 destination bytes.
    std::vector<std::uint8_t> src(in.size() * from), dst(in.size() * to);
    // The first channel sits in the highest byte used. For RGB the shifts are 16, 8 and 0, which
    // skips alpha; for CMYK they are 24, 16, 8 and 0.
    for (std::size_t i = 0; i < in.size(); ++i)
        for (std::size_t c = 0; c < from; ++c)
            src[i * from + c] = static_cast<std::uint8_t>(in[i] >> (8 * (from - 1 - c)));
    // The last argument counts pixels, not bytes.
    icc->apply(src.data(), dst.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // RGB fills only the low 24 bits, so alpha is preset to opaque: samples 0x10, 0x20, 0x30
        // become 0xFF102030. CMYK fills all 32 bits and has to start from zero.
        std::uint32_t v = to_cmyk ? 0 : 0xFF000000u;
        for (std::size_t c = 0; c < to; ++c) v |= std::uint32_t(dst[i * to + c]) << (8 * (to - 1 - c));
        out[i] = v;
    }
    return out;
}

// The source profile comes first in both helpers, so the two streams swap places between this one
// and to_rgb_profiles(). Both have the same type, and the compiler would not notice a mix-up.
std::shared_ptr<const IccTransform> to_cmyk_profiles(Stream* rgb, Stream* cmyk) {
    return IccTransform::rgb_to_cmyk(rgb, cmyk);
}
std::shared_ptr<const IccTransform> to_rgb_profiles(Stream* cmyk, Stream* rgb) {
    return IccTransform::cmyk_to_rgb(cmyk, rgb);
}

// These overloads give values_of() and one() a common way to reach the 32 bits of an element. They
// must stay above those templates: for a plain integer there is no argument-dependent lookup that
// would find a later one.
std::uint32_t value_of(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
std::uint32_t value_of(const Color& c) {
    return static_cast<std::uint32_t>(c.to_argb());
}
std::uint32_t value_of(const CmykColor& c) {
    return static_cast<std::uint32_t>(c.to_value());
}

// A null array is an error reported under the caller's parameter name, while an empty array is
// valid and gives no values.
template <class T>
std::vector<std::uint32_t> values_of(ArrayArg<T> array, std::string_view parameter) {
    if (!array) detail::throw_argument_null(parameter);
    std::vector<std::uint32_t> out;
    out.reserve(array->size());
    for (const T& v : *array) out.push_back(value_of(v));
    return out;
}

// Wraps a single value so that it takes the same route through convert() as an array does.
template <class T>
std::vector<std::uint32_t> one(const T& v) {
    return {value_of(v)};
}

std::vector<Color> as_colors(const std::vector<std::uint32_t>& argb) {
    std::vector<Color> out;
    out.reserve(argb.size());
    for (std::uint32_t v : argb) out.push_back(Color::from_argb(static_cast<std::int32_t>(v)));
    return out;
}

// The bits are kept and only read as signed, so any value with its top bit set turns negative:
// 0xFF000000 becomes -16777216.
std::vector<std::int32_t> as_ints(const std::vector<std::uint32_t>& values) {
    return {values.begin(), values.end()};
}

// Puts cyan in the top byte and black in the lowest, so 255, 0, 128, 16 gives 0xFF008010. Each
// component is checked first, as one wider than eight bits would spill into its neighbours. The
// shifts are done unsigned because cyan reaches the sign bit.
std::int32_t packed(std::int32_t c, std::int32_t m, std::int32_t y, std::int32_t k) {
    detail::check_byte(c, "cyan");
    detail::check_byte(m, "magenta");
    detail::check_byte(y, "yellow");
    detail::check_byte(k, "black");
    return static_cast<std::int32_t>(std::uint32_t(c) << 24 | std::uint32_t(m) << 16 | std::uint32_t(y) << 8 |
                                     std::uint32_t(k));
}

// The ARGB values of [start_index, start_index + length), as CMYK bytes.
std::vector<std::uint8_t> cmyk_bytes(ArrayArg<std::int32_t> pixels, std::int32_t start_index, std::int32_t length,
                                     const IccTransform* icc) {
    // The checks run from null to negative values to the range, and each relies on the ones before
    // it.
    if (!pixels) detail::throw_argument_null("argbPixels");
    if (start_index < 0)
        throw ArgumentOutOfRangeException(detail::with_parameter("Non-negative number required.", "startIndex"));
    if (length < 0)
        throw ArgumentOutOfRangeException(detail::with_parameter("Non-negative number required.", "length"));
    // Both numbers are known to be non-negative here, so the casts keep their value and the sum
    // cannot wrap. With 10 pixels, start 8 and length 3 fail because 11 exceeds 10, while start 10
    // and length 0 pass and give no bytes.
    if (static_cast<std::size_t>(start_index) + static_cast<std::size_t>(length) > pixels->size())
        throw ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the number of elements "
            "from index to the end of the source collection.");
    auto range = pixels->subspan(static_cast<std::size_t>(start_index), static_cast<std::size_t>(length));
    auto cmyk = convert(values_of<std::int32_t>(range, "argbPixels"), Direction::ToCmyk, icc);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(cmyk.size() * 4);
    // Shifting from the top byte down writes C, M, Y, K for each pixel whatever the byte order of
    // the machine.
    for (std::uint32_t v : cmyk)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    return bytes;
}

}  // namespace

// CmykColor

CmykColor CmykColor::from_params(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow, std::int32_t black) {
    // Shares packed() with CmykColorHelper::from_components(), so both accept the same ranges and
    // use the same layout.
    return CmykColor(static_cast<std::uint32_t>(packed(cyan, magenta, yellow, black)));
}

// Takes the values as they are; they must already be packed with cyan in the top byte, as
// convert() leaves them.
std::vector<CmykColor> CmykColor::as_cmyk_colors(const std::vector<std::uint32_t>& packed) {
    std::vector<CmykColor> out;
    out.reserve(packed.size());
    for (std::uint32_t v : packed) out.push_back(CmykColor(v));
    return out;
}

// The alpha of the pixel is lost, so converting back with to_color() gives an opaque colour.
CmykColor CmykColor::to_cmyk(std::int32_t argb_pixel) {
    return as_cmyk_colors(convert(one(argb_pixel), Direction::ToCmyk, nullptr))[0];
}
std::vector<CmykColor> CmykColor::to_cmyk(ArrayArg<std::int32_t> argb_pixels) {
    return as_cmyk_colors(convert(values_of(argb_pixels, "argbPixels"), Direction::ToCmyk, nullptr));
}
Color CmykColor::to_color(const CmykColor& cmyk_pixel) {
    return as_colors(convert(one(cmyk_pixel), Direction::ToArgb, nullptr))[0];
}
std::vector<Color> CmykColor::to_color(ArrayArg<CmykColor> cmyk_pixels) {
    return as_colors(convert(values_of(cmyk_pixels, "cmykPixels"), Direction::ToArgb, nullptr));
}
// Both profile streams are passed as null, and what that selects is left to IccTransform.
Color CmykColor::to_color_icc(const CmykColor& cmyk_pixel) {
    return to_color_icc(cmyk_pixel, nullptr, nullptr);
}
std::vector<Color> CmykColor::to_color_icc(ArrayArg<CmykColor> cmyk_pixels) {
    return to_color_icc(cmyk_pixels, nullptr, nullptr);
}
Color CmykColor::to_color_icc(const CmykColor& cmyk_pixel, Stream* cmyk_icc_stream, Stream* rgb_icc_stream) {
    auto icc = to_rgb_profiles(cmyk_icc_stream, rgb_icc_stream);
    return as_colors(convert(one(cmyk_pixel), Direction::ToArgb, icc.get()))[0];
}
std::vector<Color> CmykColor::to_color_icc(ArrayArg<CmykColor> cmyk_pixels, Stream* cmyk_icc_stream,
                                           Stream* rgb_icc_stream) {
    // The array is read before the profiles are opened, so a null array is reported without
    // touching either stream. The other array overloads with profiles keep this order too.
    auto values = values_of(cmyk_pixels, "cmykPixels");
    auto icc = to_rgb_profiles(cmyk_icc_stream, rgb_icc_stream);
    return as_colors(convert(values, Direction::ToArgb, icc.get()));
}
// Gives the same values as to_color() for an array, but as packed integers instead of Color
// objects.
std::vector<std::int32_t> CmykColor::to_argb32(ArrayArg<CmykColor> cmyk_pixels) {
    return as_ints(convert(values_of(cmyk_pixels, "cmykPixels"), Direction::ToArgb, nullptr));
}

std::int32_t CmykColor::hash_code() const {
    // The valid flag takes part so that an empty colour is not hashed just like a valid one whose
    // packed value is the same.
    return detail::hash_combine({packed_, valid_ ? 1u : 0u});
}

std::string CmykColor::to_string() const {
    // The components of an empty colour are not printed, which keeps it apart from a valid colour
    // with all components zero.
    if (!valid_) return "CmykColor [Empty]";
    return "CmykColor [C=" + std::to_string(c()) + ", M=" + std::to_string(m()) + ", Y=" + std::to_string(y()) +
           ", K=" + std::to_string(k()) + "]";
}

// Color

CmykColor Color::to_cmyk(const Color& pixel) {
    // Goes through the packed ARGB value, so a colour's name or known-colour identity plays no
    // part in the result.
    return CmykColor::to_cmyk(pixel.to_argb());
}
std::vector<CmykColor> Color::to_cmyk(ArrayArg<Color> pixels) {
    return CmykColor::as_cmyk_colors(convert(values_of(pixels, "pixels"), Direction::ToCmyk, nullptr));
}
CmykColor Color::to_cmyk_icc(const Color& pixel) {
    return to_cmyk_icc(pixel, nullptr, nullptr);
}
std::vector<CmykColor> Color::to_cmyk_icc(ArrayArg<Color> pixels) {
    return to_cmyk_icc(pixels, nullptr, nullptr);
}
// The streams are given as RGB then CMYK, the reverse of CmykColor::to_color_icc(), since the
// source profile leads in each direction.
CmykColor Color::to_cmyk_icc(const Color& pixel, Stream* rgb_icc_stream, Stream* cmyk_icc_stream) {
    auto icc = to_cmyk_profiles(rgb_icc_stream, cmyk_icc_stream);
    return CmykColor::as_cmyk_colors(convert(one(pixel), Direction::ToCmyk, icc.get()))[0];
}
std::vector<CmykColor> Color::to_cmyk_icc(ArrayArg<Color> pixels, Stream* rgb_icc_stream, Stream* cmyk_icc_stream) {
    auto values = values_of(pixels, "pixels");
    auto icc = to_cmyk_profiles(rgb_icc_stream, cmyk_icc_stream);
    return CmykColor::as_cmyk_colors(convert(values, Direction::ToCmyk, icc.get()));
}

// CmykColorHelper

std::vector<std::int32_t> CmykColorHelper::to_cmyk(ArrayArg<std::int32_t> argb_pixels) {
    // The helper does the same conversions as CmykColor and Color but carries CMYK as a plain
    // integer. Such an integer has no valid flag, so zero is simply the colour with all four
    // components zero.
    return as_ints(convert(values_of(argb_pixels, "argbPixels"), Direction::ToCmyk, nullptr));
}
std::int32_t CmykColorHelper::to_cmyk(std::int32_t argb_pixel) {
    return as_ints(convert(one(argb_pixel), Direction::ToCmyk, nullptr))[0];
}
std::int32_t CmykColorHelper::to_cmyk(const Color& pixel) {
    return to_cmyk(pixel.to_argb());
}
std::vector<std::int32_t> CmykColorHelper::to_cmyk(ArrayArg<Color> pixels) {
    return as_ints(convert(values_of(pixels, "pixels"), Direction::ToCmyk, nullptr));
}
// The integers are read as packed CMYK, not ARGB. Both are 32-bit values, so nothing here can
// detect that the wrong kind was passed.
std::vector<Color> CmykColorHelper::to_argb(ArrayArg<std::int32_t> cmyk_pixels) {
    return as_colors(convert(values_of(cmyk_pixels, "cmykPixels"), Direction::ToArgb, nullptr));
}
Color CmykColorHelper::to_argb(std::int32_t cmyk_pixel) {
    return as_colors(convert(one(cmyk_pixel), Direction::ToArgb, nullptr))[0];
}

std::vector<Color> CmykColorHelper::to_argb_icc(ArrayArg<std::int32_t> cmyk_pixels) {
    return to_argb_icc(cmyk_pixels, nullptr, nullptr);
}
std::vector<Color> CmykColorHelper::to_argb_icc(ArrayArg<std::int32_t> cmyk_pixels, Stream* cmyk_icc_stream,
                                                Stream* rgb_icc_stream) {
    auto values = values_of(cmyk_pixels, "cmykPixels");
    auto icc = to_rgb_profiles(cmyk_icc_stream, rgb_icc_stream);
    return as_colors(convert(values, Direction::ToArgb, icc.get()));
}
Color CmykColorHelper::to_argb_icc(std::int32_t cmyk_pixel) {
    return to_argb_icc(cmyk_pixel, nullptr, nullptr);
}
Color CmykColorHelper::to_argb_icc(std::int32_t cmyk_pixel, Stream* cmyk_icc_stream, Stream* rgb_icc_stream) {
    // The transform is obtained again on every call; for many pixels the array overload gets it
    // once for all of them.
    auto icc = to_rgb_profiles(cmyk_icc_stream, rgb_icc_stream);
    return as_colors(convert(one(cmyk_pixel), Direction::ToArgb, icc.get()))[0];
}
std::vector<std::int32_t> CmykColorHelper::to_cmyk_icc(ArrayArg<Color> pixels, Stream* rgb_icc_stream,
                                                       Stream* cmyk_icc_stream) {
    auto values = values_of(pixels, "pixels");
    auto icc = to_cmyk_profiles(rgb_icc_stream, cmyk_icc_stream);
    return as_ints(convert(values, Direction::ToCmyk, icc.get()));
}
std::vector<std::int32_t> CmykColorHelper::to_cmyk_icc(ArrayArg<Color> pixels) {
    return to_cmyk_icc(pixels, nullptr, nullptr);
}
std::int32_t CmykColorHelper::to_cmyk_icc(const Color& pixel) {
    return to_cmyk_icc(pixel, nullptr, nullptr);
}
// The shared pointer is kept in a local because convert() takes only a raw pointer, and the
// transform has to live until the conversion is done.
std::int32_t CmykColorHelper::to_cmyk_icc(const Color& pixel, Stream* rgb_icc_stream, Stream* cmyk_icc_stream) {
    auto icc = to_cmyk_profiles(rgb_icc_stream, cmyk_icc_stream);
    return as_ints(convert(one(pixel), Direction::ToCmyk, icc.get()))[0];
}

std::int32_t CmykColorHelper::from_components(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow,
                                              std::int32_t black) {
    return packed(cyan, magenta, yellow, black);
}

// Returns four bytes for each pixel of the range, so a length of 5 gives 20 bytes. Start and
// length count pixels, not bytes.
std::vector<std::uint8_t> CmykColorHelper::to_cmyk_bytes(ArrayArg<std::int32_t> argb_pixels, std::int32_t start_index,
                                                         std::int32_t length) {
    return cmyk_bytes(argb_pixels, start_index, length, nullptr);
}
std::vector<std::int32_t> CmykColorHelper::to_argb32(ArrayArg<std::int32_t> cmyk_pixels) {
    return as_ints(convert(values_of(cmyk_pixels, "cmykPixels"), Direction::ToArgb, nullptr));
}
std::vector<std::uint8_t> CmykColorHelper::to_cmyk_icc_bytes(ArrayArg<std::int32_t> pixels, std::int32_t start_index,
                                                             std::int32_t length, Stream* rgb_icc_stream,
                                                             Stream* cmyk_icc_stream) {
    // Here the transform is built before cmyk_bytes() checks the array and the range, so a profile
    // error is raised ahead of an argument error.
    auto icc = to_cmyk_profiles(rgb_icc_stream, cmyk_icc_stream);
    return cmyk_bytes(pixels, start_index, length, icc.get());
}

}  // namespace vemora::engine::drawing

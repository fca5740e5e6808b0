/*
 * Converts arrays of pixels between RGB and CMYK for the interop layer, with no colour arithmetic
 * of its own. Calls follow one path: engine_array turns the interop array into the engine's form,
 * an Engine function converts it, and make_array wraps the result with the element type named in
 * its template argument. The byte conversions skip that last step. CmykColor works with CMYK
 * pixels as objects, while CmykColorHelper takes and returns them as 32-bit integers or bytes.
 * These functions keep no state between calls, so their order does not matter.
 */
#include "api/convert.hpp"
#include "gen/interop/color/cmyk_color_helper_model.hpp"
#include "gen/interop/color/cmyk_color_model.hpp"

namespace vemora::interop::api {

// ------------------------------------------------------------- CmykColor

std::shared_ptr<Array<CmykColor>> CmykColor::call_000_ToCmyk(const std::shared_ptr<Array<std::int32_t>>& argb_pixels) {
    return make_array<CmykColor>(Engine::to_cmyk(engine_array(argb_pixels)));
}
std::shared_ptr<Array<Color>> CmykColor::call_000_ToColor(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels) {
    return make_array<Color>(Engine::to_color(engine_array(cmyk_pixels)));
}
// Takes no profile streams, so the choice of profiles is left to the engine; the overload below
// lets the caller supply them.
std::shared_ptr<Array<Color>> CmykColor::call_000_ToColorIcc(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels) {
    return make_array<Color>(Engine::to_color_icc(engine_array(cmyk_pixels)));
}
std::shared_ptr<Array<Color>> CmykColor::call_002_ToColorIcc(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels,
                                                             const StreamRef& cmyk_icc_stream,
                                                             const StreamRef& rgb_icc_stream) {
    // The CMYK profile goes first, then the RGB one: source before destination. Both have the same
    // type, so swapping them would still compile.
    return make_array<Color>(
        Engine::to_color_icc(engine_array(cmyk_pixels), cmyk_icc_stream.get(), rgb_icc_stream.get()));
}
std::shared_ptr<Array<std::int32_t>> CmykColor::call_000_ToArgb32(
    const std::shared_ptr<Array<CmykColor>>& cmyk_pixels) {
    return make_array<std::int32_t>(Engine::to_argb32(engine_array(cmyk_pixels)));
}

// ------------------------------------------------------- CmykColorHelper

using IntArray = CmykColorHelper::IntArray;
using ColorArray = CmykColorHelper::ColorArray;

// The return type is read before the class scope is entered, which is why the aliases above are
// needed to write it unqualified.
IntArray CmykColorHelper::call_000_ToCmyk(const IntArray& argb_pixels) {
    return make_array<std::int32_t>(Engine::to_cmyk(engine_array(argb_pixels)));
}
// Shares the engine function name with the integer overload; the type of the converted argument
// decides which conversion runs.
IntArray CmykColorHelper::call_003_ToCmyk(const ColorArray& pixels) {
    return make_array<std::int32_t>(Engine::to_cmyk(engine_array(pixels)));
}
// Gives Color objects; for packed integers use call_000_ToArgb32.
ColorArray CmykColorHelper::call_000_ToArgb(const IntArray& cmyk_pixels) {
    return make_array<Color>(Engine::to_argb(engine_array(cmyk_pixels)));
}
ColorArray CmykColorHelper::call_000_ToArgbIcc(const IntArray& cmyk_pixels) {
    return make_array<Color>(Engine::to_argb_icc(engine_array(cmyk_pixels)));
}
ColorArray CmykColorHelper::call_001_ToArgbIcc(const IntArray& cmyk_pixels, const StreamRef& cmyk_icc_stream,
                                               const StreamRef& rgb_icc_stream) {
    return make_array<Color>(Engine::to_argb_icc(engine_array(cmyk_pixels), cmyk_icc_stream.get(), rgb_icc_stream.get()));
}
// The profiles come in the reverse order of call_001_ToArgbIcc, since RGB is now the source.
IntArray CmykColorHelper::call_000_ToCmykIcc(const ColorArray& pixels, const StreamRef& rgb_icc_stream,
                                             const StreamRef& cmyk_icc_stream) {
    return make_array<std::int32_t>(Engine::to_cmyk_icc(engine_array(pixels), rgb_icc_stream.get(), cmyk_icc_stream.get()));
}
IntArray CmykColorHelper::call_001_ToCmykIcc(const ColorArray& pixels) {
    return make_array<std::int32_t>(Engine::to_cmyk_icc(engine_array(pixels)));
}
ByteArray CmykColorHelper::call_000_ToCmykBytes(const IntArray& argb_pixels, std::int32_t start_index,
                                                std::int32_t length) {
    // Returned as the engine gives it, with no make_array. The start index and length are passed
    // on unchanged, so any range check is the engine's.
    return Engine::to_cmyk_bytes(engine_array(argb_pixels), start_index, length);
}
IntArray CmykColorHelper::call_000_ToArgb32(const IntArray& cmyk_pixels) {
    return make_array<std::int32_t>(Engine::to_argb32(engine_array(cmyk_pixels)));
}
ByteArray CmykColorHelper::call_000_ToCmykIccBytes(const IntArray& pixels, std::int32_t start_index,
                                                   std::int32_t length, const StreamRef& rgb_icc_stream,
                                                   const StreamRef& cmyk_icc_stream) {
    // Keeps the RGB-then-CMYK order of call_000_ToCmykIcc, after the range arguments.
    return Engine::to_cmyk_icc_bytes(engine_array(pixels), start_index, length, rgb_icc_stream.get(),
                                     cmyk_icc_stream.get());
}

}  // namespace vemora::interop::api

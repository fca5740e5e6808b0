/*
 * Forwards the conversions of ARGB colours to CMYK to the engine, for one pixel or a whole array.
 * A single pixel goes in as its engine value and the result converts on return; an array goes in
 * through engine_array and comes back as a new array from make_array. The ICC overloads differ in
 * whether the caller brings the two profile streams.
 */
#include "api/convert.hpp"
#include "gen/interop/color/cmyk_color_model.hpp"
#include "gen/interop/color/color_model.hpp"
#include "vemora/engine/drawing/cmyk_color.hpp"

namespace vemora::interop::api {

std::shared_ptr<Array<CmykColor>> Color::call_000_ToCmyk(const std::shared_ptr<Array<Color>>& pixels) {
    // engine_array returns a temporary holding copies of the engine values, and the engine sees
    // only a view of it, so keep both calls in one expression. A null array arrives as nullopt,
    // which differs from an empty one.
    return make_array<CmykColor>(Engine::to_cmyk(engine_array(pixels)));
}
CmykColor Color::call_001_ToCmyk(const Color& pixel) {
    return Engine::to_cmyk(pixel.value);
}
CmykColor Color::call_000_ToCmykIcc(const Color& pixel) {
    return Engine::to_cmyk_icc(pixel.value);
}
std::shared_ptr<Array<CmykColor>> Color::call_001_ToCmykIcc(const std::shared_ptr<Array<Color>>& pixels) {
    return make_array<CmykColor>(Engine::to_cmyk_icc(engine_array(pixels)));
}
std::shared_ptr<Array<CmykColor>> Color::call_002_ToCmykIcc(const std::shared_ptr<Array<Color>>& pixels,
                                                            const StreamRef& rgb_icc_stream,
                                                            const StreamRef& cmyk_icc_stream) {
    return make_array<CmykColor>(Engine::to_cmyk_icc(engine_array(pixels), rgb_icc_stream.get(), cmyk_icc_stream.get()));
}
CmykColor Color::call_003_ToCmykIcc(const Color& pixel, const StreamRef& rgb_icc_stream,
                                    const StreamRef& cmyk_icc_stream) {
    return Engine::to_cmyk_icc(pixel.value, rgb_icc_stream.get(), cmyk_icc_stream.get());
}

}  // namespace vemora::interop::api

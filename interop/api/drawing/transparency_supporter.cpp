/*
 * Makes supporters and gives access to their opacity; the setter checks the range first, so a
 * refused value leaves the old one.
 */
#include "gen/interop/drawing/transparency_supporter_model.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::interop::api {

std::shared_ptr<TransparencySupporter> TransparencySupporter::ctor_000_TransparencySupporter() {
    return std::make_shared<TransparencySupporter>();
}
float TransparencySupporter::get_Opacity() {
    return opacity;
}
void TransparencySupporter::set_Opacity(float v) {
    // The test is negated so that NaN, which fails both comparisons, is refused too.
    if (!(v >= 0.0f && v <= 1.0f))
        throw engine::ArgumentOutOfRangeException("The opacity must lie between 0 and 1. (Parameter 'value')");
    opacity = v;
}

}  // namespace vemora::interop::api

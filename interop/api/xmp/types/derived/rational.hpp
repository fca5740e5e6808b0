// Rational: a numerator over a denominator.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/rational_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::derived {

class RationalModel : public gen::RationalBase {
public:
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
};

}  // namespace vemora::interop::api::xmp::types::derived

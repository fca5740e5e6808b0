// IntRange: a list of 32-bit integers, given or made from a start, a count
// and a step.
#pragma once

#include "gen/interop/image/int_range_base.hpp"

#include <cstdint>
#include <vector>

namespace vemora::interop::api {

class IntRangeModel : public gen::IntRangeBase {
public:
    IntRangeModel() = default;
    explicit IntRangeModel(std::vector<std::int32_t> values) : values(std::move(values)) {}

    // start, start + delta, ... (count of them); refuses a negative count and
    // a value outside the 32-bit range.
    static std::vector<std::int32_t> make(std::int32_t start, std::int32_t count, std::int32_t delta);

    std::vector<std::int32_t> values;
};

}  // namespace vemora::interop::api

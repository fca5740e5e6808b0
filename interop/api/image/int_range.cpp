/*
 * Builds and holds lists of integers. The constructors taking a start and a count, and GetRange,
 * compute their items through make(), which either returns the full list or throws; the remaining
 * members work on the stored values.
 */
#include "gen/interop/image/int_range_model.hpp"

#include <limits>
#include <string>

namespace vemora::interop::api {

std::vector<std::int32_t> IntRangeModel::make(std::int32_t start, std::int32_t count, std::int32_t delta) {
    if (count < 0) throw engine::ArgumentOutOfRangeException("The count cannot be negative. (Parameter 'count')");
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // Computed in 64 bits, as i is 64-bit, so the range test below sees the true value. A
        // start of 10, a count of 4 and a delta of -3 give 10, 7, 4, 1; a delta of 0 repeats the
        // start.
        std::int64_t v = std::int64_t(start) + i * delta;
        // From 2147483646 with a delta of 1, items 0 and 1 fit and item 2 throws; no partial list
        // is returned.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw engine::OverflowException("The range leaves the 32-bit integers at item " + std::to_string(i) + ".");
        out.push_back(static_cast<std::int32_t>(v));
    }
    return out;
}

std::shared_ptr<IntRange> IntRange::ctor_000_IntRange(int32_t start, int32_t count) {
    return std::make_shared<IntRange>(make(start, count, 1));
}
std::shared_ptr<IntRange> IntRange::ctor_001_IntRange(int32_t start, int32_t count, int32_t delta) {
    return std::make_shared<IntRange>(make(start, count, delta));
}
std::shared_ptr<IntRange> IntRange::ctor_002_IntRange(const std::shared_ptr<Array<int32_t>>& range) {
    if (!range) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'range')");
    return std::make_shared<IntRange>(range->items);
}
std::shared_ptr<Array<int32_t>> IntRange::call_000_GetArrayOneItemFromIndex(int32_t index) {
    // An empty range refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        throw engine::ArgumentOutOfRangeException("Index was out of range. (Parameter 'index')");
    return std::make_shared<Array<int32_t>>(std::vector<int32_t>{values[static_cast<std::size_t>(index)]});
}
std::shared_ptr<Array<int32_t>> IntRange::call_000_GetRange(int32_t start, int32_t count, int32_t delta) {
    // Built from the arguments alone; the stored values are neither read nor changed.
    return std::make_shared<Array<int32_t>>(make(start, count, delta));
}
std::shared_ptr<Array<int32_t>> IntRange::get_Range() {
    return std::make_shared<Array<int32_t>>(values);
}
void IntRange::set_Range(const std::shared_ptr<Array<int32_t>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Copies the items, so later changes to the caller's array do not reach the range.
    values = v->items;
}

}  // namespace vemora::interop::api

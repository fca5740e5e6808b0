// Hash codes of the drawing types.
//
// The combining function is xxHash32 as System.HashCode uses it, with a fixed
// seed so that hash codes are the same in every process.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vemora::engine::drawing::detail {

std::int32_t hash_combine(std::initializer_list<std::uint32_t> values);
// A stable hash of the bytes of a string.
std::uint32_t string_hash(std::string_view s);

}  // namespace vemora::engine::drawing::detail

// Argument shapes shared by the drawing types.
//
// The object model lets a string or an array argument be absent (a null
// reference), and several members give that case a meaning of their own, so
// those parameters say so in their type instead of leaving it to the caller.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemora::engine::drawing {

// A string argument that may be null.
using StringArg = std::optional<std::string_view>;

// An array argument that may be null. A std::vector or std::array converts
// to it implicitly; std::nullopt stands for the null array.
template <class T>
using ArrayArg = std::optional<std::span<const T>>;

// The elements of a string array may themselves be null.
using NullableString = std::optional<std::string>;

}  // namespace vemora::engine::drawing

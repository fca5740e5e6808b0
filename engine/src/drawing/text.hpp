// Text helpers: number formatting as the object model prints numbers, and the
// argument checks whose messages several types share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemora::engine::drawing::detail {

// float.ToString(): the shortest text that reads back as the same float, in
// fixed notation unless the decimal exponent is below -5 or above the digit
// count (at least 9), then as 1.2345E+15. Invariant culture.
std::string format_float(float value);

// " (Parameter 'name')" appended to a message, as argument errors print it.
std::string with_parameter(std::string message, std::string_view parameter);

[[noreturn]] void throw_argument_null(std::string_view parameter);

// Refuses a component outside 0..255 with ArgumentException.
void check_byte(std::int32_t value, std::string_view name);

bool iequals(std::string_view a, std::string_view b);
std::string to_lower(std::string_view s);

}  // namespace vemora::engine::drawing::detail

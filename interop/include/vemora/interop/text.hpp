// Text conversions between the engine (UTF-8), the records (1, 2 or 4
// bytes per code point) and .NET strings (UTF-16).
#pragma once

#include "vemora/interop/records.hpp"

#include <string>
#include <string_view>

namespace vemora::interop {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// The str viewed by a record; throws ArgumentException for a bad record.
std::u16string string_arg_to_utf16(const PyStringArg& arg);
std::string string_arg_to_utf8(const PyStringArg& arg);

}  // namespace vemora::interop

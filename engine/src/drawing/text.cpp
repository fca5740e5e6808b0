/*
 * Prints floats as culture-free text, builds and throws argument errors, and compares or lowers
 * strings by ASCII case alone. The functions share no state. throw_argument_null gets its wording
 * through with_parameter, while check_byte composes a whole message itself.
 */
#include "drawing/text.hpp"

#include "vemora/engine/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vemora::engine::drawing::detail {

std::string format_float(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The sign is taken before the zero test because -0.0f equals 0.0f; negative zero therefore
    // prints as "-0".
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0.0f) return out + "0";

    // The shortest round-trip digits come from to_chars in scientific form:
    // d[.ddd]e±xx.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = sci.find('e');
    std::string digits(1, sci[0]);
    // A single digit has no point, so 'e' stands at index 1 and nothing is appended; "1.25e+02"
    // gives the digits "125".
    if (e > 1) digits.append(sci.substr(2, e - 2));
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    int count = static_cast<int>(digits.size());
    int scale = exponent + 1;  // value = 0.d1d2... * 10^scale
    int max_digits = count > 9 ? count : 9;
    // 1e-04 has scale -3 and prints as "0.0001", while 1e-05 has scale -4 and prints as "1E-05".
    // At the other end 1e8 has scale 9 and stays fixed, and 1e9 becomes "1E+09".
    if (scale > max_digits || scale < -3) {
        out += digits[0];
        if (count > 1) out.append(".").append(digits, 1);
        int a = std::abs(exponent);
        out += exponent < 0 ? "E-" : "E+";
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (scale > 0) {
        for (int i = 0; i < scale; ++i) out += i < count ? digits[static_cast<std::size_t>(i)] : '0';
        if (count > scale) out.append(".").append(digits, static_cast<std::size_t>(scale));
    } else {
        out.append("0.").append(static_cast<std::size_t>(-scale), '0').append(digits);
    }
    return out;
}

std::string with_parameter(std::string message, std::string_view parameter) {
    message += " (Parameter '";
    message += parameter;
    message += "')";
    return message;
}

void throw_argument_null(std::string_view parameter) {
    throw ArgumentNullException(with_parameter("Value cannot be null.", parameter));
}

void check_byte(std::int32_t value, std::string_view name) {
    // The cast turns negative values into huge ones, so one comparison tests both ends: -1 becomes
    // 4294967295.
    if (static_cast<std::uint32_t>(value) <= 255u) return;
    std::string n(name);
    throw ArgumentException("Value of '" + std::to_string(value) + "' is not valid for '" + n + "'. '" + n +
                            "' should be greater than or equal to 0 and less than or equal to 255.");
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Bytes outside A to Z are compared as they are, so non-ASCII letters match only when
        // their bytes are equal.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace vemora::engine::drawing::detail

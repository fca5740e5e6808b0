// Bitwise operators for the flag enumerations (FontStyle, StringFormatFlags).
#pragma once

#include <type_traits>

// Expands to constexpr functions for one scoped enum, which has no built-in bitwise operators, by
// casting to its underlying integer and back. Use it once per enum, in the enum's own namespace,
// so that argument-dependent lookup finds the functions. has_flag needs every bit of flag to be
// set: with FontStyle, Bold | Italic is 3, so asking for Italic gives 3 & 2 == 2, true, while
// asking Bold alone for both gives 1 & 3 == 1, false. A zero flag such as Regular therefore
// matches any value. ~ also sets undeclared bits (~Bold is -2), so combine its result with & as a
// mask.
#define VEMORA_DRAWING_FLAG_OPERATORS(E)                                                                              \
    constexpr E operator|(E a, E b) {                                                                                 \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) | static_cast<std::underlying_type_t<E>>(b)); \
    }                                                                                                                 \
    constexpr E operator&(E a, E b) {                                                                                 \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) & static_cast<std::underlying_type_t<E>>(b)); \
    }                                                                                                                 \
    constexpr E operator~(E a) {                                                                                      \
        return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a));                                            \
    }                                                                                                                 \
    constexpr E& operator|=(E& a, E b) {                                                                              \
        return a = a | b;                                                                                             \
    }                                                                                                                 \
    constexpr bool has_flag(E value, E flag) {                                                                        \
        return (value & flag) == flag;                                                                                \
    }

// An ARGB colour that may carry the identity of a named colour.
//
// A colour made from a KnownColor, from a known name or through one of the
// named factories (Color::red()) is "known": it keeps its KnownColor and its
// name ("Red"). from_argb() colours are not known and not named; their name
// is their ARGB value in lower-case hex ("ff0000"). from_name() with a name
// that is no known colour gives a named colour whose ARGB value is 0. The
// default colour is empty(), which is neither.
//
// Equality compares all of it, as the object model does: Color::red() and
// Color::from_argb(255, 255, 0, 0) have the same ARGB value but are not equal.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/known_color.hpp"
#include "vemora/engine/drawing/value_hash.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine {
class Stream;
}

namespace vemora::engine::drawing {

class CmykColor;  // cmyk_color.hpp

class Color {
public:
    Color() = default;

    static Color empty() { return {}; }
#define VEMORA_DRAWING_NAMED_COLOR(name, snake, argb) \
    static Color snake() {                            \
        return Color(KnownColor::name);               \
    }
    VEMORA_DRAWING_KNOWN_COLORS(VEMORA_DRAWING_NAMED_COLOR)
#undef VEMORA_DRAWING_NAMED_COLOR

    static Color from_argb(std::int32_t argb);
    // Each component must lie in 0..255, else ArgumentException.
    static Color from_argb(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue);
    // base_color's red, green and blue with another alpha; not named.
    static Color from_argb(std::int32_t alpha, const Color& base_color);
    static Color from_argb(std::int32_t red, std::int32_t green, std::int32_t blue);
    // A value that is no member gives the named colour from_name("<value>").
    static Color from_known_color(KnownColor color);
    // Known names in any ASCII case give the known colour; others a named
    // colour of ARGB 0. A null name is refused.
    static Color from_name(StringArg name);

    std::uint8_t a() const {
        return static_cast<std::uint8_t>(argb_ >> 24);
    }
    std::uint8_t r() const {
        return static_cast<std::uint8_t>(argb_ >> 16);
    }
    std::uint8_t g() const {
        return static_cast<std::uint8_t>(argb_ >> 8);
    }
    std::uint8_t b() const {
        return static_cast<std::uint8_t>(argb_);
    }
    bool is_known_color() const {
        return (state_ & kKnownColorValid) != 0;
    }
    bool is_empty() const {
        return state_ == 0;
    }
    bool is_named_color() const {
        return (state_ & kNameValid) != 0 || is_known_color();
    }
    std::string name() const;

    // HSB after the object model's formulas: brightness is (max + min) / 510,
    // hue in degrees 0..360 (0 for greys), saturation 0..1 (0 for greys).
    float get_brightness() const;
    float get_hue() const;
    float get_saturation() const;
    std::int32_t to_argb() const {
        return static_cast<std::int32_t>(argb_);
    }
    // The colour's KnownColor, or KnownColor(0) when it is not known.
    KnownColor to_known_color() const {
        return static_cast<KnownColor>(known_);
    }

    // CMYK by the plain formula (K = 255 - max(R, G, B)); alpha is ignored.
    static CmykColor to_cmyk(const Color& pixel);
    static std::vector<CmykColor> to_cmyk(ArrayArg<Color> pixels);
    // CMYK through ICC profiles: the RGB profile first, then the CMYK one.
    // A null profile stream stands for the default profile of its side (sRGB,
    // and the engine's own CMYK profile); the overloads without streams use
    // both defaults. Each stream is read from its current position.
    static CmykColor to_cmyk_icc(const Color& pixel);
    static std::vector<CmykColor> to_cmyk_icc(ArrayArg<Color> pixels);
    static CmykColor to_cmyk_icc(const Color& pixel, Stream* rgb_icc_stream, Stream* cmyk_icc_stream);
    static std::vector<CmykColor> to_cmyk_icc(ArrayArg<Color> pixels, Stream* rgb_icc_stream, Stream* cmyk_icc_stream);

    friend bool operator==(const Color&, const Color&) = default;
    std::int32_t hash_code() const;
    // "Color [Red]", "Color [A=255, R=1, G=2, B=3]", "Color [Empty]".
    std::string to_string() const;

private:
    static constexpr std::uint8_t kKnownColorValid = 0x1;
    static constexpr std::uint8_t kArgbValid = 0x2;
    static constexpr std::uint8_t kNameValid = 0x8;

    explicit Color(KnownColor known);
    Color(std::uint32_t argb, std::uint8_t state, std::string name)
        : argb_(argb), state_(state), name_(std::move(name)) {}

    std::uint32_t argb_ = 0;
    std::uint8_t state_ = 0;
    std::int16_t known_ = 0;
    std::string name_;  // only for named colours that are not known
};

}  // namespace vemora::engine::drawing

VEMORA_DRAWING_STD_HASH(Color)

/*
 * Implements colours that hold an ARGB value, a known-colour number or just a name, with state
 * flags telling which applies. Names and values of known colours come from one macro list expanded
 * into two parallel tables. The factories choose the state, and name(), to_string() and
 * hash_code() branch on it. Brightness, hue and saturation are worked out from the RGB bytes
 * alone.
 */
#include "vemora/engine/drawing/color.hpp"

#include "drawing/hash.hpp"
#include "drawing/text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vemora::engine::drawing {

namespace {

#define VEMORA_DRAWING_ARGB(name, snake, argb) argb,
#define VEMORA_DRAWING_NAME(name, snake, argb) #name,
// Both tables expand the same list, so one index finds the value and the name of the same colour.
constexpr std::array<std::uint32_t, kKnownColorCount> kArgb = {VEMORA_DRAWING_KNOWN_COLORS(VEMORA_DRAWING_ARGB)};
constexpr std::array<std::string_view, kKnownColorCount> kNames = {VEMORA_DRAWING_KNOWN_COLORS(VEMORA_DRAWING_NAME)};
#undef VEMORA_DRAWING_ARGB
#undef VEMORA_DRAWING_NAME

static_assert(static_cast<std::int32_t>(KnownColor::YellowGreen) == kLastKnownColor);
// An array given too few initialisers is padded with zeros and empty names, so a filled last entry
// shows that none is missing.
static_assert(kArgb.back() != 0 && !kNames.back().empty(), "the table must fill all 141 entries");

// The number must already be checked with is_known_color(); anything else would index outside the
// tables.
std::size_t index_of(KnownColor c) {
    return static_cast<std::size_t>(static_cast<std::int32_t>(c) - kFirstKnownColor);
}

// Repeats the 16 bits in both halves, so 1 becomes 0x00010001. The unsigned cast comes first to
// keep a negative value from spreading its sign bits.
std::uint32_t short_hash(std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    return std::uint32_t(u) | std::uint32_t(u) << 16;
}

}  // namespace

std::optional<std::uint32_t> known_color_argb(KnownColor c) {
    if (!is_known_color(c)) return std::nullopt;
    return kArgb[index_of(c)];
}

std::optional<std::string_view> known_color_name(KnownColor c) {
    if (!is_known_color(c)) return std::nullopt;
    return kNames[index_of(c)];
}

std::optional<KnownColor> known_color_from_name(std::string_view name) {
    auto it = std::find_if(kNames.begin(), kNames.end(), [&](std::string_view n) { return detail::iequals(n, name); });
    if (it == kNames.end()) return std::nullopt;
    // Adding the first known number to the table position undoes index_of().
    return static_cast<KnownColor>(kFirstKnownColor + (it - kNames.begin()));
}

Color::Color(KnownColor known)
    : argb_(kArgb[index_of(known)]), state_(kKnownColorValid), known_(static_cast<std::int16_t>(known)) {}

// The value is not looked up in the table, so a colour made here stays unnamed even if its bits
// equal those of a known colour.
Color Color::from_argb(std::int32_t argb) {
    return Color(static_cast<std::uint32_t>(argb), kArgbValid, {});
}

Color Color::from_argb(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
    detail::check_byte(alpha, "alpha");
    detail::check_byte(red, "red");
    detail::check_byte(green, "green");
    detail::check_byte(blue, "blue");
    return from_argb(static_cast<std::int32_t>(std::uint32_t(alpha) << 24 | std::uint32_t(red) << 16 |
                                               std::uint32_t(green) << 8 | std::uint32_t(blue)));
}

Color Color::from_argb(std::int32_t alpha, const Color& base_color) {
    detail::check_byte(alpha, "alpha");
    // Only the RGB bits of the base are kept: alpha 128 on 0xFF102030 gives 0x80102030, and a name
    // on the base is dropped.
    return from_argb(static_cast<std::int32_t>(std::uint32_t(alpha) << 24 | (base_color.argb_ & 0x00FFFFFFu)));
}

Color Color::from_argb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return from_argb(255, red, green, blue);
}

Color Color::from_known_color(KnownColor color) {
    // The namespace is spelled out because the member is_known_color() would hide the free
    // function. An unknown number becomes a colour named by its decimal digits.
    if (!drawing::is_known_color(color)) return from_name(std::to_string(static_cast<std::int32_t>(color)));
    return Color(color);
}

Color Color::from_name(StringArg name) {
    if (!name) detail::throw_argument_null("name");
    // A known name wins, and name() then returns the table's spelling. Other names are kept as
    // given, with an ARGB value of zero.
    if (auto known = known_color_from_name(*name)) return Color(*known);
    return Color(0, kNameValid, std::string(*name));
}

std::string Color::name() const {
    if (state_ & kNameValid) return name_;
    if (is_known_color()) return std::string(kNames[index_of(to_known_color())]);
    char hex[16];
    // Leading zeros are not printed, so 0x00102030 gives "102030".
    std::snprintf(hex, sizeof hex, "%x", argb_);
    return hex;
}

float Color::get_brightness() const {
    int mx = std::max({r(), g(), b()}), mn = std::min({r(), g(), b()});
    return static_cast<float>(mx + mn) / (255 * 2.0f);
}

float Color::get_hue() const {
    int red = r(), green = g(), blue = b();
    // A grey has no hue, and returning early avoids dividing by a zero delta.
    if (red == green && green == blue) return 0.0f;
    int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    float delta = static_cast<float>(mx - mn);
    float hue;
    if (red == mx)
        hue = static_cast<float>(green - blue) / delta;
    else if (green == mx)
        hue = static_cast<float>(blue - red) / delta + 2.0f;
    else
        hue = static_cast<float>(red - green) / delta + 4.0f;
    hue *= 60.0f;
    // Red as the maximum with more blue than green gives a negative angle: 255, 0, 128 yields
    // about -30.1, which becomes 329.9.
    if (hue < 0.0f) hue += 360.0f;
    return hue;
}

float Color::get_saturation() const {
    int red = r(), green = g(), blue = b();
    if (red == green && green == blue) return 0.0f;
    int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    int div = mx + mn;
    // Light colours are measured against their distance from white. For 255, 128, 128 the sum 383
    // turns into 127, and 127 / 127 gives 1. The divisor cannot be zero once greys are gone.
    if (div > 255) div = 255 * 2 - mx - mn;
    return static_cast<float>(mx - mn) / static_cast<float>(div);
}

std::int32_t Color::hash_code() const {
    // A name that is no known colour tells such colours apart by itself; a
    // known colour's value follows from its KnownColor.
    if ((state_ & kNameValid) && !is_known_color()) return static_cast<std::int32_t>(detail::string_hash(name_));
    std::uint32_t value = is_known_color() ? 0 : argb_;
    return detail::hash_combine({value, short_hash(state_), short_hash(known_)});
}

std::string Color::to_string() const {
    if (is_named_color()) return "Color [" + name() + "]";
    if (state_ & kArgbValid)
        return "Color [A=" + std::to_string(a()) + ", R=" + std::to_string(r()) + ", G=" + std::to_string(g()) +
               ", B=" + std::to_string(b()) + "]";
    return "Color [Empty]";
}

}  // namespace vemora::engine::drawing

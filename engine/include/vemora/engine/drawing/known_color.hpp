// The named colours: the KnownColor enumeration and its table.
//
// Values follow the object model's numbering: Transparent is 27 and the 140
// web colours follow in alphabetical order up to YellowGreen, 167. No member
// lies below 27 or above 167.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemora::engine::drawing {

// X(Name, snake_name, argb) for every known colour, in KnownColor order.
#define VEMORA_DRAWING_KNOWN_COLORS(X)       \
    X(Transparent, transparent, 0x00FFFFFFu) \
    VEMORA_DRAWING_WEB_COLORS(X)
// Position in this list sets the number of a member: the enumeration below counts up from 27, so
// row n becomes 27 + n (AliceBlue 28, AntiqueWhite 29, YellowGreen, the 140th row, 167).
// Inserting, removing or moving a row renumbers each row after it. ARGB values are not unique:
// Aqua and Cyan share 0xFF00FFFF, Fuchsia and Magenta share 0xFFFF00FF, so a value alone cannot
// tell which member it came from. Each row but the last must end in a backslash, and a line
// comment inside the list would swallow the rows after it, because lines are joined before
// comments are removed.
#define VEMORA_DRAWING_WEB_COLORS(X)                             \
    X(AliceBlue, alice_blue, 0xFFF0F8FFu)                        \
    X(AntiqueWhite, antique_white, 0xFFFAEBD7u)                  \
    X(Aqua, aqua, 0xFF00FFFFu)                                   \
    X(Aquamarine, aquamarine, 0xFF7FFFD4u)                       \
    X(Azure, azure, 0xFFF0FFFFu)                                 \
    X(Beige, beige, 0xFFF5F5DCu)                                 \
    X(Bisque, bisque, 0xFFFFE4C4u)                               \
    X(Black, black, 0xFF000000u)                                 \
    X(BlanchedAlmond, blanched_almond, 0xFFFFEBCDu)              \
    X(Blue, blue, 0xFF0000FFu)                                   \
    X(BlueViolet, blue_violet, 0xFF8A2BE2u)                      \
    X(Brown, brown, 0xFFA52A2Au)                                 \
    X(BurlyWood, burly_wood, 0xFFDEB887u)                        \
    X(CadetBlue, cadet_blue, 0xFF5F9EA0u)                        \
    X(Chartreuse, chartreuse, 0xFF7FFF00u)                       \
    X(Chocolate, chocolate, 0xFFD2691Eu)                         \
    X(Coral, coral, 0xFFFF7F50u)                                 \
    X(CornflowerBlue, cornflower_blue, 0xFF6495EDu)              \
    X(Cornsilk, cornsilk, 0xFFFFF8DCu)                           \
    X(Crimson, crimson, 0xFFDC143Cu)                             \
    X(Cyan, cyan, 0xFF00FFFFu)                                   \
    X(DarkBlue, dark_blue, 0xFF00008Bu)                          \
    X(DarkCyan, dark_cyan, 0xFF008B8Bu)                          \
    X(DarkGoldenrod, dark_goldenrod, 0xFFB8860Bu)                \
    X(DarkGray, dark_gray, 0xFFA9A9A9u)                          \
    X(DarkGreen, dark_green, 0xFF006400u)                        \
    X(DarkKhaki, dark_khaki, 0xFFBDB76Bu)                        \
    X(DarkMagenta, dark_magenta, 0xFF8B008Bu)                    \
    X(DarkOliveGreen, dark_olive_green, 0xFF556B2Fu)             \
    X(DarkOrange, dark_orange, 0xFFFF8C00u)                      \
    X(DarkOrchid, dark_orchid, 0xFF9932CCu)                      \
    X(DarkRed, dark_red, 0xFF8B0000u)                            \
    X(DarkSalmon, dark_salmon, 0xFFE9967Au)                      \
    X(DarkSeaGreen, dark_sea_green, 0xFF8FBC8Bu)                 \
    X(DarkSlateBlue, dark_slate_blue, 0xFF483D8Bu)               \
    X(DarkSlateGray, dark_slate_gray, 0xFF2F4F4Fu)               \
    X(DarkTurquoise, dark_turquoise, 0xFF00CED1u)                \
    X(DarkViolet, dark_violet, 0xFF9400D3u)                      \
    X(DeepPink, deep_pink, 0xFFFF1493u)                          \
    X(DeepSkyBlue, deep_sky_blue, 0xFF00BFFFu)                   \
    X(DimGray, dim_gray, 0xFF696969u)                            \
    X(DodgerBlue, dodger_blue, 0xFF1E90FFu)                      \
    X(Firebrick, firebrick, 0xFFB22222u)                         \
    X(FloralWhite, floral_white, 0xFFFFFAF0u)                    \
    X(ForestGreen, forest_green, 0xFF228B22u)                    \
    X(Fuchsia, fuchsia, 0xFFFF00FFu)                             \
    X(Gainsboro, gainsboro, 0xFFDCDCDCu)                         \
    X(GhostWhite, ghost_white, 0xFFF8F8FFu)                      \
    X(Gold, gold, 0xFFFFD700u)                                   \
    X(Goldenrod, goldenrod, 0xFFDAA520u)                         \
    X(Gray, gray, 0xFF808080u)                                   \
    X(Green, green, 0xFF008000u)                                 \
    X(GreenYellow, green_yellow, 0xFFADFF2Fu)                    \
    X(Honeydew, honeydew, 0xFFF0FFF0u)                           \
    X(HotPink, hot_pink, 0xFFFF69B4u)                            \
    X(IndianRed, indian_red, 0xFFCD5C5Cu)                        \
    X(Indigo, indigo, 0xFF4B0082u)                               \
    X(Ivory, ivory, 0xFFFFFFF0u)                                 \
    X(Khaki, khaki, 0xFFF0E68Cu)                                 \
    X(Lavender, lavender, 0xFFE6E6FAu)                           \
    X(LavenderBlush, lavender_blush, 0xFFFFF0F5u)                \
    X(LawnGreen, lawn_green, 0xFF7CFC00u)                        \
    X(LemonChiffon, lemon_chiffon, 0xFFFFFACDu)                  \
    X(LightBlue, light_blue, 0xFFADD8E6u)                        \
    X(LightCoral, light_coral, 0xFFF08080u)                      \
    X(LightCyan, light_cyan, 0xFFE0FFFFu)                        \
    X(LightGoldenrodYellow, light_goldenrod_yellow, 0xFFFAFAD2u) \
    X(LightGray, light_gray, 0xFFD3D3D3u)                        \
    X(LightGreen, light_green, 0xFF90EE90u)                      \
    X(LightPink, light_pink, 0xFFFFB6C1u)                        \
    X(LightSalmon, light_salmon, 0xFFFFA07Au)                    \
    X(LightSeaGreen, light_sea_green, 0xFF20B2AAu)               \
    X(LightSkyBlue, light_sky_blue, 0xFF87CEFAu)                 \
    X(LightSlateGray, light_slate_gray, 0xFF778899u)             \
    X(LightSteelBlue, light_steel_blue, 0xFFB0C4DEu)             \
    X(LightYellow, light_yellow, 0xFFFFFFE0u)                    \
    X(Lime, lime, 0xFF00FF00u)                                   \
    X(LimeGreen, lime_green, 0xFF32CD32u)                        \
    X(Linen, linen, 0xFFFAF0E6u)                                 \
    X(Magenta, magenta, 0xFFFF00FFu)                             \
    X(Maroon, maroon, 0xFF800000u)                               \
    X(MediumAquamarine, medium_aquamarine, 0xFF66CDAAu)          \
    X(MediumBlue, medium_blue, 0xFF0000CDu)                      \
    X(MediumOrchid, medium_orchid, 0xFFBA55D3u)                  \
    X(MediumPurple, medium_purple, 0xFF9370DBu)                  \
    X(MediumSeaGreen, medium_sea_green, 0xFF3CB371u)             \
    X(MediumSlateBlue, medium_slate_blue, 0xFF7B68EEu)           \
    X(MediumSpringGreen, medium_spring_green, 0xFF00FA9Au)       \
    X(MediumTurquoise, medium_turquoise, 0xFF48D1CCu)            \
    X(MediumVioletRed, medium_violet_red, 0xFFC71585u)           \
    X(MidnightBlue, midnight_blue, 0xFF191970u)                  \
    X(MintCream, mint_cream, 0xFFF5FFFAu)                        \
    X(MistyRose, misty_rose, 0xFFFFE4E1u)                        \
    X(Moccasin, moccasin, 0xFFFFE4B5u)                           \
    X(NavajoWhite, navajo_white, 0xFFFFDEADu)                    \
    X(Navy, navy, 0xFF000080u)                                   \
    X(OldLace, old_lace, 0xFFFDF5E6u)                            \
    X(Olive, olive, 0xFF808000u)                                 \
    X(OliveDrab, olive_drab, 0xFF6B8E23u)                        \
    X(Orange, orange, 0xFFFFA500u)                               \
    X(OrangeRed, orange_red, 0xFFFF4500u)                        \
    X(Orchid, orchid, 0xFFDA70D6u)                               \
    X(PaleGoldenrod, pale_goldenrod, 0xFFEEE8AAu)                \
    X(PaleGreen, pale_green, 0xFF98FB98u)                        \
    X(PaleTurquoise, pale_turquoise, 0xFFAFEEEEu)                \
    X(PaleVioletRed, pale_violet_red, 0xFFDB7093u)               \
    X(PapayaWhip, papaya_whip, 0xFFFFEFD5u)                      \
    X(PeachPuff, peach_puff, 0xFFFFDAB9u)                        \
    X(Peru, peru, 0xFFCD853Fu)                                   \
    X(Pink, pink, 0xFFFFC0CBu)                                   \
    X(Plum, plum, 0xFFDDA0DDu)                                   \
    X(PowderBlue, powder_blue, 0xFFB0E0E6u)                      \
    X(Purple, purple, 0xFF800080u)                               \
    X(Red, red, 0xFFFF0000u)                                     \
    X(RosyBrown, rosy_brown, 0xFFBC8F8Fu)                        \
    X(RoyalBlue, royal_blue, 0xFF4169E1u)                        \
    X(SaddleBrown, saddle_brown, 0xFF8B4513u)                    \
    X(Salmon, salmon, 0xFFFA8072u)                               \
    X(SandyBrown, sandy_brown, 0xFFF4A460u)                      \
    X(SeaGreen, sea_green, 0xFF2E8B57u)                          \
    X(SeaShell, sea_shell, 0xFFFFF5EEu)                          \
    X(Sienna, sienna, 0xFFA0522Du)                               \
    X(Silver, silver, 0xFFC0C0C0u)                               \
    X(SkyBlue, sky_blue, 0xFF87CEEBu)                            \
    X(SlateBlue, slate_blue, 0xFF6A5ACDu)                        \
    X(SlateGray, slate_gray, 0xFF708090u)                        \
    X(Snow, snow, 0xFFFFFAFAu)                                   \
    X(SpringGreen, spring_green, 0xFF00FF7Fu)                    \
    X(SteelBlue, steel_blue, 0xFF4682B4u)                        \
    X(Tan, tan, 0xFFD2B48Cu)                                     \
    X(Teal, teal, 0xFF008080u)                                   \
    X(Thistle, thistle, 0xFFD8BFD8u)                             \
    X(Tomato, tomato, 0xFFFF6347u)                               \
    X(Turquoise, turquoise, 0xFF40E0D0u)                         \
    X(Violet, violet, 0xFFEE82EEu)                               \
    X(Wheat, wheat, 0xFFF5DEB3u)                                 \
    X(White, white, 0xFFFFFFFFu)                                 \
    X(WhiteSmoke, white_smoke, 0xFFF5F5F5u)                      \
    X(Yellow, yellow, 0xFFFFFF00u)                               \
    X(YellowGreen, yellow_green, 0xFF9ACD32u)

// The fixed 32-bit underlying type lets any std::int32_t be cast to KnownColor with defined
// behaviour, so a variable of this type may hold a number that is no member. A value-initialised
// KnownColor is 0, which is such a number. is_known_color tells the two apart.
enum class KnownColor : std::int32_t {
// Keeps only the first of the three columns and adds a comma, so X(AliceBlue, alice_blue,
// 0xFFF0F8FFu) turns into "AliceBlue,". The comma left after the last row is allowed in an
// enumerator list. The helper has to stay defined until the list has been expanded, and is then
// removed so that it does not leak into including files.
#define VEMORA_DRAWING_ENUMERATOR(name, snake, argb) name,
    // Written by hand because the row macro has no way to give an initialiser. Expanding
    // VEMORA_DRAWING_KNOWN_COLORS here instead would start Transparent at 0 and shift the whole
    // numbering down by 27. That macro also puts Transparent first, so its rows and these
    // enumerators run in the same order, and the two must be kept that way.
    Transparent = 27,
    // The web colours have no initialisers, so each is one more than the enumerator before it:
    // Aqua, the third row, is 30 and Cyan, the twenty-first, is 48. This leaves no gaps, which the
    // range test in is_known_color relies on.
    VEMORA_DRAWING_WEB_COLORS(VEMORA_DRAWING_ENUMERATOR)
#undef VEMORA_DRAWING_ENUMERATOR
};

// Transparent plus the 140 web colours. The number is typed in, not derived from the list, so a
// change in the number of rows must be matched here. If a row were added and this stayed at 141,
// the last member would get the value 168 and is_known_color would reject it.
inline constexpr int kKnownColorCount = 141;
// Must equal the initialiser of Transparent above, since nothing ties the two together at compile
// time.
inline constexpr std::int32_t kFirstKnownColor = 27;
// The last member itself, not one past it: 27 + 141 - 1 = 167. Without the subtraction 168 would
// pass as a member.
inline constexpr std::int32_t kLastKnownColor = kFirstKnownColor + kKnownColorCount - 1;

// Two comparisons are enough because the members are contiguous; if a gap were ever put into the
// numbering, the numbers in it would be accepted too. Being constexpr, it can also be used in
// constant expressions.
constexpr bool is_known_color(KnownColor c) {
    // A scoped enumeration does not convert to an integer implicitly, so the cast is needed before
    // comparing with the integer limits.
    auto v = static_cast<std::int32_t>(c);
    // Both ends count as members: 27 and 167 give true, while -1, 0, 26 and 168 give false. For a
    // value that passes, v - 27 lies in 0..140, which matches its row in
    // VEMORA_DRAWING_KNOWN_COLORS counted from zero.
    return v >= kFirstKnownColor && v <= kLastKnownColor;
}

// The ARGB value and the name ("AliceBlue") of a member; nothing for a value
// that is no member.
std::optional<std::uint32_t> known_color_argb(KnownColor c);
// The view does not own its characters, and the optional must be tested before it is read, as a
// cast integer may be no member. The member decides the name, not its colour, so Aqua and Cyan
// stay distinct although their ARGB values are equal.
std::optional<std::string_view> known_color_name(KnownColor c);
// The member named so, ignoring ASCII case.
std::optional<KnownColor> known_color_from_name(std::string_view name);

}  // namespace vemora::engine::drawing

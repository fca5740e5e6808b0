// Color: an ARGB colour, possibly carrying the identity of a known colour.
#pragma once

#include "gen/interop/color/color_base.hpp"
#include "gen/interop/color/known_color_model.hpp"
#include "vemora/engine/drawing/color.hpp"

namespace vemora::interop::api {

class Color final : public EngineValue<Color, gen::ColorBase, engine::drawing::Color> {
public:
    using EngineValue::EngineValue;

    static Color ctor_000_Color() { return {}; }

    static Color call_000_FromArgb(std::int32_t argb) { return Engine::from_argb(argb); }
    static Color call_001_FromArgb(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
        return Engine::from_argb(alpha, red, green, blue);
    }
    static Color call_002_FromArgb(std::int32_t alpha, const Color& base_color) {
        return Engine::from_argb(alpha, base_color.value);
    }
    static Color call_003_FromArgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
        return Engine::from_argb(red, green, blue);
    }
    static std::shared_ptr<Array<CmykColor>> call_000_ToCmyk(const std::shared_ptr<Array<Color>>& pixels);
    static CmykColor call_001_ToCmyk(const Color& pixel);
    static CmykColor call_000_ToCmykIcc(const Color& pixel);
    static std::shared_ptr<Array<CmykColor>> call_001_ToCmykIcc(const std::shared_ptr<Array<Color>>& pixels);
    static std::shared_ptr<Array<CmykColor>> call_002_ToCmykIcc(const std::shared_ptr<Array<Color>>& pixels,
                                                                const StreamRef& rgb_icc_stream,
                                                                const StreamRef& cmyk_icc_stream);
    static CmykColor call_003_ToCmykIcc(const Color& pixel, const StreamRef& rgb_icc_stream,
                                        const StreamRef& cmyk_icc_stream);
    static Color call_000_FromKnownColor(KnownColor color) {
        return Engine::from_known_color(static_cast<engine::drawing::KnownColor>(color));
    }
    static Color call_000_FromName(const String& name) { return Engine::from_name(name); }

    float call_000_GetBrightness() { return value.get_brightness(); }
    float call_000_GetHue() { return value.get_hue(); }
    float call_000_GetSaturation() { return value.get_saturation(); }
    std::int32_t call_000_ToArgb() { return value.to_argb(); }
    KnownColor call_000_ToKnownColor() { return static_cast<KnownColor>(value.to_known_color()); }

    std::uint8_t get_R() { return value.r(); }
    std::uint8_t get_G() { return value.g(); }
    std::uint8_t get_B() { return value.b(); }
    std::uint8_t get_A() { return value.a(); }
    bool get_IsKnownColor() { return value.is_known_color(); }
    bool get_IsEmpty() { return value.is_empty(); }
    bool get_IsNamedColor() { return value.is_named_color(); }
    String get_Name() { return value.name(); }

    static Color getsa_Empty() { return Engine::empty(); }
    // The named colours, Transparent among them.
#define VEMORA_INTEROP_NAMED_COLOR(name, snake, argb) \
    static Color getsa_##name() { return Engine::snake(); }
    VEMORA_DRAWING_KNOWN_COLORS(VEMORA_INTEROP_NAMED_COLOR)
#undef VEMORA_INTEROP_NAMED_COLOR
};

}  // namespace vemora::interop::api

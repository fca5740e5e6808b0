// CmykColor and CmykColorHelper: CMYK colours, and the conversions between
// them, ARGB pixels and colours, plain or through ICC profiles.
#pragma once

#include "gen/interop/color/cmyk_color_base.hpp"
#include "gen/interop/color/cmyk_color_helper_base.hpp"
#include "gen/interop/color/color_model.hpp"
#include "vemora/engine/drawing/cmyk_color.hpp"

namespace vemora::interop::api {

class CmykColor final : public EngineValue<CmykColor, gen::CmykColorBase, engine::drawing::CmykColor> {
public:
    using EngineValue::EngineValue;

    static CmykColor ctor_000_CmykColor() { return {}; }

    static std::shared_ptr<Array<CmykColor>> call_000_ToCmyk(const std::shared_ptr<Array<std::int32_t>>& argb_pixels);
    static CmykColor call_001_ToCmyk(std::int32_t argb_pixel) { return Engine::to_cmyk(argb_pixel); }
    static std::shared_ptr<Array<Color>> call_000_ToColor(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels);
    static Color call_001_ToColor(const CmykColor& cmyk_pixel) { return Engine::to_color(cmyk_pixel.value); }
    static std::shared_ptr<Array<Color>> call_000_ToColorIcc(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels);
    static Color call_001_ToColorIcc(const CmykColor& cmyk_pixel) { return Engine::to_color_icc(cmyk_pixel.value); }
    static std::shared_ptr<Array<Color>> call_002_ToColorIcc(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels,
                                                             const StreamRef& cmyk_icc_stream,
                                                             const StreamRef& rgb_icc_stream);
    static Color call_003_ToColorIcc(const CmykColor& cmyk_pixel, const StreamRef& cmyk_icc_stream,
                                     const StreamRef& rgb_icc_stream) {
        return Engine::to_color_icc(cmyk_pixel.value, cmyk_icc_stream.get(), rgb_icc_stream.get());
    }
    static CmykColor call_000_FromParams(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow,
                                         std::int32_t black) {
        return Engine::from_params(cyan, magenta, yellow, black);
    }
    static std::shared_ptr<Array<std::int32_t>> call_000_ToArgb32(const std::shared_ptr<Array<CmykColor>>& cmyk_pixels);

    std::int64_t call_000_ToValue() { return value.to_value(); }
    std::uint8_t get_C() { return value.c(); }
    std::uint8_t get_M() { return value.m(); }
    std::uint8_t get_Y() { return value.y(); }
    std::uint8_t get_K() { return value.k(); }
    bool get_IsEmpty() { return value.is_empty(); }
    static CmykColor getsa_Empty() { return Engine::empty(); }
};

// The same conversions over CMYK pixels packed into 32-bit integers.
class CmykColorHelper final : public gen::CmykColorHelperBase {
public:
    using Engine = engine::drawing::CmykColorHelper;
    using IntArray = std::shared_ptr<Array<std::int32_t>>;
    using ColorArray = std::shared_ptr<Array<Color>>;

    static IntArray call_000_ToCmyk(const IntArray& argb_pixels);
    static std::int32_t call_001_ToCmyk(std::int32_t argb_pixel) { return Engine::to_cmyk(argb_pixel); }
    static std::int32_t call_002_ToCmyk(const Color& pixel) { return Engine::to_cmyk(pixel.value); }
    static IntArray call_003_ToCmyk(const ColorArray& pixels);
    static ColorArray call_000_ToArgb(const IntArray& cmyk_pixels);
    static Color call_001_ToArgb(std::int32_t cmyk_pixel) { return Engine::to_argb(cmyk_pixel); }

    static ColorArray call_000_ToArgbIcc(const IntArray& cmyk_pixels);
    static ColorArray call_001_ToArgbIcc(const IntArray& cmyk_pixels, const StreamRef& cmyk_icc_stream,
                                         const StreamRef& rgb_icc_stream);
    static Color call_002_ToArgbIcc(std::int32_t cmyk_pixel) { return Engine::to_argb_icc(cmyk_pixel); }
    static Color call_003_ToArgbIcc(std::int32_t cmyk_pixel, const StreamRef& cmyk_icc_stream,
                                    const StreamRef& rgb_icc_stream) {
        return Engine::to_argb_icc(cmyk_pixel, cmyk_icc_stream.get(), rgb_icc_stream.get());
    }
    static IntArray call_000_ToCmykIcc(const ColorArray& pixels, const StreamRef& rgb_icc_stream,
                                       const StreamRef& cmyk_icc_stream);
    static IntArray call_001_ToCmykIcc(const ColorArray& pixels);
    static std::int32_t call_002_ToCmykIcc(const Color& pixel) { return Engine::to_cmyk_icc(pixel.value); }
    static std::int32_t call_003_ToCmykIcc(const Color& pixel, const StreamRef& rgb_icc_stream,
                                           const StreamRef& cmyk_icc_stream) {
        return Engine::to_cmyk_icc(pixel.value, rgb_icc_stream.get(), cmyk_icc_stream.get());
    }

    static std::int32_t call_000_GetC(std::int32_t cmyk) { return Engine::get_c(cmyk); }
    static std::int32_t call_000_GetM(std::int32_t cmyk) { return Engine::get_m(cmyk); }
    static std::int32_t call_000_GetY(std::int32_t cmyk) { return Engine::get_y(cmyk); }
    static std::int32_t call_000_GetK(std::int32_t cmyk) { return Engine::get_k(cmyk); }
    static std::int32_t call_000_FromComponents(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow,
                                                std::int32_t black) {
        return Engine::from_components(cyan, magenta, yellow, black);
    }

    static ByteArray call_000_ToCmykBytes(const IntArray& argb_pixels, std::int32_t start_index, std::int32_t length);
    static IntArray call_000_ToArgb32(const IntArray& cmyk_pixels);
    static ByteArray call_000_ToCmykIccBytes(const IntArray& pixels, std::int32_t start_index, std::int32_t length,
                                             const StreamRef& rgb_icc_stream, const StreamRef& cmyk_icc_stream);
};

}  // namespace vemora::interop::api

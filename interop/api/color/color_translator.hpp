// ColorTranslator: colours to and from HTML, OLE and Win32 notations.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_translator_base.hpp"
#include "vemora/engine/drawing/color_translator.hpp"

namespace vemora::interop::api {

class ColorTranslator final : public gen::ColorTranslatorBase {
public:
    using Engine = engine::drawing::ColorTranslator;

    static Color call_000_FromHtml(const String& html_color) { return Engine::from_html(html_color); }
    static Color call_000_FromOle(std::int32_t ole_color) { return Engine::from_ole(ole_color); }
    static Color call_000_FromWin32(std::int32_t win_32_color) { return Engine::from_win32(win_32_color); }
    static String call_000_ToHtml(const Color& c) { return Engine::to_html(c.value); }
    static std::int32_t call_000_ToOle(const Color& c) { return Engine::to_ole(c.value); }
    static std::int32_t call_000_ToWin32(const Color& c) { return Engine::to_win32(c.value); }
};

}  // namespace vemora::interop::api

// FontSettings and OpenTypeFontsCache: the process-wide font configuration.
#pragma once

#include "gen/interop/geometry/font_settings_base.hpp"
#include "gen/interop/geometry/open_type_fonts_cache_base.hpp"
#include "vemora/engine/drawing/font_settings.hpp"

namespace vemora::interop::api {

class FontSettingsModel : public gen::FontSettingsBase {
public:
    using Engine = engine::drawing::FontSettings;
};

class OpenTypeFontsCacheModel : public gen::OpenTypeFontsCacheBase {
public:
    using Engine = engine::drawing::OpenTypeFontsCache;
};

}  // namespace vemora::interop::api

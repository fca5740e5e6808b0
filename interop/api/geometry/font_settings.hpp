// FontSettings and OpenTypeFontsCache: the process-wide font configuration.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/geometry/font_settings_base.hpp"
#include "gen/interop/geometry/open_type_fonts_cache_base.hpp"
#include "vemora/engine/drawing/font_settings.hpp"

namespace vemora::interop::api {

class FontSettings final : public gen::FontSettingsBase {
public:
    using Engine = engine::drawing::FontSettings;
    using StringArray = std::shared_ptr<Array<String>>;

    static StringArray call_000_GetFontsFolders() { return make_array<String>(Engine::get_fonts_folders()); }
    static StringArray call_000_GetDefaultFontsFolders() {
        return make_array<String>(Engine::get_default_fonts_folders());
    }
    static void call_000_SetFontsFolder(const String& font_folder) { Engine::set_fonts_folder(font_folder); }
    static void call_000_SetFontsFolders(const StringArray& fonts_folders, bool recursive) {
        Engine::set_fonts_folders(engine_array(fonts_folders), recursive);
    }
    static void call_000_Reset() { Engine::reset(); }
    static void call_000_UpdateFonts() { Engine::update_fonts(); }
    static String call_000_GetAdobeFontName(const String& font_family_name) {
        return Engine::get_adobe_font_name(font_family_name);
    }
    static void call_000_SetAllowedFonts(const StringArray& font_list) {
        Engine::set_allowed_fonts(engine_array(font_list));
    }
    static bool call_000_IsFontAllowed(const String& font_name) { return Engine::is_font_allowed(font_name); }
    static String call_000_GetReplacementFont(const String& font_name) {
        return Engine::get_replacement_font(font_name);
    }
    static StringArray call_000_GetFontReplacements(const String& font_name) {
        return make_array<String>(Engine::get_font_replacements(font_name));
    }
    static void call_000_SetFontReplacements(const String& font_to_replace, const StringArray& font_names) {
        Engine::set_font_replacements(font_to_replace, engine_array(font_names));
    }
    static void call_000_ClearFontReplacements() { Engine::clear_font_replacements(); }
    static void call_000_RemoveFontCacheFile() { Engine::remove_font_cache_file(); }

    static bool getsa_GetSystemAlternativeFont() { return Engine::get_system_alternative_font(); }
    static void setsa_GetSystemAlternativeFont(bool value) { Engine::set_get_system_alternative_font(value); }
    static String getsa_DefaultFontName() { return Engine::default_font_name(); }
    static void setsa_DefaultFontName(const String& value) { Engine::set_default_font_name(value); }
};

class OpenTypeFontsCache final : public gen::OpenTypeFontsCacheBase {
public:
    static void call_000_UpdateCache() { engine::drawing::OpenTypeFontsCache::update_cache(); }
};

}  // namespace vemora::interop::api

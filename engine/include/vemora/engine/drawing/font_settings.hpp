// The installed fonts and the font configuration.
//
// A FontRegistry scans font folders with FreeType (TrueType, OpenType,
// collections, Type 1 and WOFF files), answers which families and faces are
// installed, and holds the settings that decide which font stands in for a
// requested one: an allowed list, per-name replacement lists, the default
// font name and whether a similar installed font may be chosen. Scans are
// lazy (the first question scans) and cached in a file, so that unchanged
// font files are not opened again.
//
// FontSettings and OpenTypeFontsCache are the process-wide face of it: their
// static members act on FontRegistry::process(). Every FontRegistry is safe
// to use from several threads.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/font_enums.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::drawing {

// One face of an installed font file.
struct FontFace {
    std::string path;
    std::int32_t index = 0;       // within a collection
    std::string family;           // "DejaVu Sans"
    std::string style_name;       // "Bold Oblique"
    std::string postscript_name;  // "DejaVuSans-BoldOblique"; may be empty
    bool bold = false;
    bool italic = false;

    friend bool operator==(const FontFace&, const FontFace&) = default;
};

class FontRegistry {
public:
    // Default folders, no cache file.
    FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // The registry behind FontSettings. Its cache file lies in
    // $XDG_CACHE_HOME/vemora.psd (or ~/.cache/vemora.psd) when either is known.
    static FontRegistry& process();

    // The folders searched on this system: /usr/share/fonts,
    // /usr/local/share/fonts, the user's data folder's fonts and ~/.fonts.
    static std::vector<std::string> default_fonts_folders();
    std::vector<std::string> fonts_folders() const;
    // Replaces the folders searched; set_fonts_folder searches subfolders.
    // Null folders are refused. The next question rescans.
    void set_fonts_folder(StringArg font_folder);
    void set_fonts_folders(ArrayArg<NullableString> fonts_folders, bool recursive);
    // Default folders and settings again.
    void reset();
    // Rescans now, opening only the files that changed since the cache.
    void update_fonts();
    // Rescans now, opening every file, and rewrites the cache.
    void update_cache();
    // Where the scan cache is kept; nothing for no cache file.
    void set_cache_file(std::optional<std::string> path);
    std::optional<std::string> cache_file() const;
    void remove_font_cache_file();

    // Every installed face, and the family names, sorted.
    std::vector<FontFace> faces();
    std::vector<std::string> families();
    // The installed face of a family (or of a PostScript name) closest to a
    // style: bold and italic as asked, a regular-named face before others.
    std::optional<FontFace> find_font(std::string_view family, FontStyle style);
    // The PostScript name of a family's regular face, as text layers name
    // fonts; nothing when the family is not installed.
    std::optional<std::string> get_adobe_font_name(StringArg font_family_name);

    // A null list lifts the restriction; an empty one allows no font.
    void set_allowed_fonts(ArrayArg<NullableString> font_list);
    bool is_font_allowed(StringArg font_name) const;

    // The installed, allowed family to use for font_name: the font itself,
    // else the first of its replacements, else (when
    // get_system_alternative_font) a similar installed family, else the
    // default font; nothing when none of them is installed.
    std::optional<std::string> get_replacement_font(StringArg font_name);
    std::vector<std::string> get_font_replacements(StringArg font_name) const;
    // A null list removes the font's replacements.
    void set_font_replacements(StringArg font_to_replace, ArrayArg<NullableString> font_names);
    void clear_font_replacements();

    bool get_system_alternative_font() const;
    void set_get_system_alternative_font(bool value);
    // "Arial" unless set; may be set to null.
    std::optional<std::string> default_font_name() const;
    void set_default_font_name(StringArg value);

private:
    struct Folder {
        std::string path;
        bool recursive;
    };
    void scan_locked(bool reopen_all);
    void ensure_scanned_locked();
    bool allowed_locked(std::string_view name) const;
    std::optional<std::string> installed_locked(std::string_view name) const;

    mutable std::mutex mutex_;
    std::optional<std::vector<Folder>> folders_;  // nothing: the defaults
    std::optional<std::vector<std::string>> allowed_;
    std::map<std::string, std::vector<std::string>> replacements_;  // key in lower case
    bool system_alternative_ = true;
    std::optional<std::string> default_font_name_ = "Arial";
    std::optional<std::string> cache_file_;
    bool scanned_ = false;
    std::vector<FontFace> faces_;
};

class FontSettings {
public:
    FontSettings() = delete;

    static std::vector<std::string> get_fonts_folders() { return FontRegistry::process().fonts_folders(); }
    static std::vector<std::string> get_default_fonts_folders() { return FontRegistry::default_fonts_folders(); }
    static void set_fonts_folder(StringArg font_folder) { FontRegistry::process().set_fonts_folder(font_folder); }
    static void set_fonts_folders(ArrayArg<NullableString> fonts_folders, bool recursive) {
        FontRegistry::process().set_fonts_folders(fonts_folders, recursive);
    }
    static void reset() { FontRegistry::process().reset(); }
    static void update_fonts() { FontRegistry::process().update_fonts(); }
    static std::optional<std::string> get_adobe_font_name(StringArg font_family_name) {
        return FontRegistry::process().get_adobe_font_name(font_family_name);
    }
    static void set_allowed_fonts(ArrayArg<NullableString> font_list) {
        FontRegistry::process().set_allowed_fonts(font_list);
    }
    static bool is_font_allowed(StringArg font_name) { return FontRegistry::process().is_font_allowed(font_name); }
    static std::optional<std::string> get_replacement_font(StringArg font_name) {
        return FontRegistry::process().get_replacement_font(font_name);
    }
    static std::vector<std::string> get_font_replacements(StringArg font_name) {
        return FontRegistry::process().get_font_replacements(font_name);
    }
    static void set_font_replacements(StringArg font_to_replace, ArrayArg<NullableString> font_names) {
        FontRegistry::process().set_font_replacements(font_to_replace, font_names);
    }
    static void clear_font_replacements() { FontRegistry::process().clear_font_replacements(); }
    static void remove_font_cache_file() { FontRegistry::process().remove_font_cache_file(); }

    static bool get_system_alternative_font() { return FontRegistry::process().get_system_alternative_font(); }
    static void set_get_system_alternative_font(bool value) {
        FontRegistry::process().set_get_system_alternative_font(value);
    }
    static std::optional<std::string> default_font_name() { return FontRegistry::process().default_font_name(); }
    static void set_default_font_name(StringArg value) { FontRegistry::process().set_default_font_name(value); }
};

class OpenTypeFontsCache {
public:
    OpenTypeFontsCache() = delete;
    static void update_cache() { FontRegistry::process().update_cache(); }
};

}  // namespace vemora::engine::drawing

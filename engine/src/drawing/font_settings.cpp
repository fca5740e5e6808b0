/*
 * Finds the font files on the machine, keeps a list of their faces and answers which installed
 * family can serve for a requested name. A scan walks the folders, reuses cached results for files
 * whose size and time are unchanged, opens the rest through FreeType and leaves a sorted list for
 * the lookups. Scanning is lazy: changing the folders only clears a flag, and the next lookup that
 * needs faces rescans. One mutex guards the registry's state, and methods ending in _locked expect
 * the caller to hold it. Null arguments are rejected before the lock is taken, so a refused call
 * changes nothing.
 */
#include "vemora/engine/drawing/font_settings.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace vemora::engine::drawing {

namespace {

// Must match the first line of a cache file exactly; after a change to the line format, a new text
// here makes older files read as empty.
constexpr std::string_view kCacheHeader = "vemora.psd font cache 1";

// Owns one FreeType library handle for the length of a scan. Copying is deleted because two owners
// would release the same handle twice.
class FreeType {
public:
    FreeType() {
        if (FT_Init_FreeType(&library_)) throw InvalidOperationException("FreeType could not be initialised.");
    }
    ~FreeType() { FT_Done_FreeType(library_); }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;

    // The faces of a font file; none for a file FreeType cannot read.
    std::vector<FontFace> faces(const std::string& path) const {
        std::vector<FontFace> out;
        // The real count is known only once a face is open, so the loop starts with one and
        // corrects itself: a collection of three faces sets count to 3 on the first pass, then
        // indices 1 and 2 follow. A failure at a later index keeps the faces already gathered.
        FT_Long count = 1;
        for (FT_Long i = 0; i < count; ++i) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, path.c_str(), i, &face)) break;
            count = face->num_faces;
            // A face without a family name could not be looked up, so it is left out; the others
            // keep their true index in the file.
            if (face->family_name) {
                // The name strings belong to the open face, so they have to be copied into the
                // FontFace before FT_Done_Face.
                const char* ps = FT_Get_Postscript_Name(face);
                out.push_back({path, static_cast<std::int32_t>(i), face->family_name,
                               face->style_name ? face->style_name : "", ps ? ps : "",
                               (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                               (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
            }
            FT_Done_Face(face);
        }
        return out;
    }

private:
    FT_Library library_ = nullptr;
};

// Goes by the extension alone, in lower case, so "A.TTF" passes; whether the content is a font
// shows only when FreeType opens it.
bool is_font_file(const fs::path& p) {
    static constexpr std::array<std::string_view, 8> kExtensions = {".ttf", ".otf", ".ttc",  ".otc",
                                                                    ".pfb", ".pfa", ".woff", ".woff2"};
    std::string ext = detail::to_lower(p.extension().string());
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

// What the cache knows of one file: its size and time, and its faces.
struct CachedFile {
    std::uintmax_t size = 0;
    std::int64_t time = 0;
    std::vector<FontFace> faces;
};
using FileCache = std::map<std::string, CachedFile>;

// Fills in the size and time that decide whether a cached entry still holds. Returns false,
// without throwing, when either cannot be read, for instance because the file has just vanished.
bool stamp_of(const fs::path& p, CachedFile& file) {
    std::error_code ec;
    file.size = fs::file_size(p, ec);
    if (ec) return false;
    auto t = fs::last_write_time(p, ec);
    if (ec) return false;
    // A raw tick count of the file clock; it is only compared for equality with an earlier count.
    file.time = static_cast<std::int64_t>(t.time_since_epoch().count());
    return true;
}

// The cache format has no escaping, so text holding a separator or a line break must not be
// written to it.
bool printable(std::string_view s) {
    return s.find_first_of("\t\n\r") == std::string_view::npos;
}

// One line a face: path, size, time, index, bold, italic, family, style,
// PostScript name, tab-separated; a file without faces has index -1.
FileCache read_cache(const std::string& path) {
    FileCache cache;
    std::ifstream in(path);
    std::string line;
    // A missing or unreadable file fails this first read too, so it counts as an empty cache and
    // not as an error.
    if (!std::getline(in, line) || line != kCacheHeader) return cache;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        // The line of a file without faces ends after the italic column: path, size, time, -1, 0,
        // 0 makes 6 fields. Padding to 9 lets it pass the check below and leaves an entry with no
        // faces, which spares reopening that file on each scan.
        if (f.size() == 6) f.resize(9);
        if (f.size() != 9) return {};  // not ours: rescan everything
        // Lines with the same path share one entry, so the faces of a collection gather here while
        // its size and time are simply set again.
        CachedFile& file = cache[f[0]];
        try {
            // The number parsers throw on text that is not a number or is out of range; one such
            // line discards the whole cache, not just its own entry.
            file.size = std::stoull(f[1]);
            file.time = std::stoll(f[2]);
            int index = std::stoi(f[3]);
            if (index >= 0) file.faces.push_back({f[0], index, f[6], f[7], f[8], f[4] == "1", f[5] == "1"});
        } catch (const std::exception&) {
            return {};
        }
    }
    return cache;
}

// Writes the format read_cache reads; a change to the columns here must be made there too. Paths
// and faces whose text would break a line are skipped.
void write_cache(const std::string& path, const FileCache& cache) {
    std::string text(kCacheHeader);
    text += '\n';
    for (const auto& [file_path, file] : cache) {
        if (!printable(file_path)) continue;
        std::string stamp = file_path + '\t' + std::to_string(file.size) + '\t' + std::to_string(file.time) + '\t';
        if (file.faces.empty()) text += stamp + "-1\t0\t0\n";
        for (const FontFace& f : file.faces) {
            if (!printable(f.family) || !printable(f.style_name) || !printable(f.postscript_name)) continue;
            text += stamp + std::to_string(f.index) + '\t' + (f.bold ? "1" : "0") + '\t' + (f.italic ? "1" : "0") +
                    '\t' + f.family + '\t' + f.style_name + '\t' + f.postscript_name + '\n';
        }
    }
    // The cache only saves time: failing to write it costs a slower next scan.
    try {
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::exception&) {
    }
}

// Treats a variable that is set but empty like one that is unset, so callers never build a path
// from an empty base.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// Returns nothing when neither variable is set; the registry then works without a cache file and
// opens the fonts on every scan.
std::optional<std::string> default_cache_file() {
    if (auto cache = env("XDG_CACHE_HOME")) return *cache + "/vemora.psd/fonts.cache";
    if (auto home = env("HOME")) return *home + "/.cache/vemora.psd/fonts.cache";
    return std::nullopt;
}

// Turns a null argument into an exception naming the parameter; an empty string passes.
std::string required(StringArg s, std::string_view parameter) {
    if (!s) detail::throw_argument_null(parameter);
    return std::string(*s);
}

// A null list and a null entry raise the same exception, under the list's parameter name.
std::vector<std::string> required_all(ArrayArg<NullableString> list, std::string_view parameter) {
    if (!list) detail::throw_argument_null(parameter);
    std::vector<std::string> out;
    for (const NullableString& s : *list) {
        if (!s) detail::throw_argument_null(parameter);
        out.push_back(*s);
    }
    return out;
}

// Only the haystack is lowered, so the needle must already be in lower case.
bool contains_ci(std::string_view haystack, std::string_view needle) {
    return detail::to_lower(haystack).find(needle) != std::string::npos;
}

// Installed families that can stand in for a missing font, by the kind of
// face its name suggests; metric-compatible families come first.
const std::vector<std::string_view>& alternatives_for(std::string_view name) {
    static const std::vector<std::string_view> mono = {"Liberation Mono", "Cousine",          "Nimbus Mono PS",
                                                       "Noto Sans Mono",  "DejaVu Sans Mono", "Droid Sans Mono"};
    static const std::vector<std::string_view> serif = {"Liberation Serif", "Tinos",        "Nimbus Roman",
                                                        "Noto Serif",       "DejaVu Serif", "Droid Serif"};
    static const std::vector<std::string_view> sans = {"Liberation Sans", "Arimo", "Nimbus Sans", "Noto Sans",
                                                       "DejaVu Sans",     "Lato",  "Droid Sans"};
    // The order of the tests decides names that match several kinds. "Noto Sans Mono" must meet
    // the mono words before "sans", and "MS Sans Serif" must meet "sans" before "serif". A name
    // that matches nothing gets the sans list.
    for (std::string_view word : {"mono", "courier", "consol", "code", "typewriter"})
        if (contains_ci(name, word)) return mono;
    if (contains_ci(name, "sans")) return sans;
    for (std::string_view word : {"serif", "times", "roman", "georgia", "garamond", "cambria", "book"})
        if (contains_ci(name, word)) return serif;
    return sans;
}

// Tells the plain styles from special cuts such as "Light" or "Condensed", which find_font ranks
// lower when the bold and italic flags are equal.
bool regular_named(std::string_view style) {
    for (std::string_view s :
         {"Regular", "Book", "Normal", "Roman", "Bold", "Italic", "Oblique", "Bold Italic", "Bold Oblique"})
        if (detail::iequals(style, s)) return true;
    return false;
}

}  // namespace

FontRegistry::FontRegistry() = default;

// The registry shared by the whole process. The cache path is set inside call_once, before any
// caller can hold the reference, which is why it is written without the lock.
FontRegistry& FontRegistry::process() {
    static FontRegistry registry;
    static std::once_flag cache_set;
    std::call_once(cache_set, [] { registry.cache_file_ = default_cache_file(); });
    return registry;
}

// XDG_DATA_HOME replaces ~/.local/share, while ~/.fonts is added whenever HOME is set. Folders are
// not checked for existence here; the scan passes over those that are not directories.
std::vector<std::string> FontRegistry::default_fonts_folders() {
    std::vector<std::string> out = {"/usr/share/fonts", "/usr/local/share/fonts"};
    auto home = env("HOME");
    if (auto data = env("XDG_DATA_HOME"))
        out.push_back(*data + "/fonts");
    else if (home)
        out.push_back(*home + "/.local/share/fonts");
    if (home) out.push_back(*home + "/.fonts");
    return out;
}

std::vector<std::string> FontRegistry::fonts_folders() const {
    std::lock_guard lock(mutex_);
    // No folder list means the defaults; a list that was set but is empty stays empty and makes a
    // scan find nothing.
    if (!folders_) return default_fonts_folders();
    std::vector<std::string> out;
    for (const Folder& f : *folders_) out.push_back(f.path);
    return out;
}

// Replaces all folders by this one, searched with its subfolders. The old faces stay in place
// until the next lookup rescans.
void FontRegistry::set_fonts_folder(StringArg font_folder) {
    std::string folder = required(font_folder, "fontFolder");
    std::lock_guard lock(mutex_);
    folders_ = std::vector<Folder>{{folder, true}};
    scanned_ = false;
}

void FontRegistry::set_fonts_folders(ArrayArg<NullableString> fonts_folders, bool recursive) {
    std::vector<Folder> folders;
    for (std::string& path : required_all(fonts_folders, "fontsFolders"))
        folders.push_back({std::move(path), recursive});
    std::lock_guard lock(mutex_);
    folders_ = std::move(folders);
    scanned_ = false;
}

// Restores the default settings but leaves the cache file path as it is. The scan flag is cleared
// because the folders may have changed.
void FontRegistry::reset() {
    std::lock_guard lock(mutex_);
    folders_.reset();
    allowed_.reset();
    replacements_.clear();
    system_alternative_ = true;
    default_font_name_ = "Arial";
    scanned_ = false;
}

// Rescans even if a scan was already done, which is how fonts installed since then are noticed;
// unchanged files still come from the cache.
void FontRegistry::update_fonts() {
    std::lock_guard lock(mutex_);
    scan_locked(false);
}

// Opens every font file again, whatever its size and time say, and rewrites the cache.
void FontRegistry::update_cache() {
    std::lock_guard lock(mutex_);
    scan_locked(true);
}

// Does not trigger a scan: the new path is first used by the next one.
void FontRegistry::set_cache_file(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    cache_file_ = std::move(path);
}

std::optional<std::string> FontRegistry::cache_file() const {
    std::lock_guard lock(mutex_);
    return cache_file_;
}

void FontRegistry::remove_font_cache_file() {
    std::lock_guard lock(mutex_);
    if (!cache_file_) return;
    std::error_code ec;
    // Removing a file that does not exist sets no error, so only a real failure throws. The faces
    // already in memory stay.
    fs::remove(*cache_file_, ec);
    if (ec) throw IOException("The font cache file '" + *cache_file_ + "' could not be removed: " + ec.message());
}

// Rebuilds faces_ from the folders; the caller must hold mutex_. With reopen_all the old cache is
// not even read, so no entry can match and each file is opened.
void FontRegistry::scan_locked(bool reopen_all) {
    FileCache known = cache_file_ && !reopen_all ? read_cache(*cache_file_) : FileCache{};
    FileCache found;
    // Created only when a file has to be opened, so a scan served wholly by the cache never starts
    // FreeType. Further down it also tells whether anything was opened.
    std::optional<FreeType> freetype;
    auto visit = [&](const fs::path& p) {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec) || !is_font_file(p)) return;
        CachedFile file;
        if (!stamp_of(p, file)) return;
        std::string path = p.string();
        auto it = known.find(path);
        if (it != known.end() && it->second.size == file.size && it->second.time == file.time) {
            // Keyed by path, so a file reached through two overlapping folders is listed once.
            found[path] = it->second;
            return;
        }
        if (!freetype) freetype.emplace();
        file.faces = freetype->faces(path);
        found[path] = std::move(file);
    };
    std::vector<Folder> folders;
    if (folders_)
        folders = *folders_;
    else
        for (std::string& f : default_fonts_folders()) folders.push_back({std::move(f), true});
    for (const Folder& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder.path, ec)) continue;
        auto options = fs::directory_options::skip_permission_denied;
        if (folder.recursive) {
            // An error while stepping ends the walk of this folder only; what was visited before
            // it is kept.
            for (fs::recursive_directory_iterator it(folder.path, options, ec), end; !ec && it != end; it.increment(ec))
                visit(it->path());
        } else {
            for (fs::directory_iterator it(folder.path, options, ec), end; !ec && it != end; it.increment(ec))
                visit(it->path());
        }
    }
    faces_.clear();
    for (const auto& [path, file] : found) faces_.insert(faces_.end(), file.faces.begin(), file.faces.end());
    // families() needs equal family names side by side, and the lookups take the first of equal
    // matches, so this order also makes their answers repeatable.
    std::sort(faces_.begin(), faces_.end(), [](const FontFace& a, const FontFace& b) {
        return std::tie(a.family, a.style_name, a.path, a.index) < std::tie(b.family, b.style_name, b.path, b.index);
    });
    scanned_ = true;
    // A new or changed file starts FreeType and a removed one changes the count, so together these
    // tests notice when the stored cache is out of date.
    if (cache_file_ && (reopen_all || found.size() != known.size() || freetype)) write_cache(*cache_file_, found);
}

void FontRegistry::ensure_scanned_locked() {
    if (!scanned_) scan_locked(false);
}

std::vector<FontFace> FontRegistry::faces() {
    std::lock_guard lock(mutex_);
    ensure_scanned_locked();
    return faces_;
}

// The list is sorted by family, so comparing with the last name added is enough to drop
// duplicates.
std::vector<std::string> FontRegistry::families() {
    std::lock_guard lock(mutex_);
    ensure_scanned_locked();
    std::vector<std::string> out;
    for (const FontFace& f : faces_)
        if (out.empty() || out.back() != f.family) out.push_back(f.family);
    return out;
}

// Looks for a PostScript name first, which identifies one face and so ignores the style, then for
// the best face of the family. The list of allowed fonts plays no part here.
std::optional<FontFace> FontRegistry::find_font(std::string_view family, FontStyle style) {
    std::lock_guard lock(mutex_);
    ensure_scanned_locked();
    for (const FontFace& f : faces_)
        if (!f.postscript_name.empty() && detail::iequals(f.postscript_name, family)) return f;
    bool bold = has_flag(style, FontStyle::Bold), italic = has_flag(style, FontStyle::Italic);
    const FontFace* best = nullptr;
    int best_score = 0;
    for (const FontFace& f : faces_) {
        if (!detail::iequals(f.family, family)) continue;
        // Lower is better, and a wrong weight outweighs a wrong slant and an unusual style
        // together (4 against 2 + 1). Asked for bold: "Bold" scores 0, "Bold Italic" 2 and
        // "Regular" 4. On a tie the earlier face stays.
        int score = 4 * (f.bold != bold) + 2 * (f.italic != italic) + !regular_named(f.style_name);
        if (!best || score < best_score) {
            best = &f;
            best_score = score;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<std::string> FontRegistry::get_adobe_font_name(StringArg font_family_name) {
    std::string family = required(font_family_name, "fontFamilyName");
    // find_font takes the lock itself, so none is taken here.
    auto face = find_font(family, FontStyle::Regular);
    if (!face || face->postscript_name.empty()) return std::nullopt;
    return face->postscript_name;
}

// A null list lifts the restriction, while an empty one allows no font at all.
void FontRegistry::set_allowed_fonts(ArrayArg<NullableString> font_list) {
    std::optional<std::vector<std::string>> allowed;
    if (font_list) allowed = required_all(font_list, "fontList");
    std::lock_guard lock(mutex_);
    allowed_ = std::move(allowed);
}

bool FontRegistry::allowed_locked(std::string_view name) const {
    if (!allowed_) return true;
    return std::any_of(allowed_->begin(), allowed_->end(),
                       [&](const std::string& a) { return detail::iequals(a, name); });
}

// Checks the name against the allowed list only; it does not say whether the font is installed.
bool FontRegistry::is_font_allowed(StringArg font_name) const {
    std::string name = required(font_name, "fontName");
    std::lock_guard lock(mutex_);
    return allowed_locked(name);
}

// Takes a family or PostScript name and returns the family. The font passes if either the name
// asked for or its family is allowed. It reads faces_, so a scan must have been done.
std::optional<std::string> FontRegistry::installed_locked(std::string_view name) const {
    for (const FontFace& f : faces_)
        if (detail::iequals(f.family, name) ||
            (!f.postscript_name.empty() && detail::iequals(f.postscript_name, name))) {
            if (allowed_locked(name) || allowed_locked(f.family)) return f.family;
            return std::nullopt;
        }
    return std::nullopt;
}

// Tries in turn the font itself, its own replacements, system families of a similar kind, the
// default font and at last any allowed face. The first hit that is installed and allowed wins;
// nothing is returned if all fail.
std::optional<std::string> FontRegistry::get_replacement_font(StringArg font_name) {
    std::string name = required(font_name, "fontName");
    std::lock_guard lock(mutex_);
    ensure_scanned_locked();
    if (auto f = installed_locked(name)) return f;
    if (auto it = replacements_.find(detail::to_lower(name)); it != replacements_.end())
        for (const std::string& r : it->second)
            if (auto f = installed_locked(r)) return f;
    if (system_alternative_) {
        for (std::string_view alt : alternatives_for(name))
            if (auto f = installed_locked(alt)) return f;
    }
    if (default_font_name_)
        if (auto f = installed_locked(*default_font_name_)) return f;
    // The last resort follows the same switch as the similar families, so with it off only the
    // caller's own choices can be returned.
    if (system_alternative_)
        for (const FontFace& f : faces_)
            if (allowed_locked(f.family)) return f.family;
    return std::nullopt;
}

std::vector<std::string> FontRegistry::get_font_replacements(StringArg font_name) const {
    std::string name = required(font_name, "fontName");
    std::lock_guard lock(mutex_);
    auto it = replacements_.find(detail::to_lower(name));
    return it == replacements_.end() ? std::vector<std::string>{} : it->second;
}

// Replacements are stored under the name in lower case, as the lookups expect. A null list removes
// the entry and a new list replaces the old one whole.
void FontRegistry::set_font_replacements(StringArg font_to_replace, ArrayArg<NullableString> font_names) {
    std::string key = detail::to_lower(required(font_to_replace, "fontToReplace"));
    std::optional<std::vector<std::string>> names;
    if (font_names) names = required_all(font_names, "fontNames");
    std::lock_guard lock(mutex_);
    if (names)
        replacements_[key] = std::move(*names);
    else
        replacements_.erase(key);
}

void FontRegistry::clear_font_replacements() {
    std::lock_guard lock(mutex_);
    replacements_.clear();
}

bool FontRegistry::get_system_alternative_font() const {
    std::lock_guard lock(mutex_);
    return system_alternative_;
}

void FontRegistry::set_get_system_alternative_font(bool value) {
    std::lock_guard lock(mutex_);
    system_alternative_ = value;
}

std::optional<std::string> FontRegistry::default_font_name() const {
    std::lock_guard lock(mutex_);
    return default_font_name_;
}

// Null means no default, and get_replacement_font then skips that step.
void FontRegistry::set_default_font_name(StringArg value) {
    std::lock_guard lock(mutex_);
    default_font_name_ = value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace vemora::engine::drawing

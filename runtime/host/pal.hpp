// The host's platform layer: environment, paths, directory listing, the
// running executable, the dynamic loader and console lines. Linux only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace pal {

using string_t = std::string;

// True only when the variable is set and non-empty; `value` receives it when
// set (also when empty) and is emptied when unset.
bool getenv(const char* name, string_t& value);
// strtol's reading of the text, narrowed to 32 bits.
int32_t to_int(const string_t& text);
// True when the path opens for reading as a file stream (a directory does).
bool is_file_exists(const string_t& path);

void path_append(string_t& path, const string_t& part);
inline void build_path_into(string_t&) {}
template <class... Parts>
void build_path_into(string_t& path, const string_t& part, const Parts&... rest) {
    path_append(path, part);
    build_path_into(path, rest...);
}
template <class... Parts>
string_t build_path(const string_t& base, const Parts&... parts) {
    string_t path = base;
    build_path_into(path, string_t(parts)...);
    return path;
}
string_t path_get_directory(const string_t& path);
bool path_is_relative(const string_t& path);
string_t get_entry_point_exe();

void* load_library(const string_t& path);
bool get_module(const string_t& path, void*& handle);
void* get_symbol(void* handle, const char* name);
void free_library(void* handle);

void out_vprintf(const char* format, va_list args);
void err_vprintf(const char* format, va_list args);

void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& list);
bool get_major_netcore_path(const string_t& root, const string_t& library_file_name, string_t& path);

string_t join(const std::vector<string_t>& list, char separator, bool unique);
string_t join_unique(const std::vector<string_t>& list, char separator);
string_t join_to_full_path(const string_t& base, const std::vector<string_t>& list, char separator);

}  // namespace pal

// The version a runtime folder name carries ("netcore<major>.<minor>").
struct NetcoreVersion {
    int32_t major;
    int32_t minor;
    NetcoreVersion() = default;
    NetcoreVersion(int32_t major_, int32_t minor_) : major(major_), minor(minor_) {}
    bool operator<(const NetcoreVersion& other) const {
        return major < other.major || (major == other.major && minor < other.minor);
    }
};

struct NetcoreFolder {
    NetcoreVersion version;
    pal::string_t name;
};

bool try_parse(const pal::string_t& name, NetcoreVersion& version);
bool split(const pal::string_t& text, pal::string_t& first, pal::string_t& second);
bool try_parse_int(const pal::string_t& text, int32_t& value);
pal::string_t cxxaw_substr(const pal::string_t& text, std::size_t position, std::size_t length);
bool cxxaw_isdigitstr(const pal::string_t& text);

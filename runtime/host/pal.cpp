#include "pal.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace pal {

bool getenv(const char* name, string_t& value) {
    const char* v = std::getenv(name);
    if (!v) {
        value.clear();
        return false;
    }
    value = v;
    return !value.empty();
}

int32_t to_int(const string_t& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool is_file_exists(const string_t& path) {
    std::ifstream in(path);
    return in.good();
}

void path_append(string_t& path, const string_t& part) {
    if (path.empty())
        path = part;
    else
        path += "/" + part;
}

string_t path_get_directory(const string_t& path) {
    std::size_t slash = path.rfind('/');
    return slash == string_t::npos ? string_t() : path.substr(0, slash);
}

bool path_is_relative(const string_t& path) {
    return path.empty() || path[0] != '/';
}

string_t get_entry_point_exe() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return string_t();
    return string_t(buffer, static_cast<std::size_t>(n));
}

void* load_library(const string_t& path) {
    return ::dlopen(path.c_str(), RTLD_GLOBAL | RTLD_NOW);
}

bool get_module(const string_t& path, void*& handle) {
    handle = ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
    return handle != nullptr;
}

void* get_symbol(void* handle, const char* name) {
    return ::dlsym(handle, name);
}

void free_library(void* handle) {
    ::dlclose(handle);
}

void out_vprintf(const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
}

void err_vprintf(const char* format, va_list args) {
    std::vfprintf(stderr, format, args);
    std::fputs("\r\n", stderr);
    std::fflush(stderr);
}

namespace {

// Joins a folder and an entry name, adding "/" only when the folder does
// not already end with one.
string_t join_entry(const string_t& root, const string_t& name) {
    if (!root.empty() && root.back() == '/') return root + name;
    return root + "/" + name;
}

bool is_dot_entry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Calls visit(name) for each sub-directory entry of `root` (entries of
// unknown type and symbolic links are skipped); false when unreadable.
template <class Visit>
bool for_each_subdirectory(const string_t& root, Visit visit) {
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR || is_dot_entry(entry->d_name)) continue;
        try {
            visit(string_t(entry->d_name));
        } catch (...) {
            ::closedir(dir);
            throw;
        }
    }
    ::closedir(dir);
    return true;
}

}  // namespace

void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& list) {
    for_each_subdirectory(root, [&](const string_t& name) {
        string_t folder = join_entry(root, name);
        if (debug) {
            folder = join_entry(folder, "debug");
            if (!is_file_exists(folder)) return;
        }
        // The drawing sibling's folder goes behind every other one.
        if (name == "sketra")
            list.push_back(folder);
        else
            list.insert(list.begin(), folder);
    });
}

bool get_major_netcore_path(const string_t& root, const string_t& library_file_name, string_t& path) {
    std::vector<NetcoreFolder> folders;
    bool readable = for_each_subdirectory(root, [&](const string_t& name) {
        NetcoreVersion version;
        if (try_parse(name, version)) folders.push_back(NetcoreFolder{version, name});
    });
    if (!readable) return false;
    std::sort(folders.begin(), folders.end(),
              [](const NetcoreFolder& a, const NetcoreFolder& b) { return a.version < b.version; });
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        string_t candidate = join_entry(root, it->name);
        if (is_file_exists(join_entry(candidate, library_file_name))) {
            path = candidate;
            return true;
        }
    }
    return false;
}

string_t join(const std::vector<string_t>& list, char separator, bool unique) {
    string_t out;
    std::vector<const string_t*> seen;
    bool first = true;
    for (const string_t& item : list) {
        if (unique && std::any_of(seen.begin(), seen.end(), [&](const string_t* s) { return *s == item; })) continue;
        seen.push_back(&item);
        if (!first) out += separator;
        out += item;
        first = false;
    }
    return out;
}

string_t join_unique(const std::vector<string_t>& list, char separator) {
    return join(list, separator, true);
}

string_t join_to_full_path(const string_t& base, const std::vector<string_t>& list, char separator) {
    string_t out;
    for (const string_t& item : list) {
        out += path_is_relative(item) ? build_path(base, item) : item;
        out += separator;
    }
    while (!out.empty() && out.back() == separator) out.pop_back();
    return out;
}

}  // namespace pal

bool try_parse(const pal::string_t& name, NetcoreVersion& version) {
    static const pal::string_t prefix = "netcore";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    pal::string_t first, second;
    if (!split(cxxaw_substr(name, prefix.size(), pal::string_t::npos), first, second)) return false;
    int32_t major = 0, minor = 0;
    if (!try_parse_int(first, major) || !try_parse_int(second, minor)) return false;
    version = NetcoreVersion(major, minor);
    return true;
}

bool split(const pal::string_t& text, pal::string_t& first, pal::string_t& second) {
    std::size_t dot = text.find('.');
    if (dot == pal::string_t::npos || text.find('.', dot + 1) != pal::string_t::npos) return false;
    first = text.substr(0, dot);
    second = text.substr(dot + 1);
    return true;
}

bool try_parse_int(const pal::string_t& text, int32_t& value) {
    if (!cxxaw_isdigitstr(text)) return false;
    // Beyond the 32-bit range the folder name is an error, not a mismatch:
    // it ends the host start-up with the out-of-range exception "stoi".
    int64_t v = 0;
    for (char c : text) {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) throw std::out_of_range("stoi");
    }
    value = static_cast<int32_t>(v);
    return true;
}

pal::string_t cxxaw_substr(const pal::string_t& text, std::size_t position, std::size_t length) {
    if (position > text.size()) return pal::string_t();
    pal::string_t part = text.substr(position, length);
    std::size_t zero = part.find('\0');
    return zero == pal::string_t::npos ? part : part.substr(0, zero);
}

bool cxxaw_isdigitstr(const pal::string_t& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

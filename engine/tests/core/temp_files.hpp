// Files the stream tests make: a folder of this process under the system's
// temporary folder, and a file's whole content.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace vemora::engine::test_files {

// The folder goes, with what is left in it, when the process that made it
// ends (not a forked child that exits).
inline std::filesystem::path temp_dir(const std::string& prefix) {
    struct Made {
        pid_t owner = ::getpid();
        std::vector<std::filesystem::path> dirs;
        ~Made() {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const auto& d : dirs) std::filesystem::remove_all(d, ignored);
        }
    };
    static Made made;
    auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (std::find(made.dirs.begin(), made.dirs.end(), dir) == made.dirs.end()) made.dirs.push_back(dir);
    return dir;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vemora::engine::test_files

// The engine's folders stand in one order of layers, each including only
// folders below it: the order is the `layers` block of docs/architecture.md,
// and every include of engine/src and engine/include is held against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VEMORA_SOURCE_ROOT;

// Floor of each folder, 0 the ground; folders named on one line share a
// floor and may not include each other.
std::map<std::string, int> read_layers(std::string& error) {
    std::ifstream in(kRoot / "docs" / "architecture.md");
    if (!in) {
        error = "docs/architecture.md cannot be read";
        return {};
    }
    std::vector<std::vector<std::string>> lines;  // top floor first
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == "```layers";
            continue;
        }
        if (line == "```") break;
        std::istringstream words(line);
        std::vector<std::string> floor;
        for (std::string w; words >> w;) floor.push_back(w);
        if (!floor.empty()) lines.push_back(floor);
    }
    if (lines.empty()) error = "docs/architecture.md has no ```layers block";
    std::map<std::string, int> floors;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (const std::string& folder : lines[i])
            if (!floors.emplace(folder, static_cast<int>(lines.size() - 1 - i)).second)
                error = "the layers block names '" + folder + "' twice";
    return floors;
}

// The folder a path under engine/src or engine/include/vemora/engine
// belongs to: its first folder there, and core for the files directly in it.
std::string folder_of(const fs::path& relative) {
    auto it = relative.begin();
    if (relative.begin() == relative.end() || std::next(it) == relative.end()) return "core";
    return it->string();
}

struct Include {
    fs::path file;
    int line = 0;
    std::string text;
    std::string from, to;
};

// Includes between engine folders. An include names an engine file by
// "vemora/engine/...", by a path from engine/src ("psd/sections.hpp"), or
// beside the including file ("distance.hpp"); anything else is outside the
// engine.
std::vector<Include> engine_includes() {
    const fs::path src = kRoot / "engine" / "src", include = kRoot / "engine" / "include" / "vemora" / "engine";
    const std::regex directive(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> out;
    for (const fs::path& base : {src, include}) {
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file()) continue;
            const fs::path& file = entry.path();
            const std::string ext = file.extension().string();
            if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".in") continue;
            const std::string from = folder_of(fs::relative(file, base));
            std::ifstream in(file);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (!std::regex_search(line, m, directive)) continue;
                const std::string target = m[1];
                std::optional<std::string> to;
                if (target.rfind("vemora/engine/", 0) == 0)
                    to = folder_of(fs::path(target.substr(std::string("vemora/engine/").size())));
                else if (fs::exists(file.parent_path() / target))
                    to = from;
                else if (fs::exists(src / target))
                    to = folder_of(fs::path(target));
                if (to) out.push_back({fs::relative(file, kRoot), n, target, from, *to});
            }
        }
    }
    return out;
}

TEST(EngineLayers, EveryFolderHasItsFloor) {
    std::string error;
    const std::map<std::string, int> floors = read_layers(error);
    ASSERT_EQ(error, "");
    std::set<std::string> folders{"core"};
    for (const fs::path& base : {kRoot / "engine" / "src", kRoot / "engine" / "include" / "vemora" / "engine"})
        for (const auto& entry : fs::directory_iterator(base))
            if (entry.is_directory()) folders.insert(entry.path().filename().string());
    for (const std::string& folder : folders)
        EXPECT_TRUE(floors.count(folder)) << "engine folder '" << folder << "' is missing from the layers block";
    for (const auto& [folder, floor] : floors)
        EXPECT_TRUE(folders.count(folder)) << "the layers block names '" << folder << "', which is no engine folder";
}

TEST(EngineLayers, EachFolderIncludesOnlyFoldersBelowIt) {
    std::string error;
    const std::map<std::string, int> floors = read_layers(error);
    ASSERT_EQ(error, "");
    const std::vector<Include> includes = engine_includes();
    ASSERT_GT(includes.size(), 100u) << "the engine's sources were not found under " << kRoot;
    for (const Include& i : includes) {
        if (i.from == i.to || !floors.count(i.from) || !floors.count(i.to)) continue;
        EXPECT_LT(floors.at(i.to), floors.at(i.from))
            << i.file.string() << ":" << i.line << ": " << i.from << " includes " << i.to << " (\"" << i.text
            << "\"), which does not stand below it";
    }
}

}  // namespace

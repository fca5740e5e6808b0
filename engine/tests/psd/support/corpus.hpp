// Where the corpus documents are: VEMORA_CORPUS, else the shared corpus
// beside the project.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace vemora::engine::testing {

inline std::filesystem::path corpus_root() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env && *env ? env : VEMORA_DEFAULT_CORPUS;
}

}  // namespace vemora::engine::testing

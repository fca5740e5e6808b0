// Where the corpus documents are: VEMORA_CORPUS, else the shared corpus
// beside the project.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vemora::engine::testing {

inline std::filesystem::path corpus_root() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env && *env ? env : VEMORA_DEFAULT_CORPUS;
}

// Calls `f(document, path)` for every corpus document that opens; answers
// how many did.
template <class F>
std::size_t for_each_document(F&& f) {
    std::size_t documents = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus_root())) {
        const auto ext = entry.path().extension();
        if (ext != ".psd" && ext != ".psb") continue;
        psd::Document d;
        try {
            d = psd::Document::open(entry.path().string());
        } catch (const Exception&) {
            continue;
        }
        ++documents;
        f(d, entry.path().string());
    }
    return documents;
}

}  // namespace vemora::engine::testing

// The work a PSD fuzz target may do per input under the sanitizers: larger
// documents are opened but not decoded, so that each run stays short.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstdint>

namespace vemora_fuzz {

constexpr std::uint64_t pixel_budget = 16ull << 20;
constexpr std::uint64_t row_budget = 1ull << 18;

inline bool within_budget(const vemora::engine::psd::Document& d) {
    std::uint64_t bytes = 0, rows = 0;
    auto add = [&](const vemora::engine::psd::Channel& c) {
        bytes += c.format().plane_bytes();
        rows += static_cast<std::uint64_t>(c.format().height);
    };
    for (const vemora::engine::psd::Layer& l : d.layers())
        for (const vemora::engine::psd::Channel& c : l.channels()) add(c);
    for (const vemora::engine::psd::Channel& c : d.merged()) add(c);
    return bytes <= pixel_budget && rows <= row_budget;
}

}  // namespace vemora_fuzz

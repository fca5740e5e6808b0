// Fuzzes the PSD reader: open, decode every channel, convert to RGBA,
// save again. Engine exceptions are the expected way to refuse input;
// anything else (a crash, a sanitizer report, a hang) is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace vemora::engine;

namespace {

// Work the reader may do per input under the sanitizers: larger documents
// are opened but not decoded, so that each run stays short.
constexpr std::uint64_t pixel_budget = 16ull << 20;
constexpr std::uint64_t row_budget = 1ull << 18;

bool within_budget(const psd::Document& d) {
    std::uint64_t bytes = 0, rows = 0;
    auto add = [&](const psd::Channel& c) {
        bytes += c.format().plane_bytes();
        rows += static_cast<std::uint64_t>(c.format().height);
    };
    for (const psd::Layer& l : d.layers())
        for (const psd::Channel& c : l.channels()) add(c);
    for (const psd::Channel& c : d.merged()) add(c);
    return bytes <= pixel_budget && rows <= row_budget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto stream = std::make_shared<MemoryStream>(std::span<const std::uint8_t>(data, size), nullptr);
        psd::Document d = psd::Document::open(stream);
        for (const psd::Layer& l : d.layers()) {
            (void)l.name();
            (void)l.effective_blend_mode();
            for (const psd::TaggedBlock& b : l.blocks().items()) (void)psd::decode_block(b);
        }
        for (const psd::ImageResource& r : d.resources().items()) {
            try {
                (void)psd::decode_resource(r);
            } catch (const Exception&) {
            }
        }
        (void)d.layer_tree();
        if (!within_budget(d)) return 0;
        d.decode_all();
        (void)d.merged_rgba();
        for (const psd::Layer& l : d.layers()) (void)d.layer_rgba(l);
        MemoryStream out;
        d.save(out);
    } catch (const Exception&) {
    }
    return 0;
}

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

// Pixels the reader may decode per input; larger documents are opened
// but not decoded, so that the run stays within the fuzzer's memory.
constexpr std::uint64_t pixel_budget = 64ull << 20;

std::uint64_t decoded_size(const psd::Document& d) {
    std::uint64_t total = 0;
    for (const psd::Layer& l : d.layers())
        for (const psd::Channel& c : l.channels()) total += c.format().plane_bytes();
    for (const psd::Channel& c : d.merged()) total += c.format().plane_bytes();
    return total;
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
        if (decoded_size(d) > pixel_budget) return 0;
        d.decode_all();
        (void)d.merged_rgba();
        for (const psd::Layer& l : d.layers()) (void)d.layer_rgba(l);
        MemoryStream out;
        d.save(out);
    } catch (const Exception&) {
    }
    return 0;
}

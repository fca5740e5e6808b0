// Fuzzes the PSD reader: open, decode every channel, convert to RGBA,
// save again. Engine exceptions are the expected way to refuse input;
// anything else (a crash, a sanitizer report, a hang) is a finding.
#include "psd_fuzz_budget.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace vemora::engine;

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
        if (!vemora_fuzz::within_budget(d)) return 0;
        d.decode_all();
        (void)d.merged_rgba();
        for (const psd::Layer& l : d.layers()) (void)d.layer_rgba(l);
        MemoryStream out;
        d.save(out);
    } catch (const Exception&) {
    }
    return 0;
}

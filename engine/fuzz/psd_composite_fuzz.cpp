// Fuzzes the PSD reader through to the compositor: open, then render the
// whole document (RGBA, and its own colour where it has one), a region at
// 16 bits and the first layers alone. Engine exceptions are the expected
// way to refuse input; anything else is a finding.
#include "psd_fuzz_budget.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace vemora::engine;

namespace {

// Composited pixels per input: the compositor works in float planes, several
// times the size of the document's own, and the sanitizers slow it down.
constexpr std::uint64_t composite_budget = 1ull << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto stream = std::make_shared<MemoryStream>(std::span<const std::uint8_t>(data, size), nullptr);
        psd::Document d = psd::Document::open(stream);
        if (!vemora_fuzz::within_budget(d)) return 0;
        if (std::uint64_t(d.width()) * d.height() > composite_budget) return 0;
        const composite::Compositor c(d);
        (void)c.report();
        (void)c.render();
        try {
            (void)read_all(*c.native_rows());
        } catch (const NotSupportedException&) {
        }
        const std::int32_t w = static_cast<std::int32_t>(d.width()), h = static_cast<std::int32_t>(d.height());
        (void)c.render(SampleType::UInt16, psd::Rect{h / 3, w / 3, h, w});
        for (std::size_t i = 0; i < std::min<std::size_t>(d.layers().size(), 3); ++i) (void)c.render_layer(i);
    } catch (const Exception&) {
    }
    return 0;
}

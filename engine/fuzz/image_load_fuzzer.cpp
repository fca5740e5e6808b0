// image::load on any bytes: the format is told by the first bytes, so one
// target reaches every decoder, the PSD reader and the compositor; what
// loads is then written again as PNG.
#include "psd_fuzz_budget.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vemora::engine;
    auto in = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(data, data + size), false);
    image::LoadOptions options;
    options.limits.max_pixels = std::uint64_t(1) << 22;
    options.limits.max_frames = 64;
    try {
        auto loaded = image::load(in, options);
        if (auto* psd = dynamic_cast<image::PsdImage*>(loaded.get());
            psd && !vemora_fuzz::within_budget(*psd->document()))
            return 0;
        MemoryStream out;
        loaded->save(out, formats::PngOptions{});
    } catch (const Exception&) {
    }
    return 0;
}

// Fuzzes the smart filters drawn over placed contents: any bytes as a
// smart-object record ('SoLd' payload) whose filter list is drawn over a
// small raster, and as a bare descriptor whose list entries are drawn one
// by one. Engine exceptions are the expected way to refuse input; a crash
// or a sanitizer report is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/smart_filter_apply.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace vemora::engine;

namespace {

imaging::Placed contents() {
    imaging::Placed p;
    p.pixels = Raster(6, 5, PixelFormat::rgba8());
    std::uint8_t v = 0;
    for (std::uint8_t& b : p.pixels.bytes()) b = v += 37;
    p.left = -3;
    p.top = 7;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const psd::SmartObjectRecord r = psd::parse_smart_object(bytes);
        if (const psd::descriptor::Descriptor* fx = r.descriptor.object("filterFX")) {
            imaging::Placed p = contents();
            image::apply_smart_filters(*fx, p);
        }
    } catch (const Exception&) {
    }
    try {
        const psd::descriptor::Descriptor d = psd::descriptor::parse_versioned(bytes);
        if (const psd::descriptor::Value* list = d.find("filterFXList"))
            for (const psd::descriptor::Value& e : list->list) {
                if (!e.object) continue;
                Raster r = contents().pixels;
                try {
                    image::apply_smart_filter(*e.object, r, 1, 2);
                } catch (const Exception&) {
                }
            }
    } catch (const Exception&) {
    }
    return 0;
}

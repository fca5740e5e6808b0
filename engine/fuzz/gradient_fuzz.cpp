// Fuzzes the gradient renderer's readers: any bytes as a fill descriptor
// (its gradient and placement) and as a gradient-map record, each sampled
// and laid over a few pixels. Engine exceptions are the expected way to
// refuse input; a crash, a hang or a sanitizer report is a finding, as is
// a table value that is not a finite number in [0, 1].
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vemora::engine;
using namespace vemora::engine::composite;

namespace {

void draw(const Gradient& g, GradientGeometry geometry) {
    const GradientTable t = sample(g, 64);
    for (float v : t.values)
        if (!(v >= 0 && v <= 1)) std::abort();
    geometry.box = {0, 0, 8, 8};
    std::vector<float> r(64), gr(64), b(64), a(64), burst(64, 0.5f);
    float* planes[3] = {r.data(), gr.data(), b.data()};
    render_gradient(t, geometry, {0, 0, 8, 8}, planes, a.data(), 8, burst.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const psd::descriptor::Descriptor fill = psd::descriptor::parse_versioned(bytes);
        const GradientGeometry geometry = parse_gradient_geometry(fill);
        if (const psd::descriptor::Descriptor* grad = fill.object("Grad")) draw(parse_gradient(*grad), geometry);
    } catch (const Exception&) {
    }
    try {
        draw(gradient_of(psd::parse_gradient_map(bytes)), {});
    } catch (const Exception&) {
    }
    return 0;
}

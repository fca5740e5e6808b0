// Fuzzes the colour lookup table readers: the first byte picks the reader
// (.cube, .3dl with its two orders, .look), the rest is the file's text.
// A table that reads is applied to colours at its edges, inside and far
// outside its domain, and to one that is not a number. Engine exceptions
// are the expected way to refuse input; a crash, a sanitizer report or a
// colour that is not finite is a finding.
#include "vemora/engine/composite/color_lookup.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

using namespace vemora::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    composite::ColorTable t;
    try {
        t = data[0] % 3 == 0   ? composite::read_cube(text)
            : data[0] % 3 == 1 ? composite::read_3dl(text, data[0] & 4, data[0] & 8)
                               : composite::read_look(text);
    } catch (const Exception&) {
        return 0;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double colours[][3] = {{0, 0, 0},        {1, 1, 1},           {0.5, 0.25, 0.75},
                                 {-3, 7, 0.999999}, {1e300, -1e300, 0}, {nan, 0.5, nan}};
    for (const auto& colour : colours) {
        double c[3] = {colour[0], colour[1], colour[2]};
        t.apply(c);
        for (double v : c)
            if (!std::isfinite(v)) std::abort();  // a colour that is not a number or infinite
    }
    return 0;
}

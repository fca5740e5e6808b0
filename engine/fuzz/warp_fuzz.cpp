// Fuzzes warps: each style shaped from any bend, distortions, direction and
// bounds the bytes give, and the warp of any bytes read as a smart-object
// record ('SoLd' payload); every envelope made places a small raster on a
// small quadrilateral. Engine exceptions are the expected way to refuse
// input; a crash or a sanitizer report is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/warp.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

using namespace vemora::engine;
namespace d = vemora::engine::psd::descriptor;
namespace warp = vemora::engine::psd::warp;

namespace {

const char* const kStyles[] = {"warpNone",    "warpCustom",  "warpArc",        "warpArcLower",   "warpArcUpper",
                               "warpArch",    "warpBulge",   "warpShellLower", "warpShellUpper", "warpFlag",
                               "warpWave",    "warpFish",    "warpRise",       "warpFisheye",    "warpInflate",
                               "warpSqueeze", "warpTwist",   "warpUnknown"};

void place(const imaging::BezierMesh& mesh, int subdivision) {
    Raster pixels(4, 3, PixelFormat::rgba8());
    std::uint8_t v = 0;
    for (std::uint8_t& b : pixels.bytes()) b = v += 53;
    (void)imaging::place_contents(pixels, {{{0, 0}, {24, 2}, {22, 20}, {1, 24}}}, &mesh, subdivision);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 36) {
        double values[3];
        std::memcpy(values, data + 2, sizeof values);
        std::int16_t box[4];
        std::memcpy(box, data + 26, sizeof box);
        d::Descriptor w = warp::make(warp::Style::None, warp::Bounds{double(box[0]), double(box[1]),
                                                                     double(box[0]) + box[2], double(box[1]) + box[3]});
        w.set(d::Identifier::string("warpStyle"),
              d::Value::of_enum(d::Identifier::string("warpStyle"),
                                d::Identifier::string(kStyles[data[0] % (sizeof kStyles / sizeof *kStyles)])));
        warp::set_value(w, values[0]);
        warp::set_perspective(w, values[1]);
        warp::set_perspective_other(w, values[2]);
        warp::set_rotate(w, data[1] & 1 ? warp::Rotate::Vertical : warp::Rotate::Horizontal);
        try {
            place(warp::envelope(w), 1 + data[34] % 16);
        } catch (const Exception&) {
        }
    }
    try {
        const psd::SmartObjectRecord r = psd::parse_smart_object(std::span<const std::uint8_t>(data, size));
        if (const d::Descriptor* w = r.descriptor.object("warp")) place(warp::envelope(*w), 4);
    } catch (const Exception&) {
    }
    return 0;
}

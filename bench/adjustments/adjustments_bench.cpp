// Measures what adjustment layers cost the compositor: a 4000 x 3000 RGB
// document of a few painted layers, composited alone and then with one
// adjustment layer of each kind the compositor applies (brightness and
// contrast both legacy and current, a colour lookup of a 3D table), on all
// cores.
// Prints both times and their ratio.
//
//   adjustments_bench [WIDTH HEIGHT]
#include "support/measure.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using namespace vemora::bench;

namespace {

// Builds two RGB documents holding the same three painted layers, one of them with adjustment
// layers added after those, and times compositing each. make assembles both: paint fills the pixel
// layers, and add_adjustments encodes one settings record per kind and hands it to adjustment,
// which files it under its four-character key. main then builds one compositor per document, times
// repeated renders of each, and takes the adjustment count from the difference in layer counts.
void paint(Document& d, const std::string& name, const Rect& r, int seed) {
    Layer& l = d.add_layer(name, r);
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    const PlaneFormat f{w, h, 8};
    // Channel -1 is transparency, 0 to 2 are red, green and blue. Alpha runs from 200 to 255, so
    // the layers are mostly translucent and what lies beneath still counts.
    for (int c = -1; c < 3; ++c) {
        std::vector<std::uint8_t> p(f.plane_bytes());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[static_cast<std::size_t>(y) * w + x] =
                    c < 0 ? static_cast<std::uint8_t>(200 + (x + y) % 56)
                          : static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c) + seed * 37) % 256);
        l.set_channel(static_cast<std::int16_t>(c), f, std::move(p));
    }
}

// The key serves as both layer name and block tag. The bounds are empty because an adjustment
// layer has no pixels of its own.
void adjustment(Document& d, const char* key, std::vector<std::uint8_t> record) {
    Layer& l = d.add_layer(key, {});
    l.blocks().set_data(fourcc(key), std::move(record));
}

void add_adjustments(Document& d) {
    // Invert takes no settings, so its record is empty.
    adjustment(d, "nvrt", {});
    adjustment(d, "thrs", encode(ThresholdBlock{128, {0, 0}}));
    adjustment(d, "post", encode(PosterizeBlock{6, {0, 0}}));
    LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 120};
    adjustment(d, "levl", encode(levels));
    CurvesBlock curves = new_curves(4, false);
    CurveChannel ch;
    // Both end points stay on the identity line; only the middle point bends the curve.
    ch.points = {{0, 0}, {100, 140}, {255, 255}};
    curves.set_channel(0, ch);
    adjustment(d, "curv", encode(curves));
    adjustment(d, "brit", encode(BrightnessContrastBlock{20, 30, 127, 0, {0}}));
    DescriptorBlock current = new_descriptor_block(fourcc("CgEd"));
    current.body.set("Brgh", descriptor::Value::of_integer(25));
    current.body.set("Cntr", descriptor::Value::of_integer(15));
    adjustment(d, "CgEd", encode(current));
    ExposureBlock exposure;
    exposure.exposure = 0.5f, exposure.gamma = 1.1f;
    adjustment(d, "expA", encode(exposure));
    HueSaturationBlock hue;
    hue.ranges = default_hue_ranges();
    hue.master = {30, 20, -10};
    hue.ranges[0].saturation = 40;
    adjustment(d, "hue2", encode(hue));
    adjustment(d, "vibA", encode(new_descriptor_block(fourcc("vibA"))));
    ColorBalanceBlock balance;
    balance.ranges[1] = {20, -10, 5};
    adjustment(d, "blnc", encode(balance));
    adjustment(d, "blwh", encode(new_descriptor_block(fourcc("blwh"))));
    ChannelMixerBlock mixer;
    for (int c = 0; c < 4; ++c) {
        std::array<std::uint8_t, 10> raw{};
        // Sets the low byte of the c-th big-endian 16-bit value, so entry c weights only its own
        // source: for c = 2, raw[5] = 90 makes the third value 90.
        raw[2 * static_cast<std::size_t>(c) + 1] = 90;
        mixer.channels.push_back(raw);
    }
    adjustment(d, "mixr", encode(mixer));
    adjustment(d, "phfl", encode(PhotoFilterBlock{}));
    SelectiveColorBlock selective;
    selective.corrections[1] = {10, -20, 0, 5};
    adjustment(d, "selc", encode(selective));
    GradientMapBlock map;
    map.color_stops.resize(2);
    map.color_stops[1].location = 4096;
    map.color_stops[1].color = {65535, 50000, 20000, 0};
    map.transparency_stops.resize(2);
    // Equal opacity at both stops keeps the map's transparency constant along the gradient.
    map.transparency_stops[0].opacity = map.transparency_stops[1].opacity = 255;
    map.transparency_stops[1].location = 4096;
    map.interpolation = 4096;
    adjustment(d, "grdm", encode(map));
    // A colour lookup of a 33-step .cube that warms the colour.
    std::string cube = "LUT_3D_SIZE 33\n";
    char line[64];
    // Red must vary fastest in a .cube table, hence r innermost. The loops write 33 x 33 x 33 =
    // 35937 lines.
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                // Red is raised by a tenth and clamped to 1.0, which takes effect from r = 30 (30
                // / 32 * 1.1 = 1.03); blue tops out at 0.9. A line needs 24 characters and a
                // terminator, well within the buffer.
                std::snprintf(line, sizeof line, "%.5f %.5f %.5f\n", std::min(1.0, r / 32.0 * 1.1), g / 32.0,
                              b / 32.0 * 0.9);
                cube += line;
            }
    DescriptorBlock lookup;
    lookup.body.set("lookupType", descriptor::Value::of_enum("colorLookupType", "3DLUT"));
    lookup.body.set("LUTFormat", descriptor::Value::of_enum("LUTFormatType", "LUTFormatCUBE"));
    descriptor::Value data;
    data.type = descriptor::type::raw_data;
    data.raw.assign(cube.begin(), cube.end());
    lookup.body.set("LUT3DFileData", data);
    std::vector<std::uint8_t> record = {0, 1};  // the record's version before the descriptor
    const std::vector<std::uint8_t> body = encode(lookup);
    record.insert(record.end(), body.begin(), body.end());
    adjustment(d, "clrL", record);
}

Document make(int w, int h, bool adjusted) {
    Document d = Document::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), ColorMode::RGB, 8, 3);
    paint(d, "back", {0, 0, h, w}, 1);
    // Rectangles are top, left, bottom, right. At 4000 x 3000 this one is {375, 500, 2625, 3500},
    // and the top layer is {750, 1000, 2250, 3000}, so all three overlap in the centre.
    paint(d, "middle", {h / 8, w / 8, h - h / 8, w - w / 8}, 2);
    paint(d, "top", {h / 4, w / 4, h - h / 4, w - w / 4}, 3);
    if (adjusted) add_adjustments(d);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    // Width and height count only as a pair; a lone argument leaves both defaults in place.
    const int w = argc > 2 ? std::atoi(argv[1]) : 4000, h = argc > 2 ? std::atoi(argv[2]) : 3000;
    const Document plain = make(w, h, false), adjusted = make(w, h, true);
    // Built outside the timed lambdas, so the figures cover render alone.
    const composite::Compositor a(plain), b(adjusted);
    for (const std::string& line : b.report()) std::printf("report: %s\n", line.c_str());
    const double t0 = best_ms(3, [&] { (void)a.render(); });
    const double t1 = best_ms(3, [&] { (void)b.render(); });
    std::printf("%dx%d, 3 layers: %.1f ms; with %zu adjustment layers: %.1f ms; ratio %.2f\n", w, h, t0,
                adjusted.layers().size() - plain.layers().size(), t1, t1 / t0);
    return 0;
}

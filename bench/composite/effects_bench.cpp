// Measures layer effects in the compositor: a 2400 x 1600 document of
// eight soft-edged layers, each with a drop shadow, an outer glow and a
// stroke (sizes up to 100 px), composited with its effects and without
// them, on the same workers and in turn; prints both times (the best of
// nine) and their ratio, and the processor time each composite took on
// average (the steadier figure on a busy machine).
//
//   effects_bench
#include "support/layers.hpp"
#include "support/measure.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using namespace vemora::bench;
namespace dsc = vemora::engine::psd::descriptor;

namespace {

// Processor time the process has taken so far, in milliseconds.
double cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

dsc::Value number(const char* unit, double v) {
    return dsc::Value::of_unit_float(fourcc(unit), v);
}

dsc::Descriptor effect(const char* id, int r, int g, int b) {
    dsc::Descriptor c;
    c.class_id = "RGBC";
    c.set("Rd  ", dsc::Value::of_double(r));
    c.set("Grn ", dsc::Value::of_double(g));
    c.set("Bl  ", dsc::Value::of_double(b));
    dsc::Descriptor e;
    e.class_id = id;
    e.set("enab", dsc::Value::of_bool(true));
    e.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
    e.set("Clr ", dsc::Value::of_object(std::move(c)));
    e.set("Opct", number("#Prc", 75));
    return e;
}

std::vector<std::uint8_t> effects_block(int seed) {
    EffectsBlock b;
    b.body.class_id = "null";
    b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
    dsc::Descriptor shadow = effect("DrSh", 0, 0, 0);
    shadow.set("Md  ", dsc::Value::of_enum("BlnM", "Mltp"));
    shadow.set("uglg", dsc::Value::of_bool(false));
    shadow.set("lagl", number("#Ang", 30.0 * seed));
    shadow.set("Dstn", number("#Pxl", 20 + 5 * seed));
    shadow.set("Ckmt", number("#Pxl", 10));
    shadow.set("blur", number("#Pxl", std::min(100, 30 + 10 * seed)));
    dsc::Descriptor glow = effect("OrGl", 255, 255, 190);
    glow.set("Md  ", dsc::Value::of_enum("BlnM", "Scrn"));
    glow.set("blur", number("#Pxl", std::min(100, 20 + 12 * seed)));
    glow.set("Ckmt", number("#Pxl", 0));
    dsc::Descriptor stroke = effect("FrFX", 20, 40, 200);
    stroke.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
    stroke.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
    stroke.set("Sz  ", number("#Pxl", 3 + seed));
    b.body.set("DrSh", dsc::Value::of_object(std::move(shadow)));
    b.body.set("OrGl", dsc::Value::of_object(std::move(glow)));
    b.body.set("FrFX", dsc::Value::of_object(std::move(stroke)));
    return encode(b);
}

Document document(int w, int h, bool effects) {
    Document d = Document::create(w, h, ColorMode::RGB, 8, 3);
    Layer& bg = d.add_layer("Background", {0, 0, h, w});
    paint_soft_field(bg, 0);
    bg.remove_channel(channel_id::transparency);
    for (int seed = 1; seed <= 8; ++seed) {
        const int x = 100 + (seed * 230) % (w - 900), y = 100 + (seed * 150) % (h - 700);
        Layer& l = d.add_layer("Layer " + std::to_string(seed), {y, x, y + 600, x + 700});
        paint_soft_field(l, seed);
        if (effects) l.blocks().set_data(fourcc("lfx2"), effects_block(seed));
    }
    d.decode_all();
    return d;
}

}  // namespace

int main() {
    const int w = 2400, h = 1600;
    const Document fx_doc = document(w, h, true), plain_doc = document(w, h, false);
    std::printf("%dx%d, 8 layers with drop shadow, outer glow and stroke, %u threads\n", w, h, worker_count());
    const composite::Compositor with(fx_doc), without(plain_doc);
    for (const std::string& line : with.report()) std::printf("  report: %s\n", line.c_str());
    // The two composites in turn, so that what else the machine does
    // weighs on both alike.
    constexpr int runs = 9;
    double fx = 1e300, plain = 1e300, fx_cpu = 0, plain_cpu = 0;
    for (int i = 0; i < runs; ++i) {
        double start = cpu_ms();
        fx = std::min(fx, best_ms(1, [&] { (void)with.render(); }));
        fx_cpu += cpu_ms() - start;
        start = cpu_ms();
        plain = std::min(plain, best_ms(1, [&] { (void)without.render(); }));
        plain_cpu += cpu_ms() - start;
    }
    fx_cpu /= runs, plain_cpu /= runs;
    std::printf("  composite without effects: %8.1f ms (processor %.1f ms)\n", plain, plain_cpu);
    std::printf("  composite with effects:    %8.1f ms (processor %.1f ms)\n", fx, fx_cpu);
    std::printf("  ratio:                     %8.2f (goal: at most 3; processor time %.2f)\n", fx / plain,
                fx_cpu / plain_cpu);
    return 0;
}

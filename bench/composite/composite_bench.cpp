// Measures the compositor: open a document and composite it to RGBA, on
// all cores and on one, and the peak memory of streaming it as rows. Runs
// on the benchmark document it makes (layers in several blend modes, with
// opacity, fill, masks, clipping and groups of both kinds), or on any
// PSD/PSB paths given.
//
//   composite_bench [--make-only PATH] [FILE...]
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/document.hpp"
#include "support/layers.hpp"
#include "support/measure.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using namespace vemora::bench;

namespace {

void make_document(const std::string& path) {
    const int w = 2400, h = 1600;
    Document d = Document::create(w, h, ColorMode::RGB, 8, 3);
    Layer& bg = d.add_layer("Background", {0, 0, h, w});
    paint_soft_field(bg, 0);
    bg.remove_channel(channel_id::transparency);
    const BlendMode modes[] = {BlendMode::Multiply, BlendMode::Screen, BlendMode::Overlay, BlendMode::SoftLight,
                               BlendMode::ColorDodge, BlendMode::Difference, BlendMode::Hue, BlendMode::Luminosity};
    int seed = 1;
    for (BlendMode m : modes) {
        const int x = (seed * 280) % (w - 1200), y = (seed * 170) % (h - 900);
        Layer& l = d.add_layer("Layer " + std::to_string(seed), {y, x, y + 900, x + 1200});
        paint_soft_field(l, seed);
        l.set_blend_mode(m);
        l.set_opacity(static_cast<std::uint8_t>(150 + seed * 10));
        ++seed;
    }
    // A clipped layer, a masked layer and an isolated group with a pass-through one inside.
    Layer& clip = d.add_layer("Clipped", {200, 200, 1400, 2200});
    paint_soft_field(clip, seed++);
    clip.set_clipping(1);
    Layer& masked = d.add_layer("Masked", {100, 100, 1500, 2300});
    paint_soft_field(masked, seed++);
    LayerMask m;
    m.bounds = {300, 300, 1300, 2100};
    masked.mask() = m;
    std::vector<std::uint8_t> mp(1000 * 1800);
    for (std::size_t i = 0; i < mp.size(); ++i) mp[i] = static_cast<std::uint8_t>(i % 1800 * 255 / 1800);
    masked.set_channel(channel_id::user_mask, {1800, 1000, 8}, std::move(mp));
    // The group's record is at g, above its divider; its layers go between.
    const std::size_t g = d.add_group("Group");
    d.layers()[g].blocks().set(SectionDividerBlock{fourcc("lsct"), SectionType::OpenFolder, BlendMode::Multiply, std::nullopt});
    d.layers()[g].set_blend_mode(BlendMode::Multiply);
    for (int i = 0; i < 2; ++i) {
        Layer& l = d.add_layer("In group " + std::to_string(i), {400 + i * 100, 600, 1200 + i * 100, 1800},
                               g + static_cast<std::size_t>(i));
        paint_soft_field(l, seed++);
        l.set_blend_mode(i ? BlendMode::LinearBurn : BlendMode::Normal);
    }
    // The stored merged image is this composite, as Photoshop would store it.
    const Raster merged = composite::Compositor(d).render();
    for (int c = 0; c < 3; ++c) {
        std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = merged.row(y)[4 * x + c];
        d.merged_mutable()[static_cast<std::size_t>(c)].set_pixels({w, h, 8}, std::move(p));
    }
    d.save(path);
}

void report_file(const std::string& path) {
    std::printf("\n%s (%.1f MB)\n", path.c_str(), fs::file_size(path) / 1e6);
    Document d0 = Document::open(path);
    std::printf("  %ux%u, %zu layer records, %u threads\n", d0.width(), d0.height(), d0.layers().size(), worker_count());
    const double cold = best_ms(5, [&] {
        Document d = Document::open(path);
        (void)composite::Compositor(d).render();
    });
    std::printf("  open + composite to RGBA:          %8.1f ms\n", cold);
    Document d = Document::open(path);
    d.decode_all();
    const composite::Compositor c(d);
    const double warm = best_ms(5, [&] { (void)c.render(); });
    std::printf("  composite, channels decoded:       %8.1f ms  (%.0f Mpixel/s)\n", warm, d.width() * double(d.height()) / warm / 1e3);
    for (const std::string& line : c.report()) std::printf("  report: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string made;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--make-only" && i + 1 < argc) {
            make_document(argv[++i]);
            return 0;
        }
        if (a == "--stream" && i + 1 < argc) {
            // One streamed composite in a fresh process: rows read in bands
            // of 64, as an encoder would, then the peak memory.
            Document d = Document::open(argv[++i]);
            const long base = peak_rss_kb();
            auto rows = composite::Compositor(d).rows();
            std::vector<std::uint8_t> band(static_cast<std::size_t>(rows->width()) * 4 * 64);
            for (int y = 0; y < rows->height(); y += 64)
                rows->read_rows(y, std::min(64, rows->height() - y), band.data(), static_cast<std::size_t>(rows->width()) * 4);
            std::printf("%ld %ld\n", base, peak_rss_kb());
            return 0;
        }
        files.push_back(a);
    }
    if (files.empty()) {
        made = (fs::temp_directory_path() / "vemora-composite-bench.psd").string();
        make_document(made);
        files.push_back(made);
    }
    for (const std::string& f : files) report_file(f);
    if (!made.empty()) fs::remove(made);
    return 0;
}

// The engine alone on the road most users take: open a document, composite
// it and write the result as PNG; or open it and decode every channel.
// One run per process, so that the peak memory is that run's own; the
// bench/main-road script runs it several times beside other programs.
//
//   main_road_bench FILE OUT.png     prints: milliseconds, peak KiB, PNG bytes
//   main_road_bench --decode FILE    prints: milliseconds, peak KiB, bytes of decoded layer pixels
//   main_road_bench --phases FILE    times open, decode, composite and encode apart
#include "support/measure.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/document.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

using namespace vemora::engine;
using namespace vemora::bench;

namespace {

std::uint64_t layer_bytes(const psd::Document& d) {
    std::uint64_t n = 0;
    for (const psd::Layer& l : d.layers())
        for (const psd::Channel& c : l.channels()) n += c.format().plane_bytes();
    return n;
}

void phases(const std::string& path) {
    auto t = Clock::now();
    psd::Document d = psd::Document::open(path);
    const double open = ms_since(t);
    t = Clock::now();
    d.decode_all();
    const double decode = ms_since(t);
    t = Clock::now();
    const Raster r = composite::Compositor(d).render();
    const double comp = ms_since(t);
    t = Clock::now();
    const std::string out = (std::filesystem::temp_directory_path() / "vemora-main-road-phases.png").string();
    formats::save(r, out, formats::PngOptions{});
    const double enc = ms_since(t);
    std::filesystem::remove(out);
    std::printf("%u threads: open %.1f ms, decode %.1f ms, composite %.1f ms, PNG %.1f ms\n", worker_count(), open,
                decode, comp, enc);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string a = argc > 1 ? argv[1] : "";
        if (a == "--phases" && argc == 3) {
            phases(argv[2]);
            return 0;
        }
        if (a == "--decode" && argc == 3) {
            const auto t = Clock::now();
            psd::Document d = psd::Document::open(argv[2]);
            d.decode_all();
            std::printf("%.3f %ld %llu\n", ms_since(t), peak_rss_kb(), static_cast<unsigned long long>(layer_bytes(d)));
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s FILE OUT.png | --decode FILE | --phases FILE\n", argv[0]);
            return 2;
        }
        const auto t = Clock::now();
        psd::Document d = psd::Document::open(argv[1]);
        auto rows = composite::Compositor(d).rows();
        formats::save(*rows, argv[2], formats::PngOptions{});
        const double ms = ms_since(t);
        std::printf("%.3f %ld %ju\n", ms, peak_rss_kb(), std::filesystem::file_size(argv[2]));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main_road_bench: %s\n", e.what());
        return 1;
    }
}

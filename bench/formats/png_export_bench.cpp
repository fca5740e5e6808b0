// PNG export speed and size against ImageMagick 6's PNG writer, measured
// side by side on the same pixels.
//
//   bench_png_export [input.png | WIDTHxHEIGHT] [runs]
//
// The pixels (a decoded PNG, or a synthetic photo-like image) are written
// once as PAM for ImageMagick. Then, `runs` times each: `convert in.pam
// out.png` (ImageMagick's defaults: zlib level 7, adaptive filtering),
// `convert in.pam null:` (its reading alone, to separate the PNG writer's
// share), and our encoder at level 6, its default (7, as ImageMagick's) and
// level 9. Best times count.
#include "formats/export_support.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::formats;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using vemora::bench::seconds_of;
using vemora::bench::write_pam;

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "4096x3072";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    Raster image;
    if (fs::exists(what)) {
        FileStream in(what, FileMode::Read);
        image = decode_png(in).raster;
        if (image.format() != PixelFormat::rgba8()) {
            std::fprintf(stderr, "the benchmark takes 8-bit RGBA PNG input\n");
            return 1;
        }
    } else {
        int w = 0, h = 0;
        if (std::sscanf(what.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "usage: %s [input.png | WIDTHxHEIGHT] [runs]\n", argv[0]);
            return 1;
        }
        image = vemora::bench::synthetic_photo(w, h);
    }
    fs::path dir = fs::temp_directory_path() / ("vemora-bench-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pam = dir / "in.pam", theirs = dir / "magick.png";
    write_pam(image, pam);

    double t_magick = 1e9, t_read = 1e9;
    for (int i = 0; i < runs; ++i) {
        t_magick = std::min(t_magick, seconds_of("/usr/bin/convert " + pam.string() + " " + theirs.string()));
        t_read = std::min(t_read, seconds_of("/usr/bin/convert " + pam.string() + " null:"));
    }
    const auto magick_size = fs::file_size(theirs);

    auto ours = [&](int level, const char* name) {
        PngOptions o;
        o.compression_level = level;
        double best = 1e9;
        std::uintmax_t size = 0;
        for (int i = 0; i < runs; ++i) {
            const fs::path out = dir / (std::string(name) + ".png");
            auto t0 = Clock::now();
            save(image, out.string(), o);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
            size = fs::file_size(out);
        }
        double writer = std::max(t_magick - t_read, 1e-9);
        std::printf("%-22s %8.3f s %12ju bytes  %5.1fx ImageMagick's total, %5.1fx its PNG writer alone, size %.4f of its\n",
                    name, best, size, t_magick / best, writer / best, double(size) / double(magick_size));
    };

    std::printf("image %dx%d RGBA8 (%.1f MB), %u workers, best of %d\n", image.width(), image.height(),
                image.bytes().size() / 1e6, worker_count(), runs);
    std::printf("%-22s %8.3f s %12ju bytes  (reading the PAM alone: %.3f s)\n", "ImageMagick convert", t_magick,
                magick_size, t_read);
    ours(6, "ours, level 6");
    ours(PngOptions::kDefaultCompressionLevel, "ours, default (7)");
    ours(9, "ours, level 9");
    fs::remove_all(dir);
    return 0;
}

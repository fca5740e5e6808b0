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
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::formats;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Smooth shapes, soft gradients and fine grain: compresses like a photo.
Raster synthetic(int w, int h) {
    Raster r(w, h, PixelFormat::rgba8());
    std::mt19937 rng(42);
    std::normal_distribution<float> grain(0.0f, 2.0f);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = r.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            float fx = float(x) / w, fy = float(y) / h;
            float v[3] = {
                120 + 100 * std::sin(fx * 7 + std::cos(fy * 5)),
                110 + 90 * std::cos(fy * 9 - fx * 3),
                100 + 80 * std::sin((fx + fy) * 11) * std::cos(fx * 2),
            };
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(v[c] + grain(rng), 0.0f, 255.0f));
            p[3] = static_cast<std::uint8_t>(fx < 0.1f ? 255 * fx * 10 : 255);
        }
    }
    return r;
}

void write_pam(const Raster& r, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << r.width() << "\nHEIGHT " << r.height() << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(r.bytes().data()), static_cast<std::streamsize>(r.bytes().size()));
}

double seconds_of(const std::string& cmd) {
    auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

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
        image = synthetic(w, h);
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

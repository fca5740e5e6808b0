// The engine alone doing what the image-core benchmark asks of Python:
// image::load a file and save it as PNG to another, best of N runs.
//   bench_image_core --make <file.png> <width> <height>   writes an input
//   bench_image_core <input> <output.png> <runs>          prints "<ms> ms"
#include "vemora/engine/image/image.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vemora::engine;

namespace {

int make(const std::string& path, int w, int h) {
    Raster r(w, h, PixelFormat::rgba8());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = r.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // Gradients with some texture: neither flat nor noise.
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            p[3] = static_cast<std::uint8_t>(255 - ((x * y) & 0x3f));
        }
    }
    image::RasterImage im(std::move(r), image::SaveOptions(formats::PngOptions{}));
    im.save(path, formats::PngOptions{});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--make") return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <input> <output.png> <runs> | --make <file> <w> <h>\n", argv[0]);
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[3]));
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto im = image::load(std::string(argv[1]));
        im->save(std::string(argv[2]), formats::PngOptions{});
        // Released inside the timing, as the Python side disposes its image.
        im.reset();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
    }
    std::printf("%.3f ms\n", best);
    return 0;
}

// Rotates a 3872 x 2592 (10 MP) RGBA image by 17 degrees about its centre,
// bilinear and bicubic, through the engine's resampler, and the same with
// ImageMagick (`convert -distort SRT 17`, its default filter, on the same
// pixels read from a raw RGBA file), printing both times and their ratio.
#include "support/measure.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/parallel.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::imaging;
using vemora::bench::best_ms;

int main() {
    const int w = 3872, h = 2592;
    Raster src(w, h, PixelFormat::rgba8());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = src.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>(((x / 16 + y / 16) & 1) * 255);
            p[3] = 255;
        }
    }
    const Affine forward = drawing::rotation_about(17, {w / 2.0, h / 2.0});
    const SourceMap map = SourceMap::forward_affine(forward);
    std::printf("workers: %u\n", worker_count());
    double ours_bilinear = 0;
    for (Interpolation i : {Interpolation::Bilinear, Interpolation::Bicubic}) {
        ResampleOptions o;
        o.interpolation = i;
        const double ms = best_ms(3, [&] { (void)resample(src, map, 0, 0, w, h, o); });
        if (i == Interpolation::Bilinear) ours_bilinear = ms;
        std::printf("engine %-8s 10 MP rotate: %8.1f ms\n", i == Interpolation::Bilinear ? "bilinear" : "bicubic", ms);
    }

    if (std::system("command -v convert > /dev/null 2>&1") != 0) {
        std::printf("ImageMagick not found: no comparison\n");
        return 0;
    }
    const auto dir = std::filesystem::temp_directory_path() / "vemora-resample-bench";
    std::filesystem::create_directories(dir);
    const auto raw = (dir / "in.rgba").string();
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(src.bytes().data()), static_cast<std::streamsize>(src.bytes().size()));
    }
    const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:" + raw +
                            " -virtual-pixel transparent -distort SRT 17 rgba:" + (dir / "out.rgba").string();
    // ImageMagick's time includes reading and writing the raw files; the
    // same is measured alone and taken off.
    const std::string copy = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:" + raw +
                             " rgba:" + (dir / "copy.rgba").string();
    const double io = best_ms(3, [&] { (void)std::system(copy.c_str()); });
    const double magick = best_ms(3, [&] { (void)std::system(cmd.c_str()); }) - io;
    std::printf("ImageMagick -distort SRT:   %8.1f ms (its file reading and writing, %.1f ms, taken off)\n", magick,
                io);
    std::printf("ratio ImageMagick / engine bilinear: %.2f\n", magick / ours_bilinear);
    std::filesystem::remove_all(dir);
    return 0;
}

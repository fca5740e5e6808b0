// Export of one image to every format the engine writes, at default
// options, side by side with ImageMagick 6 writing the same format.
//
//   bench_export [WIDTHxHEIGHT] [runs] [FORMAT]
//
// The pixels (a synthetic photo-like RGBA image, 4000x3000 by default) are
// written once as PAM for ImageMagick. Then, per format, `runs` times
// each: `convert in.pam out.EXT` (ImageMagick's defaults), and our save
// through the image layer with the format's default options, as the
// module saves. `convert in.pam null:` times ImageMagick's reading alone,
// so that its writer's share can be told. Best times count. A FORMAT name
// (as the table prints it, e.g. JPEG) runs that row alone.
//
// ImageMagick's JPEG defaults (quality 92, no chroma subsampling at 90 and
// above) are not ours (75, 4:2:0): the row "JPEG q75" asks ImageMagick for
// our settings, so that both write files of the same kind.
#include "formats/export_support.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

using namespace vemora::engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "4000x3000";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    int w = 0, h = 0;
    if (std::sscanf(what.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT] [runs] [FORMAT]\n", argv[0]);
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("vemora-bench-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pam = dir / "in.pam";
    image::RasterImage source(vemora::bench::synthetic_photo(w, h));
    vemora::bench::write_pam(source.pixels(), pam);

    double t_read = 1e9;
    for (int i = 0; i < runs; ++i)
        t_read = std::min(t_read, vemora::bench::seconds_of("/usr/bin/convert " + pam.string() + " null:"));
    std::printf("image %dx%d RGBA8 (%.1f MB), %u workers, best of %d; ImageMagick reads the PAM in %.3f s\n", w, h,
                source.pixels().bytes().size() / 1e6, worker_count(), runs, t_read);
    std::printf("%-10s %10s %10s %12s %12s %9s %9s %7s\n", "format", "magick s", "ours s", "magick B", "ours B",
                "x total", "x writer", "size");

    struct Row {
        image::SaveOptions options;
        const char* name;
        const char* ext;
        const char* magick_options = "";
    };
    const Row rows[] = {
        {formats::PngOptions{}, "PNG", "png"},
        {formats::JpegOptions{}, "JPEG", "jpg"},
        {formats::JpegOptions{}, "JPEG q75", "jpg", "-quality 75 -sampling-factor 2x2,1x1,1x1 "},
        {formats::TiffOptions{}, "TIFF", "tif"},
        {formats::BmpOptions{}, "BMP", "bmp"},
        {formats::GifOptions{}, "GIF", "gif"},
        {formats::Jpeg2000Options{}, "JPEG 2000", "jp2"},
        {formats::PdfOptions{}, "PDF", "pdf"},
        {image::PsdOptions{}, "PSD", "psd"},
    };
    for (const Row& row : rows) {
        if (!only.empty() && only != row.name && only + " q75" != row.name) continue;
        const fs::path theirs = dir / (std::string("magick.") + row.ext), ours = dir / (std::string("ours.") + row.ext);
        double t_magick = 1e9, t_ours = 1e9;
        bool refused = false;
        for (int i = 0; i < runs; ++i) {
            // ImageMagick's security policy may forbid a format (PDF on Debian).
            const std::optional<double> t = vemora::bench::seconds_if(
                "/usr/bin/convert " + pam.string() + " " + row.magick_options + theirs.string() + " 2>/dev/null");
            refused = refused || !t;
            if (t) t_magick = std::min(t_magick, *t);
            const auto t0 = Clock::now();
            source.save(ours.string(), row.options);
            t_ours = std::min(t_ours, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        const auto our_size = fs::file_size(ours);
        if (refused) {
            std::printf("%-10s %10s %10.3f %12s %12ju  (ImageMagick refuses to write it here)\n", row.name, "-", t_ours,
                        "-", our_size);
            continue;
        }
        const auto magick_size = fs::file_size(theirs);
        std::printf("%-10s %10.3f %10.3f %12ju %12ju %8.1fx %8.1fx %7.3f\n", row.name, t_magick, t_ours, magick_size,
                    our_size, t_magick / t_ours, std::max(t_magick - t_read, 1e-9) / t_ours,
                    double(our_size) / double(magick_size));
    }
    fs::remove_all(dir);
    return 0;
}

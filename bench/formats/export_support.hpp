// What the export benchmarks share: the test pixels, their PAM copy for
// ImageMagick, and the timing of a command.
#pragma once

#include "vemora/engine/raster.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace vemora::bench {

// Smooth shapes, soft gradients and fine grain: compresses like a photo.
inline engine::Raster synthetic_photo(int w, int h) {
    using engine::PixelFormat;
    engine::Raster r(w, h, PixelFormat::rgba8());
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

inline void write_pam(const engine::Raster& r, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << r.width() << "\nHEIGHT " << r.height() << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(r.bytes().data()), static_cast<std::streamsize>(r.bytes().size()));
}

// The wall time of a shell command; nothing when it fails.
inline std::optional<double> seconds_if(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same for a command that must succeed.
inline double seconds_of(const std::string& cmd) {
    const std::optional<double> t = seconds_if(cmd);
    if (!t) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    return *t;
}

}  // namespace vemora::bench

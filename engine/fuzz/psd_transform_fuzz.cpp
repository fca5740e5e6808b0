// Fuzzes the document-wide edits on whatever the reader accepts: turn,
// flip, crop, resample, a colour edit, conversion and flattening, each
// followed by a save. Damaged documents (planes of another size than their
// bounds, masks without channels, odd colour modes, broken path records,
// origin settings or slices, which the turns, crops and resizes move) must
// be refused with an engine exception or edited; anything else is a finding.
#include "psd_fuzz_budget.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/image/transform.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

using namespace vemora::engine;

namespace {

// Pixels per input: each edit works on whole planes, and resampling on the
// canvas a layer belongs to.
constexpr std::uint64_t transform_budget = 1ull << 14;

void attempt(psd::Document& d, const std::function<void(psd::Document&)>& edit) {
    try {
        edit(d);
        MemoryStream out;
        d.save(out);
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto stream = std::make_shared<MemoryStream>(std::span<const std::uint8_t>(data, size), nullptr);
        psd::Document d = psd::Document::open(stream);
        if (!vemora_fuzz::within_budget(d)) return 0;
        if (std::uint64_t(d.width()) * d.height() > transform_budget) return 0;
        const auto w = static_cast<std::int32_t>(d.width()), h = static_cast<std::int32_t>(d.height());
        attempt(d, [](psd::Document& x) { image::rotate_flip(x, imaging::RotateFlipType::Rotate90FlipX); });
        attempt(d, [&](psd::Document& x) { image::crop(x, psd::Rect{h > 2 ? 1 : 0, 0, h, w > 2 ? w - 1 : w}); });
        attempt(d, [](psd::Document& x) {
            imaging::ResizeSettings s;
            s.mode = imaging::ResizeType::BilinearResample;
            image::resize(x, static_cast<int>(x.width()) + 3, static_cast<int>(x.height()) / 2 + 1, s);
        });
        attempt(d, [](psd::Document& x) { image::rotate(x, 33, true, formats::Rgba{10, 20, 30, 255}); });
        attempt(d, [](psd::Document& x) {
            image::map_pixels(x, [](const Raster& r) {
                Raster out = r;
                imaging::adjust_gamma(out, 1.5f);
                return out;
            });
        });
        attempt(d, [](psd::Document& x) { image::convert(x, image::ConvertTarget{psd::ColorMode::Grayscale, 16, 2}); });
        attempt(d, [](psd::Document& x) { image::flatten(x); });
    } catch (const Exception&) {
    }
    return 0;
}

// Smart-object layers drawn from their contents, through the one
// placement of contents the resampler offers.
#include "vemora/engine/image/smart_object.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/engine/stream.hpp"

#include <optional>

namespace vemora::engine::image {

void render_smart_object(const psd::Document& document, psd::Layer& record, std::span<const std::uint8_t> contents) {
    const psd::TaggedBlock* b = record.blocks().find(psd::fourcc("SoLd"));
    if (!b) b = record.blocks().find(psd::fourcc("SoLE"));
    if (!b) throw InvalidOperationException("The layer holds no smart-object record.");
    const psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
    const std::optional<psd::Corners> c = psd::corners_of(s.descriptor, "Trnf");
    if (!c) throw InvalidOperationException("The smart-object record has no transform.");

    auto stream = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(contents.begin(), contents.end()), false);
    const std::shared_ptr<Image> loaded = load(stream);
    const auto* raster = dynamic_cast<const RasterImage*>(loaded.get());
    if (!raster) throw NotSupportedException("The smart object's contents are no raster image.");
    const Raster rgba = imaging::convert_any(raster->pixels(), PixelFormat::rgba8());

    const std::array<imaging::Vec2, 4> quad{
        {{(*c)[0], (*c)[1]}, {(*c)[2], (*c)[3]}, {(*c)[4], (*c)[5]}, {(*c)[6], (*c)[7]}}};
    std::optional<imaging::BezierMesh> mesh;
    if (const psd::descriptor::Descriptor* w = s.descriptor.object("warp"); w && !psd::warp::is_identity(*w))
        mesh = psd::warp::envelope(*w);
    const imaging::Placed placed = imaging::place_contents(rgba, quad, mesh ? &*mesh : nullptr);

    psd::Rect bounds;
    bounds.left = placed.left;
    bounds.top = placed.top;
    bounds.right = placed.left + placed.pixels.width();
    bounds.bottom = placed.top + placed.pixels.height();
    record.set_bounds(bounds);
    write_layer_pixels(document, record, placed.pixels);
}

std::vector<std::uint8_t> embedded_png(const Raster& pixels) {
    auto rgba = std::make_shared<const Raster>(imaging::convert_any(pixels, PixelFormat::rgba8()));
    RasterRowSource rows(rgba);
    MemoryStream out;
    formats::encode(rows, out, formats::PngOptions{});
    return out.take_bytes();
}

}  // namespace vemora::engine::image

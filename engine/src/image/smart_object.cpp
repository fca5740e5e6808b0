// Smart-object layers drawn from their contents, through the one
// placement of contents the resampler offers.
#include "vemora/engine/image/smart_object.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/smart_filter_apply.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <optional>

namespace vemora::engine::image {

void render_smart_object(const psd::Document& document, psd::Layer& record, std::span<const std::uint8_t> contents) {
    const psd::TaggedBlock* b = record.blocks().find(psd::fourcc("SoLd"));
    if (!b) b = record.blocks().find(psd::fourcc("SoLE"));
    if (!b) throw InvalidOperationException("The layer holds no smart-object record.");
    const psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
    // A perspective placement is the non-affine corners; the affine ones
    // then only frame it.
    std::optional<psd::Corners> c = psd::corners_of(s.descriptor, "nonAffineTransform");
    if (!c) c = psd::corners_of(s.descriptor, "Trnf");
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
    imaging::Placed placed = imaging::place_contents(rgba, quad, mesh ? &*mesh : nullptr);
    if (const psd::descriptor::Descriptor* fx = s.descriptor.object("filterFX")) apply_smart_filters(*fx, placed);

    psd::Rect bounds;
    bounds.left = placed.left;
    bounds.top = placed.top;
    bounds.right = placed.left + placed.pixels.width();
    bounds.bottom = placed.top + placed.pixels.height();
    write_layer_pixels(document, record, placed.pixels, bounds);
}

psd::Layer smart_object_of_layers(psd::Document& document, std::span<const std::size_t> indices) {
    if (indices.empty()) throw ArgumentException("No layers are given to make a smart object of.");
    std::vector<bool> chosen(document.layers().size(), false);
    for (std::size_t i : indices) {
        if (i >= document.layers().size()) throw ArgumentException("A layer index is out of range.");
        const psd::Layer& l = document.layers()[i];
        if (l.is_group() || l.is_section_divider())
            throw ArgumentException("Groups are not made into smart objects here.");
        chosen[i] = true;
    }
    // The chosen layers alone, as the document shows them.
    psd::Document alone = document;
    composite::Compositor whole(document);
    std::optional<psd::Rect> box;
    std::size_t top = 0;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (!chosen[i]) {
            psd::Layer& l = alone.layers()[i];
            if (!l.is_group() && !l.is_section_divider()) l.set_visible(false);
            continue;
        }
        top = i;
        const psd::Rect e = whole.layer_extent(i);
        if (e.width() <= 0 || e.height() <= 0) continue;
        if (!box) {
            box = e;
        } else {
            box->left = std::min(box->left, e.left), box->top = std::min(box->top, e.top);
            box->right = std::max(box->right, e.right), box->bottom = std::max(box->bottom, e.bottom);
        }
    }
    if (!box) throw ArgumentException("The layers show nothing to make a smart object of.");
    const Raster pixels = composite::Compositor(alone).render(SampleType::UInt8, *box);

    psd::LinkedFile file;
    file.kind = psd::link_kind::embedded;
    file.unique_id = psd::new_unique_id();
    const std::string name = document.layers()[top].name();
    std::u16string file_name;
    for (char c : name) file_name += static_cast<char16_t>(static_cast<unsigned char>(c));
    file.original_file_name = file_name + u".png" + u'\0';
    file.file_type = psd::fourcc("png ");
    file.data = embedded_png(pixels);
    file.data_length = file.data.size();
    psd::FourCC files_key = psd::fourcc("lnk2");
    for (const char* k : {"lnk2", "lnk3", "lnkD"})
        if (document.global_blocks().find(psd::fourcc(k))) {
            files_key = psd::fourcc(k);
            break;
        }
    psd::LinkedFiles files;
    if (const psd::TaggedBlock* b = document.global_blocks().find(files_key)) files = psd::parse_linked_files(b->data);
    files.files.push_back(file);
    document.global_blocks().set_data(files_key, psd::encode_linked_files(files));

    double resolution = 72;
    if (auto info = document.resources().get<psd::ResolutionInfo>(psd::resource_id::resolution_info))
        resolution = info->h_dpi.to_double();
    const double l = box->left, t = box->top, r = box->right, b = box->bottom;
    psd::SmartObjectRecord record;
    record.version = 5;
    record.descriptor = psd::new_smart_object_descriptor(file.unique_id, psd::new_unique_id(), pixels.width(),
                                                         pixels.height(), resolution, {l, t, r, t, r, b, l, b});
    record.descriptor.set(
        "warp", psd::descriptor::Value::of_object(psd::warp::make(
                    psd::warp::Style::None, psd::warp::Bounds{0, 0, double(pixels.height()), double(pixels.width())})));

    // A fresh record (with a layer id of its own), taken out again.
    psd::Layer made = document.add_layer(name, psd::Rect{});
    document.layers().erase(document.layers().begin() + static_cast<std::ptrdiff_t>(document.layers().size() - 1));
    made.blocks().set_data(psd::fourcc("SoLd"), psd::encode_smart_object(record));
    render_smart_object(document, made, file.data);
    return made;
}

std::vector<std::uint8_t> embedded_png(const Raster& pixels) {
    auto rgba = std::make_shared<const Raster>(imaging::convert_any(pixels, PixelFormat::rgba8()));
    RasterRowSource rows(rgba);
    MemoryStream out;
    formats::encode(rows, out, formats::PngOptions{});
    return out.take_bytes();
}

}  // namespace vemora::engine::image

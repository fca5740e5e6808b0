#include "fill_layer.hpp"

#include "descriptor.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"

#include <cstring>

namespace vemora::engine::composite::detail {

namespace {

using psd::fourcc;

// RGB values (0..1) with alpha, `count` of them packed as r, g, b, a, in
// the document's colour space: `channels` values, then alpha, each.
std::vector<float> in_document_space(const std::vector<float>& rgba, std::size_t count, const psd::Document& d,
                                     int channels) {
    if (d.color_mode() == psd::ColorMode::RGB) return rgba;  // 32-bit documents take them as they are too
    const ColorModel to = d.color_mode() == psd::ColorMode::CMYK  ? ColorModel::CMYK
                          : d.color_mode() == psd::ColorMode::Lab ? ColorModel::Lab
                                                                  : ColorModel::Gray;
    const bool wide = d.depth() != 8;
    const PixelFormat in{ColorModel::RGB, true, SampleType::Float32};
    const PixelFormat out{to, true, wide ? SampleType::UInt16 : SampleType::UInt8};
    const int n = color_channels(to);
    std::vector<std::uint8_t> px(count * out.pixel_size());
    color::ModelConverter(in, out).convert(reinterpret_cast<const std::uint8_t*>(rgba.data()), px.data(), count);
    std::vector<float> result(count * static_cast<std::size_t>(channels + 1));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = px.data() + i * out.pixel_size();
        float* r = result.data() + i * static_cast<std::size_t>(channels + 1);
        for (int c = 0; c < channels && c < n; ++c) {
            float v;
            if (wide) {
                std::uint16_t v16;
                std::memcpy(&v16, p + 2 * c, 2);
                v = v16 / 65535.0f;
            } else {
                v = p[c] / 255.0f;
            }
            if (to == ColorModel::CMYK) v = 1 - v;  // stored as what is left of the ink
            r[c] = v;
        }
        r[channels] = rgba[4 * i + 3];
    }
    return result;
}

class GradientFill final : public LayerContent {
public:
    GradientFill(GradientTable table, GradientGeometry geometry) : table_(std::move(table)), geometry_(geometry) {}
    Kind kind() const override { return Kind::Pixels; }
    psd::Rect bounds() const override { return everywhere; }
    void render(Tile& tile) const override { render_gradient(table_, geometry_, tile); }

private:
    GradientTable table_;
    GradientGeometry geometry_;
};

class PatternFill final : public LayerContent {
public:
    PatternFill(PatternImage image, PatternPlacement placement) : image_(std::move(image)), placement_(placement) {}
    Kind kind() const override { return Kind::Pixels; }
    psd::Rect bounds() const override { return everywhere; }
    void render(Tile& tile) const override {
        std::vector<float*> planes;
        for (int c = 0; c < tile.color_channels(); ++c) planes.push_back(tile.plane(c));
        tile_pattern(image_, placement_, tile.area(), planes, tile.alpha(), static_cast<std::size_t>(tile.width()));
    }

private:
    PatternImage image_;
    PatternPlacement placement_;
};

// The box a fill aligned with its layer spans: its shape's bounds, or the
// canvas for a layer without one.
psd::Rect layer_box(const psd::Document& d, const psd::Layer& l) {
    const psd::Rect canvas{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
    for (const char* key : {"vmsk", "vsms"})
        if (const auto vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key))) {
            const PathMask path(vm->records, d.width(), d.height());
            const psd::Rect e = intersect(path.extent(), everywhere);
            if (!e.empty() && e.width() < (1 << 29)) return e;
            break;
        }
    return canvas;
}

}  // namespace

std::shared_ptr<const LayerContent> fill_layer_content(const psd::Document& d, const psd::Layer& l, int channels,
                                                       std::string& why) {
    try {
        if (const psd::TaggedBlock* b = l.blocks().find(fourcc("GdFl"))) {
            const Descriptor fill = parse_versioned_descriptor(b->data, 0);
            const Descriptor* grad = fill.object("Grad");
            if (!grad) {
                why = "its gradient is missing";
                return nullptr;
            }
            const Gradient g = parse_gradient(*grad);
            GradientGeometry geometry = parse_gradient_geometry(fill);
            if (geometry.type == GradientType::ShapeBurst) {
                why = "a shape burst gradient has no shape on a fill layer";
                return nullptr;
            }
            const psd::Rect canvas{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
            geometry.box = geometry.align ? layer_box(d, l) : canvas;
            GradientTable table = sample(g);
            table.values = in_document_space(table.values, table.size, d, channels);
            table.channels = channels;
            return std::make_shared<GradientFill>(std::move(table), geometry);
        }
        if (const psd::TaggedBlock* b = l.blocks().find(fourcc("PtFl"))) {
            const Descriptor fill = parse_versioned_descriptor(b->data, 0);
            const auto pattern = find_pattern(d, pattern_id(fill));
            if (!pattern) {
                why = "its pattern is not in the document";
                return nullptr;
            }
            PatternImage image = pattern_image(*pattern);
            image.values =
                in_document_space(image.values, static_cast<std::size_t>(image.width) * image.height, d, channels);
            image.channels = channels;
            return std::make_shared<PatternFill>(std::move(image), parse_pattern_placement(fill));
        }
    } catch (const NotImplementedException&) {
        why = "its pattern's colour mode or depth is not decoded";
    } catch (const Exception& e) {
        why = std::string("its settings are unreadable: ") + e.what();
    }
    return nullptr;
}

}  // namespace vemora::engine::composite::detail

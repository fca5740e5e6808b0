#include "fill_layer.hpp"

#include "descriptor.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::composite::detail {

namespace {

using psd::fourcc;

// sRGB colours (0..1) in the document's colour space: `channels` values
// each, as the compositor keeps them.
std::vector<float> in_document_space(const std::vector<std::array<double, 3>>& rgb, const psd::Document& d,
                                     int channels) {
    const std::size_t count = rgb.size();
    std::vector<float> in(3 * count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < 3; ++c) in[3 * i + c] = static_cast<float>(rgb[i][c]);
    if (d.color_mode() == psd::ColorMode::RGB) return in;  // 32-bit documents take them as they are too
    const ColorModel to = d.color_mode() == psd::ColorMode::CMYK  ? ColorModel::CMYK
                          : d.color_mode() == psd::ColorMode::Lab ? ColorModel::Lab
                                                                  : ColorModel::Gray;
    const bool wide = d.depth() != 8;
    const PixelFormat from{ColorModel::RGB, false, SampleType::Float32};
    const PixelFormat out{to, false, wide ? SampleType::UInt16 : SampleType::UInt8};
    const int n = color_channels(to);
    std::vector<std::uint8_t> px(count * out.pixel_size());
    color::ModelConverter(from, out).convert(reinterpret_cast<const std::uint8_t*>(in.data()), px.data(), count);
    std::vector<float> result(count * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = px.data() + i * out.pixel_size();
        float* r = result.data() + i * static_cast<std::size_t>(channels);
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

// The box a fill aligned with its layer spans: the bounds of its shape's
// points (rounded to whole pixels, as Photoshop places it), or the canvas
// for a layer without a shape.
psd::Rect layer_box(const psd::Document& d, const psd::Layer& l) {
    const psd::Rect canvas{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
    for (const char* key : {"vmsk", "vsms"})
        if (const auto vm = l.blocks().get<psd::VectorMaskBlock>(fourcc(key))) {
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const psd::PathRecord& r : vm->records) {
                if (!r.is_knot()) continue;
                for (const psd::PathPoint& p : r.knot_points()) {
                    left = std::min(left, p.x * d.width()), right = std::max(right, p.x * d.width());
                    top = std::min(top, p.y * d.height()), bottom = std::max(bottom, p.y * d.height());
                }
            }
            if (!(left < right && top < bottom) || right - left > 1e7 || bottom - top > 1e7) break;
            auto px = [](double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e7, 1e7))); };
            const psd::Rect box{px(top), px(left), px(bottom), px(right)};
            if (!box.empty()) return box;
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
            // Documents mix their gradients in their own colour space.
            GradientTable table = d.color_mode() == psd::ColorMode::RGB
                                      ? sample(g)
                                      : sample(g, 4096, channels, [&](const std::vector<std::array<double, 3>>& rgb) {
                                            return in_document_space(rgb, d, channels);
                                        });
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
            if (channels != 3 || d.color_mode() != psd::ColorMode::RGB) {
                const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
                std::vector<std::array<double, 3>> rgb(count);
                for (std::size_t i = 0; i < count; ++i)
                    for (std::size_t c = 0; c < 3; ++c) rgb[i][c] = image.values[4 * i + c];
                const std::vector<float> v = in_document_space(rgb, d, channels);
                std::vector<float> values(count * static_cast<std::size_t>(channels + 1));
                for (std::size_t i = 0; i < count; ++i) {
                    std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(i * channels), channels,
                                values.begin() + static_cast<std::ptrdiff_t>(i * (channels + 1)));
                    values[i * (channels + 1) + static_cast<std::size_t>(channels)] = image.values[4 * i + 3];
                }
                image.values = std::move(values);
                image.channels = channels;
            }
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

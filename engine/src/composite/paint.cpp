/*
 * Applies a pixel operation to the colours a document stores as paint rather than as pixels: those
 * in its layers' paint descriptors and those in its global pattern lists. Each colour travels as a
 * one-pixel raster in the document's model, so the operation needs no knowledge of descriptors. A
 * block is parsed, edited in memory and written back only if a colour changed, which leaves the
 * bytes of unaffected blocks alone. Layers come first and patterns second, because the redraw that
 * follows a pattern change works on layers whose descriptors are already mapped.
 */
#include "vemora/engine/composite/paint.hpp"

#include "fill_layer.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace vemora::engine::composite {

namespace {

using psd::fourcc;
using Descriptor = psd::descriptor::Descriptor;
using DValue = psd::descriptor::Value;
using Operation = std::function<Raster(const Raster&)>;

// The order matters: paint_blocks lists effects blocks in this order, and map_layer keeps the
// first changed one it meets as the source for the legacy block.
constexpr std::array<const char*, 3> kEffectKeys = {"lmfx", "lfx2", "lfxs"};

// Takes colours into one pixel of the document's model, through the
// operation, and back into colour descriptors of the document's model.
class ColorMapper {
public:
    // Keeps references to the document and the operation, so both must outlive the mapper. The
    // format has one channel more than the model's colours, which map_color fills with 1.
    ColorMapper(const psd::Document& d, ColorModel model, const Operation& operation)
        : doc_(d),
          model_(model),
          channels_(color_channels(model)),
          format_{model, true, sample_type_of_depth(d.depth())},
          wide_(d.depth() != 8),
          operation_(operation) {}

    // Maps every colour in `d`; true when one changed.
    bool map(Descriptor& d) const {
        bool changed = false;
        // `|=` and not `||`: every item has to be visited, and a short circuit would stop mapping
        // at the first colour that changed.
        for (auto& item : d.items) changed |= map(item.value);
        return changed;
    }

private:
    bool map(DValue& v) const {
        bool changed = false;
        // A colour or a noise gradient is replaced as a whole and not descended into; any other
        // object is searched for colours deeper down. The test is made on nested objects, so the
        // descriptor passed to the outer map is never itself taken for a colour.
        if (v.object)
            changed |= is_color(*v.object)          ? map_color(*v.object)
                       : is_noise_gradient(*v.object) ? map_noise(*v.object)
                                                      : map(*v.object);
        for (DValue& e : v.list) changed |= map(e);
        return changed;
    }

    // A gradient without a GrdF entry counts as not being noise, so the general descent maps its
    // stops where they are.
    static bool is_noise_gradient(const Descriptor& d) {
        if (d.class_id.text != "Grdn" && d.class_id.text != "Gradient") return false;
        const DValue* form = d.find("GrdF");
        return form && form->id2.text == "ClNs";
    }

    // A noise gradient's colours are drawn at random within limits, which
    // no change of colours maps onto limits again: it becomes the solid
    // gradient of the colours it paints, sampled densely along the ramp
    // and each mapped.
    bool map_noise(Descriptor& grdn) const {
        Gradient g;
        // A gradient that can't be parsed stays as it is and counts as unchanged, so the other
        // colours of the descriptor are still mapped.
        try {
            g = parse_gradient(grdn);
        } catch (const Exception&) {
            return false;
        }
        // Rougher gradients get more samples: roughness 0 gives 2 knots and 9 samples, 0.5 gives
        // 17 and 129, 1 gives 32 and 249. The clamp keeps n at 9 or more, so the divisions by n -
        // 1 below are never by zero.
        const int knots = 2 + static_cast<int>(std::lround(std::clamp(g.roughness, 0.0, 1.0) * 30));
        const std::size_t n = static_cast<std::size_t>(knots - 1) * 8 + 1;
        const GradientTable table = sample(g, n);
        psd::GradientMapBlock solid;
        solid.name = g.name;
        solid.interpolation = 0;  // straight between the samples
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            const float* e = table.entry(i);
            Descriptor color =
                psd::color_descriptor({psd::ColorModel::RGB, {e[0] * 255.0, e[1] * 255.0, e[2] * 255.0, 0}});
            // map_color replaces `color` in place when it changes, so the stop below receives the
            // mapped colour, or the sampled one if the operation left it alone.
            changed |= map_color(color);
            psd::GradientMapBlock::ColorStop stop;
            // Spreads the samples evenly over 0 to 4096: with 9 samples they sit at 0, 512, 1024
            // and so on, the last exactly at 4096.
            stop.location = static_cast<std::uint32_t>(std::lround(4096.0 * static_cast<double>(i) / (n - 1)));
            psd::set_structure_color(color, stop.color_space, stop.color);
            solid.color_stops.push_back(stop);
            // With transparency hidden, the two end stops are enough; otherwise each sample
            // carries its own opacity, since the noise varies it along the ramp too.
            if (g.show_transparency || i == 0 || i == n - 1)
                solid.transparency_stops.push_back(
                    {stop.location, 50, static_cast<std::uint16_t>(std::lround(std::clamp(e[3], 0.0f, 1.0f) * 255))});
        }
        // If no sample changed, the gradient stays a noise gradient instead of being flattened
        // into stops for nothing.
        if (!changed) return false;
        Descriptor mapped = gradient_descriptor(solid);
        // The whole descriptor is replaced, so its name and class id are carried over to keep it
        // recognisable to whatever holds it.
        mapped.name = grdn.name;
        mapped.class_id = grdn.class_id;
        grdn = std::move(mapped);
        return true;
    }

    static bool is_color(const Descriptor& d) { return psd::is_color_class(d.class_id.text); }

    bool map_color(Descriptor& color) const {
        // As the compositor paints it: the document's channels, CMYK as
        // what is left of the ink.
        const std::optional<std::array<float, 16>> in = detail::color_in_document(color, doc_, channels_);
        // A colour that can't be expressed in the document's model is left untouched.
        if (!in) return false;
        Raster pixel(1, 1, format_);
        const std::size_t step = sample_size(format_.type);
        std::uint8_t* p = pixel.row(0);
        for (int c = 0; c < channels_; ++c) {
            const float v = (*in)[static_cast<std::size_t>(c)];
            // The incoming CMYK value is the ink left out, while the raster counts ink: 0.25 in
            // becomes 0.75 in the sample.
            imaging::store_sample(p + static_cast<std::size_t>(c) * step, format_.type,
                                  model_ == ColorModel::CMYK ? 1 - v : v);
        }
        // The pixel is fully opaque, so an operation that weighs by alpha acts on the colour in
        // full.
        imaging::store_sample(p + static_cast<std::size_t>(channels_) * step, format_.type, 1);
        Raster out = operation_(pixel);
        if (out.width() != 1 || out.height() != 1)
            throw InvalidOperationException("A pixel operation changed the size of the pixels.");
        // The operation may answer in another format; the result must be back in the input's
        // format before the bytes can be compared or read.
        if (out.format() != format_) out = imaging::convert_any(out, format_);
        const std::size_t colour_bytes = static_cast<std::size_t>(channels_) * step;
        // Compares at the precision of the document's samples, ignoring alpha. An operation that
        // changes nothing therefore keeps the original descriptor, with any finer value it holds,
        // rather than one rounded to a sample.
        if (std::memcmp(out.row(0), p, colour_bytes) == 0) return false;
        std::array<float, 4> v{};
        for (int c = 0; c < channels_; ++c)
            v[static_cast<std::size_t>(c)] =
                imaging::load_sample(out.row(0) + static_cast<std::size_t>(c) * step, format_.type);
        // The result is in the document's model whatever the colour was before: an RGB colour in a
        // CMYK document comes back as CMYK once it changes.
        Descriptor mapped = descriptor_of(v);
        mapped.name = color.name;
        color = std::move(mapped);
        return true;
    }

    // A colour of the document's model (raster samples: CMYK counts ink,
    // Lab is encoded as the document stores it) as a descriptor.
    psd::descriptor::Descriptor descriptor_of(const std::array<float, 4>& v) const {
        psd::DescriptorColor c;
        switch (model_) {
            case ColorModel::Gray:  // percent of black
                // Gray samples count light and the descriptor counts black, so 0.25 becomes 75.
                c = {psd::ColorModel::Gray, {(1.0 - v[0]) * 100, 0, 0, 0}};
                break;
            case ColorModel::CMYK:  // percent of each ink
                c = {psd::ColorModel::CMYK, {v[0] * 100.0, v[1] * 100.0, v[2] * 100.0, v[3] * 100.0}};
                break;
            case ColorModel::Lab: {
                // Undoes the offset encoding of a and b. Zero sits at 128 of 255 in 8-bit
                // documents and at 32768 of 65535 in the others, where one unit spans 256 steps.
                auto ab = [&](float x) { return wide_ ? (x * 65535.0 - 32768) / 256 : x * 255.0 - 128; };
                c = {psd::ColorModel::Lab, {v[0] * 100.0, ab(v[1]), ab(v[2]), 0}};
                break;
            }
            default:
                c = {psd::ColorModel::RGB, {v[0] * 255.0, v[1] * 255.0, v[2] * 255.0, 0}};
                break;
        }
        return psd::color_descriptor(c);
    }

    const psd::Document& doc_;
    ColorModel model_;
    int channels_;
    PixelFormat format_;
    bool wide_;
    const Operation& operation_;
};

// Maps the layer's paint blocks, then brings the legacy lrFX block in line from the effects
// descriptor as it was before and after. paint_blocks returns its own list, so rewriting blocks
// inside the loop doesn't disturb the iteration.
void map_layer(psd::Document& d, psd::Layer& layer, const ColorMapper& mapper) {
    psd::TaggedBlocks& blocks = layer.blocks();
    std::optional<Descriptor> effects_before, effects_after;
    for (const PaintBlock& p : paint_blocks(layer)) {
        const bool effects = std::any_of(kEffectKeys.begin(), kEffectKeys.end(),
                                         [&](const char* k) { return p.key == fourcc(k); });
        // While the effects aren't loaded, the effects blocks are passed over, and the legacy
        // block is too, through the null pointer below.
        if (effects && !d.effects_loaded()) continue;
        Descriptor before, after;
        if (!edit_paint_descriptor(layer, p, [&](Descriptor& paint) {
                // The mapper edits in place, so the old state must be copied first; the new one is
                // copied out because `paint` belongs to edit_paint_descriptor.
                before = paint;
                if (!mapper.map(paint)) return false;
                after = paint;
                return true;
            }))
            continue;
        // The legacy block follows the first effects descriptor, the one
        // the compositor draws.
        if (effects && !effects_before) effects_before = std::move(before), effects_after = std::move(after);
    }
    psd::TaggedBlock* legacy = d.effects_loaded() ? blocks.find(fourcc("lrFX")) : nullptr;
    if (!legacy) return;
    const bool has_object_effects = std::any_of(kEffectKeys.begin(), kEffectKeys.end(),
                                                [&](const char* k) { return blocks.find(fourcc(k)) != nullptr; });
    // With no newer effects block to follow, the legacy block is its own source: its bytes are
    // turned into a descriptor, which is mapped and compared with its earlier state.
    if (!has_object_effects) {
        try {
            Descriptor mapped = psd::legacy_effects_descriptor(legacy->data);
            effects_before = mapped;
            if (!mapper.map(mapped)) return;
            effects_after = std::move(mapped);
        } catch (const Exception&) {
            return;
        }
    }
    if (!effects_after) return;
    // An empty result leaves the legacy block as it is.
    if (std::optional<std::vector<std::uint8_t>> bytes =
            psd::legacy_effects_after_edit(legacy->data, *effects_before, *effects_after))
        blocks.set_data(fourcc("lrFX"), std::move(*bytes));
}

// The document's patterns of 8-bit pixels that the compositor reads
// exactly, in each of its lists, through the operation as pixels of the
// document's model.
void map_patterns(psd::Document& d, ColorModel model, const Operation& operation) {
    // Taken before any list is rewritten, because the redraw at the end needs the patterns as they
    // were.
    const std::vector<psd::Pattern> before = document_patterns(d);
    const PixelFormat format{model, true, sample_type_of_depth(d.depth())};
    // Written once every list is mapped, so that an operation that fails
    // leaves them all as they were.
    std::vector<psd::PatternsBlock> mapped_lists;
    for (const char* name : {"Patt", "Pat2", "Pat3"}) {
        const psd::FourCC key = fourcc(name);
        psd::TaggedBlock* b = d.global_blocks().find(key);
        if (!b) continue;
        psd::PatternsBlock list;
        try {
            list = psd::parse_patterns(b->data, key);
        } catch (const Exception&) {
            continue;
        }
        bool changed = false;
        for (psd::Pattern& p : list.patterns) {
            std::vector<std::uint32_t> argb;
            try {
                // A pattern skipped here keeps its pixels, yet stays in its list and is encoded
                // again with it if a neighbour changes.
                if (!psd::pattern_argb_exact(p) || psd::pattern_depth(p) != 8) continue;
                argb = psd::pattern_argb(p);
            } catch (const Exception&) {
                continue;
            }
            if (argb.empty()) continue;
            Raster rgba(p.width, p.height, PixelFormat::rgba8());
            for (int y = 0; y < rgba.height(); ++y)
                for (int x = 0; x < rgba.width(); ++x) {
                    const std::uint32_t v = argb[static_cast<std::size_t>(y) * p.width + x];
                    std::uint8_t* q = rgba.row(y) + 4 * static_cast<std::size_t>(x);
                    // Unpacks alpha, red, green and blue from high byte to low into RGBA order:
                    // 0x80FF4000 becomes FF 40 00 80. The loop after the operation packs them the
                    // same way round.
                    q[0] = static_cast<std::uint8_t>(v >> 16), q[1] = static_cast<std::uint8_t>(v >> 8);
                    q[2] = static_cast<std::uint8_t>(v), q[3] = static_cast<std::uint8_t>(v >> 24);
                }
            const Raster in = format == rgba.format() ? rgba : imaging::convert_any(rgba, format);
            Raster out = operation(in);
            if (out.width() != in.width() || out.height() != in.height())
                throw InvalidOperationException("A pixel operation changed the size of the pixels.");
            if (out.format() != PixelFormat::rgba8()) out = imaging::convert_any(out, PixelFormat::rgba8());
            std::vector<std::uint32_t> mapped(argb.size());
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    const std::uint8_t* q = out.row(y) + 4 * static_cast<std::size_t>(x);
                    mapped[static_cast<std::size_t>(y) * p.width + x] =
                        std::uint32_t(q[3]) << 24 | std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
                }
            // The comparison is made after the conversion back to 8-bit RGBA, so a change too
            // small to show there doesn't count.
            if (mapped == argb) continue;
            psd::set_pattern_argb(p, mapped, p.width, p.height);
            changed = true;
        }
        if (changed) mapped_lists.push_back(std::move(list));
    }
    if (mapped_lists.empty()) return;
    for (const psd::PatternsBlock& list : mapped_lists)
        d.global_blocks().set_data(list.key, psd::encode(list)).padding = 0;
    // Reached only when a list was rewritten, and after all of them are, so the document holds the
    // new patterns while `before` holds the old.
    redraw_pattern_users(d, before);
}

}  // namespace

// Each entry pairs a block's key with the offset at which its versioned descriptor begins: 4 for
// the effects blocks, 0 for vstk, and whatever fill_block reports for a fill. A layer with several
// effects blocks yields an entry for each.
std::vector<PaintBlock> paint_blocks(const psd::Layer& layer) {
    std::vector<PaintBlock> out;
    if (const std::optional<psd::FillBlock> fill = psd::fill_block(layer)) out.push_back({fill->key, fill->offset});
    for (const char* key : kEffectKeys)
        if (layer.blocks().find(fourcc(key))) out.push_back({fourcc(key), 4});
    if (layer.blocks().find(fourcc("vstk"))) out.push_back({fourcc("vstk"), 0});
    return out;
}

// Returns true only if the block was rewritten. False covers a missing block, one shorter than its
// offset, a descriptor that doesn't parse and an `edit` that declines; in these cases the block
// isn't touched.
bool edit_paint_descriptor(psd::Layer& layer, const PaintBlock& where,
                           const std::function<bool(psd::descriptor::Descriptor&)>& edit) {
    const psd::TaggedBlock* block = layer.blocks().find(where.key);
    if (!block || block->data.size() < where.offset) return false;
    const std::vector<std::uint8_t>& bytes = block->data;
    Descriptor d;
    std::size_t used = 0;
    try {
        d = psd::descriptor::parse_versioned(std::span(bytes).subspan(where.offset), &used);
    } catch (const Exception&) {
        return false;
    }
    // Called outside the try, so an exception thrown by `edit` reaches the caller instead of
    // passing for an unreadable block.
    if (!edit(d)) return false;
    // Only the descriptor is replaced; the bytes around it are copied verbatim, and the new body
    // may differ in length. `used` counts from the offset: with offset 4 and 96 bytes used of 104,
    // bytes 0 to 3 and 100 to 103 survive. The result is built in a separate vector because
    // `bytes` refers to the data that set_data replaces.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(where.offset));
    const std::vector<std::uint8_t> body = psd::descriptor::write_versioned(d);
    data.insert(data.end(), body.begin(), body.end());
    data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(where.offset + used), bytes.end());
    layer.blocks().set_data(where.key, std::move(data));
    return true;
}

// One mapper serves all layers, since it depends on the document and the operation alone.
void map_paint(psd::Document& d, ColorModel model, const Operation& operation) {
    const ColorMapper mapper(d, model, operation);
    for (psd::Layer& layer : d.layers()) map_layer(d, layer, mapper);
    map_patterns(d, model, operation);
}

}  // namespace vemora::engine::composite

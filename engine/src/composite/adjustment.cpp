/*
 * Wraps a prepared adjustment as layer content that changes the pixels already in a tile instead
 * of drawing its own. The document's context is gathered first, then each layer's settings are
 * parsed and prepared with it. Contents share their prepared state read-only, and two neighbouring
 * ones may be folded into one.
 */
#include "adjustment.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::engine::composite::detail {

namespace {

class AdjustmentContent final : public LayerContent {
public:
    AdjustmentContent(const AdjustmentSettings& settings, psd::ColorMode mode, int depth,
                      const AdjustmentContext& context)
        : prepared_(std::make_shared<PreparedAdjustment>(settings, mode, depth, context)) {}
    explicit AdjustmentContent(std::shared_ptr<const PreparedAdjustment> prepared)
        : prepared_(std::move(prepared)) {}
    const PreparedAdjustment& prepared() const { return *prepared_; }

    Kind kind() const override { return Kind::Adjustment; }
    psd::Rect bounds() const override { return {}; }
    void render(Tile&) const override {}
    void adjust(Tile& tile) const override {
        PixelRows rows;
        // The planes are the tile's own memory, so apply() works in place; it also stops at the
        // colour mode's channel count.
        rows.channels = std::min(tile.color_channels(), 16);
        rows.count = tile.plane_size();
        for (int c = 0; c < rows.channels; ++c) rows.planes[static_cast<std::size_t>(c)] = tile.plane(c);
        prepared_->apply(rows);
    }

private:
    std::shared_ptr<const PreparedAdjustment> prepared_;
};

}  // namespace

composite::AdjustmentContext adjustment_context(const psd::Document& doc) {
    composite::AdjustmentContext context;
    // Exposure on gray documents reads this curve; without one it falls back to a 2.2 gamma.
    if (doc.color_mode() == psd::ColorMode::Grayscale || doc.color_mode() == psd::ColorMode::Duotone) {
        std::vector<float> light = color::gray_tone_curve(doc.icc_profile(), 4096);
        if (!light.empty()) context.gray_light = std::make_shared<const std::vector<float>>(std::move(light));
    }
    if (std::vector<std::uint8_t> icc = doc.icc_profile(); !icc.empty())
        context.profile = std::make_shared<const std::vector<std::uint8_t>>(std::move(icc));
    return context;
}

std::shared_ptr<const LayerContent> adjustment_content(const psd::Layer& layer, psd::ColorMode mode, int depth,
                                                       const AdjustmentContext& context, std::string& why,
                                                       std::string& approximation) {
    std::optional<AdjustmentSettings> settings;
    // An engine exception while parsing costs only this layer; other exception types pass through.
    try {
        settings = adjustment_settings(layer.blocks());
    } catch (const Exception&) {
        why = "adjustment settings unreadable, not rendered";
        return nullptr;
    }
    if (!settings) {
        why = "adjustment layer not rendered";
        return nullptr;
    }
    auto content = std::make_shared<AdjustmentContent>(*settings, mode, depth, context);
    // Known only after construction, as preparing is what finds, say, curve points no spline fits.
    if (!content->prepared().unsupported().empty()) {
        why = content->prepared().unsupported();
        return nullptr;
    }
    // Written only on success, replacing the caller's text even when empty.
    approximation = content->prepared().approximation();
    return content;
}

std::shared_ptr<const LayerContent> fold_adjustments(const LayerContent& first, const LayerContent& then) {
    const auto* a = dynamic_cast<const AdjustmentContent*>(&first);
    const auto* b = dynamic_cast<const AdjustmentContent*>(&then);
    if (!a || !b) return nullptr;
    // Order matters. At 8 bits, invert then levels folds into one table: input 0 becomes 255, then
    // takes the levels entry for 255. Levels then vibrance gives null, as does any 32-bit pair.
    std::shared_ptr<const PreparedAdjustment> both = PreparedAdjustment::fold(a->prepared(), b->prepared());
    if (!both) return nullptr;
    return std::make_shared<AdjustmentContent>(std::move(both));
}

}  // namespace vemora::engine::composite::detail

#include "vemora/engine/image/layer_descriptor_ref.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"

#include <optional>
#include <type_traits>

namespace vemora::engine::image {

namespace {

constexpr psd::FourCC kLfx2 = psd::fourcc("lfx2");

// What Photoshop writes for a layer whose style has no effect yet: the
// effects' scale and the switch that turns them all on.
psd::descriptor::Descriptor empty_effects() {
    psd::descriptor::Descriptor d;
    d.items.push_back({"Scl ", psd::descriptor::Value::of_unit_float(psd::fourcc("#Prc"), 100)});
    d.items.push_back({psd::descriptor::Identifier::string("masterFXSwitch"), psd::descriptor::Value::of_bool(true)});
    return d;
}

// The descriptor of a record's block (`Block` an EffectsBlock or a
// DescriptorBlock), made with `made_body` on the first edit when the
// record has none; every edit marks the document's composite stale.
template <class Block>
class LayerBlockRef : public psd::DescriptorRef {
public:
    // `edited` (when given) sees the descriptor before and after each edit,
    // with the record's blocks, to keep the record's other blocks in step.
    using Edited = std::function<void(const psd::descriptor::Descriptor&, const psd::descriptor::Descriptor&, psd::TaggedBlocks&)>;
    LayerBlockRef(std::shared_ptr<LayerImage> image, psd::FourCC key,
                   std::function<psd::descriptor::Descriptor()> made_body, std::size_t offset = 0, Edited edited = nullptr)
        : image_(std::move(image)), key_(key), made_(std::move(made_body)), offset_(offset),
          edited_(std::move(edited)) {}
    psd::descriptor::Descriptor read() const override {
        const psd::TaggedBlock* b = image_->record().blocks().find(key_);
        if (!b) return made_();
        return parse(b->data).body;
    }
    void edit(const std::function<void(psd::descriptor::Descriptor&)>& change) override {
        psd::TaggedBlocks& blocks = image_->record().blocks();
        Block block;
        std::vector<std::uint8_t> data;
        if (const psd::TaggedBlock* b = blocks.find(key_)) {
            block = parse(b->data);
            data.assign(b->data.begin(), b->data.begin() + static_cast<std::ptrdiff_t>(offset_));
        } else {
            block.body = made_();
        }
        std::optional<psd::descriptor::Descriptor> before;
        if (edited_) before = block.body;
        change(block.body);
        if (edited_) edited_(*before, block.body, blocks);
        psd::drop_padding(block.tail);
        const std::vector<std::uint8_t> body = psd::padded(psd::encode(block));
        data.insert(data.end(), body.begin(), body.end());
        blocks.set_data(key_, std::move(data)).padding = 0;
        image_->appearance_changed();
    }
    std::shared_ptr<psd::Document> document() const override { return image_->document(); }
    void document_changed() override { image_->appearance_changed(); }
    psd::TaggedBlocks* layer_blocks() const override { return &image_->record().blocks(); }
    const void* owner() const override { return image_.get(); }

private:
    Block parse(std::span<const std::uint8_t> bytes) const {
        if (bytes.size() < offset_)
            throw FormatException("The '" + psd::fourcc_string(key_) + "' block ends before its descriptor.");
        bytes = bytes.subspan(offset_);
        if constexpr (std::is_same_v<Block, psd::EffectsBlock>)
            return psd::parse_effects_block(bytes, psd::fourcc_string(key_).c_str());
        else
            return psd::parse_descriptor_block(bytes, key_);
    }
    std::shared_ptr<LayerImage> image_;
    psd::FourCC key_;
    std::function<psd::descriptor::Descriptor()> made_;
    std::size_t offset_;
    Edited edited_;
};

constexpr psd::FourCC kLrfx = psd::fourcc("lrFX");

// The effects a layer without an lfx2 block shows: those of its legacy
// block when it has one (which the compositor draws then), else none. An
// edit writes them all into the new lfx2 block with the change. The legacy
// block keeps a record of every kind it knows, switched off where the
// layer has no such effect: those are not present, as Photoshop writes a
// kind a style does not use.
psd::descriptor::Descriptor effects_of_record(const LayerImage& image) {
    const psd::TaggedBlock* b = image.record().blocks().find(kLrfx);
    if (!b) return empty_effects();
    psd::descriptor::Descriptor d = psd::legacy_effects_descriptor(b->data);
    for (psd::descriptor::Item& item : d.items)
        if (item.value.object && !item.value.object->boolean("enab", false))
            item.value.object->set(psd::descriptor::Identifier::string("present"), psd::descriptor::Value::of_bool(false));
    return d;
}

// The legacy block records drop and inner shadows, glows, bevels and the
// colour overlay, and the switch over them all. Readers that know lfx2
// take it over the legacy block, but those that know only the legacy
// block would draw what an edit of these kinds changed or removed: its
// records follow the edit, keeping what only they hold. A block that
// cannot be read is left as it is.
void follow_in_legacy_block(const psd::descriptor::Descriptor& before, const psd::descriptor::Descriptor& after,
                            psd::TaggedBlocks& blocks) {
    const psd::TaggedBlock* b = blocks.find(kLrfx);
    if (!b) return;
    if (std::optional<std::vector<std::uint8_t>> data =
            psd::legacy_effects_after_edit(b->data, before, after);
        data && *data != b->data)
        blocks.set_data(kLrfx, std::move(*data));
}

}  // namespace

psd::Ref layer_effects_ref(std::shared_ptr<LayerImage> image) {
    LayerImage* record = image.get();
    return std::make_shared<LayerBlockRef<psd::EffectsBlock>>(
        std::move(image), kLfx2, [record] { return effects_of_record(*record); }, 0, &follow_in_legacy_block);
}
psd::Ref layer_block_ref(std::shared_ptr<LayerImage> image, psd::FourCC key,
                      std::function<psd::descriptor::Descriptor()> made_body, std::size_t offset) {
    return std::make_shared<LayerBlockRef<psd::DescriptorBlock>>(std::move(image), key, std::move(made_body),
                                                                   offset);
}

}  // namespace vemora::engine::image

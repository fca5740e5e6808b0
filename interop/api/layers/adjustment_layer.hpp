// What every adjustment layer shares: a layer record whose settings record
// (a tagged block of the adjustment's key) is read and edited in place.
// Records with a resource class of their own are edited through it, so
// that each field's code lives in one place; edits make the document's
// composite be computed anew.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/adjustment_layer_base.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

class AdjustmentLayerModel : public gen::AdjustmentLayerBase {
public:
    AdjustmentLayerModel() = default;
    explicit AdjustmentLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }

    bool has_settings(engine::psd::FourCC key) const;
    // The record's block of `key`, refused when the record holds none.
    const engine::psd::TaggedBlock& settings_block(engine::psd::FourCC key) const;
    // The block of `key` as its layer resource, attached to the record.
    std::shared_ptr<LayerResource> settings_resource(engine::psd::FourCC key) const;
    template <class R>
    std::shared_ptr<R> settings(engine::psd::FourCC key) const {
        auto r = std::dynamic_pointer_cast<R>(settings_resource(key));
        if (!r) refuse_kind(key);
        return r;
    }
    // The record as the resource class `R` of its kind, found by its key.
    template <class R>
    std::shared_ptr<R> settings() const {
        return settings<R>(static_cast<engine::psd::FourCC>(R::getsa_TypeToolKey()));
    }
    // Records without a resource class: parsed and written back here.
    template <class Parse>
    auto read(engine::psd::FourCC key, Parse parse) const {
        return parse(std::span<const std::uint8_t>(settings_block(key).data));
    }
    template <class Parse, class Change>
    void edit(engine::psd::FourCC key, Parse parse, Change change) {
        auto r = read(key, parse);
        change(r);
        store(key, encode(r));  // the record's own writer, found by its namespace
    }
    void store(engine::psd::FourCC key, std::vector<std::uint8_t> data);

private:
    [[noreturn]] static void refuse_kind(engine::psd::FourCC key);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers

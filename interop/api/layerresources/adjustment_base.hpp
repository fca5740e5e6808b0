// What the adjustment settings records share: a layer resource whose block
// the engine reads into a typed record; the getters parse the block as it
// stands, the setters write the edited record back into it (in place while
// the resource is attached), so an untouched record keeps its bytes.
// And the curves managers' base: the curves of a record of their own, or
// of a curves resource's record.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/adjustment_layer_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_manager_base.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <memory>
#include <span>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;

class AdjustmentLayerResourceModel : public gen::AdjustmentLayerResourceBase {
public:
    // The record, read from the block by `parse`.
    template <class Parse>
    auto record(Parse parse) const {
        return parse(std::span<const std::uint8_t>(block().data));
    }
    // Reads the record, lets `change` edit it and writes it back.
    template <class Parse, class Change>
    void edit(Parse parse, Change change) {
        auto r = record(parse);
        change(r);
        store(engine::psd::encode(r));
    }
    // The settings of a descriptor-bodied record of `key`, as `read` finds
    // them in its descriptor; and edited by `change` and stored back (the
    // descriptor's other items kept).
    template <class Read>
    auto settings(engine::psd::FourCC key, Read read) const {
        return read(engine::psd::parse_descriptor_block(std::span<const std::uint8_t>(block().data), key).body);
    }
    template <class Read, class Change>
    void edit_settings(engine::psd::FourCC key, Read read, Change change) {
        edit([key](std::span<const std::uint8_t> d) { return engine::psd::parse_descriptor_block(d, key); },
             [&](engine::psd::DescriptorBlock& b) {
                 auto s = read(b.body);
                 change(s);
                 engine::psd::store(s, b.body);
             });
    }
    // The block's payload becomes `data` (TaggedBlock::replace_payload);
    // what shows it is drawn anew.
    void store(std::vector<std::uint8_t> data);
    // Makes the resource a detached one over a new block of `key`.
    void make(engine::psd::FourCC key, std::vector<std::uint8_t> data);
    // `data` as a record that `parse` accepts (null refused), for the
    // byte-array constructors.
    template <class Parse>
    void make_from(engine::psd::FourCC key, const Bytes& data, Parse parse) {
        std::vector<std::uint8_t> bytes = checked_bytes(data);
        (void)parse(std::span<const std::uint8_t>(bytes));
        make(key, std::move(bytes));
    }
    static std::vector<std::uint8_t> checked_bytes(const Bytes& data);
    int32_t record_length() const { return static_cast<int32_t>(block().data.size()); }
    // The block as the record holds it, into the stream container.
    void save_block(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version);
};

// Where a manager's curves live.
class CurvesStore {
public:
    virtual ~CurvesStore() = default;
    virtual engine::psd::CurvesBlock read() const = 0;
    virtual void write(const engine::psd::CurvesBlock& curves) = 0;
};

class CurvesManagerModel : public gen::CurvesManagerBase {
public:
    std::shared_ptr<CurvesStore> store;
    // The channel of `index` in `curves`, refused when the curves do not
    // hold one.
    static const engine::psd::CurveChannel& channel_at(const engine::psd::CurvesBlock& curves, int32_t index);
};

// A curves record a manager keeps for itself.
class OwnCurves final : public CurvesStore {
public:
    explicit OwnCurves(engine::psd::CurvesBlock c) : curves(std::move(c)) {}
    engine::psd::CurvesBlock read() const override { return curves; }
    void write(const engine::psd::CurvesBlock& c) override { curves = c; }
    engine::psd::CurvesBlock curves;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

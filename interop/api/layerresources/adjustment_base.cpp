/*
 * Moves the bytes of an adjustment record between its tagged block and the callers. New payloads
 * go in through store, which swaps the data and then signals the change, while make starts over
 * with a fresh block. Saving takes one route, save_block, down to the plain layer resource. The
 * curves functions turn a missing store or channel into an exception before anything is
 * dereferenced or indexed.
 */
#include "api/image/stream_container.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/adjustment_layer_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_manager_model.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;

void AdjustmentLayerResourceModel::store(std::vector<std::uint8_t> data) {
    edit_block().replace_payload(std::move(data));
    // Comes after the payload is replaced, so that whatever is drawn anew reads the new bytes.
    changed();
}

void AdjustmentLayerResourceModel::make(epsd::FourCC key, std::vector<std::uint8_t> data) {
    epsd::TaggedBlock b;
    b.key = key;
    b.data = std::move(data);
    reset(std::move(b), 1);
}

std::vector<std::uint8_t> AdjustmentLayerResourceModel::checked_bytes(const Bytes& data) {
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'bytes')");
    return std::vector<std::uint8_t>(data.data, data.data + data.length);
}

void AdjustmentLayerResourceModel::save_block(const std::shared_ptr<StreamContainer>& stream_container,
                                              int32_t psd_version) {
    // The qualified name bypasses virtual dispatch. The overrides of call_000_Save call
    // save_block, so an unqualified call could come straight back here and never end.
    LayerResource::call_000_Save(stream_container, psd_version);
}

void AdjustmentLayerResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                            int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// The result refers into `curves`, so the caller must keep that record in a local for as long as
// the channel is used.
const epsd::CurveChannel& CurvesManagerModel::channel_at(const epsd::CurvesBlock& curves, int32_t index) {
    const auto& all = curves.channels();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size())
        throw engine::ArgumentOutOfRangeException("The curves hold " + std::to_string(all.size()) +
                                                  " channels; there is no channel " + std::to_string(index) +
                                                  ". (Parameter 'channelIndex')");
    return all[static_cast<std::size_t>(index)];
}

int32_t CurvesManager::get_MaxChannelCount() {
    if (!store) throw engine::InvalidOperationException("The curves manager holds no curves.");
    return static_cast<int32_t>(store->read().channels().size());
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

/*
 * Gives access to the blocks that record layer groups, enabled groups, selected layers, the active
 * layer index and the document's id seed. A new object gets its id and starting value in the model
 * constructor, through init. Lists are handed out as new arrays, so changing one has no effect on
 * the block until it is passed to the setter. Setters refuse null before they call edit(), which
 * leaves the old list in place on failure.
 */
#include "gen/interop/resources/fileformats/psd/resources/document_specific_ids_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_group_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_groups_enabled_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_selection_ids_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_state_information_resource_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

namespace {
// Some engine value types serve several resources, for example the 16-bit list used for both layer
// groups and layer state, so the value has to carry the id of the block it stands for.
template <class T>
T with_id(std::uint16_t id) {
    T v;
    v.id = id;
    return v;
}
}  // namespace

LayerGroupInformationResourceModel::LayerGroupInformationResourceModel() {
    init(epsd::resource_id::layer_group_info, with_id<Value>(epsd::resource_id::layer_group_info));
}
std::shared_ptr<LayerGroupInformationResource> LayerGroupInformationResource::ctor_000_LayerGroupInformationResource() {
    return std::make_shared<LayerGroupInformationResource>();
}
std::shared_ptr<Array<int16_t>> LayerGroupInformationResource::get_Groups() {
    // Taken once into a local, so that begin() and end() below come from the same list.
    const auto values = value().values;
    return std::make_shared<Array<int16_t>>(std::vector<int16_t>(values.begin(), values.end()));
}
void LayerGroupInformationResource::set_Groups(const std::shared_ptr<Array<int16_t>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Replaces the whole list; an empty array leaves no groups. Negative numbers keep their 16
    // bits, so -1 reads back as -1.
    edit([&](Value& x) { x.values.assign(v->items.begin(), v->items.end()); });
}

LayerGroupsEnabledResourceModel::LayerGroupsEnabledResourceModel() {
    init(epsd::resource_id::layer_groups_enabled, with_id<Value>(epsd::resource_id::layer_groups_enabled));
}
std::shared_ptr<LayerGroupsEnabledResource> LayerGroupsEnabledResource::ctor_000_LayerGroupsEnabledResource() {
    return std::make_shared<LayerGroupsEnabledResource>();
}
ByteArray LayerGroupsEnabledResource::get_IDs() {
    return value().values;
}
void LayerGroupsEnabledResource::set_IDs(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Copies length bytes out of the caller's buffer, which need not outlive the call.
    edit([&](Value& x) { x.values.assign(v.data, v.data + v.length); });
}

LayerSelectionIdsResourceModel::LayerSelectionIdsResourceModel() {
    init(epsd::resource_id::layer_selection_ids, epsd::LayerSelectionIds{});
}
std::shared_ptr<LayerSelectionIdsResource> LayerSelectionIdsResource::ctor_000_LayerSelectionIdsResource() {
    return std::make_shared<LayerSelectionIdsResource>();
}
int16_t LayerSelectionIdsResource::get_Count() {
    // The count is the length of the id list, not a field of its own, so it follows set_LayerIds
    // by itself.
    return static_cast<int16_t>(value().ids.size());
}
// The block stores as many ids as its count: a new count keeps the first
// ids and adds zeros.
void LayerSelectionIdsResource::set_Count(int16_t v) {
    if (v < 0) throw engine::ArgumentOutOfRangeException("The count cannot be negative. (Parameter 'value')");
    // With ids 7 and 9, a count of 3 gives 7, 9, 0 and a count of 1 gives 7.
    edit([&](Value& x) { x.ids.resize(static_cast<std::size_t>(v), 0); });
}
std::shared_ptr<Array<int32_t>> LayerSelectionIdsResource::get_LayerIds() {
    const auto ids = value().ids;
    return std::make_shared<Array<int32_t>>(std::vector<int32_t>(ids.begin(), ids.end()));
}
void LayerSelectionIdsResource::set_LayerIds(const std::shared_ptr<Array<int32_t>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // 0x7FFF is the largest number that get_Count can return as int16_t, so a longer list could
    // not be reported. 32767 ids pass and 32768 throw.
    if (v->items.size() > 0x7FFF)
        throw engine::ArgumentOutOfRangeException("A selection holds at most 32767 layers. (Parameter 'value')");
    edit([&](Value& x) { x.ids.assign(v->items.begin(), v->items.end()); });
}

LayerStateInformationResourceModel::LayerStateInformationResourceModel() {
    auto v = with_id<Value>(epsd::resource_id::layer_state);
    // The index getter reads the first element, so a new resource needs one; it starts at layer
    // index 0.
    v.values = {0};
    init(epsd::resource_id::layer_state, v);
}
std::shared_ptr<LayerStateInformationResource> LayerStateInformationResource::ctor_000_LayerStateInformationResource() {
    return std::make_shared<LayerStateInformationResource>();
}
int16_t LayerStateInformationResource::get_LayerIndex() {
    const auto v = value();
    // A block read from a document may have an empty list, and element 0 must not be touched then.
    if (v.values.empty()) throw engine::InvalidOperationException("The layer state block holds no layer index.");
    return static_cast<int16_t>(v.values[0]);
}
void LayerStateInformationResource::set_LayerIndex(int16_t v) {
    // Leaves exactly one element, whatever the list held before.
    edit([&](Value& x) { x.values = {static_cast<std::uint16_t>(v)}; });
}

DocumentSpecificIdsResourceModel::DocumentSpecificIdsResourceModel() {
    init(epsd::resource_id::document_ids_seed, with_id<Value>(epsd::resource_id::document_ids_seed));
}
std::shared_ptr<DocumentSpecificIdsResource> DocumentSpecificIdsResource::ctor_000_DocumentSpecificIdsResource() {
    return std::make_shared<DocumentSpecificIdsResource>();
}

}  // namespace vemora::interop::api::fileformats::psd::resources

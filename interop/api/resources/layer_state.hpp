// The resources about the layers.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/document_specific_ids_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_group_information_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_groups_enabled_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_selection_ids_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_state_information_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

// Pairs each layer resource of the API with the engine value that stores it, so that the accessors
// can share value() and edit() from TypedResourceModel. The constructors supply the block id,
// which matters most where one engine type serves several resources.
class LayerGroupInformationResourceModel
    : public TypedResourceModel<gen::LayerGroupInformationResourceBase, engine::psd::Int16ListResource> {
public:
    LayerGroupInformationResourceModel();
};
// The entries are single bytes, not 16-bit numbers, so the API passes them as a byte array.
class LayerGroupsEnabledResourceModel
    : public TypedResourceModel<gen::LayerGroupsEnabledResourceBase, engine::psd::ByteListResource> {
public:
    LayerGroupsEnabledResourceModel();
};
class LayerSelectionIdsResourceModel
    : public TypedResourceModel<gen::LayerSelectionIdsResourceBase, engine::psd::LayerSelectionIds> {
public:
    LayerSelectionIdsResourceModel();
};
// Uses the same list type as the layer groups, but the accessors read and write a single index in
// it.
class LayerStateInformationResourceModel
    : public TypedResourceModel<gen::LayerStateInformationResourceBase, engine::psd::Int16ListResource> {
public:
    LayerStateInformationResourceModel();
};
class DocumentSpecificIdsResourceModel
    : public TypedResourceModel<gen::DocumentSpecificIdsResourceBase, engine::psd::Int32Resource> {
public:
    DocumentSpecificIdsResourceModel();
};

}  // namespace vemora::interop::api::fileformats::psd::resources

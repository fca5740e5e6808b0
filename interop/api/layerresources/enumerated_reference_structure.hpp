// The model of the enumerated entry of a reference. It derives from the
// generated class of EnumeratedDescriptorStructure, so that model comes first.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/enumerated_descriptor_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/enumerated_reference_structure_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures {

class EnumeratedReferenceStructureModel : public gen::EnumeratedReferenceStructureBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures

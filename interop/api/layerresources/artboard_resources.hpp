// What the artboard blocks share: their descriptor, as structures.
#pragma once

#include "api/layerresources/structures.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_artboard_info_resource_base.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class BaseArtboardInfoResourceModel : public gen::BaseArtboardInfoResourceBase {
public:
    // The tree over the block's descriptor (a versioned descriptor from
    // the block's first byte).
    std::shared_ptr<DescriptorRoot> tree();
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

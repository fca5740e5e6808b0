// The document's global mask record and layer links, handed out by the
// document.
#include "gen/interop/layers/fileformats/psd/layers/global_layer_mask_info_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/linked_layers_manager_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"

namespace vemora::interop::api::fileformats::psd {

std::shared_ptr<layers::GlobalLayerMaskInfo> PsdImage::get_GlobalLayerMaskInfo() {
    return std::make_shared<layers::GlobalLayerMaskInfo>(document_ref());
}

std::shared_ptr<layers::LinkedLayersManager> PsdImage::get_LinkedLayersManager() {
    return std::make_shared<layers::LinkedLayersManager>(std::static_pointer_cast<PsdImage>(shared_from_this()));
}

}  // namespace vemora::interop::api::fileformats::psd

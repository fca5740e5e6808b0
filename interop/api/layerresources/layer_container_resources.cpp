// The blocks that hold the layer records of 16- and 32-bit documents.
#include "api/image/stream_container.hpp"
#include "api/layerresources/layer_property_resources.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr16_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr32_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_xx_resource_model.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace rb = resource_blocks;

namespace {

constexpr epsd::FourCC kLr16 = epsd::fourcc("Lr16");
constexpr epsd::FourCC kLr32 = epsd::fourcc("Lr32");

const bool kinds_registered = register_layer_resource_kind(kLr16, &make_layer_resource<Lr16Resource>) &&
                              register_layer_resource_kind(kLr32, &make_layer_resource<Lr32Resource>);

// A layer info without layers: a layer count of zero, padded to four bytes.
epsd::TaggedBlock empty_layers(epsd::FourCC key) {
    return rb::block_of(key, std::vector<std::uint8_t>(4, 0));
}

}  // namespace

void LrXxResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t LrXxResource::get_Length() {
    return LayerResource::get_Length();
}

std::shared_ptr<Lr16Resource> Lr16Resource::ctor_000_Lr16Resource() {
    return rb::made<Lr16Resource>(empty_layers(kLr16));
}
int32_t Lr16Resource::getsa_TypeToolKey() {
    return rb::key_code(kLr16);
}

std::shared_ptr<Lr32Resource> Lr32Resource::ctor_000_Lr32Resource() {
    return rb::made<Lr32Resource>(empty_layers(kLr32));
}
int32_t Lr32Resource::getsa_TypeToolKey() {
    return rb::key_code(kLr32);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

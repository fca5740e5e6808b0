/*
 * Gives a new Photoshop 4 thumbnail block its own id after the base class is built; bgr() tests
 * that id to choose the channel order.
 */
#include "gen/interop/resources/fileformats/psd/resources/thumbnail_4_resource_model.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

Thumbnail4ResourceModel::Thumbnail4ResourceModel() {
    resource().id = engine::psd::resource_id::thumbnail_ps4;
}

std::shared_ptr<Thumbnail4Resource> Thumbnail4Resource::ctor_000_Thumbnail4Resource() {
    return std::make_shared<Thumbnail4Resource>();
}

}  // namespace vemora::interop::api::fileformats::psd::resources

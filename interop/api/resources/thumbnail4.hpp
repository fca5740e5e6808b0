// Thumbnail4Resource: the thumbnail block of Photoshop 4.
#pragma once

#include "gen/interop/resources/fileformats/psd/resources/thumbnail_4_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

class Thumbnail4ResourceModel : public gen::Thumbnail4ResourceBase {
public:
    Thumbnail4ResourceModel();
};

}  // namespace vemora::interop::api::fileformats::psd::resources

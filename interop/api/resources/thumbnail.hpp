// ThumbnailResource and Thumbnail4Resource.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/thumbnail_resource_base.hpp"

#include <memory>

namespace vemora::interop::api::imageoptions {
class JpegOptions;
}

namespace vemora::interop::api::fileformats::psd::resources {

class ThumbnailResourceModel : public TypedResourceModel<gen::ThumbnailResourceBase, engine::psd::Thumbnail> {
public:
    ThumbnailResourceModel();

protected:
    // The Photoshop 4 block keeps its JPEG in BGR order.
    bool bgr() const { return resource().id == engine::psd::resource_id::thumbnail_ps4; }
    void store_pixels(const std::vector<std::uint32_t>& argb);
    // How pixels given to this block are encoded as JPEG.
    std::shared_ptr<imageoptions::JpegOptions> jpeg_options_;
};

}  // namespace vemora::interop::api::fileformats::psd::resources

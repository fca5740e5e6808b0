// Thumbnail: a small JPEG image with its size, the xmpGImg structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/thumbnail/thumbnail_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::complex::thumbnail {

class ThumbnailModel : public gen::ThumbnailBase {
public:
    ThumbnailModel();
    std::int32_t width = 0, height = 0;

protected:
    void sync_fields() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::thumbnail

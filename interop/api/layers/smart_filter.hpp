// What every smart filter shares: applying it to an image goes through the
// kind's own rendering, which kinds without one leave raising.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filter_base.hpp"

namespace vemora::engine::image {
class RasterImage;
}

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

class SmartFilterModel : public gen::SmartFilterBase {
public:
    // Filters the whole of `image` in place.
    virtual void render(engine::image::RasterImage& image);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters

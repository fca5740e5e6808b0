// The smart filters applied to images through the engine's filters.
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/gaussian_blur_smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filter_model.hpp"

#include "gen/interop/image/raster_image_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/operations.hpp"
#include "vemora/engine/imaging/filters.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

namespace eimg = engine::image;

void SmartFilterModel::render(eimg::RasterImage&) {
    not_implemented("Vemora.PSD.FileFormats.Psd.Layers.SmartFilters.SmartFilter.Apply(RasterImage raster_image)");
}

void SmartFilter::call_000_Apply(const std::shared_ptr<::vemora::interop::api::RasterImage>& raster_image) {
    if (!raster_image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rasterImage')");
    render(raster_image->raster());
}

std::shared_ptr<GaussianBlurSmartFilter> GaussianBlurSmartFilter::ctor_000_GaussianBlurSmartFilter() {
    return std::make_shared<GaussianBlurSmartFilter>();
}
double GaussianBlurSmartFilter::get_Radius() {
    return radius;
}
void GaussianBlurSmartFilter::set_Radius(double v) {
    // The filter dialog's range of radii.
    if (!(v >= 0.1 && v <= 1000.0))
        throw engine::ArgumentOutOfRangeException("The radius must lie between 0.1 and 1000. (Parameter 'value')");
    radius = v;
}

void GaussianBlurSmartFilterModel::render(eimg::RasterImage& image) {
    // The radius is the Gaussian's standard deviation; three of them on each
    // side hold all but a negligible part of its weight.
    engine::imaging::GaussianBlurFilter f;
    f.sigma = radius;
    f.radius = static_cast<int>(std::ceil(3.0 * radius));
    eimg::filter(image, engine::drawing::Rectangle{0, 0, image.width(), image.height()}, f);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters

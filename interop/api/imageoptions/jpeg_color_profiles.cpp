// The colour profiles of JPEG output: the profile of the model the file is
// written in is embedded, and between RGB and CMYK the encoder converts
// from the one to the other.
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"

namespace vemora::interop::api::imageoptions {

std::shared_ptr<sources::StreamSource> JpegOptions::get_RgbColorProfile() {
    return rgb_profile_.get();
}
void JpegOptions::set_RgbColorProfile(const std::shared_ptr<sources::StreamSource>& v) {
    rgb_profile_.set(v, engine::ColorModel::RGB);
}
std::shared_ptr<sources::StreamSource> JpegOptions::get_CmykColorProfile() {
    return cmyk_profile_.get();
}
void JpegOptions::set_CmykColorProfile(const std::shared_ptr<sources::StreamSource>& v) {
    cmyk_profile_.set(v, engine::ColorModel::CMYK);
}

}  // namespace vemora::interop::api::imageoptions

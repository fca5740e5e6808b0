// The base of the gradients: a view over a gradient descriptor ('Grdn').
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/base_gradient_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::gradient {

class BaseGradient;

class BaseGradientModel : public gen::BaseGradientBase {
public:
    styling::Site site;
    // The gradient over `site`, of the class its form names.
    static std::shared_ptr<BaseGradient> over(styling::Site site);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::gradient

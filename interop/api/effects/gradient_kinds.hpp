// Gradients of stops and of noise over their descriptors.
#pragma once

#include "gen/interop/effects/fileformats/psd/layers/gradient/base_gradient_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/noise_gradient_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/solid_gradient_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::gradient {

class SolidGradientModel : public gen::SolidGradientBase {};
class NoiseGradientModel : public gen::NoiseGradientBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::gradient

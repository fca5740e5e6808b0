// The base of the gradients: a view over a gradient descriptor ('Grdn').
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/base_gradient_base.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

namespace vemora::interop::api::fileformats::psd::layers::gradient {

class BaseGradient;

using FillItem = engine::psd::fills::Item;
using FillKind = engine::psd::fills::Kind;

class BaseGradientModel : public gen::BaseGradientBase {
public:
    styling::Site site;
    // The gradient's items, through the engine's table of gradients.
    engine::psd::fills::FillRef gradient() const { return {site, FillKind::Gradient}; }
    // The gradient over `site`, of the class its form names.
    static std::shared_ptr<BaseGradient> over(styling::Site site);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::gradient

// Layer types known by identity so far: their members raise until the
// layers are modelled.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/timeline_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers {

class LayerModel : public gen::LayerBase {};
class LayerResourceModel : public gen::LayerResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::animation {

class TimelineModel : public gen::TimelineBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::animation

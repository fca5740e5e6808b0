// The three artboard blocks: their base's behaviour, their key, and the
// background of artb.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/abdd_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/art_b_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/art_d_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class ArtBResourceModel : public gen::ArtBResourceBase {};
class ArtDResourceModel : public gen::ArtDResourceBase {};
class AbddResourceModel : public gen::AbddResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

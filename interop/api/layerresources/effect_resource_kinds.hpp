// The concrete flag, effects and fill resources, over the bases of
// effect_resources.hpp.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_fx_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/boolean_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/clbl_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/fill_layer_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/gd_fl_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/ifxs_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/imfx_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/infx_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/knko_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lfx_2_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/pt_fl_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_co_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class ClblResourceModel : public gen::ClblResourceBase {};
class InfxResourceModel : public gen::InfxResourceBase {};
class KnkoResourceModel : public gen::KnkoResourceBase {};
class IfxsResourceModel : public gen::IfxsResourceBase {};
class ImfxResourceModel : public gen::ImfxResourceBase {};
class Lfx2ResourceModel : public gen::Lfx2ResourceBase {};
class GdFlResourceModel : public gen::GdFlResourceBase {};
class SoCoResourceModel : public gen::SoCoResourceBase {};
class PtFlResourceModel : public gen::PtFlResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

// The concrete flag, effects and fill resources, over the bases of
// effect_resources.hpp.
#pragma once

#include "api/effects/fill_settings_base.hpp"
#include "api/layerresources/effect_resources.hpp"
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
#include "vemora/engine/psd/fill_schema.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// Gives the concrete flag, effects and fill resources their types: the flag and effects kinds take
// all their behaviour from their bases, while the three fill kinds add views into their block's
// descriptor. A view is a FillRef that fill() makes on the spot from resource_ref and the fill's
// kind, and that part() narrows to a nested object. These classes keep no decoded state of their
// own, so there is nothing here to bring up to date after the block changes.
class ClblResourceModel : public gen::ClblResourceBase {};
class InfxResourceModel : public gen::InfxResourceBase {};
class KnkoResourceModel : public gen::KnkoResourceBase {};
class IfxsResourceModel : public gen::IfxsResourceBase {};
class ImfxResourceModel : public gen::ImfxResourceBase {};
class Lfx2ResourceModel : public gen::Lfx2ResourceBase {};
using FillItem = engine::psd::fills::Item;
using FillKind = engine::psd::fills::Kind;
using FillRef = engine::psd::fills::FillRef;

// The fill resources read and write their block's descriptor through the
// engine's tables of fills.
class GdFlResourceModel : public gen::GdFlResourceBase {
public:
    // The reference shares ownership of this resource, so a FillRef can outlive the caller's own
    // pointer. The resource must already be held by a shared_ptr, so this cannot be called from a
    // constructor.
    FillRef fill() { return {resource_ref(*this), FillKind::GradientFill}; }
    FillRef gradient() { return fill().part(FillItem::Gradient, FillKind::Gradient); }
    // The offset is a nested object with a kind of its own, so its items are named by
    // GradientOffset and not by GradientFill.
    FillRef offset() { return fill().part(FillItem::Offset, FillKind::GradientOffset); }
};
class SoCoResourceModel : public gen::SoCoResourceBase {
public:
    FillRef fill() { return {resource_ref(*this), FillKind::ColorFill}; }
};
class PtFlResourceModel : public gen::PtFlResourceBase {
public:
    FillRef fill() { return {resource_ref(*this), FillKind::PatternFill}; }
    FillRef pattern() { return fill().part(FillItem::Pattern, FillKind::PatternRef); }
    // PtFlResource::get_Offset and set_Offset go through this part; a pattern fill without it
    // reads as offset 0, 0.
    FillRef phase() { return fill().part(FillItem::Phase, FillKind::PatternPhase); }
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

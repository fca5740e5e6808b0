// The adjustment settings records as layer resources, and the records
// inside them that Python edits as objects of their own: a hue range of a
// hue/saturation record, a channel of a levels record, the curves managers.
#pragma once

#include "api/layerresources/adjustment_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blnc_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blwh_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/brit_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cg_ed_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/color_range_hsl_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curv_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_continuous_manager_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_discrete_manager_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/expa_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/hue_2_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/level_channel_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/levl_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mixr_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/nvrt_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/post_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vib_a_resource_base.hpp"
#include "vemora/engine/psd/adjustments.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class BlncResourceModel : public gen::BlncResourceBase {};
class BlwhResourceModel : public gen::BlwhResourceBase {};
class BritResourceModel : public gen::BritResourceBase {};
class ExpaResourceModel : public gen::ExpaResourceBase {};
class CgEdResourceModel : public gen::CgEdResourceBase {};
class Hue2ResourceModel : public gen::Hue2ResourceBase {};
class NvrtResourceModel : public gen::NvrtResourceBase {};
class PostResourceModel : public gen::PostResourceBase {};
class VibAResourceModel : public gen::VibAResourceBase {};
class MixrResourceModel : public gen::MixrResourceBase {};
class LevlResourceModel : public gen::LevlResourceBase {};

// A hue range: one of its own, or the range of `index` of a hue/saturation
// resource's record, read and written there.
class ColorRangeHslModel : public gen::ColorRangeHslBase {
public:
    engine::psd::HueRange range() const;
    void set_range(const engine::psd::HueRange& r);
    template <class Change>
    void change_range(Change change) {
        engine::psd::HueRange r = range();
        change(r);
        set_range(r);
    }

    engine::psd::HueRange own;
    std::shared_ptr<AdjustmentLayerResourceModel> owner;
    std::size_t index = 0;
};

// The channel of `index` of a levels resource's record.
class LevelChannelModel : public gen::LevelChannelBase {
public:
    engine::psd::LevelRecord record() const;
    void set_record(const engine::psd::LevelRecord& r);
    template <class Change>
    void change_record(Change change) {
        engine::psd::LevelRecord r = record();
        change(r);
        set_record(r);
    }

    std::shared_ptr<AdjustmentLayerResourceModel> owner;
    std::size_t index = 0;
};

class CurvResourceModel : public gen::CurvResourceBase {
public:
    // A manager of the form the curves are stored in, over this record.
    std::shared_ptr<CurvesManager> manager();
};

// Edits through the manager check the curves' form first.
class CurvesContinuousManagerModel : public gen::CurvesContinuousManagerBase {
public:
    engine::psd::CurvesBlock curves() const;
    // Changes the points of a channel, checked before they are stored.
    void change(int32_t channel_index, const std::function<void(std::vector<engine::psd::CurvePoint>&)>& f);
};
class CurvesDiscreteManagerModel : public gen::CurvesDiscreteManagerBase {
public:
    engine::psd::CurvesBlock curves() const;
    void change(int32_t channel_index, const std::function<void(std::array<std::uint8_t, 256>&)>& f);
};

// The photo filter's colour is the versions' business; the settings they
// share are here.
class PhflResourceModel : public gen::PhflResourceBase {
public:
    engine::psd::PhotoFilterBlock filter() const;
    template <class Change>
    void change(Change c) {
        edit(engine::psd::parse_photo_filter, c);
    }
    Color rgb_color() const;
    void set_rgb_color(const Color& color);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

// Strokes: the settings of a shape's stroke as values of their own, and
// the vector stroke blocks of a layer: 'vstk' (the stroke style, read and
// written through its descriptor) and 'vscg' (the stroke's content).
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "api/layerresources/structures.hpp"
#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/line_cap_type_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/line_join_type_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/stroke_settings_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/vscg_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/vstk_resource_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/stroke_position_base.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {
class IFillSettings;
}

namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources {

using StyleItem = engine::psd::stroke_style::Item;
using StyleRef = engine::psd::stroke_style::StyleRef;

// Either values of its own, or (with a site) a view over a stroke style
// descriptor, a shape layer's 'vstk', whose values it reads and writes.
class StrokeSettingsModel : public gen::StrokeSettingsBase {
public:
    styling::Site site;

protected:
    LineCapType cap_ = LineCapType::BUTT_CAP;
    LineJoinType join_ = LineJoinType::MITER_JOIN;
    bool enabled_ = true;
    double size_ = 1;
    std::vector<double> dashes_;
    std::shared_ptr<fillsettings::IFillSettings> fill_;
    layereffects::StrokePosition alignment_ = layereffects::StrokePosition::INSIDE;
};

// The block's data: the key of the content's kind, then its descriptor.
class VscgResourceModel : public gen::VscgResourceBase {
public:
    std::shared_ptr<DescriptorRoot> tree();
};

class VstkResourceModel : public gen::VstkResourceBase {
public:
    std::shared_ptr<DescriptorRoot> tree();
    // The stroke style as the block holds it now.
    edesc::Descriptor style();
    // Edits the stroke style; the block is written anew.
    template <class F>
    void edit_style(F&& f) {
        std::shared_ptr<DescriptorRoot> t = tree();
        f(root_descriptor(*t));
        t->changed();
    }
    // The stroke style read and written item by item through the engine's
    // table.
    StyleRef stroke();
};

// The fill that paints a stroke style (its 'strokeStyleContent'), a view
// over the content; null when the style has none. And the content made a
// copy of the given fill.
std::shared_ptr<fillsettings::IFillSettings> stroke_content_of(const styling::Site& style);
void set_stroke_content(const styling::Site& style, const std::shared_ptr<fillsettings::IFillSettings>& v);

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources

// The base of the fill-settings classes: a view over the descriptor that
// holds the fill's items (an effect's, a fill block's, or its own).
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/base_fill_settings_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/interpolation_method_model.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {

class BaseFillSettings;

using FillItem = engine::psd::fills::Item;
using FillKind = engine::psd::fills::Kind;
using FillRef = engine::psd::fills::FillRef;

class BaseFillSettingsModel : public gen::BaseFillSettingsBase {
public:
    styling::Site site;
    // The kind of fill the class stands for.
    virtual FillType kind() const = 0;
    // The fill's items, through the engine's table of its kind.
    FillRef fill() const { return {site, static_cast<FillKind>(kind())}; }
    // The records inside it.
    FillRef offset() const { return fill().part(FillItem::Offset, FillKind::GradientOffset); }
    FillRef phase() const { return fill().part(FillItem::Phase, FillKind::PatternPhase); }
    FillRef pattern() const { return fill().part(FillItem::Pattern, FillKind::PatternRef); }
    // The fill's colour item (black while it has none) and a new one; a
    // fill has no alpha of its own (the opacities give it), so the
    // colour's alpha is not kept.
    Color color() const;
    void set_color(const Color& v);
    // The fill of `kind` over `site`.
    static std::shared_ptr<BaseFillSettings> over(FillType kind, styling::Site site);
    // The fill's own items (what a fill of this kind writes into a
    // descriptor that takes it).
    virtual void copy_into(const styling::desc::Descriptor& from, styling::desc::Descriptor& to) const = 0;
    // What the fill refers to outside its descriptor (a pattern's pixels
    // that only it holds) goes into `document`, which `target`, the
    // descriptor the fill was copied to, belongs to.
    virtual void carry_into(engine::psd::Document&, styling::Site&) const {}
};

// How a gradient fill (or a gradient map's descriptor) mixes its stops, as
// the compositor mixes them: the method it names, else its gradient's.
InterpolationMethod interpolation_of(const styling::Site& site);
void set_interpolation(const styling::Site& site, InterpolationMethod v);

}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings

// The base of the fill-settings classes: a view over the descriptor that
// holds the fill's items (an effect's, a fill block's, or its own).
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/base_fill_settings_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {

class BaseFillSettings;

class BaseFillSettingsModel : public gen::BaseFillSettingsBase {
public:
    styling::Site site;
    // The kind of fill the class stands for.
    virtual FillType kind() const = 0;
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

}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings

// The colour, gradient and pattern fills and the stops of gradients, as
// views over their descriptors; the gradient map's settings.
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "api/effects/fill_settings_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/base_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/color_fill_settings_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_color_point_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_fill_settings_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_map_settings_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_transparency_point_base.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/pattern_fill_settings_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/fillsettings/fill_type_model.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {

class ColorFillSettingsModel : public gen::ColorFillSettingsBase {
public:
    FillType kind() const override { return FillType::COLOR; }
    void copy_into(const styling::desc::Descriptor& from, styling::desc::Descriptor& to) const override;
};
class GradientFillSettingsModel : public gen::GradientFillSettingsBase {
public:
    FillType kind() const override { return FillType::GRADIENT; }
    void copy_into(const styling::desc::Descriptor& from, styling::desc::Descriptor& to) const override;
};
// The pattern's pixels are the document's pattern the fill names by its
// identifier. Pixels given while they do not yet agree with the size (or
// to a fill of no document) are kept here until they can be written.
class PatternFillSettingsModel : public gen::PatternFillSettingsBase {
public:
    FillType kind() const override { return FillType::PATTERN; }
    void copy_into(const styling::desc::Descriptor& from, styling::desc::Descriptor& to) const override;
    void carry_into(engine::psd::Document& document, styling::Site& target) const override;

    struct Pixels {
        std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row by row
        std::int32_t width = 0, height = 0;
        bool complete() const {
            return width > 0 && height > 0 && argb.size() == std::size_t(width) * std::size_t(height);
        }
    };
    std::optional<Pixels> pending;
    // The pixels as they stand, and a change of them (the document takes
    // them once they fill the size).
    Pixels pixels() const;
    void change_pixels(const std::function<void(Pixels&)>& change);
};
// A gradient map's own descriptor, holding the gradient, reverse, dither
// and interpolation items as a gradient fill does.
class GradientMapSettingsModel : public gen::GradientMapSettingsBase {
public:
    FillRef fill() const { return {site, FillKind::GradientFill}; }
    styling::Site site;
};

// A stop: a view over its element of a gradient's list, or its own
// descriptor before it joins one.
class StopView {
public:
    virtual ~StopView() = default;
    styling::Site site;
};
class GradientColorPointModel : public gen::GradientColorPointBase, public StopView {
public:
    FillRef stop() const { return {site, FillKind::ColorStop}; }
};
class GradientTransparencyPointModel : public gen::GradientTransparencyPointBase, public StopView {
public:
    FillRef stop() const { return {site, FillKind::TransparencyStop}; }
};

}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings

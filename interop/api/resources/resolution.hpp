// FixedPointDecimal, ResolutionInfoResource and PixelAspectRatioResource.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/fixed_point_decimal_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/pixel_aspect_ratio_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/resolution_info_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

// A 16.16 fixed-point value. One read from a resource is a copy: the
// resource changes when a value is assigned to it.
class FixedPointDecimalModel : public EngineObject<gen::FixedPointDecimalBase, engine::psd::FixedPoint> {
public:
    using EngineObject::EngineObject;
    std::u16string to_string() const override;
    std::int32_t hash_code() const override;
    bool equals(const Object& other) const override;
};

class ResolutionInfoResourceModel
    : public TypedResourceModel<gen::ResolutionInfoResourceBase, engine::psd::ResolutionInfo> {
public:
    ResolutionInfoResourceModel();
};

class PixelAspectRatioResourceModel
    : public TypedResourceModel<gen::PixelAspectRatioResourceBase, engine::psd::PixelAspectRatio> {
public:
    PixelAspectRatioResourceModel();
};

}  // namespace vemora::interop::api::fileformats::psd::resources

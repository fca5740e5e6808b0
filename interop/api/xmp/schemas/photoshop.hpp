// PhotoshopPackage: the photoshop schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/photoshop_package_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::schemas::photoshop {

class PhotoshopPackageModel : public gen::PhotoshopPackageBase {
public:
    PhotoshopPackageModel();
    // photoshop:Urgency runs from 1 (most urgent) to 8 (least).
    static constexpr std::int32_t kUrgencyMin = 1, kUrgencyMax = 8;
};

}  // namespace vemora::interop::api::xmp::schemas::photoshop

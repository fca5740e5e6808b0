// The print and document-setting resources.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/background_color_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/border_information_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_altitude_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_angle_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_flags_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_scale_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

// Binds image-resource blocks of print and document settings to the engine value each one holds.
// The engine type given to TypedResourceModel decides the layout: each read decodes the block's
// bytes as that type, and each change decodes, alters and encodes them again, so no decoded copy
// is kept between calls.
class PrintFlagsResourceModel : public TypedResourceModel<gen::PrintFlagsResourceBase, epsd::PrintFlagsInfo> {
public:
    PrintFlagsResourceModel();
};
class PrintScaleResourceModel : public TypedResourceModel<gen::PrintScaleResourceBase, epsd::PrintScale> {
public:
    PrintScaleResourceModel();
};
class BorderInformationResourceModel : public TypedResourceModel<gen::BorderInformationResourceBase, epsd::BorderInfo> {
public:
    BorderInformationResourceModel();
};
class BackgroundColorResourceModel
    : public TypedResourceModel<gen::BackgroundColorResourceBase, epsd::BackgroundColor> {
public:
    BackgroundColorResourceModel();
};
// Shares Int32Resource with the altitude class below, so the layout alone cannot tell the two
// blocks apart; the resource id does, and make_resource_block picks the class from it.
class GlobalAngleResourceModel : public TypedResourceModel<gen::GlobalAngleResourceBase, epsd::Int32Resource> {
public:
    GlobalAngleResourceModel();
};
class GlobalAltitudeResourceModel : public TypedResourceModel<gen::GlobalAltitudeResourceBase, epsd::Int32Resource> {
public:
    GlobalAltitudeResourceModel();
};

}  // namespace vemora::interop::api::fileformats::psd::resources

// VersionInfoResource, WatermarkResource, XmpResource and
// AnimatedDataSectionResource.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/animated_data_section_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/version_info_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/watermark_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/xmp_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

class VersionInfoResourceModel : public TypedResourceModel<gen::VersionInfoResourceBase, engine::psd::VersionInfo> {
public:
    VersionInfoResourceModel();
};
class WatermarkResourceModel : public TypedResourceModel<gen::WatermarkResourceBase, engine::psd::ByteListResource> {
public:
    WatermarkResourceModel();
};
class XmpResourceModel : public TypedResourceModel<gen::XmpResourceBase, engine::psd::OpaqueResource> {
public:
    XmpResourceModel();
};
// The animation block: a view of its descriptor, whose edits are written
// into the block with the lengths around it.
class AnimatedDataSectionResourceModel
    : public TypedResourceModel<gen::AnimatedDataSectionResourceBase, engine::psd::OpaqueResource> {};

}  // namespace vemora::interop::api::fileformats::psd::resources

// The channel resources: alpha names, quick mask, transparency index.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/quick_mask_information_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/transparency_index_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unicode_alpha_names_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

// Binds three channel resources of the API to the engine values that hold them; the constructors
// supply each block's id and starting value, and the accessors then work through value() and
// edit().
class UnicodeAlphaNamesResourceModel
    : public TypedResourceModel<gen::UnicodeAlphaNamesResourceBase, engine::psd::UnicodeAlphaNames> {
public:
    UnicodeAlphaNamesResourceModel();
};
class QuickMaskInformationResourceModel
    : public TypedResourceModel<gen::QuickMaskInformationResourceBase, engine::psd::QuickMaskInfo> {
public:
    QuickMaskInformationResourceModel();
};
// The engine value is a general list of 16-bit numbers, of which the accessors use the first, so
// the constructor must put one in.
class TransparencyIndexResourceModel
    : public TypedResourceModel<gen::TransparencyIndexResourceBase, engine::psd::Int16ListResource> {
public:
    TransparencyIndexResourceModel();
};

}  // namespace vemora::interop::api::fileformats::psd::resources

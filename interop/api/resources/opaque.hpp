// The resources kept as their bytes.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/caption_digest_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_halftone_information_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_transfer_functions_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_profile_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_untagged_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unknown_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

using OpaqueValue = engine::psd::OpaqueResource;

// Declares the models of resources whose content stays a run of bytes, held in the engine's
// OpaqueResource. Their constructors supply the block id and starting bytes, and the accessors
// then use the resource's data directly.
class CaptionDigestResourceModel : public TypedResourceModel<gen::CaptionDigestResourceBase, OpaqueValue> {
public:
    CaptionDigestResourceModel();
};
class ColorHalftoneInformationResourceModel
    : public TypedResourceModel<gen::ColorHalftoneInformationResourceBase, OpaqueValue> {
public:
    ColorHalftoneInformationResourceModel();
};
// The transfer curves are not split into fields, so callers must build and read the layout
// themselves.
class ColorTransferFunctionsResourceModel
    : public TypedResourceModel<gen::ColorTransferFunctionsResourceBase, OpaqueValue> {
public:
    ColorTransferFunctionsResourceModel();
};
// The profile is carried as a block of bytes; nothing here parses it.
class IccProfileResourceModel : public TypedResourceModel<gen::IccProfileResourceBase, OpaqueValue> {
public:
    IccProfileResourceModel();
};
// Differs from its neighbours in its value type: a byte list, of which the accessors use the first
// entry through value() and edit().
class IccUntaggedResourceModel
    : public TypedResourceModel<gen::IccUntaggedResourceBase, engine::psd::ByteListResource> {
public:
    IccUntaggedResourceModel();
};
// Made only for the blocks of a document.
class UnknownResourceModel : public TypedResourceModel<gen::UnknownResourceBase, OpaqueValue> {};

}  // namespace vemora::interop::api::fileformats::psd::resources

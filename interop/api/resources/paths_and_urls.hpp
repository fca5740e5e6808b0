// WorkingPathResource and UrlListResource.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/url_list_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/working_path_resource_base.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

// The block holds path records only. The version and the flags that a
// vector mask stores beside the same records are this object's own: they
// start as a new vector mask's (the records' version, every flag off) and
// are not written.
class WorkingPathResourceModel : public TypedResourceModel<gen::WorkingPathResourceBase, engine::psd::PathResource> {
public:
    WorkingPathResourceModel();

protected:
    int32_t version_ = static_cast<int32_t>(engine::psd::VectorMaskBlock{}.version);
    bool disabled_ = false, not_linked_ = false, inverted_ = false;
};
class UrlListResourceModel : public TypedResourceModel<gen::UrlListResourceBase, engine::psd::UrlList> {
public:
    UrlListResourceModel();
    template <class F>
    void edit_entries(F&& change) {
        edit([&](Value& v) { change(v.entries); });
    }
};

}  // namespace vemora::interop::api::fileformats::psd::resources

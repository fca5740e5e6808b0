// WorkingPathResource and UrlListResource.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/url_list_resource_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/working_path_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

class WorkingPathResourceModel : public TypedResourceModel<gen::WorkingPathResourceBase, engine::psd::PathResource> {
public:
    WorkingPathResourceModel();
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

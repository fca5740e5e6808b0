// XmpPackage: the properties of one namespace over the engine's package.
// Enumerating it gives the property names.
#pragma once

#include "gen/interop/xmp/xmp/xmp_package_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

namespace vemora::interop::api::xmp {

class XmpPackageModel : public gen::XmpPackageBase, public IEnumerable {
public:
    XmpPackageModel() = default;
    explicit XmpPackageModel(engine::formats::xmp::Package package) : package(std::move(package)) {}
    ObjectRef get_enumerator() override;
    engine::formats::xmp::Package package;
};

}  // namespace vemora::interop::api::xmp

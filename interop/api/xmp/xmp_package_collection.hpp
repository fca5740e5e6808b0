// XmpPackageBaseCollection: packages, one per namespace, in the order added.
#pragma once

#include "gen/interop/xmp/xmp/xmp_package_base_collection_base.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api::xmp {

class XmpPackageBaseCollectionModel : public gen::XmpPackageBaseCollectionBase, public IEnumerable {
public:
    ObjectRef get_enumerator() override;
    std::vector<std::shared_ptr<XmpPackage>> packages;
};

// Adds the package, replacing one of the same namespace.
void put_package(std::vector<std::shared_ptr<XmpPackage>>& packages, const std::shared_ptr<XmpPackage>& package);

}  // namespace vemora::interop::api::xmp

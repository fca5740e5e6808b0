// PdfPackage: the pdf schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/pdf/pdf_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::pdf {

class PdfPackageModel : public gen::PdfPackageBase {
public:
    PdfPackageModel();
};

}  // namespace vemora::interop::api::xmp::schemas::pdf

// Font: the description of one font, the stFnt structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/font/font_base.hpp"

#include <memory>

namespace vemora::interop::api::xmp::types::complex::font {

class FontModel : public gen::FontBase {
public:
    FontModel();
    bool composite = false;
    // The array as handed over or read: changes made to its items reach
    // the font's XMP.
    std::shared_ptr<Array<String>> child_files;

protected:
    void sync_fields() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::font

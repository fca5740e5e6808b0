// CustomFontData: a font's name and the bytes of its file, kept as given.
#pragma once

#include "gen/interop/customfonthandler/customfonthandler/custom_font_data_base.hpp"

namespace vemora::interop::api::customfonthandler {

class CustomFontDataModel : public gen::CustomFontDataBase {
public:
    // The bytes are copied: the argument is a view for the call only.
    CustomFontDataModel(String name, const Bytes& data) : name_(std::move(name)) {
        if (!data.is_null()) data_.emplace(data.data, data.data + data.length);
    }

protected:
    String name_;
    ByteArray data_;
};

}  // namespace vemora::interop::api::customfonthandler

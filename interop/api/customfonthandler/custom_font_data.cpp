/*
 * Builds the shared font object from a name and raw bytes and hands both back unchanged; a null
 * byte view leaves the font data without a value.
 */
#include "gen/interop/customfonthandler/customfonthandler/custom_font_data_model.hpp"

namespace vemora::interop::api::customfonthandler {

std::shared_ptr<CustomFontData> CustomFontData::ctor_000_CustomFontData(const String& font_name,
                                                                        const Bytes& font_data) {
    return std::make_shared<CustomFontData>(font_name, font_data);
}
String CustomFontData::get_FontName() {
    return name_;
}
ByteArray CustomFontData::get_FontData() {
    return data_;
}

}  // namespace vemora::interop::api::customfonthandler

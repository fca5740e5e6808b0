/*
 * Stores dithering settings as plain fields: the setters write what they are given without
 * checking it, and the palette is held by shared pointer, so the caller and this object see the
 * same palette instance.
 */
#include "gen/interop/dithering/dithering/dithering_mode_model.hpp"

namespace vemora::interop::api::dithering {

std::shared_ptr<DitheringMode> DitheringMode::ctor_000_DitheringMode() {
    return std::make_shared<DitheringMode>();
}
DitheringMethod DitheringMode::get_Method() {
    return method_;
}
void DitheringMode::set_Method(DitheringMethod v) {
    method_ = v;
}
int32_t DitheringMode::get_Bits() {
    return bits_;
}
void DitheringMode::set_Bits(int32_t v) {
    bits_ = v;
}
std::shared_ptr<IColorPalette> DitheringMode::get_CustomPalette() {
    return custom_palette_;
}
void DitheringMode::set_CustomPalette(const std::shared_ptr<IColorPalette>& v) {
    custom_palette_ = v;
}

}  // namespace vemora::interop::api::dithering

/*
 * Reads and writes the engine load options held in `object`, which image loads take their settings
 * from. The background colour is also kept in a field of its own.
 */
#include "gen/interop/image/load_options_model.hpp"

namespace vemora::interop::api {

std::shared_ptr<LoadOptions> LoadOptions::ctor_000_LoadOptions() {
    return std::make_shared<LoadOptions>();
}
DataRecoveryMode LoadOptions::get_DataRecoveryMode() {
    return static_cast<DataRecoveryMode>(object->data_recovery_mode);
}
void LoadOptions::set_DataRecoveryMode(DataRecoveryMode v) {
    object->data_recovery_mode = static_cast<engine::image::DataRecoveryMode>(v);
}
Color LoadOptions::get_DataBackgroundColor() {
    return Color(background_);
}
void LoadOptions::set_DataBackgroundColor(const Color& v) {
    // Both copies must be set together: the getter answers from this one, while loads receive the
    // components stored below.
    background_ = v.value;
    object->data_background_color = engine::formats::Rgba{v.value.r(), v.value.g(), v.value.b(), v.value.a()};
}
bool LoadOptions::get_UseIccProfileConversion() {
    return object->use_icc_profile_conversion;
}
void LoadOptions::set_UseIccProfileConversion(bool v) {
    object->use_icc_profile_conversion = v;
}

}  // namespace vemora::interop::api

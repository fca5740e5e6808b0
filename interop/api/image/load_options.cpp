#include "gen/interop/image/load_options_model.hpp"

namespace vemora::interop::api {

std::shared_ptr<LoadOptions> LoadOptions::ctor_000_LoadOptions() {
    return std::make_shared<LoadOptions>();
}
DataRecoveryMode LoadOptions::get_DataRecoveryMode() {
    return recovery_mode;
}
void LoadOptions::set_DataRecoveryMode(DataRecoveryMode v) {
    recovery_mode = v;
}
Color LoadOptions::get_DataBackgroundColor() {
    return Color(background);
}
void LoadOptions::set_DataBackgroundColor(const Color& v) {
    background = v.value;
}

}  // namespace vemora::interop::api

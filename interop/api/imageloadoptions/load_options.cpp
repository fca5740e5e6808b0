/*
 * Creates the load options and writes strict mode and the decoding time into the limits of the
 * engine options they hold.
 */
#include "gen/interop/imageloadoptions/imageloadoptions/jpeg_2000_load_options_model.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/png_load_options_model.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/psd_load_options_model.hpp"

#include <chrono>
#include <limits>

namespace vemora::interop::api::imageloadoptions {

std::shared_ptr<PsdLoadOptions> PsdLoadOptions::ctor_000_PsdLoadOptions() {
    return std::make_shared<PsdLoadOptions>();
}

std::shared_ptr<PngLoadOptions> PngLoadOptions::ctor_000_PngLoadOptions() {
    return std::make_shared<PngLoadOptions>();
}
bool PngLoadOptions::get_StrictMode() {
    return object->limits.strict;
}
void PngLoadOptions::set_StrictMode(bool v) {
    object->limits.strict = v;
}

std::shared_ptr<Jpeg2000LoadOptions> Jpeg2000LoadOptions::ctor_000_Jpeg2000LoadOptions() {
    return std::make_shared<Jpeg2000LoadOptions>();
}
// In seconds; zero and below set no limit.
int32_t Jpeg2000LoadOptions::get_MaximumDecodingTime() {
    return maximum_decoding_time_;
}
// Keeps v as given for the getter and hands the engine a clamped value: 30 becomes 30 seconds,
// while -5 becomes 0 seconds and still reads back as -5. Both lines are needed, or the reported
// and the applied limit drift apart.
void Jpeg2000LoadOptions::set_MaximumDecodingTime(int32_t v) {
    maximum_decoding_time_ = v;
    object->limits.max_decoding_time = std::chrono::seconds(v > 0 ? v : 0);
}

}  // namespace vemora::interop::api::imageloadoptions

/*
 * Gives typed access to the print flags, print scale, border, background color and global light
 * settings of a document. Each constructor calls init with the block's id and starting value;
 * getters read through value() and setters change one field inside edit(), leaving the other
 * fields as they are. Most fields are passed on with a cast at most, but the border's width and
 * unit are checked first, and colors are converted by way of ARGB.
 */
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/background_color_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/border_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_altitude_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_angle_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_flags_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_scale_resource_model.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::resources {

using resolutionenums::PhysicalUnit;

PrintFlagsResourceModel::PrintFlagsResourceModel() {
    init(epsd::resource_id::print_flags_info, epsd::PrintFlagsInfo{});
}
std::shared_ptr<PrintFlagsResource> PrintFlagsResource::ctor_000_PrintFlagsResource() {
    return std::make_shared<PrintFlagsResource>();
}
int16_t PrintFlagsResource::get_Version() {
    return static_cast<int16_t>(value().version);
}
void PrintFlagsResource::set_Version(int16_t v) {
    // Stored as unsigned 16 bits: -1 becomes 65535, and the getter's cast turns it back into -1.
    edit([&](Value& x) { x.version = static_cast<std::uint16_t>(v); });
}
uint8_t PrintFlagsResource::get_CenterCropMark() {
    return value().center_crop_marks;
}
void PrintFlagsResource::set_CenterCropMark(uint8_t v) {
    edit([&](Value& x) { x.center_crop_marks = v; });
}
int32_t PrintFlagsResource::get_BleedWidth() {
    return static_cast<int32_t>(value().bleed_width);
}
void PrintFlagsResource::set_BleedWidth(int32_t v) {
    // The 32 bits are kept, so a negative width is stored as a large unsigned number and reads
    // back negative.
    edit([&](Value& x) { x.bleed_width = static_cast<std::uint32_t>(v); });
}
int16_t PrintFlagsResource::get_BleedScale() {
    // The scale is a separate field from the width; the two are returned as stored and not
    // combined here.
    return static_cast<int16_t>(value().bleed_scale);
}
void PrintFlagsResource::set_BleedScale(int16_t v) {
    edit([&](Value& x) { x.bleed_scale = static_cast<std::uint16_t>(v); });
}

PrintScaleResourceModel::PrintScaleResourceModel() {
    init(epsd::resource_id::print_scale, epsd::PrintScale{});
}
std::shared_ptr<PrintScaleResource> PrintScaleResource::ctor_000_PrintScaleResource() {
    return std::make_shared<PrintScaleResource>();
}
int16_t PrintScaleResource::get_Style() {
    return static_cast<int16_t>(value().style);
}
void PrintScaleResource::set_Style(int16_t v) {
    edit([&](Value& x) { x.style = static_cast<std::uint16_t>(v); });
}
float PrintScaleResource::get_XLocation() {
    return value().x;
}
void PrintScaleResource::set_XLocation(float v) {
    // x, y and scale are stored as given, with no range check, and each setter leaves the other
    // two alone.
    edit([&](Value& x) { x.x = v; });
}
float PrintScaleResource::get_YLocation() {
    return value().y;
}
void PrintScaleResource::set_YLocation(float v) {
    edit([&](Value& x) { x.y = v; });
}
float PrintScaleResource::get_Scale() {
    return value().scale;
}
void PrintScaleResource::set_Scale(float v) {
    edit([&](Value& x) { x.scale = v; });
}

BorderInformationResourceModel::BorderInformationResourceModel() {
    init(epsd::resource_id::border_info, epsd::BorderInfo{});
}
std::shared_ptr<BorderInformationResource> BorderInformationResource::ctor_000_BorderInformationResource() {
    return std::make_shared<BorderInformationResource>();
}
double BorderInformationResource::get_Width() {
    return value().width.to_double();
}
// The block holds the width as 16.16 fixed point.
void BorderInformationResource::set_Width(double v) {
    // isfinite is needed for NaN, which compares false with both bounds and would slip past them.
    // 65536 is 2 to the 16th, one more than the whole part of an unsigned 16.16 number can hold.
    if (!std::isfinite(v) || v < 0 || v >= 65536.0)
        throw engine::ArgumentOutOfRangeException("A border width lies in [0, 65536). (Parameter 'value')");
    // A width of 1.5 becomes the fixed-point number 98304, which is 1.5 times 65536.
    edit([&](Value& x) { x.width = epsd::FixedPoint::from_double(v); });
}
PhysicalUnit BorderInformationResource::get_Unit() {
    return static_cast<PhysicalUnit>(value().unit);
}
void BorderInformationResource::set_Unit(PhysicalUnit v) {
    const int u = static_cast<int>(v);
    // Compared as int, before the cast to 16 bits: 65537 is refused here, whereas after the cast
    // it would look like unit 1.
    if (u < 1 || u > 5)
        throw engine::ArgumentOutOfRangeException("The unit " + std::to_string(u) + " is unknown. (Parameter 'value')");
    edit([&](Value& x) { x.unit = static_cast<std::uint16_t>(u); });
}

BackgroundColorResourceModel::BackgroundColorResourceModel() {
    // 0xFFFFFFFF is opaque white: alpha, red, green and blue are each 255.
    init(epsd::resource_id::background_color, epsd::BackgroundColor{epsd::color_structure_from_argb(0xFFFFFFFFu)});
}
std::shared_ptr<BackgroundColorResource> BackgroundColorResource::ctor_000_BackgroundColorResource() {
    return std::make_shared<BackgroundColorResource>();
}
Color BackgroundColorResource::get_Color() {
    // The stored color is reduced to ARGB with 8 bits per channel, so finer steps in the block do
    // not show in the result.
    return engine::drawing::Color::from_argb(static_cast<std::int32_t>(epsd::color_structure_to_argb(value().color)));
}
void BackgroundColorResource::set_Color(const Color& v) {
    // to_argb gives a signed number, -1 for opaque white; the cast restores 0xFFFFFFFF for the
    // conversion.
    edit([&](Value& x) { x.color = epsd::color_structure_from_argb(static_cast<std::uint32_t>(v.value.to_argb())); });
}

namespace {
// The angle and altitude blocks share one engine type, so the id in the value tells them apart and
// must match the id given to init.
epsd::Int32Resource int32_resource(std::uint16_t id, std::int32_t v) {
    epsd::Int32Resource r;
    r.id = id;
    r.value = v;
    return r;
}
}  // namespace

// New blocks hold the lighting Photoshop starts a document with.
GlobalAngleResourceModel::GlobalAngleResourceModel() {
    // A new resource starts at 120 degrees.
    init(epsd::resource_id::global_angle, int32_resource(epsd::resource_id::global_angle, 120));
}
std::shared_ptr<GlobalAngleResource> GlobalAngleResource::ctor_000_GlobalAngleResource() {
    return std::make_shared<GlobalAngleResource>();
}
int32_t GlobalAngleResource::get_GlobalAngle() {
    return value().value;
}
void GlobalAngleResource::set_GlobalAngle(int32_t v) {
    // The angle is not wrapped to a full turn: 480 is stored and read back as 480, not as 120.
    edit([&](Value& x) { x.value = v; });
}

GlobalAltitudeResourceModel::GlobalAltitudeResourceModel() {
    // A new resource starts at 30 degrees, independent of the angle, which lives in a block of its
    // own.
    init(epsd::resource_id::global_altitude, int32_resource(epsd::resource_id::global_altitude, 30));
}
std::shared_ptr<GlobalAltitudeResource> GlobalAltitudeResource::ctor_000_GlobalAltitudeResource() {
    return std::make_shared<GlobalAltitudeResource>();
}
int32_t GlobalAltitudeResource::get_Altitude() {
    return value().value;
}
void GlobalAltitudeResource::set_Altitude(int32_t v) {
    // Stored without a range check, so a caller that needs a limit must apply it before the call.
    edit([&](Value& x) { x.value = v; });
}

}  // namespace vemora::interop::api::fileformats::psd::resources

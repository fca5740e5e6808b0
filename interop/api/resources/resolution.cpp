/*
 * Implements 16.16 fixed-point numbers and the blocks that hold a document's resolution and its
 * pixel aspect ratio. Resolutions pass in and out as FixedPointDecimal objects, which are copies:
 * changing one does nothing to the block until it is assigned through a setter. The checked
 * setters validate their argument first and only then call edit, which decodes the block, changes
 * one field and encodes it again, so a refused value leaves the bytes untouched.
 */
#include "gen/interop/resources/fileformats/psd/resources/fixed_point_decimal_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/pixel_aspect_ratio_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/resolution_info_resource_model.hpp"
#include "vemora/engine/error.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;
using resolutionenums::PhysicalUnit;
using resolutionenums::ResolutionUnit;

// ------------------------------------------------------- FixedPointDecimal

std::u16string FixedPointDecimalModel::to_string() const {
    // The shortest text that reads back as the same double needs at most 24 characters, so 32
    // always suffice. to_chars writes no terminating zero, which is why the length comes from the
    // end pointer.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, object->to_double()).ptr;
    return utf8_to_utf16(std::string_view(text, static_cast<std::size_t>(end - text)));
}
std::int32_t FixedPointDecimalModel::hash_code() const {
    // Built from both parts, so 72 with a fraction of 32768 gives 72 * 31 + 32768 = 35000. The
    // hash changes when a setter changes the object, so do not alter one while it serves as a key.
    return object->integer * 31 + object->fraction;
}
bool FixedPointDecimalModel::equals(const Object& other) const {
    // The cast yields null for an object of another type, which then compares as unequal. The
    // values are compared, not the pointers.
    auto* that = dynamic_cast<const FixedPointDecimalModel*>(&other);
    return that && *that->object == *object;
}

// Takes the two parts as they are; their range is checked only when the value is assigned to a
// resolution, in stored_fixed.
std::shared_ptr<FixedPointDecimal> FixedPointDecimal::ctor_000_FixedPointDecimal(int32_t integer, int32_t fraction) {
    return std::make_shared<FixedPointDecimal>(std::make_shared<Engine>(Engine{integer, fraction}));
}
// The 32-bit 16.16 value itself.
std::shared_ptr<FixedPointDecimal> FixedPointDecimal::ctor_001_FixedPointDecimal(int64_t value) {
    // The range spans both the signed and the unsigned reading of 32 bits, so -1 and 4294967295
    // are both accepted and give the same value.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        throw engine::ArgumentOutOfRangeException("A 16.16 fixed-point value has 32 bits. (Parameter 'value')");
    // Keeps the low 32 bits and reads them as signed, so that 4294934528 (0xFFFF8000) becomes
    // -32768.
    const auto raw = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    // The shift rounds down and the mask keeps the fraction non-negative: 4751360 gives 72 and
    // 32768, which is 72.5, while -32768 gives -1 and 32768, which is -0.5.
    return std::make_shared<FixedPointDecimal>(std::make_shared<Engine>(
        Engine{static_cast<std::int32_t>(raw >> 16), static_cast<std::int32_t>(raw & 0xFFFF)}));
}
std::shared_ptr<FixedPointDecimal> FixedPointDecimal::ctor_002_FixedPointDecimal(double value) {
    // NaN would pass both comparisons, so isfinite has to be tested as well. The upper bound is
    // excluded because 32768 needs a 17th bit in a signed integer part.
    if (!std::isfinite(value) || value < -32768.0 || value >= 32768.0)
        throw engine::ArgumentOutOfRangeException(
            "A 16.16 fixed-point value lies in [-32768, 32768). (Parameter 'value')");
    return std::make_shared<FixedPointDecimal>(std::make_shared<Engine>(Engine::from_double(value)));
}
int32_t FixedPointDecimal::get_Integer() {
    return object->integer;
}
void FixedPointDecimal::set_Integer(int32_t v) {
    object->integer = v;
}
int32_t FixedPointDecimal::get_Fraction() {
    return object->fraction;
}
void FixedPointDecimal::set_Fraction(int32_t v) {
    object->fraction = v;
}

// -------------------------------------------------- ResolutionInfoResource

namespace {

// A value the block can hold: the integer part in 16 bits, the fraction
// in 1/65536.
epsd::FixedPoint stored_fixed(const std::shared_ptr<FixedPointDecimal>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const epsd::FixedPoint& f = *v->object;
    // The integer part may be given as a signed or an unsigned 16-bit number, hence -32768 to
    // 65535. Objects can carry parts outside these limits, since the two-part constructor and the
    // setters do not check, so this is where 70000 is refused.
    if (f.integer < -32768 || f.integer > 65535 || f.fraction < 0 || f.fraction > 65535)
        throw engine::ArgumentOutOfRangeException(
            "A resolution holds a 16-bit integer part and a fraction of 0 to 65535. (Parameter 'value')");
    return f;
}

// Makes a new object on each call, so two reads of the same property never share state with each
// other or with the block.
std::shared_ptr<FixedPointDecimal> fixed_model(const epsd::FixedPoint& f) {
    return std::make_shared<FixedPointDecimal>(std::make_shared<epsd::FixedPoint>(f));
}

// Accepts the numbers 1 to last and returns the value unchanged; with last at 2, a 3 throws. Only
// the setters use it: the getters cast whatever number the block holds, so a unit read from a file
// may lie outside this range.
template <class E>
E checked_unit(E v, int last, const char* what) {
    const int n = static_cast<int>(v);
    if (n < 1 || n > last)
        throw engine::ArgumentOutOfRangeException(std::string("The ") + what + " " + std::to_string(n) +
                                                  " is unknown. (Parameter 'value')");
    return v;
}

}  // namespace

ResolutionInfoResourceModel::ResolutionInfoResourceModel() {
    epsd::ResolutionInfo info;
    // A new block starts at 72 in both directions; the display units keep the defaults of
    // ResolutionInfo.
    info.h_dpi = info.v_dpi = epsd::FixedPoint::from_double(72.0);
    init(epsd::resource_id::resolution_info, info);
}

std::shared_ptr<ResolutionInfoResource> ResolutionInfoResource::ctor_000_ResolutionInfoResource() {
    return std::make_shared<ResolutionInfoResource>();
}
std::shared_ptr<FixedPointDecimal> ResolutionInfoResource::get_HDpi() {
    return fixed_model(value().h_dpi);
}
void ResolutionInfoResource::set_HDpi(const std::shared_ptr<FixedPointDecimal>& v) {
    // Checked and copied before edit starts, so null or an out-of-range value throws before the
    // block is decoded.
    const epsd::FixedPoint f = stored_fixed(v);
    edit([&](Value& x) { x.h_dpi = f; });
}
std::shared_ptr<FixedPointDecimal> ResolutionInfoResource::get_VDpi() {
    return fixed_model(value().v_dpi);
}
void ResolutionInfoResource::set_VDpi(const std::shared_ptr<FixedPointDecimal>& v) {
    const epsd::FixedPoint f = stored_fixed(v);
    edit([&](Value& x) { x.v_dpi = f; });
}
ResolutionUnit ResolutionInfoResource::get_HResDisplayUnit() {
    return static_cast<ResolutionUnit>(value().h_res_unit);
}
void ResolutionInfoResource::set_HResDisplayUnit(ResolutionUnit v) {
    const auto u = static_cast<std::uint16_t>(checked_unit(v, 2, "resolution unit"));
    edit([&](Value& x) { x.h_res_unit = u; });
}
ResolutionUnit ResolutionInfoResource::get_VResDisplayUnit() {
    return static_cast<ResolutionUnit>(value().v_res_unit);
}
void ResolutionInfoResource::set_VResDisplayUnit(ResolutionUnit v) {
    const auto u = static_cast<std::uint16_t>(checked_unit(v, 2, "resolution unit"));
    edit([&](Value& x) { x.v_res_unit = u; });
}
PhysicalUnit ResolutionInfoResource::get_WidthDisplayUnit() {
    return static_cast<PhysicalUnit>(value().width_unit);
}
void ResolutionInfoResource::set_WidthDisplayUnit(PhysicalUnit v) {
    // Sizes have five units, where resolutions have two.
    const auto u = static_cast<std::uint16_t>(checked_unit(v, 5, "unit"));
    edit([&](Value& x) { x.width_unit = u; });
}
PhysicalUnit ResolutionInfoResource::get_HeightDisplayUnit() {
    return static_cast<PhysicalUnit>(value().height_unit);
}
void ResolutionInfoResource::set_HeightDisplayUnit(PhysicalUnit v) {
    const auto u = static_cast<std::uint16_t>(checked_unit(v, 5, "unit"));
    edit([&](Value& x) { x.height_unit = u; });
}

// ------------------------------------------------ PixelAspectRatioResource

PixelAspectRatioResourceModel::PixelAspectRatioResourceModel() {
    init(epsd::resource_id::pixel_aspect_ratio, epsd::PixelAspectRatio{});
}

std::shared_ptr<PixelAspectRatioResource> PixelAspectRatioResource::ctor_000_PixelAspectRatioResource() {
    return std::make_shared<PixelAspectRatioResource>();
}
int32_t PixelAspectRatioResource::get_Version() {
    return static_cast<int32_t>(value().version);
}
void PixelAspectRatioResource::set_Version(int32_t v) {
    // The conversion keeps the 32 bits, so -1 is stored as 4294967295 and get_Version returns -1
    // again.
    edit([&](Value& x) { x.version = static_cast<std::uint32_t>(v); });
}
double PixelAspectRatioResource::get_AspectRatio() {
    return value().aspect_ratio;
}
void PixelAspectRatioResource::set_AspectRatio(double v) {
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers;
    // infinity passes that test and is caught by isfinite.
    if (!(v > 0) || !std::isfinite(v))
        throw engine::ArgumentOutOfRangeException("The pixel aspect ratio must be positive. (Parameter 'value')");
    edit([&](Value& x) { x.aspect_ratio = v; });
}

}  // namespace vemora::interop::api::fileformats::psd::resources

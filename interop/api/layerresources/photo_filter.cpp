#include "gen/interop/color/color_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version2_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version3_model.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;

namespace {

constexpr epsd::FourCC kPhfl = epsd::fourcc("phfl");

// A new filter: a warm orange (the warming filter), density 25,
// luminosity kept. Version 2 holds it as Lab, version 3 as XYZ.
epsd::PhotoFilterBlock new_filter(std::uint16_t version) {
    epsd::PhotoFilterBlock f;
    f.version = version;
    f.tail.assign(version == 3 ? 1 : 3, 0);  // pads the record to a multiple of four
    f.color_space = 7;
    f.components = {6715, 3200, 6300, 0};    // Lab (67.15, 32, 63)
    f.xyz = {0x2DE629, 0x24D4B8, 0x0559F3};  // the same colour as XYZ (D50), Y 100 for white
    return f;
}

template <class T>
std::shared_ptr<T> made(std::uint16_t version) {
    auto r = std::make_shared<T>();
    r->make(kPhfl, epsd::encode(new_filter(version)));
    return r;
}

// A record of the version the class stands for, else refused.
template <class T>
std::shared_ptr<T> made_from(const Bytes& data, std::uint16_t version) {
    auto r = std::make_shared<T>();
    r->make_from(kPhfl, data, [&](std::span<const std::uint8_t> d) {
        epsd::PhotoFilterBlock f = epsd::parse_photo_filter(d);
        if (f.version != version)
            throw engine::ArgumentException("The photo filter record is version " + std::to_string(f.version) +
                                            ", not " + std::to_string(version) + ".");
        return f;
    });
    return r;
}

// A component in 16.16 fixed point.
std::int32_t xyz_fixed(float v) {
    const double f = std::round(static_cast<double>(v) * 65536.0);
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        throw engine::ArgumentOutOfRangeException("An XYZ component is -32768 to 32767, not " + std::to_string(v) +
                                                  ".");
    return static_cast<std::int32_t>(f);
}

}  // namespace

// ------------------------------------------------------------ version 2

std::shared_ptr<PhflResourceVersion2> PhflResourceVersion2::ctor_000_PhflResourceVersion2() {
    return made<PhflResourceVersion2>(2);
}
std::shared_ptr<PhflResourceVersion2> PhflResourceVersion2::ctor_001_PhflResourceVersion2(const Bytes& data) {
    return made_from<PhflResourceVersion2>(data, 2);
}
Color PhflResourceVersion2::call_000_GetRgbColor() {
    return rgb_color();
}
void PhflResourceVersion2::call_000_SetRgbColor(const Color& color) {
    set_rgb_color(color);
}
void PhflResourceVersion2::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                         int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ version 3

std::shared_ptr<PhflResourceVersion3> PhflResourceVersion3::ctor_000_PhflResourceVersion3() {
    return made<PhflResourceVersion3>(3);
}
std::shared_ptr<PhflResourceVersion3> PhflResourceVersion3::ctor_001_PhflResourceVersion3(const Bytes& data) {
    return made_from<PhflResourceVersion3>(data, 3);
}
Color PhflResourceVersion3::call_000_GetRgbColor() {
    return rgb_color();
}
void PhflResourceVersion3::call_000_SetRgbColor(const Color& color) {
    set_rgb_color(color);
}
void PhflResourceVersion3::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                         int32_t psd_version) {
    save_block(stream_container, psd_version);
}
// Version 3 names no colour space: its colour is always XYZ, which the
// colour space codes of the format do not name.
int16_t PhflResourceVersion3::get_ColorSpace() {
    (void)filter();
    throw engine::NotSupportedException("A version 3 photo filter holds its colour as XYZ and names no colour space.");
}
float PhflResourceVersion3::get_ColorX() {
    return static_cast<float>(filter().xyz[0] / 65536.0);
}
void PhflResourceVersion3::set_ColorX(float v) {
    change([&](epsd::PhotoFilterBlock& f) { f.xyz[0] = xyz_fixed(v); });
}
float PhflResourceVersion3::get_ColorY() {
    return static_cast<float>(filter().xyz[1] / 65536.0);
}
void PhflResourceVersion3::set_ColorY(float v) {
    change([&](epsd::PhotoFilterBlock& f) { f.xyz[1] = xyz_fixed(v); });
}
float PhflResourceVersion3::get_ColorZ() {
    return static_cast<float>(filter().xyz[2] / 65536.0);
}
void PhflResourceVersion3::set_ColorZ(float v) {
    change([&](epsd::PhotoFilterBlock& f) { f.xyz[2] = xyz_fixed(v); });
}

// ------------------------------------------------------------ kind

namespace {
// The class follows the record's version; a record of another version
// stays a plain layer resource.
std::shared_ptr<LayerResource> make_filter(const epsd::TaggedBlock& block) {
    if (block.data.size() < 2) return nullptr;
    const int version = block.data[0] << 8 | block.data[1];
    if (version == 2) return std::make_shared<PhflResourceVersion2>();
    if (version == 3) return std::make_shared<PhflResourceVersion3>();
    return nullptr;
}
const bool kind_registered = register_layer_resource_kind(kPhfl, &make_filter);
}  // namespace

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

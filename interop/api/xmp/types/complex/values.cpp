// The structured XMP values of fonts, sizes, thumbnails and colorants. Each
// keeps its typed values and writes them as the fields of its structure
// before the structure is rendered or set into a package.
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_base_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_cmyk_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_lab_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_rgb_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/dimensions/dimensions_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/font/font_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/thumbnail/thumbnail_model.hpp"
#include "gen/interop/xmp/xmp/xmp_package_model.hpp"
#include "vemora/engine/error.hpp"

#include <cmath>
#include <string>

namespace vemora::interop::api::xmp::types::complex {

namespace ex = engine::formats::xmp;

namespace {

// Keeps sizes, thumbnails, fonts and colorants as typed members beside the XML fields of their
// structures. Setters of numbers, flags and enumerations change only the member, while plain texts
// such as a unit or a font name go straight into the fields and have no member. Rendering or
// writing a structure calls sync_fields, which copies the members into the fields first. A
// colorant does this in two steps, with the shared mode and type first and then the components of
// its form. Between writes the fields can lag behind the members, so the typed getters read the
// members.
void check_range(float v, float low, float high, const char* name) {
    // Written as a negated test so that NaN is refused: any comparison with NaN is false, and v <
    // low || v > high would let it through. Both bounds are allowed.
    if (!(v >= low && v <= high))
        throw engine::ArgumentOutOfRangeException("The value must be between " + xmp_real_text(low) + " and " +
                                                  xmp_real_text(high) + ". (Parameter '" + name + "')");
}
void check_range(std::int32_t v, std::int32_t low, std::int32_t high, const char* name) {
    if (v < low || v > high)
        throw engine::ArgumentOutOfRangeException("The value must be between " + std::to_string(low) + " and " +
                                                  std::to_string(high) + ". (Parameter '" + name + "')");
}

}  // namespace

namespace dimensions {

DimensionsModel::DimensionsModel() {
    prefix = std::string("stDim"), ns = std::string(ex::ns::type_dimensions);
    // Creates w and h at once, so they stand ahead of a unit set later, and a new object already
    // has both with the value 0. The virtual call made in a constructor reaches this class's own
    // version.
    sync_fields();
}
void DimensionsModel::sync_fields() {
    set_field("w", String(xmp_real_text(width)));
    set_field("h", String(xmp_real_text(height)));
}

std::shared_ptr<Dimensions> Dimensions::ctor_000_Dimensions() {
    return std::make_shared<Dimensions>();
}
std::shared_ptr<Dimensions> Dimensions::ctor_001_Dimensions(float width, float height) {
    auto d = std::make_shared<Dimensions>();
    // The fields still hold the zeros from the constructor after this; the new sizes reach them at
    // the next sync_fields. Neither size is checked for range.
    d->width = width, d->height = height;
    return d;
}
String Dimensions::call_000_GetXmpRepresentation() {
    return fields_xml();
}
float Dimensions::get_Width() {
    return width;
}
void Dimensions::set_Width(float v) {
    width = v;
}
float Dimensions::get_Height() {
    return height;
}
void Dimensions::set_Height(float v) {
    height = v;
}
String Dimensions::get_Units() {
    // The unit lives only in its field, so it is null until it is set, and setting null removes it
    // from the output.
    return text("unit");
}
void Dimensions::set_Units(const String& v) {
    set_field("unit", v);
}

}  // namespace dimensions

namespace thumbnail {

ThumbnailModel::ThumbnailModel() {
    prefix = std::string("xmpGImg"), ns = std::string(ex::ns::xmp_graphics_thumbnail);
    // Places width, height and format before any image. A thumbnail without an image is still
    // written with these three fields.
    sync_fields();
}
void ThumbnailModel::sync_fields() {
    set_field("width", String(std::to_string(width)));
    set_field("height", String(std::to_string(height)));
    // JPEG is the one encoding the structure defines.
    set_field("format", String(std::string("JPEG")));
}

std::shared_ptr<Thumbnail> Thumbnail::ctor_000_Thumbnail() {
    return std::make_shared<Thumbnail>();
}
std::shared_ptr<Thumbnail> Thumbnail::ctor_001_Thumbnail(std::int32_t width, std::int32_t height) {
    auto t = std::make_shared<Thumbnail>();
    t->width = width, t->height = height;
    return t;
}
String Thumbnail::call_000_GetXmpRepresentation() {
    return fields_xml();
}
std::int32_t Thumbnail::get_Width() {
    return width;
}
void Thumbnail::set_Width(std::int32_t v) {
    width = v;
}
std::int32_t Thumbnail::get_Height() {
    return height;
}
void Thumbnail::set_Height(std::int32_t v) {
    height = v;
}
String Thumbnail::get_ImageBase64() {
    return text("image");
}
void Thumbnail::set_ImageBase64(const String& v) {
    // The text is stored as given. It is not decoded, and the width and height are not compared
    // with the image.
    set_field("image", v);
}

}  // namespace thumbnail

namespace font {

// Unlike the sizes, a font does not sync here, so its fields stay empty until the first text is
// set or the font is written. The composite flag and the child files then follow the texts set
// before that.
FontModel::FontModel() {
    prefix = std::string("stFnt"), ns = std::string(ex::ns::type_font);
}
void FontModel::sync_fields() {
    set_field("composite", String(std::string(xmp_bool_text(composite))));
    // Rebuilds the container from the shared array at each write, which is how edits made to the
    // items after the set get into the output. A null array removes the field.
    set_field("childFontFiles", ex::Container::Seq, child_files);
}

std::shared_ptr<Font> Font::ctor_000_Font() {
    return std::make_shared<Font>();
}
std::shared_ptr<Font> Font::ctor_001_Font(const String& font_family) {
    auto f = std::make_shared<Font>();
    // Goes through the setter, so a null family simply leaves the font without a fontFamily field.
    f->set_FontFamily(font_family);
    return f;
}
String Font::call_000_GetXmpRepresentation() {
    return fields_xml();
}
std::shared_ptr<Array<String>> Font::get_ChildFontFiles() {
    return child_files;
}
void Font::set_ChildFontFiles(const std::shared_ptr<Array<String>>& v) {
    // Only the pointer is kept, and the getter returns the same array. The items are checked when
    // sync_fields copies them, so a bad item shows up when the font is rendered, not here.
    child_files = v;
}
bool Font::get_IsComposite() {
    return composite;
}
void Font::set_IsComposite(bool v) {
    composite = v;
}
String Font::get_FontFace() {
    return text("fontFace");
}
void Font::set_FontFace(const String& v) {
    set_field("fontFace", v);
}
String Font::get_FontFamily() {
    return text("fontFamily");
}
void Font::set_FontFamily(const String& v) {
    set_field("fontFamily", v);
}
String Font::get_FontFileName() {
    return text("fontFileName");
}
void Font::set_FontFileName(const String& v) {
    set_field("fontFileName", v);
}
String Font::get_FontName() {
    return text("fontName");
}
void Font::set_FontName(const String& v) {
    set_field("fontName", v);
}
String Font::get_FontType() {
    return text("fontType");
}
void Font::set_FontType(const String& v) {
    set_field("fontType", v);
}
String Font::get_Version() {
    return text("versionString");
}
void Font::set_Version(const String& v) {
    set_field("versionString", v);
}

}  // namespace font

namespace colorant {

namespace {

// These limits serve both the setters and the static getters, so the range reported to callers is
// the one enforced. Both ends are included.
constexpr float kInkMin = 0, kInkMax = 100;
constexpr float kLightnessMin = 0, kLightnessMax = 100;
constexpr std::int32_t kOpponentMin = -128, kOpponentMax = 127;

const char* mode_text(ColorMode m) {
    // RGB and LAB have their own texts; CMYK and any other value leave the switch and give "CMYK".
    switch (m) {
    case ColorMode::RGB:
        return "RGB";
    case ColorMode::LAB:
        return "LAB";
    case ColorMode::CMYK:
        break;
    }
    return "CMYK";
}

}  // namespace

// Does not sync, because while this base is being constructed a virtual call cannot reach the
// components of the form. Each form sets its mode and syncs in its own constructor.
ColorantBaseModel::ColorantBaseModel() {
    prefix = std::string("xmpG"), ns = std::string(ex::ns::xmp_graphics);
}
void ColorantBaseModel::sync_fields() {
    set_field("mode", String(std::string(mode_text(mode))));
    set_field("type", String(std::string(type == ColorType::SPOT ? "SPOT" : "PROCESS")));
    // Comes after mode and type, so the output begins with those two and the components follow.
    // The swatch name can only be set on a finished object and therefore stands after them.
    sync_components();
}

String ColorantBase::call_000_GetXmpRepresentation() {
    return fields_xml();
}
ColorMode ColorantBase::get_Mode() {
    return mode;
}
String ColorantBase::get_SwatchName() {
    return text("swatchName");
}
void ColorantBase::set_SwatchName(const String& v) {
    set_field("swatchName", v);
}
ColorType ColorantBase::get_ColorType() {
    return type;
}
void ColorantBase::set_ColorType(ColorType v) {
    // An enumeration can carry a number outside its names, so the value is tested before it is
    // stored. sync_fields relies on this, as it writes anything other than SPOT as "PROCESS".
    if (v != ColorType::PROCESS && v != ColorType::SPOT) undefined_enum_value(static_cast<int>(v), "ColorType");
    type = v;
}

ColorantCmykModel::ColorantCmykModel() {
    // The mode has to be set before the sync, or the mode field would first be written from the
    // base's default. The same order holds in the other two forms.
    mode = ColorMode::CMYK;
    sync_fields();
}
void ColorantCmykModel::sync_components() {
    // The inks are written in the order cyan, magenta, yellow, black, while the constructor with
    // values takes black first.
    set_field("cyan", String(xmp_real_text(cyan)));
    set_field("magenta", String(xmp_real_text(magenta)));
    set_field("yellow", String(xmp_real_text(yellow)));
    set_field("black", String(xmp_real_text(black)));
}

std::shared_ptr<ColorantCmyk> ColorantCmyk::ctor_000_ColorantCmyk() {
    return std::make_shared<ColorantCmyk>();
}
std::shared_ptr<ColorantCmyk> ColorantCmyk::ctor_001_ColorantCmyk(float black, float cyan, float magenta,
                                                                  float yellow) {
    auto c = std::make_shared<ColorantCmyk>();
    // Uses the setters so that each ink is checked. An ink of 100.5 throws and no colorant is
    // returned.
    c->set_Black(black), c->set_Cyan(cyan), c->set_Magenta(magenta), c->set_Yellow(yellow);
    return c;
}
String ColorantCmyk::call_000_GetXmpRepresentation() {
    return fields_xml();
}
float ColorantCmyk::get_Black() {
    return black;
}
void ColorantCmyk::set_Black(float v) {
    check_range(v, kInkMin, kInkMax, "value");
    black = v;
}
float ColorantCmyk::get_Cyan() {
    return cyan;
}
void ColorantCmyk::set_Cyan(float v) {
    check_range(v, kInkMin, kInkMax, "value");
    cyan = v;
}
float ColorantCmyk::get_Magenta() {
    return magenta;
}
void ColorantCmyk::set_Magenta(float v) {
    check_range(v, kInkMin, kInkMax, "value");
    magenta = v;
}
float ColorantCmyk::get_Yellow() {
    return yellow;
}
void ColorantCmyk::set_Yellow(float v) {
    check_range(v, kInkMin, kInkMax, "value");
    yellow = v;
}
float ColorantCmyk::getsa_ColorValueMax() {
    return kInkMax;
}
float ColorantCmyk::getsa_ColorValueMin() {
    return kInkMin;
}

ColorantLabModel::ColorantLabModel() {
    mode = ColorMode::LAB;
    sync_fields();
}
void ColorantLabModel::sync_components() {
    // The field names are capital letters. The lightness is written as a real number and the other
    // two as whole numbers, following the types of the members.
    set_field("L", String(xmp_real_text(l)));
    set_field("A", String(std::to_string(a)));
    set_field("B", String(std::to_string(b)));
}

std::shared_ptr<ColorantLab> ColorantLab::ctor_000_ColorantLab() {
    return std::make_shared<ColorantLab>();
}
std::shared_ptr<ColorantLab> ColorantLab::ctor_001_ColorantLab(std::int32_t a, std::int32_t b, float l) {
    auto c = std::make_shared<ColorantLab>();
    // Arguments come as a, b and then the lightness, not in the L, A, B order of the fields. A
    // value of 128 for either of the first two is refused, as their range ends at 127.
    c->set_A(a), c->set_B(b), c->set_L(l);
    return c;
}
String ColorantLab::call_000_GetXmpRepresentation() {
    return fields_xml();
}
std::int32_t ColorantLab::get_A() {
    return a;
}
void ColorantLab::set_A(std::int32_t v) {
    check_range(v, kOpponentMin, kOpponentMax, "value");
    a = v;
}
std::int32_t ColorantLab::get_B() {
    return b;
}
void ColorantLab::set_B(std::int32_t v) {
    check_range(v, kOpponentMin, kOpponentMax, "value");
    b = v;
}
float ColorantLab::get_L() {
    return l;
}
void ColorantLab::set_L(float v) {
    check_range(v, kLightnessMin, kLightnessMax, "value");
    l = v;
}
std::int32_t ColorantLab::getsa_MinA() {
    return kOpponentMin;
}
std::int32_t ColorantLab::getsa_MaxA() {
    return kOpponentMax;
}
std::int32_t ColorantLab::getsa_MinB() {
    return kOpponentMin;
}
std::int32_t ColorantLab::getsa_MaxB() {
    return kOpponentMax;
}
float ColorantLab::getsa_MinL() {
    return kLightnessMin;
}
float ColorantLab::getsa_MaxL() {
    return kLightnessMax;
}

ColorantRgbModel::ColorantRgbModel() {
    mode = ColorMode::RGB;
    sync_fields();
}
void ColorantRgbModel::sync_components() {
    // to_string promotes the byte to an integer, so 255 is written as the digits "255" and not as
    // a single character.
    set_field("red", String(std::to_string(red)));
    set_field("green", String(std::to_string(green)));
    set_field("blue", String(std::to_string(blue)));
}

std::shared_ptr<ColorantRgb> ColorantRgb::ctor_000_ColorantRgb() {
    return std::make_shared<ColorantRgb>();
}
std::shared_ptr<ColorantRgb> ColorantRgb::ctor_001_ColorantRgb(std::uint8_t red, std::uint8_t green,
                                                               std::uint8_t blue) {
    auto c = std::make_shared<ColorantRgb>();
    // No range check is needed here or in the setters, because a std::uint8_t holds exactly 0 to
    // 255. A larger argument has already been converted before the call.
    c->red = red, c->green = green, c->blue = blue;
    return c;
}
String ColorantRgb::call_000_GetXmpRepresentation() {
    return fields_xml();
}
std::uint8_t ColorantRgb::get_Red() {
    return red;
}
void ColorantRgb::set_Red(std::uint8_t v) {
    red = v;
}
std::uint8_t ColorantRgb::get_Green() {
    return green;
}
void ColorantRgb::set_Green(std::uint8_t v) {
    green = v;
}
std::uint8_t ColorantRgb::get_Blue() {
    return blue;
}
void ColorantRgb::set_Blue(std::uint8_t v) {
    blue = v;
}

}  // namespace colorant

}  // namespace vemora::interop::api::xmp::types::complex

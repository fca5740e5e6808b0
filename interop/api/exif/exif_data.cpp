/*
 * Presents an ExifRecord, with its common, Exif and GPS directories of TIFF tags, as typed
 * properties. The helpers in values do the work between the two: a getter finds a tag by its
 * number and converts its data into a new object, while a setter builds a whole new tag, or
 * removes the old one when given null. A table of macro rows ties most properties to these
 * helpers; the GPS track, the user comment and the maker note have bodies of their own, since
 * their stored form needs more than a plain conversion. The list properties at the end read and
 * replace whole directories.
 */
#include "gen/interop/exif/exif/enums/exif_color_space_model.hpp"
#include "gen/interop/exif/exif/exif_data_model.hpp"
#include "gen/interop/exif/exif/exif_properties_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_data_type_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_s_rational_model.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vemora::interop::api::exif {

namespace ef = engine::formats;
namespace tiff = fileformats::tiff;
using ef::ExifRecord;
using ef::TiffDataTypes;
using ef::TiffTag;

namespace values {

namespace {

// Writes integers lowest byte first, whatever byte order the machine or the record has: 3 as an
// int32 gives 03 00 00 00, and -2 gives FE FF FF FF.
template <class T>
std::vector<std::uint8_t> le_bytes(std::span<const T> values) {
    std::vector<std::uint8_t> out;
    for (T v : values) {
        // Shifting the unsigned twin of the value brings in zeros, so a negative number yields its
        // two's complement bytes.
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    return out;
}

// The count is 1 although two integers are written, as an SRATIONAL is one value made of a
// numerator and a denominator: -1/3 becomes FF FF FF FF 03 00 00 00.
TiffTag srational_tag(std::uint16_t id, const ef::TiffSRational& r) {
    const std::int32_t pair[2] = {r.numerator, r.denominator};
    return ef::make_tiff_tag(id, TiffDataTypes::SRational, 1, le_bytes(std::span<const std::int32_t>(pair)));
}

}  // namespace

// Gives null when the directory chosen for the number has no such tag. The pointer leads into the
// record's own directory, so use it before the next put or drop.
const TiffTag* tag_of(const ExifRecord& r, std::uint16_t id) {
    return ef::find_tag(ef::directory_for(r, id), id);
}
void put(ExifRecord& r, TiffTag tag) {
    // The id is taken out first, so that choosing the directory does not depend on a tag that the
    // same call moves from.
    const std::uint16_t id = tag.id;
    ef::put_tag(ef::directory_for(r, id), std::move(tag));
}
void drop(ExifRecord& r, std::uint16_t id) {
    ef::erase_tag(ef::directory_for(r, id), id);
}

// Gives the first value of the tag, or null when the tag is missing, is not readable as rationals
// or has no values. The object is a copy: changing it does not change the record until it is
// passed to set_rational.
RationalRef rational(const ExifRecord& r, std::uint16_t id) {
    auto v = ef::exif_rationals(tag_of(r, id));
    if (!v || v->empty()) return nullptr;
    return std::make_shared<tiff::TiffRational>(std::make_shared<ef::TiffRational>(v->front()));
}
// The one-element span makes a tag with a count of 1, so a tag that held several rationals is left
// with this one.
void set_rational(ExifRecord& r, std::uint16_t id, const RationalRef& v) {
    if (!v) return drop(r, id);
    put(r, ef::tiff_rational_tag(id, std::span<const ef::TiffRational>(v->object.get(), 1)));
}
SRationalRef srational(const ExifRecord& r, std::uint16_t id) {
    auto v = ef::exif_srationals(tag_of(r, id));
    if (!v || v->empty()) return nullptr;
    return std::make_shared<tiff::TiffSRational>(std::make_shared<ef::TiffSRational>(v->front()));
}
void set_srational(ExifRecord& r, std::uint16_t id, const SRationalRef& v) {
    if (!v) return drop(r, id);
    put(r, srational_tag(id, *v->object));
}
// An array tag keeps the difference between no tag (null) and a tag without values (an empty
// array). Each element is a copy of its own, detached from the record.
RationalArray rationals(const ExifRecord& r, std::uint16_t id) {
    auto v = ef::exif_rationals(tag_of(r, id));
    if (!v) return nullptr;
    std::vector<RationalRef> out;
    for (const auto& x : *v) out.push_back(std::make_shared<tiff::TiffRational>(std::make_shared<ef::TiffRational>(x)));
    return std::make_shared<Array<RationalRef>>(std::move(out));
}
// Collects the values before touching the record, so a null element throws and the old tag stays
// as it was.
void set_rationals(ExifRecord& r, std::uint16_t id, const RationalArray& v) {
    if (!v) return drop(r, id);
    std::vector<ef::TiffRational> out;
    for (const auto& x : v->items) {
        if (!x) throw engine::ArgumentNullException("An EXIF rational array cannot hold null.");
        out.push_back(*x->object);
    }
    // An empty array removes the tag just as null does, and therefore reads back as null.
    if (out.empty()) return drop(r, id);
    put(r, ef::tiff_rational_tag(id, out));
}
ShortArray shorts(const ExifRecord& r, std::uint16_t id) {
    auto v = ef::exif_shorts(tag_of(r, id));
    if (!v) return nullptr;
    return std::make_shared<Array<std::uint16_t>>(std::move(*v));
}
void set_shorts(ExifRecord& r, std::uint16_t id, const ShortArray& v) {
    if (!v || v->items.empty()) return drop(r, id);
    put(r, ef::tiff_short_tag(id, v->items));
}
String ascii(const ExifRecord& r, std::uint16_t id) {
    auto v = ef::exif_ascii(tag_of(r, id));
    if (!v) return std::nullopt;
    return *v;
}
// Only null removes the tag; an empty text is still written as a tag, unlike an empty array in
// set_shorts or set_rationals.
void set_ascii(ExifRecord& r, std::uint16_t id, const String& v) {
    if (!v) return drop(r, id);
    put(r, ef::tiff_ascii_tag(id, *v));
}
// Hands out the data as it is held, without looking at the tag's type.
ByteArray bytes(const ExifRecord& r, std::uint16_t id) {
    const TiffTag* t = tag_of(r, id);
    if (!t) return std::nullopt;
    return t->data;
}
// The length serves as the tag's count, which holds only for types of one byte per value, such as
// Byte and Undefined. The bytes are copied, so the caller's buffer need not outlive the call.
void set_bytes(ExifRecord& r, std::uint16_t id, TiffDataTypes type, const Bytes& v) {
    if (v.is_null() || v.length == 0) return drop(r, id);
    put(r, ef::make_tiff_tag(id, type, static_cast<std::uint32_t>(v.length),
                             std::vector<std::uint8_t>(v.data, v.data + v.length)));
}
// A missing tag and one that does not read as an unsigned number both give absent, so a caller
// cannot tell either from a tag that stores that very value.
std::uint32_t number(const ExifRecord& r, std::uint16_t id, std::uint32_t absent) {
    return ef::exif_unsigned(tag_of(r, id)).value_or(absent);
}
void set_short(ExifRecord& r, std::uint16_t id, std::uint32_t v) {
    // Checked before the record is touched: 65535 is written, 65536 throws and leaves the old tag
    // in place.
    if (v > 0xFFFF)
        throw engine::ArgumentOutOfRangeException("The EXIF tag " + std::to_string(id) + " holds a SHORT; " +
                                                  std::to_string(v) + " does not fit one.");
    const std::uint16_t s = static_cast<std::uint16_t>(v);
    put(r, ef::tiff_short_tag(id, std::span<const std::uint16_t>(&s, 1)));
}
// For tags that may be either type, the smaller one that fits is chosen: 4000 is written as a
// SHORT, 70000 as a LONG. The test keeps set_short's range error from arising here.
void set_short_or_long(ExifRecord& r, std::uint16_t id, std::uint32_t v) {
    if (v <= 0xFFFF) return set_short(r, id, v);
    set_long(r, id, v);
}
void set_long(ExifRecord& r, std::uint16_t id, std::uint32_t v) {
    put(r, ef::tiff_long_tag(id, std::span<const std::uint32_t>(&v, 1)));
}
void set_byte(ExifRecord& r, std::uint16_t id, TiffDataTypes type, std::uint8_t v) {
    put(r, ef::make_tiff_tag(id, type, 1, {v}));
}
// Takes the same parameters as set_short and set_long, so that a row of the property table can
// name any of them as its setter.
void set_undefined_byte(ExifRecord& r, std::uint16_t id, std::uint32_t v) {
    set_byte(r, id, TiffDataTypes::Undefined, static_cast<std::uint8_t>(v));
}
void set_byte_value(ExifRecord& r, std::uint16_t id, std::uint32_t v) {
    set_byte(r, id, TiffDataTypes::Byte, static_cast<std::uint8_t>(v));
}

}  // namespace values

// ------------------------------------------------------------ construction

namespace {

using TagArray = std::shared_ptr<Array<std::shared_ptr<tiff::TiffDataType>>>;

// Names no directory and leaves it to add_tags to place the entries, where fill_directory is told
// the target.
void fill(ExifRecord& record, const TagArray& tags) {
    ef::add_tags(record, tiff::engine_tags(tags));
}

// Entries given for one directory go there whatever their number says.
void fill_directory(std::vector<TiffTag>& directory, const TagArray& tags) {
    // The entry's number is not consulted here, but the values helpers ask directory_for where to
    // look. An entry filed elsewhere than that shows in its directory's list and not through its
    // named property.
    for (TiffTag& t : tiff::engine_tags(tags)) ef::put_tag(directory, std::move(t));
}

}  // namespace

std::shared_ptr<ExifData> ExifData::ctor_000_ExifData() {
    return std::make_shared<ExifData>();
}
std::shared_ptr<ExifData> ExifData::ctor_001_ExifData(const TagArray& exifdata) {
    auto out = std::make_shared<ExifData>();
    fill(out->record, exifdata);
    return out;
}
// Each array goes to its own directory, so equal numbers in two of them do not collide.
std::shared_ptr<ExifData> ExifData::ctor_002_ExifData(const TagArray& common_tags, const TagArray& exif_tags,
                                                      const TagArray& gps_tags) {
    auto out = std::make_shared<ExifData>();
    fill_directory(out->record.common, common_tags);
    fill_directory(out->record.exif, exif_tags);
    fill_directory(out->record.gps, gps_tags);
    return out;
}

void ExifData::call_000_RemoveTag(ExifProperties tag) {
    call_001_RemoveTag(static_cast<std::uint16_t>(tag));
}
void ExifData::call_001_RemoveTag(uint16_t tag_id) {
    // A number below 32 names a GPS tag or, in IFD0 and the Exif IFD, no
    // tag of the standard: the record's own directory decides.
    values::drop(record, tag_id);
}

// ------------------------------------------------------------ properties

bool ExifData::get_IsBigEndian() {
    return record.big_endian;
}
// Changes the flag alone and rewrites no tag data. The user comment is encoded and decoded with
// this flag, so set it before writing a comment.
void ExifData::set_IsBigEndian(bool v) {
    record.big_endian = v;
}

// These short forms fill in the class name, which leaves a row of the table below with just the
// property, its tag number and what sets it apart.
#define EXIF_RATIONAL(Name, tag) VEMORA_EXIF_RATIONAL(ExifData, Name, tag)
#define EXIF_SRATIONAL(Name, tag) VEMORA_EXIF_SRATIONAL(ExifData, Name, tag)
#define EXIF_RATIONALS(Name, tag) VEMORA_EXIF_RATIONALS(ExifData, Name, tag)
#define EXIF_SHORTS(Name, tag) VEMORA_EXIF_SHORTS(ExifData, Name, tag)
#define EXIF_ASCII(Name, tag) VEMORA_EXIF_ASCII(ExifData, Name, tag)
// The type is what the tag is written with: Byte for GPSVersionID, Undefined in the other rows.
#define EXIF_BYTES(Name, tag, type) VEMORA_EXIF_BYTES(ExifData, Name, tag, type)
// The setter fixes the stored type and so the range a property accepts; absent is the value that
// stands for a missing tag.
#define EXIF_NUMBER(Name, T, tag, setter, absent) VEMORA_EXIF_NUMBER(ExifData, Name, T, tag, setter, absent)
// Suits only enums stored as a SHORT. FileSource and GPSAltitudeRef are stored in one byte and so
// use EXIF_NUMBER with a byte setter.
#define EXIF_ENUM(Name, E, tag, absent) EXIF_NUMBER(Name, enums::E, tag, set_short, absent)

// A row gives no directory, since directory_for derives it from the number: 0x0000 to 0x001E here
// are GPS tags. GPSTrack, 0x000F, is left out because it is written by hand below.
EXIF_RATIONAL(ApertureValue, 0x9202)
EXIF_ASCII(BodySerialNumber, 0xA431)
EXIF_SRATIONAL(BrightnessValue, 0x9203)
EXIF_BYTES(CFAPattern, 0xA302, Undefined)
EXIF_ASCII(CameraOwnerName, 0xA430)
// The standard gives ColorSpace no default; without the tag nothing says
// the colours are sRGB.
EXIF_ENUM(ColorSpace, ExifColorSpace, 0xA001, 0xFFFF)
EXIF_BYTES(ComponentsConfiguration, 0x9101, Undefined)
EXIF_RATIONAL(CompressedBitsPerPixel, 0x9102)
EXIF_ENUM(Contrast, ExifContrast, 0xA408, 0)
EXIF_ENUM(CustomRendered, ExifCustomRendered, 0xA401, 0)
EXIF_ASCII(DateTimeDigitized, 0x9004)
EXIF_ASCII(DateTimeOriginal, 0x9003)
EXIF_BYTES(DeviceSettingDescription, 0xA40B, Undefined)
EXIF_RATIONAL(DigitalZoomRatio, 0xA404)
EXIF_BYTES(ExifVersion, 0x9000, Undefined)
EXIF_SRATIONAL(ExposureBiasValue, 0x9204)
EXIF_RATIONAL(ExposureIndex, 0xA215)
EXIF_ENUM(ExposureMode, ExifExposureMode, 0xA402, 0)
EXIF_ENUM(ExposureProgram, ExifExposureProgram, 0x8822, 0)
EXIF_RATIONAL(ExposureTime, 0x829A)
EXIF_RATIONAL(FNumber, 0x829D)
// FileSource is one UNDEFINED byte; the standard's default is 3 (a
// digital still camera).
EXIF_NUMBER(FileSource, enums::ExifFileSource, 0xA300, set_undefined_byte, 3)
EXIF_ENUM(Flash, ExifFlash, 0x9209, 0)
EXIF_RATIONAL(FlashEnergy, 0xA20B)
EXIF_BYTES(FlashpixVersion, 0xA000, Undefined)
EXIF_RATIONAL(FocalLength, 0x920A)
EXIF_NUMBER(FocalLengthIn35MmFilm, uint16_t, 0xA405, set_short, 0)
// Inches are the standard's default unit.
EXIF_ENUM(FocalPlaneResolutionUnit, ExifUnit, 0xA210, 2)
EXIF_RATIONAL(FocalPlaneXResolution, 0xA20E)
EXIF_RATIONAL(FocalPlaneYResolution, 0xA20F)
EXIF_RATIONAL(GPSAltitude, 0x0006)
EXIF_NUMBER(GPSAltitudeRef, enums::ExifGPSAltitudeRef, 0x0005, set_byte_value, 0)
EXIF_BYTES(GPSAreaInformation, 0x001C, Undefined)
EXIF_RATIONAL(GPSDOP, 0x000B)
EXIF_RATIONAL(GPSDestBearing, 0x0018)
EXIF_ASCII(GPSDestBearingRef, 0x0017)
EXIF_RATIONAL(GPSDestDistance, 0x001A)
EXIF_ASCII(GPSDestDistanceRef, 0x0019)
EXIF_RATIONALS(GPSDestLatitude, 0x0014)
EXIF_ASCII(GPSDestLatitudeRef, 0x0013)
EXIF_RATIONALS(GPSDestLongitude, 0x0016)
EXIF_ASCII(GPSDestLongitudeRef, 0x0015)
EXIF_NUMBER(GPSDifferential, uint16_t, 0x001E, set_short, 0)
EXIF_RATIONAL(GPSImgDirection, 0x0011)
EXIF_ASCII(GPSImgDirectionRef, 0x0010)
EXIF_ASCII(GPSDateStamp, 0x001D)
EXIF_RATIONALS(GPSLatitude, 0x0002)
EXIF_ASCII(GPSLatitudeRef, 0x0001)
EXIF_RATIONALS(GPSLongitude, 0x0004)
EXIF_ASCII(GPSLongitudeRef, 0x0003)
EXIF_ASCII(GPSMapDatum, 0x0012)
EXIF_ASCII(GPSMeasureMode, 0x000A)
EXIF_BYTES(GPSProcessingMethod, 0x001B, Undefined)
EXIF_ASCII(GPSSatellites, 0x0008)
EXIF_RATIONAL(GPSSpeed, 0x000D)
EXIF_ASCII(GPSSpeedRef, 0x000C)
EXIF_ASCII(GPSStatus, 0x0009)
EXIF_RATIONALS(GPSTimestamp, 0x0007)
EXIF_ASCII(GPSTrackRef, 0x000E)
EXIF_BYTES(GPSVersionID, 0x0000, Byte)
EXIF_ENUM(GainControl, ExifGainControl, 0xA407, 0)
EXIF_RATIONAL(Gamma, 0xA500)
EXIF_NUMBER(ISOSpeed, uint32_t, 0x8833, set_long, 0)
EXIF_NUMBER(ISOSpeedLatitudeYYY, uint32_t, 0x8834, set_long, 0)
EXIF_NUMBER(ISOSpeedLatitudeZZZ, uint32_t, 0x8835, set_long, 0)
EXIF_NUMBER(PhotographicSensitivity, uint32_t, 0x8827, set_short_or_long, 0)
EXIF_ASCII(ImageUniqueID, 0xA420)
EXIF_ASCII(LensMake, 0xA433)
EXIF_ASCII(LensModel, 0xA434)
EXIF_ASCII(LensSerialNumber, 0xA435)
EXIF_RATIONALS(LensSpecification, 0xA432)
EXIF_ENUM(LightSource, ExifLightSource, 0x9208, 0)
EXIF_RATIONAL(MaxApertureValue, 0x9205)
EXIF_ENUM(MeteringMode, ExifMeteringMode, 0x9207, 0)
EXIF_BYTES(OECF, 0x8828, Undefined)
EXIF_NUMBER(PixelXDimension, uint32_t, 0xA002, set_short_or_long, 0)
EXIF_NUMBER(PixelYDimension, uint32_t, 0xA003, set_short_or_long, 0)
EXIF_NUMBER(RecommendedExposureIndex, uint32_t, 0x8832, set_long, 0)
EXIF_ASCII(RelatedSoundFile, 0xA004)
EXIF_ENUM(Saturation, ExifSaturation, 0xA409, 0)
EXIF_ENUM(SceneCaptureType, ExifSceneCaptureType, 0xA406, 0)
EXIF_NUMBER(SceneType, uint8_t, 0xA301, set_undefined_byte, 0)
// SensingMethod has no default; 1 is the standard's "not defined".
EXIF_ENUM(SensingMethod, ExifSensingMethod, 0xA217, 1)
EXIF_NUMBER(SensitivityType, uint16_t, 0x8830, set_short, 0)
EXIF_NUMBER(Sharpness, uint16_t, 0xA40A, set_short, 0)
EXIF_SRATIONAL(ShutterSpeedValue, 0x9201)
EXIF_BYTES(SpatialFrequencyResponse, 0xA20C, Undefined)
EXIF_ASCII(SpectralSensitivity, 0x8824)
EXIF_NUMBER(StandardOutputSensitivity, uint32_t, 0x8831, set_long, 0)
EXIF_SHORTS(SubjectArea, 0x9214)
EXIF_RATIONAL(SubjectDistance, 0x9206)
EXIF_ENUM(SubjectDistanceRange, ExifSubjectDistanceRange, 0xA40C, 0)
EXIF_SHORTS(SubjectLocation, 0xA214)
EXIF_ASCII(SubsecTime, 0x9290)
EXIF_ASCII(SubsecTimeDigitized, 0x9292)
EXIF_ASCII(SubsecTimeOriginal, 0x9291)
EXIF_ENUM(WhiteBalance, ExifWhiteBalance, 0xA403, 0)
EXIF_RATIONALS(WhitePoint, 0x013E)

// GPSTrack is a RATIONAL in the standard, though the property is text: the
// text is the number in decimals.
String ExifData::get_GPSTrack() {
    auto v = ef::exif_rationals(values::tag_of(record, 0x000F));
    if (!v || v->empty()) return std::nullopt;
    const ef::TiffRational& r = v->front();
    // A zero denominator has no quotient, so it is answered before the division is reached.
    if (r.denominator == 0) return std::string("0");
    char text[64];
    // Ten significant digits without trailing zeros: 18045/100 gives "180.45" and 1/3 gives
    // "0.3333333333". Even with an exponent this fits well within the 64 characters.
    std::snprintf(text, sizeof text, "%.10g", r.value());
    return std::string(text);
}
void ExifData::set_GPSTrack(const String& v) {
    if (!v) return values::drop(record, 0x000F);
    const char* begin = v->c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so a stale ERANGE would
    // make a good number fail below.
    errno = 0;
    const double d = std::strtod(begin, &end);
    while (end && *end == ' ') ++end;
    // The whole text must be the number: "12.5 " passes because trailing spaces were skipped,
    // while "12.5N" stops at the N. strtod also accepts "inf" and "nan", which isfinite turns
    // away, and a RATIONAL is unsigned, hence no negatives. The throw comes before the record is
    // changed.
    if (end == begin || (end && *end) || errno == ERANGE || !std::isfinite(d) || d < 0)
        throw engine::ArgumentException("The GPS track '" + *v +
                                        "' is no non-negative number (the tag holds a RATIONAL).");
    // The decimal has to become a pair of integers, so a value with no exact fraction in range may
    // read back slightly different.
    const ef::TiffRational r = ef::TiffRational::approximate(d);
    values::put(record, ef::tiff_rational_tag(0x000F, std::span<const ef::TiffRational>(&r, 1)));
}

String ExifData::get_UserComment() {
    const TiffTag* t = values::tag_of(record, ef::exif_tag::user_comment);
    if (!t) return std::nullopt;
    // The byte order goes along because the comment can hold characters of more than one byte.
    return ef::decode_user_comment(*t, record.big_endian);
}
void ExifData::set_UserComment(const String& v) {
    if (!v) return values::drop(record, ef::exif_tag::user_comment);
    // The encoder returns a complete tag with its id, which is how put knows where it belongs.
    values::put(record, ef::encode_user_comment(*v, record.big_endian));
}

ByteArray ExifData::get_MakerNoteRawData() {
    return values::bytes(record, ef::exif_tag::maker_note);
}
void ExifData::set_MakerNoteRawData(const Bytes& v) {
    // The entries were read where the old note lay in its file; new bytes
    // have no such place to be read from.
    record.maker_note_entries.clear();
    // Null or empty bytes remove the tag, and by then the parsed entries are gone as well.
    values::set_bytes(record, ef::exif_tag::maker_note, TiffDataTypes::Undefined, v);
}

TagArray ExifData::get_MakerNoteData() {
    // Asks for the tag, not the entries: RemoveTag erases only the tag, and entries left behind
    // must not show. With new raw bytes in place the tag exists but no entries do.
    if (!values::tag_of(record, ef::exif_tag::maker_note)) return nullptr;
    return tiff::tag_array(record.maker_note_entries);
}

// Joins copies of the directories in the order common, Exif, GPS. A number present in two of them
// appears twice, and the parsed maker note entries are not included.
TagArray ExifData::get_Properties() {
    std::vector<TiffTag> all = record.common;
    all.insert(all.end(), record.exif.begin(), record.exif.end());
    all.insert(all.end(), record.gps.begin(), record.gps.end());
    return tiff::tag_array(all);
}
// Replaces all three directories and has add_tags place the entries anew, so the directory an
// entry was listed from is not remembered. Use the setters of the single directories where that
// matters.
void ExifData::set_Properties(const TagArray& v) {
    record.common.clear(), record.exif.clear(), record.gps.clear();
    fill(record, v);
}
TagArray ExifData::get_CommonTags() {
    return tiff::tag_array(record.common);
}
// Clearing first makes this a replacement and not a merge; the Exif and GPS directories keep their
// tags.
void ExifData::set_CommonTags(const TagArray& v) {
    record.common.clear();
    fill_directory(record.common, v);
}
TagArray ExifData::get_ExifTags() {
    return tiff::tag_array(record.exif);
}
void ExifData::set_ExifTags(const TagArray& v) {
    record.exif.clear();
    fill_directory(record.exif, v);
}
TagArray ExifData::get_GPSTags() {
    return tiff::tag_array(record.gps);
}
// GPS numbers start at 0 and mean something only within their own directory, so the entries are
// put there directly and not placed by number.
void ExifData::set_GPSTags(const TagArray& v) {
    record.gps.clear();
    fill_directory(record.gps, v);
}

}  // namespace vemora::interop::api::exif

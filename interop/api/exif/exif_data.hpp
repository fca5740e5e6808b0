// ExifData: the EXIF record as typed properties
// over the engine's directory entries. The helpers below turn an entry into
// the value of a property and back; JpegExifData's properties use them too.
#pragma once

#include "gen/interop/exif/exif/exif_data_base.hpp"
#include "vemora/engine/formats/exif.hpp"

namespace vemora::interop::api::fileformats::tiff {
// Forward declarations are enough here, because the helpers below pass the rationals through
// shared_ptr. A source file that makes one or reads its parts has to include the full class.
class TiffRational;
class TiffSRational;
}  // namespace vemora::interop::api::fileformats::tiff

namespace vemora::interop::api::exif {

// The property macros at the end name `record` without qualification, so a class that uses them
// must have or inherit a member of that name.
class ExifDataModel : public gen::ExifDataBase {
public:
    // The macro-made properties keep no value of their own: each get reads this record anew and
    // each set goes straight into it. Code that changes the record directly is therefore seen by
    // the next get.
    engine::formats::ExifRecord record;
};

namespace values {

using RationalRef = std::shared_ptr<fileformats::tiff::TiffRational>;
using SRationalRef = std::shared_ptr<fileformats::tiff::TiffSRational>;
using RationalArray = std::shared_ptr<Array<RationalRef>>;
using ShortArray = std::shared_ptr<Array<std::uint16_t>>;

// The pointer carries no ownership. Treat it as good until the next put or drop on the same
// record, and don't keep it in a longer-lived object.
const engine::formats::TiffTag* tag_of(const engine::formats::ExifRecord& r, std::uint16_t id);
// The tag comes by value, so a caller that has just built one can move it in.
void put(engine::formats::ExifRecord& r, engine::formats::TiffTag tag);
void drop(engine::formats::ExifRecord& r, std::uint16_t id);

// The getters take the record as const, so reading a property cannot add a tag that was absent.
RationalRef rational(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_rational(engine::formats::ExifRecord& r, std::uint16_t id, const RationalRef& v);
SRationalRef srational(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_srational(engine::formats::ExifRecord& r, std::uint16_t id, const SRationalRef& v);
RationalArray rationals(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_rationals(engine::formats::ExifRecord& r, std::uint16_t id, const RationalArray& v);
// Elements are 16 bits wide, the size of a TIFF SHORT.
ShortArray shorts(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_shorts(engine::formats::ExifRecord& r, std::uint16_t id, const ShortArray& v);
String ascii(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_ascii(engine::formats::ExifRecord& r, std::uint16_t id, const String& v);
// The getter needs the id alone, while set_bytes also wants the data type, since raw bytes do not
// say under which TIFF type they are to be stored.
ByteArray bytes(const engine::formats::ExifRecord& r, std::uint16_t id);
void set_bytes(engine::formats::ExifRecord& r, std::uint16_t id, engine::formats::TiffDataTypes type, const Bytes& v);
// An absent tag reads as `absent` (the standard's default where it has
// one, else 0).
std::uint32_t number(const engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t absent = 0);
// SHORT, or LONG when the value does not fit one (for tags the standard
// allows either).
void set_short(engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t v);
// A SHORT ends at 65535, so 65536 is the first value that needs a LONG. JpegExifData stores its
// image width and length this way.
void set_short_or_long(engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t v);
void set_long(engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t v);
// The extra type argument keeps this one from serving as `setter` in VEMORA_EXIF_NUMBER, which
// calls its setter with a record, an id and a 32-bit number.
void set_byte(engine::formats::ExifRecord& r, std::uint16_t id, engine::formats::TiffDataTypes type, std::uint8_t v);

// This and set_byte_value have the same three parameters as set_short and set_long, so each can be
// named as the `setter` of VEMORA_EXIF_NUMBER.
void set_undefined_byte(engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t v);
void set_byte_value(engine::formats::ExifRecord& r, std::uint16_t id, std::uint32_t v);

}  // namespace values

// The getter and setter of a property of each kind, over the record of the
// model (`record`) and the tag number.
#define VEMORA_EXIF_RATIONAL(Class, Name, tag)             \
    values::RationalRef Class::get_##Name() {              \
        return values::rational(record, tag);              \
    }                                                      \
    void Class::set_##Name(const values::RationalRef& v) { \
        values::set_rational(record, tag, v);              \
    }
// The tag number is given once and pasted into both functions, so a getter and its setter cannot
// come to use different tags.
#define VEMORA_EXIF_SRATIONAL(Class, Name, tag)             \
    values::SRationalRef Class::get_##Name() {              \
        return values::srational(record, tag);              \
    }                                                       \
    void Class::set_##Name(const values::SRationalRef& v) { \
        values::set_srational(record, tag, v);              \
    }
// These macros define members outside the class. The class must already declare get_ and set_
// functions with exactly these types, or the expansion does not compile.
#define VEMORA_EXIF_RATIONALS(Class, Name, tag)              \
    values::RationalArray Class::get_##Name() {              \
        return values::rationals(record, tag);               \
    }                                                        \
    void Class::set_##Name(const values::RationalArray& v) { \
        values::set_rationals(record, tag, v);               \
    }
// `values::` is looked up where the macro is expanded, so use it inside this namespace, as
// jpeg_exif_data.cpp does.
#define VEMORA_EXIF_SHORTS(Class, Name, tag)              \
    values::ShortArray Class::get_##Name() {              \
        return values::shorts(record, tag);               \
    }                                                     \
    void Class::set_##Name(const values::ShortArray& v) { \
        values::set_shorts(record, tag, v);               \
    }
#define VEMORA_EXIF_ASCII(Class, Name, tag)   \
    String Class::get_##Name() {              \
        return values::ascii(record, tag);    \
    }                                         \
    void Class::set_##Name(const String& v) { \
        values::set_ascii(record, tag, v);    \
    }
// `type` is pasted after TiffDataTypes::, so pass the bare enumerator name without its scope.
#define VEMORA_EXIF_BYTES(Class, Name, tag, type)                                \
    ByteArray Class::get_##Name() {                                              \
        return values::bytes(record, tag);                                       \
    }                                                                            \
    void Class::set_##Name(const Bytes& v) {                                     \
        values::set_bytes(record, tag, engine::formats::TiffDataTypes::type, v); \
    }
// A number stored as `setter` writes it; an absent tag reads as `absent`.
#define VEMORA_EXIF_NUMBER(Class, Name, T, tag, setter, absent)     \
    T Class::get_##Name() {                                         \
        return static_cast<T>(values::number(record, tag, absent)); \
    }                                                               \
    void Class::set_##Name(T v) {                                   \
        values::setter(record, tag, static_cast<std::uint32_t>(v)); \
    }

}  // namespace vemora::interop::api::exif

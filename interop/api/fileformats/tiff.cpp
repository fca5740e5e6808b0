/*
 * Converts between the engine's TIFF entries and the objects a caller handles. The rationals wrap
 * an engine fraction, while a directory entry holds its engine tag by value. Reading an entry's
 * value picks a decoder by the tag's type and returns a new object; setting one runs the other
 * way, converting elements to the type the tag already has, so an assignment never changes that
 * type. Reading and writing whole entries goes through the stream reader and writer models, which
 * supply the engine reader or writer.
 */
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_data_types_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_tags_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_reader_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_writer_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_data_type_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_exif_ifd_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_s_rational_model.hpp"

#include "vemora/interop/boxed.hpp"
#include "vemora/interop/collections.hpp"

#include <cmath>
#include <limits>

namespace vemora::interop::api::fileformats::tiff {

namespace {

// A zero denominator is what .NET refuses too: the value would be no number.
void check_denominator(std::int64_t denominator) {
    // The 64-bit parameter holds unsigned and signed denominators alike, so 4294967295 and -1 both
    // arrive unchanged and only a real zero is refused.
    if (denominator == 0)
        throw engine::ArgumentOutOfRangeException("The denominator cannot be zero. (Parameter 'denominator')");
}

// Wraps a fraction in a new model with an engine object of its own, so two models made from the
// same value share nothing.
template <class Model, class Rational>
std::shared_ptr<Model> rational(Rational r) {
    return std::make_shared<Model>(std::make_shared<Rational>(r));
}

}  // namespace

std::shared_ptr<TiffExifIfd> TiffExifIfd::ctor_000_TiffExifIfd() {
    // offset stays empty, which get_HasValue reports as false.
    return std::make_shared<TiffExifIfd>();
}
std::shared_ptr<TiffExifIfd> TiffExifIfd::ctor_001_TiffExifIfd(uint32_t ifd_offset) {
    auto ifd = std::make_shared<TiffExifIfd>();
    // Any number counts as a value, 0 included: after this get_HasValue is true.
    ifd->offset = ifd_offset;
    return ifd;
}
bool TiffExifIfd::get_HasValue() {
    return offset.has_value();
}
uint32_t TiffExifIfd::get_Offset() {
    // 0 stands both for no offset and for a stored 0; get_HasValue tells the two apart.
    return offset.value_or(0);
}
void TiffExifIfd::set_Offset(uint32_t v) {
    // Assigning always leaves a value behind, so this setter cannot bring back the empty state.
    offset = v;
}

using ERational = engine::formats::TiffRational;
using ESRational = engine::formats::TiffSRational;

std::shared_ptr<TiffRational> TiffRational::ctor_000_TiffRational() {
    // Zero is held as 0/1, which keeps the denominator valid without a check.
    return rational<TiffRational>(ERational{0, 1});
}
std::shared_ptr<TiffRational> TiffRational::ctor_001_TiffRational(uint32_t value) {
    // A whole number n becomes n/1, so 300 is held exactly as 300/1.
    return rational<TiffRational>(ERational{value, 1});
}
std::shared_ptr<TiffRational> TiffRational::ctor_002_TiffRational(uint32_t nominator, uint32_t denominator) {
    // Checked before the model is made. The two numbers are then handed on as given, with no
    // reduction at this level.
    check_denominator(denominator);
    return rational<TiffRational>(ERational{nominator, denominator});
}
std::shared_ptr<TiffRational> TiffRational::call_000_ApproximateFraction(double value, double epsilon) {
    return rational<TiffRational>(ERational::approximate(value, epsilon));
}
std::shared_ptr<TiffRational> TiffRational::call_001_ApproximateFraction(double value) {
    // With no epsilon given, the tolerance is the engine's default for approximate.
    return rational<TiffRational>(ERational::approximate(value));
}
std::shared_ptr<TiffRational> TiffRational::call_002_ApproximateFraction(float value, double epsilon) {
    return rational<TiffRational>(ERational::approximate(value, epsilon));
}
std::shared_ptr<TiffRational> TiffRational::call_003_ApproximateFraction(float value) {
    return rational<TiffRational>(ERational::approximate(value));
}
uint32_t TiffRational::get_Denominator() {
    return object->denominator;
}
uint32_t TiffRational::get_Nominator() {
    return object->numerator;
}
float TiffRational::get_Value() {
    // Narrowed to float; for a fraction such as 1/3, get_ValueD keeps more digits.
    return static_cast<float>(object->value());
}
double TiffRational::get_ValueD() {
    return object->value();
}
double TiffRational::getsa_Epsilon() {
    // The signed rational reports this same constant, so the two types cannot drift apart.
    return engine::formats::kTiffRationalEpsilon;
}

std::shared_ptr<TiffSRational> TiffSRational::ctor_000_TiffSRational() {
    return rational<TiffSRational>(ESRational{0, 1});
}
std::shared_ptr<TiffSRational> TiffSRational::ctor_001_TiffSRational(int32_t value) {
    return rational<TiffSRational>(ESRational{value, 1});
}
std::shared_ptr<TiffSRational> TiffSRational::ctor_002_TiffSRational(int32_t nominator, int32_t denominator) {
    // Only zero is refused; a negative denominator such as in 1/-2 is accepted.
    check_denominator(denominator);
    return rational<TiffSRational>(ESRational{nominator, denominator});
}
std::shared_ptr<TiffSRational> TiffSRational::call_000_ApproximateFraction(double value, double epsilon) {
    return rational<TiffSRational>(ESRational::approximate(value, epsilon));
}
std::shared_ptr<TiffSRational> TiffSRational::call_001_ApproximateFraction(double value) {
    return rational<TiffSRational>(ESRational::approximate(value));
}
std::shared_ptr<TiffSRational> TiffSRational::call_002_ApproximateFraction(float value, double epsilon) {
    return rational<TiffSRational>(ESRational::approximate(value, epsilon));
}
std::shared_ptr<TiffSRational> TiffSRational::call_003_ApproximateFraction(float value) {
    return rational<TiffSRational>(ESRational::approximate(value));
}
int32_t TiffSRational::get_Denominator() {
    return object->denominator;
}
int32_t TiffSRational::get_Nominator() {
    return object->numerator;
}
float TiffSRational::get_Value() {
    return static_cast<float>(object->value());
}
double TiffSRational::get_ValueD() {
    return object->value();
}
double TiffSRational::getsa_Epsilon() {
    return engine::formats::kTiffRationalEpsilon;
}

// ------------------------------------------------------------------ entries

namespace {

using engine::formats::TiffDataTypes;
using engine::formats::TiffTag;

// Decodes tag.count elements of T from the start of the tag's bytes. The reader here and the
// writer in encode_values are both built without naming a byte order, so their defaults have to
// agree for a value to survive being set and read again.
template <class T>
std::vector<T> tag_values(const TiffTag& tag) {
    engine::formats::TiffByteReader reader(tag.data);
    return reader.read_array<T>(0, tag.count);
}

// The array is a fresh copy: changing its items does not touch the tag until the array is assigned
// back through set_Value.
template <class T>
ObjectRef value_array(const TiffTag& tag) {
    return std::make_shared<Array<T>>(tag_values<T>(tag));
}

// Value is the engine fraction stored in the bytes and Model the object handed out; each element
// gets a model of its own.
template <class Model, class Value>
ObjectRef rational_array(const TiffTag& tag) {
    std::vector<std::shared_ptr<Model>> out;
    for (const Value& v : tag_values<Value>(tag)) out.push_back(rational<Model>(v));
    return std::make_shared<Array<std::shared_ptr<Model>>>(std::move(out));
}

// A boxed number of any width as a double, and as an integer when it is
// one.
template <class... T>
bool unbox_number(const Object* o, double& out) {
    // The fold over || stops at the first box type that matches and sets out there. If none
    // matches the result is false and out is left as it was.
    return ((dynamic_cast<const Boxed<T>*>(o)
                 ? (out = static_cast<double>(static_cast<const Boxed<T>*>(o)->value), true)
                 : false) ||
            ...);
}

// Brings any accepted number to double, so the range and wholeness checks need writing only once.
double number_of(const ObjectRef& value) {
    double v = 0;
    // Null is tested first because value.get() is then inspected. Anything not boxed as one of the
    // ten listed types is refused too, text among them.
    if (!value || !unbox_number<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                                std::int64_t, std::uint64_t, float, double>(value.get(), v))
        throw engine::ArgumentException("A TIFF tag value must be a number or a list of numbers.");
    return v;
}

// Converts to T only if nothing is lost: for uint8_t, 255 and 3.0 pass, while 256, -1 and 3.5 are
// refused.
template <class T>
T integer_of(const ObjectRef& value) {
    const double v = number_of(value);
    // NaN fails the first comparison, being unequal to itself, and infinities fail the range
    // tests. The limits are exact because the types used here have at most 32 bits; the maximum of
    // a 64-bit type would round up as a double and let one value too many through.
    if (v != std::floor(v) || v < static_cast<double>(std::numeric_limits<T>::min()) ||
        v > static_cast<double>(std::numeric_limits<T>::max()))
        throw engine::OverflowException("The TIFF tag value " + std::to_string(v) + " does not fit the tag's type.");
    return static_cast<T>(v);
}

// The elements of a value: a list, sequence or array, or one value.
std::vector<ObjectRef> elements(const ObjectRef& value) {
    // An empty list gives no elements, which set_Value then stores as a count of 0.
    if (auto* list = dynamic_cast<IList*>(value.get())) {
        std::vector<ObjectRef> out;
        for (std::int32_t i = 0, n = list->count(); i < n; ++i) out.push_back(list->get(i));
        return out;
    }
    // A lone value is treated as a list of one, so assigning 5 and assigning [5] store the same
    // bytes.
    return {value};
}

// Converts all items first and writes them afterwards, so a bad element throws before any byte is
// produced. The inverse of tag_values.
template <class T>
std::vector<std::uint8_t> encode_values(const std::vector<ObjectRef>& items) {
    std::vector<T> values;
    for (const ObjectRef& item : items) {
        // Floating types take any number and may round it, while integer types go through the
        // exact check of integer_of.
        if constexpr (std::is_floating_point_v<T>)
            values.push_back(static_cast<T>(number_of(item)));
        else
            values.push_back(integer_of<T>(item));
    }
    auto stream = std::make_shared<engine::MemoryStream>();
    engine::formats::TiffByteWriter writer(stream);
    writer.write_array<T>(values);
    return stream->take_bytes();
}

// Writes the engine fractions one after another in list order, the layout rational_array reads
// back.
template <class Model>
std::vector<std::uint8_t> encode_rationals(const std::vector<ObjectRef>& items) {
    auto stream = std::make_shared<engine::MemoryStream>();
    engine::formats::TiffByteWriter writer(stream);
    for (const ObjectRef& item : items) {
        // The cast must hit the exact sign: a TiffSRational in an unsigned tag gives null here,
        // and so does a null element. Both are refused, as is a plain number.
        auto* r = dynamic_cast<const Model*>(item.get());
        if (!r) throw engine::ArgumentException("A TIFF rational tag takes rationals of its own sign.");
        writer.write(*r->object);
    }
    return stream->take_bytes();
}

}  // namespace

// The entry comes in by value, so the model owns its tag and later edits do not reach the
// caller's.
std::shared_ptr<TiffDataType> TiffDataTypeModel::of(TiffTag tag) {
    auto model = std::make_shared<TiffDataType>();
    model->tag = std::move(tag);
    return model;
}

std::vector<TiffTag> engine_tags(const std::shared_ptr<Array<std::shared_ptr<TiffDataType>>>& tags) {
    std::vector<TiffTag> out;
    if (!tags) return out;
    // Entries are copied out in array order; editing an entry object afterwards does not change
    // the returned list.
    for (const auto& t : tags->items) {
        if (!t) throw engine::ArgumentNullException("A TIFF tag list cannot hold null.");
        out.push_back(t->tag);
    }
    return out;
}

// The way back from engine_tags: each engine entry is copied into a new object, in the same order.
std::shared_ptr<Array<std::shared_ptr<TiffDataType>>> tag_array(const std::vector<TiffTag>& tags) {
    std::vector<std::shared_ptr<TiffDataType>> out;
    for (const TiffTag& t : tags) out.push_back(TiffDataType::of(t));
    return std::make_shared<Array<std::shared_ptr<TiffDataType>>>(std::move(out));
}

std::shared_ptr<TiffDataType> TiffDataType::call_000_ReadTag(
    const std::shared_ptr<filemanagement::TiffStreamReader>& data_stream, int64_t position) {
    if (!data_stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'dataStream')");
    // reader() throws if the reader's container was disposed, before any byte is read.
    return of(TiffTag::read(data_stream->reader(), position));
}
int32_t TiffDataType::call_000_CompareTo(const ObjectRef& obj) {
    // Follows the .NET convention that any object sorts after null.
    if (!obj) return 1;
    auto* other = dynamic_cast<const TiffDataType*>(obj.get());
    if (!other) throw engine::ArgumentException("Object must be of type TiffDataType. (Parameter 'obj')");
    return engine::formats::compare(tag, other->tag);
}
std::shared_ptr<TiffDataType> TiffDataType::call_000_DeepClone() {
    // of() takes its argument by value, so the clone starts from a copy of the whole entry.
    return of(tag);
}
// Writes the entry itself; data that does not fit in it is written by WriteAdditionalData. The
// offset passed here must therefore be the place where that data ends up.
void TiffDataType::call_000_WriteTag(const std::shared_ptr<filemanagement::TiffStreamWriter>& data_stream,
                                     int64_t additional_data_offset) {
    if (!data_stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'dataStream')");
    tag.write(data_stream->writer(), additional_data_offset);
}
int64_t TiffDataType::call_000_WriteAdditionalData(
    const std::shared_ptr<filemanagement::TiffStreamWriter>& data_stream) {
    if (!data_stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'dataStream')");
    return tag.write_additional_data(data_stream->writer());
}
uint32_t TiffDataType::get_Count() {
    // Counts elements, not bytes: three Short values give 3 here but occupy 6 bytes.
    return tag.count;
}
uint16_t TiffDataType::get_Id() {
    return tag.id;
}
enums::TiffTags TiffDataType::get_TagId() {
    // A plain cast of the id, so a tag number the enum does not name still comes through as its
    // number.
    return static_cast<enums::TiffTags>(tag.id);
}
enums::TiffDataTypes TiffDataType::get_TagType() {
    return static_cast<enums::TiffDataTypes>(tag.type);
}
uint32_t TiffDataType::get_AlignedDataSize() {
    return tag.aligned_data_size();
}
uint32_t TiffDataType::get_DataSize() {
    return tag.data_size();
}
bool TiffDataType::get_IsValid() {
    return tag.is_valid();
}

// Decodes by the tag's type: text for Ascii, a byte view for Byte and Undefined, and otherwise an
// array, even when the count is 1.
ObjectRef TiffDataType::get_Value() {
    switch (tag.type) {
        case TiffDataTypes::Ascii: {
            // The loop below strips only trailing NULs: "A\0\0" becomes "A", while a NUL between
            // two strings stays.
            std::string text(tag.data.begin(), tag.data.end());
            while (!text.empty() && text.back() == '\0') text.pop_back();
            return std::make_shared<BoxedString>(std::move(text));
        }
        case TiffDataTypes::Byte:
        case TiffDataTypes::Undefined: {
            // Bytes come back as the bytearray a byte[] result is.
            PyRef bytes = bytes_result(tag.data);
            auto view = std::make_shared<PySequenceView>(bytes);
            // Gives up the reference held by this function, relying on the view having taken its
            // own; doing it before the view exists could free the bytes.
            py_decref(bytes);
            return view;
        }
        case TiffDataTypes::SByte:
            return value_array<std::int8_t>(tag);
        case TiffDataTypes::Short:
            return value_array<std::uint16_t>(tag);
        case TiffDataTypes::SShort:
            return value_array<std::int16_t>(tag);
        case TiffDataTypes::Long:
        // An Ifd value is a 32-bit offset, so it shares the Long decoding.
        case TiffDataTypes::Ifd:
            return value_array<std::uint32_t>(tag);
        case TiffDataTypes::SLong:
            return value_array<std::int32_t>(tag);
        case TiffDataTypes::Float:
            return value_array<float>(tag);
        case TiffDataTypes::Double:
            return value_array<double>(tag);
        case TiffDataTypes::Rational:
            return rational_array<TiffRational, ERational>(tag);
        case TiffDataTypes::SRational:
            return rational_array<TiffSRational, ESRational>(tag);
    }
    // A type outside the list reads as null, whereas set_Value throws for it.
    return nullptr;
}

// The tag's type decides which values are accepted, and the id and type stay as they are. A value
// that does not convert throws with the tag unchanged.
void TiffDataType::set_Value(const ObjectRef& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<std::uint8_t> data;
    std::uint32_t count = 0;
    // Handled ahead of elements(), since text is one value and not a list of numbers.
    if (tag.type == TiffDataTypes::Ascii) {
        auto* text = dynamic_cast<const BoxedString*>(v.get());
        if (!text) throw engine::ArgumentException("An ASCII TIFF tag takes a str.");
        // The helper builds a complete entry for the id, so count and data need no separate update
        // and the method returns.
        tag = engine::formats::tiff_ascii_tag(tag.id, text->value);
        return;
    }
    const std::vector<ObjectRef> items = elements(v);
    // Taken from the items, not the encoded size: [1, 2, 3] in a Short tag gives count 3 and 6
    // bytes of data.
    count = static_cast<std::uint32_t>(items.size());
    switch (tag.type) {
        case TiffDataTypes::Byte:
        case TiffDataTypes::Undefined:
            data = encode_values<std::uint8_t>(items);
            break;
        case TiffDataTypes::SByte:
            data = encode_values<std::int8_t>(items);
            break;
        case TiffDataTypes::Short:
            data = encode_values<std::uint16_t>(items);
            break;
        case TiffDataTypes::SShort:
            data = encode_values<std::int16_t>(items);
            break;
        case TiffDataTypes::Long:
        case TiffDataTypes::Ifd:
            data = encode_values<std::uint32_t>(items);
            break;
        case TiffDataTypes::SLong:
            data = encode_values<std::int32_t>(items);
            break;
        case TiffDataTypes::Float:
            data = encode_values<float>(items);
            break;
        case TiffDataTypes::Double:
            data = encode_values<double>(items);
            break;
        case TiffDataTypes::Rational:
            data = encode_rationals<TiffRational>(items);
            break;
        case TiffDataTypes::SRational:
            data = encode_rationals<TiffSRational>(items);
            break;
        default:
            throw engine::InvalidOperationException("The TIFF tag " + std::to_string(tag.id) + " has no known type.");
    }
    // Stored only after encoding succeeded, and together, because tag_values reads exactly count
    // elements from data.
    tag.count = count;
    tag.data = std::move(data);
}

}  // namespace vemora::interop::api::fileformats::tiff

/*
 * Exposes the engine's TIFF byte reader and writer to callers. A reader works either on a private
 * copy of a byte range or on the stream of a container; a writer always works on a container's
 * stream. Calls that touch the data pass through reader() or writer(), which first ask the
 * container whether it is still usable. Arguments are checked for null and range here, then single
 * values, arrays and rationals are turned into engine values, or back into new objects.
 */
#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_reader_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_writer_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_s_rational_model.hpp"

#include <span>

namespace vemora::interop::api::fileformats::tiff::filemanagement {

using engine::formats::TiffByteReader;
using engine::formats::TiffByteWriter;

namespace {

// Common end of the three byte constructors. Null is tested before the range, so a missing buffer
// is reported as such and not as a bad index.
std::shared_ptr<TiffStreamReader> reader_of(const Bytes& data, std::int32_t start, std::int32_t length) {
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    data.check_range(start, length, "startIndex");
    auto reader = std::make_shared<TiffStreamReader>();
    // A copy: the caller's buffer may change or go once the call returns.
    reader->reader_.emplace(std::vector<std::uint8_t>(data.data + start, data.data + start + length));
    return reader;
}

// Moves the vector into a new array object, so the items are not copied a second time.
template <class T>
std::shared_ptr<Array<T>> array_of(std::vector<T> items) {
    return std::make_shared<Array<T>>(std::move(items));
}

// The model gets its own engine fraction, copied from the value read.
template <class Model, class Value>
std::shared_ptr<Model> rational_model(const Value& value) {
    return std::make_shared<Model>(std::make_shared<Value>(value));
}

template <class Model, class Value>
std::shared_ptr<Array<std::shared_ptr<Model>>> rational_models(const std::vector<Value>& values) {
    std::vector<std::shared_ptr<Model>> out;
    out.reserve(values.size());
    for (const Value& v : values) out.push_back(rational_model<Model>(v));
    return std::make_shared<Array<std::shared_ptr<Model>>>(std::move(out));
}

// Returns the fraction by value, so the result does not depend on the model staying alive or
// unchanged.
template <class Model>
auto rational_arg(const std::shared_ptr<Model>& r) {
    if (!r) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    return *r->object;
}

// The span borrows the array's storage: it is valid only while the array lives and its items are
// not resized.
template <class T>
std::span<const T> items_of(const std::shared_ptr<Array<T>>& data) {
    if (!data) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    return std::span<const T>(data->items);
}

// Collects every fraction before the caller writes any, so a null element throws with nothing
// written.
template <class Model>
auto rational_items(const std::shared_ptr<Array<std::shared_ptr<Model>>>& data) {
    // The element type is what Model::object points to, without reference or const, so one
    // template serves both signs.
    std::vector<std::remove_cvref_t<decltype(*std::declval<Model>().object)>> out;
    for (const auto& r : items_of(data)) out.push_back(rational_arg(r));
    return out;
}

}  // namespace

const TiffByteReader& TiffStreamReaderModel::reader() const {
    // A reader over copied bytes has no container, so there is nothing to be disposed and the
    // check is skipped.
    if (container_) container_->container();  // throws once disposed
    return *reader_;
}

engine::formats::TiffByteWriter& TiffStreamWriterModel::writer() {
    // No null test as in reader(): the constructor sets the container together with writer_.
    container_->container();
    return *writer_;
}

std::shared_ptr<TiffStreamReader> TiffStreamReader::ctor_000_TiffStreamReader(const Bytes& data) {
    // The length of a null buffer is not consulted; 0 is passed and reader_of raises the null
    // error.
    return reader_of(data, 0, data.is_null() ? 0 : data.length);
}
std::shared_ptr<TiffStreamReader> TiffStreamReader::ctor_001_TiffStreamReader(const Bytes& data, int32_t start_index) {
    // The rest of the buffer from the start: index 2 of 10 bytes gives 8. A negative start passes
    // length 0, so the range check judges the index itself, and a start past the end gives a
    // negative length for it to judge.
    return reader_of(data, start_index, data.is_null() || start_index < 0 ? 0 : data.length - start_index);
}
std::shared_ptr<TiffStreamReader> TiffStreamReader::ctor_002_TiffStreamReader(const Bytes& data, int32_t start_index,
                                                                              int32_t data_length) {
    return reader_of(data, start_index, data_length);
}
std::shared_ptr<TiffStreamReader> TiffStreamReader::ctor_003_TiffStreamReader(
    const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& container = container_arg(stream_container, "streamContainer");
    auto reader = std::make_shared<TiffStreamReader>();
    // Unlike the byte constructors this copies nothing: the reader works on the container's own
    // stream.
    reader->reader_.emplace(container.stream_ref());
    // Keeps the container model alive as long as the reader, and lets reader() notice its
    // disposal.
    reader->container_ = stream_container;
    return reader;
}

// Reads straight into the caller's buffer and returns the engine's result.
int64_t TiffStreamReader::call_000_ReadBytes(const Buffer& array, int32_t array_index, int64_t position,
                                             int64_t count) {
    if (array.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'array')");
    // Has to come before the cast to 32 bits below: 4294967297 would be cut to 1 there and pass
    // the range check.
    if (count < 0 || count > INT32_MAX)
        throw engine::ArgumentOutOfRangeException("The count " + std::to_string(count) +
                                                  " is not from 0 to 2147483647. (Parameter 'count')");
    array.check_range(array_index, static_cast<std::int32_t>(count), "arrayIndex");
    return reader().read_bytes(position,
                               std::span<std::uint8_t>(array.data + array_index, static_cast<std::size_t>(count)));
}
ByteArray TiffStreamReader::call_001_ReadBytes(int64_t position, int64_t count) {
    // The count gets no check here; it goes to the engine as it is.
    return reader().read_bytes(position, count);
}

// Defines the single and the array read of one type together, so both use the same T. Name must
// match the declared method names, since it is pasted into them.
#define VEMORA_TIFF_READ(Name, T)                                                                             \
    T TiffStreamReader::call_000_Read##Name(int64_t position) {                                               \
        return reader().read<T>(position);                                                                    \
    }                                                                                                         \
    std::shared_ptr<Array<T>> TiffStreamReader::call_000_Read##Name##Array(int64_t position, int64_t count) { \
        return array_of(reader().read_array<T>(position, count));                                             \
    }
// The names follow TIFF, not C++: ULong and SLong are 32 bits wide, UShort and SShort 16.
VEMORA_TIFF_READ(Double, double)
VEMORA_TIFF_READ(Float, float)
VEMORA_TIFF_READ(SByte, int8_t)
VEMORA_TIFF_READ(SLong, int32_t)
VEMORA_TIFF_READ(SShort, int16_t)
VEMORA_TIFF_READ(ULong, uint32_t)
VEMORA_TIFF_READ(UShort, uint16_t)
#undef VEMORA_TIFF_READ

std::shared_ptr<TiffRational> TiffStreamReader::call_000_ReadRational(int64_t position) {
    // The engine reads the fraction as one value; it is then wrapped so that the caller gets an
    // object.
    return rational_model<TiffRational>(reader().read<engine::formats::TiffRational>(position));
}
std::shared_ptr<TiffSRational> TiffStreamReader::call_000_ReadSRational(int64_t position) {
    return rational_model<TiffSRational>(reader().read<engine::formats::TiffSRational>(position));
}
std::shared_ptr<Array<std::shared_ptr<TiffRational>>> TiffStreamReader::call_000_ReadRationalArray(int64_t position,
                                                                                                   int64_t count) {
    return rational_models<TiffRational>(reader().read_array<engine::formats::TiffRational>(position, count));
}
std::shared_ptr<Array<std::shared_ptr<TiffSRational>>> TiffStreamReader::call_000_ReadSRationalArray(int64_t position,
                                                                                                     int64_t count) {
    return rational_models<TiffSRational>(reader().read_array<engine::formats::TiffSRational>(position, count));
}

std::shared_ptr<StreamContainer> TiffStreamReader::call_000_ToStreamContainer(int64_t start_position) {
    // The new container covers the data from start_position on, so its beginning corresponds to
    // that position in this reader.
    return StreamContainerModel::of(std::make_shared<engine::StreamContainer>(reader().slice(start_position), true));
}
int64_t TiffStreamReader::get_Length() {
    return reader().length();
}
bool TiffStreamReader::get_ThrowExceptions() {
    // Goes to reader_ directly, past the container check, so the flag can still be read and set
    // after the container was disposed.
    return reader_->throw_exceptions;
}
void TiffStreamReader::set_ThrowExceptions(bool v) {
    reader_->throw_exceptions = v;
}

std::shared_ptr<TiffStreamWriter> TiffStreamWriter::ctor_000_TiffStreamWriter(
    const std::shared_ptr<StreamContainer>& writer) {
    engine::StreamContainer& container = container_arg(writer, "writer");
    // Tested at construction, so a read-only stream is refused here and not at the first write.
    if (!container.stream().can_write())
        throw engine::ArgumentException("The stream container cannot be written. (Parameter 'writer')");
    auto model = std::make_shared<TiffStreamWriter>();
    // The writer shares the container's stream, and the container model is kept below for the
    // disposal check in writer().
    model->writer_.emplace(container.stream_ref());
    model->container_ = writer;
    return model;
}

void TiffStreamWriter::call_000_Write(const Bytes& data, int32_t offset, int32_t data_length) {
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    // The range is checked before the span is formed, because the span itself checks nothing.
    data.check_range(offset, data_length, "offset");
    writer().write(std::span<const std::uint8_t>(data.data + offset, static_cast<std::size_t>(data_length)));
}
void TiffStreamWriter::call_001_Write(const Bytes& data) {
    // Passes length 0 for a null buffer and leaves the error to the other overload, so both report
    // null alike.
    call_000_Write(data, 0, data.is_null() ? 0 : data.length);
}

// Takes the overload of write from the type of data, so T alone fixes how many bytes go out.
#define VEMORA_TIFF_WRITE(Name, T)                        \
    void TiffStreamWriter::call_000_Write##Name(T data) { \
        writer().write(data);                             \
    }
// A null array is refused by items_of. The items are written from the array's storage without a
// copy.
#define VEMORA_TIFF_WRITE_ARRAY(Name, T)                                                        \
    void TiffStreamWriter::call_000_Write##Name##Array(const std::shared_ptr<Array<T>>& data) { \
        writer().write_array<T>(items_of(data));                                                \
    }
// Slong here and SLong in the array list differ on purpose of matching: each must be spelled as
// its method is declared.
VEMORA_TIFF_WRITE(Double, double)
VEMORA_TIFF_WRITE(Float, float)
VEMORA_TIFF_WRITE(SByte, int8_t)
VEMORA_TIFF_WRITE(SShort, int16_t)
VEMORA_TIFF_WRITE(Slong, int32_t)
VEMORA_TIFF_WRITE(UByte, uint8_t)
VEMORA_TIFF_WRITE(ULong, uint32_t)
VEMORA_TIFF_WRITE(UShort, uint16_t)
VEMORA_TIFF_WRITE_ARRAY(Double, double)
VEMORA_TIFF_WRITE_ARRAY(Float, float)
VEMORA_TIFF_WRITE_ARRAY(SByte, int8_t)
VEMORA_TIFF_WRITE_ARRAY(SLong, int32_t)
VEMORA_TIFF_WRITE_ARRAY(SShort, int16_t)
VEMORA_TIFF_WRITE_ARRAY(ULong, uint32_t)
VEMORA_TIFF_WRITE_ARRAY(UShort, uint16_t)
#undef VEMORA_TIFF_WRITE
#undef VEMORA_TIFF_WRITE_ARRAY

void TiffStreamWriter::call_000_WriteRational(const std::shared_ptr<TiffRational>& data) {
    // rational_arg refuses null and yields the engine fraction, whose type selects the signed or
    // unsigned write.
    writer().write(rational_arg(data));
}
void TiffStreamWriter::call_000_WriteSRational(const std::shared_ptr<TiffSRational>& data) {
    writer().write(rational_arg(data));
}
void TiffStreamWriter::call_000_WriteRationalArray(const std::shared_ptr<Array<std::shared_ptr<TiffRational>>>& data) {
    // A named vector, because the engine objects are scattered over the models and write_array
    // needs them side by side.
    auto values = rational_items(data);
    writer().write_array<engine::formats::TiffRational>(values);
}
void TiffStreamWriter::call_000_WriteSRationalArray(
    const std::shared_ptr<Array<std::shared_ptr<TiffSRational>>>& data) {
    auto values = rational_items(data);
    writer().write_array<engine::formats::TiffSRational>(values);
}

ObjectRef TiffStreamWriter::get_SyncRoot() {
    // Asks the container, so code locking on the writer and code locking on its container use the
    // same object.
    return container_->get_SyncRoot();
}
int64_t TiffStreamWriter::get_Position() {
    // Goes through writer(), so even asking for the position throws once the container is
    // disposed.
    return writer().position();
}
void TiffStreamWriter::set_Position(int64_t v) {
    writer().set_position(v);
}

}  // namespace vemora::interop::api::fileformats::tiff::filemanagement

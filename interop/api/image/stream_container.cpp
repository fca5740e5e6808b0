/*
 * Forwards the stream operations of a model to the engine container it holds. Calls go through
 * container(), which tests for disposal each time, and only then are the arguments turned into
 * engine spans, streams or paths by helpers that throw on null. Models come either from the
 * constructors, which make a new engine container, or from of(), which wraps an existing one.
 * Several models may share one engine container, so disposing one of them ends the others too.
 */
#include "gen/interop/image/file_stream_container_model.hpp"
#include "gen/interop/image/split_stream_container_model.hpp"
#include "gen/interop/image/stream_container_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

namespace {

// Only a null buffer is refused; one that is merely empty gives a span of length 0. The span
// borrows the caller's memory and must not outlive the call.
std::span<std::uint8_t> span_of(const Buffer& buffer, const char* name) {
    if (buffer.is_null())
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return {buffer.data, static_cast<std::size_t>(buffer.length)};
}

// The read-only twin of the overload above, for data the engine takes in.
std::span<const std::uint8_t> span_of(const Bytes& bytes, const char* name) {
    if (bytes.is_null())
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return {bytes.data, static_cast<std::size_t>(bytes.length)};
}

// The parameter name in the message is fixed, so this helper suits only the Save overloads that
// take a stream.
engine::Stream& stream_of(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'destination_stream')");
    return *stream;
}

// Likewise tied to the Save overloads that take a file path.
const std::string& path_of(const String& path) {
    if (!path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'file_path')");
    return *path;
}

std::shared_ptr<StreamContainer> make(const StreamRef& stream, bool dispose_stream) {
    auto model = std::make_shared<StreamContainer>();
    model->object = std::make_shared<engine::StreamContainer>(stream, dispose_stream);
    return model;
}

}  // namespace

// Each call makes a new model, so two calls with one container give two distinct models sharing
// it.
std::shared_ptr<StreamContainer> StreamContainerModel::of(std::shared_ptr<Engine> container) {
    if (!container) return nullptr;
    // The model of the container's own class, so that casts see it.
    std::shared_ptr<StreamContainer> model;
    // The derived classes must be tested before the plain fallback, since a file or split
    // container is also a StreamContainer. SplitStreamContainerModel::split() relies on this
    // choice for its unchecked cast.
    if (dynamic_cast<engine::FileStreamContainer*>(container.get()))
        model = std::make_shared<FileStreamContainer>();
    else if (dynamic_cast<engine::SplitStreamContainer*>(container.get()))
        model = std::make_shared<SplitStreamContainer>();
    else
        model = std::make_shared<StreamContainer>();
    model->object = std::move(container);
    return model;
}

// True if the model itself was disposed, if it was never given a container, or if the engine
// container was disposed through another holder. The null test has to come before the last one,
// which dereferences object.
bool StreamContainerModel::disposed() const {
    return DisposableObjectModel::disposed() || !object || object->disposed();
}

// The gate for the members below. The message names the run-time type, so a split or file
// container reports its own class.
StreamContainerModel::Engine& StreamContainerModel::container() const {
    if (disposed())
        throw engine::ObjectDisposedException(std::string("Cannot access a disposed object. Object name: '") +
                                              type().full_name() + "'.");
    return *object;
}

// Disposes the engine container but keeps the pointer, so other models of the same container see
// it as disposed. A model without a container has nothing to release.
void StreamContainerModel::release() {
    if (object) object->dispose();
}

// Goes through the argument's own container(), so a disposed argument throws as well as a null
// one; the name is used only for null.
engine::StreamContainer& container_arg(const std::shared_ptr<StreamContainer>& container, const char* name) {
    if (!container)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return container->container();
}

std::shared_ptr<StreamContainer> StreamContainer::ctor_000_StreamContainer(const StreamRef& stream) {
    // A container given only a stream borrows it: the caller's stream stays
    // open when the container is disposed.
    return make(stream, false);
}

std::shared_ptr<StreamContainer> StreamContainer::ctor_001_StreamContainer(const StreamRef& stream,
                                                                           bool dispose_stream) {
    return make(stream, dispose_stream);
}

void StreamContainer::call_000_Write(const Bytes& bytes) {
    // The object expression is evaluated before the arguments, so a disposed container is reported
    // ahead of null bytes. The other one-line forwards follow the same order.
    container().write(span_of(bytes, "bytes"));
}

void StreamContainer::call_001_Write(const Bytes& buffer, int32_t offset, int32_t count) {
    // Fetched first, so that disposal is reported before a bad range.
    auto& c = container();
    // Must come before subspan, which does no checking of its own: a negative offset would become
    // a huge size_t in the cast.
    buffer.check_range(offset, count);
    // With offset 4 and count 3 on a 10-byte buffer, the engine gets bytes 4 to 6.
    c.write(span_of(buffer, "buffer").subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

int32_t StreamContainer::call_000_Read(const Buffer& bytes) {
    return static_cast<int32_t>(container().read(span_of(bytes, "bytes")));
}

int32_t StreamContainer::call_001_Read(const Buffer& buffer, int32_t offset, int32_t count) {
    auto& c = container();
    buffer.check_range(offset, count);
    // The engine fills only the chosen part of the caller's buffer, starting at offset, and the
    // result is the count it returns.
    return static_cast<int32_t>(
        c.read(span_of(buffer, "buffer").subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count))));
}

ByteArray StreamContainer::call_000_ToBytes() {
    return container().to_bytes();
}

ByteArray StreamContainer::call_001_ToBytes(int64_t position, int64_t bytes_count) {
    return container().to_bytes(position, bytes_count);
}

// The six Save overloads differ only in target and in how much they specify; a buffer size or
// length not given here is left to the engine's own overloads or defaults.
void StreamContainer::call_000_Save(const StreamRef& destination_stream) {
    container().save(stream_of(destination_stream));
}

void StreamContainer::call_001_Save(const StreamRef& destination_stream, int32_t buffer_size) {
    container().save(stream_of(destination_stream), buffer_size);
}

void StreamContainer::call_002_Save(const StreamRef& destination_stream, int32_t buffer_size, int64_t length) {
    container().save(stream_of(destination_stream), buffer_size, length);
}

void StreamContainer::call_003_Save(const String& file_path) {
    container().save(path_of(file_path));
}

void StreamContainer::call_004_Save(const String& file_path, int32_t buffer_size) {
    container().save(path_of(file_path), buffer_size);
}

void StreamContainer::call_005_Save(const String& file_path, int32_t buffer_size, int64_t length) {
    container().save(path_of(file_path), buffer_size, length);
}

void StreamContainer::call_000_WriteTo(const std::shared_ptr<StreamContainer>& stream_container) {
    // Both ends are checked, this container first and then the target, before any data moves.
    container().write_to(container_arg(stream_container, "stream_container"));
}

void StreamContainer::call_001_WriteTo(const std::shared_ptr<StreamContainer>& stream_container, int64_t length) {
    container().write_to(container_arg(stream_container, "stream_container"), length);
}

void StreamContainer::call_000_Flush() {
    container().flush();
}

void StreamContainer::call_000_WriteByte(uint8_t value) {
    container().write_byte(value);
}

int32_t StreamContainer::call_000_ReadByte() {
    return container().read_byte();
}

int64_t StreamContainer::call_000_Seek(int64_t offset, SeekOrigin origin) {
    // The origin is converted by number, so both enums must give the same value to the same
    // origin.
    return container().seek(offset, static_cast<engine::SeekOrigin>(origin));
}

void StreamContainer::call_000_SeekBegin() {
    container().seek_begin();
}

ObjectRef StreamContainer::get_SyncRoot() {
    // Access to a container is serialised on the container itself.
    container();
    return shared_from_this();
}

int64_t StreamContainer::get_Position() {
    return container().position();
}

void StreamContainer::set_Position(int64_t v) {
    container().set_position(v);
}

StreamRef StreamContainer::get_Stream() {
    return container().stream_ref();
}

bool StreamContainer::get_IsStreamDisposedOnClose() {
    return container().is_stream_disposed_on_close();
}

int64_t StreamContainer::get_Length() {
    return container().length();
}

void StreamContainer::set_Length(int64_t v) {
    container().set_length(v);
}

bool StreamContainer::get_CanRead() {
    return container().can_read();
}

bool StreamContainer::get_CanSeek() {
    return container().can_seek();
}

bool StreamContainer::get_CanWrite() {
    return container().can_write();
}

}  // namespace vemora::interop::api

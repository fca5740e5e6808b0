// Streams: Python files as engine streams, stream objects, and the members
// of "Vemora.Drelon.Interop.SiApiStream".
#include "vemora/interop/streams.hpp"

#include "vemora/interop/collections.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"
#include "vemora/interop/model.hpp"

#include <algorithm>
#include <climits>

namespace vemora::interop {

using engine::IOException;
using engine::NotSupportedException;
using engine::ObjectDisposedException;

const TypeInfo kStreamType("System.IO.Stream", TypeInfo::Kind::Class, &kObjectType, {&kIDisposableType});
const TypeInfo kMemoryStreamType("System.IO.MemoryStream", TypeInfo::Kind::Class, &kStreamType);
const TypeInfo kFileStreamType("System.IO.FileStream", TypeInfo::Kind::Class, &kStreamType);

// --------------------------------------------------------------- PyStream

namespace {

// F is the C signature of the callback behind the entry, stated afresh at each call. An entry is
// just an int to the compiler, so nothing ties the two together: if a callback's parameters
// change, its F here has to change too.
template <class F>
F raw(int entry) {
    return static_entry<F>(tables::RawIo, entry);
}

// A negative answer stands for a Python error and is rethrown; 1 is yes, and other values count as
// no. Nothing is cached, so each can_ query calls into Python again.
bool capability(PyRef file, int entry) {
    std::int32_t r = raw<std::int32_t (*)(PyRef)>(entry)(file);
    if (r < 0) throw_python_error();
    return r == 1;
}

}  // namespace

bool PyStream::can_read() const {
    return capability(file_.get(), tables::RawReadable);
}
bool PyStream::can_write() const {
    return capability(file_.get(), tables::RawWritable);
}
bool PyStream::can_seek() const {
    return capability(file_.get(), tables::RawSeekable);
}

// One call makes one raw read, so fewer than n bytes may come back, and a caller that needs them
// all has to loop.
std::size_t PyStream::read(void* dst, std::size_t n) {
    // The callback counts in 32 bits, so a larger n is cut to INT32_MAX and does not wrap to a
    // negative count.
    auto want = static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
    std::int32_t r = raw<std::int32_t (*)(PyRef, void*, std::int32_t)>(tables::RawRead)(file_.get(), dst, want);
    if (r < 0) throw_python_error();
    if (r > want) throw IOException("The Python stream read more bytes than it was asked for.");
    return static_cast<std::size_t>(r);
}

void PyStream::write(const void* src, std::size_t n) {
    auto write_raw = raw<std::int32_t (*)(PyRef, const void*, std::int32_t)>(tables::RawWrite);
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    std::size_t done = 0;
    // The test stands at the end, so a write of zero bytes still reaches Python once; its answer
    // of 0 is accepted because chunk is 0 too. Partial writes are carried on from done: for n = 10
    // and a first answer of 4, the second call gets bytes + 4 and a chunk of 6.
    do {
        auto chunk = static_cast<std::int32_t>(std::min<std::size_t>(n - done, INT32_MAX));
        std::int32_t r = write_raw(file_.get(), bytes + done, chunk);
        if (r < 0) throw_python_error();
        // A stream that takes nothing would make this loop forever.
        if (r == 0 && chunk > 0) throw IOException("The Python stream took none of the bytes written to it.");
        done += static_cast<std::size_t>(r);
    } while (done < n);
}

std::int64_t PyStream::seek(std::int64_t offset, engine::SeekOrigin origin) {
    std::int64_t r = raw<std::int64_t (*)(PyRef, std::int64_t, std::int32_t)>(tables::RawSeek)(
        file_.get(), offset, static_cast<std::int32_t>(origin));
    if (r < 0) throw_python_error();
    return r;
}

std::int64_t PyStream::position() const {
    std::int64_t r = raw<std::int64_t (*)(PyRef)>(tables::RawTell)(file_.get());
    if (r < 0) throw_python_error();
    return r;
}

std::int64_t PyStream::length() const {
    std::int64_t r = raw<std::int64_t (*)(PyRef)>(tables::RawLength)(file_.get());
    // These two statuses are picked out before the general test for negative answers, so that each
    // becomes its own .NET exception and not a Python error.
    if (r == callback_status::NotSeekable) throw NotSupportedException("Stream does not support seeking.");
    if (r == callback_status::Closed) throw ObjectDisposedException("Cannot access a closed file.");
    if (r < 0) throw_python_error();
    return r;
}

void PyStream::set_length(std::int64_t length) {
    if (raw<std::int32_t (*)(PyRef, std::int64_t)>(tables::RawTruncate)(file_.get(), length) < 0) throw_python_error();
}

void PyStream::flush() {
    if (raw<std::int32_t (*)(PyRef)>(tables::RawFlush)(file_.get()) < 0) throw_python_error();
}

int PyStream::read_byte() {
    std::int32_t r = raw<std::int32_t (*)(PyRef)>(tables::RawReadByte)(file_.get());
    // Only AnswerFailed is an error here. Every other value, negative ones included, goes back to
    // the caller, unlike in write_byte(), where each negative answer is an error.
    if (r == callback_status::AnswerFailed) throw_python_error();
    return r;
}

void PyStream::write_byte(std::int32_t byte) {
    std::int32_t r = raw<std::int32_t (*)(PyRef, std::int32_t)>(tables::RawWriteByte)(file_.get(), byte);
    if (r < 0) throw_python_error();
    if (r != 1) throw IOException("The Python stream took none of the byte written to it.");
}

void PyStream::close() {
    raw<void (*)(PyRef)>(tables::RawClose)(file_.get());
}

// ----------------------------------------------------------- StreamObject

const TypeInfo& StreamObject::type() const {
    // The type follows the engine stream held at the moment. After close() stream_ is null, both
    // casts give null, and the object reports plain kStreamType even if it used to wrap a memory
    // or file stream.
    if (dynamic_cast<const engine::MemoryStream*>(stream_.get())) return kMemoryStreamType;
    if (dynamic_cast<const engine::FileStream*>(stream_.get())) return kFileStreamType;
    return kStreamType;
}

void StreamObject::close() {
    // stream_ is emptied before the engine stream is closed, so this object has let go of it even
    // when s->close() throws, and a second call finds null and does nothing. Other holders of the
    // same StreamRef keep their pointer, now to a closed stream.
    StreamRef s = std::move(stream_);
    stream_.reset();
    if (s) s->close();
}

const StreamRef& StreamObject::ref() const {
    // stream() also comes through here, so using a closed object ends in this exception and not in
    // a null dereference.
    if (!stream_) throw ObjectDisposedException("Cannot access a closed Stream.");
    return stream_;
}

engine::Stream& StreamObject::stream() const {
    return *ref();
}

StreamRef stream_arg(const VariantArg* arg) {
    // A missing argument and a handle argument with a null value both mean a null stream. Whether
    // null is allowed is left to the caller.
    if (!arg || (arg->tag == variant_tags::ColHandle && !arg->value)) return nullptr;
    if (arg->tag == variant_tags::ColHandle) {
        const ObjectRef& object = handle_target(arg->value);
        auto* stream = dynamic_cast<const StreamObject*>(object.get());
        if (!stream) invalid_cast(kStreamType, *object);
        // ref() throws for a closed StreamObject, so one cannot be passed on as an argument. The
        // result shares ownership with the object behind the handle.
        return stream->ref();
    }
    if (arg->tag == variant_tags::ColPyObject) return std::make_shared<PyStream>(arg->value);
    throw engine::ArgumentException("A stream argument of kind " + std::to_string(arg->tag) + " is no stream.");
}

void stream_result(const StreamRef& stream, PyCollectionArg* out) {
    *out = PyCollectionArg{result_kinds::Declared, nullptr, 0};
    if (!stream) return;
    if (auto* python = dynamic_cast<const PyStream*>(stream.get())) {
        // The module takes its own reference to the object it gets back.
        *out = PyCollectionArg{result_kinds::PythonObject, python->object(), 0};
        return;
    }
    auto object = std::make_shared<StreamObject>(stream);
    // The identity has to be read before the move into make_handle() below, which gives object
    // away.
    out->type_identity = object->type().identity();
    out->kind = result_kinds::RunTimeTyped;
    out->value = make_handle(std::move(object));
}

// ------------------------------------------------------ SiApiStream members

namespace {

StreamObject& stream_object(void* handle) {
    return object_of<StreamObject>(handle, kStreamType);
}

engine::Stream& open_stream(void* handle) {
    return stream_object(handle).stream();
}

bool can(void* handle, bool (engine::Stream::*test)() const) {
    auto& object = stream_object(handle);
    // A closed stream answers false instead of throwing: closed() is tested first, and && then
    // keeps stream() from being called.
    return !object.closed() && (object.stream().*test)();
}

bool CanRead(void* h) {
    return guarded<bool>(false, [&] { return can(h, &engine::Stream::can_read); });
}
bool CanSeek(void* h) {
    return guarded<bool>(false, [&] { return can(h, &engine::Stream::can_seek); });
}
bool CanWrite(void* h) {
    return guarded<bool>(false, [&] { return can(h, &engine::Stream::can_write); });
}

std::int64_t Length(void* h) {
    // Unlike the Can members, this throws for a closed stream, because open_stream() goes through
    // ref(). Position, Flush, Read, Seek, SetLength and Write do the same.
    return guarded<std::int64_t>(-1, [&] { return open_stream(h).length(); });
}
std::int64_t Position(void* h) {
    return guarded<std::int64_t>(-1, [&] { return open_stream(h).position(); });
}
void Close(void* h) {
    // Takes stream_object() and not open_stream(), which would throw on the second Close of the
    // same handle.
    guarded_void([&] { stream_object(h).close(); });
}
void Flush(void* h) {
    guarded_void([&] { open_stream(h).flush(); });
}

std::int32_t Read(void* h, std::uint8_t* destination, std::int32_t count) {
    return guarded<std::int32_t>(0, [&] {
        // Tested before the cast to std::size_t below, where -1 would become a huge count.
        if (count < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required. (Parameter 'count')");
        engine::Stream& s = open_stream(h);
        if (!s.can_read()) throw NotSupportedException("Stream does not support reading.");
        return static_cast<std::int32_t>(s.read(destination, static_cast<std::size_t>(count)));
    });
}

std::int64_t Seek(void* h, std::int64_t offset, std::int32_t origin) {
    return guarded<std::int64_t>(-1, [&] {
        // Only 0, 1 and 2 may reach the cast to SeekOrigin, which itself checks nothing.
        if (origin < 0 || origin > 2) throw engine::ArgumentException("Invalid seek origin. (Parameter 'origin')");
        engine::Stream& s = open_stream(h);
        if (!s.can_seek()) throw NotSupportedException("Stream does not support seeking.");
        return s.seek(offset, static_cast<engine::SeekOrigin>(origin));
    });
}

std::int64_t SetLength(void* h, std::int32_t at_position, std::int64_t length) {
    return guarded<std::int64_t>(-1, [&] {
        engine::Stream& s = open_stream(h);
        if (!s.can_seek() || !s.can_write())
            throw NotSupportedException("Stream does not support seeking and writing.");
        // With at_position nonzero the length argument is ignored and the current position becomes
        // the size: position 10 and length 99 give 10. The test for a negative size covers both
        // sources.
        std::int64_t size = at_position ? s.position() : length;
        if (size < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required. (Parameter 'value')");
        s.set_length(size);
        return s.length();
    });
}

void Write(void* h, const std::uint8_t* source, std::int32_t count) {
    guarded_void([&] {
        if (count < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required. (Parameter 'count')");
        engine::Stream& s = open_stream(h);
        if (!s.can_write()) throw NotSupportedException("Stream does not support writing.");
        s.write(source, static_cast<std::size_t>(count));
    });
}

std::int32_t IsAssignable(void* h) {
    return guarded<std::int32_t>(0, [&] { return builtins::is_assignable(kStreamType, h); });
}
std::int32_t TypeOf(void** out) {
    return guarded<std::int32_t>(0, [&] { return builtins::type_of(kStreamType, out); });
}
std::int32_t CastTo(const VariantArg* s, void** out) {
    return guarded<std::int32_t>(-1, [&] { return builtins::cast_to(kStreamType, s, out); });
}
std::int32_t ReInterpretObj(void* h, void** out) {
    return guarded<std::int32_t>(0, [&] { return builtins::reinterpret(kStreamType, h, out); });
}
std::int32_t CastAs(const VariantArg* s, void** out) {
    return guarded<std::int32_t>(-1, [&] { return builtins::cast_as(kStreamType, s, out); });
}

const MemberExport kStreamMembers[] = {
    {"CanRead", export_fn(&CanRead)},
    {"CanSeek", export_fn(&CanSeek)},
    {"CanWrite", export_fn(&CanWrite)},
    {"Length", export_fn(&Length)},
    {"Position", export_fn(&Position)},
    {"Close", export_fn(&Close)},
    {"Flush", export_fn(&Flush)},
    {"Read", export_fn(&Read)},
    {"Seek", export_fn(&Seek)},
    {"SetLength", export_fn(&SetLength)},
    {"Write", export_fn(&Write)},
    {"btp_IsAssignable", export_fn(&IsAssignable)},
    {"btp_TypeOf", export_fn(&TypeOf)},
    {"btp_CastTo", export_fn(&CastTo)},
    {"btp_ReInterpretObj", export_fn(&ReInterpretObj)},
    {"btp_CastAs", export_fn(&CastAs)},
};
const TypeExport kStreamExport{"Vemora.Drelon.Interop.SiApiStream", kStreamMembers, std::size(kStreamMembers)};
// Registers during static initialization. Objects in one source file are initialized in the order
// of their declarations, so this has to stay below kStreamExport and its table.
const TypeExportRegistrar kStreamRegistrar(kStreamExport);

}  // namespace

}  // namespace vemora::interop

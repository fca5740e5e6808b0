// .NET streams as interop objects: a stream object over an engine stream
// (memory, file, or a Python binary file driven through the raw-I/O
// callbacks), and the stream arguments and results of generated members.
#pragma once

#include "vemora/engine/stream.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/python.hpp"
#include "vemora/interop/records.hpp"

#include <memory>

namespace vemora::interop {

using StreamRef = std::shared_ptr<engine::Stream>;

extern const TypeInfo kStreamType;        // System.IO.Stream
extern const TypeInfo kMemoryStreamType;  // System.IO.MemoryStream
extern const TypeInfo kFileStreamType;    // System.IO.FileStream

// A Python binary file object as an engine stream: every operation is one
// raw-I/O callback. The stream keeps its own reference to the object for
// as long as it lives. It is usable only on the thread that is inside a
// call from Python.
class PyStream final : public engine::Stream {
public:
    explicit PyStream(PyRef file) : file_(file) {}
    PyRef object() const { return file_.get(); }
    bool can_read() const override;
    bool can_write() const override;
    bool can_seek() const override;
    std::size_t read(void* dst, std::size_t n) override;
    void write(const void* src, std::size_t n) override;
    std::int64_t seek(std::int64_t offset, engine::SeekOrigin origin) override;
    std::int64_t position() const override;
    std::int64_t length() const override;
    void set_length(std::int64_t length) override;
    void flush() override;
    // One byte through the single-byte entries: the byte, or -1 at the
    // end; of the value written only the low 8 bits count.
    int read_byte();
    void write_byte(std::int32_t byte);
    // Calls the object's close(); a failure there is reported as
    // unraisable by the module and does not throw.
    void close() override;
    const void* identity() const override { return file_.get(); }

private:
    PyKeep file_;
};

// The interop object of a .NET stream. Closing it (Close or Dispose)
// closes a file and the Python object behind it; later use throws
// ObjectDisposedException.
class StreamObject final : public Object {
public:
    explicit StreamObject(StreamRef stream) : stream_(std::move(stream)) {}
    Custody custody() const override { return Custody::Own; }
    const TypeInfo& type() const override;
    void dispose() override { close(); }
    void close();
    bool closed() const { return !stream_; }
    // The open stream (ObjectDisposedException once closed).
    engine::Stream& stream() const;
    const StreamRef& ref() const;

private:
    StreamRef stream_;
};

// A stream argument: null for None; tag 0 the handle of a stream object;
// tag 2 a Python binary file object, wrapped for as long as the engine
// keeps the stream.
StreamRef stream_arg(const VariantArg* arg);
// A stream result: a stream over a Python object goes back as that object
// (kind 2); any other as a new handle of a stream object, typed at run time.
void stream_result(const StreamRef& stream, PyCollectionArg* out);

}  // namespace vemora::interop

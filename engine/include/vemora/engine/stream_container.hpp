// Stream containers: one stream (owned or borrowed) with whole-content
// copies, a file container that may remove its file, and a chain of
// streams read and written as one.
#pragma once

#include "vemora/engine/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine {

class StreamContainer {
public:
    // The chunk of the container's copies when the caller names none.
    static constexpr std::int32_t kReadWriteBytesCount = 64 * 1024;

    // A container over `stream`; with `dispose_stream` its disposal
    // closes the stream, else the stream is only let go.
    StreamContainer(std::shared_ptr<Stream> stream, bool dispose_stream);
    virtual ~StreamContainer();
    StreamContainer(const StreamContainer&) = delete;
    StreamContainer& operator=(const StreamContainer&) = delete;

    // Lets the stream go (closing it when owned); idempotent. Every other
    // member then throws ObjectDisposedException.
    void dispose();
    bool disposed() const { return !stream_; }

    Stream& stream() const;
    const std::shared_ptr<Stream>& stream_ref() const;
    bool is_stream_disposed_on_close() const;

    bool can_read() const;
    bool can_write() const;
    bool can_seek() const;
    std::int64_t position() const;
    void set_position(std::int64_t position);
    std::int64_t length() const;
    void set_length(std::int64_t length);

    // Reads until `dst` is full or the stream ends; the count read.
    std::size_t read(std::span<std::uint8_t> dst);
    // The next byte, or -1 at the end.
    int read_byte();
    void write(std::span<const std::uint8_t> src);
    void write_byte(std::uint8_t value);
    std::int64_t seek(std::int64_t offset, SeekOrigin origin);
    void seek_begin();
    void flush();

    // The content from the start, or `count` bytes from `position`; the
    // position is kept. A range past the end or longer than 2**31-1 bytes
    // (the longest byte array) throws.
    std::vector<std::uint8_t> to_bytes();
    std::vector<std::uint8_t> to_bytes(std::int64_t position, std::int64_t count);

    // Copies the content from the start (its first `length` bytes) to the
    // destination's current position, `buffer_size` bytes at a time; the
    // position is kept.
    void save(Stream& destination, std::int32_t buffer_size = kReadWriteBytesCount,
              std::optional<std::int64_t> length = {});
    // The same into a file, which is replaced only once the copy is whole.
    void save(const std::string& path, std::int32_t buffer_size = kReadWriteBytesCount,
              std::optional<std::int64_t> length = {});
    void write_to(StreamContainer& destination, std::optional<std::int64_t> length = {});

protected:
    // Called once by the first dispose(), after the stream is let go.
    virtual void release() {}

private:
    std::int64_t checked_length(std::optional<std::int64_t> length) const;

    std::shared_ptr<Stream> stream_;
    bool dispose_stream_;
};

// A container over a file it created or opened. A temporary container
// removes its file when disposed (or destroyed).
class FileStreamContainer final : public StreamContainer {
public:
    // A new or emptied file at `path`, read and written; without a path, a
    // new file of a unique name in the folder for temporary files.
    static std::shared_ptr<FileStreamContainer> create(const std::optional<std::string>& path, bool is_temporal);
    // An existing file, read and written (read only when it may not be
    // written).
    static std::shared_ptr<FileStreamContainer> open(const std::string& path);

    const std::string& file_path() const;
    bool is_created() const;
    bool is_temporal() const;
    void set_is_temporal(bool temporal);

private:
    FileStreamContainer(std::shared_ptr<FileStream> file, bool created);

    std::shared_ptr<FileStream> file_;
    bool created_;
};

// A container over a chain of streams and containers; each part's
// disposal follows the flag it was added with.
class SplitStreamContainer final : public StreamContainer {
public:
    SplitStreamContainer(std::shared_ptr<Stream> first, bool dispose_stream);
    SplitStreamContainer(std::shared_ptr<StreamContainer> first, bool dispose_stream);

    // Inserts a container's stream before the part at `index` (0 to the
    // part count).
    void insert(std::int32_t index, std::shared_ptr<StreamContainer> part, bool dispose_stream);
    std::size_t part_count() const;

protected:
    void release() override;

private:
    struct Part {
        std::shared_ptr<Stream> stream;              // a stream given as such
        std::shared_ptr<StreamContainer> container;  // or a container
        bool dispose;
    };
    SplitStream& chain() const;

    std::shared_ptr<SplitStream> chain_;
    std::vector<Part> parts_;
};

// Where the bytes of an image come from or go to: each source hands out
// one container, made on first use.
class Source {
public:
    virtual ~Source();
    std::shared_ptr<StreamContainer> stream_container();

protected:
    virtual std::shared_ptr<StreamContainer> make_container() = 0;

private:
    std::shared_ptr<StreamContainer> container_;
};

// A stream; with `dispose_stream` the container closes it when disposed.
class StreamSource final : public Source {
public:
    StreamSource(std::shared_ptr<Stream> stream, bool dispose_stream);
    const std::shared_ptr<Stream>& stream() const { return stream_; }
    bool dispose_stream() const { return dispose_stream_; }

protected:
    std::shared_ptr<StreamContainer> make_container() override;

private:
    std::shared_ptr<Stream> stream_;
    bool dispose_stream_;
};

// A file created (emptied) when its container is first asked for; a
// temporary one is removed when that container is disposed.
class FileCreateSource final : public Source {
public:
    FileCreateSource(std::string path, bool is_temporal);
    const std::string& file_path() const { return path_; }
    bool is_temporal() const { return temporal_; }

protected:
    std::shared_ptr<StreamContainer> make_container() override;

private:
    std::string path_;
    bool temporal_;
};

// An existing file, opened when its container is first asked for.
class FileOpenSource final : public Source {
public:
    explicit FileOpenSource(std::string path);
    const std::string& file_path() const { return path_; }

protected:
    std::shared_ptr<StreamContainer> make_container() override;

private:
    std::string path_;
};

}  // namespace vemora::engine

// Byte streams the engine reads from and writes to.
//
// Documents keep their source stream open for lazy pixel decoding, so a
// stream may be read long after it was handed over. Streams backed by a
// caller's object (a foreign stream) can only be used from the calling
// thread; file and memory streams also serve positioned reads from any
// thread, which parallel decoders use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine {

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

class Stream {
public:
    virtual ~Stream();

    virtual bool can_read() const = 0;
    virtual bool can_write() const = 0;
    virtual bool can_seek() const = 0;

    // Reads up to n bytes; returns the count read, 0 only at the end.
    virtual std::size_t read(void* dst, std::size_t n) = 0;
    virtual void write(const void* src, std::size_t n) = 0;
    virtual std::int64_t seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t length() const = 0;
    virtual void set_length(std::int64_t length) = 0;
    virtual void flush() = 0;
    // Releases what the stream holds (a file, a caller's object); later
    // use throws. Streams holding nothing keep working.
    virtual void close() {}
    // What the stream reads and writes: streams of one identity are one
    // stream (two streams over one caller's object share it).
    virtual const void* identity() const { return this; }

    // True when read_at may be called from several threads at once.
    virtual bool supports_concurrent_reads() const { return false; }
    // Reads up to n bytes at an absolute position without moving the
    // stream's own position (the default seeks and restores it).
    virtual std::size_t read_at(std::int64_t pos, void* dst, std::size_t n);

    // Reads exactly n bytes or throws EndOfStreamException.
    void read_exact(void* dst, std::size_t n);
    void read_exact_at(std::int64_t pos, void* dst, std::size_t n);
    // Copies the rest of this stream into another.
    void copy_to(Stream& target, std::size_t buffer_size = 1 << 20);

protected:
    std::mutex position_mutex_;  // guards the default read_at
};

// Refuses a path the system would read as another: it takes a file name up
// to its first null character, so "a\0b.png" would open or replace "a"
// (ArgumentException). Every stream and save by path checks its path.
void check_path(const std::string& path);

// Read: an existing file, read only. Create: a new or emptied file.
// ReadWrite: an existing file or a new one. Open: an existing file, read
// and written.
enum class FileMode { Read, Create, ReadWrite, Open };

// A file opened by path. Read-mode streams never modify the file. A stream
// told to remove its file does so when it is closed (or destroyed).
class FileStream final : public Stream {
public:
    FileStream(const std::string& path, FileMode mode);
    // Takes over an open descriptor; errors name `path`.
    FileStream(int fd, std::string path, FileMode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    const std::string& path() const { return path_; }
    bool can_read() const override { return true; }
    bool can_write() const override { return mode_ != FileMode::Read; }
    bool can_seek() const override { return true; }
    std::size_t read(void* dst, std::size_t n) override;
    void write(const void* src, std::size_t n) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override { return pos_; }
    std::int64_t length() const override;
    void set_length(std::int64_t length) override;
    void flush() override;
    bool supports_concurrent_reads() const override { return true; }
    std::size_t read_at(std::int64_t pos, void* dst, std::size_t n) override;
    void close() override;
    bool removes_on_close() const { return remove_on_close_; }
    void set_remove_on_close(bool remove) { remove_on_close_ = remove; }

    // A new empty file of a unique name in the folder for temporary files
    // ($TMPDIR, else /tmp), removed when the stream is closed.
    static std::unique_ptr<FileStream> create_temporary();

    // Before a file is written in place: read-mode streams of this process
    // open on the file of device `dev` and inode `ino` go on reading what
    // it holds now, from a private copy.
    static void detach_readers(std::uint64_t dev, std::uint64_t ino);

private:
    void unregister();

    std::string path_;
    FileMode mode_;
    int fd_ = -1;
    std::uint64_t dev_ = 0, ino_ = 0;  // of a read-mode stream's file
    std::int64_t pos_ = 0;
    bool remove_on_close_ = false;
};

// A growable in-memory stream, or a read-only view of bytes kept alive by
// the caller's owner object.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes, bool writable = true);
    // Read-only view; `owner` keeps the viewed bytes alive.
    MemoryStream(std::span<const std::uint8_t> view, std::shared_ptr<const void> owner);

    bool can_read() const override { return true; }
    bool can_write() const override { return writable_; }
    bool can_seek() const override { return true; }
    std::size_t read(void* dst, std::size_t n) override;
    void write(const void* src, std::size_t n) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override { return pos_; }
    std::int64_t length() const override { return static_cast<std::int64_t>(size()); }
    void set_length(std::int64_t length) override;
    void flush() override {}
    bool supports_concurrent_reads() const override { return true; }
    std::size_t read_at(std::int64_t pos, void* dst, std::size_t n) override;

    std::span<const std::uint8_t> bytes() const;
    // Moves the written bytes out (writable streams only).
    std::vector<std::uint8_t> take_bytes();

private:
    std::size_t size() const { return view_.data() ? view_.size() : buffer_.size(); }
    std::vector<std::uint8_t> buffer_;
    std::span<const std::uint8_t> view_;
    std::shared_ptr<const void> owner_;
    bool writable_ = true;
    std::int64_t pos_ = 0;
};

// Streams one after another as one stream. Every part must seek: the
// chain moves each part to where it reads or writes it, so a part shared
// with another owner has its position changed. Lengths are the parts'
// current lengths; a write past the end extends the last part.
class SplitStream final : public Stream {
public:
    SplitStream() = default;

    // Inserts `part` before the part at `index` (the count appends).
    void insert(std::size_t index, std::shared_ptr<Stream> part);
    std::size_t part_count() const { return parts_.size(); }
    const std::shared_ptr<Stream>& part(std::size_t index) const { return parts_.at(index); }
    // True when `stream` is this chain or a part of it, at any depth.
    bool chains(const Stream& stream) const;

    bool can_read() const override;
    bool can_write() const override;
    bool can_seek() const override { return true; }
    std::size_t read(void* dst, std::size_t n) override;
    void write(const void* src, std::size_t n) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override { return pos_; }
    std::int64_t length() const override;
    // Only the last part changes: a length that would cut into an earlier
    // part is refused.
    void set_length(std::int64_t length) override;
    void flush() override;

private:
    std::vector<std::shared_ptr<Stream>> parts_;
    std::int64_t pos_ = 0;
};

// Writes a file through a temporary file, put in place only by commit(). A
// writer dropped without commit() leaves the target as it was, so a failed
// save never leaves a truncated one. Errors name the path as given.
//
// - A target the process may not write is refused (UnauthorizedAccess-
//   Exception) before anything is written: the system's rule for opening
//   it to write, and the owner's write bit binds the owner, root included
//   (the system lets root write anything; a file its owner made read-only
//   stays so against the owner's own saves).
// - A regular file of one name is replaced: the temporary, in the same
//   folder, is renamed over it, with the target's owner (where the process
//   may set it), mode and extended attributes.
// - A regular file of several names (hard links) and a target that is no
//   regular file (a FIFO, a device) are written into once the new content
//   is complete, so the links and the node stay; a regular file is cut to
//   the new length. Streams of this process reading that file keep its old
//   content.
// - A symbolic link is written through: the file it leads to is saved and
//   the link stays.
// - The temporary has no name while it is written where the file system
//   allows (linked into place at commit), so a killed process leaves none.
//   Otherwise it is named ".<name>.vemora-tmp-<pid>-<start>-<random>" (the
//   process's id and start time) and locked while in use; those of
//   processes that are gone are removed by the next save into the folder.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target_path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    Stream& stream() { return *stream_; }
    void commit();

    // The file a save to `path` replaces: `path` with its symbolic links
    // followed (to where a dangling one points).
    static std::string resolve_target(const std::string& path);
    // The prefix of the named temporary files of a save to `target`.
    static std::string temp_prefix(const std::string& target);

private:
    void replace();
    void write_into();
    std::string name_temporary(int fd);

    std::string path_;    // as the caller gave it
    std::string target_;  // its links followed
    std::string folder_;  // where the temporary is made
    bool in_place_ = false;
    int fd_ = -1;         // the temporary
    std::string temp_;    // its name; empty while it has none
    std::unique_ptr<FileStream> stream_;
    bool committed_ = false;
};

// Writes `bytes` as the whole content of the file at `path`, as a save
// does (through an AtomicFileWriter).
void write_file(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole content of the file at `path`, read through a FileStream (so
// the path is checked, and a missing file is a FileNotFoundException).
std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace vemora::engine

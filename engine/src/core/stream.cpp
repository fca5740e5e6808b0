/*
 * Provides byte streams over files, memory and chains of other streams, and saves files through a
 * temporary. File streams keep their own position and use positioned system calls; a chain passes
 * each piece to the part that holds it. A save runs from the AtomicFileWriter constructor through
 * writes to its stream to commit(), which renames the temporary over the target or, for devices
 * and files with several links, copies into the target. Before such a copy, this process's
 * registered readers of that file are moved to a private copy, found through a list under one
 * mutex.
 */
#include "vemora/engine/stream.hpp"

#include "vemora/engine/error.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>

namespace vemora::engine {

namespace {

// Takes the error number as an argument, since building the message may change errno. Missing
// files and refused access get their own exception types; the rest become IOException.
[[noreturn]] void throw_io(const std::string& what, const std::string& path, int err) {
    std::string msg = what + " '" + path + "': " + std::strerror(err);
    if (err == ENOENT) throw FileNotFoundException(msg);
    if (err == EACCES || err == EPERM) throw UnauthorizedAccessException(msg);
    throw IOException(msg);
}

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temp_folder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Read-mode file streams by the file they read, for detach_readers.
std::mutex readers_mutex;
// Holds plain pointers, so a stream must leave the list before it is destroyed; close() sees to
// that. Touch it only with readers_mutex held.
std::vector<FileStream*>& readers() {
    static std::vector<FileStream*> all;
    return all;
}

// An unnamed new file in `folder`: a descriptor, or -1 with errno set
// (EOPNOTSUPP and the like where the file system cannot make one).
int open_unnamed(const std::string& folder) {
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

bool unnamed_unsupported(int err) {
    // EISDIR: a kernel that does not know O_TMPFILE; the others: a file
    // system that cannot make such a file.
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// Copies `length` bytes of `from` (from its start) to `to`: at `to`'s start
// with positioned writes, or as a sequence for a FIFO or a device.
// Returns 0, or the errno of the write that failed (-errno of a read).
int copy_contents(int from, int to, std::int64_t length, bool positioned) {
    // At most 1 MiB at a time. The extra byte keeps the buffer from being empty when `length` is
    // 0.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)) + 1);
    std::int64_t at = 0;
    while (at < length) {
        const ssize_t r = ::pread(from, buf.data(), std::min<std::size_t>(buf.size(), length - at), at);
        if (r < 0 && errno == EINTR) continue;
        // The source ending before `length` counts as a read error, -EIO. The sign lets callers
        // tell a failed read from a failed write.
        if (r <= 0) return r < 0 ? -errno : -EIO;
        // A write may take fewer bytes than offered, so the rest is sent again from where it
        // stopped.
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = positioned ? ::pwrite(to, buf.data() + done, r - done, at + done)
                                         : ::write(to, buf.data() + done, r - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
        at += r;
    }
    return 0;
}

// From position 10, an offset of -10 gives 0 and -11 throws. A result past the end is allowed. The
// first test keeps the sum from overflowing, and the same exception covers both cases.
std::int64_t resolve_seek(std::int64_t offset, SeekOrigin origin, std::int64_t pos, std::int64_t len) {
    std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos : len;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    return base + offset;
}

}  // namespace

Stream::~Stream() = default;

// Built on seek() and read() for streams without a positioned read of their own. The lock keeps
// two calls of this method from moving the position under each other, and the old position is put
// back after the read. Fewer than `n` bytes come back only when read() returns 0.
std::size_t Stream::read_at(std::int64_t pos, void* dst, std::size_t n) {
    std::lock_guard<std::mutex> lock(position_mutex_);
    std::int64_t saved = position();
    seek(pos, SeekOrigin::Begin);
    std::size_t got = 0;
    auto* out = static_cast<std::uint8_t*>(dst);
    while (got < n) {
        std::size_t r = read(out + got, n - got);
        if (r == 0) break;
        got += r;
    }
    seek(saved, SeekOrigin::Begin);
    return got;
}

// Loops because read() may return less than asked. When it throws, the bytes before the end have
// already been read and the position has moved past them.
void Stream::read_exact(void* dst, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t got = 0;
    while (got < n) {
        std::size_t r = read(out + got, n - got);
        if (r == 0)
            throw EndOfStreamException("Unable to read beyond the end of the stream (wanted " + std::to_string(n) +
                                       " bytes, got " + std::to_string(got) + ").");
        got += r;
    }
}

void Stream::read_exact_at(std::int64_t pos, void* dst, std::size_t n) {
    std::size_t got = read_at(pos, dst, n);
    if (got != n)
        throw EndOfStreamException("Unable to read beyond the end of the stream (wanted " + std::to_string(n) +
                                   " bytes at offset " + std::to_string(pos) + ", got " + std::to_string(got) + ").");
}

void Stream::copy_to(Stream& target, std::size_t buffer_size) {
    // Buffers below 4096 bytes are raised to that, so a size of 0 cannot end the loop at once.
    std::vector<std::uint8_t> buf(std::max<std::size_t>(buffer_size, 4096));
    for (;;) {
        std::size_t r = read(buf.data(), buf.size());
        if (r == 0) break;
        target.write(buf.data(), r);
    }
}

void check_path(const std::string& path) {
    // The system calls take C strings and would stop at the null, opening a different, shorter
    // path.
    if (path.find('\0') != std::string::npos) throw ArgumentException("Null character in path. (Parameter 'path')");
}

// ---------------------------------------------------------------- FileStream

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path), mode_(mode) {
    check_path(path);
    int flags = O_CLOEXEC;
    // Create empties an existing file, ReadWrite keeps its content or makes a new one, and Open
    // needs the file to be there.
    switch (mode) {
        case FileMode::Read:
            flags |= O_RDONLY;
            break;
        case FileMode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case FileMode::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case FileMode::Open:
            flags |= O_RDWR;
            break;
    }
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) throw_io("Cannot open file", path, errno);
    struct stat st {};
    // A directory can be opened for reading without an error, so it has to be turned away here.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw UnauthorizedAccessException("Cannot open file '" + path + "': it is a directory");
    }
    // Only regular files opened for reading are listed, by device and inode, so detach_readers
    // finds them under whatever path they were opened.
    if (mode == FileMode::Read && S_ISREG(st.st_mode)) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        std::lock_guard<std::mutex> lock(readers_mutex);
        readers().push_back(this);
    }
}

// Takes over `fd` and closes it later. Such a stream is not entered in the list of readers,
// whatever its mode.
FileStream::FileStream(int fd, std::string path, FileMode mode) : path_(std::move(path)), mode_(mode), fd_(fd) {}

FileStream::~FileStream() {
    close();
}

void FileStream::unregister() {
    std::lock_guard<std::mutex> lock(readers_mutex);
    auto& all = readers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Closed under the lock, so that detach_readers never replaces a
    // descriptor number already given to another file.
    ::close(fd_);
}

void FileStream::close() {
    // A second close does nothing, so the destructor may follow an explicit close().
    if (fd_ < 0) return;
    if (mode_ == FileMode::Read)
        unregister();
    else
        ::close(fd_);
    fd_ = -1;
    // The name is removed only after the descriptor is closed, and only for streams that were told
    // to, such as those of create_temporary().
    if (remove_on_close_) ::unlink(path_.c_str());
}

// Called before a file is overwritten in place, so that open readers go on seeing the old content.
// Each reader's file is copied to a nameless temporary, which then takes over the reader's
// descriptor number. The lock is held throughout, so no reader can be closed or added meanwhile.
void FileStream::detach_readers(std::uint64_t dev, std::uint64_t ino) {
    std::lock_guard<std::mutex> lock(readers_mutex);
    for (FileStream* reader : readers()) {
        if (reader->dev_ != dev || reader->ino_ != ino) continue;
        struct stat st {};
        if (::fstat(reader->fd_, &st) != 0) throw_io("Cannot query file", reader->path_, errno);
        int copy = open_unnamed(temp_folder());
        // Without support for unnamed files, a named one is made and unlinked at once; it lives on
        // until its last descriptor closes.
        if (copy < 0 && unnamed_unsupported(errno)) {
            std::string pattern = temp_folder() + "/vemora-XXXXXX";
            copy = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (copy >= 0) ::unlink(pattern.c_str());
        }
        if (copy < 0) throw_io("Cannot keep what is read of", reader->path_, errno);
        // Positioned reads and writes leave file offsets alone, and the reader keeps its place in
        // pos_, so it goes on at the same byte in the copy.
        const int err = copy_contents(reader->fd_, copy, st.st_size, true);
        // The reader's descriptor now stands for the copy, in one step:
        // reads on other threads see the one content or the other.
        if (err != 0 || ::dup3(copy, reader->fd_, O_CLOEXEC) < 0) {
            const int e = err > 0 ? err : err < 0 ? -err : errno;
            ::close(copy);
            throw_io("Cannot keep what is read of", reader->path_, e);
        }
        ::close(copy);
        reader->dev_ = reader->ino_ = 0;  // no longer that file
    }
    auto& all = readers();
    // An inode of 0 marks the streams moved above. They read a private copy now and need no
    // further care.
    all.erase(std::remove_if(all.begin(), all.end(), [](const FileStream* s) { return s->ino_ == 0; }), all.end());
}

// mkstemp makes the file, which reserves a unique name; the stream then opens it by that name. The
// file is deleted when the stream is closed or destroyed.
std::unique_ptr<FileStream> FileStream::create_temporary() {
    std::string pattern = temp_folder() + "/vemora-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw_io("Cannot create a temporary file in", pattern.substr(0, pattern.rfind('/')), errno);
    ::close(fd);
    auto stream = std::make_unique<FileStream>(pattern, FileMode::ReadWrite);
    stream->set_remove_on_close(true);
    return stream;
}

// The position is kept here and not in the kernel, so read_at() calls on other threads do not
// disturb it.
std::size_t FileStream::read(void* dst, std::size_t n) {
    std::size_t got = read_at(pos_, dst, n);
    pos_ += static_cast<std::int64_t>(got);
    return got;
}

// Does without the base class's seek and lock, as pread takes the offset itself. pos_ is neither
// used nor changed.
std::size_t FileStream::read_at(std::int64_t pos, void* dst, std::size_t n) {
    if (fd_ < 0) throw ObjectDisposedException("Cannot access a closed file.");
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, out + got, n - got, pos + static_cast<std::int64_t>(got));
        if (r < 0) {
            // A signal interrupted the call before any byte was read, so it is simply repeated.
            if (errno == EINTR) continue;
            throw_io("Cannot read file", path_, errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

void FileStream::write(const void* src, std::size_t n) {
    if (fd_ < 0) throw ObjectDisposedException("Cannot access a closed file.");
    if (mode_ == FileMode::Read) throw NotSupportedException("Stream does not support writing.");
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd_, in + done, n - done, pos_ + static_cast<std::int64_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw_io("Cannot write file", path_, errno);
        }
        done += static_cast<std::size_t>(w);
    }
    // Moved only after all bytes are written. If a write throws, the position stays where it was,
    // though some bytes may already be in the file.
    pos_ += static_cast<std::int64_t>(n);
}

std::int64_t FileStream::seek(std::int64_t offset, SeekOrigin origin) {
    // The length costs a system call, so it is asked for only when seeking from the end. The 0
    // passed otherwise is not used.
    pos_ = resolve_seek(offset, origin, pos_, origin == SeekOrigin::End ? length() : 0);
    return pos_;
}

std::int64_t FileStream::length() const {
    if (fd_ < 0) throw ObjectDisposedException("Cannot access a closed file.");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw_io("Cannot query file", path_, errno);
    return st.st_size;
}

void FileStream::set_length(std::int64_t length) {
    if (mode_ == FileMode::Read) throw NotSupportedException("Stream does not support writing.");
    if (length < 0) throw ArgumentOutOfRangeException("Stream length must be non-negative.");
    if (::ftruncate(fd_, length) != 0) throw_io("Cannot resize file", path_, errno);
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    pos_ = std::min(pos_, length);
}

void FileStream::flush() {
    // EINVAL is what fsync reports for a descriptor that cannot be synced, such as a pipe, and is
    // not a failure. Closed and read-only streams have nothing to flush.
    if (fd_ >= 0 && mode_ != FileMode::Read && ::fsync(fd_) != 0 && errno != EINVAL)
        throw_io("Cannot flush file", path_, errno);
}

// -------------------------------------------------------------- MemoryStream

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes, bool writable)
    : buffer_(std::move(bytes)), writable_(writable) {}

// Reads memory without copying it. `owner` keeps that memory alive as long as the stream; without
// one, the caller has to.
MemoryStream::MemoryStream(std::span<const std::uint8_t> view, std::shared_ptr<const void> owner)
    : view_(view), owner_(std::move(owner)), writable_(false) {
    // bytes() tells a view from a buffer by the pointer, so an empty view needs one that is not
    // null.
    if (!view_.data()) view_ = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(""), 0);
}

std::span<const std::uint8_t> MemoryStream::bytes() const {
    return view_.data() ? view_ : std::span<const std::uint8_t>(buffer_.data(), buffer_.size());
}

std::size_t MemoryStream::read(void* dst, std::size_t n) {
    std::size_t got = read_at(pos_, dst, n);
    pos_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t MemoryStream::read_at(std::int64_t pos, void* dst, std::size_t n) {
    auto all = bytes();
    // At or past the end, 0 bytes are returned and no exception is thrown. The pointer sum below
    // is reached only for a position inside the data.
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= all.size()) return 0;
    std::size_t got = std::min(n, all.size() - static_cast<std::size_t>(pos));
    std::memcpy(dst, all.data() + pos, got);
    return got;
}

void MemoryStream::write(const void* src, std::size_t n) {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    // After a seek past the end the gap is filled with zeros: size 4, position 6 and 2 bytes give
    // size 8, with bytes 4 and 5 zero.
    std::size_t end = static_cast<std::size_t>(pos_) + n;
    if (end > buffer_.size()) buffer_.resize(end);
    // memcpy must not be given a null pointer, which an empty write may come with.
    if (n) std::memcpy(buffer_.data() + pos_, src, n);
    pos_ = static_cast<std::int64_t>(end);
}

std::int64_t MemoryStream::seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = resolve_seek(offset, origin, pos_, length());
    return pos_;
}

void MemoryStream::set_length(std::int64_t length) {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    if (length < 0) throw ArgumentOutOfRangeException("Stream length must be non-negative.");
    buffer_.resize(static_cast<std::size_t>(length));
    pos_ = std::min(pos_, length);
}

// Moves the buffer out without a copy and leaves the stream empty at position 0, ready for new
// writes. A read-only stream refuses, as its bytes may belong to someone else.
std::vector<std::uint8_t> MemoryStream::take_bytes() {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    pos_ = 0;
    return std::move(buffer_);
}

// --------------------------------------------------------------- SplitStream

bool SplitStream::chains(const Stream& stream) const {
    // A chain counts as part of itself, which makes insert() refuse to put a chain into itself.
    // Otherwise the parts are searched to any depth.
    if (&stream == this) return true;
    for (const auto& part : parts_) {
        if (part->identity() == stream.identity()) return true;
        if (auto* inner = dynamic_cast<const SplitStream*>(part.get()); inner && inner->chains(stream)) return true;
    }
    return false;
}

void SplitStream::insert(std::size_t index, std::shared_ptr<Stream> part) {
    if (!part) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    // An index equal to the number of parts is allowed and appends.
    if (index > parts_.size())
        throw ArgumentOutOfRangeException("Index must be within the bounds of the List. (Parameter 'index')");
    // A chain inside itself would have no length and no end.
    if (auto* inner = dynamic_cast<const SplitStream*>(part.get()); inner && inner->chains(*this))
        throw ArgumentException("A split stream cannot contain itself.");
    // Reads and writes place every part by seek() first, so a part that cannot seek is of no use.
    if (!part->can_seek()) throw NotSupportedException("The parts of a split stream must support seeking.");
    parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(index), std::move(part));
}

bool SplitStream::can_read() const {
    return std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p->can_read(); });
}

bool SplitStream::can_write() const {
    // all_of is true for no parts at all. An empty chain may be read, giving 0 bytes, but has
    // nowhere to write.
    return !parts_.empty() && std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p->can_write(); });
}

std::int64_t SplitStream::length() const {
    std::int64_t total = 0;
    for (const auto& part : parts_) total += part->length();
    return total;
}

namespace {

// The part holding byte `pos` of a chain: the part, where it starts and its
// length; null when `pos` lies at or past the end.
struct PartAt {
    Stream* part = nullptr;
    std::int64_t start = 0;
    std::int64_t length = 0;
};

// Adds up the part lengths on each call, so a part that has grown is seen at once. For parts of 10
// and 5 bytes, position 12 gives the second part with start 10. Empty parts are stepped over. Past
// the end, `start` holds the total length, which write() relies on.
PartAt part_at(const std::vector<std::shared_ptr<Stream>>& parts, std::int64_t pos) {
    std::int64_t start = 0;
    for (const auto& part : parts) {
        const std::int64_t len = part->length();
        if (pos < start + len) return {part.get(), start, len};
        start += len;
    }
    return {nullptr, start, 0};
}

}  // namespace

// A read can span parts. With parts of 10 and 5 bytes, 4 bytes from position 8 come as 2 from
// offset 8 of the first and 2 from offset 0 of the second. The parts' own positions are moved by
// this.
std::size_t SplitStream::read(void* dst, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t got = 0;
    while (got < n) {
        const PartAt at = part_at(parts_, pos_);
        if (!at.part) break;
        const std::int64_t local = pos_ - at.start;
        at.part->seek(local, SeekOrigin::Begin);
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - got), at.length - local));
        const std::size_t r = at.part->read(out + got, want);
        if (r == 0) break;  // the part ended before its stated length
        got += r;
        pos_ += static_cast<std::int64_t>(r);
    }
    return got;
}

void SplitStream::write(const void* src, std::size_t n) {
    if (parts_.empty()) throw NotSupportedException("A split stream without parts cannot be written.");
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::size_t done = 0;
    while (done < n) {
        PartAt at = part_at(parts_, pos_);
        std::size_t want = n - done;
        // Inside a part, the piece stops at that part's end, so only the last part can grow. With
        // a part of 10 bytes at start 0 and position 8, at most 2 bytes go into it.
        if (at.part) {
            want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(want), at.length - pos_ + at.start));
        } else {
            // At or past the end: the last part grows.
            at.part = parts_.back().get();
            // part_at() gave the total length as the start; less the last part's length, that is
            // where the last part begins. For parts of 10 and 5 bytes, 15 - 5 = 10, so position 15
            // becomes offset 5.
            at.start -= at.part->length();
        }
        at.part->seek(pos_ - at.start, SeekOrigin::Begin);
        at.part->write(in + done, want);
        done += want;
        pos_ += static_cast<std::int64_t>(want);
    }
}

std::int64_t SplitStream::seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = resolve_seek(offset, origin, pos_, origin == SeekOrigin::End ? length() : 0);
    return pos_;
}

void SplitStream::set_length(std::int64_t length) {
    if (length < 0) throw ArgumentOutOfRangeException("Stream length must be non-negative.");
    if (parts_.empty()) {
        if (length != 0) throw NotSupportedException("A split stream without parts cannot be written.");
        return;
    }
    Stream& last = *parts_.back();
    // For parts of 10 and 5 bytes the last one starts at 10. A new length of 12 leaves it 2 bytes,
    // and 8 is refused because it would cut into the first part.
    const std::int64_t last_start = this->length() - last.length();
    if (length < last_start) throw NotSupportedException("Only the last part of a split stream can change its length.");
    last.set_length(length - last_start);
    pos_ = std::min(pos_, length);
}

void SplitStream::flush() {
    for (const auto& part : parts_) part->flush();
}

// ---------------------------------------------------------- AtomicFileWriter

namespace {

// Both the making of temporary names and the search for stale ones use this mark, so they have to
// change together.
constexpr const char* kTempMark = ".vemora-tmp-";

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".". The result is never empty for these,
// so it can be passed to stat() and opendir().
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// When process `pid` started, in clock ticks after boot (field 22 of its
// stat record); 0 when that cannot be read.
unsigned long long start_time(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // The name in parentheses may hold anything; the fields follow its end.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = line.c_str() + close + 1;
    // `p` starts at the blank before field 3. Each round moves it to the blank before the next
    // field, so after 19 rounds it stands before field 22.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return 0;
    }
    return std::strtoull(p + 1, nullptr, 10);
}

// Whether the process that named a temporary still runs: its id names a
// process, and one started when it did (where the start time was written).
bool still_running(long pid, std::optional<unsigned long long> started) {
    // Signal 0 sends nothing and only tests for the process. Any error but ESRCH, such as EPERM,
    // still means that one exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    // Without a recorded start time a reused process id cannot be told apart, so the process
    // counts as running and its file is kept.
    if (!started || *started == 0) return true;
    const unsigned long long now = start_time(pid);
    return now == 0 || now == *started;  // unreadable: assume it is the same
}

// A number of digits at `p` followed by `stop`; advances `p` past both.
std::optional<unsigned long long> number(const char*& p, char stop) {
    // strtoull would also accept leading blanks or a sign, which the names never hold. On failure
    // `p` stays where it was, so the caller can try another form.
    if (*p < '0' || *p > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (*end != stop || errno) return std::nullopt;
    p = end + 1;
    return v;
}

// Removes the named temporaries in `folder` of saves whose process is gone
// (killed, or where the file system cannot make unnamed files): named
// ".<target>.vemora-tmp-<pid>-<start>-<random>", or "<pid>-<random>" by
// earlier versions. A temporary still locked is in use whatever its name
// says (its process may run in another process-id space).
void remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    // Clearing up is a side job: a folder that cannot be listed does not stop the save.
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t mark = name.find(kTempMark);
        // The name must start with a dot and have at least one character of the target's name
        // before the mark.
        if (name[0] != '.' || mark == std::string::npos || mark < 2) continue;
        const char* p = name.c_str() + mark + std::strlen(kTempMark);
        const auto pid = number(p, '-');
        if (!pid || *pid == 0 || *pid > INT_MAX) continue;
        const char* rest = p;
        // For "12-345-678" this reads 345 as the start time and 678 must end the name. For
        // "12-678" no second dash follows, so the older form is tried from `p`, which `rest` has
        // left untouched.
        std::optional<unsigned long long> started = number(rest, '-');
        if (started) {
            if (!number(rest, '\0')) continue;
        } else if (!number(p, '\0')) {
            continue;  // not one of ours
        }
        if (still_running(static_cast<long>(*pid), started)) continue;
        const std::string path = folder + "/" + name;
        // O_NOFOLLOW refuses a symbolic link under such a name, and O_NONBLOCK keeps the open from
        // hanging on a FIFO.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Getting the lock without waiting shows that no save holds the file. The lock goes again
        // when the descriptor is closed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// Gives the temporary `fd` what the file `target` had: its owner where
// this process may give it (the group alone, else neither), its extended
// attributes, then its mode, as a change of owner clears the set-id bits.
// The user's own attributes must come across; those of the system's
// namespaces (security labels, trusted, access lists) where allowed.
void keep_attributes(int fd, const std::string& target, const std::string& path) {
    struct stat st {};
    // For a new file there is nothing to take over, and the temporary keeps the mode it was
    // created with.
    if (::stat(target.c_str(), &st) != 0) return;
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
    std::string names;
    // The list can grow between asking for its size and reading it. ERANGE reports that, and the
    // size is asked for again.
    while (size > 0) {
        names.resize(static_cast<std::size_t>(size));
        size = ::listxattr(target.c_str(), names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno != ERANGE) break;
        size = ::listxattr(target.c_str(), nullptr, 0);
    }
    for (std::size_t at = 0; at < names.size();) {
        // The names stand one after another, each ended by a null: after "user.a" at 0 the next
        // begins at 7.
        const std::string key = names.c_str() + at;
        at += key.size() + 1;
        if (key.empty()) continue;
        const bool own = key.compare(0, 5, "user.") == 0;
        std::vector<char> value;
        ssize_t n = ::getxattr(target.c_str(), key.c_str(), nullptr, 0);
        // The same as for the list: a value that has grown since its size was asked for is
        // measured again.
        while (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            n = ::getxattr(target.c_str(), key.c_str(), value.data(), value.size());
            if (n >= 0) {
                value.resize(static_cast<std::size_t>(n));
                break;
            }
            if (errno != ERANGE) break;
            n = ::getxattr(target.c_str(), key.c_str(), nullptr, 0);
        }
        // A user attribute that cannot be read stops the save, before the rename that would lose
        // it. Others are skipped.
        if (n < 0) {
            if (own) throw_io("Cannot read the attribute " + key + " of", path, errno);
            continue;
        }
        if (::fsetxattr(fd, key.c_str(), value.data(), value.size(), 0) != 0 && own)
            throw_io("Cannot keep the attribute " + key + " of", path, errno);
    }
    ::fchmod(fd, st.st_mode & 07777);
}

// Whether this process may write the file of `st` at `target`.
void check_writable(const std::string& target, const struct stat& st, const std::string& path) {
    // A rename needs rights on the folder alone and would replace a read-only file without
    // complaint, so the file's own permission is checked. An owner's read-only mark counts even
    // where the process could write regardless, as root can.
    const bool own_read_only = st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR);
    // AT_EACCESS checks with the effective ids, those that opening the file would use.
    if (own_read_only || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        const int err = own_read_only ? EACCES : errno;
        if (err == EACCES || err == EPERM) throw UnauthorizedAccessException("Access to the path '" + path + "' is denied.");
        throw_io("Cannot write file", path, err);
    }
}

}  // namespace

// Follows symbolic links to the file itself, because a rename onto a link would replace the link
// and leave the file it points to as it was.
std::string AtomicFileWriter::resolve_target(const std::string& path) {
    check_path(path);
    std::string current = path;
    // As many links as the system itself follows before giving up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // Ends at the first name that is not a link. That includes a name that does not exist, so
        // saving through a dangling link creates the file it points to.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some links, such as those in /proc, report a size of 0, hence the lower bound. The extra
        // byte makes a cut-off result visible: a completely full buffer counts as too long.
        std::string link(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) throw_io("Cannot read the link", current, errno);
        if (static_cast<std::size_t>(n) == link.size()) throw_io("Cannot read the link", current, ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        // A relative link starts from the folder that holds it: "/a/l" pointing to "b" becomes
        // "/a/b".
        current = !link.empty() && link[0] == '/' ? link : folder_of(current) + "/" + link;
    }
    throw_io("Cannot follow the links of", path, ELOOP);
}

// "a/b.png" gives "a/.b.png.vemora-tmp-"; a bare "b.png" gets no folder in front.
std::string AtomicFileWriter::temp_prefix(const std::string& target) {
    const std::string folder = folder_of(target);
    return (target.find('/') == std::string::npos ? std::string() : folder + "/") + "." + name_of(target) + kTempMark;
}

// Does all checks before the caller writes a byte, then sets up the temporary and the stream on
// it. The target is resolved from path_, so path_ has to be declared before target_ in the class.
AtomicFileWriter::AtomicFileWriter(std::string target_path)
    : path_(std::move(target_path)), target_(resolve_target(path_)) {
    if (path_.empty()) throw ArgumentException("The value cannot be an empty string. (Parameter 'path')");
    struct stat st {};
    folder_ = folder_of(target_);
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw UnauthorizedAccessException("Access to the path '" + path_ + "' is denied.");
        check_writable(target_, st, path_);
        // A rename would put a plain file in place of a device, and would part a file from its
        // other hard links. Both are written in place instead.
        in_place_ = !S_ISREG(st.st_mode) || st.st_nlink > 1;
        // A device's folder is no place for a temporary file.
        if (!S_ISREG(st.st_mode)) folder_ = temp_folder();
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // A new file: a save makes no folders, so its folder must be there.
        struct stat folder {};
        // Checked now, so that a missing folder is reported before any content has been produced.
        if (::stat(folder_.c_str(), &folder) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) throw_io("Cannot save to", path_, errno);
            throw DirectoryNotFoundException("Cannot save to '" + path_ + "': the folder '" + folder_ +
                                             "' does not exist.");
        }
        if (!S_ISDIR(folder.st_mode))
            throw DirectoryNotFoundException("Cannot save to '" + path_ + "': '" + folder_ + "' is not a folder.");
    } else {
        throw_io("Cannot save to", path_, errno);
    }
    remove_stale_temporaries(folder_);
    // Unnamed where the system can link it into place later (through
    // /proc), or where it never needs a name.
    if (in_place_ || ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = open_unnamed(folder_);
        if (fd_ < 0 && !unnamed_unsupported(errno)) throw_io("Cannot create a file to save", path_, errno);
    }
    // An empty temp_ means that the temporary has no name. Here name_temporary() also sets fd_.
    if (fd_ < 0) temp_ = name_temporary(-1);
    // The destructor does not run when a constructor throws, so the descriptor and the name are
    // given up here.
    try {
        // Locked while in use: the mark a later save tells a live
        // temporary by.
        (void)::flock(fd_, LOCK_EX | LOCK_NB);
        // The stream gets a descriptor of its own, so commit() can close it and still copy or link
        // through fd_. Both share one open file, and the lock lasts until both are closed.
        const int own = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (own < 0) throw_io("Cannot create a file to save", path_, errno);
        stream_ = std::make_unique<FileStream>(own, path_, FileMode::ReadWrite);
    } catch (...) {
        ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
        throw;
    }
}

// A new name for the temporary in its folder: `fd`, the unnamed temporary,
// linked under it (an empty name when it cannot be); with -1, a new file
// made under it, its descriptor in fd_.
std::string AtomicFileWriter::name_temporary(int fd) {
    std::random_device rd;
    const std::string prefix =
        (folder_ == folder_of(target_) ? temp_prefix(target_) : folder_ + "/." + name_of(target_) + kTempMark) +
        std::to_string(::getpid()) + "-" + std::to_string(start_time(::getpid())) + "-";
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = prefix + std::to_string(rd() & 0xffffff);
        if (fd >= 0) {
            // The /proc entry is a symbolic link to the open file, so it must be followed for the
            // file itself to get the name.
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        } else {
            fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return name;
        }
        if (errno != EEXIST) {
            if (fd >= 0) return std::string();
            throw_io("Cannot create a file to save", path_, errno);
        }
    }
    if (fd >= 0) return std::string();
    throw IOException("Cannot create a file to save '" + path_ + "': every name tried is taken.");
}

// Without a successful commit a named temporary is removed. An unnamed one needs no unlink, as it
// goes with its last descriptor.
AtomicFileWriter::~AtomicFileWriter() {
    stream_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::commit() {
    // Synced before the rename, so that the new name does not stand for content that has not
    // reached the disk.
    stream_->flush();
    stream_->close();
    if (in_place_)
        write_into();
    else
        replace();
    // Set only when the save has succeeded; after an exception the destructor still removes a
    // named temporary.
    committed_ = true;
}

void AtomicFileWriter::replace() {
    // Done while the target still has its old file, whose owner, attributes and mode are read by
    // path.
    keep_attributes(fd_, target_, path_);
    if (temp_.empty()) {
        temp_ = name_temporary(fd_);
        if (temp_.empty()) {
            // The unnamed file could not be linked: its content goes to a
            // named one.
            const int unnamed = fd_;
            struct stat st {};
            if (::fstat(unnamed, &st) != 0) throw_io("Cannot save", path_, errno);
            fd_ = -1;
            try {
                temp_ = name_temporary(-1);
            } catch (...) {
                // name_temporary() leaves -1 in fd_ when it fails. The old descriptor is put back
                // so that the destructor closes it.
                fd_ = unnamed;
                throw;
            }
            (void)::flock(fd_, LOCK_EX | LOCK_NB);
            const int err = copy_contents(unnamed, fd_, st.st_size, true);
            ::close(unnamed);
            if (err != 0) throw_io("Cannot write file", path_, err < 0 ? -err : err);
            keep_attributes(fd_, target_, path_);
            // The sync in commit() reached only the unnamed file, so this copy needs one of its
            // own.
            if (::fsync(fd_) != 0 && errno != EINVAL) throw_io("Cannot flush file", path_, errno);
        }
    }
    // The switch is one step: whoever opens the target gets the old file or the new one, and those
    // who have the old one open keep it.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw_io("Cannot replace file", path_, errno);
    // The name belongs to no temporary any more, so there is nothing left for the destructor to
    // unlink.
    temp_.clear();
}

// Copies the finished temporary into the existing file or device, which keeps its inode, owner and
// mode. Unlike replace() this is not one step: a failure during the copy leaves the target partly
// written. Anything that can fail beforehand is therefore done first.
void AtomicFileWriter::write_into() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw_io("Cannot save", path_, errno);
    // Opened without O_TRUNC, so the old content is still there for detach_readers() to copy.
    const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) throw_io("Cannot open file", path_, errno);
    struct stat now {};
    int err = ::fstat(out, &now) != 0 ? errno : 0;
    const bool regular = S_ISREG(now.st_mode);
    if (!err && regular) {
        // Room first where the file system can promise it, so that a full
        // disk stops the save before the old content is touched.
        if (st.st_size > now.st_size && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno == ENOSPC)
            err = ENOSPC;
        if (!err) {
            try {
                FileStream::detach_readers(now.st_dev, now.st_ino);
            } catch (...) {
                ::close(out);
                throw;
            }
        }
    }
    if (!err) err = copy_contents(fd_, out, st.st_size, regular);
    // Cuts off what is left of a longer old file: 6 new bytes over 10 old ones leave 4 to remove.
    if (!err && regular && ::ftruncate(out, st.st_size) != 0) err = errno;
    if (!err && regular && ::fsync(out) != 0 && errno != EINVAL) err = errno;
    ::close(out);
    // The sign set by copy_contents() tells whether reading the temporary or writing the target
    // failed.
    if (err < 0) throw_io("Cannot read back what was saved to", path_, -err);
    if (err) throw_io("Cannot write file", path_, err);
}

// If the write throws, the writer goes without a commit and the target is left untouched.
void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFileWriter writer(path);
    writer.stream().write(bytes.data(), bytes.size());
    writer.commit();
}

// The length is taken once. A file that shrinks before it is read throws EndOfStreamException, and
// bytes added later are not read.
std::vector<std::uint8_t> read_file(const std::string& path) {
    FileStream in(path, FileMode::Read);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.length()));
    in.read_exact(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace vemora::engine

#include "vemora/engine/stream.hpp"

#include "vemora/engine/error.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace vemora::engine {

namespace {

[[noreturn]] void throw_io(const std::string& what, const std::string& path, int err) {
    std::string msg = what + " '" + path + "': " + std::strerror(err);
    if (err == ENOENT) throw FileNotFoundException(msg);
    if (err == EACCES || err == EPERM) throw UnauthorizedAccessException(msg);
    throw IOException(msg);
}

std::int64_t resolve_seek(std::int64_t offset, SeekOrigin origin, std::int64_t pos, std::int64_t len) {
    std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos : len;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    return base + offset;
}

}  // namespace

Stream::~Stream() = default;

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
    std::vector<std::uint8_t> buf(std::max<std::size_t>(buffer_size, 4096));
    for (;;) {
        std::size_t r = read(buf.data(), buf.size());
        if (r == 0) break;
        target.write(buf.data(), r);
    }
}

// ---------------------------------------------------------------- FileStream

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path), mode_(mode) {
    int flags = O_CLOEXEC;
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
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw UnauthorizedAccessException("Cannot open file '" + path + "': it is a directory");
    }
}

FileStream::~FileStream() {
    close();
}

void FileStream::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (remove_on_close_) ::unlink(path_.c_str());
}

std::unique_ptr<FileStream> FileStream::create_temporary() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vemora-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw_io("Cannot create a temporary file in", pattern.substr(0, pattern.rfind('/')), errno);
    ::close(fd);
    auto stream = std::make_unique<FileStream>(pattern, FileMode::ReadWrite);
    stream->set_remove_on_close(true);
    return stream;
}

std::size_t FileStream::read(void* dst, std::size_t n) {
    std::size_t got = read_at(pos_, dst, n);
    pos_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t FileStream::read_at(std::int64_t pos, void* dst, std::size_t n) {
    if (fd_ < 0) throw ObjectDisposedException("Cannot access a closed file.");
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, out + got, n - got, pos + static_cast<std::int64_t>(got));
        if (r < 0) {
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
    pos_ += static_cast<std::int64_t>(n);
}

std::int64_t FileStream::seek(std::int64_t offset, SeekOrigin origin) {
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
    pos_ = std::min(pos_, length);
}

void FileStream::flush() {
    if (fd_ >= 0 && mode_ != FileMode::Read && ::fsync(fd_) != 0 && errno != EINVAL)
        throw_io("Cannot flush file", path_, errno);
}

// -------------------------------------------------------------- MemoryStream

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes, bool writable)
    : buffer_(std::move(bytes)), writable_(writable) {}

MemoryStream::MemoryStream(std::span<const std::uint8_t> view, std::shared_ptr<const void> owner)
    : view_(view), owner_(std::move(owner)), writable_(false) {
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
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= all.size()) return 0;
    std::size_t got = std::min(n, all.size() - static_cast<std::size_t>(pos));
    std::memcpy(dst, all.data() + pos, got);
    return got;
}

void MemoryStream::write(const void* src, std::size_t n) {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    std::size_t end = static_cast<std::size_t>(pos_) + n;
    if (end > buffer_.size()) buffer_.resize(end);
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

std::vector<std::uint8_t> MemoryStream::take_bytes() {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    pos_ = 0;
    return std::move(buffer_);
}

// --------------------------------------------------------------- SplitStream

bool SplitStream::chains(const Stream& stream) const {
    if (&stream == this) return true;
    for (const auto& part : parts_) {
        if (part.get() == &stream) return true;
        if (auto* inner = dynamic_cast<const SplitStream*>(part.get()); inner && inner->chains(stream)) return true;
    }
    return false;
}

void SplitStream::insert(std::size_t index, std::shared_ptr<Stream> part) {
    if (!part) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    if (index > parts_.size())
        throw ArgumentOutOfRangeException("Index must be within the bounds of the List. (Parameter 'index')");
    // A chain inside itself would have no length and no end.
    if (auto* inner = dynamic_cast<const SplitStream*>(part.get()); inner && inner->chains(*this))
        throw ArgumentException("A split stream cannot contain itself.");
    if (!part->can_seek()) throw NotSupportedException("The parts of a split stream must support seeking.");
    parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(index), std::move(part));
}

bool SplitStream::can_read() const {
    return std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p->can_read(); });
}

bool SplitStream::can_write() const {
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
        if (at.part) {
            want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(want), at.length - pos_ + at.start));
        } else {
            // At or past the end: the last part grows.
            at.part = parts_.back().get();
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

constexpr const char* kTempMark = ".vemora-tmp-";

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporary files of saves to `target` whose process is gone.
// Temporary files of running saves (this process's too) stay.
void remove_stale_temporaries(const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string prefix = name_of(AtomicFileWriter::temp_prefix(target));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // <pid>-<random>: a process id we can ask about, or not ours to touch.
        const char* digits = name.c_str() + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '-' || errno || pid <= 0 || pid > INT_MAX) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace

std::string AtomicFileWriter::resolve_target(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows before giving up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) throw_io("Cannot read the link", current, errno);
        if (static_cast<std::size_t>(n) == link.size()) throw_io("Cannot read the link", current, ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        current = !link.empty() && link[0] == '/' ? link : folder_of(current) + "/" + link;
    }
    throw_io("Cannot follow the links of", path, ELOOP);
}

std::string AtomicFileWriter::temp_prefix(const std::string& target) {
    const std::string folder = folder_of(target);
    return (target.find('/') == std::string::npos ? std::string() : folder + "/") + "." + name_of(target) + kTempMark;
}

AtomicFileWriter::AtomicFileWriter(std::string target_path) : target_(resolve_target(target_path)) {
    remove_stale_temporaries(target_);
    std::random_device rd;
    const std::string prefix = temp_prefix(target_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 16 && !stream_; ++attempt) {
        temp_ = prefix + std::to_string(rd() & 0xffffff);
        int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw_io("Cannot create file", temp_, errno);
        }
        ::close(fd);
        stream_ = std::make_unique<FileStream>(temp_, FileMode::ReadWrite);
    }
    if (!stream_) throw IOException("Cannot create a temporary file beside '" + target_ + "'");
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) {
        stream_.reset();
        ::unlink(temp_.c_str());
    }
}

void AtomicFileWriter::commit() {
    stream_->flush();
    stream_->close();
    // Keep what an existing target had: its owner where this process may
    // give it (the group alone, else nothing), then its mode, as a change
    // of owner clears the set-id bits.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (::chown(temp_.c_str(), st.st_uid, st.st_gid) != 0)
            (void)::chown(temp_.c_str(), static_cast<uid_t>(-1), st.st_gid);
        ::chmod(temp_.c_str(), st.st_mode & 07777);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw_io("Cannot replace file", target_, errno);
    committed_ = true;
}

}  // namespace vemora::engine

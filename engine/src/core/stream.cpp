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
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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

/*
 * Wraps a shared stream in containers that check arguments, track disposal and copy contents into
 * byte arrays, files or other streams. Stream access goes through stream_ref(), which throws once
 * dispose() has dropped the pointer. The bulk copies, to_bytes() and save(), start from absolute
 * positions and put the stream's own position back afterwards. File and split containers keep a
 * second, typed pointer to the same stream object the base holds, and a split container also
 * records which parts it has to dispose. Sources put off building a container until it is first
 * asked for, then hand out that same one.
 */
#include "vemora/engine/stream_container.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <climits>

namespace vemora::engine {

namespace {

// Held as 64 bits so that it compares directly with stream lengths, which can be larger.
constexpr std::int64_t kLongestArray = INT32_MAX;

// Reads until `n` bytes are in or the stream ends.
std::size_t read_full(Stream& s, std::uint8_t* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // One read may deliver less than asked, so the rest is requested again behind what is
        // already in. With n = 10 and reads of 4, 4 and 0, the result is 8; callers detect a short
        // stream by comparing the result with n.
        const std::size_t r = s.read(dst + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

// True when writing into one of the streams would change what is read
// from the other during the same copy.
bool overlaps(const Stream& a, const Stream& b) {
    // A split stream reads from its parts, so saving a chain into one of its own parts would
    // overwrite bytes still to be copied. The cast gives null for other kinds of stream, which
    // then chain nothing.
    auto chains = [](const Stream& chain, const Stream& s) {
        auto* split = dynamic_cast<const SplitStream*>(&chain);
        return split && split->chains(s);
    };
    // Either side may be the chain, hence the test in both directions.
    return &a == &b || chains(a, b) || chains(b, a);
}

// Runs `body` with the stream's position put back afterwards, also when
// the body throws.
template <class F>
auto keeping_position(Stream& s, F&& body) {
    const std::int64_t saved = s.position();
    try {
        // A void body has no result to hold while seeking back, so it needs its own branch.
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            s.seek(saved, SeekOrigin::Begin);
        } else {
            auto r = body();
            s.seek(saved, SeekOrigin::Begin);
            return r;
        }
    } catch (...) {
        // A failure to seek back is swallowed here so that the caller sees the body's exception,
        // not a second one that hides it.
        try {
            s.seek(saved, SeekOrigin::Begin);
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

// ------------------------------------------------------------ StreamContainer

StreamContainer::StreamContainer(std::shared_ptr<Stream> stream, bool dispose_stream)
    : stream_(std::move(stream)), dispose_stream_(dispose_stream) {
    if (!stream_) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
}

StreamContainer::~StreamContainer() = default;

void StreamContainer::dispose() {
    if (!stream_) return;
    // The pointer is moved out before closing, so the container already counts as disposed while
    // close() and release() run, and a second dispose() returns at once.
    std::shared_ptr<Stream> s = std::move(stream_);
    stream_.reset();
    if (dispose_stream_) s->close();
    // Runs whatever dispose_stream_ says: the parts of a split container carry their own flags.
    release();
}

// The single check for disposal; the other members reach it directly or through stream(). The
// reference is to the member itself, so it goes null when the container is disposed; copy the
// pointer to keep the stream.
const std::shared_ptr<Stream>& StreamContainer::stream_ref() const {
    if (!stream_) throw ObjectDisposedException("Cannot access a disposed object. Object name: 'StreamContainer'.");
    return stream_;
}

Stream& StreamContainer::stream() const {
    return *stream_ref();
}

bool StreamContainer::is_stream_disposed_on_close() const {
    // Called only for its check, so that a disposed container throws instead of answering.
    stream_ref();
    return dispose_stream_;
}

bool StreamContainer::can_read() const {
    return stream().can_read();
}
bool StreamContainer::can_write() const {
    return stream().can_write();
}
bool StreamContainer::can_seek() const {
    return stream().can_seek();
}
std::int64_t StreamContainer::position() const {
    return stream().position();
}
void StreamContainer::set_position(std::int64_t position) {
    // Checked before the stream is touched, so a negative value is reported as such even on a
    // disposed container.
    if (position < 0) throw ArgumentOutOfRangeException("Non-negative number required. (Parameter 'value')");
    stream().seek(position, SeekOrigin::Begin);
}
std::int64_t StreamContainer::length() const {
    return stream().length();
}
void StreamContainer::set_length(std::int64_t length) {
    if (length < 0) throw ArgumentOutOfRangeException("Non-negative number required. (Parameter 'value')");
    stream().set_length(length);
}

std::size_t StreamContainer::read(std::span<std::uint8_t> dst) {
    // Fewer bytes than dst holds come back only when the stream ends first.
    return read_full(stream(), dst.data(), dst.size());
}

int StreamContainer::read_byte() {
    std::uint8_t b = 0;
    // Bytes come back as 0 to 255, which leaves -1 free to mean the end of the stream.
    return read_full(stream(), &b, 1) == 1 ? b : -1;
}

void StreamContainer::write(std::span<const std::uint8_t> src) {
    stream().write(src.data(), src.size());
}

void StreamContainer::write_byte(std::uint8_t value) {
    stream().write(&value, 1);
}

std::int64_t StreamContainer::seek(std::int64_t offset, SeekOrigin origin) {
    // An enum can hold a value cast from any integer, so unknown origins are turned away before
    // they reach the stream.
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        throw ArgumentException("Invalid seek origin. (Parameter 'origin')");
    return stream().seek(offset, origin);
}

void StreamContainer::seek_begin() {
    stream().seek(0, SeekOrigin::Begin);
}

void StreamContainer::flush() {
    stream().flush();
}

std::vector<std::uint8_t> StreamContainer::to_bytes() {
    Stream& s = stream();
    const std::int64_t len = s.length();
    // Tested here although the ranged overload has a limit too, so that too much content is
    // reported as an overflow and not as a bad argument the caller never passed.
    if (len > kLongestArray)
        throw OverflowException("The content of " + std::to_string(len) +
                                " bytes is longer than a byte array can be (2147483647 bytes).");
    return to_bytes(0, len);
}

std::vector<std::uint8_t> StreamContainer::to_bytes(std::int64_t position, std::int64_t count) {
    Stream& s = stream();
    if (position < 0) throw ArgumentOutOfRangeException("Non-negative number required. (Parameter 'position')");
    if (count < 0) throw ArgumentOutOfRangeException("Non-negative number required. (Parameter 'bytes_count')");
    if (count > kLongestArray)
        throw ArgumentOutOfRangeException("A byte array holds at most 2147483647 bytes, not " + std::to_string(count) +
                                          ". (Parameter 'bytes_count')");
    const std::int64_t len = s.length();
    // Written as a subtraction because position + count could overflow. With 10 bytes and position
    // 8, a count of 2 passes and 3 throws; position 10 with count 0 gives an empty array.
    if (position > len || count > len - position)
        throw ArgumentOutOfRangeException("The range of " + std::to_string(count) + " bytes at " +
                                          std::to_string(position) + " lies past the end of the " +
                                          std::to_string(len) + " bytes. (Parameter 'bytes_count')");
    return keeping_position(s, [&] {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        s.seek(position, SeekOrigin::Begin);
        if (read_full(s, out.data(), out.size()) != out.size())
            throw EndOfStreamException("The stream ended before its stated length.");
        return out;
    });
}

// Gives the number of bytes to copy: the whole length when none is asked for, otherwise the
// request, which may be anything from 0 up to and including the stream's length.
std::int64_t StreamContainer::checked_length(std::optional<std::int64_t> length) const {
    const std::int64_t len = stream().length();
    if (!length) return len;
    if (*length < 0) throw ArgumentOutOfRangeException("Non-negative number required. (Parameter 'length')");
    if (*length > len)
        throw ArgumentOutOfRangeException("The length " + std::to_string(*length) + " exceeds the " +
                                          std::to_string(len) + " bytes of the container. (Parameter 'length')");
    return *length;
}

void StreamContainer::save(Stream& destination, std::int32_t buffer_size, std::optional<std::int64_t> length) {
    Stream& s = stream();
    if (buffer_size <= 0) throw ArgumentOutOfRangeException("Positive number required. (Parameter 'buffer_size')");
    if (overlaps(s, destination))
        throw ArgumentException("A container cannot be copied into its own stream. (Parameter 'destination')");
    const std::int64_t total = checked_length(length);
    keeping_position(s, [&] {
        // The buffer is no larger than the content, so a short stream does not pay for a large
        // buffer_size. For a total of 0 it is one byte and the loop below does not run.
        std::vector<std::uint8_t> buf(
            static_cast<std::size_t>(std::min<std::int64_t>(buffer_size, std::max<std::int64_t>(total, 1))));
        s.seek(0, SeekOrigin::Begin);
        for (std::int64_t left = total; left > 0;) {
            // With 10 bytes and a buffer of 4, the chunks are 4, 4 and 2.
            const auto chunk =
                static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
            // The destination is written chunk by chunk, so it already holds the earlier chunks
            // when this throws.
            if (read_full(s, buf.data(), chunk) != chunk)
                throw EndOfStreamException("The stream ended before its stated length.");
            destination.write(buf.data(), chunk);
            left -= static_cast<std::int64_t>(chunk);
        }
    });
}

void StreamContainer::save(const std::string& path, std::int32_t buffer_size, std::optional<std::int64_t> length) {
    // Makes a disposed container throw before a writer is set up for the path.
    stream();
    AtomicFileWriter writer(path);
    save(writer.stream(), buffer_size, length);
    // Reached only after a complete copy; an exception from save() skips it.
    writer.commit();
}

void StreamContainer::write_to(StreamContainer& destination, std::optional<std::int64_t> length) {
    // The bytes go in from wherever the destination's stream stands, as neither container rewinds
    // it.
    save(destination.stream(), kReadWriteBytesCount, length);
}

// -------------------------------------------------------- FileStreamContainer

FileStreamContainer::FileStreamContainer(std::shared_ptr<FileStream> file, bool created)
    : StreamContainer(file, true), file_(std::move(file)), created_(created) {}

std::shared_ptr<FileStreamContainer> FileStreamContainer::create(const std::optional<std::string>& path,
                                                                 bool is_temporal) {
    std::shared_ptr<FileStream> file;
    if (path)
        file = std::make_shared<FileStream>(*path, FileMode::Create);
    else
        file = FileStream::create_temporary();
    // Set in both cases, so is_temporal also decides for a file made without a path.
    file->set_remove_on_close(is_temporal);
    return std::shared_ptr<FileStreamContainer>(new FileStreamContainer(std::move(file), true));
}

std::shared_ptr<FileStreamContainer> FileStreamContainer::open(const std::string& path) {
    std::shared_ptr<FileStream> file;
    try {
        file = std::make_shared<FileStream>(path, FileMode::Open);
    } catch (const UnauthorizedAccessException&) {
        file = std::make_shared<FileStream>(path, FileMode::Read);
    }
    return std::shared_ptr<FileStreamContainer>(new FileStreamContainer(std::move(file), false));
}

const std::string& FileStreamContainer::file_path() const {
    // file_ outlives dispose(), so without this check a disposed container would still answer. The
    // three members below do the same.
    stream();
    return file_->path();
}

bool FileStreamContainer::is_created() const {
    stream();
    return created_;
}

bool FileStreamContainer::is_temporal() const {
    stream();
    return file_->removes_on_close();
}

void FileStreamContainer::set_is_temporal(bool temporal) {
    stream();
    file_->set_remove_on_close(temporal);
}

// ------------------------------------------------------- SplitStreamContainer

SplitStreamContainer::SplitStreamContainer(std::shared_ptr<Stream> first, bool dispose_stream)
    : StreamContainer(std::make_shared<SplitStream>(), dispose_stream),
      chain_(std::static_pointer_cast<SplitStream>(stream_ref())) {
    // The base has just created the chain, which is why the cast above is sound. Here `first` is
    // copied into the chain and only then moved into the part list.
    chain_->insert(0, first);
    parts_.push_back({std::move(first), nullptr, dispose_stream});
}

SplitStreamContainer::SplitStreamContainer(std::shared_ptr<StreamContainer> first, bool dispose_stream)
    : StreamContainer(std::make_shared<SplitStream>(), dispose_stream),
      chain_(std::static_pointer_cast<SplitStream>(stream_ref())) {
    // Has to come before first->stream_ref(), which would go through the null pointer.
    if (!first) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    chain_->insert(0, first->stream_ref());
    parts_.push_back({nullptr, std::move(first), dispose_stream});
}

SplitStream& SplitStreamContainer::chain() const {
    stream();
    return *chain_;
}

void SplitStreamContainer::insert(std::int32_t index, std::shared_ptr<StreamContainer> part, bool dispose_stream) {
    SplitStream& c = chain();
    if (!part) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    // An index equal to the number of parts is allowed and appends.
    if (index < 0 || static_cast<std::size_t>(index) > parts_.size())
        throw ArgumentOutOfRangeException("Index must be within the bounds of the List. (Parameter 'position')");
    // The chain goes first: if it throws, parts_ is unchanged. Both use the same index, which
    // keeps their orders alike.
    c.insert(static_cast<std::size_t>(index), part->stream_ref());
    parts_.insert(parts_.begin() + index, Part{nullptr, std::move(part), dispose_stream});
}

std::size_t SplitStreamContainer::part_count() const {
    return chain().part_count();
}

void SplitStreamContainer::release() {
    // Taken into a local list so that parts_ is empty before any part is closed; the references
    // are dropped when the list goes out of scope.
    std::vector<Part> parts = std::move(parts_);
    parts_.clear();
    for (auto& p : parts) {
        if (!p.dispose) continue;
        // A part holds either a container or a bare stream. A container is disposed through its
        // own dispose(), so its own flag decides whether its stream is closed.
        if (p.container)
            p.container->dispose();
        else
            p.stream->close();
    }
}

// ------------------------------------------------------------------ Sources

Source::~Source() = default;

std::shared_ptr<StreamContainer> Source::stream_container() {
    // If make_container() throws, container_ stays null and the next call tries again. Once built,
    // the same container is returned even after someone has disposed it.
    if (!container_) container_ = make_container();
    return container_;
}

StreamSource::StreamSource(std::shared_ptr<Stream> stream, bool dispose_stream)
    : stream_(std::move(stream)), dispose_stream_(dispose_stream) {
    if (!stream_) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
}

std::shared_ptr<StreamContainer> StreamSource::make_container() {
    return std::make_shared<StreamContainer>(stream_, dispose_stream_);
}

FileCreateSource::FileCreateSource(std::string path, bool is_temporal)
    : path_(std::move(path)), temporal_(is_temporal) {}

std::shared_ptr<StreamContainer> FileCreateSource::make_container() {
    // The file is created at the first stream_container() call, not when the source is
    // constructed.
    return FileStreamContainer::create(path_, temporal_);
}

FileOpenSource::FileOpenSource(std::string path) : path_(std::move(path)) {}

std::shared_ptr<StreamContainer> FileOpenSource::make_container() {
    return FileStreamContainer::open(path_);
}

}  // namespace vemora::engine

/*
 * Tests streams and the containers that wrap them: reading, copying, joining several parts into
 * one, and who closes what. Most tests build small in-memory streams from strings, run one
 * operation, and compare both the bytes and the position left behind. Those on files work in a
 * temporary directory and look at the disk to see whether a file was replaced, kept or deleted.
 * Ownership is given by a flag when a stream or part is handed over, and disposal is checked from
 * both sides.
 */
#include "vemora/engine/stream_container.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include "core/temp_files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vemora::engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::shared_ptr<MemoryStream> memory(const std::string& s) {
    return std::make_shared<MemoryStream>(bytes_of(s));
}

std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Takes the whole buffer whatever the stream's position, so a check neither needs a seek nor
// disturbs the stream.
std::string content(const MemoryStream& s) {
    auto b = s.bytes();
    return std::string(b.begin(), b.end());
}

fs::path temp_dir() {
    return test_files::temp_dir("vemora-container-test-");
}

using test_files::slurp;

// A read-only stream that hands out at most one byte per read, as pipes
// and some Python raw streams do.
class Trickle final : public Stream {
public:
    // The seekable flag changes only what can_seek reports; seek itself still works. A refusal of
    // an unseekable stream therefore has to come from asking can_seek.
    explicit Trickle(std::string s, bool seekable = true) : inner_(bytes_of(s)), seekable_(seekable) {}
    bool can_read() const override { return true; }
    bool can_write() const override { return false; }
    bool can_seek() const override { return seekable_; }
    // A request for 0 bytes stays 0; any larger one is cut to a single byte, so a caller has to
    // loop to fill its buffer.
    std::size_t read(void* dst, std::size_t n) override { return inner_.read(dst, n ? 1 : 0); }
    void write(const void*, std::size_t) override { throw NotSupportedException("read only"); }
    std::int64_t seek(std::int64_t o, SeekOrigin w) override { return inner_.seek(o, w); }
    std::int64_t position() const override { return inner_.position(); }
    std::int64_t length() const override { return inner_.length(); }
    void set_length(std::int64_t) override { throw NotSupportedException("read only"); }
    void flush() override {}

private:
    MemoryStream inner_;
    bool seekable_;
};

}  // namespace

TEST(StreamContainer, ReadsFillTheBufferAcrossShortReads) {
    StreamContainer c(std::make_shared<Trickle>("abcdef"), false);
    Bytes buf(4);
    // Takes four one-byte reads underneath; a container that passed on the first short read would
    // return 1.
    EXPECT_EQ(c.read(buf), 4u);
    EXPECT_EQ(text(buf), "abcd");
    // Two of the six bytes are left, so the end of the stream cuts this read short without an
    // error.
    EXPECT_EQ(c.read(buf), 2u);
    EXPECT_EQ(c.read_byte(), -1);
    c.seek_begin();
    EXPECT_EQ(c.read_byte(), 'a');
}

TEST(StreamContainer, ToBytesKeepsThePositionAndRefusesRangesPastTheEnd) {
    StreamContainer c(memory("0123456789"), false);
    c.set_position(7);
    EXPECT_EQ(text(c.to_bytes()), "0123456789");
    EXPECT_EQ(text(c.to_bytes(2, 3)), "234");
    // An empty range exactly at the end is valid; the same empty range one further, at 11, is
    // refused below.
    EXPECT_EQ(text(c.to_bytes(10, 0)), "");
    EXPECT_EQ(c.position(), 7);
    // 8 + 3 is 11, one past the ten bytes there are.
    EXPECT_THROW(c.to_bytes(8, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(c.to_bytes(11, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(c.to_bytes(-1, 1), ArgumentOutOfRangeException);
    // Huge counts get the same range error rather than a failed allocation.
    EXPECT_THROW(c.to_bytes(0, std::int64_t{1} << 31), ArgumentOutOfRangeException);
    EXPECT_THROW(c.to_bytes(0, INT64_MAX), ArgumentOutOfRangeException);
    // Refused calls must leave the position alone just as successful ones do.
    EXPECT_EQ(c.position(), 7);
}

TEST(StreamContainer, SaveCopiesFromTheStartInChunksAndKeepsThePosition) {
    StreamContainer c(memory("hello world"), false);
    c.set_position(3);
    MemoryStream out;
    // The leading byte shows that the copy goes in at the target's current position and does not
    // rewind or clear it.
    out.write(">", 1);
    // Eleven bytes in chunks of 2 make five full chunks and a last one of 1, so the partial chunk
    // is covered.
    c.save(out, 2);
    EXPECT_EQ(content(out), ">hello world");
    MemoryStream part;
    c.save(part, 4096, 5);
    EXPECT_EQ(content(part), "hello");
    EXPECT_EQ(c.position(), 3);
    // A chunk of 0 bytes could never make progress, so it is refused.
    EXPECT_THROW(c.save(part, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(c.save(part, 16, 12), ArgumentOutOfRangeException);
    EXPECT_THROW(c.save(part, 16, -1), ArgumentOutOfRangeException);
    // Into its own stream the copy would read what it writes.
    EXPECT_THROW(c.save(c.stream()), ArgumentException);
}

TEST(StreamContainer, SaveToAFileReplacesItOnlyWhenWhole) {
    const fs::path path = temp_dir() / "saved.bin";
    { std::ofstream(path) << "old"; }
    StreamContainer c(memory("new content"), false);
    c.save(path.string(), 3, 3);
    EXPECT_EQ(slurp(path), "new");
    // Asking for 99 of 11 bytes must fail before the existing file is touched, so its earlier
    // content is still there afterwards.
    EXPECT_THROW(c.save(path.string(), 3, 99), ArgumentOutOfRangeException);
    EXPECT_EQ(slurp(path), "new");
    fs::remove(path);
}

TEST(StreamContainer, WriteToAnotherContainer) {
    StreamContainer a(memory("abc"), false);
    auto target = std::make_shared<MemoryStream>();
    StreamContainer b(target, false);
    b.write(bytes_of("x"));
    a.write_to(b);
    // The second copy starts from the beginning of a again and takes 1 byte, so b receives x, abc
    // and a in turn.
    a.write_to(b, 1);
    EXPECT_EQ(content(*target), "xabca");
    EXPECT_THROW(a.write_to(a), ArgumentException);
}

TEST(StreamContainer, DisposalClosesOnlyAnOwnedStreamAndThenRefusesEverything) {
    const fs::path path = temp_dir() / "owned.bin";
    auto borrowed = memory("abc");
    {
        StreamContainer c(borrowed, false);
        c.dispose();
        // A second dispose must do nothing, since owners may call it more than once.
        c.dispose();
        EXPECT_TRUE(c.disposed());
        EXPECT_THROW(c.read_byte(), ObjectDisposedException);
        EXPECT_THROW(c.length(), ObjectDisposedException);
        EXPECT_THROW(c.is_stream_disposed_on_close(), ObjectDisposedException);
        EXPECT_THROW(c.to_bytes(), ObjectDisposedException);
    }
    // The container was told not to own this stream, so it still answers after the disposal.
    EXPECT_EQ(borrowed->length(), 3);
    auto file = std::make_shared<FileStream>(path.string(), FileMode::Create);
    StreamContainer owner(file, true);
    owner.dispose();
    // The test's own pointer keeps the object alive, which lets it see that the container closed
    // the file and did not merely drop its reference.
    EXPECT_THROW(file->length(), ObjectDisposedException);
    EXPECT_THROW(StreamContainer(nullptr, false), ArgumentNullException);
    fs::remove(path);
}

TEST(FileStreamContainer, TemporaryFilesGoWhenDisposedOrDropped) {
    const fs::path path = temp_dir() / "temporal.bin";
    auto c = FileStreamContainer::create(path.string(), true);
    EXPECT_TRUE(c->is_created());
    EXPECT_TRUE(c->is_temporal());
    c->write(bytes_of("data"));
    EXPECT_TRUE(fs::exists(path));
    c->dispose();
    EXPECT_FALSE(fs::exists(path));

    std::string dropped;
    {
        // Without a path the container picks one itself. The name is copied out because it is
        // needed after t is gone, when the destructor alone must have removed the file.
        auto t = FileStreamContainer::create(std::nullopt, true);
        dropped = t->file_path();
        EXPECT_TRUE(fs::exists(dropped));
    }
    EXPECT_FALSE(fs::exists(dropped));

    // A kept file stays, also when it was marked temporary and then not.
    auto kept = FileStreamContainer::create(path.string(), true);
    // The mark is read at disposal rather than at creation, so clearing it at any time before then
    // keeps the file.
    kept->set_is_temporal(false);
    kept->write(bytes_of("kept"));
    kept->dispose();
    EXPECT_EQ(slurp(path), "kept");
    EXPECT_THROW(kept->file_path(), ObjectDisposedException);

    auto opened = FileStreamContainer::open(path.string());
    EXPECT_FALSE(opened->is_created());
    EXPECT_FALSE(opened->is_temporal());
    EXPECT_TRUE(opened->can_write());
    EXPECT_EQ(text(opened->to_bytes()), "kept");
    opened->dispose();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_THROW(FileStreamContainer::open((temp_dir() / "missing.bin").string()), FileNotFoundException);
    fs::remove(path);
}

TEST(SplitStream, ReadsSeeksAndWritesAcrossParts) {
    auto a = memory("abc");
    auto b = memory("");
    auto c = memory("defg");
    SplitStream s;
    s.insert(0, a);
    s.insert(1, c);
    // Inserting at 1 again pushes c back to 2, giving abc, an empty part, then defg: 3 + 0 + 4 = 7
    // bytes.
    s.insert(1, b);
    EXPECT_EQ(s.length(), 7);
    char buf[8] = {};
    EXPECT_EQ(s.seek(2, SeekOrigin::Begin), 2);
    // Starting at 2, the read takes c from the first part, steps over the empty one and takes all
    // of defg: 5 bytes of the 8 asked for.
    EXPECT_EQ(s.read(buf, 8), 5u);
    EXPECT_EQ(std::string(buf, 5), "cdefg");
    EXPECT_EQ(s.read(buf, 8), 0u);
    // Writes stay inside the parts; past the end the last part grows.
    s.seek(2, SeekOrigin::Begin);
    // Position 2 is the last byte of a, so X lands there and YZ overwrites the first two bytes of
    // c.
    s.write("XYZ", 3);
    s.seek(0, SeekOrigin::End);
    s.write("!", 1);
    EXPECT_EQ(content(*a), "abX");
    EXPECT_EQ(content(*b), "");
    EXPECT_EQ(content(*c), "YZfg!");
    // Bytes 1 to 4 of the joined content are b and X from a, then Y and Z from c.
    EXPECT_EQ(s.read_at(1, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "bXYZ");
    // The first two parts hold 3 bytes, so a length of 5 leaves 2 in the last part.
    s.set_length(5);
    EXPECT_EQ(content(*c), "YZ");
    // A length of 2 would have to cut into a, but only the last part may change size.
    EXPECT_THROW(s.set_length(2), NotSupportedException);
    EXPECT_THROW(s.seek(-1, SeekOrigin::Begin), IOException);
}

TEST(SplitStream, RefusesItselfAndUnseekableParts) {
    auto outer = std::make_shared<SplitStream>();
    auto inner = std::make_shared<SplitStream>();
    // With outer inside inner, putting inner into outer would close a loop in which length or read
    // never ends, so the check must look through nested parts as well as at the stream itself.
    inner->insert(0, outer);
    EXPECT_THROW(outer->insert(0, inner), ArgumentException);
    EXPECT_THROW(outer->insert(0, outer), ArgumentException);
    EXPECT_THROW(outer->insert(3, memory("x")), ArgumentOutOfRangeException);
    EXPECT_THROW(outer->insert(0, nullptr), ArgumentNullException);
    EXPECT_THROW(outer->insert(0, std::make_shared<Trickle>("x", false)), NotSupportedException);
    // Each refused insert must leave the list as it was.
    EXPECT_EQ(outer->part_count(), 0u);
    SplitStream empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(empty.can_write());
    // An empty split stream has no last part that could grow to take the byte.
    EXPECT_THROW(empty.write("x", 1), NotSupportedException);
}

TEST(SplitStreamContainer, InsertedPartsAreDisposedByTheirFlags) {
    auto first = memory("12");
    auto kept = std::make_shared<StreamContainer>(memory("34"), false);
    auto owned = std::make_shared<StreamContainer>(memory("56"), false);
    SplitStreamContainer split(first, false);
    split.insert(1, owned, true);
    // This lands between first and owned, so the order becomes 12, 34, 56 although owned was
    // inserted earlier.
    split.insert(1, kept, false);
    EXPECT_EQ(split.part_count(), 3u);
    EXPECT_EQ(text(split.to_bytes()), "123456");
    // Four bytes from offset 1 take the end of the first part, the whole second and the start of
    // the third.
    EXPECT_EQ(text(split.to_bytes(1, 4)), "2345");
    EXPECT_THROW(split.insert(4, kept, false), ArgumentOutOfRangeException);
    EXPECT_THROW(split.insert(0, nullptr, false), ArgumentNullException);
    // Disposal reaches only the part inserted with true; kept and the first stream were handed
    // over with false and stay usable.
    split.dispose();
    EXPECT_FALSE(kept->disposed());
    EXPECT_TRUE(owned->disposed());
    EXPECT_EQ(first->length(), 2);
    EXPECT_THROW(split.part_count(), ObjectDisposedException);
}

TEST(Sources, HandOutOneContainer) {
    auto stream = memory("abc");
    StreamSource source(stream, false);
    auto c = source.stream_container();
    // Repeated calls must give the same container, or disposing one would leave another over the
    // same stream.
    EXPECT_EQ(c, source.stream_container());
    EXPECT_EQ(text(c->to_bytes()), "abc");
    EXPECT_FALSE(c->is_stream_disposed_on_close());

    const fs::path path = temp_dir() / "source.bin";
    FileCreateSource created(path.string(), true);
    created.stream_container()->write(bytes_of("xy"));
    // Opened while the creating container is still open, so the bytes written must already be
    // visible through a second handle on the path.
    FileOpenSource opened(path.string());
    EXPECT_EQ(text(opened.stream_container()->to_bytes()), "xy");
    created.stream_container()->dispose();
    EXPECT_FALSE(fs::exists(path));
}

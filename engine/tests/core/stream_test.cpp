#include "vemora/engine/stream.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vemora::engine;

namespace {

fs::path temp_dir() {
    auto dir = fs::temp_directory_path() / ("vemora-stream-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(MemoryStream, ReadWriteSeekTruncate) {
    MemoryStream s;
    s.write("hello world", 11);
    EXPECT_EQ(s.length(), 11);
    EXPECT_EQ(s.seek(-5, SeekOrigin::End), 6);
    char buf[8] = {};
    EXPECT_EQ(s.read(buf, 8), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(s.read(buf, 8), 0u);
    s.set_length(5);
    EXPECT_EQ(s.position(), 5);
    EXPECT_EQ(s.read_at(1, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "ell");
    EXPECT_THROW(s.seek(-6, SeekOrigin::End), IOException);
    EXPECT_THROW(s.read_exact_at(3, buf, 4), EndOfStreamException);
}

TEST(MemoryStream, ViewIsReadOnly) {
    auto owner = std::make_shared<std::string>("abc");
    MemoryStream s(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(owner->data()), 3), owner);
    EXPECT_FALSE(s.can_write());
    EXPECT_THROW(s.write("x", 1), NotSupportedException);
    char c;
    s.read_exact(&c, 1);
    EXPECT_EQ(c, 'a');
}

TEST(FileStream, MissingFileNamesThePath) {
    try {
        FileStream s("/nonexistent/dir/file.psd", FileMode::Read);
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/file.psd"), std::string::npos);
        EXPECT_STREQ(e.type_name(), "System.IO.FileNotFoundException");
    }
}

TEST(AtomicFileWriter, KeepsTargetUntilCommit) {
    auto dir = temp_dir();
    auto target = dir / "out.bin";
    { std::ofstream(target, std::ios::binary) << "original"; }
    {
        AtomicFileWriter w(target.string());
        w.stream().write("partial", 7);
        // dropped without commit: the target stays, the temporary goes
    }
    EXPECT_EQ(slurp(target), "original");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    {
        AtomicFileWriter w(target.string());
        w.stream().write("replaced", 8);
        w.commit();
    }
    EXPECT_EQ(slurp(target), "replaced");
    fs::remove_all(dir);
}

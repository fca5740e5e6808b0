#include "vemora/engine/stream.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include "core/temp_files.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vemora::engine;

namespace {

fs::path temp_dir() {
    return test_files::temp_dir("vemora-stream-test-");
}

using test_files::slurp;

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

// A save through a symbolic link replaces the file the link leads to and
// keeps the link; a dangling link gets its file made.
TEST(AtomicFileWriter, WritesThroughSymbolicLinks) {
    auto dir = temp_dir();
    fs::create_directories(dir / "real");
    auto target = dir / "real" / "doc.psd";
    { std::ofstream(target, std::ios::binary) << "original"; }
    fs::create_symlink("real/doc.psd", dir / "inner");  // relative to its folder
    fs::create_symlink(dir / "inner", dir / "outer");   // a chain
    fs::create_symlink("real/new.psd", dir / "dangling");
    auto save = [](const fs::path& p, const std::string& text) {
        AtomicFileWriter w(p.string());
        w.stream().write(text.data(), text.size());
        w.commit();
    };
    save(dir / "outer", "through two links");
    EXPECT_TRUE(fs::is_symlink(dir / "outer"));
    EXPECT_TRUE(fs::is_symlink(dir / "inner"));
    EXPECT_EQ(slurp(target), "through two links");
    save(dir / "dangling", "made");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(slurp(dir / "real" / "new.psd"), "made");
    EXPECT_EQ(AtomicFileWriter::resolve_target((dir / "outer").string()), (dir / "real/doc.psd").string());
    fs::create_symlink("loop", dir / "loop");
    EXPECT_THROW(AtomicFileWriter((dir / "loop").string()), IOException);
    fs::remove_all(dir);
}

// The replaced file keeps its mode, and its owner where the process may
// set it (root may give any; others their own).
TEST(AtomicFileWriter, KeepsModeAndOwner) {
    auto dir = temp_dir();
    auto target = dir / "owned.bin";
    { std::ofstream(target, std::ios::binary) << "original"; }
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    const uid_t uid = root ? 12345 : ::geteuid();
    const gid_t gid = root ? 23456 : ::getegid();
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), uid, gid), 0);
    }
    {
        AtomicFileWriter w(target.string());
        w.stream().write("replaced", 8);
        w.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(slurp(target), "replaced");
    fs::remove_all(dir);
}

// Temporaries are named after their target and process; the next save to
// a target removes those whose process is gone, and only those.
TEST(AtomicFileWriter, RemovesStaleTemporariesOfTheSameTarget) {
    auto dir = temp_dir();
    auto target = dir / "doc.psd";
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);  // reaped: the id names no process now
    const std::string prefix = AtomicFileWriter::temp_prefix(target.string());
    EXPECT_EQ(prefix, (dir / ".doc.psd.vemora-tmp-").string());
    const std::vector<std::string> stale = {prefix + std::to_string(gone) + "-77"};
    const std::vector<std::string> kept = {
        prefix + std::to_string(::getpid()) + "-88",                               // a save still running
        (dir / ".other.psd.vemora-tmp-").string() + std::to_string(gone) + "-99",  // another target's
        prefix + "notapid",                                                        // not one of ours
    };
    for (const auto& p : stale) std::ofstream(p) << "killed";
    for (const auto& p : kept) std::ofstream(p) << "keep";
    {
        AtomicFileWriter w(target.string());
        // While it writes, its own temporary is named the same way.
        int own = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".doc.psd.vemora-tmp-" + std::to_string(::getpid()) + "-", 0) == 0)
                ++own;
        EXPECT_EQ(own, 2);
        w.stream().write("new", 3);
        w.commit();
    }
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(slurp(target), "new");
    fs::remove_all(dir);
}

#include "vemora/engine/stream.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include "core/child_process.hpp"
#include "core/temp_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;

namespace {

fs::path temp_dir() {
    return test_files::temp_dir("vemora-stream-test-");
}

using test_files::slurp;
using test_process::in_child;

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

// The system takes a file name up to its first null character: a path
// holding one would read or replace another file, so it is refused.
TEST(FileStream, PathWithANullCharacterIsRefused) {
    auto dir = temp_dir();
    auto decoy = dir / "decoy";
    { std::ofstream(decoy, std::ios::binary) << "decoy"; }
    const std::string path = decoy.string() + std::string("\0.psd", 5);
    for (FileMode mode : {FileMode::Read, FileMode::Create, FileMode::ReadWrite, FileMode::Open})
        EXPECT_THROW(FileStream(path, mode), ArgumentException);
    EXPECT_THROW(AtomicFileWriter{path}, ArgumentException);
    EXPECT_EQ(slurp(decoy), "decoy");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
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

namespace {

void save_text(const fs::path& p, const std::string& text) {
    AtomicFileWriter w(p.string());
    w.stream().write(text.data(), text.size());
    w.commit();
}

// When this process started, as the writer names its temporaries.
std::string own_start_time() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return field;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A save killed while it writes leaves no temporary: it has no name until
// it is put in place.
TEST(AtomicFileWriter, KilledSaveLeavesNoTemporary) {
    auto dir = temp_dir();
    auto target = dir / "doc.psd";
    { std::ofstream(target, std::ios::binary) << "original"; }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never back into the test, whatever fails here.
        test_process::end_with(parent);
        ::close(ready[0]);
        try {
            AtomicFileWriter w(target.string());
            const std::string chunk(1 << 20, 'x');
            w.stream().write(chunk.data(), chunk.size());
            (void)::write(ready[1], "w", 1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    // The child's end only: a child that fails before it writes ends the pipe.
    ::close(ready[1]);
    char c = 0;
    ssize_t n = -1;
    if (test_process::wait_readable(ready[0]))
        while ((n = ::read(ready[0], &c, 1)) < 0 && errno == EINTR) {
        }
    ::kill(child, SIGKILL);
    const int status = test_process::reap(child);
    ::close(ready[0]);
    ASSERT_EQ(n, 1) << "the child did not write (status " << status << ")";
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"doc.psd"});
    EXPECT_EQ(slurp(target), "original");
    fs::remove_all(dir);
}

// Named temporaries (left by earlier versions, or where the file system
// cannot make unnamed files) carry their process's id and start time; the
// next save into the folder removes those whose process is gone, for any
// target, and only those.
TEST(AtomicFileWriter, RemovesStaleTemporariesOfTheFolder) {
    auto dir = temp_dir();
    auto target = dir / "doc.psd";
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);  // reaped: the id names no process now
    const std::string prefix = AtomicFileWriter::temp_prefix(target.string());
    EXPECT_EQ(prefix, (dir / ".doc.psd.vemora-tmp-").string());
    const std::string own = std::to_string(::getpid());
    const std::vector<std::string> stale = {
        prefix + std::to_string(gone) + "-77",                                           // an earlier version's
        prefix + std::to_string(gone) + "-123-77",                                       // a killed save's
        (dir / ".other.psd.vemora-tmp-").string() + std::to_string(gone) + "-123-99",  // another target's
        prefix + own + "-1-55",  // this process's id, reused: another start time
    };
    const std::vector<std::string> kept = {
        prefix + own + "-88",                        // a save of this process, of an earlier version
        prefix + own + "-" + own_start_time() + "-66",  // and of this one
        prefix + "notapid",                          // not one of ours
        (dir / "x.vemora-tmp-").string() + std::to_string(gone) + "-1-2",  // nor this
        prefix + std::to_string(gone) + "-123-44",  // locked: in use by a process of another id space
    };
    for (const auto& p : stale) std::ofstream(p) << "killed";
    for (const auto& p : kept) std::ofstream(p) << "keep";
    const int locked = ::open(kept.back().c_str(), O_RDONLY);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    {
        AtomicFileWriter w(target.string());
        // While it writes, its own temporary has no name.
        EXPECT_EQ(names_in(dir).size(), kept.size());
        w.stream().write("new", 3);
        w.commit();
    }
    ::close(locked);
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(slurp(target), "new");
    fs::remove_all(dir);
}

// A FIFO and a device are written into, never replaced by a regular file;
// a write the device refuses fails the save with the caller's path.
TEST(AtomicFileWriter, WritesThroughWhatIsNoRegularFile) {
    auto dir = temp_dir();
    auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Open for reading first, so that the save's open does not wait; the
    // bytes fit in the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    save_text(fifo, "through the pipe");
    std::string got(64, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ::close(reader);
    EXPECT_EQ(got, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (::geteuid() == 0) {
        // Copies of the null and the full device.
        auto null = dir / "null", full = dir / "full";
        ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
        save_text(null, "gone");
        ASSERT_EQ(::lstat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        try {
            save_text(full, "no room");
            ADD_FAILURE() << "the full device took the bytes";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find("'" + full.string() + "'"), std::string::npos) << e.what();
        }
        ASSERT_EQ(::lstat(full.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(names_in(dir).size(), ::geteuid() == 0 ? 3u : 1u);
    fs::remove_all(dir);
}

// A target the process may not write is refused before anything is
// written: by the system's rule, and a file its owner made read-only
// stays so for the owner, root included.
TEST(AtomicFileWriter, RefusesTargetsTheCallerMayNotWrite) {
    auto dir = temp_dir();
    auto own = dir / "own.psd";
    { std::ofstream(own) << "kept"; }
    ASSERT_EQ(::chmod(own.c_str(), 0444), 0);
    auto refused = [](const fs::path& p) {
        try {
            save_text(p, "replaced");
        } catch (const UnauthorizedAccessException& e) {
            return std::string(e.what()).find("'" + p.string() + "'") != std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(refused(own));
    EXPECT_EQ(slurp(own), "kept");
    if (::geteuid() == 0) {
        // Root may write another user's file whatever its mode, as the
        // system lets it.
        auto others = dir / "others.psd";
        { std::ofstream(others) << "theirs"; }
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(others.c_str(), 0444), 0);
        save_text(others, "root's");
        EXPECT_EQ(slurp(others), "root's");
        // An unprivileged user in a folder it may write: neither root's
        // file of mode 0644 nor its own of 0444.
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
        auto roots = dir / "roots.psd", users = dir / "users.psd";
        { std::ofstream(roots) << "root"; }
        { std::ofstream(users) << "user"; }
        ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
        ASSERT_EQ(::chown(users.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(users.c_str(), 0444), 0);
        const pid_t parent = ::getpid();
        const int status = in_child([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
            test_process::end_with(parent);  // a change of user clears the parent-death signal
            return (refused(roots) ? 0 : 4) | (refused(users) ? 0 : 8);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(slurp(roots), "root");
        EXPECT_EQ(slurp(users), "user");
    }
    fs::remove_all(dir);
}

// A save makes no folders: a new file whose folder is missing, or is a
// file, is refused with the folder named, and nothing is made.
TEST(AtomicFileWriter, NewFileOutsideAnyFolderIsRefused) {
    auto dir = temp_dir();
    { std::ofstream(dir / "plain.txt") << "kept"; }
    struct Case {
        fs::path target;
        std::string folder, says;
    };
    const Case cases[] = {
        {dir / "missing" / "out.png", (dir / "missing").string(), "does not exist"},
        {dir / "missing" / "deeper" / "out.png", (dir / "missing" / "deeper").string(), "does not exist"},
        {dir / "plain.txt" / "out.png", (dir / "plain.txt").string(), "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        try {
            save_text(c.target, "new");
            ADD_FAILURE() << "saved";
        } catch (const DirectoryNotFoundException& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("'" + c.target.string() + "'"), std::string::npos) << text;
            EXPECT_NE(text.find("'" + c.folder + "'"), std::string::npos) << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            EXPECT_STREQ(e.type_name(), "System.IO.DirectoryNotFoundException");
        }
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(slurp(dir / "plain.txt"), "kept");
    // No path at all is the caller's mistake, not a missing file.
    EXPECT_THROW(save_text("", "new"), ArgumentException);
    fs::remove_all(dir);
}

// The replaced file keeps its extended attributes.
TEST(AtomicFileWriter, KeepsExtendedAttributes) {
    auto dir = temp_dir();
    auto target = dir / "tagged.psd";
    { std::ofstream(target) << "original"; }
    const std::string binary("\0\1\2", 3);
    if (::setxattr(target.c_str(), "user.vemora.note", "kept", 4, 0) != 0 ||
        ::setxattr(target.c_str(), "user.vemora.bytes", binary.data(), binary.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    save_text(target, "replaced");
    char value[16] = {};
    EXPECT_EQ(::getxattr(target.c_str(), "user.vemora.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
    EXPECT_EQ(::getxattr(target.c_str(), "user.vemora.bytes", value, sizeof value), 3);
    EXPECT_EQ(std::string(value, 3), binary);
    EXPECT_EQ(slurp(target), "replaced");
    fs::remove_all(dir);
}

// A file of several names keeps them: the new content goes into it once it
// is complete. A stream of this process reading it keeps the old content.
TEST(AtomicFileWriter, HardLinkedTargetKeepsItsLinks) {
    auto dir = temp_dir();
    auto target = dir / "doc.psd", other = dir / "other-name.psd";
    { std::ofstream(target) << "the old, longer content"; }
    fs::create_hard_link(target, other);
    FileStream reading(target.string(), FileMode::Read);
    save_text(target, "new");
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(slurp(other), "new");
    EXPECT_EQ(fs::hard_link_count(target), 2u);
    EXPECT_TRUE(fs::equivalent(target, other));
    std::string old(23, '\0');
    EXPECT_EQ(reading.read_at(0, old.data(), old.size()), old.size());
    EXPECT_EQ(old, "the old, longer content");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"doc.psd", "other-name.psd"}));
    fs::remove_all(dir);
}

// A save that fails names the path the caller gave, never the temporary.
TEST(AtomicFileWriter, FailedSaveNamesTheCallersPath) {
    auto dir = temp_dir();
    auto target = dir / "out.png";
    const int status = in_child([&] {
        // Files of this process may grow to 4 KiB; a longer write fails.
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        try {
            save_text(target, std::string(8192, 'x'));
        } catch (const IOException& e) {
            const std::string text = e.what();
            return text.find("'" + target.string() + "'") != std::string::npos && text.find("vemora-tmp") == std::string::npos ? 0 : 4;
        }
        return 8;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(names_in(dir).empty());
    fs::remove_all(dir);
}

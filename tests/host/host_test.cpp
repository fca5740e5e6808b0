// The host's platform layer, discovery rules and trace.
#include "host/dynamic_library.hpp"
#include "host/host_environment.hpp"
#include "host/pal.hpp"
#include "host/trace.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A fresh folder tree for one test, removed afterwards.
class TempTree {
public:
    TempTree() {
        root_ = fs::temp_directory_path() /
                ("vemora-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TempTree() { fs::remove_all(root_); }
    std::string root() const { return root_.string(); }
    std::string dir(const std::string& rel) const {
        fs::create_directories(root_ / rel);
        return (root_ / rel).string();
    }
    std::string file(const std::string& rel) const {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << "x";
        return (root_ / rel).string();
    }

private:
    fs::path root_;
    static inline int counter_ = 0;
};

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

const char* kLib = "libvemora.clrbridge.so";

}  // namespace

TEST(RuntimeFolderName, ParsesNetcoreMajorDotMinor) {
    struct Case {
        const char* name;
        bool ok;
        int major, minor;
    } cases[] = {
        {"netcore3.1", true, 3, 1},  {"netcore03.01", true, 3, 1},  {"netcore10.0", true, 10, 0},
        {"netcore3", false, 0, 0},   {"netcore3.1.2", false, 0, 0}, {"netcore.1", false, 0, 0},
        {"netcore3.", false, 0, 0},  {"netcore+3.1", false, 0, 0},  {"netcore3.1-rc", false, 0, 0},
        {"Netcore3.1", false, 0, 0}, {"net3.1", false, 0, 0},       {"netcore-1.0", false, 0, 0},
    };
    for (const auto& c : cases) {
        NetcoreVersion v{-1, -1};
        EXPECT_EQ(try_parse(c.name, v), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(v.major, c.major) << c.name;
            EXPECT_EQ(v.minor, c.minor) << c.name;
        }
    }
    EXPECT_TRUE(NetcoreVersion(9, 9) < NetcoreVersion(10, 0));
    EXPECT_FALSE(NetcoreVersion(3, 1) < NetcoreVersion(3, 1));
}

TEST(RuntimeFolderName, NumberBeyondInt32Throws) {
    // The limit itself still parses; leading zeros do not count.
    NetcoreVersion v{-1, -1};
    ASSERT_TRUE(try_parse("netcore2147483647.00000000000000000007", v));
    EXPECT_EQ(v.major, INT32_MAX);
    EXPECT_EQ(v.minor, 7);
    for (const char* name : {"netcore2147483648.0", "netcore1.2147483648", "netcore99999999999.0",
                             "netcore1.99999999999999999999999999"}) {
        v = NetcoreVersion{-1, -1};
        try {
            try_parse(name, v);
            ADD_FAILURE() << name << ": no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi") << name;
        }
        EXPECT_EQ(v.major, -1) << name << ": the version is left as it was";
    }
    // The error ends the discovery instead of skipping the folder.
    TempTree t;
    t.file("netcore5.0/" + std::string(kLib));
    t.dir("netcore4294967296.0");
    std::string path = "unchanged";
    EXPECT_THROW(pal::get_major_netcore_path(t.root(), kLib, path), std::out_of_range);
    EXPECT_EQ(path, "unchanged");
}

TEST(Pal, TextHelpers) {
    struct {
        const char* text;
        int32_t value;
    } ints[] = {{"1", 1}, {"2", 2}, {" 3", 3}, {"1a", 1}, {"abc", 0}, {"", 0}, {"-1", -1}, {"0", 0}};
    for (const auto& c : ints) EXPECT_EQ(pal::to_int(c.text), c.value) << "'" << c.text << "'";

    EXPECT_EQ(pal::build_path("", "lib.so"), "lib.so");
    EXPECT_EQ(pal::build_path("/a/", "lib.so"), "/a//lib.so");  // no separator check, by design
    EXPECT_EQ(pal::build_path("/a", "b", "c"), "/a/b/c");
    EXPECT_EQ(pal::path_get_directory("/usr/bin/python3"), "/usr/bin");
    EXPECT_EQ(pal::path_get_directory("/python3"), "");
    EXPECT_EQ(pal::path_get_directory("python3"), "");
    EXPECT_TRUE(pal::path_is_relative(""));
    EXPECT_TRUE(pal::path_is_relative("a/b"));
    EXPECT_FALSE(pal::path_is_relative("/a"));

    std::vector<std::string> list{"a", "b", "a", "c"};
    EXPECT_EQ(pal::join(list, ':', false), "a:b:a:c");
    EXPECT_EQ(pal::join_unique(list, ':'), "a:b:c");
    EXPECT_EQ(pal::join({}, ':', false), "");
    EXPECT_EQ(pal::join_to_full_path("/base", {"rel", "/abs"}, ':'), "/base/rel:/abs");

    EXPECT_EQ(cxxaw_substr(std::string("ab\0cd", 5), 0, std::string::npos), "ab");
    EXPECT_EQ(cxxaw_substr("abcdef", 2, 3), "cde");
    EXPECT_FALSE(cxxaw_isdigitstr(""));
    EXPECT_TRUE(cxxaw_isdigitstr("0123"));
    EXPECT_FALSE(cxxaw_isdigitstr("1 "));

    std::string first, second;
    EXPECT_TRUE(split("3.1", first, second));
    EXPECT_EQ(first, "3");
    EXPECT_EQ(second, "1");
    EXPECT_FALSE(split("31", first, second));
    EXPECT_FALSE(split("3.1.2", first, second));
}

TEST(Pal, GetenvDistinguishesUnsetAndEmpty) {
    std::string value = "stale";
    {
        ScopedEnv e("VEMORA_HOST_TEST_VAR", nullptr);
        EXPECT_FALSE(pal::getenv("VEMORA_HOST_TEST_VAR", value));
        EXPECT_EQ(value, "");
    }
    {
        ScopedEnv e("VEMORA_HOST_TEST_VAR", "");
        EXPECT_FALSE(pal::getenv("VEMORA_HOST_TEST_VAR", value));
    }
    {
        ScopedEnv e("VEMORA_HOST_TEST_VAR", "x");
        EXPECT_TRUE(pal::getenv("VEMORA_HOST_TEST_VAR", value));
        EXPECT_EQ(value, "x");
    }
}

TEST(Discovery, HighestRuntimeFolderWithTheLibraryWins) {
    TempTree t;
    t.file("netcore3.1/" + std::string(kLib));
    t.file("netcore5.0/" + std::string(kLib));
    t.dir("netcore6.0");                   // newer, but without the library
    t.file("netcore7.0");                  // a file named like a folder
    t.file("other/" + std::string(kLib));  // not a runtime folder
    std::string path = "unchanged";
    ASSERT_TRUE(pal::get_major_netcore_path(t.root(), kLib, path));
    EXPECT_EQ(path, t.root() + "/netcore5.0");
    // A trailing "/" on the root does not double the separator.
    ASSERT_TRUE(pal::get_major_netcore_path(t.root() + "/", kLib, path));
    EXPECT_EQ(path, t.root() + "/netcore5.0");
}

TEST(Discovery, NoCandidateLeavesThePathUnchanged) {
    TempTree t;
    t.dir("netcore6.0");
    std::string path = "unchanged";
    EXPECT_FALSE(pal::get_major_netcore_path(t.root(), kLib, path));
    EXPECT_FALSE(pal::get_major_netcore_path(t.root() + "/missing", kLib, path));
    EXPECT_EQ(path, "unchanged");
}

TEST(Discovery, RuntimeDirectoryRule) {
    TempTree t;
    t.file("netcore8.0/" + std::string(kLib));
    const char* var = "NETCORE_WRAPPER_NETCORE_DIR_vemora";
    {
        ScopedEnv e(var, nullptr);
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory(nullptr, "vemora", "/exe"), "/exe");
    }
    {
        ScopedEnv e(var, "");
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory(nullptr, "vemora", "/exe"), "/exe");
    }
    {
        ScopedEnv e(var, t.root().c_str());
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory(nullptr, "vemora", "/exe"), t.root() + "/netcore8.0");
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory("/explicit", "vemora", "/exe"), "/explicit");
        // The family key composes the variable name.
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory(nullptr, "other", "/exe"), "/exe");
    }
    {
        // A root without a matching folder falls back to the executable's
        // directory, never the root itself.
        TempTree empty;
        ScopedEnv e(var, empty.root().c_str());
        EXPECT_EQ(HostEnvironment::resolve_runtime_directory(nullptr, "vemora", "/exe"), "/exe");
    }
}

TEST(Discovery, AssemblyFoldersPutSketraLast) {
    TempTree t;
    t.dir("a");
    t.dir("sketra");
    t.dir("b");
    t.file("notafolder");
    // Expected: the reverse of the directory-listing order, "sketra" last.
    std::vector<std::string> listed;
    DIR* d = ::opendir(t.root().c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_type == DT_DIR && e->d_name[0] != '.' && std::string(e->d_name) != "sketra")
            listed.insert(listed.begin(), t.root() + "/" + e->d_name);
    ::closedir(d);
    listed.push_back(t.root() + "/sketra");

    ScopedEnv e("NETCORE_WRAPPER_ASSEMBLY_DIR_vemora", t.root().c_str());
    auto folders = HostEnvironment::resolve_assembly_folders(nullptr, "vemora", false, "/exe");
    EXPECT_EQ(folders, listed);
    HostEnvironment::complete_app_folders(folders, "/runtime");
    EXPECT_EQ(folders.back(), "/runtime");
    auto size = folders.size();
    HostEnvironment::complete_app_folders(folders, "/runtime");
    EXPECT_EQ(folders.size(), size);
}

TEST(Discovery, DebugModeKeepsOnlyFoldersWithDebug) {
    TempTree t;
    t.dir("with/debug");
    t.dir("without");
    std::vector<std::string> folders;
    pal::get_app_folders(t.root(), true, folders);
    EXPECT_EQ(folders, std::vector<std::string>{t.root() + "/with/debug"});
}

TEST(Discovery, UnsetAssemblyRootIsTheExecutableDirectory) {
    ScopedEnv e("NETCORE_WRAPPER_ASSEMBLY_DIR_vemora", nullptr);
    auto folders = HostEnvironment::resolve_assembly_folders(nullptr, "vemora", false, "/exe");
    HostEnvironment::complete_app_folders(folders, "/exe");
    EXPECT_EQ(pal::join(folders, ':', false), "/exe");
}

TEST(Trace, SwitchFollowsStrtolReading) {
    struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true},   {"2", true}, {" 3", true},   {"1a", true},    {"0", false},
                 {"-1", false}, {"", false}, {"abc", false}, {nullptr, false}};
    for (const auto& c : cases) {
        trace::disable();
        ScopedEnv e("COREHOST_TRACE", c.value);
        testing::internal::CaptureStdout();
        trace::initialize();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(trace::is_enabled(), c.on) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(out, c.on ? "CLR host tracing enabled\r\n" : "");
    }
    trace::disable();
}

TEST(Trace, LinesEndWithCrLfOnStdoutOnly) {
    trace::enable();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    trace::info("NETCORE_DIR: '%s'", "/x");
    trace::verbose("Loading: '%s'", "/y");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NETCORE_DIR: '/x'\r\nLoading: '/y'\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    trace::disable();
    testing::internal::CaptureStdout();
    trace::info("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DynamicLibrary, LoadsOnceThenJoins) {
    EXPECT_THROW(
        {
            try {
                DynamicLibrary::load("/nonexistent/lib.so", "lib.so");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "DynamicLibrary::load");
                throw;
            }
        },
        std::runtime_error);
    const std::string path = VEMORA_TEST_RUNTIME_DIR "/libcoreclr.so";
    DynamicLibrary first = DynamicLibrary::load(path, "libcoreclr.so");
    first.set_can_free(false);
    EXPECT_TRUE(first.is_first_load());
    DynamicLibrary second = DynamicLibrary::load(path, "libcoreclr.so");
    EXPECT_FALSE(second.is_first_load());
    EXPECT_EQ(first.handle(), second.handle());
}

TEST(CoreClrInitException, NamesCodeDomainAndEveryProperty) {
    const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS"};
    const char* values[] = {"", "/a:/b"};
    CoreClrInitException e(5, "/usr/bin/python3", "VemoraCLRHostDomain", 2, keys, values);
    EXPECT_STREQ(e.what(),
                 "coreclr_initialize failed (0x5) [<APP_DOMAIN_NAME>='VemoraCLRHostDomain',<HOST_EXE_PATH>='/usr/bin/"
                 "python3',<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='/a:/b']");
    CoreClrInitException negative(static_cast<int32_t>(0x80131522u), "", "D", 0, keys, values);
    EXPECT_STREQ(negative.what(), "coreclr_initialize failed (0x80131522) [<APP_DOMAIN_NAME>='D',<HOST_EXE_PATH>='']");
}

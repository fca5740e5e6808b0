/*
 * Tests how fonts are found, replaced and cached, first on separate FontRegistry objects and then
 * through the static FontSettings calls that act on the process-wide registry. The fixture gives
 * each test its own temporary folder, cache file and registry, pointed at the installed DejaVu
 * fonts. The cache test alters the cache file on disk to tell whether a name came from the cache
 * or from the font itself. The process-wide test works on shared state, so it has to put the
 * settings back before it ends.
 */
#include "vemora/engine/drawing/font_settings.hpp"

#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

// DejaVu comes with the build's dependencies (fonts-dejavu-core).
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu";

// GoogleTest builds a new fixture object for each test, so registry settings don't carry over from
// one to the next.
class FontRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes that run side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("vemora-fonts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same id may have left, as an old cache file
        // would change what the registry reads.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Set before anything asks for fonts, so that no scan uses another cache file. The "cache"
        // folder isn't created here: the registry has to make it when it writes.
        registry_.set_cache_file((dir_ / "cache" / "fonts.cache").string());
        // The false keeps the search out of subfolders.
        registry_.set_fonts_folders(std::vector<NullableString>{kDejaVu}, false);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string cache_path() const { return (dir_ / "cache" / "fonts.cache").string(); }

    fs::path dir_;
    FontRegistry registry_;
};

// Returns the whole file as text. A file that can't be opened gives an empty string, which the
// header check in the cache test then reports.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(FontRegistryTest, FamiliesFacesAndStyles) {
    auto families = registry_.families();
    for (const char* f : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"})
        EXPECT_NE(std::find(families.begin(), families.end(), f), families.end()) << f;

    struct Case {
        const char* family;
        FontStyle style;
        const char* postscript;
    };
    // Family names match without regard to case. Underline doesn't affect the choice of face, so
    // Bold | Underline finds the plain bold one. The last row asks for Regular and still gets
    // bold, because the PostScript name outranks the style.
    const Case cases[] = {
        {"DejaVu Sans", FontStyle::Regular, "DejaVuSans"},
        {"dejavu sans", FontStyle::Bold, "DejaVuSans-Bold"},
        {"DejaVu Serif", FontStyle::Bold | FontStyle::Underline, "DejaVuSerif-Bold"},
        {"DejaVu Sans Mono", FontStyle::Regular, "DejaVuSansMono"},
        {"DejaVuSerif-Bold", FontStyle::Regular, "DejaVuSerif-Bold"},  // a PostScript name names one face
    };
    for (const auto& c : cases) {
        auto face = registry_.find_font(c.family, c.style);
        // Fatal on purpose: the next lines dereference face.
        ASSERT_TRUE(face) << c.family;
        EXPECT_EQ(face->postscript_name, c.postscript) << c.family;
        EXPECT_TRUE(fs::exists(face->path));
    }
    EXPECT_TRUE(registry_.find_font("DejaVu Sans", FontStyle::Bold)->bold);
    EXPECT_FALSE(registry_.find_font("No Such Family", FontStyle::Regular));
    EXPECT_EQ(registry_.get_adobe_font_name("DejaVu Sans Mono"), "DejaVuSansMono");
    // An unknown name is an ordinary result, nullopt, while a null name is a caller error and
    // throws.
    EXPECT_EQ(registry_.get_adobe_font_name("No Such Family"), std::nullopt);
    EXPECT_THROW(registry_.get_adobe_font_name(std::nullopt), ArgumentNullException);
}

// Walks through the sources of a replacement by switching them on and off on one registry. The
// steps build on each other: each block relies on the settings left by the one before, so moving
// one changes what the next proves.
TEST_F(FontRegistryTest, ReplacementChain) {
    struct Case {
        const char* requested;
        const char* chosen;
    };
    // An installed family stands for itself and a PostScript name leads to its family. Other names
    // are matched by kind: Courier New to the monospaced family, Times New Roman to the serif one.
    // "Some Sans Serif" contains both words, and sans wins.
    const Case similar[] = {
        {"DejaVu Serif", "DejaVu Serif"},    {"DejaVuSans-Bold", "DejaVu Sans"}, {"Courier New", "DejaVu Sans Mono"},
        {"Times New Roman", "DejaVu Serif"}, {"Arial", "DejaVu Sans"},           {"Some Sans Serif", "DejaVu Sans"},
    };
    for (const auto& c : similar) EXPECT_EQ(registry_.get_replacement_font(c.requested), c.chosen) << c.requested;

    // Set as "arial", read as "ARIAL" and used as "Arial", so the key ignores case. The list is
    // tried in order: "Missing One" isn't installed, so the second entry is chosen over the DejaVu
    // Sans that Arial got above.
    registry_.set_font_replacements("arial", std::vector<NullableString>{"Missing One", "DejaVu Serif"});
    EXPECT_EQ(registry_.get_font_replacements("ARIAL"), (std::vector<std::string>{"Missing One", "DejaVu Serif"}));
    EXPECT_EQ(registry_.get_replacement_font("Arial"), "DejaVu Serif");
    // A null list removes the entry, which then reads as empty.
    registry_.set_font_replacements("Arial", std::nullopt);
    EXPECT_TRUE(registry_.get_font_replacements("Arial").empty());

    // With matching by kind turned off, Times New Roman no longer leads to DejaVu Serif and the
    // default font name is used. Once that is null too, there is nothing left to offer and the
    // result is nullopt.
    registry_.set_get_system_alternative_font(false);
    registry_.set_default_font_name("DejaVu Sans Mono");
    EXPECT_EQ(registry_.get_replacement_font("Times New Roman"), "DejaVu Sans Mono");
    registry_.set_default_font_name(std::nullopt);
    EXPECT_EQ(registry_.get_replacement_font("Times New Roman"), std::nullopt);

    // Matching is needed again here: the default name is still null, so it can't supply the answer
    // expected below.
    registry_.set_get_system_alternative_font(true);
    registry_.set_allowed_fonts(std::vector<NullableString>{"DejaVu Serif"});
    EXPECT_TRUE(registry_.is_font_allowed("dejavu serif"));
    EXPECT_FALSE(registry_.is_font_allowed("DejaVu Sans"));
    // DejaVu Sans is installed, but it isn't on the allowed list, so it has to be replaced like a
    // missing font.
    EXPECT_EQ(registry_.get_replacement_font("DejaVu Sans"), "DejaVu Serif");
    // Null lifts the restriction, and then even a name that isn't installed counts as allowed.
    registry_.set_allowed_fonts(std::nullopt);
    EXPECT_TRUE(registry_.is_font_allowed("anything"));

    registry_.reset();
    EXPECT_EQ(registry_.default_font_name(), "Arial");
    EXPECT_TRUE(registry_.get_system_alternative_font());
    EXPECT_EQ(registry_.fonts_folders(), FontRegistry::default_fonts_folders());

    EXPECT_THROW(registry_.get_replacement_font(std::nullopt), ArgumentNullException);
    EXPECT_THROW(registry_.set_fonts_folders(std::nullopt, true), ArgumentNullException);
    // A null inside the list is refused just like a null list.
    EXPECT_THROW(registry_.set_fonts_folders(std::vector<NullableString>{"/tmp", std::nullopt}, true),
                 ArgumentNullException);
    EXPECT_THROW(registry_.set_font_replacements(std::nullopt, std::nullopt), ArgumentNullException);
}

TEST_F(FontRegistryTest, FoldersAndTheScanCache) {
    fs::create_directories(dir_ / "fonts" / "sub");
    fs::copy_file(kDejaVu + "/DejaVuSans.ttf", dir_ / "fonts" / "sub" / "Copy.ttf");
    // Has a font's extension but no font data; the scan must pass over it without failing. The
    // temporary stream closes at the end of the statement, so the text is on disk before the scan.
    std::ofstream(dir_ / "fonts" / "not-a-font.ttf") << "plain text";

    // Without subfolders the scan meets only the text file, so there are no faces.
    registry_.set_fonts_folders(std::vector<NullableString>{(dir_ / "fonts").string()}, false);
    EXPECT_TRUE(registry_.faces().empty());
    registry_.set_fonts_folder((dir_ / "fonts").string());  // searches subfolders
    ASSERT_EQ(registry_.families(), (std::vector<std::string>{"DejaVu Sans"}));
    std::string cache = slurp(cache_path());
    // rfind with position 0 can match only at the start, so this tests for the header line.
    ASSERT_EQ(cache.rfind("vemora.psd font cache 1\n", 0), 0u) << cache;

    // A registry that finds the file unchanged believes the cache.
    auto pos = cache.find("DejaVu Sans\t");
    // Must stop here if the name isn't found, as replace throws when given npos.
    ASSERT_NE(pos, std::string::npos);
    // Both names are 11 characters long, and the tab after the name stays in place, so the record
    // keeps its layout.
    cache.replace(pos, 11, "Cached Name");
    std::ofstream(cache_path(), std::ios::trunc) << cache;
    // A new registry has nothing in memory and must go to the altered file. The font still says
    // "DejaVu Sans", so seeing "Cached Name" proves that it wasn't opened.
    FontRegistry second;
    second.set_cache_file(cache_path());
    second.set_fonts_folder((dir_ / "fonts").string());
    EXPECT_EQ(second.families(), (std::vector<std::string>{"Cached Name"}));
    // Opening every file again corrects it; a changed file is opened again.
    second.update_cache();
    EXPECT_EQ(second.families(), (std::vector<std::string>{"DejaVu Sans"}));
    // Puts the wrong name back on disk, so that the next check can't pass on what update_cache
    // left there.
    std::ofstream(cache_path(), std::ios::trunc) << cache;
    // Only the file's time changes, not its contents. Five seconds is enough to show even where
    // file times are coarse.
    fs::last_write_time(dir_ / "fonts" / "sub" / "Copy.ttf",
                        fs::last_write_time(dir_ / "fonts" / "sub" / "Copy.ttf") + std::chrono::seconds(5));
    second.update_fonts();
    EXPECT_EQ(second.families(), (std::vector<std::string>{"DejaVu Sans"}));

    second.remove_font_cache_file();
    EXPECT_FALSE(fs::exists(cache_path()));
    second.remove_font_cache_file();  // nothing left to remove
}

// Uses the registry shared by the whole process. The first checks expect untouched defaults, so a
// test that ran earlier and left a setting changed would make them fail.
TEST(FontSettings, ProcessWideSettings) {
    auto cache = fs::temp_directory_path() / ("vemora-fonts-process-" + std::to_string(::getpid()) + ".cache");
    // Kept for the end of the test. The cache is redirected before the first scan, so the usual
    // cache file isn't written.
    const std::optional<std::string> before = FontRegistry::process().cache_file();
    FontRegistry::process().set_cache_file(cache.string());
    auto defaults = FontSettings::get_default_fonts_folders();
    EXPECT_EQ(defaults.front(), "/usr/share/fonts");
    EXPECT_EQ(FontSettings::get_fonts_folders(), defaults);
    EXPECT_EQ(FontSettings::default_font_name(), "Arial");
    EXPECT_TRUE(FontSettings::get_system_alternative_font());

    // The system folders hold DejaVu.
    auto families = FontRegistry::process().families();
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    EXPECT_EQ(FontSettings::get_adobe_font_name("DejaVu Sans"), "DejaVuSans");

    FontSettings::set_fonts_folder(kDejaVu);
    EXPECT_EQ(FontSettings::get_fonts_folders(), std::vector<std::string>{kDejaVu});
    FontSettings::set_default_font_name("DejaVu Serif");
    FontSettings::set_get_system_alternative_font(false);
    // "Missing" resembles no installed family and matching is off, so the default name answers.
    // The replacement list set next takes precedence over it.
    EXPECT_EQ(FontSettings::get_replacement_font("Missing"), "DejaVu Serif");
    FontSettings::set_font_replacements("Missing", std::vector<NullableString>{"DejaVu Sans Mono"});
    EXPECT_EQ(FontSettings::get_replacement_font("Missing"), "DejaVu Sans Mono");
    FontSettings::clear_font_replacements();
    EXPECT_TRUE(FontSettings::get_font_replacements("Missing").empty());
    // Writes the cache file at once, which gives the removal below something to delete.
    OpenTypeFontsCache::update_cache();
    EXPECT_TRUE(fs::exists(cache));
    FontSettings::remove_font_cache_file();
    EXPECT_FALSE(fs::exists(cache));
    // Also undoes the folder, default name and matching settings for later tests in the process.
    FontSettings::reset();
    EXPECT_EQ(FontSettings::default_font_name(), "Arial");
    EXPECT_EQ(FontSettings::get_fonts_folders(), defaults);
    // The tests after this one in the process keep their cache elsewhere.
    FontRegistry::process().set_cache_file(before);
    fs::remove(cache);
}

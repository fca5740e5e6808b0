/*
 * Exercises the process-wide pixel cache through CachedRaster and RasterImage: which pixels stay
 * in memory, which go to files, and whether they come back unchanged. Test images are 1 MiB each
 * and differ by seed, so a limit in megabytes reads as a number of images. The fixture gives each
 * test its own folder and records the byte counters first, since settings and counters are shared
 * by the whole process. Tests typically set a limit, create or touch images in a known order to
 * push older ones out, then compare counters, files and pixels.
 */
#include "vemora/engine/cache.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vemora::engine::ArgumentException;
using vemora::engine::ArgumentOutOfRangeException;
using vemora::engine::PixelFormat;
using vemora::engine::Raster;
using namespace vemora::engine;
using namespace vemora::engine::image;

// Also the size of one pattern() image (512 * 512 * 4 bytes), so dividing a byte count by it gives
// a number of images.
constexpr std::int64_t kMiB = 1 << 20;

// 512 x 512 RGBA8: one megabyte, every byte a function of the image and
// its position so that pixels coming back from another image show.
Raster pattern(int seed) {
    Raster r(512, 512, PixelFormat::rgba8());
    auto bytes = r.bytes();
    // A row is 2048 bytes, so i >> 11 is the row number, which makes rows differ as well as
    // images. Byte 0 is 0 for seed 0 and 31 for seed 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 31) ^ (i >> 11));
    return r;
}

// Size and format are compared first, since rasters of different shape can hold equal bytes.
bool same_pixels(const Raster& a, const Raster& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() &&
           std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin(), b.bytes().end());
}

// Counts every entry, whoever made it. A folder that does not exist counts as empty, because SetUp
// removes it and does not create it again.
std::size_t files_in(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cache::set_defaults();
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("vemora-cache-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        Cache::set_cache_folder(folder_.string());
        // Counters cover the whole process, so tests compare differences from these baselines and
        // not absolute values.
        base_memory_ = Cache::allocated_memory_bytes_count();
        base_disk_ = Cache::allocated_disk_bytes_count();
        reset_cache_statistics();
    }
    void TearDown() override {
        // Defaults come back first, so the cache no longer points at the folder when it is
        // deleted. The error_code overload keeps a failed cleanup from throwing.
        Cache::set_defaults();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Image i holds pattern(i), and images are created in index order, so image 0 is the least
    // recently used when this returns.
    std::vector<std::unique_ptr<CachedRaster>> make_images(int count) {
        std::vector<std::unique_ptr<CachedRaster>> images;
        for (int i = 0; i < count; ++i) images.push_back(std::make_unique<CachedRaster>(pattern(i)));
        return images;
    }
    fs::path folder_;
    std::int64_t base_memory_ = 0;
    std::int64_t base_disk_ = 0;
};

TEST_F(CacheTest, SettingsRoundTripAndDefaults) {
    // Each value differs from its default, so a setter that did nothing would show.
    Cache::set_max_memory_for_cache(512);
    Cache::set_max_disk_space_for_cache(2048);
    Cache::set_cache_type(CacheType::CacheInMemoryOnly);
    Cache::set_exact_reallocate_only(true);
    EXPECT_EQ(Cache::max_memory_for_cache(), 512);
    EXPECT_EQ(Cache::max_disk_space_for_cache(), 2048);
    EXPECT_EQ(Cache::cache_type(), CacheType::CacheInMemoryOnly);
    EXPECT_TRUE(Cache::exact_reallocate_only());
    EXPECT_EQ(Cache::cache_folder(), folder_.string());

    Cache::set_defaults();
    EXPECT_EQ(Cache::max_memory_for_cache(), 0);
    EXPECT_EQ(Cache::max_disk_space_for_cache(), 0);
    EXPECT_EQ(Cache::cache_type(), CacheType::Auto);
    EXPECT_FALSE(Cache::exact_reallocate_only());
    EXPECT_EQ(Cache::cache_folder(), fs::temp_directory_path().string());
}

TEST_F(CacheTest, InvalidSettingsAreRefusedAndChangeNothing) {
    // A value other than the default shows whether the refused -1 below left the earlier setting
    // alone or reset it.
    Cache::set_max_memory_for_cache(7);
    EXPECT_THROW(Cache::set_max_memory_for_cache(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(Cache::set_max_disk_space_for_cache(-5), ArgumentOutOfRangeException);
    EXPECT_THROW(Cache::set_cache_type(static_cast<CacheType>(3)), ArgumentOutOfRangeException);
    EXPECT_THROW(Cache::set_cache_folder(""), ArgumentException);
    fs::create_directories(folder_);
    // A path that exists but is not a folder is refused when it is set, not at the first write.
    fs::path file = folder_ / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_THROW(Cache::set_cache_folder(file.string()), ArgumentException);
    EXPECT_EQ(Cache::max_memory_for_cache(), 7);
    EXPECT_EQ(Cache::max_disk_space_for_cache(), 0);
    EXPECT_EQ(Cache::cache_type(), CacheType::Auto);
    EXPECT_EQ(Cache::cache_folder(), folder_.string());
}

TEST_F(CacheTest, PixelsOverTheLimitGoToDiskAndComeBackIdentical) {
    Cache::set_max_memory_for_cache(3);
    auto images = make_images(6);
    // At most three megabytes stay in memory; the rest went to one file each.
    EXPECT_LE(Cache::allocated_memory_bytes_count() - base_memory_, 3 * kMiB);
    // Six images make 6 MiB and at most 3 MiB may stay, so at least three are out, with one file
    // for each megabyte.
    std::int64_t on_disk = Cache::allocated_disk_bytes_count() - base_disk_;
    EXPECT_GE(on_disk, 3 * kMiB);
    EXPECT_EQ(files_in(folder_), static_cast<std::size_t>(on_disk / kMiB));
    EXPECT_FALSE(images[0]->in_memory());
    EXPECT_TRUE(images[5]->in_memory());
    EXPECT_EQ(images[0]->width(), 512);  // known without reading back

    // Reading in a fixed cycle of six with room for three asks for images that have just been
    // pushed out, so both rounds keep reloading. Creation sends out images 0 to 2; reading those
    // back pushes out 3 to 5, which makes the six writes expected below.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(same_pixels(images[i]->get(), pattern(i)));
            EXPECT_LE(Cache::allocated_memory_bytes_count() - base_memory_, 3 * kMiB);
        }
    }
    CacheStatistics stats = cache_statistics();
    EXPECT_GE(stats.reloads, 6);
    // Pixels read back unchanged keep their file: sending them out again
    // wrote nothing new.
    EXPECT_EQ(stats.writes, 6);

    // Destroying a CachedRaster deletes its file and gives back its share of both counters.
    images.clear();
    EXPECT_EQ(files_in(folder_), 0u);
    EXPECT_EQ(Cache::allocated_memory_bytes_count(), base_memory_);
    EXPECT_EQ(Cache::allocated_disk_bytes_count(), base_disk_);
}

TEST_F(CacheTest, FilesOfEndedProcessesAreSweptAway) {
    fs::create_directories(folder_);
    // No process has this id (above the kernel's limit); the other two are
    // not the cache's files, or belong to this live process.
    const fs::path dead = folder_ / "vemora-pixels-2147483000-1.cache";
    const fs::path live = folder_ / ("vemora-pixels-" + std::to_string(::getpid()) + "-999.cache");
    const fs::path other = folder_ / "vemora-pixels-notes.txt";
    for (const fs::path& p : {dead, live, other}) std::ofstream(p) << "x";
    // Room for one image of three forces files to be written, so the folder is in real use before
    // the leftovers are checked.
    Cache::set_max_memory_for_cache(1);
    auto images = make_images(3);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(CacheTest, ChangedPixelsAreWrittenAgain) {
    Cache::set_max_memory_for_cache(1);
    CachedRaster a(pattern(1));
    CachedRaster b(pattern(2));
    CachedRaster c(pattern(3));
    // Creating b and c pushed a out. The test stops here otherwise, as there would be no file to
    // follow.
    ASSERT_TRUE(a.on_disk());
    std::string old_file = a.file();
    // pattern(1) holds 0x33 at this byte, so the write really changes it. The path was copied
    // beforehand because edit() drops the file.
    a.edit().row(7)[3] = 0xAB;  // the file no longer holds these pixels
    EXPECT_FALSE(fs::exists(old_file));
    (void)b.get();
    (void)c.get();
    // Reading b and c pushed a out again, so the comparison below goes through a newly written
    // file.
    ASSERT_FALSE(a.in_memory());
    Raster expected = pattern(1);
    expected.row(7)[3] = 0xAB;
    EXPECT_TRUE(same_pixels(a.get(), expected));

    // Replacing the pixels with others of another size.
    a.set(Raster(10, 4, PixelFormat::rgba16()));
    (void)b.get();
    (void)c.get();
    EXPECT_EQ(a.width(), 10);
    EXPECT_TRUE(same_pixels(a.get(), Raster(10, 4, PixelFormat::rgba16())));

    // Moved pixels keep their place, in memory or on disk.
    (void)b.get();
    (void)c.get();
    CachedRaster moved(std::move(a));
    EXPECT_TRUE(same_pixels(moved.get(), Raster(10, 4, PixelFormat::rgba16())));
    EXPECT_EQ(a.byte_size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from raster is empty
}

TEST_F(CacheTest, ResizingThroughAReferenceIsCounted) {
    CachedRaster a(pattern(1));
    std::int64_t before = Cache::allocated_memory_bytes_count();
    // The assignment goes through the reference, with no call on the CachedRaster to announce the
    // new size. 1024 * 512 * 4 bytes is 2 MiB, 1 MiB more than before, and the next counter query
    // must include it.
    a.edit() = Raster(1024, 512, PixelFormat::rgba8());
    EXPECT_EQ(Cache::allocated_memory_bytes_count() - before, kMiB);
    EXPECT_EQ(a.byte_size(), static_cast<std::size_t>(2 * kMiB));
}

TEST_F(CacheTest, CacheTypesDecideWhatGoesToDisk) {
    // For Auto, a limit of 0 means no limit, so all five images stay, while a limit of 2 keeps
    // two. CacheInMemoryOnly keeps all five even with a limit of 1.
    struct Case {
        CacheType type;
        std::int32_t limit;
        int stay_in_memory;  // of five images
    } cases[] = {
        {CacheType::CacheInMemoryOnly, 1, 5},
        {CacheType::Auto, 0, 5},
        {CacheType::Auto, 2, 2},
        // Only the pixels in use (the last two accessed) stay.
        {CacheType::CacheOnDiskOnly, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Cache::set_cache_type(c.type);
        Cache::set_max_memory_for_cache(c.limit);
        auto images = make_images(5);
        // Residency is counted before the pixels are compared, because get() brings images back
        // and would change the result.
        int resident = 0;
        for (auto& image : images) resident += image->in_memory() ? 1 : 0;
        EXPECT_EQ(resident, c.stay_in_memory);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(same_pixels(images[i]->get(), pattern(i)));
        images.clear();
        EXPECT_EQ(files_in(folder_), 0u);
        // Restoring the defaults also resets the folder, so it has to be set again for the next
        // case.
        Cache::set_defaults();
        Cache::set_cache_folder(folder_.string());
    }
}

TEST_F(CacheTest, TighterLimitAppliesAtOnce) {
    auto images = make_images(4);
    EXPECT_EQ(Cache::allocated_disk_bytes_count(), base_disk_);
    // Nothing touches the images after this call, so the setter itself must send three of the four
    // out.
    Cache::set_max_memory_for_cache(1);
    // The most recently used stays for whoever still holds its pixels.
    EXPECT_EQ(Cache::allocated_memory_bytes_count() - base_memory_, kMiB);
    EXPECT_EQ(files_in(folder_), 3u);
}

TEST_F(CacheTest, DiskLimitKeepsPixelsInMemory) {
    Cache::set_max_memory_for_cache(1);
    // One image fits in memory and two on disk. The other two have nowhere to go, so they stay in
    // memory over the limit and no pixels are lost.
    Cache::set_max_disk_space_for_cache(2);
    auto images = make_images(5);
    EXPECT_EQ(Cache::allocated_disk_bytes_count() - base_disk_, 2 * kMiB);
    EXPECT_EQ(files_in(folder_), 2u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(same_pixels(images[i]->get(), pattern(i)));
}

TEST_F(CacheTest, UnwritableFolderKeepsPixelsInMemory) {
    // A file where the folder would be stops even root.
    fs::create_directories(folder_);
    std::ofstream(folder_ / "not-a-folder") << "x";
    // Accepted here because nothing exists at this path yet; the failure shows only when the cache
    // tries to write.
    Cache::set_cache_folder((folder_ / "not-a-folder" / "cache").string());
    Cache::set_max_memory_for_cache(1);
    auto images = make_images(3);
    // A failed write is counted and not thrown: make_images() has already returned normally.
    EXPECT_GT(cache_statistics().failed_writes, 0);
    EXPECT_EQ(Cache::allocated_disk_bytes_count(), base_disk_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(images[i]->in_memory());
        EXPECT_TRUE(same_pixels(images[i]->get(), pattern(i)));
    }
}

TEST_F(CacheTest, AnOpenOperationKeepsEveryPixelItTouched) {
    Cache::set_max_memory_for_cache(1);
    auto images = make_images(4);
    {
        // While this object lives, nothing touched is sent out, even at 4 MiB against a limit of
        // 1. The raw pointers in held depend on that, since a later get() could otherwise push out
        // an earlier raster.
        PixelOperation operation;
        std::vector<const Raster*> held;
        for (auto& image : images) held.push_back(&image->get());
        for (auto& image : images) EXPECT_TRUE(image->in_memory());
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_pixels(*held[i], pattern(i)));
    }
    // The next access after it closed honours the limit again.
    (void)images[0]->get();
    // The bound is two images although the limit is one, which leaves room for the image accessed
    // just before.
    EXPECT_LE(Cache::allocated_memory_bytes_count() - base_memory_, 2 * kMiB);
}

TEST_F(CacheTest, ExactReallocationNeverPassesTheLimit) {
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        Cache::set_exact_reallocate_only(exact);
        Cache::set_max_memory_for_cache(2);
        auto images = make_images(4);
        // Resetting after creation limits the peak to the reads below. With two images resident,
        // loading a third before sending one out peaks above 2 MiB; exact reallocation has to make
        // room first.
        reset_cache_statistics();
        for (int i = 0; i < 4; ++i) (void)images[i]->get();
        std::int64_t peak = cache_statistics().peak_memory_bytes - base_memory_;
        if (exact)
            EXPECT_LE(peak, 2 * kMiB);
        else
            EXPECT_GT(peak, 2 * kMiB);
    }
}

// Encodes with default options into memory, so two images can be compared by their saved bytes.
std::vector<std::uint8_t> png_of(const Image& image) {
    vemora::engine::MemoryStream out;
    image.save(out, vemora::engine::formats::PngOptions{});
    return out.take_bytes();
}

// Raster images keep their pixels in the cache: loaded and created images
// over the limit go to disk and save the same bytes as before.
TEST_F(CacheTest, RasterImagesSpillAndSaveTheSameBytes) {
    // Encoded before any limit is set, so these bytes come from pixels that never left memory.
    std::vector<std::vector<std::uint8_t>> reference;
    for (int i = 0; i < 4; ++i) reference.push_back(png_of(RasterImage(pattern(i))));

    Cache::set_max_memory_for_cache(2);
    std::vector<std::shared_ptr<Image>> images;
    for (int i = 0; i < 4; ++i)
        images.push_back(load(std::make_shared<vemora::engine::MemoryStream>(reference[static_cast<std::size_t>(i)])));
    EXPECT_GE(Cache::allocated_disk_bytes_count() - base_disk_, 2 * kMiB);
    EXPECT_GE(files_in(folder_), 2u);
    EXPECT_LE(Cache::allocated_memory_bytes_count() - base_memory_, 2 * kMiB);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The cast to a reference throws if load() returned another kind of image, which fails
            // the test.
            auto& raster = dynamic_cast<RasterImage&>(*images[static_cast<std::size_t>(i)]);
            EXPECT_EQ(raster.width(), 512);
            EXPECT_EQ(png_of(raster), reference[static_cast<std::size_t>(i)]);
        }
    }
    // An edit through the image reaches the pixels that come back.
    auto& first = dynamic_cast<RasterImage&>(*images[0]);
    // Flipping all bits changes the byte whatever it held; here 0 becomes 0xFF.
    first.edit_pixels().row(0)[0] ^= 0xFF;
    // Touching the other three with room for two pushes the edited image out, so its pixels must
    // survive the trip to disk.
    for (std::size_t i = 1; i < images.size(); ++i) (void)dynamic_cast<RasterImage&>(*images[i]).pixels();
    Raster expected = pattern(0);
    expected.row(0)[0] ^= 0xFF;
    EXPECT_TRUE(same_pixels(first.pixels(), expected));

    images.clear();
    EXPECT_EQ(files_in(folder_), 0u);
    EXPECT_EQ(Cache::allocated_disk_bytes_count(), base_disk_);
}

}  // namespace

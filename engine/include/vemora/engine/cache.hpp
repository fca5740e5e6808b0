// The process-wide pixel cache.
//
// Every raster image keeps its pixels in a CachedRaster. While the pixels of
// all images fit the memory the cache settings allow, they stay in memory.
// When an access takes them over it, the pixels of the least recently used
// images are written, in bands of rows, to a file of their own in the cache
// folder and their memory is released; the next access reads them back.
// Pixels read back and left unchanged keep their file, so sending them out
// again costs no writing. Files go when their pixels change, when their
// image goes, and at process exit.
//
// A reference that get() or edit() hands out stays valid while its pixels
// are protected from being sent out: the pixels last accessed are, and so
// are the pixels of every image accessed while a PixelOperation is open
// (the interop layer opens one around each call it serves). Engine code that
// holds the pixels of more than two images at once opens one too.
#pragma once

#include "vemora/engine/raster.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vemora::engine {

enum class CacheType : std::int32_t {
    Auto = 0,              // in memory up to the memory limit, then on disk
    CacheOnDiskOnly = 1,   // only the pixels in use stay in memory
    CacheInMemoryOnly = 2  // never on disk
};

// The settings and counters. Sizes are in megabytes (2^20 bytes); 0 sets no
// limit. Changing a limit or the cache type applies it at once.
class Cache {
public:
    // The folder that new cache files go to (created when first needed);
    // by default the system's temporary folder. Files already written stay
    // where they are.
    static std::string cache_folder();
    // ArgumentException for an empty path or one naming something that is
    // not a folder.
    static void set_cache_folder(const std::string& folder);
    static std::int32_t max_memory_for_cache();
    static void set_max_memory_for_cache(std::int32_t megabytes);  // ArgumentOutOfRangeException below 0
    // The disk the cache files may take; pixels that would pass it stay in
    // memory.
    static std::int32_t max_disk_space_for_cache();
    static void set_max_disk_space_for_cache(std::int32_t megabytes);
    static CacheType cache_type();
    static void set_cache_type(CacheType type);  // ArgumentOutOfRangeException for other values
    // When true, room is made before pixels are read back, so that memory
    // never passes the limit even for a moment; otherwise they are read
    // first and the least recently used go afterwards.
    static bool exact_reallocate_only();
    static void set_exact_reallocate_only(bool exact);
    // The bytes of image pixels now in memory and in cache files.
    static std::int64_t allocated_memory_bytes_count();
    static std::int64_t allocated_disk_bytes_count();
    // Default folder, no limits, Auto, not exact.
    static void set_defaults();
};

// What the cache did since the last reset (for tests and benchmarks).
struct CacheStatistics {
    std::int64_t spills = 0;             // pixels sent out of memory
    std::int64_t writes = 0;             // of them, written to a file
    std::int64_t reloads = 0;            // pixels read back
    std::int64_t failed_writes = 0;      // spills that failed: the pixels stayed in memory
    std::int64_t peak_memory_bytes = 0;  // highest allocated_memory_bytes_count
};
CacheStatistics cache_statistics();
void reset_cache_statistics();

class CacheEntry;

// The pixels of one image.
class CachedRaster {
public:
    CachedRaster();
    explicit CachedRaster(Raster pixels);
    ~CachedRaster();
    CachedRaster(CachedRaster&&) noexcept;
    CachedRaster& operator=(CachedRaster&&) noexcept;
    CachedRaster(const CachedRaster&) = delete;
    CachedRaster& operator=(const CachedRaster&) = delete;

    // The pixels, read back first when they are on disk. An IOException
    // when the cache file cannot be read.
    const Raster& get();
    // For changing the pixels in place: the file copy, if any, is dropped.
    Raster& edit();
    // Replaces the pixels (size and format may change).
    void set(Raster pixels);
    // Drops the pixels and their file.
    void clear();

    // Known without reading the pixels back.
    int width() const;
    int height() const;
    PixelFormat format() const;
    std::size_t byte_size() const;
    bool in_memory() const;
    bool on_disk() const;
    // The cache file, empty when there is none.
    std::string file() const;

private:
    CacheEntry& entry();
    std::unique_ptr<CacheEntry> entry_;  // null only once moved from
};

// While one is open anywhere in the process, the pixels of every image
// accessed stay in memory until the last one closes. Nestable.
class PixelOperation {
public:
    PixelOperation();
    ~PixelOperation();
    PixelOperation(const PixelOperation&) = delete;
    PixelOperation& operator=(const PixelOperation&) = delete;
};

}  // namespace vemora::engine

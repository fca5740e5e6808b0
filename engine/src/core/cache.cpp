/*
 * Holds images' pixels in memory up to a limit, sends the least recently used to files and reads
 * them back when they are asked for. A CachedRaster creates its CacheEntry on first use, which
 * registers with one process-wide Store; the store's mutex guards its settings, counters and the
 * spilling. Getting or editing pixels recounts the entry, marks it as used, reloads it if needed
 * and then trims the others. A PixelOperation keeps what is touched while it runs in memory, even
 * past the limit. The Cache functions work on the settings under the same lock.
 */
#include "vemora/engine/cache.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace vemora::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMegabyte = std::int64_t{1} << 20;
// Rows go to and from the file in bands of about this many bytes.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

std::string default_folder() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : p.string();
}

}  // namespace

// Either the raster holds the pixels or file names their only copy; after a reload both hold them.
// The store knows entries by address, so one must not move while it lives.
class CacheEntry {
public:
    CacheEntry();
    ~CacheEntry();

    Raster raster;  // empty while the pixels are only on disk
    int width = 0;
    int height = 0;
    PixelFormat format{};
    std::size_t bytes = 0;      // the size of the pixels, wherever they are
    std::size_t accounted = 0;  // what the memory counter holds for them
    bool resident = true;
    std::string file;  // a copy of the pixels as they are now, or empty
    std::uint64_t last_use = 0;
    std::uint64_t epoch = 0;
};

namespace {

// The one store of the process. Never destroyed, so that images that
// outlive static destruction can still unregister; the files go at exit.
class Store {
public:
    static Store& instance() {
        static Store* store = [] {
            auto* s = new Store();
            std::atexit([] { Store::instance().remove_all_files(); });
            return s;
        }();
        return *store;
    }

    std::mutex mutex;
    std::unordered_set<CacheEntry*> entries;
    std::string folder = default_folder();
    std::int32_t max_memory_mb = 0;
    std::int32_t max_disk_mb = 0;
    CacheType type = CacheType::Auto;
    bool exact = false;
    std::int64_t memory_bytes = 0;
    std::int64_t disk_bytes = 0;
    std::uint64_t clock = 0;
    std::uint64_t file_sequence = 0;
    std::unordered_set<std::string> swept;  // folders cleared of dead processes' files
    CacheStatistics stats;
    // Atomic because PixelOperation changes both without taking the mutex.
    std::atomic<int> operation_depth{0};
    std::atomic<std::uint64_t> operation_epoch{0};

    // Everything below runs with the mutex held.

    std::optional<std::int64_t> memory_limit() const {
        if (type == CacheType::CacheInMemoryOnly) return std::nullopt;
        if (type == CacheType::CacheOnDiskOnly) return 0;
        // 0 stands for no limit; 2, for example, gives 2 * 1048576 = 2097152 bytes.
        if (max_memory_mb == 0) return std::nullopt;
        return static_cast<std::int64_t>(max_memory_mb) * kMegabyte;
    }

    void note_peak() { stats.peak_memory_bytes = std::max(stats.peak_memory_bytes, memory_bytes); }

    // Edits through a reference may have replaced the raster: count what
    // is there now.
    void refresh(CacheEntry& e) {
        // A spilled entry's raster is empty; comparing it would look like a change and delete the
        // only copy of the pixels.
        if (!e.resident) return;
        std::size_t now = e.raster.bytes().size();
        memory_bytes += static_cast<std::int64_t>(now) - static_cast<std::int64_t>(e.accounted);
        e.accounted = now;
        if (now != e.bytes || e.raster.width() != e.width || e.raster.height() != e.height ||
            !(e.raster.format() == e.format)) {
            drop_file(e);  // the file holds other pixels
            e.bytes = now;
            e.width = e.raster.width();
            e.height = e.raster.height();
            e.format = e.raster.format();
        }
    }

    void touch(CacheEntry& e) {
        e.last_use = ++clock;
        e.epoch = operation_epoch.load();
    }

    bool is_protected(const CacheEntry& e, const CacheEntry* current, const CacheEntry* previous) const {
        if (&e == current) return true;
        // Within an operation everything touched since it began stays; entries last used earlier
        // carry a lower epoch and may go.
        if (operation_depth.load() > 0) return e.epoch == operation_epoch.load();
        return &e == previous;
    }

    // Sends out least recently used pixels until `fits` holds.
    template <class Fits>
    void make_room(const CacheEntry* current, Fits fits) {
        if (fits()) return;
        std::vector<CacheEntry*> order;
        // The latest used entry besides the current one. Outside an operation it stays too, so
        // code working on two images in turn keeps both.
        const CacheEntry* previous = nullptr;
        for (CacheEntry* e : entries) {
            if (e != current && (!previous || e->last_use > previous->last_use)) previous = e;
        }
        for (CacheEntry* e : entries) {
            refresh(*e);
            if (e->resident && e->bytes > 0) order.push_back(e);
        }
        std::sort(order.begin(), order.end(),
                  [](const CacheEntry* a, const CacheEntry* b) { return a->last_use < b->last_use; });
        for (CacheEntry* e : order) {
            if (fits()) break;
            // A failed spill just moves on to the next entry, so the limit can stay exceeded when
            // entries are protected or cannot be written.
            if (!is_protected(*e, current, previous)) spill(*e);
        }
    }

    void trim(const CacheEntry* current) {
        auto limit = memory_limit();
        if (!limit) return;
        make_room(current, [&] { return memory_bytes <= *limit; });
    }

    void spill(CacheEntry& e) {
        // Pixels unchanged since a reload still have their file and are let go without another
        // write.
        if (e.file.empty() && !write_file(e)) return;
        e.raster = Raster();
        e.resident = false;
        memory_bytes -= static_cast<std::int64_t>(e.accounted);
        e.accounted = 0;
        ++stats.spills;
    }

    bool write_file(CacheEntry& e) {
        // A refusal here is not counted as a failed write. With a limit of 1 MB, 700000 bytes on
        // disk and 400000 to add, 1100000 exceeds 1048576 and the pixels stay in memory.
        if (max_disk_mb > 0 &&
            disk_bytes + static_cast<std::int64_t>(e.bytes) > static_cast<std::int64_t>(max_disk_mb) * kMegabyte)
            return false;
        std::error_code ec;
        fs::create_directories(folder, ec);
        sweep(folder);
        std::string path = (fs::path(folder) / ("vemora-pixels-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(++file_sequence) + ".cache"))
                               .string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f != nullptr;
        if (ok) {
            std::span<const std::uint8_t> data = e.raster.bytes();
            // Whole rows per band, at least one: a stride of 3000 gives 349 rows, or 1047000
            // bytes.
            std::size_t band =
                std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, e.raster.stride())) * e.raster.stride();
            for (std::size_t at = 0; ok && at < data.size(); at += band) {
                std::size_t n = std::min(band, data.size() - at);
                ok = std::fwrite(data.data() + at, 1, n, f) == n;
            }
            // fclose comes first in the expression so that it runs after a failed write too; it
            // also reports buffered bytes that could not be written.
            ok = std::fclose(f) == 0 && ok;
        }
        if (!ok) {
            // A full disk or an unwritable folder: the pixels stay in memory.
            fs::remove(path, ec);
            ++stats.failed_writes;
            return false;
        }
        // Set only once the file is complete, so a non-empty name stands for a whole copy.
        e.file = std::move(path);
        disk_bytes += static_cast<std::int64_t>(e.bytes);
        ++stats.writes;
        return true;
    }

    // Files that processes which ended without their exit handlers (killed,
    // crashed) left in a folder go the first time this process writes there.
    void sweep(const std::string& where) {
        if (!swept.insert(where).second) return;
        std::error_code ec;
        for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            unsigned long pid = 0;
            int used = 0;
            // sscanf counts only the pid, so comparing used with the length is what demands a full
            // match: for vemora-pixels-123-4.cache.bak used is 25 but the length 29. Pid 0 is left
            // out because kill() takes it for the caller's process group.
            if (std::sscanf(name.c_str(), "vemora-pixels-%lu-%*u.cache%n", &pid, &used) < 1 ||
                used != static_cast<int>(name.size()) || pid == 0 || pid > 0x7fffffffUL)
                continue;
            // Signal 0 only tests whether the process exists. An error other than ESRCH, such as
            // EPERM for another user's process, leaves the file alone.
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::error_code ignored;
                fs::remove(it->path(), ignored);
            }
        }
    }

    void read_file(CacheEntry& e) {
        // Filled apart from the entry, so that a throw leaves the entry spilled with its file
        // still named.
        Raster r(e.width, e.height, e.format);
        std::FILE* f = std::fopen(e.file.c_str(), "rb");
        if (!f) throw IOException("The cache file '" + e.file + "' of an image's pixels cannot be opened.");
        std::span<std::uint8_t> data = r.bytes();
        std::size_t band = std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, r.stride())) * r.stride();
        bool ok = true;
        for (std::size_t at = 0; ok && at < data.size(); at += band) {
            std::size_t n = std::min(band, data.size() - at);
            ok = std::fread(data.data() + at, 1, n, f) == n;
        }
        std::fclose(f);
        if (!ok) throw IOException("The cache file '" + e.file + "' of an image's pixels is shorter than its pixels.");
        e.raster = std::move(r);
        e.resident = true;
        e.accounted = e.bytes;
        memory_bytes += static_cast<std::int64_t>(e.bytes);
        note_peak();
        ++stats.reloads;
    }

    // Subtracts e.bytes, so it must run before that field takes a new size. For a spilled entry
    // this deletes the only copy, which is right only when its pixels are being replaced or given
    // up.
    void drop_file(CacheEntry& e) {
        if (e.file.empty()) return;
        std::error_code ec;
        fs::remove(e.file, ec);
        disk_bytes -= static_cast<std::int64_t>(e.bytes);
        e.file.clear();
    }

    // Makes the pixels resident and answers them.
    Raster& access(CacheEntry& e) {
        refresh(e);
        touch(e);
        if (!e.resident) {
            // Room is made before the read, so loading stays within the limit if enough can be
            // spilled. With a limit of 100 MB, 90 held and 20 to load, others go until at most 80
            // remain; otherwise memory reaches 110 before trim() lowers it.
            if (exact) {
                if (auto limit = memory_limit())
                    make_room(&e, [&] { return memory_bytes + static_cast<std::int64_t>(e.bytes) <= *limit; });
            }
            read_file(e);
        }
        trim(&e);
        note_peak();
        return e.raster;
    }

    void remove_all_files() {
        std::lock_guard lock(mutex);
        for (CacheEntry* e : entries) drop_file(*e);
    }
};

}  // namespace

CacheEntry::CacheEntry() {
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    s.entries.insert(this);
}

// Runs while the raster still exists, so refresh() can read it. The entry must leave the set
// before its memory is freed, as make_room() walks the set.
CacheEntry::~CacheEntry() {
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    s.refresh(*this);
    s.memory_bytes -= static_cast<std::int64_t>(accounted);
    s.drop_file(*this);
    s.entries.erase(this);
}

// ------------------------------------------------------------ CachedRaster

CachedRaster::CachedRaster() = default;

CachedRaster::CachedRaster(Raster pixels) {
    set(std::move(pixels));
}

CachedRaster::~CachedRaster() = default;
CachedRaster::CachedRaster(CachedRaster&&) noexcept = default;
CachedRaster& CachedRaster::operator=(CachedRaster&&) noexcept = default;

// Must be called before the store's mutex is taken: the CacheEntry constructor locks it, and
// std::mutex is not recursive.
CacheEntry& CachedRaster::entry() {
    if (!entry_) entry_ = std::make_unique<CacheEntry>();
    return *entry_;
}

// The reference outlives the lock but holds the pixels only until the entry is spilled. Under a
// tight limit and outside a PixelOperation, getting A, then B, then C can send A out on the third
// call, as only B is protected as the previous one.
const Raster& CachedRaster::get() {
    CacheEntry& e = entry();
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    return s.access(e);
}

Raster& CachedRaster::edit() {
    CacheEntry& e = entry();
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    Raster& r = s.access(e);
    // After access(), which may have needed the file to reload; the copy goes because the caller
    // may now change the pixels.
    s.drop_file(e);
    return r;
}

void CachedRaster::set(Raster pixels) {
    CacheEntry& e = entry();
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    // Must come before e.bytes changes below. Old pixels that are only on disk are dropped without
    // being read.
    s.drop_file(e);
    s.memory_bytes -= static_cast<std::int64_t>(e.accounted);
    e.raster = std::move(pixels);
    e.resident = true;
    e.accounted = e.bytes = e.raster.bytes().size();
    e.width = e.raster.width();
    e.height = e.raster.height();
    e.format = e.raster.format();
    s.memory_bytes += static_cast<std::int64_t>(e.accounted);
    s.touch(e);
    s.note_peak();
    s.trim(&e);
}

void CachedRaster::clear() {
    set(Raster());
}

// Answers without reloading. A resident raster is asked directly, since an edit may have replaced
// it after the recorded size was taken.
int CachedRaster::width() const {
    return entry_ ? (entry_->resident ? entry_->raster.width() : entry_->width) : 0;
}

int CachedRaster::height() const {
    return entry_ ? (entry_->resident ? entry_->raster.height() : entry_->height) : 0;
}

PixelFormat CachedRaster::format() const {
    return entry_ ? (entry_->resident ? entry_->raster.format() : entry_->format) : PixelFormat{};
}

std::size_t CachedRaster::byte_size() const {
    return entry_ ? (entry_->resident ? entry_->raster.bytes().size() : entry_->bytes) : 0;
}

bool CachedRaster::in_memory() const {
    return !entry_ || entry_->resident;
}

bool CachedRaster::on_disk() const {
    return entry_ && !entry_->file.empty();
}

std::string CachedRaster::file() const {
    if (!entry_) return {};
    std::lock_guard lock(Store::instance().mutex);
    return entry_->file;
}

// ----------------------------------------------------------- PixelOperation

PixelOperation::PixelOperation() {
    Store& s = Store::instance();
    // Only the outermost operation opens a new epoch; nested or concurrent ones join it, and their
    // images stay protected until the depth is back at 0.
    if (s.operation_depth.fetch_add(1) == 0) s.operation_epoch.fetch_add(1);
}

PixelOperation::~PixelOperation() {
    Store::instance().operation_depth.fetch_sub(1);
}

// -------------------------------------------------------------------- Cache

namespace {

// Runs f on the store with its lock held.
template <class F>
auto locked(F f) {
    // f must not lock the mutex again. Its result is returned by value, so no reference into the
    // store escapes the lock.
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    return f(s);
}

void require_size(std::int32_t megabytes, const char* what) {
    if (megabytes < 0)
        throw ArgumentOutOfRangeException(std::string("The ") + what + " for the cache must not be negative (got " +
                                          std::to_string(megabytes) + "). (Parameter 'value')");
}

}  // namespace

std::string Cache::cache_folder() {
    return locked([](Store& s) { return s.folder; });
}

void Cache::set_cache_folder(const std::string& folder) {
    if (folder.empty()) throw ArgumentException("The cache folder cannot be empty. (Parameter 'value')");
    if (folder.find('\0') != std::string::npos)
        throw ArgumentException("The cache folder contains a null character. (Parameter 'value')");
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        throw ArgumentException("The cache folder '" + folder +
                                "' names something that is not a folder. (Parameter 'value')");
    // A folder that does not exist is accepted and made at the first write. Files already written
    // keep the path they were written under.
    locked([&](Store& s) { s.folder = folder; });
}

std::int32_t Cache::max_memory_for_cache() {
    return locked([](Store& s) { return s.max_memory_mb; });
}

void Cache::set_max_memory_for_cache(std::int32_t megabytes) {
    require_size(megabytes, "memory");
    locked([&](Store& s) {
        s.max_memory_mb = megabytes;
        // Applies the new limit at once; with no current image, the latest used one is still
        // protected outside an operation.
        s.trim(nullptr);
    });
}

std::int32_t Cache::max_disk_space_for_cache() {
    return locked([](Store& s) { return s.max_disk_mb; });
}

void Cache::set_max_disk_space_for_cache(std::int32_t megabytes) {
    require_size(megabytes, "disk space");
    // Limits later writes only; files already there stay even if they exceed it.
    locked([&](Store& s) { s.max_disk_mb = megabytes; });
}

CacheType Cache::cache_type() {
    return locked([](Store& s) { return s.type; });
}

void Cache::set_cache_type(CacheType type) {
    if (type != CacheType::Auto && type != CacheType::CacheOnDiskOnly && type != CacheType::CacheInMemoryOnly)
        throw ArgumentOutOfRangeException("Unknown cache type " + std::to_string(static_cast<std::int32_t>(type)) +
                                          ". (Parameter 'value')");
    locked([&](Store& s) {
        s.type = type;
        s.trim(nullptr);
    });
}

bool Cache::exact_reallocate_only() {
    return locked([](Store& s) { return s.exact; });
}

void Cache::set_exact_reallocate_only(bool exact) {
    locked([&](Store& s) { s.exact = exact; });
}

std::int64_t Cache::allocated_memory_bytes_count() {
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    for (CacheEntry* e : s.entries) s.refresh(*e);
    return s.memory_bytes;
}

std::int64_t Cache::allocated_disk_bytes_count() {
    return locked([](Store& s) { return s.disk_bytes; });
}

void Cache::set_defaults() {
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    // Entries, files and statistics are kept. No trim follows, as these settings set no memory
    // limit.
    s.folder = default_folder();
    s.max_memory_mb = 0;
    s.max_disk_mb = 0;
    s.type = CacheType::Auto;
    s.exact = false;
}

CacheStatistics cache_statistics() {
    return locked([](Store& s) { return s.stats; });
}

void reset_cache_statistics() {
    Store& s = Store::instance();
    std::lock_guard lock(s.mutex);
    s.stats = CacheStatistics{};
    // The peak restarts from what is held now, since it cannot be less.
    s.stats.peak_memory_bytes = s.memory_bytes;
}

}  // namespace vemora::engine

// Additional layer information: block framing and the registry of typed
// handlers, one per key, each reading and writing its layout.
#include "additional_info.hpp"

#include "layout.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

namespace {

constexpr FourCC sig_8bim = fourcc("8BIM");
constexpr FourCC sig_8b64 = fourcc("8B64");

}  // namespace

using detail::Ref;

// ---- layouts: each block's fields once, for reading and writing ----------

template <>
struct detail::Layout<UnicodeNameBlock> {
    // The same field list serves reading and writing, so the order of the calls is the order of
    // the bytes, here and in the layouts below.
    template <class IO>
    static void fields(IO& io, Ref<IO, UnicodeNameBlock> v) {
        io.unicode(v.name);
    }
};

// The blend mode comes from 12 bytes on, the sub-type from 16.
template <>
struct detail::Layout<SectionDividerBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, SectionDividerBlock> v) {
        io.u32_as(v.type);
        // The signature and the mode take 8 bytes after the 4-byte type. A sub-type without a mode
        // still needs them, because it comes after the mode; the condition therefore tests both,
        // and Normal is the value given for the missing mode.
        if (io.present(v.blend_mode || v.subtype, 8)) {
            io.constant(sig_8bim);
            io.optional(v.blend_mode, BlendMode::Normal, [](auto& f, auto& mode) { f.u32_as(mode); });
        }
        if (io.present(v.subtype.has_value(), 4)) io.optional(v.subtype, 0, [](auto& f, auto& x) { f.i32(x); });
    }
};

template <>
struct detail::Layout<LayerIdBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LayerIdBlock> v) {
        io.u32(v.id);
    }
};

template <>
struct detail::Layout<ByteValueBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ByteValueBlock> v) {
        io.u8(v.value);
        // The value is one byte; three zero bytes bring the payload to four.
        io.zeros(3);
    }
};

template <>
struct detail::Layout<SheetColorBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, SheetColorBlock> v) {
        io.u16(v.color);
        // The 2-byte colour and six zero bytes make an 8-byte payload.
        io.zeros(6);
    }
};

template <>
struct detail::Layout<UInt32Block> {
    template <class IO>
    static void fields(IO& io, Ref<IO, UInt32Block> v) {
        io.u32(v.value);
    }
};

template <>
struct detail::Layout<NameSourceBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, NameSourceBlock> v) {
        io.u32(v.source);
    }
};

template <>
struct detail::Layout<ReferencePointBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ReferencePointBlock> v) {
        io.f64(v.x);
        io.f64(v.y);
    }
};

template <>
struct detail::Layout<MetadataBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, MetadataBlock> v) {
        io.template counted<std::uint32_t>(v.items, 16, "metadata items", [](auto& f, auto& item) {
            f.u32(item.signature);
            f.u32(item.key);
            f.u8(item.copy_on_duplicate);
            for (auto& c : item.reserved) f.u8(c);
            f.sized_bytes(item.data);
        });
    }
};

template <>
struct detail::Layout<VectorMaskBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, VectorMaskBlock> v) {
        io.u32(v.version);
        io.u32(v.flags);
        io.path_records(v.records, v.tail);
    }
};

// The flag (and a zero byte after it) belongs to LMsk only.
template <>
struct detail::Layout<MaskDisplayBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, MaskDisplayBlock> v) {
        io.u16(v.color_space);
        // The colour components have no count of their own in the payload; the size of the colour
        // member fixes how many are read and written.
        for (auto& c : v.color) io.u16(c);
        io.u16(v.opacity);
        if (io.present(v.flag.has_value(), 1)) {
            io.optional(v.flag, std::uint8_t{0}, [](auto& f, auto& x) { f.u8(x); });
            io.zeros(1);
        }
    }
};

// No field is read or written: the key alone carries the information.
template <>
struct detail::Layout<MarkerBlock> {
    template <class IO>
    static void fields(IO&, Ref<IO, MarkerBlock>) {}
};

template <>
struct detail::Layout<ChannelListBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ChannelListBlock> v) {
        // There is no count in front of the channels; each element takes 4 bytes.
        io.repeated(v.channels, 4, [](auto& f, auto& c) { f.i32(c); });
    }
};

// ---- handlers -------------------------------------------------------------

namespace {

// Decodes a payload by running the layout of T over it. Only the bytes in b.data are seen, so a
// spilled block has to be restored before it is decoded.
template <class T>
BlockValue read_as(const TaggedBlock& b) {
    ByteReader r(b.data, b.key);
    T v;
    // Several keys share one value type, such as lsct and lsdk, so the value carries its key
    // along; block_value_key() returns it later.
    v.key = b.key;
    layout::read_into(r, v);
    return v;
}

template <class T>
void write_value(const T& v, ByteWriter& w) {
    layout::write_to(w, v);
}

// Overload resolution prefers this plain function to the template for an empty value, so encoding
// a block that had no typed reader throws instead of looking for a layout.
void write_value(const std::monostate&, ByteWriter&) {
    throw ArgumentException("No block value to encode.");
}

// Each name is a pointer to one instance of read_as, which the table below can store as a ReadFn.
// Keys with the same layout share a reader.
constexpr auto read_unicode_name = read_as<UnicodeNameBlock>;
constexpr auto read_section_divider = read_as<SectionDividerBlock>;
constexpr auto read_layer_id = read_as<LayerIdBlock>;
constexpr auto read_byte_value = read_as<ByteValueBlock>;
constexpr auto read_sheet_color = read_as<SheetColorBlock>;
constexpr auto read_uint32 = read_as<UInt32Block>;
constexpr auto read_name_source = read_as<NameSourceBlock>;
constexpr auto read_reference_point = read_as<ReferencePointBlock>;
constexpr auto read_metadata = read_as<MetadataBlock>;
constexpr auto read_vector_mask = read_as<VectorMaskBlock>;
constexpr auto read_mask_display = read_as<MaskDisplayBlock>;
constexpr auto read_marker = read_as<MarkerBlock>;
constexpr auto read_channel_list = read_as<ChannelListBlock>;

using ReadFn = BlockValue (*)(const TaggedBlock&);

// One row of the registry. The flag in info says whether the length takes 8 bytes in a PSB; sig64
// matters only when such a wide length is written.
struct Handler {
    BlockInfo info;
    bool sig64;   // Photoshop frames it with '8B64' in PSB files
    ReadFn read;  // null: kept as bytes only
};

// The rows live as long as the program, so the BlockInfo pointers handed out below stay valid. A
// key should appear once, since the search stops at its first row.
const Handler handlers[] = {
    {{fourcc("luni"), "unicode name", false}, false, read_unicode_name},
    {{fourcc("lsct"), "section divider", false}, false, read_section_divider},
    {{fourcc("lsdk"), "nested section divider", false}, false, read_section_divider},
    {{fourcc("lyid"), "layer id", false}, false, read_layer_id},
    {{fourcc("iOpa"), "fill opacity", false}, false, read_byte_value},
    {{fourcc("clbl"), "blend clipped elements", false}, false, read_byte_value},
    {{fourcc("infx"), "blend interior elements", false}, false, read_byte_value},
    {{fourcc("knko"), "knockout", false}, false, read_byte_value},
    {{fourcc("tsly"), "transparency shapes layer", false}, false, read_byte_value},
    {{fourcc("lmgm"), "layer mask as global mask", false}, false, read_byte_value},
    {{fourcc("vmgm"), "vector mask as global mask", false}, false, read_byte_value},
    {{fourcc("lclr"), "sheet colour", false}, false, read_sheet_color},
    {{fourcc("lspf"), "protection flags", false}, false, read_uint32},
    {{fourcc("lyvr"), "reader version", false}, false, read_uint32},
    {{fourcc("sn2P"), "aligned rendering", false}, false, read_uint32},
    {{fourcc("ffxi"), "foreign effect id", false}, false, read_uint32},
    {{fourcc("vowv"), "vector origination version", false}, false, read_uint32},
    {{fourcc("lnsr"), "name source", false}, false, read_name_source},
    {{fourcc("fxrp"), "reference point", false}, false, read_reference_point},
    {{fourcc("shmd"), "metadata", false}, false, read_metadata},
    {{fourcc("vmsk"), "vector mask", false}, false, read_vector_mask},
    {{fourcc("vsms"), "vector mask", false}, false, read_vector_mask},
    {{fourcc("brst"), "blending restrictions", false}, false, read_channel_list},
    {{fourcc("LMsk"), "user mask display", true}, false, read_mask_display},
    {{fourcc("FMsk"), "filter mask display", true}, true, read_mask_display},
    {{fourcc("Mtrn"), "merged transparency", true}, false, read_marker},
    {{fourcc("Mt16"), "merged transparency (16-bit)", true}, false, read_marker},
    {{fourcc("Mt32"), "merged transparency (32-bit)", true}, false, read_marker},
    // The layer records of 16- and 32-bit documents; the document reads them.
    {{fourcc("Lr16"), "16-bit layers", true}, true, nullptr},
    {{fourcc("Lr32"), "32-bit layers", true}, true, nullptr},
    {{fourcc("Layr"), "layers", true}, true, nullptr},
    // Kept as bytes; listed for their PSB framing.
    {{fourcc("Alph"), "alpha data", true}, false, nullptr},
    {{fourcc("lnk2"), "linked files", true}, false, nullptr},
    {{fourcc("lnk3"), "linked files", true}, false, nullptr},
    {{fourcc("lnkE"), "external linked files", true}, true, nullptr},
    {{fourcc("FEid"), "filter effects", true}, false, nullptr},
    {{fourcc("FXid"), "filter effects", true}, false, nullptr},
    {{fourcc("FELS"), "filter effects", true}, false, nullptr},
    {{fourcc("PxSD"), "3D and video data", true}, false, nullptr},
    {{fourcc("pths"), "path names", true}, true, nullptr},
    {{fourcc("cinf"), "compositor info", true}, true, nullptr},
    {{fourcc("extd"), "export data", true}, false, nullptr},
    {{fourcc("extn"), "export settings", true}, false, nullptr},
    {{fourcc("artd"), "artboard settings", true}, false, nullptr},
};

const Handler* find_handler(FourCC key) {
    for (const Handler& h : handlers)
        if (h.info.key == key) return &h;
    return nullptr;
}

}  // namespace

// Null means the key is not in the table; a row without a reader still returns its info, because
// framing needs the length width.
const BlockInfo* find_block_info(FourCC key) {
    const Handler* h = find_handler(key);
    return h ? &h->info : nullptr;
}

// Lists keys rather than value types, in table order: vmsk and vsms both appear although they
// share a reader.
std::vector<const BlockInfo*> typed_block_infos() {
    std::vector<const BlockInfo*> out;
    for (const Handler& h : handlers)
        if (h.read) out.push_back(&h.info);
    return out;
}

// An unknown key and a key kept as bytes both give the empty value, so a caller that must tell
// them apart has to ask find_block_info().
BlockValue decode_block(const TaggedBlock& block) {
    const Handler* h = find_handler(block.key);
    if (!h || !h->read) return std::monostate{};
    return h->read(block);
}

FourCC block_value_key(const BlockValue& value) {
    return std::visit(
        [](const auto& v) -> FourCC {
            // The empty alternative has no key member, so it must be split off at compile time;
            // its key is reported as 0.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                return 0;
            else
                return v.key;
        },
        value);
}

// Produces the payload only; signature, key, length and padding are added by write_block(). An
// empty value throws ArgumentException.
std::vector<std::uint8_t> encode_block(const BlockValue& value) {
    ByteWriter w;
    std::visit([&](const auto& v) { write_value(v, w); }, value);
    return std::move(w.bytes());
}

// ---- TaggedBlocks ---------------------------------------------------------

namespace {

// Both counters are shared by the whole process, so a change in the edit count tells that some
// record was edited, not which document it belongs to.
std::atomic<std::uint64_t> g_record_edits{0};
std::atomic<std::uint64_t> g_block_stamps{0};

}  // namespace

std::uint64_t record_edits() noexcept {
    return g_record_edits.load(std::memory_order_acquire);
}

void count_record_edit() noexcept {
    g_record_edits.fetch_add(1, std::memory_order_acq_rel);
}

// Numbers start at 1, which leaves 0 free for note_lookup() to store for a missing block. Relaxed
// order is enough because only uniqueness matters, not the order seen between threads.
std::uint64_t BlockBytes::next_version() noexcept {
    static std::atomic<std::uint64_t> versions{0};
    return versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t TaggedBlocks::fresh_stamp() noexcept {
    return g_block_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

// One slot per thread: lookups made by other threads on the same list do not enter this thread's
// footprint.
TaggedBlocks::Noting& TaggedBlocks::noting_now() noexcept {
    thread_local Noting n;
    return n;
}

// Makes this list the one noted on the current thread and returns the former state, which the
// caller must pass to end_noting(). Notings can nest this way: while an inner one runs for another
// list, lookups in the outer list are not recorded.
TaggedBlocks::Noting TaggedBlocks::begin_noting(Footprint& footprint) const noexcept {
    const Noting saved = noting_now();
    noting_now() = Noting{this, &footprint};
    noters_.fetch_add(1, std::memory_order_relaxed);
    return saved;
}

void TaggedBlocks::end_noting(Footprint& footprint, Noting saved) noexcept {
    noters_.fetch_sub(1, std::memory_order_relaxed);
    noting_now() = saved;
    // holds() finds keys by binary search, so single-key notes are sorted here. A footprint of the
    // whole list keeps its order, since it is compared position by position.
    if (!footprint.all_)
        std::sort(footprint.noted_.begin(), footprint.noted_.end(),
                  [](const Footprint::Noted& a, const Footprint::Noted& b) { return a.key < b.key; });
    // Swapping with an empty set frees the table as well; the keys served only to drop repeated
    // lookups while noting.
    std::unordered_set<FourCC>().swap(footprint.keys_);
}

// Records that a key was looked up and what was found, including that nothing was found: a block
// added later under that key must also invalidate the footprint.
void TaggedBlocks::note_lookup(FourCC key, const TaggedBlock* b) const {
    const Noting& now = noting_now();
    if (now.list != this || now.footprint->all_) return;
    Footprint& f = *now.footprint;
    // Only the first lookup of a key counts, so the footprint keeps the version seen first.
    if (!f.keys_.insert(key).second) return;
    f.noted_.push_back({key, b != nullptr, b ? b->data.version() : 0});
}

void TaggedBlocks::note_all() const {
    const Noting& now = noting_now();
    if (now.list != this || now.footprint->all_) return;
    Footprint& f = *now.footprint;
    // The whole list now matters, so the single-key notes are replaced by a snapshot of every
    // block, and later lookups return early.
    f.all_ = true;
    f.noted_.clear();
    f.noted_.reserve(Base::items().size());
    for (const TaggedBlock& b : Base::items()) f.noted_.push_back({b.key, true, b.data.version()});
}

// Tells whether everything noted would be found the same way now. With lyid noted at version 7 and
// lspf noted as absent, adding a luni block keeps the footprint valid, while adding lspf or
// changing lyid does not.
bool TaggedBlocks::holds(const Footprint& footprint) const {
    const std::vector<Footprint::Noted>& noted = footprint.noted_;
    const std::vector<TaggedBlock>& blocks = Base::items();
    if (footprint.all_) {
        // After a full snapshot, an added, removed, reordered or changed block breaks the match.
        if (blocks.size() != noted.size()) return false;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].key != noted[i].key || blocks[i].data.version() != noted[i].version) return false;
        return true;
    }
    if (noted.empty()) return true;
    // One walk: the first block of each noted key decides it.
    std::vector<bool> met(noted.size());
    for (const TaggedBlock& b : blocks) {
        const auto it = std::lower_bound(noted.begin(), noted.end(), b.key,
                                         [](const Footprint::Noted& n, FourCC key) { return n.key < key; });
        if (it == noted.end() || it->key != b.key) continue;
        const std::size_t i = static_cast<std::size_t>(it - noted.begin());
        // Later blocks with the same key are ignored, so a change to a duplicate does not count.
        if (met[i]) continue;
        met[i] = true;
        // A key noted as missing is now present, or its payload has another version.
        if (!it->found || it->version != b.data.version()) return false;
    }
    // The walk cannot notice blocks that are gone, so noted keys that were found then but not met
    // now are checked here.
    for (std::size_t i = 0; i < noted.size(); ++i)
        if (noted[i].found && !met[i]) return false;
    return true;
}

// Replaces or adds a payload. The pending payload of the same key is dropped first, because
// settle() would otherwise write it over the new bytes later.
TaggedBlock& TaggedBlocks::set_data(FourCC key, std::vector<std::uint8_t> data) {
    count_record_edit();
    stamp_ = fresh_stamp();
    // The new payload takes the place of one pending for the block.
    if (pending_.key == key) drop_pending();
    TaggedBlock& b = find_or_add(key);
    b.data = std::move(data);
    // write_block() prefers a spilled payload to b.data, so a leftover one would put the old bytes
    // into the file.
    b.spilled.reset();
    // The length width and padding read from the file belonged to the old payload; the header is
    // now worked out afresh.
    b.keep_layout = false;
    return b;
}

// ---- spill files ----------------------------------------------------------

namespace {

// Payloads are read back under one lock, so that readers of one document
// on several threads never restore a block twice.
std::mutex& restore_mutex() {
    // settle() takes this lock too and holds it while the pending payload writes itself. The mutex
    // is not recursive, so that write must not call restore() or settle().
    static std::mutex m;
    return m;
}

// Reads errno, so it must be called before another system call can change it.
[[noreturn]] void throw_spill_error(const std::string& what) {
    throw IOException(what + ": " + std::strerror(errno) + ".");
}

}  // namespace

// Makes a temporary file that has no name once this returns: after unlink() it exists only through
// its descriptor, and the system frees it when that is closed, even if the process ends early.
// mkstemp() fills in the X letters in place, hence the writable string.
std::shared_ptr<SpillFile> SpillFile::create(const std::string& folder) {
    std::string name = (folder.empty() ? std::string("/tmp") : folder) + "/vemora-blocks-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw_spill_error("The spill file for layer blocks cannot be made in " + folder);
    ::unlink(name.c_str());
    // The file must be owned by a shared_ptr, because write() calls shared_from_this().
    return std::shared_ptr<SpillFile>(new SpillFile(fd));
}

SpillFile::~SpillFile() {
    ::close(fd_);
}

std::uint64_t SpillFile::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return end_;
}

// Appends the bytes and returns a handle with their offset and size. The lock covers the whole
// write, so two threads cannot take the same place in the file.
std::shared_ptr<const SpilledPayload> SpillFile::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(end_ + done));
        // A signal may interrupt the call before anything is written; it is simply repeated. A
        // short write goes on where it stopped: with 4 of 10 bytes done, the next call writes 6 at
        // end_ + 4.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw_spill_error("A layer block cannot be written to its spill file");
        done += static_cast<std::size_t>(n);
    }
    // The end moves only after a full write, so a failed one leaves it in place and the next
    // payload overwrites the partial bytes.
    const std::uint64_t at = end_;
    end_ += bytes.size();
    // Each payload keeps the file open.
    return std::make_shared<const SpilledPayload>(shared_from_this(), at, bytes.size());
}

// Needs no lock on the file: pread() takes its own offset, and later payloads are written behind
// this one.
std::vector<std::uint8_t> SpilledPayload::read() const {
    std::vector<std::uint8_t> out(size_);
    std::size_t done = 0;
    while (done < size_) {
        const ssize_t n = ::pread(file_->fd_, out.data() + done, size_ - done, static_cast<off_t>(offset_ + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before all bytes were read, which is treated as an error too.
        if (n <= 0) throw_spill_error("A layer block cannot be read back from its spill file");
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// Moves the payloads of the given keys to the file. Pending content is settled first, so that what
// goes to disk is the current payload and not the one it replaces.
void TaggedBlocks::spill(std::span<const FourCC> keys, SpillFile& file) {
    settled();
    for (TaggedBlock& b : Base::items()) {
        if (b.spilled || b.data.empty() || std::find(keys.begin(), keys.end(), b.key) == keys.end()) continue;
        // Written before the memory copy is cleared: if the write throws, the block still has its
        // data.
        b.spilled = file.write(b.data);
        b.data.clear();
        spilled_ = true;
    }
}

void TaggedBlocks::restore(TaggedBlock& b) {
    std::lock_guard<std::mutex> lock(restore_mutex());
    // Tested under the lock, so a second thread that waited here finds the work done and leaves
    // the data alone.
    if (!b.spilled) return;
    // The handle is released only after the read succeeded; on an error the block stays spilled
    // and can be tried again.
    b.data = b.spilled->read();
    b.spilled.reset();
}

void TaggedBlocks::restore_all() {
    // The lock is taken anew for each block inside restore(); holding it around this loop would
    // deadlock.
    for (TaggedBlock& b : Base::items()) restore(b);
}

// ---- pending payloads -----------------------------------------------------

void TaggedBlocks::defer(FourCC key, std::shared_ptr<PendingPayload> payload) {
    // Both checks come before any change, so a refused call leaves the earlier pending payload as
    // it was. The block must already exist, since settle() only fills blocks and never adds one.
    if (!payload) throw ArgumentNullException("The pending payload is null.");
    if (!Base::find(key)) throw InvalidOperationException("No '" + fourcc_string(key) + "' block to write later.");
    // There is room for one pending payload. One for another key is written out first; one for the
    // same key is replaced without being written.
    if (pending_.key != key) settled();
    stamp_ = fresh_stamp();
    pending_ = Pending{key, std::move(payload)};
    // Set after the payload with release order, so a thread that sees the flag through an acquire
    // load also sees the payload.
    has_pending_.store(true, std::memory_order_release);
}

std::shared_ptr<PendingPayload> TaggedBlocks::pending(FourCC key) {
    if (pending_.key != key || !has_pending_.load(std::memory_order_acquire)) return nullptr;
    return pending_.payload;
}

void TaggedBlocks::settle() const {
    std::lock_guard<std::mutex> lock(restore_mutex());
    // Another thread may have settled while this one waited for the lock. The mutex already orders
    // the two, so a relaxed load is enough.
    if (!has_pending_.load(std::memory_order_relaxed)) return;
    auto& self = const_cast<TaggedBlocks&>(*this);
    // The block can have been removed since defer(); the payload is then dropped unwritten.
    TaggedBlock* b = self.Base::find(pending_.key);
    // The payload writes what the block's setter would have been given.
    // It goes once written: a parsed tree takes many times the bytes it
    // writes, and the next edit reads them again.
    if (b) b->replace_payload(pending_.payload->write());
    // Reached only when the write succeeded; if it throws, the payload stays pending.
    pending_ = Pending{};
    has_pending_.store(false, std::memory_order_release);
}

// Discards the payload without writing it, for a caller that supplies other bytes.
void TaggedBlocks::drop_pending() noexcept {
    pending_ = Pending{};
    has_pending_.store(false, std::memory_order_release);
}

// ---- framing --------------------------------------------------------------

namespace detail {

namespace {

bool is_signature(FourCC s) {
    return s == sig_8bim || s == sig_8b64;
}

bool printable(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

}  // namespace

// Tells whether a block could start at this position, and puts the reader back where it was. A
// known signature is enough with only 4 bytes left; any other needs a full 12-byte header,
// printable signature and key, and a length that fits the area.
bool block_at(Reader& r, std::int64_t at) {
    if (at < 0 || r.limit() - at < 4) return false;
    std::uint8_t b[12];
    const std::int64_t saved = r.pos();
    r.seek(at);
    const bool whole = r.limit() - at >= 12 && r.peek(b, 12);
    const bool some = whole || r.peek(b, 4);
    r.seek(saved);
    if (!some) return false;
    if (is_signature(fourcc(std::string_view(reinterpret_cast<char*>(b), 4)))) return true;
    if (!whole || !printable(b, 8)) return false;
    const std::uint32_t length =
        (std::uint32_t(b[8]) << 24) | (std::uint32_t(b[9]) << 16) | (std::uint32_t(b[10]) << 8) | b[11];
    // With the limit at 100 and the header at 40, a length of up to 48 is accepted.
    return length <= static_cast<std::uint64_t>(r.limit() - at - 12);
}

namespace {

// True when a block ending at `end` is followed by another block, by up to
// three zero bytes and another block, or by the end of the area.
bool lands_well(Reader& r, std::int64_t end) {
    // read_blocks() passes limit + 1 for a length that cannot fit, which fails here.
    if (end > r.limit()) return false;
    for (int pad = 0; pad <= 3; ++pad) {
        const std::int64_t at = end + pad;
        // Fewer than 12 bytes cannot hold another header, so they count as the end of the area.
        // The bytes skipped as padding are not examined here; read_blocks() tests them when it
        // takes them.
        if (r.limit() - at < 12) return at <= r.limit();
        if (block_at(r, at)) return true;
    }
    return false;
}

}  // namespace

// Reads blocks until fewer than 12 bytes remain or something that is no block turns up; the rest
// goes to tail. A non-empty inline_reader is offered each payload before it is copied into the
// block.
void read_blocks(Reader& r, bool psb, TaggedBlocks& out, std::vector<std::uint8_t>& tail,
                 const InlineReader& inline_reader) {
    while (r.remaining() >= 12) {
        const std::int64_t start = r.pos();
        std::uint8_t head[8];
        // Only peeked, so that on a break the reader still stands at the start and the tail
        // includes these bytes.
        r.peek(head, 8);
        const FourCC sig = fourcc(std::string_view(reinterpret_cast<char*>(head), 4));
        if (!is_signature(sig)) {
            // A foreign signature: a block only when its length leads to
            // the next block or the end; else the rest is kept as bytes.
            if (!block_at(r, start)) break;
            std::uint8_t len[4];
            r.seek(start + 8);
            r.peek(len, 4);
            r.seek(start);
            const std::uint32_t n =
                (std::uint32_t(len[0]) << 24) | (std::uint32_t(len[1]) << 16) | (std::uint32_t(len[2]) << 8) | len[3];
            if (!lands_well(r, start + 12 + static_cast<std::int64_t>(n))) break;
        }
        r.skip(4, "block signature");
        const FourCC key = r.u32("block key");
        const BlockInfo* info = find_block_info(key);
        // A first guess from the signature and the table, tested further down. Foreign signatures
        // use the 4-byte length.
        bool wide = psb && is_signature(sig) && (sig == sig_8b64 || (info && info->long_in_psb));
        if (wide && r.remaining() < 8) wide = false;
        const std::int64_t at = r.pos();
        std::uint64_t length = wide ? r.u64("block length") : r.u32("block length");
        auto end_of = [&](bool w, std::uint64_t len) -> std::int64_t {
            const std::int64_t data = at + (w ? 8 : 4);
            // The length is compared with the room left before it is added, because a 64-bit value
            // from the file could overflow the position.
            return len > static_cast<std::uint64_t>(r.limit() - data) ? r.limit() + 1
                                                                      : data + static_cast<std::int64_t>(len);
        };
        // Only a PSB mixes the two widths. An unlisted 8BIM key with an 8-byte length of 24 reads
        // as 0 at first; the bytes after that are no block, so the 8-byte reading is tried and
        // leads to the next one.
        if (psb && is_signature(sig) && !lands_well(r, end_of(wide, length))) {
            // The width implied by the key was wrong; try the other one.
            r.seek(at);
            const bool other = !wide;
            if (!other || r.remaining() >= 8) {
                const std::uint64_t alt = other ? r.u64("block length") : r.u32("block length");
                if (lands_well(r, end_of(other, alt))) {
                    wide = other;
                    length = alt;
                } else {
                    // Neither width leads on to a block, so the first guess stands; it is read
                    // again to leave the reader behind a field of that width.
                    r.seek(at);
                    length = wide ? r.u64("block length") : r.u32("block length");
                }
            } else {
                // No room for an 8-byte length, so the 4-byte one already read is kept and the
                // reader stays behind it.
                r.seek(at + 4);
            }
        }
        if (length > static_cast<std::uint64_t>(r.remaining()))
            r.fail("the '" + fourcc_string(key) + "' block starting at " + std::to_string(start) + " claims " +
                   std::to_string(length) + " bytes but only " + std::to_string(r.remaining()) + " remain");
        TaggedBlock b;
        b.signature = sig;
        b.key = key;
        b.long_length = wide;
        // Fixed before the inline reader runs, so the next block is found however much of the
        // payload it consumed. If it returns false it must leave the position alone, because the
        // bytes are then read from there.
        const std::int64_t data_end = r.pos() + static_cast<std::int64_t>(length);
        if (inline_reader && inline_reader(b, length))
            r.seek(data_end);
        else
            b.data = r.bytes(length, "block data");
        // Padding the length does not count: skip zero bytes up to the next
        // signature (at most three).
        while (b.padding < 3 && r.remaining() > 0) {
            // Tested before each byte is taken, so padding stops as soon as a block begins. The
            // count is kept so that an unchanged block can be written with the same padding.
            if (block_at(r, r.pos())) break;
            std::uint8_t z;
            r.peek(&z, 1);
            if (z != 0) break;
            r.skip(1, "block padding");
            ++b.padding;
        }
        out.items().push_back(std::move(b));
    }
    tail = r.bytes(static_cast<std::uint64_t>(r.remaining()), "trailing bytes");
}

// Writes signature, key and length, and returns how many zero bytes the caller must put after the
// payload.
std::size_t write_block_header(ByteWriter& w, const TaggedBlock& b, const BlockFraming& f, std::uint64_t payload) {
    const BlockInfo* info = find_block_info(b.key);
    const Handler* h = find_handler(b.key);
    const bool as_read = b.keep_layout && f.same_version;
    // The width found on reading is reused only for an untouched block going to the same version;
    // otherwise the table decides. Without PSB the length has 4 bytes.
    const bool wide = f.psb && (as_read ? b.long_length : info && info->long_in_psb);
    FourCC sig = b.signature;
    // A foreign signature is the writer's own; it is kept as read.
    if (is_signature(sig) && !f.psb)
        sig = sig_8bim;
    else if (is_signature(sig) && !as_read)
        sig = wide && h && h->sig64 ? sig_8b64 : sig_8bim;
    w.u32(sig);
    w.u32(b.key);
    // A kept layout writes the bare payload size and the padding count from the file, even when
    // the version differs.
    if (b.keep_layout) {
        w.length(payload, wide);
        return b.padding;
    }
    // Photoshop pads layer-level blocks inside their length, section-level
    // ones after it.
    const std::size_t pad = static_cast<std::size_t>((4 - payload % 4) % 4);
    // A payload of 13 bytes gets 3 zeros in both cases; the length says 16 at layer level and 13
    // at section level.
    w.length(payload + (f.section_level ? 0 : pad), wide);
    return pad;
}

void write_block(ByteWriter& w, const TaggedBlock& b, const BlockFraming& f) {
    // The size comes from the block, so the header can be written before a spilled payload is
    // loaded.
    const std::size_t pad = write_block_header(w, b, f, b.payload_size());
    // A spilled payload is read for the writing only; it stays spilled.
    if (b.spilled)
        w.bytes(b.spilled->read());
    else
        w.bytes(b.data);
    w.zeros(pad);
}

}  // namespace detail

}  // namespace vemora::engine::psd

namespace vemora::engine::psd {

std::vector<std::uint8_t> block_bytes(const TaggedBlock& block, bool psb) {
    detail::ByteWriter w;
    detail::write_block(w, block, detail::BlockFraming{psb, false, true});
    return std::move(w.bytes());
}

namespace {

// Reads n bytes, at most 8, as a big-endian number: 01 02 gives 258. The caller must make sure
// they lie inside the span.
std::uint64_t be(std::span<const std::uint8_t> b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

// Returns 16 for an 8-byte length, 12 for a 4-byte one and 0 when no block is recognised. It goes
// by signature and table alone, without the second try of read_blocks(), and may answer 16 when
// only 12 bytes were given.
std::size_t block_header_size(std::span<const std::uint8_t> head, bool psb) {
    if (head.size() < 12) return 0;
    const auto sig = static_cast<FourCC>(be(head, 0, 4));
    if (sig != sig_8bim && sig != sig_8b64) return 0;
    const BlockInfo* info = find_block_info(static_cast<FourCC>(be(head, 4, 4)));
    return psb && (sig == sig_8b64 || (info && info->long_in_psb)) ? 16 : 12;
}

// Parses one block at the start of the bytes. A foreign signature or a header or payload that is
// cut short gives nullopt, and used is then left untouched.
std::optional<TaggedBlock> parse_block(std::span<const std::uint8_t> bytes, bool psb, std::size_t* used) {
    const std::size_t head = block_header_size(bytes, psb);
    if (head == 0 || bytes.size() < head) return std::nullopt;
    const std::uint64_t length = be(bytes, 8, head == 16 ? 8 : 4);
    // Subtracting the header from the size, which was just checked, avoids the overflow that
    // adding a huge length could cause.
    if (length > bytes.size() - head) return std::nullopt;
    TaggedBlock block;
    block.signature = static_cast<FourCC>(be(bytes, 0, 4));
    block.key = static_cast<FourCC>(be(bytes, 4, 4));
    block.long_length = head == 16;
    block.data = BlockBytes(bytes.begin() + static_cast<std::ptrdiff_t>(head),
                            bytes.begin() + static_cast<std::ptrdiff_t>(head + length));
    // Padding behind the payload is not counted, so a caller walking several blocks has to skip
    // it.
    if (used) *used = head + static_cast<std::size_t>(length);
    return block;
}

}  // namespace vemora::engine::psd

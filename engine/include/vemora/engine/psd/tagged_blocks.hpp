// Additional layer information ("tagged blocks"), in layer records and at
// the end of the layer and mask section.
//
// Every block is kept as its bytes. Keys with a typed form are decoded on
// request through one registry of handlers, each reading and writing one
// key; writing a typed value replaces the block's bytes.
#pragma once

#include "vemora/engine/psd/keyed_list.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace vemora::engine::psd {

class SpillFile;

// A block payload held in a spill file instead of memory.
class SpilledPayload {
public:
    SpilledPayload(std::shared_ptr<SpillFile> file, std::uint64_t offset, std::size_t size)
        : file_(std::move(file)), offset_(offset), size_(size) {}
    std::size_t size() const { return size_; }
    // The bytes as they were spilled; IOException when the file cannot be
    // read.
    std::vector<std::uint8_t> read() const;

private:
    std::shared_ptr<SpillFile> file_;
    std::uint64_t offset_;
    std::size_t size_;
};

// A file that keeps block payloads out of memory until they are read. It
// is created in a folder and unlinked at once, so it leaves nothing behind
// however the process ends; its space goes when the last payload does.
class SpillFile : public std::enable_shared_from_this<SpillFile> {
public:
    // IOException when no file can be made there.
    static std::shared_ptr<SpillFile> create(const std::string& folder);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends the bytes; IOException when they cannot be written.
    std::shared_ptr<const SpilledPayload> write(std::span<const std::uint8_t> bytes);
    std::uint64_t size() const;

private:
    friend class SpilledPayload;
    explicit SpillFile(int fd) : fd_(fd) {}
    int fd_;
    mutable std::mutex mutex_;
    std::uint64_t end_ = 0;
};

// A block's payload, shared by the copies of a block (of a layer, of a
// document) until one of them is given other bytes or edits its own, so
// that large payloads (embedded files, text engine data, patterns, filter
// effects) are not copied with a document.
class BlockBytes {
public:
    BlockBytes() = default;
    BlockBytes(std::vector<std::uint8_t> bytes)
        : bytes_(bytes.empty() ? nullptr : std::make_shared<Held>(std::move(bytes))) {}
    BlockBytes(std::initializer_list<std::uint8_t> bytes) : BlockBytes(std::vector<std::uint8_t>(bytes)) {}
    template <class It>
    BlockBytes(It first, It last) {
        if (first != last) bytes_ = std::make_shared<Held>(std::vector<std::uint8_t>(first, last));
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_ ? bytes_->bytes : empty_bytes(); }
    operator const std::vector<std::uint8_t>&() const { return bytes(); }
    operator std::span<const std::uint8_t>() const { return bytes(); }
    std::size_t size() const { return bytes().size(); }
    bool empty() const { return bytes().empty(); }
    const std::uint8_t* data() const { return bytes().data(); }
    std::vector<std::uint8_t>::const_iterator begin() const { return bytes().begin(); }
    std::vector<std::uint8_t>::const_iterator end() const { return bytes().end(); }
    std::uint8_t operator[](std::size_t i) const { return bytes()[i]; }
    friend bool operator==(const BlockBytes& a, const BlockBytes& b) {
        return a.bytes_ == b.bytes_ || a.bytes() == b.bytes();
    }
    friend bool operator==(const BlockBytes& a, const std::vector<std::uint8_t>& b) { return a.bytes() == b; }

    // The bytes to change in place, this block's own: copied first while
    // another block shares them.
    std::vector<std::uint8_t>& edit() {
        if (!bytes_)
            bytes_ = std::make_shared<Held>(std::vector<std::uint8_t>());
        else if (bytes_.use_count() > 1)
            bytes_ = std::make_shared<Held>(std::vector<std::uint8_t>(bytes_->bytes));
        else
            bytes_->version = next_version();
        return bytes_->bytes;
    }
    void clear() { bytes_.reset(); }
    // True while `other` holds the same bytes, not a copy of them.
    bool shares(const BlockBytes& other) const { return bytes_ && bytes_ == other.bytes_; }
    // The bytes as held, for a reader (a save's output) to keep while it
    // needs them; an edit of the block leaves them as they are.
    std::shared_ptr<const std::vector<std::uint8_t>> held() const {
        if (!bytes_) return nullptr;
        return std::shared_ptr<const std::vector<std::uint8_t>>(bytes_, &bytes_->bytes);
    }
    // A mark of the bytes as they are: the same while the block shares
    // them unchanged, another once it is given other bytes or edits its
    // own (process-wide, never given twice); 0 for no bytes. It holds
    // nothing, so a reader may keep it without keeping the bytes.
    std::uint64_t version() const noexcept { return bytes_ ? bytes_->version : 0; }

private:
    static const std::vector<std::uint8_t>& empty_bytes() {
        static const std::vector<std::uint8_t> none;
        return none;
    }
    static std::uint64_t next_version() noexcept;
    struct Held {
        explicit Held(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
        std::vector<std::uint8_t> bytes;
        std::uint64_t version = next_version();
    };
    std::shared_ptr<Held> bytes_;
};

struct TaggedBlock {
    FourCC signature = fourcc("8BIM");
    FourCC key = 0;
    BlockBytes data;                 // the payload as its length counts it
    bool long_length = false;        // 8-byte length (PSB only)
    std::uint8_t padding = 0;        // zero bytes after the payload that the length does not count
    // True while the framing (length width, padding) is as read; blocks set
    // through TaggedBlocks::set_data are framed by the writer's rules.
    bool keep_layout = true;
    // Set while the payload waits in a spill file; `data` is empty then.
    // TaggedBlocks reads it back on first access.
    std::shared_ptr<const SpilledPayload> spilled;
    std::size_t payload_size() const { return spilled ? spilled->size() : data.size(); }
    // An edit's new payload: the framing as read holds while the length
    // does, else the writer's rules frame the block.
    void replace_payload(std::vector<std::uint8_t> payload) {
        if (payload.size() != payload_size()) keep_layout = false;
        data = std::move(payload);
        spilled.reset();
    }
};

// Typed blocks. Each carries its key, so that one type can serve the
// keys that share a layout.
struct UnicodeNameBlock {  // luni
    FourCC key = fourcc("luni");
    std::u16string name;
};
struct SectionDividerBlock {  // lsct, lsdk
    FourCC key = fourcc("lsct");
    SectionType type = SectionType::Layer;
    std::optional<BlendMode> blend_mode;  // present from 12 bytes on
    std::optional<std::int32_t> subtype;  // present from 16 bytes on
};
struct LayerIdBlock {  // lyid
    FourCC key = fourcc("lyid");
    std::uint32_t id = 0;
};
struct ByteValueBlock {  // iOpa (fill opacity), clbl, infx, knko, tsly, lmgm, vmgm: u8 + 3 bytes
    FourCC key = fourcc("iOpa");
    std::uint8_t value = 0;
};
struct SheetColorBlock {  // lclr
    FourCC key = fourcc("lclr");
    std::uint16_t color = 0;
};
struct UInt32Block {  // lspf (protection bits), lyvr (reader version), sn2P, ffxi, vowv
    FourCC key = fourcc("lspf");
    std::uint32_t value = 0;
};
struct NameSourceBlock {  // lnsr
    FourCC key = fourcc("lnsr");
    FourCC source = 0;
};
struct ReferencePointBlock {  // fxrp
    FourCC key = fourcc("fxrp");
    double x = 0, y = 0;
};
struct MetadataBlock {  // shmd
    struct Item {
        FourCC signature = fourcc("8BIM");
        FourCC key = 0;
        std::uint8_t copy_on_duplicate = 0;
        std::array<std::uint8_t, 3> reserved{};
        std::vector<std::uint8_t> data;
    };
    FourCC key = fourcc("shmd");
    std::vector<Item> items;
};
struct VectorMaskBlock {  // vmsk, vsms
    FourCC key = fourcc("vmsk");
    std::uint32_t version = 3;
    std::uint32_t flags = 0;  // bit 0 invert, bit 1 not linked, bit 2 disabled
    std::vector<PathRecord> records;
    std::vector<std::uint8_t> tail;
};
struct MaskDisplayBlock {  // LMsk (user mask display), FMsk (filter mask display)
    FourCC key = fourcc("LMsk");
    std::uint16_t color_space = 0;
    std::array<std::uint16_t, 4> color{};
    std::uint16_t opacity = 0;         // percent
    std::optional<std::uint8_t> flag;  // LMsk only
};
struct MarkerBlock {  // Mtrn, Mt16, Mt32: merged transparency markers without payload
    FourCC key = fourcc("Mtrn");
};
struct ChannelListBlock {  // brst: blending restrictions
    FourCC key = fourcc("brst");
    std::vector<std::int32_t> channels;
};

using BlockValue = std::variant<std::monostate, UnicodeNameBlock, SectionDividerBlock, LayerIdBlock, ByteValueBlock,
                                SheetColorBlock, UInt32Block, NameSourceBlock, ReferencePointBlock, MetadataBlock,
                                VectorMaskBlock, MaskDisplayBlock, MarkerBlock, ChannelListBlock>;

// What the registry knows of a key.
struct BlockInfo {
    FourCC key;
    const char* name;
    bool long_in_psb;  // takes an 8-byte length in PSB files
};
// Null for keys the registry does not know.
const BlockInfo* find_block_info(FourCC key);
// The keys the registry reads into a typed form, in registry order.
std::vector<const BlockInfo*> typed_block_infos();

// Decodes a block through the handler of its key; monostate when the key
// has no typed form. Throws ImageLoadException naming the key when the
// bytes do not fit the layout.
BlockValue decode_block(const TaggedBlock& block);
// Encodes a typed value into block bytes (the key comes with the value).
std::vector<std::uint8_t> encode_block(const BlockValue& value);
FourCC block_value_key(const BlockValue& value);

// A block as a layer record's extra data holds it: signature, key, length
// (8 bytes in PSB for the keys that take them), payload and padding.
std::vector<std::uint8_t> block_bytes(const TaggedBlock& block, bool psb);
// The length of a block's header at the start of `head` (12, or 16 for a
// wide length), or 0 when no block signature starts there.
std::size_t block_header_size(std::span<const std::uint8_t> head, bool psb);
// The block at the start of `bytes`, and in `used` the bytes it takes;
// nullopt when no whole block with a known signature starts there.
std::optional<TaggedBlock> parse_block(std::span<const std::uint8_t> bytes, bool psb, std::size_t* used = nullptr);

// A count of the edits that can change how layer records nest: every
// change of a record list, every write to a record's blocks, and writable
// access to its section blocks or to all its blocks, adds one. A reading of the layer tree is good while the
// count stays what it was when the reading was made.
std::uint64_t record_edits() noexcept;
void count_record_edit() noexcept;

// A block's next payload held in a form of its own (a parsed tree that
// edit after edit extends) and written once, when the block is next read.
class PendingPayload {
public:
    virtual ~PendingPayload() = default;
    // The payload the block holds once written.
    virtual std::vector<std::uint8_t> write() const = 0;
};

class TaggedBlocks : public KeyedList<TaggedBlock, FourCC, &TaggedBlock::key> {
    using Base = KeyedList<TaggedBlock, FourCC, &TaggedBlock::key>;

public:
    TaggedBlocks() = default;
    // A copy has the pending payload written first, and keeps none of its
    // own: the copies go on apart.
    TaggedBlocks(const TaggedBlocks& other) : Base(other.settled()), spilled_(other.spilled_), stamp_(other.stamp_) {}
    TaggedBlocks& operator=(const TaggedBlocks& other) {
        if (this == &other) return *this;
        count_record_edit();
        Base::operator=(other.settled());
        spilled_ = other.spilled_;
        stamp_ = fresh_stamp();
        drop_pending();
        return *this;
    }
    // The blocks moved out leave an empty list that no reading of them
    // made before fits.
    TaggedBlocks(TaggedBlocks&& other) noexcept
        : Base(std::move(other)),
          spilled_(other.spilled_),
          stamp_(std::exchange(other.stamp_, fresh_stamp())),
          pending_(std::exchange(other.pending_, {})),
          has_pending_(other.has_pending_.exchange(false)) {}
    TaggedBlocks& operator=(TaggedBlocks&& other) noexcept {
        if (this == &other) return *this;
        count_record_edit();
        Base::operator=(std::move(other));
        spilled_ = other.spilled_;
        stamp_ = fresh_stamp();
        other.stamp_ = fresh_stamp();
        pending_ = std::exchange(other.pending_, {});
        has_pending_ = other.has_pending_.exchange(false);
        return *this;
    }

    // A mark of these blocks' contents: every write and every writable
    // access (lookups through a writable list among them, whatever the
    // key) gives the list a new one, never one another list had or this
    // one had before. A reading of a block made under one mark holds
    // while the list keeps it.
    std::uint64_t stamp() const noexcept { return stamp_; }

    // What a reading of these blocks rests on besides their stamp: each
    // key it looked up, with the version of the bytes of the block found
    // or that none was, so that a write after it (through a block pointer
    // or the list kept from a writable access made before it) is seen. A
    // reading that walked all blocks rests on each of them, in order. It
    // holds no bytes.
    class Footprint {
    public:
        Footprint() = default;
        Footprint(Footprint&&) noexcept = default;
        Footprint& operator=(Footprint&&) noexcept = default;

    private:
        friend class TaggedBlocks;
        struct Noted {
            FourCC key;
            bool found;
            std::uint64_t version;
        };
        // By key once the reading is made; in list order when `all_`.
        std::vector<Noted> noted_;
        // The keys noted so far, while the reading is made.
        std::unordered_set<FourCC> keys_;
        bool all_ = false;
    };
    // Runs `read` (of these blocks, on this thread), noting in `footprint`
    // the blocks it looks up through find, contains or items.
    template <class Read>
    auto noting(Footprint& footprint, Read&& read) const {
        struct Scope {
            Footprint& footprint;
            Noting saved;
            ~Scope() { end_noting(footprint, saved); }
        } scope{footprint, begin_noting(footprint)};
        return read();
    }
    // True while each block of `footprint` holds the bytes noted, and no
    // block stands where none was found.
    bool holds(const Footprint& footprint) const;

    // Blocks held in a spill file are read back here, the one found or
    // all of them, so callers always see their bytes. Writable access
    // counts as an edit where it may change how records nest: to a
    // section block, or to all blocks. The many writable lookups of other
    // blocks, reads among them, leave the readings of the layer tree
    // standing: a block found by another key must not be given a section
    // key through the pointer (set_data or items() do that).
    TaggedBlock* find(FourCC key) {
        if (key == fourcc("lsct") || key == fourcc("lsdk")) count_record_edit();
        stamp_ = fresh_stamp();
        return const_cast<TaggedBlock*>(std::as_const(*this).find(key));
    }
    const TaggedBlock* find(FourCC key) const {
        settled();
        const TaggedBlock* b = Base::find(key);
        if (b && spilled_) const_cast<TaggedBlocks*>(this)->restore(const_cast<TaggedBlock&>(*b));
        if (noters_.load(std::memory_order_relaxed) != 0) note_lookup(key, b);
        return b;
    }
    // Whether a block of this key is there (a spilled one stays in its
    // file).
    bool contains(FourCC key) const {
        const TaggedBlock* b = Base::find(key);
        if (noters_.load(std::memory_order_relaxed) != 0) note_lookup(key, b);
        return b != nullptr;
    }
    std::vector<TaggedBlock>& items() {
        count_record_edit();
        stamp_ = fresh_stamp();
        settled();
        if (spilled_) restore_all();
        drop_pending();
        return Base::items();
    }
    const std::vector<TaggedBlock>& items() const {
        settled();
        if (spilled_) const_cast<TaggedBlocks*>(this)->restore_all();
        if (noters_.load(std::memory_order_relaxed) != 0) note_all();
        return Base::items();
    }
    void remove(FourCC key) {
        count_record_edit();
        stamp_ = fresh_stamp();
        settled();
        if (pending_.key == key) drop_pending();
        Base::remove(key);
    }
    // The blocks as held, spilled payloads left in their file (a pending
    // payload is written first).
    const std::vector<TaggedBlock>& stored() const { return settled().Base::items(); }

    // The block of `key`, which must be there, takes the payload `payload`
    // writes, written when the block, all blocks or the list's copy is
    // next asked for (a read among them): many edits of one large block
    // (text objects added one by one) write it once. A payload pending for
    // another block is written first. Counts as a write of the block.
    void defer(FourCC key, std::shared_ptr<PendingPayload> payload);
    // The payload pending for the block of `key`: an edit may go on from
    // it and defer it again. Null otherwise. Only a writer, who has the
    // list to itself, may change it.
    std::shared_ptr<PendingPayload> pending(FourCC key);

    // Moves the payloads of the blocks with these keys into the file.
    // IOException when the file cannot take them (the blocks written so
    // far stay spilled; the others stay in memory).
    void spill(std::span<const FourCC> keys, SpillFile& file);


    // Replaces the payload of the block with this key, or appends one.
    TaggedBlock& set_data(FourCC key, std::vector<std::uint8_t> data);

    // The typed value of the block with this key, if the block is there.
    template <class T>
    std::optional<T> get(FourCC key) const {
        const TaggedBlock* b = find(key);
        if (!b) return std::nullopt;
        BlockValue v = decode_block(*b);
        if (T* t = std::get_if<T>(&v)) return std::move(*t);
        return std::nullopt;
    }
    template <class T>
    void set(const T& value) {
        set_data(value.key, encode_block(BlockValue(value)));
    }

private:
    // The list whose lookups this thread notes, and where.
    struct Noting {
        const TaggedBlocks* list = nullptr;
        Footprint* footprint = nullptr;
    };
    static Noting& noting_now() noexcept;
    // How many threads note lookups now (of any list), so that lookups
    // pay for the thread's own check only while some reading is made.
    inline static std::atomic<int> noters_{0};
    Noting begin_noting(Footprint& footprint) const noexcept;
    static void end_noting(Footprint& footprint, Noting saved) noexcept;
    void note_lookup(FourCC key, const TaggedBlock* b) const;
    void note_all() const;
    // A mark no list was given before (process-wide).
    static std::uint64_t fresh_stamp() noexcept;
    void restore(TaggedBlock& b);
    void restore_all();
    // The list with its pending payload written (readers on several
    // threads write it once, under a lock).
    const TaggedBlocks& settled() const {
        if (has_pending_.load(std::memory_order_acquire)) settle();
        return *this;
    }
    void settle() const;
    void drop_pending() noexcept;
    // Some block was spilled once (cleared never: readers may race on it).
    bool spilled_ = false;
    std::uint64_t stamp_ = fresh_stamp();
    // The payload of block `key`, waiting to be written while has_pending_
    // is set.
    struct Pending {
        FourCC key = 0;
        std::shared_ptr<PendingPayload> payload;
    };
    mutable Pending pending_;
    mutable std::atomic<bool> has_pending_{false};
};

}  // namespace vemora::engine::psd

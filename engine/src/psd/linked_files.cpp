// The linked-file records: one layout, read and written field by field in
// the order the record's kind and version give.
#include "vemora/engine/psd/linked_files.hpp"

#include "io.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <random>

namespace vemora::engine::psd {

using detail::Ref;

// An empty result can mean no descriptor, no such key, a value that is not text, or a text that is
// really empty. linked_item_text tells a missing item from an empty one.
std::u16string LinkedFile::linked_text(std::string_view key) const {
    if (!linked_descriptor) return {};
    const descriptor::Value* v = linked_descriptor->find(key);
    return v && v->type == descriptor::type::text ? v->plain_text() : std::u16string{};
}

void LinkedFile::set_linked_text(std::string_view key, std::u16string_view text) {
    // The first text set on a record without a descriptor creates one, with its class and
    // descVersion item in place before the caller's key is added.
    if (!linked_descriptor) {
        linked_descriptor.emplace();
        linked_descriptor->class_id = descriptor::Identifier::string("ExternalFileLink");
        linked_descriptor->set(descriptor::Identifier::string("descVersion"), descriptor::Value::of_integer(2));
    }
    linked_descriptor->set(descriptor::Identifier(key), descriptor::Value::of_text(text));
    // The new text may change the record's encoded length, so the padding held from reading need
    // no longer fit it.
    keep_padding = false;
}

std::optional<std::u16string> LinkedFile::linked_item_text(std::string_view key) const {
    if (!linked_descriptor) return std::nullopt;
    const descriptor::Value* v = linked_descriptor->find(key);
    if (!v) return std::nullopt;
    if (v->type == descriptor::type::text) return v->plain_text();
    if (v->type == descriptor::type::enumerated) {
        // Enumeration values are stored as single bytes.
        std::u16string id;
        // Widened through unsigned char, because a signed char would extend its sign: byte 0xE9
        // must become 0x00E9, not 0xFFE9.
        for (const char c : v->id2.text) id += static_cast<char16_t>(static_cast<unsigned char>(c));
        return id;
    }
    return std::nullopt;
}

bool LinkedFile::remove_linked_item(std::string_view key) {
    // When nothing was removed the padding stays as it was read.
    if (!linked_descriptor || !linked_descriptor->remove(key)) return false;
    keep_padding = false;
    return true;
}

// The record's fields once, in the order its kind and version give them,
// for reading and writing.
template <>
struct detail::Layout<LinkedFile> {
    // The order of the calls is the format, in both directions: moving or adding one changes what
    // is read as well as what is written. Kind and version come early because later branches
    // depend on them.
    template <class IO>
    static void fields(IO& io, Ref<IO, LinkedFile> f) {
        io.u32(f.kind);
        // Checked before the branches below, whose last else takes whatever is neither external
        // nor alias to be embedded.
        io.require(f.kind == link_kind::embedded || f.kind == link_kind::external || f.kind == link_kind::alias,
                   [&] { return "'" + fourcc_string(f.kind) + "' is no linked-file kind"; });
        io.u32(f.version);
        io.require(f.version >= 1 && f.version <= 7,
                   [&] { return "version " + std::to_string(f.version) + " is not known"; });
        io.pascal(f.unique_id, 1, "linked file's unique id");
        io.unicode(f.original_file_name);
        io.u32(f.file_type);
        io.u32(f.file_creator);
        // An embedded file's length is that of its data.
        std::uint64_t length = f.kind == link_kind::embedded ? f.data.size() : f.data_length;
        // When writing, an embedded file's length comes from the data itself, so replaced data
        // needs no separate update of data_length. When reading, the stored value replaces it.
        io.u64(length);
        // Kept for the other kinds, which write data_length back as it stands.
        if constexpr (IO::reading) f.data_length = length;
        // Derived from the descriptor's presence when writing; when reading, the stored byte takes
        // its place and decides whether a descriptor follows.
        std::uint8_t has_open_descriptor = f.open_descriptor ? 1 : 0;
        io.u8(has_open_descriptor);
        io.require(has_open_descriptor <= 1,
                   [&] { return "the open-descriptor flag is " + std::to_string(has_open_descriptor); });
        if (has_open_descriptor)
            io.optional(f.open_descriptor, descriptor::Descriptor{}, [](IO& o, auto& d) { o.versioned(d); });
        if (f.kind == link_kind::external) {
            io.optional(f.linked_descriptor, descriptor::Descriptor{}, [](IO& o, auto& d) { o.versioned(d); });
            // The date exists from version 4 on; a version 3 record goes straight to the file
            // size.
            if (f.version > 3)
                io.optional(f.date, LinkDate{}, [](IO& o, auto& d) {
                    // The date takes 16 bytes: four for the year, one each for month, day, hour
                    // and minute, and eight for the seconds.
                    o.u32(d.year);
                    o.u8(d.month);
                    o.u8(d.day);
                    o.u8(d.hour);
                    o.u8(d.minute);
                    o.f64(d.seconds);
                });
            io.u64(f.file_size);
        } else if (f.kind == link_kind::alias) {
            io(f.alias_bytes);
        } else {
            io.bytes(f.data, length, "the embedded file");
        }
        // The additions accumulate: version 5 has only the document id, version 6 adds the
        // modification time, and version 7 has all three.
        if (f.version >= 5) io.optional(f.child_doc_id, std::u16string{}, [](IO& o, auto& v) { o.unicode(v); });
        if (f.version >= 6) io.optional(f.asset_mod_time, 0.0, [](IO& o, auto& v) { o.f64(v); });
        if (f.version >= 7) io.optional(f.asset_locked_state, std::uint8_t{0}, [](IO& o, auto& v) { o.u8(v); });
        // Must stay last, since it takes whatever the fields above left over.
        io.rest(f.tail);
    }
};

// The records back to back, each after its length and followed by the
// zeros up to a multiple of four that the block holds (older writers left
// some out), then what is too short for another.
template <>
struct detail::Layout<LinkedFiles> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LinkedFiles> files) {
        // Eight is the size of the 64-bit length that opens each record.
        io.repeated(files.files, 8, [](IO& o, auto& f) {
            // A record of 61 bytes, for example, is followed by up to three zeros to reach 64.
            o.template sized_keeping_padding<std::uint64_t>(4, "a linked-file record", f.padding, f.keep_padding,
                                                            [&](IO& e) { e.record(f); });
        });
        io.rest(files.tail);
    }
};

LinkedFile parse_linked_file(std::span<const std::uint8_t> record) {
    return layout::read<LinkedFile>(record, "a linked-file record");
}

std::vector<std::uint8_t> encode_linked_file(const LinkedFile& f) {
    return layout::write(f);
}

LinkedFiles parse_linked_files(std::span<const std::uint8_t> bytes) {
    return layout::read<LinkedFiles>(bytes, "the linked files");
}

std::vector<std::uint8_t> encode_linked_files(const LinkedFiles& files) {
    return layout::write(files);
}

bool is_linked_files_key(FourCC key) {
    return key == fourcc("lnk2") || key == fourcc("lnk3") || key == fourcc("lnkD") || key == fourcc("lnkE");
}

std::string new_unique_id() {
    // One generator per thread, so concurrent calls share no state and need no lock.
    static thread_local std::mt19937_64 source{std::random_device{}()};
    // The distribution is not defined for 8-bit integer types, so a wider one is drawn and then
    // narrowed.
    std::uniform_int_distribution<std::uint32_t> byte(0, 255);
    std::uint8_t b[16];
    for (auto& x : b) x = static_cast<std::uint8_t>(byte(source));
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4: random
    // The top two bits become 10 and the rest stay random: 0xd7 turns into 0x97.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}

}  // namespace vemora::engine::psd

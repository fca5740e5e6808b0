// The linked-file records: one layout, read and written field by field in
// the order the record's kind and version give.
#include "vemora/engine/psd/linked_files.hpp"

#include "descriptor_reader.hpp"
#include "io.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <random>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

namespace {

constexpr std::size_t kLengthSize = 8;

}  // namespace

std::u16string LinkedFile::linked_text(std::string_view key) const {
    if (!linked_descriptor) return {};
    const descriptor::Value* v = linked_descriptor->find(key);
    return v && v->type == descriptor::type::text ? v->plain_text() : std::u16string{};
}

void LinkedFile::set_linked_text(std::string_view key, std::u16string_view text) {
    if (!linked_descriptor) {
        linked_descriptor.emplace();
        linked_descriptor->class_id = descriptor::Identifier::string("ExternalFileLink");
        linked_descriptor->set(descriptor::Identifier::string("descVersion"), descriptor::Value::of_integer(2));
    }
    linked_descriptor->set(descriptor::Identifier(key), descriptor::Value::of_text(text));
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
        for (const char c : v->id2.text) id += static_cast<char16_t>(static_cast<unsigned char>(c));
        return id;
    }
    return std::nullopt;
}

bool LinkedFile::remove_linked_item(std::string_view key) {
    if (!linked_descriptor || !linked_descriptor->remove(key)) return false;
    keep_padding = false;
    return true;
}

LinkedFile parse_linked_file(std::span<const std::uint8_t> record) {
    ByteReader r(record, "a linked-file record");
    LinkedFile f;
    f.kind = r.u32();
    if (f.kind != link_kind::embedded && f.kind != link_kind::external && f.kind != link_kind::alias)
        r.fail("'" + fourcc_string(f.kind) + "' is no linked-file kind");
    f.version = r.u32();
    if (f.version < 1 || f.version > 7) r.fail("version " + std::to_string(f.version) + " is not known");
    const std::vector<std::uint8_t> id = r.pascal(1);
    f.unique_id.assign(id.begin(), id.end());
    f.original_file_name = r.unicode();
    f.file_type = r.u32();
    f.file_creator = r.u32();
    f.data_length = r.u64();
    const std::uint8_t has_open_descriptor = r.u8();
    if (has_open_descriptor > 1) r.fail("the open-descriptor flag is " + std::to_string(has_open_descriptor));
    if (has_open_descriptor) f.open_descriptor = detail::read_versioned_descriptor(r);
    if (f.kind == link_kind::external) {
        f.linked_descriptor = detail::read_versioned_descriptor(r);
        if (f.version > 3) {
            LinkDate d;
            d.year = r.u32();
            d.month = r.u8();
            d.day = r.u8();
            d.hour = r.u8();
            d.minute = r.u8();
            d.seconds = r.f64();
            f.date = d;
        }
        f.file_size = r.u64();
    } else if (f.kind == link_kind::alias) {
        const std::vector<std::uint8_t> kept = r.bytes(8);
        std::copy(kept.begin(), kept.end(), f.alias_bytes.begin());
    } else {
        if (f.data_length > r.remaining())
            r.fail("the embedded file of " + std::to_string(f.data_length) + " bytes does not fit");
        f.data = r.bytes(static_cast<std::size_t>(f.data_length));
    }
    if (f.version >= 5) f.child_doc_id = r.unicode();
    if (f.version >= 6) f.asset_mod_time = r.f64();
    if (f.version >= 7) f.asset_locked_state = r.u8();
    f.tail = r.rest();
    return f;
}

std::vector<std::uint8_t> encode_linked_file(const LinkedFile& f) {
    ByteWriter w;
    w.u32(f.kind);
    w.u32(f.version);
    const std::vector<std::uint8_t> id(f.unique_id.begin(), f.unique_id.end());
    if (id.size() > 255) throw ArgumentException("A linked file's unique id takes at most 255 bytes.");
    w.pascal(id, 1);
    w.unicode(f.original_file_name);
    w.u32(f.file_type);
    w.u32(f.file_creator);
    w.u64(f.kind == link_kind::embedded ? f.data.size() : f.data_length);
    w.u8(f.open_descriptor ? 1 : 0);
    if (f.open_descriptor) w.bytes(descriptor::write_versioned(*f.open_descriptor));
    if (f.kind == link_kind::external) {
        descriptor::Descriptor none;
        w.bytes(descriptor::write_versioned(f.linked_descriptor ? *f.linked_descriptor : none));
        if (f.version > 3) {
            const LinkDate d = f.date.value_or(LinkDate{});
            w.u32(d.year);
            w.u8(d.month);
            w.u8(d.day);
            w.u8(d.hour);
            w.u8(d.minute);
            w.f64(d.seconds);
        }
        w.u64(f.file_size);
    } else if (f.kind == link_kind::alias) {
        w.bytes(f.alias_bytes);
    } else {
        w.bytes(f.data);
    }
    if (f.version >= 5) w.unicode(f.child_doc_id.value_or(std::u16string{}));
    if (f.version >= 6) w.f64(f.asset_mod_time.value_or(0));
    if (f.version >= 7) w.u8(f.asset_locked_state.value_or(0));
    w.bytes(f.tail);
    return std::move(w.bytes());
}

LinkedFiles parse_linked_files(std::span<const std::uint8_t> bytes) {
    LinkedFiles out;
    ByteReader r(bytes, "the linked files");
    while (r.remaining() >= kLengthSize) {
        const std::uint64_t length = r.u64();
        if (length > r.remaining()) r.fail("a record of " + std::to_string(length) + " bytes does not fit");
        const std::size_t start = r.pos();
        LinkedFile f = parse_linked_file(bytes.subspan(start, static_cast<std::size_t>(length)));
        r.skip(static_cast<std::size_t>(length));
        // Padding to four after the record, where the block has it.
        const std::size_t pad = std::min<std::size_t>((4 - length % 4) % 4, r.remaining());
        std::size_t zeros = 0;
        while (zeros < pad && bytes[r.pos() + zeros] == 0) ++zeros;
        r.skip(zeros);
        f.padding = zeros;
        f.keep_padding = true;
        out.files.push_back(std::move(f));
    }
    out.tail = r.rest();
    return out;
}

std::vector<std::uint8_t> encode_linked_files(const LinkedFiles& files) {
    ByteWriter w;
    for (const LinkedFile& f : files.files) {
        const std::vector<std::uint8_t> record = encode_linked_file(f);
        w.u64(record.size());
        w.bytes(record);
        w.zeros(f.keep_padding ? f.padding : (4 - record.size() % 4) % 4);
    }
    w.bytes(files.tail);
    return std::move(w.bytes());
}

bool is_linked_files_key(FourCC key) {
    return key == fourcc("lnk2") || key == fourcc("lnk3") || key == fourcc("lnkD") || key == fourcc("lnkE");
}

std::string new_unique_id() {
    static thread_local std::mt19937_64 source{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> byte(0, 255);
    std::uint8_t b[16];
    for (auto& x : b) x = static_cast<std::uint8_t>(byte(source));
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}

}  // namespace vemora::engine::psd

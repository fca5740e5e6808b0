// Linked files: the records of the document-level 'lnk2', 'lnk3', 'lnkD'
// and 'lnkE' blocks that hold the contents of smart objects, embedded in
// the document (liFD), referring to a file outside it (liFE), or to a
// library asset (liFA).
//
// Every field is kept as the bytes say, and whatever a record holds past
// the fields its version names is kept too, so a block read and written
// back without edits gives the same bytes.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::psd {

namespace link_kind {
constexpr FourCC embedded = fourcc("liFD");
constexpr FourCC external = fourcc("liFE");
constexpr FourCC alias = fourcc("liFA");
}  // namespace link_kind

// The date an external record stores of its file (version 4 on).
struct LinkDate {
    std::uint32_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0;
    friend bool operator==(const LinkDate&, const LinkDate&) = default;
};

struct LinkedFile {
    FourCC kind = link_kind::embedded;
    std::uint32_t version = 7;
    std::string unique_id;              // a GUID as text
    std::u16string original_file_name;  // as stored, with its NUL when it has one
    FourCC file_type = 0;
    FourCC file_creator = 0;
    // The data length field. For embedded records it is the size of `data`
    // when the record is written; others keep the stored value.
    std::uint64_t data_length = 0;
    std::optional<descriptor::Descriptor> open_descriptor;    // file-open parameters
    std::optional<descriptor::Descriptor> linked_descriptor;  // liFE: where the file is
    std::optional<LinkDate> date;                             // liFE, version 4 on
    std::uint64_t file_size = 0;                              // liFE
    std::vector<std::uint8_t> data;                           // liFD: the embedded file
    std::array<std::uint8_t, 8> alias_bytes{};                // liFA: the eight bytes it keeps
    std::optional<std::u16string> child_doc_id;               // version 5 on
    std::optional<double> asset_mod_time;                     // version 6 on
    std::optional<std::uint8_t> asset_locked_state;           // version 7 on
    // What follows the fields up to the record's length (an external
    // version-2 record's file bytes, fields of later versions).
    std::vector<std::uint8_t> tail;
    // The zero bytes after the record that pad it to four.
    std::size_t padding = 0;
    // A record as read keeps its padding; one built or edited is padded by
    // the writer's rule.
    bool keep_padding = false;

    friend bool operator==(const LinkedFile&, const LinkedFile&) = default;

    // The linked descriptor's text fields ("fullPath", "relPath", "Nm  ",
    // "originalPath", ...) without their NUL; empty when absent.
    std::u16string linked_text(std::string_view key) const;
    // Sets a text item, making the descriptor when the record has none.
    void set_linked_text(std::string_view key, std::u16string_view text);
    // An item of the linked descriptor as text: a text item's text without
    // its NUL, an enumerated item's value; nullopt when there is no such
    // item or it is of another type.
    std::optional<std::u16string> linked_item_text(std::string_view key) const;
    // Removes the item; false (and nothing changed) when there was none.
    bool remove_linked_item(std::string_view key);
};

struct LinkedFiles {
    std::vector<LinkedFile> files;
    // Bytes after the last record too few to start one.
    std::vector<std::uint8_t> tail;
    friend bool operator==(const LinkedFiles&, const LinkedFiles&) = default;
};

// Throws ImageLoadException naming the record when the bytes do not hold
// one.
LinkedFiles parse_linked_files(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_linked_files(const LinkedFiles& files);
// One record (without its length and padding).
LinkedFile parse_linked_file(std::span<const std::uint8_t> record);
std::vector<std::uint8_t> encode_linked_file(const LinkedFile& file);

// The keys of the blocks that hold linked files.
bool is_linked_files_key(FourCC key);

// A new GUID in its text form (36 characters), from a random source.
std::string new_unique_id();

}  // namespace vemora::engine::psd

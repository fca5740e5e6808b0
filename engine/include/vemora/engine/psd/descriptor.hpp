// Action descriptors: the typed key/value trees that effects, fills, text,
// placed objects, artboards, animation and many image resources store.
//
// The tree keeps everything the bytes say, in their order: each identifier
// remembers whether it was a four-character code (length 0) or a string,
// names keep their terminating NUL, references keep their forms. Writing
// a parsed tree gives back the bytes it was read from, so a block can be
// edited through its tree and still save unchanged where nothing changed.
#pragma once

#include "vemora/engine/psd/types.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemora::engine::psd::descriptor {

// A class id, key, enumeration type or value: a four-character code
// (stored with length 0) or a string of any length.
struct Identifier {
    std::string text;
    bool four_cc = true;

    Identifier() = default;
    // Four characters become a code, anything else a string.
    Identifier(std::string_view s) : text(s), four_cc(s.size() == 4) {}  // NOLINT: implicit on purpose
    Identifier(const char* s) : Identifier(std::string_view(s)) {}       // NOLINT
    static Identifier string(std::string_view s) {
        Identifier id(s);
        id.four_cc = false;
        return id;
    }
    friend bool operator==(const Identifier&, const Identifier&) = default;
};

// The item types as the format names them.
namespace type {
constexpr FourCC reference = fourcc("obj ");
constexpr FourCC object = fourcc("Objc");
constexpr FourCC global_object = fourcc("GlbO");
constexpr FourCC list = fourcc("VlLs");
constexpr FourCC double_ = fourcc("doub");
constexpr FourCC unit_float = fourcc("UntF");
constexpr FourCC unit_floats = fourcc("UnFl");
constexpr FourCC text = fourcc("TEXT");
constexpr FourCC enumerated = fourcc("enum");
constexpr FourCC integer = fourcc("long");
constexpr FourCC large_integer = fourcc("comp");
constexpr FourCC boolean = fourcc("bool");
constexpr FourCC class_ = fourcc("type");
constexpr FourCC global_class = fourcc("GlbC");
constexpr FourCC alias = fourcc("alis");
constexpr FourCC raw_data = fourcc("tdta");
constexpr FourCC object_array = fourcc("ObAr");
constexpr FourCC path = fourcc("Pth ");
}  // namespace type

// One entry of a reference ('obj '). Which fields count depends on the
// form: prop (name, class, key), Clss (name, class), Enmr (name, class,
// enum type, value), rele (name, class, offset), Idnt and indx (offset),
// name (name, class, text).
struct ReferenceItem {
    FourCC form = fourcc("prop");
    std::u16string name;
    Identifier class_id;
    Identifier key;            // prop: the property; Enmr: the enumeration type
    Identifier value;          // Enmr: the value
    std::uint32_t offset = 0;  // rele, Idnt, indx
    std::u16string text;       // name
    friend bool operator==(const ReferenceItem&, const ReferenceItem&) = default;
};

struct Descriptor;

// The value of one item. `type` says which fields hold it:
//   Objc, GlbO: object;  ObAr: version, object (its items are UnFl);
//   VlLs: list;  obj : reference;
//   doub: number;  UntF: unit, number;  UnFl: unit, numbers;
//   TEXT: text;  enum: id (enumeration type), id2 (value);
//   long, comp: integer;  bool: boolean;
//   type, GlbC: text (class name), id (class id);
//   alis, tdta, Pth : raw (the bytes after the length);
//   any other type: raw holds the rest of the data from this value on, and
//   nothing after it could be read.
struct Value {
    FourCC type = type::integer;
    double number = 0;
    std::int64_t integer = 0;
    bool boolean = false;
    FourCC unit = 0;
    std::vector<double> numbers;
    std::u16string text;
    Identifier id, id2;
    std::uint32_t version = 16;
    std::shared_ptr<Descriptor> object;  // owned; copies of a Value copy the tree
    std::vector<Value> list;
    std::vector<ReferenceItem> reference;
    std::vector<std::uint8_t> raw;
    // VlLs: as for Descriptor::declared_count.
    std::optional<std::uint32_t> declared_count;

    Value() = default;
    Value(const Value& other);
    Value& operator=(const Value& other);
    Value(Value&&) noexcept = default;
    Value& operator=(Value&&) noexcept = default;
    friend bool operator==(const Value& a, const Value& b);

    static Value of_integer(std::int32_t v);
    static Value of_double(double v);
    static Value of_bool(bool v);
    static Value of_unit_float(FourCC unit, double v);
    static Value of_enum(Identifier type, Identifier value);
    static Value of_text(std::u16string_view utf16);  // a terminating NUL is added
    static Value of_object(Descriptor d);
    static Value of_list(std::vector<Value> items);

    bool is_object() const { return object != nullptr; }
    // long, comp, doub and UntF as a number; nullopt for other types.
    std::optional<double> as_number() const;
    // TEXT (and the class name of type/GlbC) without its terminating NUL.
    std::u16string plain_text() const;
};

struct Item {
    Identifier key;
    Value value;
    friend bool operator==(const Item&, const Item&) = default;
};

struct Descriptor {
    std::u16string name = std::u16string(1, u'\0');  // as stored (Photoshop writes one NUL)
    Identifier class_id = "null";
    std::vector<Item> items;
    // Set when reading stopped at an item of an unknown type: the count the
    // bytes declared, written back in place of the items' own while the
    // last item still holds the rest of the bytes.
    std::optional<std::uint32_t> declared_count;

    friend bool operator==(const Descriptor&, const Descriptor&) = default;

    Value* find(std::string_view key);
    const Value* find(std::string_view key) const;
    // The descriptor of an Objc/GlbO/ObAr item, or null.
    Descriptor* object(std::string_view key);
    const Descriptor* object(std::string_view key) const;
    bool boolean(std::string_view key, bool when_absent) const;
    double number(std::string_view key, double when_absent) const;
    // Replaces the value of the item with this key where it stands, or
    // appends an item (before the last one when reading stopped at it).
    Value& set(const Identifier& key, Value value);
    // Removes the items with this key; true when there was one.
    bool remove(std::string_view key);
};

// Parsing throws FormatException when the bytes do not form a descriptor;
// nesting deeper than 64 levels is refused the same way.
//
// A descriptor body (name, class id, items) at the start of `bytes`;
// `used`, when given, receives the number of bytes it took.
Descriptor parse(std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);
// The u32 version (16) and the body; bytes after the body are left to the
// caller (`used`).
Descriptor parse_versioned(std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);

void write(const Descriptor& d, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> write(const Descriptor& d);
// The u32 version 16, then the body.
std::vector<std::uint8_t> write_versioned(const Descriptor& d);

// Single nodes, as a structure of the tree stands in the bytes: an item is
// its key, its type and its value; an element of a list its type and
// value; an entry of a reference its form and fields.
//
// An identifier: its length (0 for a code) and its characters.
Identifier parse_identifier(std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);
void write_identifier(const Identifier& id, std::vector<std::uint8_t>& out);
// The value of an item of `type` (the bytes after the type code).
Value parse_value(FourCC type, std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);
// The value's bytes after its type code.
void write_value(const Value& v, std::vector<std::uint8_t>& out);
// Key, type and value.
Item parse_item(std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);
// The form, then the entry's fields.
ReferenceItem parse_reference_item(std::span<const std::uint8_t> bytes, std::size_t* used = nullptr);
void write_reference_item(const ReferenceItem& r, std::vector<std::uint8_t>& out);

// Byte counts of what the writers above write.
std::size_t identifier_length(const Identifier& id);
std::size_t value_length(const Value& v);
std::size_t reference_item_length(const ReferenceItem& r);

// The blend modes as descriptors name them (the 'BlnM' enumeration:
// "Nrml", "Mltp", "linearBurn", ...).
std::optional<BlendMode> blend_mode_of_name(std::string_view name);
// The name of a mode, or nullopt for one that descriptors do not name.
std::optional<Identifier> blend_mode_name_of(BlendMode mode);

}  // namespace vemora::engine::psd::descriptor

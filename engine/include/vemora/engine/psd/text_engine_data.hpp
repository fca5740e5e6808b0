// The type tool's engine data: the PostScript-like dictionary text that a
// text layer's 'EngineData' item and the document's 'Txt2' block hold
// (<< /Key value >>, [ arrays ], /names, numbers, true/false, strings in
// parentheses, <hex>). The tree keeps every token's source form and the
// white space around it, so a tree that was not edited writes back byte for
// byte; values that are set are written in the form Photoshop writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {
class TaggedBlocks;
}

namespace vemora::engine::psd::text {

struct Entry;
struct Element;

struct Node {
    enum class Kind { Dict, Array, Name, Number, Bool, String, Hex };

    Kind kind = Kind::Dict;
    // Dict and Array: the members, and the white space before the closing
    // ">>" or "]".
    std::vector<Entry> entries;
    std::vector<Element> items;
    std::string close_prefix;
    // Name (without '/'), Number and Bool: the token as written. String:
    // the bytes between the parentheses, escapes included. Hex: the digits.
    std::string token;
    // The decoded values.
    double number = 0;
    bool boolean = false;
    std::u16string string;  // String: the text (UTF-16BE after a BOM, else bytes)

    static Node dict();
    static Node array();
    static Node name(std::string_view n);
    static Node integer(std::int64_t v);
    static Node real(double v);
    static Node boolean_of(bool v);
    static Node string_of(std::u16string_view s);

    bool is_dict() const { return kind == Kind::Dict; }
    bool is_array() const { return kind == Kind::Array; }
    // A number written without a decimal point.
    bool is_integer() const;

    // Dict access: the value of `key`, or null.
    Node* find(std::string_view key);
    const Node* find(std::string_view key) const;
    // Follows a path of keys through nested dictionaries; null where one is
    // missing or not a dictionary.
    const Node* at(std::initializer_list<std::string_view> path) const;
    Node* at(std::initializer_list<std::string_view> path);
    // Sets the value of `key` where it stands, or appends the entry laid out
    // like its last sibling.
    Node& set(std::string_view key, Node value);
    bool remove(std::string_view key);
    // Appends an array item laid out like the last one.
    Node& push(Node value);

    // Value edits: the token is written anew in Photoshop's form (a number
    // keeps its integer form when the value is whole).
    void set_number(double v);
    void set_bool(bool v);
    void set_string(std::u16string_view s);

    // Typed reads with a fallback when the node is of another kind.
    double number_or(double fallback) const { return kind == Kind::Number ? number : fallback; }
    // A number taken as a whole one (toward zero, held to the 32-bit range,
    // as any number the text may hold must be); the fallback for another
    // kind or a NaN.
    std::int32_t int32_or(std::int32_t fallback) const;
    bool bool_or(bool fallback) const { return kind == Kind::Bool ? boolean : fallback; }
};

struct Entry {
    std::string key;           // without '/'
    std::string key_prefix;    // white space before '/'
    std::string value_prefix;  // white space between the key and its value
    Node value;
};

struct Element {
    std::string prefix;
    Node value;
};

// A whole engine-data text: white space, the top dictionary, and what
// follows it (kept as bytes); or the entries of a dictionary alone.
struct EngineData {
    std::string prefix;
    Node root;
    // The document's 'Txt2' text holds the top dictionary's entries without
    // the brackets around them.
    bool bare = false;
    std::vector<std::uint8_t> trailer;
};

// Nesting deeper than this is refused.
inline constexpr std::size_t kMaxDepth = 256;

// Throws FormatException naming the offset when the bytes do not hold a
// dictionary, or nest too deep.
EngineData parse(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> write(const EngineData& data);
// One node alone, as it would stand in the text.
std::vector<std::uint8_t> write(const Node& node);

// The text of each text object in a document's 'Txt2' engine data, in
// order, without the '\r' that closes its last paragraph. Older files
// name the keys (/DocumentObjects /TextObjects [ << /Model << /Text ...),
// newer ones number them (/1 /1 [ << /0 << /0 ...); both are read.
std::vector<std::u16string> text_objects(const EngineData& data);

// Adds a text object to a document's 'Txt2' engine data: `text` (closed by
// '\r' when it is not) in a new text frame, a box of `box` (left, top,
// right, bottom, in the text's own units) or a point where the box has no
// size. The object is made like the first one the data holds (whose first
// style and paragraph runs then cover the whole text, and whose drawn glyphs
// are left out), else of the default sheets; its keys take the data's form.
// Returns the new object's index, the one a text layer's 'TextIndex' names.
// Throws ArgumentException on a box of negative size or of non-finite
// values, FormatException when the data's text objects are not a list.
std::int32_t add_text_object(EngineData& data, std::u16string_view text, const std::array<double, 4>& box);
// The same for the 'Txt2' block of `blocks` (InvalidOperationException when
// there is none). Objects added one after another share one reading of the
// block, which is written once, when the block is next read: adding n
// objects takes time linear in n. A refused call leaves the block as it
// was, with the objects added before it.
std::int32_t add_text_object(TaggedBlocks& blocks, std::u16string_view text, const std::array<double, 4>& box);

// The path a text object is laid along, when its frame is a path (type 2):
// cubic Bezier segments (start, two handles, end; x, y) in the text's own
// units, before its layer's transform, and the stretch of the path the text
// may take, in path parameters (the segment's index plus the parameter in
// it), `start` <= `end`.
struct TextPath {
    std::vector<std::array<double, 8>> segments;
    double start = 0, end = 0;
};

// The number of text objects in a document's 'Txt2' engine data: the
// indices a text layer's 'TextIndex' may name are below it.
std::size_t text_object_count(const EngineData& data);

// The path of the text object `object` (a text layer's 'TextIndex') in a
// document's 'Txt2' engine data; none when the object is missing or its
// frame is a box or a point. Points that are not finite numbers, or not a
// whole number of segments, are refused (FormatException).
std::optional<TextPath> text_path(const EngineData& data, std::size_t object);
// The two halves of text_path: the frame resource a text object names
// (several objects may name one), and the path of a frame resource.
std::optional<std::size_t> text_frame(const EngineData& data, std::size_t object);
std::optional<TextPath> frame_path(const EngineData& data, std::size_t frame);

// The number as Photoshop writes it: "0.0", ".5", "-1.25", "60.0".
std::string format_real(double v);

}  // namespace vemora::engine::psd::text

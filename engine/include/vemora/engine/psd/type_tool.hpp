// A text layer's type-tool record ('TySh') and the text model over its
// engine data: the text as portions (each one run of one character style
// within one paragraph), the paragraph settings, and the font set. Edits
// are made on the portions and written back into the engine data and the
// record's descriptor by `TextDocument::apply`.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/text_engine_data.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::psd {

// 'TySh': version, transform, the text descriptor (with 'Txt ' and
// 'EngineData'), the warp descriptor, and the bounds that close the record.
struct TypeToolBlock {
    std::uint16_t version = 1;
    std::array<double, 6> transform{1, 0, 0, 1, 0, 0};  // xx, xy, yx, yy, tx, ty
    std::uint16_t text_version = 50;
    std::uint32_t text_descriptor_version = 16;
    descriptor::Descriptor text;
    std::uint16_t warp_version = 1;
    std::uint32_t warp_descriptor_version = 16;
    descriptor::Descriptor warp;
    // left, top, right, bottom as the record ends: four int32 (16 bytes) as
    // Photoshop writes, kept as read whatever their form.
    std::vector<std::uint8_t> tail = std::vector<std::uint8_t>(16, 0);

    // The four bounds values when the tail holds four int32 or four doubles.
    std::optional<std::array<double, 4>> bounds() const;
    void set_bounds(const std::array<double, 4>& ltrb);

    // The 'Txt ' item (the plain text, paragraphs ended by '\r').
    std::u16string plain_text() const;
    // The raw 'EngineData' bytes, or null.
    const std::vector<std::uint8_t>* engine_data() const;
    // The 'TextIndex' item: the text's object among the document's 'Txt2'
    // text objects, or none.
    std::optional<std::size_t> text_index() const;
    void set_engine_data(std::vector<std::uint8_t> bytes);
};

namespace text {
struct EngineData;
}

// A new record of point text at the transform's origin (tx, ty: the
// baseline's start), holding `data` and its plain text, unwarped, with the
// text's box relative to that origin (left, top, right, bottom).
TypeToolBlock make_type_tool(const text::EngineData& data, std::u16string_view plain_text,
                             const std::array<double, 6>& transform, const std::array<double, 4>& box);

// The name Photoshop gives a text layer after its text (and gives it
// again after each edit, while the layer keeps the name its text gave
// it): the text with each paragraph or line break as a space, no longer
// than the 255 characters a record's own name holds.
std::u16string text_layer_name(std::u16string_view text);

// Throws FormatException naming the offset when the bytes are no record.
TypeToolBlock parse_type_tool(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const TypeToolBlock& block);

// 'tySh': the type tool's record of Photoshop 5.0 and 5.5, which later
// versions read and keep but no longer write. Every field is kept as read,
// so a record that is not edited encodes to its bytes.
struct LegacyFontInfo {
    std::int16_t mark = 0;
    std::int32_t font_type = 0;
    // Pascal strings (a length byte and Mac Roman bytes).
    std::string name, family, style;
    std::int16_t script = 0;
    std::vector<std::int32_t> design_vector;  // one value per design axis
};

struct LegacyStyleInfo {
    std::int16_t mark = 0, face_mark = 0;
    std::int32_t size = 0, tracking = 0, kerning = 0, leading = 0, base_shift = 0;
    std::uint8_t auto_kern = 0;
    // A byte that records of font versions up to 5 hold between the two flags.
    std::uint8_t old_flag = 0;
    std::uint8_t rotate = 0;
};

struct LegacyLineInfo {
    std::int32_t char_count = 0;
    std::int16_t orientation = 0, alignment = 0;
    std::uint16_t character = 0;  // a UTF-16 code unit
    std::int16_t style = 0;
};

struct LegacyTypeToolBlock {
    std::int16_t version = 1;
    std::array<double, 6> transform{1, 0, 0, 1, 0, 0};  // xx, xy, yx, yy, tx, ty
    std::int16_t font_version = 6;
    std::vector<LegacyFontInfo> fonts;
    std::vector<LegacyStyleInfo> styles;
    std::int16_t type = 0;
    std::int32_t scale_factor = 0, character_count = 0, horizontal_placement = 0, vertical_placement = 0,
                 selection_start = 0, selection_end = 0;
    std::vector<LegacyLineInfo> lines;
    std::int16_t color_space = 0;
    std::array<std::int16_t, 4> color{};
    std::uint8_t anti_alias = 0;
    // What follows the record (padding), as read.
    std::vector<std::uint8_t> tail;

    // Whether the style records hold the byte of font versions up to 5.
    bool styles_hold_old_flag() const { return font_version <= 5; }
};

// Throws ImageLoadException naming the byte where the bytes stop being a
// record (too short, or counts that the bytes cannot hold).
LegacyTypeToolBlock parse_legacy_type_tool(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const LegacyTypeToolBlock& block);
// One entry as the record holds it. Names longer than 255 bytes are
// refused (ArgumentException).
std::vector<std::uint8_t> encode(const LegacyFontInfo& font);
std::vector<std::uint8_t> encode(const LegacyStyleInfo& style, bool old_flag);
std::vector<std::uint8_t> encode(const LegacyLineInfo& line);

namespace text {

struct FontInfo {
    std::u16string name;  // PostScript name
    std::int32_t script = 0;
    std::int32_t font_type = 0;
    std::int32_t synthetic = 0;
};

// One run of text with one style and one paragraph. `style_run` is the
// style run's entry (<< /StyleSheet << /StyleSheetData << ... >> >> >>),
// `paragraph_run` the paragraph run's (<< /ParagraphSheet << /Properties
// ... >> /Adjustments ... >>); each portion holds its own copies.
struct Portion {
    std::u16string text;
    Node style_run = Node::dict();
    Node paragraph_run = Node::dict();

    // The dictionaries that hold the values, made when missing.
    Node& style();
    Node& paragraph();
    const Node* style() const;
    const Node* paragraph() const;
};

class TextDocument {
public:
    TextDocument() = default;
    // The engine data of a record; throws FormatException on bad bytes,
    // runs that do not fit the text, or runs whose copies in the portions
    // would hold more than two million values.
    explicit TextDocument(EngineData data);

    const EngineData& data() const { return data_; }
    std::vector<Portion>& portions() { return portions_; }
    const std::vector<Portion>& portions() const { return portions_; }

    // The text of the portions, without the '\r' that closes the last
    // paragraph in the engine data.
    std::u16string text() const;

    // Values of a portion: its own, else the default style sheet's (or
    // paragraph sheet's) of the document, else null.
    const Node* style_value(const Portion& p, std::string_view key) const;
    const Node* paragraph_value(const Portion& p, std::string_view key) const;

    // The font set (ResourceDict); the index of a PostScript name in it,
    // added when missing.
    std::vector<FontInfo> fonts() const;
    std::int32_t font_index(std::u16string_view postscript_name);

    // A new portion with the style and paragraph of `like` (or of the
    // document's defaults) and the given text.
    Portion make_portion(const Portion* like, std::u16string_view text) const;

    // Writes the portions back into the engine data: the text, the style
    // and paragraph runs. Unchanged portions leave the data as it was.
    // Returns whether anything changed.
    bool apply();

    // The writing direction of the rendered shapes (0 horizontal, 2 vertical).
    std::int32_t writing_direction() const;
    void set_writing_direction(std::int32_t v);
    // Box (paragraph) text: its box (left, top, right, bottom, in the
    // text's own units), and a new width of the box along its lines (the
    // box keeps its start); nullopt and false for point text.
    std::optional<std::array<double, 4>> box_bounds() const;
    bool set_box_width(double width);

private:
    std::vector<std::uint8_t> snapshot() const;

    EngineData data_;
    std::vector<Portion> portions_;
    std::vector<std::uint8_t> snapshot_;
};

// A new engine data text for `text` in one style, as Photoshop lays it out.
EngineData default_engine_data(std::u16string_view text, std::u16string_view font, double size,
                               const std::array<double, 4>& argb);

}  // namespace text

}  // namespace vemora::engine::psd

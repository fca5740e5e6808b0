// Colour palettes.
//
// The nearest colour of a palette is the entry at the least Euclidean
// distance over alpha, red, green and blue (ColorCompareMethod::Euclidian);
// of equally near entries the first wins. A compact palette holds each
// colour once: duplicate entries are dropped when it is made, the first of
// them kept, so its indices can differ from the list it was made from.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/color.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::engine::drawing {

class IColorPalette {
public:
    virtual ~IColorPalette() = default;

    virtual std::int32_t entries_count() const = 0;
    virtual std::vector<std::int32_t> argb_32_entries() const = 0;
    virtual std::vector<Color> entries() const = 0;
    virtual bool is_compact_palette() const = 0;

    virtual std::int32_t get_nearest_color_index(std::int32_t argb_32_color) const = 0;
    virtual std::int32_t get_nearest_color_index(const Color& color) const = 0;
    virtual std::int32_t get_argb_32_color(std::int32_t index) const = 0;
    virtual Color get_color(std::int32_t index) const = 0;
};

// The palette of a PSD document: entries, a transparent entry and the raw
// entry bytes as the document stores them.
class IPsdColorPalette : public virtual IColorPalette {
public:
    virtual std::int16_t transparent_index() const = 0;
    virtual bool has_transparent_color() const = 0;
    virtual Color transparent_color() const = 0;
    virtual std::vector<std::uint8_t> raw_entries() const = 0;
    virtual std::int32_t raw_entries_count() const = 0;
};

class ColorPalette : public virtual IColorPalette {
public:
    using Ptr = std::shared_ptr<ColorPalette>;

    // A null entry list is refused (ArgumentNullException).
    explicit ColorPalette(ArrayArg<std::int32_t> argb_32_entries, bool is_compact_palette = false);
    explicit ColorPalette(ArrayArg<Color> entries, bool is_compact_palette = false);

    // A copy of any palette's entries; a null palette is refused.
    static Ptr copy_palette(const IColorPalette* color_palette, bool use_compact_palette);
    static Ptr copy_palette(const IColorPalette* color_palette);

    std::int32_t entries_count() const override { return static_cast<std::int32_t>(argb_.size()); }
    std::vector<std::int32_t> argb_32_entries() const override;
    std::vector<Color> entries() const override;
    bool is_compact_palette() const override { return compact_; }

    // InvalidOperationException for a palette without entries.
    std::int32_t get_nearest_color_index(std::int32_t argb_32_color) const override;
    std::int32_t get_nearest_color_index(const Color& color) const override;
    // IndexOutOfRangeException outside 0..entries_count() - 1.
    std::int32_t get_argb_32_color(std::int32_t index) const override;
    Color get_color(std::int32_t index) const override;

protected:
    ColorPalette(std::vector<std::uint32_t> argb, bool compact);

private:
    std::vector<std::uint32_t> argb_;
    bool compact_;
};

// The palette of an indexed PSD document. The raw entries are the colours
// as given, all of them, also when the palette is compact; the document
// stores them as all red bytes, then all green, then all blue. The entry
// at the transparent index is transparent (alpha 0); an index that names
// no raw entry (-1 conventionally) means no transparent colour. Entries
// from raw bytes are opaque.
class PsdColorPalette : public ColorPalette, public virtual IPsdColorPalette {
public:
    using Ptr = std::shared_ptr<PsdColorPalette>;

    // Another palette's raw entries and transparent index when it is a PSD
    // palette, else its entries (and no transparent colour), keeping its
    // compactness. Null: ArgumentNullException.
    explicit PsdColorPalette(const IColorPalette* color_palette);
    PsdColorPalette(const IColorPalette* color_palette, std::int16_t transparent_index);
    PsdColorPalette(ArrayArg<std::int32_t> argb_32_entries, std::int16_t transparent_index, bool is_compact_palette);
    PsdColorPalette(ArrayArg<Color> entries, std::int16_t transparent_index, bool is_compact_palette);
    // Raw bytes: three planes of one byte per entry. Null:
    // ArgumentNullException; a length that is no multiple of three:
    // ArgumentException.
    static Ptr from_raw_entries(ArrayArg<std::uint8_t> raw_entries_data, std::int16_t transparent_index,
                                bool is_compact_palette);

    static Ptr copy_palette(const IColorPalette* color_palette, bool use_compact_palette);
    static Ptr copy_palette(const IColorPalette* color_palette);

    std::int16_t transparent_index() const override { return transparent_index_; }
    bool has_transparent_color() const override;
    // The transparent entry; the empty colour when there is none.
    Color transparent_color() const override;
    std::vector<std::uint8_t> raw_entries() const override;
    std::int32_t raw_entries_count() const override { return static_cast<std::int32_t>(raw_.size()); }
    const std::vector<std::uint32_t>& raw_argb() const { return raw_; }

private:
    PsdColorPalette(std::vector<std::uint32_t> raw, std::int16_t transparent_index, bool compact);
    static std::vector<std::uint32_t> with_transparency(std::vector<std::uint32_t> raw, std::int16_t index);

    std::vector<std::uint32_t> raw_;
    std::int16_t transparent_index_;
};

}  // namespace vemora::engine::drawing

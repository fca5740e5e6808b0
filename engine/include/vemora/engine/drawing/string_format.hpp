// Layout settings for drawing a string, and the enumerations they use.
//
// A StringFormat is a mutable reference object. After dispose() every member
// but disposed() raises ObjectDisposedException.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/enum_flags.hpp"
#include "vemora/engine/drawing/geometry.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::engine::drawing {

enum class HotkeyPrefix : std::int32_t { None = 0, Show = 1, Hide = 2 };

// Horizontal or vertical alignment.
enum class StringAlignment : std::int32_t { Near = 0, Center = 1, Far = 2 };

enum class StringDigitSubstitute : std::int32_t { User = 0, None = 1, National = 2, Traditional = 3 };

// Bits 0x8, 0x10 and 0x40 to 0x200 carry no flag.
enum class StringFormatFlags : std::int32_t {
    DirectionRightToLeft = 0x0001,
    DirectionVertical = 0x0002,
    FitBlackBox = 0x0004,
    DisplayFormatControl = 0x0020,
    NoFontFallback = 0x0400,
    MeasureTrailingSpaces = 0x0800,
    NoWrap = 0x1000,
    LineLimit = 0x2000,
    NoClip = 0x4000,
    ExactAlignment = 0x8000,
};
VEMORA_DRAWING_FLAG_OPERATORS(StringFormatFlags)

enum class StringTrimming : std::int32_t {
    None = 0,
    Character = 1,
    Word = 2,
    EllipsisCharacter = 3,
    EllipsisWord = 4,
    EllipsisPath = 5,
};

class StringFormat {
public:
    using Ptr = std::shared_ptr<StringFormat>;

    // No flags, near alignment both ways, no hotkey prefix, character
    // trimming, user digit substitution of language 0, no tab stops.
    StringFormat() = default;
    explicit StringFormat(StringFormatFlags options) : flags_(options) {}
    // A copy of format's settings; a null format is refused.
    explicit StringFormat(const StringFormat* format);

    // The default settings, a new object on each call.
    static Ptr generic_default();
    // For exact text layout: FitBlackBox | LineLimit | NoClip, no trimming.
    static Ptr generic_typographic();

    Ptr deep_clone() const;

    StringFormatFlags format_flags() const;
    void set_format_flags(StringFormatFlags value);
    StringAlignment alignment() const;
    void set_alignment(StringAlignment value);
    StringAlignment line_alignment() const;
    void set_line_alignment(StringAlignment value);
    HotkeyPrefix hotkey_prefix() const;
    void set_hotkey_prefix(HotkeyPrefix value);
    StringTrimming trimming() const;
    void set_trimming(StringTrimming value);
    StringDigitSubstitute digit_substitution_method() const;
    void set_digit_substitution_method(StringDigitSubstitute value);
    std::int32_t digit_substitution_language() const;
    void set_digit_substitution_language(std::int32_t value);
    PointF custom_char_ident() const;
    void set_custom_char_ident(const PointF& value);

    float first_tab_offset() const;
    std::vector<float> tab_stops() const;
    // The offset must not be negative; a null array is refused.
    void set_tab_stops(float first_tab_offset, ArrayArg<float> tab_stops);

    void dispose() { disposed_ = true; }
    bool disposed() const { return disposed_; }

private:
    void check_alive() const;
    template <class T>
    const T& alive(const T& field) const;
    template <class T>
    void assign(T& field, const T& value);

    StringFormatFlags flags_{};
    StringAlignment alignment_ = StringAlignment::Near;
    StringAlignment line_alignment_ = StringAlignment::Near;
    HotkeyPrefix hotkey_prefix_ = HotkeyPrefix::None;
    StringTrimming trimming_ = StringTrimming::Character;
    StringDigitSubstitute digit_method_ = StringDigitSubstitute::User;
    std::int32_t digit_language_ = 0;
    PointF custom_char_ident_;
    float first_tab_offset_ = 0.0f;
    std::vector<float> tab_stops_;
    bool disposed_ = false;
};

}  // namespace vemora::engine::drawing

/*
 * Holds the settings of a text format and guards access to them. Getters read through alive() and
 * setters write through assign(), with set_tab_stops() calling check_alive() itself, so a disposed
 * format throws instead of answering. Setters of single-choice enumerations also pass their value
 * through checked(). Cloning goes through the constructor that takes a pointer, so it obeys the
 * same rule.
 */
#include "vemora/engine/drawing/string_format.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::engine::drawing {

namespace {

// Refuses a value outside first..last of an enumeration, as setters do.
template <class E>
E checked(E value, E last, const char* type) {
    auto v = static_cast<std::int32_t>(value);
    // Both ends are accepted and gaps are not noticed, so this fits enumerations numbered from 0
    // without holes; a new highest enumerator has to become `last` at the setter's call.
    if (v < 0 || v > static_cast<std::int32_t>(last))
        throw InvalidEnumArgumentException(detail::with_parameter(
            "The value of argument 'value' (" + std::to_string(v) + ") is invalid for Enum type '" + type + "'.",
            "value"));
    return value;
}

}  // namespace

// Null is refused before the pointer is used, and a disposed source before anything is copied, so
// a copy does not start out disposed.
StringFormat::StringFormat(const StringFormat* format) {
    if (!format) detail::throw_argument_null("format");
    format->check_alive();
    *this = *format;
}

StringFormat::Ptr StringFormat::generic_default() {
    return std::make_shared<StringFormat>();
}

StringFormat::Ptr StringFormat::generic_typographic() {
    auto f = std::make_shared<StringFormat>(StringFormatFlags::FitBlackBox | StringFormatFlags::LineLimit |
                                            StringFormatFlags::NoClip);
    // Written directly rather than through the setter: the object is new and the value a known
    // enumerator, so neither check could fail.
    f->trimming_ = StringTrimming::None;
    return f;
}

StringFormat::Ptr StringFormat::deep_clone() const {
    return std::make_shared<StringFormat>(this);
}

void StringFormat::check_alive() const {
    if (disposed_) throw ObjectDisposedException("Cannot access a disposed object.\nObject name: 'StringFormat'.");
}

// Every member reads and writes through these, which refuse a disposed format.
template <class T>
const T& StringFormat::alive(const T& field) const {
    check_alive();
    return field;
}
template <class T>
void StringFormat::assign(T& field, const T& value) {
    check_alive();
    field = value;
}

StringFormatFlags StringFormat::format_flags() const {
    return alive(flags_);
}
// Flags combine by OR, so a value above the highest single flag can be valid and no range check
// applies here.
void StringFormat::set_format_flags(StringFormatFlags value) {
    assign(flags_, value);
}
StringAlignment StringFormat::alignment() const {
    return alive(alignment_);
}
void StringFormat::set_alignment(StringAlignment value) {
    // checked() runs while the arguments are evaluated, before assign() looks at disposal: a bad
    // value on a disposed format reports the enumeration error.
    assign(alignment_, checked(value, StringAlignment::Far, "StringAlignment"));
}
StringAlignment StringFormat::line_alignment() const {
    return alive(line_alignment_);
}
void StringFormat::set_line_alignment(StringAlignment value) {
    assign(line_alignment_, checked(value, StringAlignment::Far, "StringAlignment"));
}
HotkeyPrefix StringFormat::hotkey_prefix() const {
    return alive(hotkey_prefix_);
}
void StringFormat::set_hotkey_prefix(HotkeyPrefix value) {
    assign(hotkey_prefix_, checked(value, HotkeyPrefix::Hide, "HotkeyPrefix"));
}
StringTrimming StringFormat::trimming() const {
    return alive(trimming_);
}
void StringFormat::set_trimming(StringTrimming value) {
    assign(trimming_, checked(value, StringTrimming::EllipsisPath, "StringTrimming"));
}
StringDigitSubstitute StringFormat::digit_substitution_method() const {
    return alive(digit_method_);
}
void StringFormat::set_digit_substitution_method(StringDigitSubstitute value) {
    assign(digit_method_, checked(value, StringDigitSubstitute::Traditional, "StringDigitSubstitute"));
}
std::int32_t StringFormat::digit_substitution_language() const {
    return alive(digit_language_);
}
void StringFormat::set_digit_substitution_language(std::int32_t value) {
    assign(digit_language_, value);
}
PointF StringFormat::custom_char_ident() const {
    return alive(custom_char_ident_);
}
void StringFormat::set_custom_char_ident(const PointF& value) {
    assign(custom_char_ident_, value);
}
float StringFormat::first_tab_offset() const {
    return alive(first_tab_offset_);
}
// Returned by value, so editing the result leaves the format as it was; changes go through
// set_tab_stops().
std::vector<float> StringFormat::tab_stops() const {
    return alive(tab_stops_);
}

void StringFormat::set_tab_stops(float first_tab_offset, ArrayArg<float> tab_stops) {
    // The checks come before the first write, so a refused argument leaves both the old offset and
    // the old stops in place. Disposal is reported ahead of a bad argument.
    check_alive();
    if (!tab_stops) detail::throw_argument_null("tabStops");
    if (first_tab_offset < 0.0f)
        throw ArgumentException("Value of '" + detail::format_float(first_tab_offset) +
                                "' is not valid for 'firstTabOffset'.");
    first_tab_offset_ = first_tab_offset;
    // Replaces the earlier stops rather than adding to them; an empty array, unlike a null one, is
    // accepted and clears them.
    tab_stops_.assign(tab_stops->begin(), tab_stops->end());
}

}  // namespace vemora::engine::drawing

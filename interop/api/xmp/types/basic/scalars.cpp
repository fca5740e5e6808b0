// The scalar XMP values. Each keeps its value and renders the text XMP
// stores for it; the text constructors read that same text back.
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_boolean_model.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_date_model.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_integer_model.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_real_model.hpp"
#include "gen/interop/xmp/xmp/xmp_package_model.hpp"
#include "vemora/engine/error.hpp"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vemora::interop::api::xmp::types::basic {

namespace ex = engine::formats::xmp;

namespace {

// Builds the four scalar XMP values from typed input or from text, and renders them back as XMP
// text. The text constructors first refuse a null through required_text, then accept the text only
// as a whole. Booleans and numbers go through trimmed, so outer white space does no harm, while
// date text reaches the parser as given. A date is held in two forms, date and value, which have
// to change together: the representation and the format come from date, and get_Value answers from
// value.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;

// Hands back a reference into the caller's String, not a copy, so it is good only while that
// String lives. An empty text passes here; the boolean and number constructors then refuse it as a
// format error.
const std::string& required_text(const String& value) {
    if (!value) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    return *value;
}

// The result is a view into the text passed in and owns nothing. The casts to unsigned char matter
// because isspace is undefined for negative char values, which bytes of non-ASCII text can be.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

[[noreturn]] void bad_format(const std::string& text) {
    throw engine::FormatException("The input string '" + text + "' was not in a correct format.");
}

// The DateTime of an XMP date: Z makes a UTC time, another zone a local
// time on that zone's clock, no zone a time of no kind.
DateTimeValue datetime_of(const ex::Date& d) {
    DateTimeValue v;
    // The fraction is added unscaled, so it has to be in ticks already. With seconds 1 and
    // fraction 5000000 the result is the epoch plus 15000000 ticks, one and a half seconds.
    v.ticks = DateTimeValue::unix_epoch_ticks + d.seconds * kTicksPerSecond + d.fraction;
    if (d.offset_minutes) {
        v.kind = *d.offset_minutes == 0 ? DateTimeValue::Kind::Utc : DateTimeValue::Kind::Local;
        // An offset of 120 minutes gives the Local kind and 120 * 600000000 = 72000000000 ticks;
        // an offset of 0 gives Utc and 0 ticks.
        v.offset_ticks = *d.offset_minutes * kTicksPerMinute;
    }
    return v;
}

}  // namespace

std::shared_ptr<XmpBoolean> XmpBoolean::ctor_000_XmpBoolean(bool value) {
    auto b = std::make_shared<XmpBoolean>();
    b->value = value;
    return b;
}
std::shared_ptr<XmpBoolean> XmpBoolean::ctor_001_XmpBoolean() {
    return std::make_shared<XmpBoolean>();
}
std::shared_ptr<XmpBoolean> XmpBoolean::ctor_002_XmpBoolean(const String& value) {
    std::string t(trimmed(required_text(value)));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // After trimming and lower-casing only the two words are left, so " True " is accepted while
    // "1" and "yes" are refused. The message quotes the text as it was passed, not the trimmed
    // copy.
    if (t != "true" && t != "false")
        throw engine::FormatException("String '" + *value + "' was not recognized as a valid Boolean.");
    return ctor_000_XmpBoolean(t == "true");
}
String XmpBoolean::call_000_GetXmpRepresentation() {
    return std::string(xmp_bool_text(value));
}
bool XmpBoolean::get_Value() {
    return value;
}
void XmpBoolean::set_Value(bool v) {
    value = v;
}

std::shared_ptr<XmpDate> XmpDate::ctor_000_XmpDate(const DateTimeValue& date_time) {
    auto d = std::make_shared<XmpDate>();
    d->set_Value(date_time);
    return d;
}
std::shared_ptr<XmpDate> XmpDate::ctor_001_XmpDate(const String& date_string) {
    const std::optional<ex::Date> parsed = ex::parse_date(required_text(date_string));
    if (!parsed) throw engine::FormatException("String '" + *date_string + "' was not recognized as a valid XMP date.");
    auto d = std::make_shared<XmpDate>();
    // Both forms are filled from the same parse, and the date keeps the precision of the text, on
    // which get_Format depends.
    d->date = *parsed;
    d->value = datetime_of(*parsed);
    return d;
}
String XmpDate::call_000_GetXmpRepresentation() {
    return ex::date_text(date);
}
DateTimeValue XmpDate::get_Value() {
    return value;
}
void XmpDate::set_Value(const DateTimeValue& v) {
    // The order matters: the XMP date is made first and value is then derived back from it, so
    // get_Value returns what the written date can express and not the raw argument.
    date = xmp_date(v);
    value = datetime_of(date);
}
String XmpDate::get_Format() {
    // Custom date format strings: F digits and K (the zone) write nothing
    // when there is nothing to write, as the representation does.
    const char* zone = date.offset_minutes ? "K" : "";
    // Up to the day no zone is added, even when the date has an offset. From the minute on it
    // follows the offset, so a Second date without one gives "yyyy-MM-ddTHH:mm:ss".
    switch (date.precision) {
    case ex::Date::Precision::Year:
        return std::string("yyyy");
    case ex::Date::Precision::Month:
        return std::string("yyyy-MM");
    case ex::Date::Precision::Day:
        return std::string("yyyy-MM-dd");
    case ex::Date::Precision::Minute:
        return std::string("yyyy-MM-ddTHH:mm") + zone;
    case ex::Date::Precision::Second:
        return std::string("yyyy-MM-ddTHH:mm:ss") + zone;
    case ex::Date::Precision::Fraction:
        break;
    }
    return std::string("yyyy-MM-ddTHH:mm:ss.FFFFFFF") + zone;
}
String XmpDate::getsa_Iso8601Format() {
    return std::string("yyyy-MM-ddTHH:mm:ss.FFFFFFFK");
}

std::shared_ptr<XmpInteger> XmpInteger::ctor_000_XmpInteger(std::int64_t value) {
    auto i = std::make_shared<XmpInteger>();
    i->value = value;
    return i;
}
std::shared_ptr<XmpInteger> XmpInteger::ctor_001_XmpInteger(std::int32_t value) {
    return ctor_000_XmpInteger(value);
}
std::shared_ptr<XmpInteger> XmpInteger::ctor_002_XmpInteger(const String& value) {
    std::string_view t = trimmed(required_text(value));
    // from_chars reads a minus sign but no plus sign, so "+42" needs its sign taken off first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    // Tested before the general failure, which would otherwise report it as a format error.
    // 9223372036854775808, one more than an Int64 holds, ends here.
    if (r.ec == std::errc::result_out_of_range)
        throw engine::OverflowException("Value was either too large or too small for an Int64.");
    // The end pointer has to reach the end of the text: for "12abc" from_chars succeeds with 12
    // but stops at the "a", and the input is refused.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) bad_format(*value);
    return ctor_000_XmpInteger(n);
}
String XmpInteger::call_000_GetXmpRepresentation() {
    return std::to_string(value);
}
std::int64_t XmpInteger::get_Value() {
    return value;
}
void XmpInteger::set_Value(std::int64_t v) {
    value = v;
}

std::shared_ptr<XmpReal> XmpReal::ctor_000_XmpReal(float value) {
    auto r = std::make_shared<XmpReal>();
    r->value = value;
    return r;
}
std::shared_ptr<XmpReal> XmpReal::ctor_001_XmpReal(const String& value) {
    std::string_view t = trimmed(required_text(value));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    float f = 0;
    // from_chars ignores the locale, so the decimal separator is a point on any system. "1,5"
    // stops at the comma and is refused.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), f);
    // Reached by "1e39", for instance, since the largest float is about 3.4e38.
    if (r.ec == std::errc::result_out_of_range)
        throw engine::OverflowException("Value was either too large or too small for a Single.");
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // The forms the representation writes for the values without digits.
        if (t == "NaN") return ctor_000_XmpReal(std::numeric_limits<float>::quiet_NaN());
        if (t == "Infinity") return ctor_000_XmpReal(std::numeric_limits<float>::infinity());
        if (t == "-Infinity") return ctor_000_XmpReal(-std::numeric_limits<float>::infinity());
        bad_format(*value);
    }
    return ctor_000_XmpReal(f);
}
String XmpReal::call_000_GetXmpRepresentation() {
    return xmp_real_text(value);
}
float XmpReal::get_Value() {
    return value;
}
void XmpReal::set_Value(float v) {
    value = v;
}

}  // namespace vemora::interop::api::xmp::types::basic

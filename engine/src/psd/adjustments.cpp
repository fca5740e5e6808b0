/*
 * Turns curve points into smooth 256-entry tables, weighs hues against a four-border range on the
 * colour circle, and moves adjustment settings between typed structs and descriptor items. A
 * curve's second derivatives are solved once, when its spline is built; evaluation only reads
 * them. Brightness/contrast, black and white and vibrance share one path: a reader or store names
 * a Kind and an Item, row finds the key and default in a constant table, and a typed helper reads
 * or writes the descriptor. Colour lookup settings are only read, with their keys spelled in
 * place. No state is kept between calls.
 */
#include "vemora/engine/psd/adjustments.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/adjustment_schema.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {

namespace {

// Refuses points whose inputs (`input(i)` for the i-th of `n`) do not
// rise strictly from one to the next.
template <class Input>
void check_rising(std::size_t n, Input input) {
    // Starting at 1 lets zero or one point through, so callers check the count themselves. The
    // negated comparison refuses equal inputs and NaN as well as falling ones: 0, 64, 64 throws at
    // i = 2.
    for (std::size_t i = 1; i < n; ++i)
        if (!(input(i) > input(i - 1)))
            throw ArgumentException("The inputs of a curve's points rise from point to point.");
}

void check_point_values(std::span<const CurvePoint> points) {
    for (const CurvePoint& p : points)
        if (p.x > 255 || p.y > 255) throw ArgumentException("Curve point values are 0 to 255.");
}

}  // namespace

// Stricter than curve_spline, which has no upper limit on the number of points.
void check_curve_points(std::span<const CurvePoint> points) {
    if (points.size() < kMinCurvePoints || points.size() > kMaxCurvePoints)
        throw ArgumentException("A curve has 2 to 19 points, not " + std::to_string(points.size()) + ".");
    check_point_values(points);
    check_rising(points.size(), [&](std::size_t i) { return points[i].x; });
}

CurveSpline curve_spline(std::span<const CurvePoint> points) {
    // (The spline refuses too few points and inputs that do not rise.)
    check_point_values(points);
    std::vector<std::pair<double, double>> xy(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) xy[i] = {points[i].x, points[i].y};
    return CurveSpline(xy);
}

CurveTable curve_table(std::span<const CurvePoint> points) {
    const CurveSpline spline = curve_spline(points);
    CurveTable out{};
    // The spline can leave 0..255 between points that lie within it, so each value is rounded and
    // then clamped before the narrowing cast. Points (0,0), (128,255), (255,255) give about 278.6
    // at v = 192, stored as 255.
    for (std::size_t v = 0; v < out.size(); ++v)
        out[v] = static_cast<std::uint8_t>(std::clamp(std::lround(spline(double(v))), 0L, 255L));
    return out;
}

CurveSpline::CurveSpline(std::span<const std::pair<double, double>> points) {
    if (points.size() < 2) throw ArgumentException("A curve needs at least two points.");
    // The strict rise keeps every interval width above zero; the solve below and operator() both
    // divide by these widths.
    check_rising(points.size(), [&](std::size_t i) { return points[i].first; });
    const std::size_t n = points.size();
    // With two points the second derivatives stay at these zeros, and the curve is a straight
    // line.
    x_.resize(n), y_.resize(n), m_.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        x_[i] = points[i].first;
        y_[i] = points[i].second;
    }
    // Second derivatives of the natural spline (zero at both ends), by the
    // tridiagonal solve.
    if (n > 2) {
        // c[0] and d[0] stay 0, which states that the first point's second derivative is 0, so row
        // 1 needs no special case.
        std::vector<double> c(n, 0.0), d(n, 0.0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h0 = x_[i] - x_[i - 1], h1 = x_[i + 1] - x_[i];
            const double a = h0, b = 2 * (h0 + h1), cc = h1;
            // Six times the change of slope at point i. For (0,0), (1,1), (2,0) this is 6 * (-1 -
            // 1) = -12, denom is 4, and the middle second derivative becomes -3.
            const double rhs = 6 * ((y_[i + 1] - y_[i]) / h1 - (y_[i] - y_[i - 1]) / h0);
            const double denom = b - a * c[i - 1];
            c[i] = cc / denom;
            d[i] = (rhs - a * d[i - 1]) / denom;
        }
        // Back substitution needs m_[i + 1] first, so it runs downward from the last inner point;
        // m_[n - 1] keeps the 0 it was assigned.
        for (std::size_t i = n - 2; i >= 1; --i) {
            m_[i] = d[i] - c[i] * m_[i + 1];
            if (i == 1) break;
        }
    }
}

double CurveSpline::operator()(double v) const {
    if (!(v > x_.front())) return y_.front();  // not a number too
    // After these two returns v lies strictly between the first and last input, so the search
    // below lands on index 1 or later and subtracting 1 cannot wrap around.
    if (v >= x_.back()) return y_.back();
    // The piece from the last point below v to the first at or above it.
    const auto seg = static_cast<std::size_t>(std::lower_bound(x_.begin(), x_.end(), v) - x_.begin()) - 1;
    const double h = x_[seg + 1] - x_[seg];
    // The weights sum to 1, and the cubic terms vanish where either is 1, so the curve passes
    // through its points. For (0,0), (1,1), (2,0) at v = 0.5 both are 0.5: the line gives 0.5, the
    // cubic part adds 0.375 * 3 / 6, and the result is 0.6875.
    const double a = (x_[seg + 1] - v) / h, b = (v - x_[seg]) / h;
    return a * y_[seg] + b * y_[seg + 1] + ((a * a * a - a) * m_[seg] + (b * b * b - b) * m_[seg + 1]) * h * h / 6;
}

// Unlike curve_table, the values are neither rounded nor clamped, so they can lie outside the
// range of the points' outputs.
std::array<double, 256> spline_values(std::span<const std::pair<double, double>> points) {
    const CurveSpline spline(points);
    std::array<double, 256> out{};
    for (std::size_t v = 0; v < out.size(); ++v) out[v] = spline(double(v));
    return out;
}

// A discrete channel's table is returned as it is and its points are not looked at; otherwise the
// table is computed from the points alone.
CurveTable curve_table(const CurveChannel& channel, bool discrete) {
    if (discrete) return channel.table;
    return curve_table(channel.points);
}

namespace {

double wrap(double h) {
    if (h >= 0 && h < 360.0) return h;  // the common case, without the division
    // fmod keeps the sign of h, so -390 becomes -30 here and the next line lifts it to 330.
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}
// The distance travelled from `from` to `to` going up around the circle.
double up(double from, double to) {
    // From 350 to 10 the difference is -340, which wraps to 20. Equal hues give 0, not a full
    // turn.
    return wrap(to - from);
}

}  // namespace

// Works in distances upward from the first border, so a range that crosses 0 needs no special
// case. With borders 315, 345, 15, 45 the span is 90: hue 330 lies at 15 of a rise of 30 and gives
// 0.5, hue 0 gives 1, and hue 30 lies at 75 and gives (90 - 75) / 30 = 0.5.
double hue_range_coefficient(const HueRange& r, double hue) {
    const double h = wrap(hue);
    const double b0 = r.borders[0], b1 = r.borders[1], b2 = r.borders[2], b3 = r.borders[3];
    const double span = up(b0, b3);
    const double at = up(b0, h);
    if (at > span) return 0.0;
    const double rise = up(b0, b1), full = up(b0, b2);
    // When the first two borders coincide, rise is 0 and no distance is below it, so a hue on that
    // border gets the full 1.
    if (at < rise) return rise == 0 ? 1.0 : at / rise;
    if (at <= full) return 1.0;
    const double fall = span - full;
    return fall == 0 ? 1.0 : (span - at) / fall;
}

// Both outer borders count as inside, although hue_range_coefficient gives 0 on them where the
// range has a slope there.
bool hue_in_big_range(const HueRange& r, double hue) {
    return up(r.borders[0], wrap(hue)) <= up(r.borders[0], r.borders[3]);
}

// The same inclusive test on the two inner borders, between which the coefficient is 1.
bool hue_in_small_range(const HueRange& r, double hue) {
    return up(r.borders[1], wrap(hue)) <= up(r.borders[1], r.borders[2]);
}

// ------------------------------------------------------------ descriptor settings

namespace adjustment_records {

namespace {

using I = Item;
using T = Type;

// An absent item is the setting Photoshop leaves out because it holds its
// default, the value the compositor applies.
constexpr Spec brightness_contrast_table[] = {
    {I::Version, "Vrsn", T::Integer, nullptr, 1},   {I::Brightness, "Brgh", T::Integer, nullptr, 0},
    {I::Contrast, "Cntr", T::Integer, nullptr, 0},  {I::Mean, "means", T::Integer, nullptr, 127},
    {I::Lab, "Lab ", T::Boolean, nullptr, 0},       {I::UseLegacy, "useLegacy", T::Boolean, nullptr, 0},
    {I::Automatic, "Auto", T::Boolean, nullptr, 0},
};
// The trailing spaces are part of the four-character keys; a key spelled without them would not be
// the same string.
constexpr Spec black_white_table[] = {
    {I::Reds, "Rd  ", T::Integer, nullptr, 40},
    {I::Yellows, "Yllw", T::Integer, nullptr, 60},
    {I::Greens, "Grn ", T::Integer, nullptr, 40},
    {I::Cyans, "Cyn ", T::Integer, nullptr, 60},
    {I::Blues, "Bl  ", T::Integer, nullptr, 20},
    {I::Magentas, "Mgnt", T::Integer, nullptr, 80},
    {I::UseTint, "useTint", T::Boolean, nullptr, 0},
    {I::Tint, "tintColor", T::Color, nullptr, 0, "RGBC"},
    {I::PresetKind, "bwPresetKind", T::Integer, nullptr, 1},
    {I::PresetFileName, "blackAndWhitePresetFileName", T::Text, nullptr, 0},
};
constexpr Spec vibrance_table[] = {
    {I::Vibrance, "vibrance", T::Integer, nullptr, 0},
    {I::Saturation, "Strt", T::Integer, nullptr, 0},
};

}  // namespace

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::BrightnessContrast:
            return "brightness/contrast";
        case Kind::BlackWhite:
            return "black and white";
        case Kind::Vibrance:
            return "vibrance";
    }
    return "adjustment";
}

FourCC key_of(Kind kind) {
    switch (kind) {
        case Kind::BrightnessContrast:
            return fourcc("CgEd");
        case Kind::BlackWhite:
            return fourcc("blwh");
        case Kind::Vibrance:
            return fourcc("vibA");
    }
    // A Kind without a case gets 0 rather than an exception, so a new kind needs its own case here
    // as well as in name_of and table.
    return 0;
}

std::span<const Spec> table(Kind kind) {
    switch (kind) {
        case Kind::BrightnessContrast:
            return brightness_contrast_table;
        case Kind::BlackWhite:
            return black_white_table;
        case Kind::Vibrance:
            return vibrance_table;
    }
    return {};
}

// A miss is a logic_error because it means the calling code paired an item with the wrong kind,
// such as Reds with Vibrance; the contents of a record cannot cause it.
const Spec& row(Kind kind, Item item) {
    if (const Spec* s = schema::find(table(kind), item)) return *s;
    throw std::logic_error(std::string("A ") + name_of(kind) + " record keeps no such item.");
}

}  // namespace adjustment_records

namespace {

namespace desc = descriptor;
using adjustment_records::Item;
using adjustment_records::Kind;
using adjustment_records::Spec;

std::int32_t integer_item(const desc::Descriptor& d, std::string_view key, std::int32_t when_absent) {
    const desc::Value* v = d.find(key);
    // Only absence yields the default. An item that is present but not numeric throws below, so a
    // malformed record is not mistaken for one that leaves the setting out.
    if (!v) return when_absent;
    if (v->type == desc::type::integer || v->type == desc::type::large_integer)
        return static_cast<std::int32_t>(v->integer);
    // Other numeric items are rounded to the nearest whole number, halves away from zero: 2.5
    // reads as 3 and -2.5 as -3.
    if (auto n = v->as_number()) return static_cast<std::int32_t>(std::lround(*n));
    throw InvalidOperationException("The record's '" + std::string(key) + "' item is no number.");
}
bool bool_item(const desc::Descriptor& d, std::string_view key, bool when_absent) {
    const desc::Value* v = d.find(key);
    if (!v) return when_absent;
    // Numbers are not taken as flags, not even 0 or 1.
    if (v->type != desc::type::boolean)
        throw InvalidOperationException("The record's '" + std::string(key) + "' item is no flag.");
    return v->boolean;
}
void set_integer(desc::Descriptor& d, std::string_view key, std::int32_t v) {
    // An item that holds a number keeps its type (long, or doub for the
    // records that write one).
    if (desc::Value* old = d.find(key); old && old->type == desc::type::double_) {
        // Only the number changes, so the item remains a double when the record is written again.
        old->number = v;
        return;
    }
    d.set(desc::Identifier(key), desc::Value::of_integer(v));
}
void set_bool(desc::Descriptor& d, std::string_view key, bool v) {
    d.set(desc::Identifier(key), desc::Value::of_bool(v));
}

// An item by its kind's row: what an absent one reads as, the key, and
// the type a new one is written with.
std::int32_t integer_item(const desc::Descriptor& d, Kind kind, Item item) {
    const Spec& s = adjustment_records::row(kind, item);
    return integer_item(d, s.key, schema::whole(s.number));
}
bool bool_item(const desc::Descriptor& d, Kind kind, Item item) {
    const Spec& s = adjustment_records::row(kind, item);
    // Flags share the numeric default column, where 0 stands for false.
    return bool_item(d, s.key, s.number != 0);
}
void set_integer(desc::Descriptor& d, Kind kind, Item item, std::int32_t v) {
    set_integer(d, adjustment_records::row(kind, item).key, v);
}
void set_bool(desc::Descriptor& d, Kind kind, Item item, bool v) {
    set_bool(d, adjustment_records::row(kind, item).key, v);
}

// This order defines the indices of BlackWhiteSettings::weights, from reds at 0 to magentas at 5.
// The reader and store both go through it, so reordering it changes what each index means to
// callers.
constexpr Item kWeights[6] = {Item::Reds, Item::Yellows, Item::Greens, Item::Cyans, Item::Blues, Item::Magentas};
// The same spellings as three of the weight keys, but looked up inside the nested tint object, so
// the two sets do not collide.
const char* const kRgbKeys[3] = {"Rd  ", "Grn ", "Bl  "};

}  // namespace

// Each field is read through its table row, so an empty descriptor gives version 1, mean 127, zero
// brightness and contrast, and all flags false.
BrightnessContrastSettings brightness_contrast_settings(const descriptor::Descriptor& d) {
    constexpr Kind k = Kind::BrightnessContrast;
    BrightnessContrastSettings s;
    s.version = integer_item(d, k, Item::Version);
    s.brightness = integer_item(d, k, Item::Brightness);
    s.contrast = integer_item(d, k, Item::Contrast);
    s.mean = integer_item(d, k, Item::Mean);
    s.lab = bool_item(d, k, Item::Lab);
    s.use_legacy = bool_item(d, k, Item::UseLegacy);
    s.automatic = bool_item(d, k, Item::Automatic);
    return s;
}

// Writes all seven items, including those equal to their defaults, so an item that was absent
// becomes present after a store.
void store(const BrightnessContrastSettings& s, descriptor::Descriptor& d) {
    constexpr Kind k = Kind::BrightnessContrast;
    set_integer(d, k, Item::Version, s.version);
    set_integer(d, k, Item::Brightness, s.brightness);
    set_integer(d, k, Item::Contrast, s.contrast);
    set_integer(d, k, Item::Mean, s.mean);
    set_bool(d, k, Item::Lab, s.lab);
    set_bool(d, k, Item::UseLegacy, s.use_legacy);
    set_bool(d, k, Item::Automatic, s.automatic);
}

BlackWhiteSettings black_white_settings(const descriptor::Descriptor& d) {
    constexpr Kind k = Kind::BlackWhite;
    BlackWhiteSettings s;
    for (std::size_t i = 0; i < 6; ++i) s.weights[i] = integer_item(d, k, kWeights[i]);
    s.use_tint = bool_item(d, k, Item::UseTint);
    if (const desc::Descriptor* c = d.object(adjustment_records::row(k, Item::Tint).key)) {
        // Checked before the components are read, because a missing component reads as 0 and a
        // colour of another model would otherwise turn into black or a wrong shade.
        if (c->class_id.text != "RGBC")
            throw NotSupportedException("The tint colour is held in the '" + c->class_id.text +
                                        "' colour model, not as RGB.");
        // Components are stored as numbers that may be fractional or out of range: 254.6 becomes
        // 255 and -3 becomes 0.
        for (std::size_t i = 0; i < 3; ++i)
            s.tint[i] = static_cast<std::uint8_t>(std::clamp(std::lround(c->number(kRgbKeys[i], 0)), 0L, 255L));
    }
    s.preset_kind = integer_item(d, k, Item::PresetKind);
    if (const desc::Value* v = d.find(adjustment_records::row(k, Item::PresetFileName).key)) {
        if (v->type != desc::type::text) throw InvalidOperationException("The preset file name is no text.");
        s.preset_file_name = v->plain_text();
    } else {
        // No value means the item is absent, which store keeps distinct from a name that is
        // present but empty.
        s.preset_file_name.reset();
    }
    return s;
}

void store(const BlackWhiteSettings& s, descriptor::Descriptor& d) {
    constexpr Kind k = Kind::BlackWhite;
    for (std::size_t i = 0; i < 6; ++i) set_integer(d, k, kWeights[i], s.weights[i]);
    set_bool(d, k, Item::UseTint, s.use_tint);
    const char* tint_key = adjustment_records::row(k, Item::Tint).key;
    desc::Descriptor tint;
    // Starting from a copy of the held colour keeps any further items it has; only the class and
    // the three components are overwritten.
    if (const desc::Descriptor* old = d.object(tint_key)) tint = *old;
    tint.class_id = "RGBC";
    for (std::size_t i = 0; i < 3; ++i) tint.set(kRgbKeys[i], desc::Value::of_double(s.tint[i]));
    d.set(schema::key_of(tint_key), desc::Value::of_object(std::move(tint)));
    set_integer(d, k, Item::PresetKind, s.preset_kind);
    // A missing name removes the item instead of writing empty text, so reading the record back
    // gives no value again.
    const char* name_key = adjustment_records::row(k, Item::PresetFileName).key;
    if (s.preset_file_name)
        d.set(schema::key_of(name_key), desc::Value::of_text(*s.preset_file_name));
    else
        d.remove(name_key);
}

VibranceSettings vibrance_settings(const descriptor::Descriptor& d) {
    // The values fill the struct by position. Both are 32-bit integers, so swapping them would
    // compile and silently exchange the two settings.
    return {integer_item(d, Kind::Vibrance, Item::Vibrance), integer_item(d, Kind::Vibrance, Item::Saturation)};
}

void store(const VibranceSettings& s, descriptor::Descriptor& d) {
    set_integer(d, Kind::Vibrance, Item::Vibrance, s.vibrance);
    set_integer(d, Kind::Vibrance, Item::Saturation, s.saturation);
}

namespace {

// The value of an enum item (nullopt when absent); another type is refused.
std::optional<std::string> enum_item(const desc::Descriptor& d, std::string_view key) {
    const desc::Value* v = d.find(key);
    // Absence is passed on as nullopt, so each caller picks its own fallback.
    if (!v) return std::nullopt;
    if (v->type != desc::type::enumerated)
        throw InvalidOperationException("The record's '" + std::string(key) + "' item is no enumeration.");
    return v->id2.text;
}
std::vector<std::uint8_t> data_item(const desc::Descriptor& d, std::string_view key) {
    const desc::Value* v = d.find(key);
    // Absent data and data of zero length look the same to the caller.
    if (!v) return {};
    if (v->type != desc::type::raw_data)
        throw InvalidOperationException("The record's '" + std::string(key) + "' item is no raw data.");
    return v->raw;
}
std::u16string text_item(const desc::Descriptor& d, std::string_view key) {
    const desc::Value* v = d.find(key);
    if (!v) return {};
    if (v->type != desc::type::text) throw InvalidOperationException("The record's '" + std::string(key) + "' item is no text.");
    return v->plain_text();
}

}  // namespace

ColorLookupSettings color_lookup_settings(const descriptor::Descriptor& d) {
    using S = ColorLookupSettings;
    S s;
    // Without this item the kind keeps the struct's initial value. A kind that is present but
    // unknown throws.
    if (const auto k = enum_item(d, "lookupType")) {
        s.kind = *k == "3DLUT" ? S::Kind::Table
                 : *k == "abstractProfile" ? S::Kind::AbstractProfile
                 : *k == "deviceLinkProfile" ? S::Kind::DeviceLink
                                             : throw NotSupportedException("The colour lookup kind '" + *k + "' is unknown.");
    }
    s.name = text_item(d, "Nm  ");
    s.dither = bool_item(d, "Dthr", false);
    s.profile = data_item(d, "profile");
    // An unknown format, unlike an unknown kind, is recorded as Unknown and reading goes on; an
    // absent one leaves the struct's initial value.
    if (const auto f = enum_item(d, "LUTFormat"))
        s.format = *f == "LUTFormatLOOK" ? S::Format::Look
                   : *f == "LUTFormatCUBE" ? S::Format::Cube
                   : *f == "LUTFormat3DL" ? S::Format::ThreeDL
                                          : S::Format::Unknown;
    // Only "bgrOrder" sets the flag; an absent item or any other order name reads as RGB. The data
    // and the table each have their own flag.
    s.data_bgr = enum_item(d, "dataOrder").value_or("rgbOrder") == "bgrOrder";
    s.table_bgr = enum_item(d, "tableOrder").value_or("rgbOrder") == "bgrOrder";
    s.file_data = data_item(d, "LUT3DFileData");
    s.file_name = text_item(d, "LUT3DFileName");
    // The kind is not matched against the data found, so a Table result can carry empty file_data,
    // and callers need to check for that.
    return s;
}

}  // namespace vemora::engine::psd

/*
 * Packs and unpacks 26-byte path records: a 16-bit selector, then a 24-byte body whose big-endian
 * fields depend on that selector. PathRecord is the raw form and reads its fields straight from
 * the body, while read_path_records and write_path_records convert runs of bytes. The typed
 * records wrap one raw record and edit it in place, so body bytes a setter does not address keep
 * their values. VectorPathRecord::of chooses the typed class by selector. Coordinates are signed
 * 8.24 fixed point, with y stored before x.
 */
#include "vemora/engine/psd/paths.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vemora::engine::psd {

namespace {

// The offset is not checked: it must be 0 to 22 here, and 0 to 20 for the 32-bit forms.
std::uint16_t get16(const std::array<std::uint8_t, 24>& b, int at) {
    return std::uint16_t((b[at] << 8) | b[at + 1]);
}
std::uint32_t get32(const std::array<std::uint8_t, 24>& b, int at) {
    // Widened before shifting, because a byte promotes to int and a top byte of 0x80 or more would
    // not fit in it after a shift by 24.
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}
void put16(std::array<std::uint8_t, 24>& b, int at, std::uint16_t v) {
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}
void put32(std::array<std::uint8_t, 24>& b, int at, std::uint32_t v) {
    put16(b, at, std::uint16_t(v >> 16));
    put16(b, at + 2, std::uint16_t(v));
}
// The cast to a signed type restores the sign: 0xFF000000 becomes -16777216 and so -1.0.
double fixed(std::uint32_t v) {
    return from_fixed_8_24(static_cast<std::int32_t>(v));
}
std::uint32_t to_fixed(double v) {
    return static_cast<std::uint32_t>(to_fixed_8_24(v));
}

}  // namespace

// The range test is a negated comparison so that NaN fails it too and throws. A value of 0.5 gives
// 8388608.
std::int32_t to_fixed_8_24(double value) {
    // Checked before scaling: a cast of an out-of-range double is undefined,
    // and wrapping would move the point elsewhere without a word.
    if (!(value >= -128.0 && value < 128.0))
        throw ArgumentOutOfRangeException("An 8.24 fixed-point value lies in [-128, 128); got " +
                                          std::to_string(value) + ".");
    const double scaled = std::nearbyint(value * 16777216.0);
    // A value just under 128 can round up to 2147483648, one more than the type holds:
    // 127.99999999 does, and is stored as the largest value instead.
    return scaled >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(scaled);
}

// Exact, since a double holds every 32-bit integer and the divisor is a power of two; converting
// the result back gives the same raw value.
double from_fixed_8_24(std::int32_t raw) {
    return raw / 16777216.0;
}

std::uint16_t PathRecord::u16_at(int offset) const {
    return get16(body, offset);
}
std::uint32_t PathRecord::u32_at(int offset) const {
    return get32(body, offset);
}
void PathRecord::set_u16_at(int offset, std::uint16_t value) {
    put16(body, offset, value);
}
void PathRecord::set_u32_at(int offset, std::uint32_t value) {
    put32(body, offset, value);
}

PathRecord PathRecord::parse(std::span<const std::uint8_t> bytes) {
    // The length must match exactly, as the copy below fills the body with all that follows the
    // selector.
    if (bytes.size() != size)
        throw ArgumentException("A path record is 26 bytes long; got " + std::to_string(bytes.size()) + ".");
    PathRecord r;
    r.selector = std::uint16_t((bytes[0] << 8) | bytes[1]);
    std::copy(bytes.begin() + 2, bytes.end(), r.body.begin());
    return r;
}

std::array<std::uint8_t, PathRecord::size> PathRecord::bytes() const {
    std::array<std::uint8_t, size> out{};
    out[0] = std::uint8_t(selector >> 8);
    out[1] = std::uint8_t(selector);
    std::copy(body.begin(), body.end(), out.begin() + 2);
    return out;
}

// Offsets below are into the 24-byte body, which follows the selector.
std::uint16_t PathRecord::knot_count() const {
    // Like the other field readers, this does not look at the selector: on a knot record the same
    // two bytes are the top half of a coordinate.
    return get16(body, 0);
}
PathOperation PathRecord::operation() const {
    // Goes through a signed 16-bit type so that a stored 0xFFFF comes out as -1 rather than 65535.
    return static_cast<PathOperation>(static_cast<std::int16_t>(get16(body, 2)));
}
std::uint16_t PathRecord::shape_flags() const {
    return get16(body, 4);
}
std::uint32_t PathRecord::origination_index() const {
    return get32(body, 10);
}

std::array<PathPoint, 3> PathRecord::knot_points() const {
    std::array<PathPoint, 3> p;
    // Each point takes eight bytes, y first. The anchor, point 1, has its y at offset 8 and its x
    // at offset 12.
    for (int i = 0; i < 3; ++i) p[i] = {fixed(get32(body, 8 * i + 4)), fixed(get32(body, 8 * i))};
    return p;
}

// Gives the stored integers themselves, so that setters can compare or keep them without any
// rounding.
std::array<FixedPathPoint, 3> PathRecord::knot_fixed_points() const {
    std::array<FixedPathPoint, 3> p;
    for (int i = 0; i < 3; ++i)
        p[i] = {static_cast<std::int32_t>(get32(body, 8 * i + 4)), static_cast<std::int32_t>(get32(body, 8 * i))};
    return p;
}

std::array<double, 5> PathRecord::clipboard() const {
    std::array<double, 5> v;
    // The five values are, in stored order, top, left, bottom, right and resolution.
    for (int i = 0; i < 5; ++i) v[i] = fixed(get32(body, 4 * i));
    return v;
}

bool PathRecord::fill_starts_with_all_pixels() const {
    // Any non-zero value counts as set, though the writers here store 1.
    return get16(body, 0) != 0;
}

PathRecord PathRecord::length(bool closed, std::uint16_t knots, PathOperation op) {
    PathRecord r;
    // Selector 0 opens a closed subpath and 3 an open one.
    r.selector = closed ? 0 : 3;
    put16(r.body, 0, knots);
    put16(r.body, 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(op)));
    return r;
}

PathRecord PathRecord::knot(bool closed, bool linked, const std::array<PathPoint, 3>& points) {
    PathRecord r;
    // Both flags live in the selector: closed knots are 1 when linked and 2 when not, open ones 4
    // and 5.
    r.selector = closed ? (linked ? 1 : 2) : (linked ? 4 : 5);
    for (int i = 0; i < 3; ++i) {
        // Throws for a coordinate outside [-128, 128) instead of storing a wrapped one.
        put32(r.body, 8 * i, to_fixed(points[i].y));
        put32(r.body, 8 * i + 4, to_fixed(points[i].x));
    }
    return r;
}

PathRecord PathRecord::clipboard(const std::array<double, 5>& values) {
    PathRecord r;
    r.selector = 7;
    for (int i = 0; i < 5; ++i) put32(r.body, 4 * i, to_fixed(values[i]));
    return r;
}

PathRecord PathRecord::initial_fill_rule(bool all_pixels) {
    PathRecord r;
    r.selector = 8;
    put16(r.body, 0, all_pixels ? 1 : 0);
    return r;
}

PathRecord PathRecord::path_fill_rule() {
    PathRecord r;
    r.selector = 6;
    return r;
}

// Selectors are not checked here, so a record of an unknown kind is still kept in its raw form;
// only VectorPathRecord::of refuses it.
std::vector<PathRecord> read_path_records(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* tail) {
    std::vector<PathRecord> out;
    std::size_t i = 0;
    for (; i + PathRecord::size <= bytes.size(); i += PathRecord::size)
        out.push_back(PathRecord::parse(bytes.subspan(i, PathRecord::size)));
    // Fewer than 26 bytes can remain: 60 bytes give two records and a tail of 8. The tail's former
    // content is replaced, and without a tail argument the remainder is dropped.
    if (tail) tail->assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
    return out;
}

// Appends to what the vector already holds. A tail kept from reading is not included, so the
// caller must add it afterwards.
void write_path_records(const std::vector<PathRecord>& records, std::vector<std::uint8_t>& out) {
    for (const PathRecord& r : records) {
        const auto b = r.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
}

// ------------------------------------------------------------ typed records

namespace {

// Offsets into the body of the fields the typed records name.
constexpr int length_count = 0, length_operation = 2, length_shape_index = 10;
// Stored order is top, left, bottom, right, which differs from the left, top, right, bottom order
// the rectangle function takes.
constexpr int clipboard_top = 0, clipboard_left = 4, clipboard_bottom = 8, clipboard_right = 12,
              clipboard_resolution = 16;

PathRecord with_selector(std::uint16_t selector) {
    PathRecord r;
    r.selector = selector;
    return r;
}

}  // namespace

// Runs while the base class is being constructed, so a typed record never comes to exist around
// bytes of another kind. Null data, a wrong length and a foreign selector each throw; the kind
// only words the last message.
PathRecord VectorPathRecord::checked(drawing::ArrayArg<std::uint8_t> data,
                                     std::initializer_list<std::uint16_t> selectors, const char* kind) {
    if (!data) throw ArgumentNullException("Value cannot be null. (Parameter 'data')");
    PathRecord r = PathRecord::parse(*data);
    if (std::find(selectors.begin(), selectors.end(), r.selector) == selectors.end())
        throw ArgumentException("The record selector " + std::to_string(r.selector) + " does not name a " + kind + ".");
    return r;
}

// The cases mirror the selectors each class's own constructor accepts, so a new selector must be
// added in both places.
VectorPathRecord::Ptr VectorPathRecord::of(const PathRecord& raw) {
    switch (raw.selector) {
        case 0:
        case 3:
            return std::make_shared<LengthRecord>(raw);
        case 1:
        case 2:
        case 4:
        case 5:
            return std::make_shared<BezierKnotRecord>(raw);
        case 6:
            return std::make_shared<PathFillRuleRecord>(raw);
        case 7:
            return std::make_shared<ClipboardRecord>(raw);
        case 8:
            return std::make_shared<InitialFillRuleRecord>(raw);
        default:
            throw ArgumentException("Unknown path record selector " + std::to_string(raw.selector) + ".");
    }
}

VectorPathRecord::Ptr VectorPathRecord::produce(drawing::ArrayArg<std::uint8_t> data) {
    if (!data) throw ArgumentNullException("Value cannot be null. (Parameter 'data')");
    return of(PathRecord::parse(*data));
}

// BezierKnotRecord

BezierKnotRecord::BezierKnotRecord() : VectorPathRecord(with_selector(1)) {}
BezierKnotRecord::BezierKnotRecord(drawing::ArrayArg<std::uint8_t> data)
    : VectorPathRecord(checked(data, {1, 2, 4, 5}, "Bezier knot record")) {}
// The raw form is checked as well, since this constructor can be called without going through
// VectorPathRecord::of.
BezierKnotRecord::BezierKnotRecord(const PathRecord& raw) : VectorPathRecord(raw) {
    if (!raw.is_knot()) throw ArgumentException("The record is not a Bezier knot record.");
}

void BezierKnotRecord::set_selector(bool closed, bool linked) {
    // Must assign the same numbers as PathRecord::knot. One selector holds both flags, so the two
    // setters below pass the other flag's current value along to preserve it.
    raw_.selector = closed ? (linked ? 1 : 2) : (linked ? 4 : 5);
}
void BezierKnotRecord::set_is_closed(bool closed) {
    set_selector(closed, is_linked());
}
void BezierKnotRecord::set_is_linked(bool linked) {
    set_selector(is_closed(), linked);
}

// Single precision can lose the lowest bits of a coordinate; set_path_points makes up for this
// when the values come back.
std::vector<drawing::PointF> BezierKnotRecord::path_points() const {
    std::vector<drawing::PointF> out;
    for (const FixedPathPoint& p : fixed_points())
        out.emplace_back(static_cast<float>(from_fixed_8_24(p.x)), static_cast<float>(from_fixed_8_24(p.y)));
    return out;
}

// Takes values already in fixed point, so there is no range to check. The y-first layout must
// match knot_fixed_points.
void BezierKnotRecord::set_fixed_points(const std::array<FixedPathPoint, 3>& points) {
    for (int i = 0; i < 3; ++i) {
        raw_.set_u32_at(8 * i, static_cast<std::uint32_t>(points[static_cast<std::size_t>(i)].y));
        raw_.set_u32_at(8 * i + 4, static_cast<std::uint32_t>(points[static_cast<std::size_t>(i)].x));
    }
}

namespace {

template <class T>
std::span<const T> three_points(drawing::ArrayArg<T> points) {
    // Null is told apart from a wrong count, and both are refused before a setter touches the
    // record.
    if (!points) throw ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (points->size() != 3)
        throw ArgumentException("A knot has three points (before, anchor, after); got " +
                                std::to_string(points->size()) + ".");
    return *points;
}

// A coordinate read back as single precision and set again keeps its stored
// value: floats cannot hold every 8.24 value above 1, and a read-modify-write
// of one point must not move the others.
std::int32_t fixed_of(float value, std::int32_t stored) {
    // A stored 16777217 reads back as the float 1.0. Setting 1.0 again returns 16777217, where a
    // fresh conversion would give 16777216 and move the point.
    if (static_cast<float>(from_fixed_8_24(stored)) == value) return stored;
    return to_fixed_8_24(value);
}

std::int32_t pixel_to_fixed(std::int32_t pixel, std::int32_t extent) {
    // Divided as doubles, since integer division would drop the fraction: pixel 50 of 200 is 0.25,
    // stored as 4194304.
    const double fraction = static_cast<double>(pixel) / extent;
    return to_fixed_8_24(fraction);
}

std::int32_t fixed_to_pixel(std::int32_t raw, std::int32_t extent) {
    // Rounds to the nearest pixel, so a fraction stored slightly below its pixel still comes back
    // as that pixel: 4194304 over 200 gives 50.
    return static_cast<std::int32_t>(std::nearbyint(from_fixed_8_24(raw) * extent));
}

}  // namespace

void BezierKnotRecord::set_path_points(drawing::ArrayArg<drawing::PointF> points) {
    const auto given = three_points(points);
    auto fixed_now = fixed_points();
    std::array<FixedPathPoint, 3> next;
    for (std::size_t i = 0; i < 3; ++i)
        next[i] = {fixed_of(given[i].x(), fixed_now[i].x), fixed_of(given[i].y(), fixed_now[i].y)};
    // Stored only after all six coordinates have converted, so one that is out of range throws and
    // leaves the knot unchanged.
    set_fixed_points(next);
}

void BezierKnotRecord::set_image_size(std::int32_t width, std::int32_t height) {
    // The extents are divisors in pixel_to_fixed, so zero must not get in.
    if (width <= 0 || height <= 0) throw ArgumentOutOfRangeException("The image size must be positive.");
    image_size_ = drawing::Size(width, height);
}

// Pixel points are computed from the stored fractions on each call, so a new image size changes
// them without changing the record.
std::vector<drawing::Point> BezierKnotRecord::points() const {
    if (!image_size_)
        throw InvalidOperationException("The record belongs to no image: its pixel points need the image size.");
    std::vector<drawing::Point> out;
    for (const FixedPathPoint& p : fixed_points())
        out.emplace_back(fixed_to_pixel(p.x, image_size_->width()), fixed_to_pixel(p.y, image_size_->height()));
    return out;
}

void BezierKnotRecord::set_points(drawing::ArrayArg<drawing::Point> points) {
    if (!image_size_)
        throw InvalidOperationException("The record belongs to no image: its pixel points need the image size.");
    const auto given = three_points(points);
    auto fixed_now = fixed_points();
    std::array<FixedPathPoint, 3> next;
    for (std::size_t i = 0; i < 3; ++i) {
        // A pixel that is already where the stored point rounds to keeps
        // the stored, finer value.
        const auto keep = [&](std::int32_t pixel, std::int32_t stored, std::int32_t extent) {
            // With a width of 100, a stored 4200000 lies at about 25.03 and reads as pixel 25.
            // Setting 25 keeps it; converting afresh would give 4194304.
            return fixed_to_pixel(stored, extent) == pixel ? stored : pixel_to_fixed(pixel, extent);
        };
        next[i] = {keep(given[i].x(), fixed_now[i].x, image_size_->width()),
                   keep(given[i].y(), fixed_now[i].y, image_size_->height())};
    }
    set_fixed_points(next);
}

// LengthRecord

LengthRecord::LengthRecord() : VectorPathRecord(with_selector(0)) {}
LengthRecord::LengthRecord(drawing::ArrayArg<std::uint8_t> data)
    : VectorPathRecord(checked(data, {0, 3}, "length record")) {}
LengthRecord::LengthRecord(const PathRecord& raw) : VectorPathRecord(raw) {
    if (!raw.is_length()) throw ArgumentException("The record is not a length record.");
}

// Changes this record only. The knots that follow carry the closed state in their own selectors
// and must be switched separately.
void LengthRecord::set_is_closed(bool closed) {
    raw_.selector = closed ? 0 : 3;
}
// Stores the number as given; it has to agree with the knot records that follow, which this object
// does not see.
void LengthRecord::set_record_count(std::uint16_t count) {
    raw_.set_u16_at(length_count, count);
}
void LengthRecord::set_bezier_knot_records_count(std::int32_t count) {
    // The wider parameter is checked before narrowing, since 65536 would otherwise be stored as 0.
    if (count < 0 || count > 0xFFFF)
        throw ArgumentOutOfRangeException("A subpath holds 0 to 65535 knot records; got " + std::to_string(count) +
                                          ".");
    set_record_count(static_cast<std::uint16_t>(count));
}
void LengthRecord::set_path_operations(std::int32_t operation) {
    if (operation < -1 || operation > 3)
        throw ArgumentOutOfRangeException("Unknown path operation " + std::to_string(operation) + ".");
    // Narrowed through a signed 16-bit type, so -1 is stored as 0xFFFF, the form
    // PathRecord::operation reads back as -1.
    raw_.set_u16_at(length_operation, static_cast<std::uint16_t>(static_cast<std::int16_t>(operation)));
}
std::uint16_t LengthRecord::shape_index() const {
    const std::uint32_t index = raw_.u32_at(length_shape_index);
    // The field is 32 bits wide but the result 16, so a larger index throws rather than losing its
    // upper half.
    if (index > 0xFFFF) throw OverflowException("The stored shape index " + std::to_string(index) + " exceeds 65535.");
    return static_cast<std::uint16_t>(index);
}
void LengthRecord::set_shape_index(std::uint16_t index) {
    // Writes all four bytes, which clears any upper half the field held before.
    raw_.set_u32_at(length_shape_index, index);
}

// ClipboardRecord

ClipboardRecord::ClipboardRecord() : VectorPathRecord(with_selector(7)) {}
ClipboardRecord::ClipboardRecord(drawing::ArrayArg<std::uint8_t> data)
    : VectorPathRecord(checked(data, {7}, "clipboard record")) {}
ClipboardRecord::ClipboardRecord(const PathRecord& raw) : VectorPathRecord(raw) {
    if (raw.selector != 7) throw ArgumentException("The record is not a clipboard record.");
}

// The record stores edges, not a size; the rectangle's width and height follow from them.
drawing::RectangleF ClipboardRecord::bounding_rect() const {
    auto at = [&](int offset) { return static_cast<float>(fixed(raw_.u32_at(offset))); };
    return drawing::RectangleF::from_left_top_right_bottom(at(clipboard_left), at(clipboard_top), at(clipboard_right),
                                                           at(clipboard_bottom));
}
void ClipboardRecord::set_bounding_rect(const drawing::RectangleF& rect) {
    // Converted in double: right = x + width must not round twice.
    const double left = rect.x(), top = rect.y();
    const double right = left + static_cast<double>(rect.width()), bottom = top + static_cast<double>(rect.height());
    // All four edges are converted before the first is stored, so one outside the fixed-point
    // range throws with the old rectangle intact.
    const std::uint32_t values[4] = {to_fixed(top), to_fixed(left), to_fixed(bottom), to_fixed(right)};
    raw_.set_u32_at(clipboard_top, values[0]);
    raw_.set_u32_at(clipboard_left, values[1]);
    raw_.set_u32_at(clipboard_bottom, values[2]);
    raw_.set_u32_at(clipboard_right, values[3]);
}
float ClipboardRecord::resolution() const {
    return static_cast<float>(fixed(raw_.u32_at(clipboard_resolution)));
}
void ClipboardRecord::set_resolution(float resolution) {
    // Uses the same 8.24 form as the edges, so a resolution of 128 or more throws.
    raw_.set_u32_at(clipboard_resolution, to_fixed(resolution));
}

// InitialFillRuleRecord

InitialFillRuleRecord::InitialFillRuleRecord() : VectorPathRecord(with_selector(8)) {}
// Built through PathRecord::initial_fill_rule, so selector and flag are set together in one place.
InitialFillRuleRecord::InitialFillRuleRecord(bool is_fill_starts_with_all_pixels)
    : VectorPathRecord(PathRecord::initial_fill_rule(is_fill_starts_with_all_pixels)) {}
InitialFillRuleRecord::InitialFillRuleRecord(drawing::ArrayArg<std::uint8_t> data)
    : VectorPathRecord(checked(data, {8}, "initial fill rule record")) {}
InitialFillRuleRecord::InitialFillRuleRecord(const PathRecord& raw) : VectorPathRecord(raw) {
    if (raw.selector != 8) throw ArgumentException("The record is not an initial fill rule record.");
}
void InitialFillRuleRecord::set_is_fill_starts_with_all_pixels(bool value) {
    // The flag is the body's first 16-bit field, the one PathRecord::fill_starts_with_all_pixels
    // tests.
    raw_.set_u16_at(0, value ? 1 : 0);
}

// PathFillRuleRecord

PathFillRuleRecord::PathFillRuleRecord() : VectorPathRecord(with_selector(6)) {}
PathFillRuleRecord::PathFillRuleRecord(drawing::ArrayArg<std::uint8_t> data)
    : VectorPathRecord(checked(data, {6}, "path fill rule record")) {}
// Selector 6 is the whole meaning of this kind here: no body field is read or set, and the body is
// carried along as given.
PathFillRuleRecord::PathFillRuleRecord(const PathRecord& raw) : VectorPathRecord(raw) {
    if (raw.selector != 6) throw ArgumentException("The record is not a path fill rule record.");
}

}  // namespace vemora::engine::psd

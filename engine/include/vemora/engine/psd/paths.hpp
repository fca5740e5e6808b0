// Vector path records: saved and working paths, vector masks and shapes.
//
// A path is a list of 26-byte records: a selector and 24 bytes. Points are
// (y, x) pairs of 8.24 fixed-point fractions of the document height and
// width. Records keep their bytes, so fields this model does not name
// survive a round trip.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/geometry.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::psd {

enum class PathRecordType : std::int16_t {
    ClosedSubpathLength = 0,
    ClosedSubpathKnotLinked = 1,
    ClosedSubpathKnotUnlinked = 2,
    OpenSubpathLength = 3,
    OpenSubpathKnotLinked = 4,
    OpenSubpathKnotUnlinked = 5,
    PathFillRule = 6,
    Clipboard = 7,
    InitialFillRule = 8,
};

enum class PathOperation : std::int16_t { None = -1, Exclude = 0, Combine = 1, Subtract = 2, Intersect = 3 };

struct PathPoint {
    double x = 0, y = 0;  // fractions of the document width and height
    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

// 8.24 fixed-point coordinates as stored: value = raw / 2^24.
struct FixedPathPoint {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const FixedPathPoint&, const FixedPathPoint&) = default;
};

// The 8.24 form of a value; ArgumentOutOfRangeException for NaN and for
// values outside [-128, 128), which the format cannot hold.
std::int32_t to_fixed_8_24(double value);
double from_fixed_8_24(std::int32_t raw);

struct PathRecord {
    static constexpr std::size_t size = 26;

    std::uint16_t selector = 0;
    std::array<std::uint8_t, 24> body{};

    PathRecordType type() const { return static_cast<PathRecordType>(selector); }
    bool is_length() const { return selector == 0 || selector == 3; }
    bool is_knot() const { return selector == 1 || selector == 2 || selector == 4 || selector == 5; }
    bool is_closed() const { return selector <= 2; }
    bool is_linked() const { return selector == 1 || selector == 4; }

    // Length records.
    std::uint16_t knot_count() const;
    PathOperation operation() const;
    std::uint16_t shape_flags() const;
    std::uint32_t origination_index() const;
    // Knot records: control point before, anchor, control point after.
    std::array<PathPoint, 3> knot_points() const;
    std::array<FixedPathPoint, 3> knot_fixed_points() const;
    // Clipboard record: top, left, bottom, right, resolution.
    std::array<double, 5> clipboard() const;
    // Initial fill rule record.
    bool fill_starts_with_all_pixels() const;

    static PathRecord length(bool closed, std::uint16_t knots, PathOperation op = PathOperation::None);
    static PathRecord knot(bool closed, bool linked, const std::array<PathPoint, 3>& points);
    static PathRecord clipboard(const std::array<double, 5>& values);
    static PathRecord initial_fill_rule(bool all_pixels);
    static PathRecord path_fill_rule();

    // One record of exactly 26 bytes (ArgumentException otherwise), and back.
    static PathRecord parse(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, size> bytes() const;

    // Big-endian fields of the body, by offset; the typed records edit
    // through them so the bytes they do not name stay as read.
    std::uint16_t u16_at(int offset) const;
    std::uint32_t u32_at(int offset) const;
    void set_u16_at(int offset, std::uint16_t value);
    void set_u32_at(int offset, std::uint32_t value);

    friend bool operator==(const PathRecord&, const PathRecord&) = default;
};

// Parses records until fewer than 26 bytes remain; the rest is `tail`.
std::vector<PathRecord> read_path_records(std::span<const std::uint8_t> bytes,
                                          std::vector<std::uint8_t>* tail = nullptr);
void write_path_records(const std::vector<PathRecord>& records, std::vector<std::uint8_t>& out);

// ---------------------------------------------------------------------------
// The records as objects of their kind, over the raw record. Made from
// their 26 bytes (checked: the length, and a selector of the kind) or new.

class VectorPathRecord {
public:
    using Ptr = std::shared_ptr<VectorPathRecord>;
    virtual ~VectorPathRecord() = default;

    PathRecordType type() const { return raw_.type(); }
    const PathRecord& raw() const { return raw_; }
    std::array<std::uint8_t, PathRecord::size> bytes() const { return raw_.bytes(); }

    // The record of the bytes of one record, of the kind its selector
    // names. Null: ArgumentNullException; not 26 bytes or an unknown
    // selector: ArgumentException.
    static Ptr produce(drawing::ArrayArg<std::uint8_t> data);
    static Ptr of(const PathRecord& raw);

protected:
    explicit VectorPathRecord(const PathRecord& raw) : raw_(raw) {}
    // The raw record of `data`, whose selector must be one of `selectors`.
    static PathRecord checked(drawing::ArrayArg<std::uint8_t> data, std::initializer_list<std::uint16_t> selectors,
                              const char* kind);

    PathRecord raw_;
};

class BezierKnotRecord : public VectorPathRecord {
public:
    BezierKnotRecord();  // a closed, linked knot at the origin
    explicit BezierKnotRecord(drawing::ArrayArg<std::uint8_t> data);
    explicit BezierKnotRecord(const PathRecord& raw);

    bool is_closed() const { return raw_.is_closed(); }
    bool is_linked() const { return raw_.is_linked(); }
    void set_is_closed(bool closed);
    void set_is_linked(bool linked);

    // Control point before, anchor, control point after, as fractions of
    // the image width (x) and height (y). Setting takes exactly three.
    std::vector<drawing::PointF> path_points() const;
    void set_path_points(drawing::ArrayArg<drawing::PointF> points);
    std::array<FixedPathPoint, 3> fixed_points() const { return raw_.knot_fixed_points(); }
    void set_fixed_points(const std::array<FixedPathPoint, 3>& points);

    // The same points in pixels of the image the record belongs to;
    // InvalidOperationException for a record of no image.
    std::vector<drawing::Point> points() const;
    void set_points(drawing::ArrayArg<drawing::Point> points);
    void set_image_size(std::int32_t width, std::int32_t height);
    const std::optional<drawing::Size>& image_size() const { return image_size_; }

private:
    void set_selector(bool closed, bool linked);
    std::optional<drawing::Size> image_size_;
};

class LengthRecord : public VectorPathRecord {
public:
    LengthRecord();  // a closed subpath of no knots
    explicit LengthRecord(drawing::ArrayArg<std::uint8_t> data);
    explicit LengthRecord(const PathRecord& raw);

    bool is_closed() const { return raw_.is_closed(); }
    void set_is_closed(bool closed);
    // The number of knot records of the subpath.
    std::uint16_t record_count() const { return raw_.knot_count(); }
    void set_record_count(std::uint16_t count);
    // The same count as an int32: ArgumentOutOfRangeException outside 0..65535.
    void set_bezier_knot_records_count(std::int32_t count);
    // The shape operation as stored (0..3 name an operation; -1 is none).
    std::int32_t path_operations() const { return static_cast<std::int32_t>(raw_.operation()); }
    void set_path_operations(std::int32_t operation);
    // The index of the shape's origin settings (a 32-bit field);
    // OverflowException when the stored index does not fit 16 bits.
    std::uint16_t shape_index() const;
    void set_shape_index(std::uint16_t index);
};

class ClipboardRecord : public VectorPathRecord {
public:
    ClipboardRecord();
    explicit ClipboardRecord(drawing::ArrayArg<std::uint8_t> data);
    explicit ClipboardRecord(const PathRecord& raw);

    // Left, top, width and height as fractions of the image.
    drawing::RectangleF bounding_rect() const;
    void set_bounding_rect(const drawing::RectangleF& rect);
    float resolution() const;
    void set_resolution(float resolution);
};

class InitialFillRuleRecord : public VectorPathRecord {
public:
    InitialFillRuleRecord();
    explicit InitialFillRuleRecord(bool is_fill_starts_with_all_pixels);
    explicit InitialFillRuleRecord(drawing::ArrayArg<std::uint8_t> data);
    explicit InitialFillRuleRecord(const PathRecord& raw);

    bool is_fill_starts_with_all_pixels() const { return raw_.fill_starts_with_all_pixels(); }
    void set_is_fill_starts_with_all_pixels(bool value);
};

class PathFillRuleRecord : public VectorPathRecord {
public:
    PathFillRuleRecord();
    explicit PathFillRuleRecord(drawing::ArrayArg<std::uint8_t> data);
    explicit PathFillRuleRecord(const PathRecord& raw);
};

}  // namespace vemora::engine::psd

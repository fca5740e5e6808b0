// Vector path records: saved and working paths, vector masks and shapes.
//
// A path is a list of 26-byte records: a selector and 24 bytes. Points are
// (y, x) pairs of 8.24 fixed-point fractions of the document height and
// width. Records keep their bytes, so fields this model does not name
// survive a round trip.
#pragma once

#include <array>
#include <cstdint>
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

struct PathRecord {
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
    // Clipboard record: top, left, bottom, right, resolution.
    std::array<double, 5> clipboard() const;
    // Initial fill rule record.
    bool fill_starts_with_all_pixels() const;

    static PathRecord length(bool closed, std::uint16_t knots, PathOperation op = PathOperation::None);
    static PathRecord knot(bool closed, bool linked, const std::array<PathPoint, 3>& points);
    static PathRecord clipboard(const std::array<double, 5>& values);
    static PathRecord initial_fill_rule(bool all_pixels);
    static PathRecord path_fill_rule();

    friend bool operator==(const PathRecord&, const PathRecord&) = default;
};

// Parses records until fewer than 26 bytes remain; the rest is `tail`.
std::vector<PathRecord> read_path_records(std::span<const std::uint8_t> bytes,
                                          std::vector<std::uint8_t>* tail = nullptr);
void write_path_records(const std::vector<PathRecord>& records, std::vector<std::uint8_t>& out);

}  // namespace vemora::engine::psd

#include "vemora/engine/psd/paths.hpp"

#include <cmath>

namespace vemora::engine::psd {

namespace {

std::uint16_t get16(const std::array<std::uint8_t, 24>& b, int at) {
    return std::uint16_t((b[at] << 8) | b[at + 1]);
}
std::uint32_t get32(const std::array<std::uint8_t, 24>& b, int at) {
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
double fixed(std::uint32_t v) {
    return static_cast<std::int32_t>(v) / 16777216.0;
}
std::uint32_t to_fixed(double v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 16777216.0)));
}

}  // namespace

// Offsets below are into the 24-byte body, which follows the selector.
std::uint16_t PathRecord::knot_count() const {
    return get16(body, 0);
}
PathOperation PathRecord::operation() const {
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
    for (int i = 0; i < 3; ++i) p[i] = {fixed(get32(body, 8 * i + 4)), fixed(get32(body, 8 * i))};
    return p;
}

std::array<double, 5> PathRecord::clipboard() const {
    std::array<double, 5> v;
    for (int i = 0; i < 5; ++i) v[i] = fixed(get32(body, 4 * i));
    return v;
}

bool PathRecord::fill_starts_with_all_pixels() const {
    return get16(body, 0) != 0;
}

PathRecord PathRecord::length(bool closed, std::uint16_t knots, PathOperation op) {
    PathRecord r;
    r.selector = closed ? 0 : 3;
    put16(r.body, 0, knots);
    put16(r.body, 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(op)));
    return r;
}

PathRecord PathRecord::knot(bool closed, bool linked, const std::array<PathPoint, 3>& points) {
    PathRecord r;
    r.selector = closed ? (linked ? 1 : 2) : (linked ? 4 : 5);
    for (int i = 0; i < 3; ++i) {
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

std::vector<PathRecord> read_path_records(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* tail) {
    std::vector<PathRecord> out;
    std::size_t i = 0;
    for (; i + 26 <= bytes.size(); i += 26) {
        PathRecord r;
        r.selector = std::uint16_t((bytes[i] << 8) | bytes[i + 1]);
        std::copy(bytes.begin() + i + 2, bytes.begin() + i + 26, r.body.begin());
        out.push_back(r);
    }
    if (tail) tail->assign(bytes.begin() + i, bytes.end());
    return out;
}

void write_path_records(const std::vector<PathRecord>& records, std::vector<std::uint8_t>& out) {
    for (const PathRecord& r : records) {
        out.push_back(std::uint8_t(r.selector >> 8));
        out.push_back(std::uint8_t(r.selector));
        out.insert(out.end(), r.body.begin(), r.body.end());
    }
}

}  // namespace vemora::engine::psd

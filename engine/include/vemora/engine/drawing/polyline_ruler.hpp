// A polyline measured along its length, for text set on a path: a length
// finds its point and direction on the line, a point the length to the
// nearest point of the line.
#pragma once

#include "vemora/engine/drawing/path.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace vemora::engine::drawing {

class PolylineRuler {
public:
    PolylineRuler() = default;
    explicit PolylineRuler(std::vector<Vec2> points) : points_(std::move(points)) {
        lengths_.reserve(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i)
            lengths_.push_back(i ? lengths_.back() +
                                       std::hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y)
                                 : 0.0);
    }

    // Fewer than two points: nothing to measure along.
    bool empty() const { return points_.size() < 2; }
    std::size_t size() const { return points_.size(); }
    double length() const { return lengths_.empty() ? 0.0 : lengths_.back(); }
    // The length run to the i-th point.
    double length_to(std::size_t i) const { return lengths_[i]; }

    // The point at `s` along the line and the unit direction there; past
    // either end the end's direction runs on. The line must not be empty.
    void at(double s, double& x, double& y, double& dx, double& dy) const {
        const std::size_t n = points_.size();
        std::size_t i = std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin();
        i = std::clamp<std::size_t>(i, 1, n - 1);
        const Vec2 a = points_[i - 1], b = points_[i];
        const double span = lengths_[i] - lengths_[i - 1];
        dx = b.x - a.x, dy = b.y - a.y;
        const double d = std::hypot(dx, dy);
        if (d > 0)
            dx /= d, dy /= d;
        else
            dx = 1, dy = 0;
        const double f = span > 0 ? (s - lengths_[i - 1]) / span : 0;
        x = a.x + (b.x - a.x) * f, y = a.y + (b.y - a.y) * f;
        if (s < 0 || s > lengths_.back()) x = a.x + dx * (s - lengths_[i - 1]), y = a.y + dy * (s - lengths_[i - 1]);
    }

    // The length along the line to its point nearest `p` (the first such
    // point); zero for an empty line.
    double nearest(Vec2 p) const {
        double best = std::numeric_limits<double>::infinity(), out = 0;
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const Vec2 a = points_[i - 1], b = points_[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            const double along =
                len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (len * len), 0.0, 1.0) : 0;
            const double d = std::hypot(a.x + along * dx - p.x, a.y + along * dy - p.y);
            if (d < best) best = d, out = lengths_[i - 1] + along * len;
        }
        return out;
    }

private:
    std::vector<Vec2> points_;
    std::vector<double> lengths_;
};

}  // namespace vemora::engine::drawing

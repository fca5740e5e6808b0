#include "vemora/engine/drawing/region.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vemora::engine::drawing {

struct Region::Node {
    enum class Kind : std::uint8_t { Empty, Infinite, Rect, Shape, Combined } kind = Kind::Empty;
    Box rect;   // Rect
    Path path;  // Shape
    FillRule rule = FillRule::NonZero;
    RegionOp op = RegionOp::Union;  // Combined: op(a, b)
    std::shared_ptr<const Node> a, b;
};

namespace {

using Node = Region::Node;
using Kind = Node::Kind;

std::shared_ptr<const Node> leaf(Kind kind) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    return n;
}

Box unite(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Box meet(const Box& a, const Box& b) {
    Box r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.empty() ? Box{} : r;
}

Box bounds_of(const Node& n) {
    switch (n.kind) {
        case Kind::Empty:
            return {};
        case Kind::Infinite:
            return Region::infinite_box();
        case Kind::Rect:
            return n.rect;
        case Kind::Shape: {
            Box b;
            n.path.bounds(b.left, b.top, b.right, b.bottom);
            return b;
        }
        case Kind::Combined:
            break;
    }
    const Box a = bounds_of(*n.a), b = bounds_of(*n.b);
    switch (n.op) {
        case RegionOp::Intersect:
            return meet(a, b);
        case RegionOp::Exclude:
            return a;
        case RegionOp::Complement:
            return b;
        default:
            return unite(a, b);
    }
}

// The box of the finite leaves only: where two regions can differ at all
// besides what their infinite leaves cover alike.
Box finite_bounds(const Node& n) {
    switch (n.kind) {
        case Kind::Empty:
        case Kind::Infinite:
            return {};
        case Kind::Rect:
        case Kind::Shape:
            return bounds_of(n);
        case Kind::Combined:
            break;
    }
    return unite(finite_bounds(*n.a), finite_bounds(*n.b));
}

bool covers_all(const Node& n);

bool nothing(const Node& n) {
    switch (n.kind) {
        case Kind::Empty:
            return true;
        case Kind::Infinite:
            return false;
        case Kind::Rect:
            return n.rect.empty();
        case Kind::Shape:
            return n.path.empty();
        case Kind::Combined:
            break;
    }
    switch (n.op) {
        case RegionOp::Intersect:
            return nothing(*n.a) || nothing(*n.b);
        case RegionOp::Union:
            return nothing(*n.a) && nothing(*n.b);
        case RegionOp::Exclude:
            return nothing(*n.a) || covers_all(*n.b);
        case RegionOp::Complement:
            return nothing(*n.b) || covers_all(*n.a);
        case RegionOp::Xor:
            return false;  // not decided by structure
    }
    return false;
}

bool covers_all(const Node& n) {
    switch (n.kind) {
        case Kind::Infinite:
            return true;
        case Kind::Combined:
            break;
        default:
            return false;
    }
    switch (n.op) {
        case RegionOp::Intersect:
            return covers_all(*n.a) && covers_all(*n.b);
        case RegionOp::Union:
            return covers_all(*n.a) || covers_all(*n.b);
        case RegionOp::Exclude:
            return covers_all(*n.a) && nothing(*n.b);
        case RegionOp::Complement:
            return covers_all(*n.b) && nothing(*n.a);
        case RegionOp::Xor:
            return (covers_all(*n.a) && nothing(*n.b)) || (covers_all(*n.b) && nothing(*n.a));
    }
    return false;
}

bool combine_points(RegionOp op, bool a, bool b) {
    switch (op) {
        case RegionOp::Intersect:
            return a && b;
        case RegionOp::Union:
            return a || b;
        case RegionOp::Xor:
            return a != b;
        case RegionOp::Exclude:
            return a && !b;
        case RegionOp::Complement:
            return b && !a;
    }
    return false;
}

bool holds(const Node& n, Vec2 p) {
    switch (n.kind) {
        case Kind::Empty:
            return false;
        case Kind::Infinite:
            return true;
        case Kind::Rect:
            return p.x >= n.rect.left && p.x < n.rect.right && p.y >= n.rect.top && p.y < n.rect.bottom;
        case Kind::Shape:
            return fill_contains(n.path, p, n.rule);
        case Kind::Combined:
            break;
    }
    return combine_points(n.op, holds(*n.a, p), holds(*n.b, p));
}

// One share of a pixel combined with another by `op`, as if each were
// spread evenly over the pixel (a and b: a b; a or b: a + b - a b), which
// is exact wherever one of them is 0 or 1.
float combine_shares(RegionOp op, float x, float y) {
    switch (op) {
        case RegionOp::Intersect:
            return x * y;
        case RegionOp::Union:
            return x + y - x * y;
        case RegionOp::Xor:
            return x + y - 2 * x * y;
        case RegionOp::Exclude:
            return x * (1 - y);
        case RegionOp::Complement:
            return y * (1 - x);
    }
    return 0;
}

std::vector<Edge> leaf_edges(const Node& n) {
    if (n.kind == Kind::Rect) {
        if (n.rect.empty()) return {};
        Path p;
        p.add_rectangle(n.rect.left, n.rect.top, n.rect.right - n.rect.left, n.rect.bottom - n.rect.top);
        return edges_of(p);
    }
    return n.kind == Kind::Shape ? edges_of(n.path) : std::vector<Edge>{};
}

// Coverage of `area`: the share of each pixel inside, the shares of soft
// edges combined as if spread evenly. `partial` (when given) counts, up to
// two, the leaves whose coverage of each pixel is partial.
std::vector<float> coverage(const Node& n, const PixelRect& area, bool antialias, std::vector<std::uint8_t>* partial) {
    const std::size_t size = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
    switch (n.kind) {
        case Kind::Empty:
            return std::vector<float>(size, 0.0f);
        case Kind::Infinite:
            return std::vector<float>(size, 1.0f);
        case Kind::Rect:
        case Kind::Shape: {
            std::vector<float> out(size, 0.0f);
            const std::vector<Edge> edges = leaf_edges(n);
            if (!edges.empty())
                rasterize(edges, n.kind == Kind::Rect ? FillRule::NonZero : n.rule, area, out.data(),
                          static_cast<std::size_t>(area.width()), antialias);
            if (partial)
                for (std::size_t i = 0; i < size; ++i)
                    if (partial_coverage(out[i]) && (*partial)[i] < 2) ++(*partial)[i];
            return out;
        }
        case Kind::Combined:
            break;
    }
    std::vector<float> a = coverage(*n.a, area, antialias, partial);
    const std::vector<float> b = coverage(*n.b, area, antialias, partial);
    for (std::size_t i = 0; i < size; ++i) a[i] = combine_shares(n.op, a[i], b[i]);
    return a;
}

// The leaves of a combination in order, and after each the operations
// that then apply (the combination in postfix order).
struct Program {
    std::vector<const Node*> leaves;
    std::vector<std::vector<RegionOp>> after;
};

void compile(const Node& n, Program& p) {
    if (n.kind != Kind::Combined) {
        p.leaves.push_back(&n);
        p.after.emplace_back();
        return;
    }
    compile(*n.a, p);
    compile(*n.b, p);
    p.after.back().push_back(n.op);
}

// Coverage of `area` as coverage() gives it, except where the soft edges
// of two leaves cross one pixel: their shares are parts of it rather than
// spread over it (two halves side by side make a whole, not three
// quarters), and such pixels are measured again as 8 x 8 parts, the
// combination applied part by part.
std::vector<float> measure(const Node& n, const PixelRect& area, bool antialias) {
    const std::size_t size = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
    // The parts' places must stay within what a pixel place holds.
    constexpr int reach = std::numeric_limits<int>::max() / 8 - 1;
    const bool placeable = std::max({std::abs(area.left), std::abs(area.right), std::abs(area.top),
                                     std::abs(area.bottom)}) <= reach;
    const bool again = antialias && placeable && n.kind == Kind::Combined;
    std::vector<std::uint8_t> partial(again ? size : 0, 0);
    std::vector<float> out = coverage(n, area, antialias, again ? &partial : nullptr);
    if (!again || std::find(partial.begin(), partial.end(), 2) == partial.end()) return out;
    Program program;
    compile(n, program);
    std::vector<std::vector<Edge>> edges;
    std::vector<Outline> outlines;
    edges.reserve(program.leaves.size());
    for (const Node* leaf : program.leaves) {
        edges.push_back(leaf_edges(*leaf));
        outlines.push_back({edges.back(), leaf->kind == Kind::Shape ? leaf->rule : FillRule::NonZero});
    }
    // The parts of each leaf and of what the operations make of them, as a
    // stack.
    std::vector<std::vector<float>> stack;
    std::size_t depth = 0;
    const std::size_t last = program.leaves.size() - 1;
    remeasure_crossings(
        outlines, 0.0f,
        [&](std::size_t i, float* into, const float* part, std::size_t count) {
            if (i == 0) depth = 0;
            if (stack.size() <= depth) stack.emplace_back();
            std::vector<float>& top = stack[depth++];
            const Kind kind = program.leaves[i]->kind;
            if (kind == Kind::Infinite || kind == Kind::Empty)
                top.assign(count, kind == Kind::Infinite ? 1.0f : 0.0f);
            else
                top.assign(part, part + count);
            for (const RegionOp op : program.after[i]) {
                std::vector<float>& a = stack[depth - 2];
                const std::vector<float>& b = stack[depth - 1];
                for (std::size_t k = 0; k < count; ++k) a[k] = combine_shares(op, a[k], b[k]);
                --depth;
            }
            if (i == last) std::copy_n(stack[0].data(), count, into);
        },
        area, partial.data(), static_cast<std::size_t>(area.width()), out.data(),
        static_cast<std::size_t>(area.width()));
    return out;
}

std::shared_ptr<const Node> transformed(const std::shared_ptr<const Node>& n, const Affine& m) {
    switch (n->kind) {
        case Kind::Empty:
        case Kind::Infinite:
            return n;
        case Kind::Rect: {
            if (n->rect.empty()) return leaf(Kind::Empty);
            auto out = std::make_shared<Node>();
            if (m.m12 == 0 && m.m21 == 0) {
                // Axis-aligned: still a rectangle of half-open edges.
                const Vec2 p = m.apply({n->rect.left, n->rect.top});
                const Vec2 q = m.apply({n->rect.right, n->rect.bottom});
                out->kind = Kind::Rect;
                out->rect = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
            } else {
                out->kind = Kind::Shape;
                out->path.add_rectangle(n->rect.left, n->rect.top, n->rect.right - n->rect.left,
                                        n->rect.bottom - n->rect.top);
                out->path.transform(m);
            }
            return out;
        }
        case Kind::Shape: {
            auto out = std::make_shared<Node>(*n);
            out->path.transform(m);
            return out;
        }
        case Kind::Combined:
            break;
    }
    auto out = std::make_shared<Node>(*n);
    out->a = transformed(n->a, m);
    out->b = transformed(n->b, m);
    return out;
}

// The pixels covering a box, limited to what a mask can hold.
PixelRect pixels_of(const Box& b) {
    constexpr double kLimit = 1 << 24;
    auto clampd = [&](double v) { return std::clamp(v, -kLimit, kLimit); };
    return {static_cast<int>(std::floor(clampd(b.left))), static_cast<int>(std::floor(clampd(b.top))),
            static_cast<int>(std::ceil(clampd(b.right))), static_cast<int>(std::ceil(clampd(b.bottom)))};
}

// Pixel areas up to this many pixels are looked at whole.
constexpr double kMaxPixels = 1 << 24;

bool area_fits(const PixelRect& r) {
    return static_cast<double>(r.width()) * static_cast<double>(r.height()) <= kMaxPixels;
}

}  // namespace

Region::Region() : root_(leaf(Kind::Infinite)) {}

Region Region::empty() {
    return Region(leaf(Kind::Empty));
}

Region Region::infinite() {
    return Region(leaf(Kind::Infinite));
}

Region Region::rectangle(double x, double y, double width, double height) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Rect;
    // A negative size spans back from the corner.
    n->rect = {std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    return Region(std::move(n));
}

Region Region::path(const Path& path, FillRule rule) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Shape;
    n->path = path;
    n->rule = rule;
    return Region(std::move(n));
}

void Region::combine(RegionOp op, const Region& other) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Combined;
    n->op = op;
    n->a = root_;
    n->b = other.root_;
    root_ = std::move(n);
}

void Region::make_empty() {
    root_ = leaf(Kind::Empty);
}

void Region::make_infinite() {
    root_ = leaf(Kind::Infinite);
}

void Region::transform(const Affine& m) {
    root_ = transformed(root_, m);
}

bool Region::contains(Vec2 point) const {
    return holds(*root_, point);
}

bool Region::intersects(double x, double y, double width, double height) const {
    Region probe = rectangle(x, y, width, height);
    probe.combine(RegionOp::Intersect, *this);
    return !probe.is_empty();
}

bool Region::is_empty() const {
    if (nothing(*root_)) return true;
    if (covers_all(*root_)) return false;
    const PixelRect area = pixels_of(bounds());
    if (area.empty()) return true;
    if (!area_fits(area)) return false;  // far more than a pixel of it is left
    const std::vector<float> c = measure(*root_, area, true);
    return std::all_of(c.begin(), c.end(), [](float v) { return v <= 0.0f; });
}

bool Region::is_infinite() const {
    return covers_all(*root_);
}

Box Region::bounds() const {
    return bounds_of(*root_);
}

bool Region::same_area(const Region& other) const {
    if (is_infinite() != other.is_infinite()) return false;
    // Beyond the finite leaves both are what their infinite leaves make
    // of nothing; look one pixel further to see which that is.
    Box box = unite(finite_bounds(*root_), finite_bounds(*other.root_));
    if (box.empty()) box = {0, 0, 1, 1};
    PixelRect area = pixels_of(box);
    area = {area.left - 1, area.top - 1, area.right + 1, area.bottom + 1};
    if (!area_fits(area)) return false;
    const std::vector<float> a = measure(*root_, area, true), b = measure(*other.root_, area, true);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1.0f / 512) return false;
    return true;
}

ClipMask Region::mask(const PixelRect& area, bool antialias) const {
    ClipMask m;
    m.area = area;
    if (area.empty()) return m;
    m.coverage = measure(*root_, area, antialias);
    return m;
}

}  // namespace vemora::engine::drawing

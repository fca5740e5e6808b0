// Reading a lattice of colours between its points. The cube cell a colour
// lies in splits into six tetrahedra along its diagonal, by the order of
// the colour's fractions into the cell, and the colour is read from the
// four corners of its tetrahedron: the cell's first corner, two corners
// between, and its last. The faces between the tetrahedra are the planes
// where two channels are equal, where colour functions bend (their
// largest, middle and smallest channels swap there), so each side of such
// a bend is read from corners on that side alone.
#pragma once

#include <cstddef>

namespace vemora::engine::composite::detail {

template <class T>
struct Tetrahedron {
    // The two corners between, as offsets from the first corner given
    // the strides of red, green and blue.
    std::size_t first = 0, second = 0;
    // The fractions along the steps first corner -> first -> second -> last
    // corner, largest first. The corners' weights are 1 - f1, f1 - f2,
    // f2 - f3 and f3.
    T f1 = 0, f2 = 0, f3 = 0;
};

template <class T>
inline Tetrahedron<T> tetrahedron(T fr, T fg, T fb, std::size_t sr, std::size_t sg, std::size_t sb) {
    if (fr >= fg) {
        if (fg >= fb) return {sr, sr + sg, fr, fg, fb};
        if (fr >= fb) return {sr, sr + sb, fr, fb, fg};
        return {sb, sr + sb, fb, fr, fg};
    }
    if (fb >= fg) return {sb, sg + sb, fb, fg, fr};
    if (fb >= fr) return {sg, sg + sb, fg, fb, fr};
    return {sg, sr + sg, fg, fr, fb};
}

}  // namespace vemora::engine::composite::detail

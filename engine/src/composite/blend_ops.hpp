// The blend functions, one small functor per mode, so that the row
// kernels of the compositor and the scalar interface share one formula.
#pragma once

#include "vemora/engine/composite/blend.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::composite::detail {

struct Normal {
    float operator()(float, float s) const { return s; }
};
struct Darken {
    float operator()(float b, float s) const { return std::min(b, s); }
};
struct Multiply {
    float operator()(float b, float s) const { return b * s; }
};
struct ColorBurn {
    float operator()(float b, float s) const {
        if (b >= 1.0f) return 1.0f;
        if (s <= 0.0f) return 0.0f;
        return 1.0f - std::min(1.0f, (1.0f - b) / s);
    }
};
struct LinearBurn {
    float operator()(float b, float s) const { return std::max(0.0f, b + s - 1.0f); }
};
struct Lighten {
    float operator()(float b, float s) const { return std::max(b, s); }
};
struct Screen {
    float operator()(float b, float s) const { return b + s - b * s; }
};
struct ColorDodge {
    float operator()(float b, float s) const {
        if (b <= 0.0f) return 0.0f;
        if (s >= 1.0f) return 1.0f;
        return std::min(1.0f, b / (1.0f - s));
    }
};
struct LinearDodge {
    float operator()(float b, float s) const { return std::min(1.0f, b + s); }
};
struct HardLight {
    float operator()(float b, float s) const { return s <= 0.5f ? b * 2.0f * s : Screen{}(b, 2.0f * s - 1.0f); }
};
struct Overlay {
    float operator()(float b, float s) const { return HardLight{}(s, b); }
};
// The W3C form: the curve of the upper arm is chosen by the backdrop.
struct SoftLight {
    float operator()(float b, float s) const {
        if (s <= 0.5f) return b - (1.0f - 2.0f * s) * b * (1.0f - b);
        const float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(std::max(b, 0.0f));
        return b + (2.0f * s - 1.0f) * (d - b);
    }
};
// Burn and dodge of the doubled source without their backdrop guards.
struct VividLight {
    float operator()(float b, float s) const {
        if (s <= 0.5f) return s <= 0.0f ? 0.0f : std::max(0.0f, 1.0f - (1.0f - b) / (2.0f * s));
        return s >= 1.0f ? 1.0f : std::min(1.0f, b / (2.0f * (1.0f - s)));
    }
};
// 8-bit documents subtract 256/255 so that 128 is neutral.
struct LinearLight {
    float offset = 1.0f;
    float operator()(float b, float s) const { return std::clamp(b + 2.0f * s - offset, 0.0f, 1.0f); }
};
struct PinLight {
    float operator()(float b, float s) const {
        return s <= 0.5f ? std::min(b, 2.0f * s) : std::max(b, 2.0f * s - 1.0f);
    }
};
// A tie (b + s exactly 1, within rounding) goes to the backdrop's half.
struct HardMix {
    float operator()(float b, float s) const {
        const float sum = b + s;
        if (std::fabs(sum - 1.0f) <= 1e-6f) return b >= 0.5f ? 1.0f : 0.0f;
        return sum > 1.0f ? 1.0f : 0.0f;
    }
};
struct Difference {
    float operator()(float b, float s) const { return std::fabs(b - s); }
};
struct Exclusion {
    float operator()(float b, float s) const { return b + s - 2.0f * b * s; }
};
struct Subtract {
    float operator()(float b, float s) const { return std::max(0.0f, b - s); }
};
struct Divide {
    float operator()(float b, float s) const {
        if (s <= 0.0f) return b > 0.0f ? 1.0f : 0.0f;
        return std::min(1.0f, b / s);
    }
};

// Under these modes fill does not fade the blended result as opacity does:
// it pulls the layer's colour toward the mode's neutral colour (the one
// that leaves the backdrop as it is) before the blend. Hard mix, whose
// result has no neutral colour, softens instead: at fill f it is linear
// burn of the faded source stretched by 1 / (1 - f), a step at f = 1.
bool fill_inside(BlendMode mode);

template <class Op>
struct FilledInside {
    Op op;
    float neutral;
    float operator()(float b, float s, float fill) const { return op(b, neutral + fill * (s - neutral)); }
};
struct FilledHardMix {
    float operator()(float b, float s, float fill) const {
        if (fill >= 1.0f) return HardMix{}(b, s);
        return std::clamp((b - fill * (1.0f - s)) / (1.0f - fill), 0.0f, 1.0f);
    }
};

// Calls f with the fill-aware functor (b, s, fill) of a mode fill_inside()
// names.
template <class F>
decltype(auto) with_fill_inside(BlendMode mode, Precision precision, F&& f) {
    switch (mode) {
        case BlendMode::ColorBurn:
            return f(FilledInside<ColorBurn>{{}, 1.0f});
        case BlendMode::LinearBurn:
            return f(FilledInside<LinearBurn>{{}, 1.0f});
        case BlendMode::ColorDodge:
            return f(FilledInside<ColorDodge>{{}, 0.0f});
        case BlendMode::LinearDodge:
            return f(FilledInside<LinearDodge>{{}, 0.0f});
        case BlendMode::VividLight:
            return f(FilledInside<VividLight>{{}, 0.5f});
        case BlendMode::LinearLight: {
            const LinearLight op{precision == Precision::Bits8 ? 256.0f / 255.0f : 1.0f};
            return f(FilledInside<LinearLight>{op, op.offset / 2});
        }
        case BlendMode::HardMix:
            return f(FilledHardMix{});
        default:
            return f(FilledInside<Difference>{{}, 0.0f});
    }
}

// Calls f with the functor of a separable mode (Normal for the rest).
template <class F>
decltype(auto) with_separable(BlendMode mode, Precision precision, F&& f) {
    switch (mode) {
        case BlendMode::Darken:
            return f(Darken{});
        case BlendMode::Multiply:
            return f(Multiply{});
        case BlendMode::ColorBurn:
            return f(ColorBurn{});
        case BlendMode::LinearBurn:
            return f(LinearBurn{});
        case BlendMode::Lighten:
            return f(Lighten{});
        case BlendMode::Screen:
            return f(Screen{});
        case BlendMode::ColorDodge:
            return f(ColorDodge{});
        case BlendMode::LinearDodge:
            return f(LinearDodge{});
        case BlendMode::Overlay:
            return f(Overlay{});
        case BlendMode::SoftLight:
            return f(SoftLight{});
        case BlendMode::HardLight:
            return f(HardLight{});
        case BlendMode::VividLight:
            return f(VividLight{});
        case BlendMode::LinearLight:
            return f(LinearLight{precision == Precision::Bits8 ? 256.0f / 255.0f : 1.0f});
        case BlendMode::PinLight:
            return f(PinLight{});
        case BlendMode::HardMix:
            return f(HardMix{});
        case BlendMode::Difference:
            return f(Difference{});
        case BlendMode::Exclusion:
            return f(Exclusion{});
        case BlendMode::Subtract:
            return f(Subtract{});
        case BlendMode::Divide:
            return f(Divide{});
        default:
            return f(Normal{});
    }
}

}  // namespace vemora::engine::composite::detail

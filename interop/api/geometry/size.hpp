// Size and SizeF: a width and a height, in 32-bit integers and in single
// precision.
#pragma once

#include "gen/interop/geometry/size_base.hpp"
#include "gen/interop/geometry/size_f_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api {

class Size final : public EngineValue<Size, gen::SizeBase, engine::drawing::Size> {
public:
    using EngineValue::EngineValue;

    static Size ctor_000_Size(const Point& point);
    static Size ctor_001_Size(std::int32_t width, std::int32_t height) { return engine::drawing::Size(width, height); }
    static Size ctor_002_Size() { return {}; }

    static Size call_000_Add(const Size& a, const Size& b) { return engine::drawing::Size::add(a.value, b.value); }
    static Size call_000_Ceiling(const SizeF& size);
    static Size call_000_Subtract(const Size& a, const Size& b) {
        return engine::drawing::Size::subtract(a.value, b.value);
    }
    static Size call_000_Truncate(const SizeF& size);
    static Size call_000_Round(const SizeF& size);

    bool get_IsEmpty() { return value.is_empty(); }
    std::int32_t get_Width() { return value.width(); }
    void set_Width(std::int32_t w) { value.set_width(w); }
    std::int32_t get_Height() { return value.height(); }
    void set_Height(std::int32_t h) { value.set_height(h); }
    static Size getsa_Empty() { return engine::drawing::Size::empty(); }
};

class SizeF final : public EngineValue<SizeF, gen::SizeFBase, engine::drawing::SizeF> {
public:
    using EngineValue::EngineValue;

    static SizeF ctor_000_SizeF(const SizeF& size) { return size.value; }
    static SizeF ctor_001_SizeF(const PointF& point);
    static SizeF ctor_002_SizeF(float width, float height) { return engine::drawing::SizeF(width, height); }
    static SizeF ctor_003_SizeF() { return {}; }

    static SizeF call_000_Add(const SizeF& a, const SizeF& b) { return engine::drawing::SizeF::add(a.value, b.value); }
    static SizeF call_000_Subtract(const SizeF& a, const SizeF& b) {
        return engine::drawing::SizeF::subtract(a.value, b.value);
    }
    PointF call_000_ToPointF();
    Size call_000_ToSize() { return value.to_size(); }

    bool get_IsEmpty() { return value.is_empty(); }
    float get_Width() { return value.width(); }
    void set_Width(float w) { value.set_width(w); }
    float get_Height() { return value.height(); }
    void set_Height(float h) { value.set_height(h); }
    static SizeF getsa_Empty() { return engine::drawing::SizeF::empty(); }
};

}  // namespace vemora::interop::api

// Font: an immutable font description. Fonts compare by content.
#pragma once

#include "gen/interop/geometry/character_set_model.hpp"
#include "gen/interop/geometry/font_base.hpp"
#include "gen/interop/geometry/font_style_model.hpp"
#include "gen/interop/geometry/graphics_unit_model.hpp"
#include "vemora/engine/drawing/font.hpp"

namespace vemora::interop::api {

class Font final : public EngineEquatable<Font, gen::FontBase, engine::drawing::Font> {
public:
    using EngineEquatable::EngineEquatable;
    using Ptr = std::shared_ptr<Font>;

    static Ptr ctor_000_Font(const Ptr& prototype, FontStyle new_style) {
        return make(prototype ? prototype->object.get() : nullptr, EngineStyle(new_style));
    }
    static Ptr ctor_001_Font(const String& font_name, float em_size) { return make(font_name, em_size); }
    static Ptr ctor_002_Font(const String& font_name, float em_size, FontStyle style) {
        return make(font_name, em_size, EngineStyle(style));
    }
    static Ptr ctor_003_Font(const String& font_name, float em_size, GraphicsUnit unit) {
        return make(font_name, em_size, EngineUnit(unit));
    }
    static Ptr ctor_004_Font(const String& font_name, float em_size, FontStyle style, GraphicsUnit unit,
                             CharacterSet character_set) {
        return make(font_name, em_size, EngineStyle(style), EngineUnit(unit), EngineCharacterSet(character_set));
    }
    static Ptr ctor_005_Font(const String& font_name, float em_size, FontStyle style, GraphicsUnit unit) {
        return make(font_name, em_size, EngineStyle(style), EngineUnit(unit));
    }

    Ptr call_000_DeepClone() { return std::make_shared<Font>(object->deep_clone()); }

    bool get_Bold() { return object->bold(); }
    CharacterSet get_CharacterSet() { return static_cast<CharacterSet>(object->character_set()); }
    bool get_Italic() { return object->italic(); }
    String get_Name() { return object->name(); }
    bool get_Strikeout() { return object->strikeout(); }
    bool get_Underline() { return object->underline(); }
    FontStyle get_Style() { return static_cast<FontStyle>(object->style()); }
    float get_Size() { return object->size(); }
    GraphicsUnit get_Unit() { return static_cast<GraphicsUnit>(object->unit()); }

private:
    using EngineStyle = engine::drawing::FontStyle;
    using EngineUnit = engine::drawing::GraphicsUnit;
    using EngineCharacterSet = engine::drawing::CharacterSet;

    template <class... A>
    static Ptr make(A&&... args) {
        return std::make_shared<Font>(std::make_shared<Engine>(std::forward<A>(args)...));
    }
};

}  // namespace vemora::interop::api

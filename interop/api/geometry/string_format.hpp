// StringFormat: layout settings for drawing a string. Disposing it disposes
// the engine format, which then refuses every member.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/geometry/hotkey_prefix_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/string_alignment_model.hpp"
#include "gen/interop/geometry/string_digit_substitute_model.hpp"
#include "gen/interop/geometry/string_format_base.hpp"
#include "gen/interop/geometry/string_format_flags_model.hpp"
#include "gen/interop/geometry/string_trimming_model.hpp"
#include "vemora/engine/drawing/string_format.hpp"

namespace vemora::interop::api {

class StringFormat final : public EngineObject<gen::StringFormatBase, engine::drawing::StringFormat> {
public:
    using EngineObject::EngineObject;
    using Ptr = std::shared_ptr<StringFormat>;

    static Ptr ctor_000_StringFormat() { return of(std::make_shared<Engine>()); }
    static Ptr ctor_001_StringFormat(StringFormatFlags options) {
        return of(std::make_shared<Engine>(static_cast<engine::drawing::StringFormatFlags>(options)));
    }
    static Ptr ctor_002_StringFormat(const Ptr& format) {
        return of(std::make_shared<Engine>(format ? format->object.get() : nullptr));
    }

    Ptr call_000_DeepClone() { return of(object->deep_clone()); }
    void call_000_SetTabStops(float first_tab_offset, const std::shared_ptr<Array<float>>& tab_stops) {
        object->set_tab_stops(first_tab_offset, engine_array(tab_stops));
    }

    StringFormatFlags get_FormatFlags() { return static_cast<StringFormatFlags>(object->format_flags()); }
    void set_FormatFlags(StringFormatFlags v) {
        object->set_format_flags(static_cast<engine::drawing::StringFormatFlags>(v));
    }
    StringAlignment get_Alignment() { return static_cast<StringAlignment>(object->alignment()); }
    void set_Alignment(StringAlignment v) { object->set_alignment(static_cast<engine::drawing::StringAlignment>(v)); }
    StringAlignment get_LineAlignment() { return static_cast<StringAlignment>(object->line_alignment()); }
    void set_LineAlignment(StringAlignment v) {
        object->set_line_alignment(static_cast<engine::drawing::StringAlignment>(v));
    }
    HotkeyPrefix get_HotkeyPrefix() { return static_cast<HotkeyPrefix>(object->hotkey_prefix()); }
    void set_HotkeyPrefix(HotkeyPrefix v) { object->set_hotkey_prefix(static_cast<engine::drawing::HotkeyPrefix>(v)); }
    StringTrimming get_Trimming() { return static_cast<StringTrimming>(object->trimming()); }
    void set_Trimming(StringTrimming v) { object->set_trimming(static_cast<engine::drawing::StringTrimming>(v)); }
    StringDigitSubstitute get_DigitSubstitutionMethod() {
        return static_cast<StringDigitSubstitute>(object->digit_substitution_method());
    }
    void set_DigitSubstitutionMethod(StringDigitSubstitute v) {
        object->set_digit_substitution_method(static_cast<engine::drawing::StringDigitSubstitute>(v));
    }
    std::int32_t get_DigitSubstitutionLanguage() { return object->digit_substitution_language(); }
    void set_DigitSubstitutionLanguage(std::int32_t v) { object->set_digit_substitution_language(v); }
    float get_FirstTabOffset() { return object->first_tab_offset(); }
    std::shared_ptr<Array<float>> get_TabStops() { return make_array<float>(object->tab_stops()); }
    PointF get_CustomCharIdent() { return object->custom_char_ident(); }
    void set_CustomCharIdent(const PointF& v) { object->set_custom_char_ident(v.value); }

    static Ptr getsa_GenericDefault() { return of(Engine::generic_default()); }
    static Ptr getsa_GenericTypographic() { return of(Engine::generic_typographic()); }

    static Ptr of(Engine::Ptr format) { return std::make_shared<StringFormat>(std::move(format)); }

protected:
    void release() override { object->dispose(); }
};

}  // namespace vemora::interop::api

// StringFormat: layout settings for drawing a string. Disposing it disposes
// the engine format, which then refuses every member.
#pragma once

#include "gen/interop/geometry/hotkey_prefix_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/string_alignment_model.hpp"
#include "gen/interop/geometry/string_digit_substitute_model.hpp"
#include "gen/interop/geometry/string_format_base.hpp"
#include "gen/interop/geometry/string_format_flags_model.hpp"
#include "gen/interop/geometry/string_trimming_model.hpp"
#include "vemora/engine/drawing/string_format.hpp"

namespace vemora::interop::api {

class StringFormatModel : public EngineObject<gen::StringFormatBase, engine::drawing::StringFormat> {
public:
    using EngineObject::EngineObject;

protected:
    void release() override { object->dispose(); }
};

}  // namespace vemora::interop::api

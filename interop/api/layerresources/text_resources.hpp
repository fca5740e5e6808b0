// The type-tool records (current and legacy) and the text engine data block
// as layer resources: the records' fields are read from and written into
// the block in place.
#pragma once

#include "api/convert.hpp"
#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/txt_2_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_font_info_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_6_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_line_info_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_style_info_base.hpp"
#include "vemora/engine/psd/type_tool.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class TypeToolInfo6ResourceModel : public gen::TypeToolInfo6ResourceBase {};
class Txt2ResourceModel : public gen::Txt2ResourceBase {};

// The legacy record, parsed from the block for every read and written back
// by every setter.
class TypeToolInfoResourceModel : public gen::TypeToolInfoResourceBase {
public:
    engine::psd::LegacyTypeToolBlock record() const;
    template <class F>
    void edit(F&& f) {
        engine::psd::LegacyTypeToolBlock b = record();
        f(b);
        store(engine::psd::encode(b));
    }

private:
    void store(std::vector<std::uint8_t> bytes);
};

// A style entry and whether it holds the byte of font versions up to 5, as
// the record it came from says.
struct LegacyStyleEntry {
    engine::psd::LegacyStyleInfo info;
    bool old_flag = false;
};

class TypeToolFontInfoModel : public EngineObject<gen::TypeToolFontInfoBase, engine::psd::LegacyFontInfo> {
public:
    using EngineObject::EngineObject;
};
class TypeToolStyleInfoModel : public EngineObject<gen::TypeToolStyleInfoBase, LegacyStyleEntry> {
public:
    using EngineObject::EngineObject;
};
class TypeToolLineInfoModel : public EngineObject<gen::TypeToolLineInfoBase, engine::psd::LegacyLineInfo> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

// The text object model of a text layer. The engine's text model
// (engine/psd/type_tool.hpp) holds the engine data; the portions are shared
// between the text and the portion, style and paragraph objects that Python
// holds, so an edit through any of them is seen by all, and
// `update_layer_data` writes them into the layer's record.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/text/i_text_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/i_text_paragraph_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/i_text_portion_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/i_text_style_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/text_font_info_base.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::text {

// The text of one layer while Python edits it.
struct TextState {
    engine::psd::text::TextDocument doc;
    std::vector<std::shared_ptr<engine::psd::text::Portion>> portions;
    std::int32_t orientation = 0;  // TextOrientation: 0 horizontal, 2 vertical
    // Writes the state into the layer (set by the layer that made it).
    std::function<void(TextState&)> commit;

    // The portions as the engine model holds them, written back.
    void apply_portions();
};

// Engine text (UTF-16) to a .NET string and back; '\n' and "\r\n" in text
// given from Python end paragraphs as '\r' does.
String string_of(std::u16string_view s);
std::u16string paragraph_text(const String& s);
// Refuses a font size that is not a positive finite number.
void check_font_size(double size);

// The objects Python sees through the interfaces.
std::shared_ptr<IText> make_text(std::shared_ptr<TextState> state);

class TextFontInfoModel : public EngineObject<gen::TextFontInfoBase, engine::psd::text::FontInfo> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::text

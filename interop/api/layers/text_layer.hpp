// A text layer over its record's type-tool block ('TySh'): the text model
// is read from the block once and shared by the text objects Python holds;
// committing it writes the block back (engine data, the plain text and the
// orientation).
#pragma once

#include "api/layers/layer.hpp"
#include "api/layers/text.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text_layer_base.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd::layers {

class TextLayerModel : public gen::TextLayerBase {
public:
    TextLayerModel() = default;
    explicit TextLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }

protected:
    // The record's type-tool block, parsed.
    engine::psd::TypeToolBlock block() const;
    void put_block(const engine::psd::TypeToolBlock& block);
    static void write_block(engine::psd::Layer& record, const engine::psd::TypeToolBlock& block);
    // The text model shared by this layer's text objects.
    const std::shared_ptr<text::TextState>& state();
    // Writes the text model into the record.
    void commit(text::TextState& state);
    // Replaces the whole text by one portion in the first portion's style,
    // with an optional size, colour and new top-left corner.
    void replace_text(const String& text, const std::optional<double>& size,
                      const std::optional<engine::drawing::Color>& color,
                      const std::optional<engine::drawing::Point>& left_top);

    // Writes the block into the record and renders the text into the
    // layer's pixels; `text_update` when the text itself was edited (box
    // text then widens its box when the document's load options let the
    // text grow past it).
    void render(const engine::psd::TypeToolBlock& block, engine::psd::text::TextDocument& doc, bool text_update);

private:
    std::shared_ptr<text::TextState> state_;
    std::vector<std::string> substitutions_;  // fonts of the last rendering that were missing
};

}  // namespace vemora::interop::api::fileformats::psd::layers

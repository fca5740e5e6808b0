// What every model of an Illustrator document's parts holds: the document,
// shared with the image model, which says when the image was disposed (a
// part used after that refuses, as the document is gone for the user).
#pragma once

#include "gen/interop/fileformats/fileformats/ai/ai_section_base.hpp"
#include "vemora/engine/image/ai_image.hpp"

#include <memory>
#include <string>

namespace vemora::interop::api::fileformats::ai {

struct AiDocumentRef {
    std::shared_ptr<engine::image::AiImage> image;
    bool disposed = false;

    engine::formats::ai::Document& document() const { return *image->document(); }
    // ObjectDisposedException when the image was disposed.
    void check(const Object& part) const;
};

// The text of a file (bytes as Latin-1 characters) as UTF-8, and back
// (characters beyond Latin-1 become "?").
std::string ai_text_to_utf8(const std::string& text);
std::string ai_text_from_utf8(const std::string& text);

class AiSectionModel : public gen::AiSectionBase {
public:
    AiSectionModel() = default;
    explicit AiSectionModel(std::shared_ptr<AiDocumentRef> ref) : ref_(std::move(ref)) {}

protected:
    // The section's text as the file holds it.
    virtual std::string text() const = 0;
    std::shared_ptr<AiDocumentRef> ref_;
};

}  // namespace vemora::interop::api::fileformats::ai

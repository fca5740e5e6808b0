// AiImage over the engine's Illustrator image, and the header values of
// its document.
#pragma once

#include "gen/interop/fileformats/fileformats/ai/ai_header_base.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_image_base.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_section_model.hpp"
#include "gen/interop/image/image_model.hpp"

namespace vemora::interop::api::fileformats::ai {

// Image model that shares one AiDocumentRef with the part models, so disposal of the image is seen
// by sections still held elsewhere.
class AiImageModel : public gen::AiImageBase {
public:
    explicit AiImageModel(std::shared_ptr<engine::image::AiImage> image);
    // The cast is unchecked and rests on the constructor taking nothing but an AiImage.
    engine::image::AiImage& ai() const { return static_cast<engine::image::AiImage&>(image()); }

protected:
    void release() override {
        // Set on the shared ref, which can outlive this model: a part that checks it later refuses
        // instead of working on.
        ref_->disposed = true;
        ImageModel::release();
    }
    std::shared_ptr<AiDocumentRef> ref_;
};

class AiHeaderModel : public gen::AiHeaderBase {
public:
    explicit AiHeaderModel(std::shared_ptr<AiDocumentRef> ref) : ref_(std::move(ref)) {}

protected:
    engine::formats::ai::Header& header() const {
        ref_->check(*this);
        return ref_->document().header;
    }
    // Taking this reference marks the header changed even if nothing is written, so plain reads
    // must go through header().
    engine::formats::ai::Header& edit() const {
        ref_->document().header_changed = true;
        return header();
    }
    // The member pointer picks the string field, so one helper pair serves the header's text
    // properties.
    String text(const std::string engine::formats::ai::Header::*field) const;
    void set_text(std::string engine::formats::ai::Header::*field, const String& v);
    std::shared_ptr<AiDocumentRef> ref_;
};

}  // namespace vemora::interop::api::fileformats::ai

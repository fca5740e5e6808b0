// An Illustrator document as an image: its page drawn into pixels on first
// use (what raster saves, resizing and flipping work on), the document
// kept for its sections and written back by a save in its own format.
#pragma once

#include "vemora/engine/formats/ai.hpp"
#include "vemora/engine/image/image.hpp"

#include <memory>

namespace vemora::engine::image {

class AiImage : public RasterImage {
public:
    explicit AiImage(std::shared_ptr<formats::ai::Document> document);

    const std::shared_ptr<formats::ai::Document>& document() const { return document_; }
    // To be called after the document was edited: the page is drawn anew
    // on next use, unless the pixels were edited themselves.
    void document_changed();
    // The page drawn (of a PDF-based document with several): its box is
    // the image's size. Unless the pixels were edited, they are drawn anew.
    void set_active_page(int index);
    int active_page() const { return active_page_; }
    int bits_per_pixel() const override { return 32; }

protected:
    bool write_own_format(Stream& out) const override;
    std::optional<Raster> vector_page(const formats::VectorRasterization& options) const override;

private:
    // The document as drawn: the document itself for the first page.
    const formats::ai::Document& drawn() const { return page_ ? *page_ : *document_; }

    std::shared_ptr<formats::ai::Document> document_;
    std::shared_ptr<const formats::ai::Document> page_;
    int active_page_ = 0;
};

// Reads an Illustrator document (ImageLoadException for a malformed one).
std::shared_ptr<Image> load_ai(const std::shared_ptr<Stream>& source, const LoadOptions& options);

}  // namespace vemora::engine::image

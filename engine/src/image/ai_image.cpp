#include "vemora/engine/image/ai_image.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::engine::image {

namespace {

PixelStore page_of(const std::shared_ptr<formats::ai::Document>& document) {
    int width = document->pixel_width(), height = document->pixel_height();
    return PixelStore(width, height, PixelFormat::rgba8(), [document, width, height] {
        formats::ai::RenderOptions o;
        o.width = width;
        o.height = height;
        return formats::ai::render(*document, o);
    });
}

}  // namespace

AiImage::AiImage(std::shared_ptr<formats::ai::Document> document)
    : RasterImage(page_of(document), std::nullopt), document_(std::move(document)) {
    file_format_ = FileFormat::Ai;
}

void AiImage::document_changed() {
    if (!store_.modified()) store_ = page_of(document_);
}

bool AiImage::write_own_format(Stream& out) const {
    std::vector<std::uint8_t> bytes = document_->write();
    out.write(bytes.data(), bytes.size());
    return true;
}

std::shared_ptr<Image> load_ai(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[1 << 16];
    for (;;) {
        std::size_t n = source->read(buf, sizeof buf);
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    auto document = std::make_shared<formats::ai::Document>(formats::ai::Document::parse(bytes));
    if (document->page_width() * document->page_height() > double(options.limits.max_pixels))
        throw ImageLoadException("The Illustrator page is larger than allowed.");
    return std::make_shared<AiImage>(std::move(document));
}

}  // namespace vemora::engine::image

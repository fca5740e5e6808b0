#include "vemora/engine/image/ai_image.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>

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

// The page is drawn into the size the options give (the image's when none;
// one side alone keeps the page's aspect), less the borders on each side:
// stretched over that area, or at the page's aspect and centred in it.
std::optional<Raster> AiImage::vector_page(const formats::VectorRasterization& r) const {
    // Edited pixels are saved as they are.
    if (store_.modified()) return std::nullopt;
    const double pw = document_->page_width(), ph = document_->page_height();
    double w = r.page_width, h = r.page_height;
    if (w <= 0 && h <= 0)
        w = width(), h = height();
    else if (w <= 0)
        w = h * pw / ph;
    else if (h <= 0)
        h = w * ph / pw;
    formats::ai::RenderOptions o;
    o.width = std::max(1, int(std::lround(std::min(w, 1e9))));
    o.height = std::max(1, int(std::lround(std::min(h, 1e9))));
    o.background = r.background;
    o.antialias = r.smoothing;
    o.text_antialias = r.text_smoothing;
    o.draw_color = r.draw_color;
    double iw = o.width - 2.0 * r.border_x, ih = o.height - 2.0 * r.border_y;
    double x = r.border_x, y = r.border_y;
    if (r.center_drawing && iw > 0 && ih > 0) {
        double scale = std::min(iw / pw, ih / ph);
        x += (iw - pw * scale) / 2;
        y += (ih - ph * scale) / 2;
        iw = pw * scale;
        ih = ph * scale;
    }
    if (iw > 0 && ih > 0) {
        o.area = {x, y, iw, ih};
        return formats::ai::render(*document_, o);
    }
    // Borders that leave no room: the background alone.
    o.area = {0, 0, 0, 0};
    formats::ai::Document empty = formats::ai::Document::blank();
    return formats::ai::render(empty, o);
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

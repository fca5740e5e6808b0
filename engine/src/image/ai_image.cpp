#include "vemora/engine/image/ai_image.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::image {

namespace {

PixelStore page_of(const std::shared_ptr<const formats::ai::Document>& document) {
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
    if (!store_.modified()) store_ = page_of(page_ ? page_ : document_);
}

void AiImage::set_active_page(int index) {
    if (index == active_page_) return;
    if (index < 0 || index >= document_->page_count)
        throw ArgumentOutOfRangeException("The page index must lie between 0 and the page count less one.");
    std::shared_ptr<const formats::ai::Document> page;
    // A PostScript-based document's pages are one drawing.
    if (index != 0 && !document_->pdf.empty())
        page = std::make_shared<formats::ai::Document>(document_->pdf_page(index));
    page_ = std::move(page);
    active_page_ = index;
    if (!store_.modified()) store_ = page_of(page_ ? page_ : document_);
}

bool AiImage::write_own_format(Stream& out) const {
    std::vector<std::uint8_t> bytes = document_->write();
    out.write(bytes.data(), bytes.size());
    return true;
}

// The part of the drawing space the page shows (the positioning), drawn
// into the size the options give (the image's when none; one side alone
// keeps the part's aspect), less the borders on each side: stretched over
// that area, or at the part's aspect and centred in it.
std::optional<Raster> AiImage::vector_page(const formats::VectorRasterization& r) const {
    // Edited pixels are saved as they are.
    if (store_.modified()) return std::nullopt;
    using Positioning = formats::VectorRasterization::Positioning;
    std::array<double, 4> region = drawn().page();
    double w = r.page_width, h = r.page_height;
    if (r.positioning == Positioning::DefinedByOptions) {
        // One pixel a point from the origin: the page size is the part shown.
        if (w <= 0) w = drawn().page_width();
        if (h <= 0) h = drawn().page_height();
        region = {0, 0, w, h};
    } else if (r.positioning == Positioning::Relative) {
        if (auto painted = formats::ai::artwork_bounds(drawn())) {
            // Hairlines and single points still show as a pixel.
            auto& b = *painted;
            if (b[2] - b[0] < 1) b[0] = (b[0] + b[2]) / 2 - 0.5, b[2] = b[0] + 1;
            if (b[3] - b[1] < 1) b[1] = (b[1] + b[3]) / 2 - 0.5, b[3] = b[1] + 1;
            region = b;
        }
        if (w <= 0 && h <= 0) w = region[2] - region[0], h = region[3] - region[1];
    }
    const double pw = region[2] - region[0], ph = region[3] - region[1];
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
    o.region = region;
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
        return formats::ai::render(drawn(), o);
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

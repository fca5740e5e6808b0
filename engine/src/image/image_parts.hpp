// What the files of the image classes share: the rows their encoders
// read, the writing of rows and pages with any options (encode.cpp), and
// where a loaded image comes from (codec_table.cpp).
#pragma once

#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/raster.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vemora::engine::image {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Rows of a rectangle of a raster the caller keeps alive.
class CropRows final : public RowSource {
public:
    CropRows(const Raster& raster, const drawing::Rectangle& r) : raster_(raster), r_(r) {}
    int width() const override { return r_.width(); }
    int height() const override { return r_.height(); }
    PixelFormat format() const override { return raster_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        if (y < 0 || count < 0 || y + count > r_.height())
            throw ArgumentOutOfRangeException("The rows asked for lie outside the image.");
        std::size_t px = raster_.format().pixel_size();
        for (int i = 0; i < count; ++i)
            std::copy_n(raster_.row(r_.y() + y + i) + static_cast<std::size_t>(r_.x()) * px,
                        static_cast<std::size_t>(r_.width()) * px, dst + static_cast<std::size_t>(i) * dst_stride);
    }
    bool reads_concurrently() const override { return true; }

private:
    const Raster& raster_;
    drawing::Rectangle r_;
};

// CropRows over a raster of its own (a vector page drawn for one save).
class KeptCropRows final : public RowSource {
public:
    KeptCropRows(Raster raster, const drawing::Rectangle& r) : raster_(std::move(raster)), rows_(raster_, r) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        rows_.read_rows(y, count, dst, dst_stride);
    }
    bool reads_concurrently() const override { return true; }

private:
    Raster raster_;
    CropRows rows_;
};

// The XMP packet a PSD save writes: the given one, stamped with the time
// of the save when the options ask for it.
std::vector<std::uint8_t> saved_xmp(const PsdOptions& o, const std::vector<std::uint8_t>& xmp);

// A document of one merged image: the raster in RGB or grey at 8 or 16 bits,
// and a layer of it when it has transparency or `layer` asks for one.
psd::Document psd_document(RowSource& rows, const PsdOptions& o, const formats::ResolutionSetting& resolution,
                           const formats::ImageMetadata& metadata, bool layer);

// Writes rows with any options.
void encode_rows(RowSource& source, Stream& out, const SaveOptions& options,
                 const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata);

// The indices of the pages a selection picks among pages of these titles,
// in output order.
std::vector<std::size_t> selected_pages(const formats::MultiPageSelection& selection,
                                        const std::vector<std::string>& titles);

// The area a multi-page save writes: the export area when one is set.
drawing::Rectangle page_area(const formats::MultiPageSelection& selection, const drawing::Rectangle& bounds, int width,
                             int height);

// Writes pages with the options of a multi-page format; a single-page
// format takes a selection of one page only.
void encode_pages(std::vector<RasterImage::SavePage>& pages, Stream& out, const SaveOptions& options,
                  const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata);

// Bits per pixel of a raster format.
int raster_bits(PixelFormat f);

// What a decoder reads: the stream itself when it serves reads from any
// thread, starts the image and nothing may write it; else a copy of its
// bytes from its position on. The image may be saved back into its
// container later while a PSD document still reads its pixels lazily, and
// the parallel decoders read at positions from several threads.
std::shared_ptr<Stream> decodable(const std::shared_ptr<Stream>& stream);

// Where a loaded or created image came from, for saves without a target:
// its container, and its path when it was read from a file.
void place(Image& image, std::shared_ptr<Stream> container, const std::string& path);

}  // namespace vemora::engine::image

// RasterImage over an engine raster image. The pixel, raw-data and editing
// members live in their own files beside this one; they reach the pixels
// through raster() only.
#pragma once

#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/raster_image_base.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::interop::api {

namespace xmp {
class XmpPacketWrapper;
}

// The packet an image hands out as xmp_data: one object while the image's
// packet is the one it was made from, so an edit of it reaches the next
// save without being assigned back. `source` is what the carrier held when
// the view was made or last committed, `rendered` what the view wrote then:
// a view read and left alone never rewrites its carrier's bytes.
struct XmpView {
    std::shared_ptr<xmp::XmpPacketWrapper> wrapper;
    std::vector<std::uint8_t> source, rendered;

    // The view of `data` (null when there is none).
    std::shared_ptr<xmp::XmpPacketWrapper> of(const std::vector<std::uint8_t>& data);
    void assign(const std::shared_ptr<xmp::XmpPacketWrapper>& v);
    // The packet to write when the view was edited since it was made.
    bool edited(std::vector<std::uint8_t>& bytes);
};

class RasterImageModel : public gen::RasterImageBase {
public:
    RasterImageModel() = default;
    explicit RasterImageModel(std::shared_ptr<engine::image::RasterImage> raster) { image_ = std::move(raster); }

    engine::image::RasterImage& raster() const { return static_cast<engine::image::RasterImage&>(image()); }

    void commit_views() override;

    // An image receives what other images load in parts: each part is
    // written over its rectangle, which lies within this image; `start`
    // and `end` are the part's corners (top-left, and just past
    // bottom-right). Raw parts are read in this image's own raw data
    // settings, which a load into it is given.
    void call_000_Process(const Rectangle& pixels_rectangle, const std::shared_ptr<Array<int32_t>>& pixels,
                          const Point& start, const Point& end) override;
    void call_000_Process64(const Rectangle& pixels_rectangle, const std::shared_ptr<Array<int64_t>>& pixels,
                            const Point& start, const Point& end) override;
    void call_000_Process(const Rectangle& pixels_rectangle, const std::shared_ptr<Array<Color>>& pixels,
                          const Point& start, const Point& end) override;
    void call_000_Process(const Rectangle& rectangle, const Bytes& data, const Point& start, const Point& end) override;
    void call_001_Process(const Rectangle& rectangle, const Bytes& data, const Point& start, const Point& end,
                          const std::shared_ptr<LoadOptions>& load_options) override;
    // Converts lines of samples through this image's pixel format and
    // colour profiles. The run starts bit_start bits (0 to 7, most
    // significant first) into the byte at offset; each line takes the least
    // whole number of bytes of its samples, in either format. Returns the
    // number of bytes written.
    int32_t call_000_Convert(const std::shared_ptr<PixelDataFormat>& source_format, const Bytes& data, int32_t offset,
                             int32_t bit_start, int32_t samples_count, int32_t lines_count,
                             const std::shared_ptr<PixelDataFormat>& dest_format, const Buffer& output_data,
                             int32_t output_offset) override;

protected:
    XmpView xmp_view_;
};

}  // namespace vemora::interop::api

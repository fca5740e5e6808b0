// In-memory pixels and row sources.
//
// Samples are interleaved, rows run top to bottom, alpha (when present) is
// the last channel and straight (not premultiplied). A RowSource hands out
// rows on demand so that encoders and the compositor can work in bands with
// memory bounded by the band, not by the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine {

enum class SampleType : std::uint8_t { UInt8 = 1, UInt16 = 2, Float32 = 4 };

constexpr std::size_t sample_size(SampleType t) {
    return static_cast<std::size_t>(t);
}

// The samples that hold a channel of `depth` bits: 16 in UInt16, 32 in
// Float32, 8 (and 1-bit channels, once widened) in UInt8.
constexpr SampleType sample_type_of_depth(int depth) {
    return depth == 16 ? SampleType::UInt16 : depth == 32 ? SampleType::Float32 : SampleType::UInt8;
}

enum class ColorModel : std::uint8_t { Gray, RGB, CMYK, Lab };

constexpr int color_channels(ColorModel m) {
    return m == ColorModel::Gray ? 1 : m == ColorModel::CMYK ? 4 : 3;
}

struct PixelFormat {
    ColorModel model = ColorModel::RGB;
    bool alpha = true;
    SampleType type = SampleType::UInt8;

    constexpr int channels() const { return color_channels(model) + (alpha ? 1 : 0); }
    constexpr std::size_t pixel_size() const { return static_cast<std::size_t>(channels()) * sample_size(type); }
    friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;

    static constexpr PixelFormat rgba8() { return {ColorModel::RGB, true, SampleType::UInt8}; }
    static constexpr PixelFormat rgba16() { return {ColorModel::RGB, true, SampleType::UInt16}; }
    static constexpr PixelFormat rgbaf() { return {ColorModel::RGB, true, SampleType::Float32}; }
};

// The most pixels one image may hold: the most a load decodes or a create
// makes, and so the most any argument may have the engine allocate for an
// image or for a rectangle of pixels.
inline constexpr std::uint64_t max_image_pixels = std::uint64_t(1) << 30;
// Refuses width x height pixels beyond max_image_pixels before anything is
// allocated: ArgumentOutOfRangeException naming `parameter`. Negative
// sizes are the caller's to refuse.
void check_image_size(std::int64_t width, std::int64_t height, const char* parameter);

class Raster {
public:
    Raster() = default;
    Raster(int width, int height, PixelFormat format);  // zero-filled

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    std::size_t stride() const { return stride_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
    std::span<std::uint8_t> bytes() { return data_; }
    std::span<const std::uint8_t> bytes() const { return data_; }

    template <class T>
    T* row_as(int y) {
        return reinterpret_cast<T*>(row(y));
    }
    template <class T>
    const T* row_as(int y) const {
        return reinterpret_cast<const T*>(row(y));
    }

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_{};
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> data_;
};

// Pulls rows of an image on demand.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat format() const = 0;
    // Fills `count` rows starting at `y` into dst (row pitch dst_stride).
    // Callers usually ask for rows in increasing order; sources that can
    // only go forward may refuse to go back with InvalidOperationException.
    virtual void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) = 0;
    // True when read_rows may be called from several threads at once, for
    // rows in any order (a source over pixels already in memory): encoders
    // that split an image into bands then read each band where it is coded.
    virtual bool reads_concurrently() const { return false; }
};

// A RowSource over a Raster it shares.
class RasterRowSource final : public RowSource {
public:
    explicit RasterRowSource(std::shared_ptr<const Raster> raster) : raster_(std::move(raster)) {}
    int width() const override { return raster_->width(); }
    int height() const override { return raster_->height(); }
    PixelFormat format() const override { return raster_->format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override;
    bool reads_concurrently() const override { return true; }

private:
    std::shared_ptr<const Raster> raster_;
};

// Reads a whole source into a Raster.
Raster read_all(RowSource& source);

}  // namespace vemora::engine

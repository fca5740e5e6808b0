/*
 * Builds JPEG EXIF records from raw bytes or tag lists, serves their tags as properties and writes
 * them out again. The state sits in `record`, but the thumbnail can exist twice: as encoded bytes
 * in the record and, once read or set, as an image in thumbnail_. The image wins, because both
 * ways of serialising first run refresh_thumbnail, which replaces the bytes with a fresh encoding.
 * Code that serialises the record by another path must do the same, or edits of the thumbnail are
 * lost.
 */
#include "gen/interop/exif/exif/jpeg_exif_data_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_data_type_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/image/image.hpp"

namespace vemora::interop::api::exif {

namespace ef = engine::formats;
namespace tiff = fileformats::tiff;
using TagArray = std::shared_ptr<Array<std::shared_ptr<tiff::TiffDataType>>>;

std::shared_ptr<JpegExifData> JpegExifDataModel::parse(std::span<const std::uint8_t> bytes) {
    auto out = std::make_shared<JpegExifData>();
    // thumbnail_ stays null, so an embedded thumbnail is not decoded here but on the first
    // get_Thumbnail.
    out->record = ef::parse_exif(bytes);
    return out;
}

// While thumbnail_ is null nothing happens, so a thumbnail nobody asked for keeps its bytes as
// they were parsed. Once it has been handed out, each serialisation encodes it again even if no
// pixel changed, and JPEG being lossy, the bytes may differ from those read. The source is the
// image and not the previous output, so repeated calls do not add up their losses.
void JpegExifDataModel::refresh_thumbnail() {
    if (thumbnail_) {
        // The thumbnail as it is now: a baseline JPEG of its pixels.
        engine::MemoryStream out;
        ef::JpegOptions options;
        ef::encode(thumbnail_->raster().pixels(), out, options);
        // Assigned after the encoder has returned, so an encoder that throws leaves the old bytes
        // in place.
        record.thumbnail = out.take_bytes();
    }
}

std::vector<std::uint8_t> JpegExifDataModel::tiff_structure() {
    refresh_thumbnail();
    // serialize_exif is given the record alone and knows nothing of thumbnail_, hence the refresh
    // before it.
    return ef::serialize_exif(record);
}

std::shared_ptr<JpegExifData> JpegExifData::ctor_000_JpegExifData() {
    return std::make_shared<JpegExifData>();
}
std::shared_ptr<JpegExifData> JpegExifData::ctor_001_JpegExifData(const TagArray& exifdata) {
    auto out = std::make_shared<JpegExifData>();
    // The single list is not split by directory here; placing each tag is left to add_tags.
    ef::add_tags(out->record, tiff::engine_tags(exifdata));
    return out;
}
std::shared_ptr<JpegExifData> JpegExifData::ctor_002_JpegExifData(const TagArray& common_tags,
                                                                  const TagArray& exif_tags, const TagArray& gps_tags) {
    auto base = ExifData::ctor_002_ExifData(common_tags, exif_tags, gps_tags);
    auto out = std::make_shared<JpegExifData>();
    // ExifData's constructor sorts out the three lists and its record is then taken over. Moving
    // it is fine, as `base` ends with this function.
    out->record = std::move(base->record);
    return out;
}

ByteArray JpegExifData::call_000_SerializeExifData() {
    refresh_thumbnail();
    return ef::exif_segment(record);
}

int32_t JpegExifData::getsa_MaxExifSegmentSize() {
    return ef::kMaxExifSegmentSize;
}

// Decodes on the first call and then returns the same object each time, which is what lets edits
// of its pixels reach the next serialisation. Without an image or thumbnail bytes the result is
// null.
std::shared_ptr<RasterImage> JpegExifData::get_Thumbnail() {
    if (!thumbnail_ && !record.thumbnail.empty()) {
        engine::MemoryStream in(record.thumbnail);
        auto decoded = ef::decode_jpeg(in);
        auto image = std::make_shared<engine::image::RasterImage>(std::move(decoded.raster));
        // The cast gives null if the wrapper is not a RasterImage; thumbnail_ then stays null and
        // the next call decodes again.
        thumbnail_ = std::dynamic_pointer_cast<RasterImage>(Image::of(image));
    }
    return thumbnail_;
}
void JpegExifData::set_Thumbnail(const std::shared_ptr<RasterImage>& v) {
    thumbnail_ = v;
    // Null means removal. With the bytes left in place, get_Thumbnail would decode the old picture
    // again and the next serialisation would still write it.
    if (!v) record.thumbnail.clear(), record.thumbnail_tags.clear();
}

// These fix the class name, so the table below lists just names and tags. Its rows take no
// semicolon, since each expands to two complete function definitions.
#define JPEG_EXIF_RATIONAL(Name, tag) VEMORA_EXIF_RATIONAL(JpegExifData, Name, tag)
#define JPEG_EXIF_RATIONALS(Name, tag) VEMORA_EXIF_RATIONALS(JpegExifData, Name, tag)
#define JPEG_EXIF_SHORTS(Name, tag) VEMORA_EXIF_SHORTS(JpegExifData, Name, tag)
#define JPEG_EXIF_ASCII(Name, tag) VEMORA_EXIF_ASCII(JpegExifData, Name, tag)
#define JPEG_EXIF_NUMBER(Name, T, tag, setter, absent) VEMORA_EXIF_NUMBER(JpegExifData, Name, T, tag, setter, absent)

// The last argument of a NUMBER row affects reading alone: with no 0x0112 tag, Orientation reads
// as 1, yet nothing is added to the record.
JPEG_EXIF_ASCII(Artist, 0x013B)
JPEG_EXIF_SHORTS(BitsPerSample, 0x0102)
JPEG_EXIF_NUMBER(Compression, uint16_t, 0x0103, set_short, 0)
JPEG_EXIF_ASCII(Copyright, 0x8298)
JPEG_EXIF_ASCII(DateTime, 0x0132)
JPEG_EXIF_ASCII(ImageDescription, 0x010E)
JPEG_EXIF_NUMBER(ImageLength, uint32_t, 0x0101, set_short_or_long, 0)
JPEG_EXIF_NUMBER(ImageWidth, uint32_t, 0x0100, set_short_or_long, 0)
JPEG_EXIF_ASCII(Make, 0x010F)
JPEG_EXIF_ASCII(Model, 0x0110)
// The standard's defaults: the rows top to bottom and the columns left to
// right, inches, and centred chroma samples.
JPEG_EXIF_NUMBER(Orientation, enums::ExifOrientation, 0x0112, set_short, 1)
JPEG_EXIF_NUMBER(PhotometricInterpretation, uint16_t, 0x0106, set_short, 0)
JPEG_EXIF_NUMBER(PlanarConfiguration, uint16_t, 0x011C, set_short, 0)
JPEG_EXIF_RATIONALS(PrimaryChromaticities, 0x013F)
JPEG_EXIF_RATIONALS(ReferenceBlackWhite, 0x0214)
JPEG_EXIF_NUMBER(ResolutionUnit, enums::ExifUnit, 0x0128, set_short, 2)
JPEG_EXIF_NUMBER(SamplesPerPixel, uint16_t, 0x0115, set_short, 0)
JPEG_EXIF_ASCII(Software, 0x0131)
JPEG_EXIF_SHORTS(TransferFunction, 0x012D)
JPEG_EXIF_RATIONAL(XResolution, 0x011A)
JPEG_EXIF_RATIONALS(YCbCrCoefficients, 0x0211)
JPEG_EXIF_NUMBER(YCbCrPositioning, enums::ExifYCbCrPositioning, 0x0213, set_short, 1)
JPEG_EXIF_SHORTS(YCbCrSubSampling, 0x0212)
JPEG_EXIF_RATIONAL(YResolution, 0x011B)

}  // namespace vemora::interop::api::exif
